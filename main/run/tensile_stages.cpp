#include "main/run/tensile_stages.h"

#include <algorithm>
#include <cmath>

#include "main/core/state.h"
#include "main/core/workbench_model.h"
#include "main/link/commands.h"
#include "main/link/regimage.h"
#include "main/link/regmap.h"
#include "main/core/prompt.h"
#include "main/link/protocol.h"
#include "main/run/run_sink.h"
#include "main/run/run_values.h"
#include "main/testtypes/curve_axes.h"
#include "main/testtypes/run_params.h"
#include "platform/numtext.h"
#include "platform/system.h"

namespace {

int TestCode()
{
    return CurExpType.TypeSign1;
}

// Codes 88 and 155 run to the operator's stop: no break rule, no yield stages.
bool EndsByStopOnly()
{
    return TestCode() == 88 || TestCode() == 155;
}

Single Round3(double t)
{
    return Single(plat::StrToFloatDef(plat::FormatFixed(t, 3), t));
}

QString F2(Single v)
{
    return plat::FormatFixed(double(v), 2);
}

} // namespace

TensileStages::TensileStages(RunSink& sink, EndOfSpecimen& end)
    : sink_(sink)
    , end_(end)
{
}

uint64_t TensileStages::Now() const
{
    return Hooks.TickMs ? Hooks.TickMs() : plat::TickMs();
}

Single TensileStages::YieldDropThreshold(Single Load)
{
    const FYieldSettings& y = RunVals.Yield;
    Single v = Load * y.downR / 100;
    if (v > y.Upper * 1000)
        v = y.Upper * 1000;
    if (v < y.Lower * 1000)
        v = y.Lower * 1000;
    return v;
}

void TensileStages::TrackLoadNoise(Single Load)
{
    // On a steady rise the second difference of the load is its noise alone:
    // x(i) - 2 x(i-1) + x(i-2) has sqrt(6) times the noise's standard deviation, and
    // its mean magnitude about 0.8 of that. The band is six standard deviations, as
    // for the stored curve. A change of rate also shows in one second difference, so
    // the band holds only once enough samples have evened such steps out.
    constexpr int kFirst = 2, kNeeded = 20;
    RunVals.LoadNoiseSamples++;
    if (RunVals.LoadNoiseSamples > kFirst) {
        const double d2 = std::fabs(double(Load) - 2 * RunVals.LoadPrev1 + RunVals.LoadPrev2);
        const int k = std::min(RunVals.LoadNoiseSamples - kFirst, 32);
        RunVals.LoadD2Mean += (d2 - RunVals.LoadD2Mean) / k;
        if (RunVals.LoadNoiseSamples - kFirst >= kNeeded)
            RunVals.LoadNoiseBand = Single(6 * RunVals.LoadD2Mean / (0.8 * std::sqrt(6.0)));
    }
    RunVals.LoadPrev2 = RunVals.LoadPrev1;
    RunVals.LoadPrev1 = Load;
}

Single TensileStages::StartTimeOffset(const CtrlStep& stepOne, Single Load, Single Posi, Single Extn)
{
    const Single r = stepOne.RateValue();
    if (r == 0)
        return 0.2f;
    switch (stepOne.mode) {
    case StepStress:
        return (CurSeries.area != 0 ? Load / CurSeries.area : 0) / r + 0.2f;
    case StepForce:
        return Load / 1000 / r + 0.2f;
    case StepDisplacement:
        return Posi / r + 0.2f;
    case StepExtensometer:
        return Extn / r + 0.2f;
    case StepStrain:
        if (Workbench().useExtensometer && ExtnState == 1)
            return CurSeries.Le1 > 0 ? Extn / (r * CurSeries.Le1) + 0.2f : 0.2f;
        return CurSeries.parallel > 0 ? Posi / (r * CurSeries.parallel) + 0.2f : 0.2f;
    default:
        return 0.2f;
    }
}

void TensileStages::SlopeWindowTest(Single Stress, Single Strain, Single Load)
{
    const FYieldSettings& y = RunVals.Yield;
    if (!(Stress > 0 && Strain > 0 && RunState >= 4 && Load >= y.StartE * 1000 && !RunVals.YieldFound))
        return;
    SlopeWindowPoints.append(plat::SingleToStr(Stress) + QLatin1Char('=') + plat::SingleToStr(Strain));
    if (SlopeWindowPoints.size() < XLJG)
        return;
    SlopeWindowPoints.removeFirst();
    const QString oldest = SlopeWindowPoints.first();
    const Single stress0 = Single(plat::StrToFloatDef(oldest.section(QLatin1Char('='), 0, 0), 0));
    const Single strain0 = Single(plat::StrToFloatDef(oldest.section(QLatin1Char('='), 1), 0));
    if (Strain - strain0 == 0)
        return;
    const Single s = (Stress - stress0) / (Strain - strain0);
    RunVals.SlopeNow = s;
    if (s >= RunVals.MaxSlope) {
        RunVals.MaxSlope = s;
        RunVals.DropCount = 0;
        return;
    }
    if (s < RunVals.MaxSlope * (1 - y.DownE / 100))
        ++RunVals.DropCount;
    else
        RunVals.DropCount = 0;
    if (RunVals.DropCount >= y.BaseE || s < y.VaildE)
        RunVals.YieldFound = true;
}

Single TensileStages::ChannelValueByName(const QString& name) const
{
    const QString n = name.trimmed();
    if (n == QLatin1String("LoadValue"))
        return load_;
    if (n == QLatin1String("TickCount"))
        return t_;
    if (n == QLatin1String("PosiValue"))
        return posi_;
    if (n == QLatin1String("ExtnValue"))
        return extnValue_;
    if (n == QLatin1String("ExpdValue"))
        return strain_;
    if (n == QLatin1String("PressValue"))
        return stress_;
    return 0;
}

void TensileStages::ChangeStep(int step, bool sendCommand)
{
    RunState = step + 3;
    sink_.PhaseChanged(RunState);
    sink_.HighlightStep(step);
    if (!sendCommand)
        return;
    const CtrlStep& s = Workbench().steps[size_t(step - 1)];
    SendRateCommand(s.ModeText(), 4, s.RateValue());
}

void TensileStages::ProcessMode0(Single Load, Single Posi, Single Extn)
{
    Process(Load, Posi, Extn, false, false);
}

void TensileStages::ProcessMode23(Single Load, Single Posi, Single Extn)
{
    Process(Load, Posi, Extn, true, false);
}

void TensileStages::SaveDataExtnKind0(Single Load, Single Posi, Single Extn)
{
    Process(Load, Posi, Extn, false, true);
}

void TensileStages::SaveDataExtnKind23(Single Load, Single Posi, Single Extn)
{
    Process(Load, Posi, Extn, true, true);
}

void TensileStages::ProcessTestStage(Single Load, Single Posi, Single Extn)
{
    Process(Load, Posi, Extn, false, false, true);
}

// The pause of code 22 at the target load, once per specimen: the controller holds
// the load, the operator confirms, and after TickTime the data module's TM_pause
// restarts sampling and the running step together (TestRun::TargetPauseEnded). The
// machine holds until then: a machine loading on while nothing is recorded would
// leave a gap in the curve, and a result that falls into it (the specified total
// extension of a joint paused near its yield) would be taken at its edge. True when
// this sample ends here.
bool TensileStages::TargetPause(Single Load)
{
    if (!RunVals.TargetPauseArmed || Load / 1000 < RunVals.TargetPauseLoad)
        return false;
    RunVals.TargetPauseEquiv = RegValue(Reg::LoadRate) / 1000;
    RunVals.TargetPauseLoadAt = Load / 1000;
    RunVals.TargetPauseTick = Now();
    RunVals.TargetPauseOver = false;
    if (Hooks.StopSampling)
        Hooks.StopSampling();
    CommandQueue.append(BuildWriteFloatFrame(quint16(Reg::Command), 134));
    // Nobody at the screen to confirm (remote control): the pause runs its TickTime
    // all the same, and the other program hears of the specimen when it ends; told
    // now, the pause would read as the specimen's failure.
    if (Prompt()->Attended())
        Prompt()->SetTitleStr(QStringLiteral("提  示"), QStringLiteral("暂停状态，按【确定】键后继续试验。"), 1);
    if (RunState == 0)
        return true; // the specimen ended while the box was open (the link was lost)
    if (Hooks.StartHoldPause)
        Hooks.StartHoldPause();
    RunVals.TargetPauseArmed = false;
    return true;
}

void TensileStages::Process(Single Load, Single Posi, Single Extn, bool mode23, bool afterMax, bool targetPause)
{
    const int code = TestCode();
    const bool isExten = Workbench().useExtensometer;
    const FYieldSettings& y = RunVals.Yield;
    const bool functionLog = !mode23 && !afterMax && !targetPause && Hooks.FunctionLog;

    // 1. Peak of the specimen, with the raw position.
    if (Load > CurSeries.MaxLoad) {
        CurSeries.MaxLoad = Load;
        CurSeries.maxIndex = RunVals.PointNo;
        CurSeries.MaxPosi = Posi;
    }
    // 2. The position counts from where the load first reached WYQX.
    if (CurSeries.WYQXZ_PosiV >= 0) {
        Posi = Posi - CurSeries.WYQXZ_PosiV;
    } else {
        if (functionLog)
            Hooks.FunctionLog(QStringLiteral("WYQXZ_PosiV:") + F2(CurSeries.WYQXZ_PosiV) + QStringLiteral("WYQX_LoadV:")
                              + F2(RunParams.WYQX));
        if (Load >= RunParams.WYQX)
            CurSeries.WYQXZ_PosiV = Posi;
        Posi = 0;
    }
    if (functionLog)
        Hooks.FunctionLog(QStringLiteral("WYQXZ_PosiV:") + F2(CurSeries.WYQXZ_PosiV) + QStringLiteral("PosiV:") + F2(Posi));

    // 3.-5. Waiting for the curve: above ZeroValue the first point (time 0.2 s) is
    // stored once; nothing more is stored until the load passes CurveValue.
    if (RunState == 1 && Load > RunParams.ZeroValue) {
        sink_.StorePoint(RunPoint{0, 0.2f, 0, 0, 0, 0, 0});
        RunVals.LastPointTime = 0.2f;
        RunState = 2;
        sink_.PhaseChanged(RunState);
    }
    if (RunState == 2 && Load > RunParams.CurveValue) {
        RunState = 3;
        sink_.PhaseChanged(RunState);
        RunVals.SampleStartTick = Now();
        RunVals.TimeOffset = StartTimeOffset(Workbench().steps[0], Load, Posi, Extn);
    }
    if (RunState == 1 || RunState == 2) {
        NewDataFlag = false;
        return;
    }

    // 6. Position watchdog of code 1 under displacement control.
    if (RunState == 4 && RunVals.PosArmed && code == 1 && Workbench().steps[0].mode == StepDisplacement) {
        RunVals.PosiProtRef = Posi;
        RunVals.PosArmed = false;
        if (Hooks.StartPosiProt)
            Hooks.StartPosiProt();
    }
    // 7. Extensometer mounting pause.
    if (ExtnState == 0 && Load / 1000 >= RunParams.tickIn && Hooks.MountExtensometer) {
        Hooks.MountExtensometer(afterMax);
        return;
    }
    if (targetPause && TargetPause(Load)) {
        NewDataFlag = false;
        return;
    }
    // 8. Curve time; the pause of code 22 is left out, and the load it gained while
    // held counts as the time the running step would have taken for it.
    const uint64_t now = Now();
    double t;
    if (ExtnState == 3 || RunVals.ExtnProtState == 3) {
        t = double(now - RunVals.RemovalTick) / 1000 + RunVals.RemovalTime;
    } else {
        t = double(now - RunVals.SampleStartTick) / 1000 + RunVals.TimeOffset - RunVals.PauseTime;
        if (targetPause) {
            t -= RunVals.TargetPauseSecs;
            if (RunVals.TargetPauseOver && RunVals.TargetPauseEquiv > 0)
                t += RunVals.TargetPauseEquiv;
        }
    }
    t_ = Round3(t);

    // 9. Phases, on the unsmoothed load.
    const Single L = Load;
    const bool commands0 = !(code >= 61 && code <= 119);
    const bool sendSteps = mode23 || afterMax || commands0;
    // The elastic rise below the yield search shows the load's noise.
    if ((RunState == 3 || RunState == 4) && !mode23 && L / 1000 <= y.VaildL)
        TrackLoadNoise(L);
    if (RunState == 3 && L > ZeroLockLoad) {
        RunState = 4;
        sink_.PhaseChanged(RunState);
        if (Hooks.EnableSimEnd)
            Hooks.EnableSimEnd();
        if (code >= 1 && code <= 59)
            RunVals.PosArmed = true;
        // Code 22 resumes step 1 once the start load is passed (without a tare wait).
        if (targetPause && RunParams.QMZ < 1) {
            const CtrlStep& one = Workbench().steps[0];
            SendRateCommand(one.ModeText(), 1, one.RateValue());
        }
    }
    if (RunState >= 4 && !EndsByStopOnly()
        && (L < BreakFloor || L < (1 - RunParams.ValidLoad / 100) * CurSeries.MaxLoad)) {
        if (Hooks.StopPosiProt)
            Hooks.StopPosiProt();
        RunState = 0;
        sink_.PhaseChanged(RunState);
        sink_.HighlightStep(0);
        end_.FinishSample();
        return;
    }
    if (RunState == 4) {
        if (mode23) {
            if (RunVals.YieldFound && !EndsByStopOnly()) {
                ChangeStep(2, true);
                if (L > RunVals.PlateauRef)
                    RunVals.PlateauRef = L;
            }
        } else if (L / 1000 > y.VaildL) {
            if (RunParams.Module2 == 1) {
                if (!EndsByStopOnly()) {
                    ChangeStep(2, sendSteps);
                    RunVals.PlateauRef = y.VaildL * 1000;
                }
            } else if (L > RunVals.PlateauRef) {
                // A point the noise lifted a little above the peak moves the peak but
                // does not restart the count of falling points; a real rise does.
                if (L > RunVals.PlateauRef + RunVals.LoadNoiseBand)
                    RunVals.PlateauCount = 0;
                RunVals.PlateauRef = L;
            } else {
                ++RunVals.PlateauCount;
                const Single drop = std::max(YieldDropThreshold(L), RunVals.LoadNoiseBand);
                if (RunVals.PlateauCount >= y.BaseC && std::fabs(RunVals.PlateauRef - L) >= drop
                    && !EndsByStopOnly())
                    ChangeStep(2, sendSteps);
            }
        }
    } else if (RunState == 5) {
        const Single band = RunVals.LoadNoiseBand;
        const bool left = y.QHMode == 2 ? L > RunVals.PlateauRef + y.kn * 1000 + band
                                        : L > (1 + y.QHRatio / 100) * RunVals.PlateauRef + band;
        if (left && !EndsByStopOnly()) {
            // The type-3 machines keep the extensometer on through the strengthening.
            if (!isExten || afterMax || ExtnState == 3)
                ChangeStep(3, sendSteps);
            else if (ExtnState == 1 && RunParams.TickoutType == 2 && Hooks.RemoveAtStrengthening)
                Hooks.RemoveAtStrengthening(Load, Posi, Extn, t_);
        }
    }

    // Type 3: the extensometer comes off once the load has fallen after its maximum.
    if (afterMax && RunState == 6 && ExtnState == 1 && Hooks.TickOutAfterMax)
        Hooks.TickOutAfterMax(Load, Posi, Extn, t_);

    // 10. Extension value and strain.
    Single extnValue = Posi;
    Single strain = CurSeries.parallel != 0 ? Posi / CurSeries.parallel * 100 : 0;
    if (isExten) {
        if (ExtnState == 1) {
            extnValue = Extn;
            if (!afterMax && RunParams.TickoutType == 1 && Extn >= RunParams.tickOut && Hooks.RemoveAtExtension)
                Hooks.RemoveAtExtension(Load, Posi, Extn, t_);
        } else if (ExtnState == 3) {
            // After the removal the extension goes on from the position travel.
            extnValue = RunVals.PosToExtFactor > 0
                            ? (Posi - RunVals.RemovalPosi) / RunVals.PosToExtFactor + RunVals.RemovalExtn
                            : 0;
        } else if (ExtnState == 0) {
            extnValue = 0;
            RunVals.RemovalExtn = 0;
        } else {
            extnValue = Extn;
        }
        strain = CurSeries.Le1 > 0 ? extnValue / CurSeries.Le1 * 100 : 0;
    }
    // 11. Load smoothing towards the load the step-1 rate predicts. It smooths the
    // display only: the stored curve keeps the measured load, which the results are
    // computed from.
    Single stored = L;
    if (code != 4 && code != 7 && code != 14 && code != 17 && (RunState == 3 || RunState == 4)
        && RunParams.XZXS > 0) {
        const CtrlStep& one = Workbench().steps[0];
        Single e = L;
        if (one.mode == StepStress && CurSeries.area != 0)
            e = one.RateValue() * CurSeries.area * t_;
        else if (one.mode == StepForce)
            e = one.RateValue() * t_ * 1000;
        if (std::fabs(L - e) > RunParams.XZXS)
            stored = L > e ? L - RunParams.XZXS : L + RunParams.XZXS;
        else
            stored = e;
    }
    // 12. Store.
    posi_ = Posi;
    load_ = L;
    extnValue_ = extnValue;
    strain_ = strain;
    stress_ = CurSeries.area != 0 ? L / CurSeries.area : 0;
    sink_.StorePoint(RunPoint{RunVals.PointNo, t_, posi_, load_, extnValue_, strain_, stress_});
    // The charts show the smoothed load.
    load_ = stored;
    stress_ = CurSeries.area != 0 ? stored / CurSeries.area : 0;
    RunVals.LastPointTime = t_;
    ++RunVals.PointNo;
    if (mode23)
        SlopeWindowTest(CurSeries.area != 0 ? L / CurSeries.area : 0, strain_, L);
    // 13. Charts.
    // The type-3 form of mode 23 stores but no longer plots once the extensometer is off.
    const bool plot = !(afterMax && mode23 && ExtnState == 3);
    if (plot && !ChartAxisList.isEmpty() && stored > 0)
        Charts();
    // 14.
    NewDataFlag = false;
    if (Hooks.CheckExtnProtection)
        Hooks.CheckExtnProtection(Load, Posi, Extn, t_);
}

void TensileStages::Charts()
{
    for (int n = 1; n <= 4; ++n) {
        const QString ct = QStringLiteral("CT") + QString::number(n);
        const double x = double(ChannelValueByName(ChartAxisValue(ct + QStringLiteral("_BParam"))))
                         / ChartAxisDivisor(n, QLatin1Char('B'));
        const double y = double(ChannelValueByName(ChartAxisValue(ct + QStringLiteral("_LParam"))))
                         / ChartAxisDivisor(n, QLatin1Char('L'));
        sink_.ChartPoint(n, x, y);
    }
}
