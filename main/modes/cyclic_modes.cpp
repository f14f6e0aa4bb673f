// The load programmes of codes 120, 130 and 158: levels reached under force
// control, holds at a level (command 134 at the load of register 62) ended by the
// programme timer TM_TXML, rate cuts shortly before a level, and for 120 and 158 a
// last rise to failure. Every stored point gets the next point number.
#include "main/modes/process_modes.h"

#include <cmath>
#include <QPointF>

#include "main/core/exptype.h"
#include "main/core/grid_model.h"
#include "main/core/grids.h"
#include "main/core/state.h"
#include "main/core/workbench_model.h"
#include "main/link/commands.h"
#include "main/link/protocol.h"
#include "main/link/regmap.h"
#include "main/results/tensile_engine.h"
#include "main/run/run_values.h"
#include "main/run/test_run.h"
#include "main/testtypes/run_params.h"
#include "platform/numtext.h"

namespace {

const QString kForce = QStringLiteral("力值");

void QueueWrite(int reg, Single value)
{
    CommandQueue.append(BuildWriteFloatFrame(quint16(reg), value));
}

bool Broken(Single L)
{
    return L < BreakFloor || L < (1 - RunParams.ValidLoad / 100) * CurSeries.MaxLoad;
}

// The position at `load` on the straight line through two samples (load, position)
// of one branch of the curve; the nearer sample's position when they share a load.
Single PositionAtLoad(Single load, QPointF nearer, QPointF farther)
{
    const double dl = farther.x() - nearer.x();
    if (dl == 0)
        return Single(nearer.y());
    return Single(nearer.y() + (load - nearer.x()) * (farther.y() - nearer.y()) / dl);
}

QString HoldLabel(int ms)
{
    return QStringLiteral("定荷倒计时(s)：") + plat::FormatFixed(ms / 1000.0, 0);
}

} // namespace

void ProcessModes::ReachLevel120(int nextStep, Single level, int holdMs)
{
    RunVals.CycleStep = nextStep;
    QueueWrite(Reg::HoldLoad, level);
    QueueWrite(Reg::Command, 134);
    ShowCountdown(HoldLabel(holdMs));
    ModeVals.CycleHoldTick = Now();
    StartTxml(holdMs);
    StartCountdownTimer();
}

void ProcessModes::ProcessMode2(Single L, Single P)
{
    NewDataFlag = false;
    // A specimen that breaks drops its load to nothing between two samples: the break
    // rule of the last step sees that load too, or the specimen would never end.
    if (RunVals.CycleStep == 17 && !(L > RunParams.CurveValue) && Broken(L)) {
        ShowServiceLine(L);
        if (run_.Hooks.StopPosiProt)
            run_.Hooks.StopPosiProt();
        RunVals.CycleStep = 0;
        Finish(true);
        return;
    }
    const Single F0 = ModeVals.CycleLow, FA = ModeVals.CycleHigh;
    const Single rate = ModeVals.CycleRate, cut = 3 * rate / ModeVals.RateCutFactor;
    // A low level the unloading has passed is reached, also where the load has fallen
    // to the curve start or below (a low level at or under it, or an unloading faster
    // than the samples come): else the machine would go on unloading to the piston's
    // end while the programme waits.
    const int s0 = RunVals.CycleStep;
    const bool lowPassed = (s0 == 5 || s0 == 9 || s0 == 13) && L <= F0 * 1000 + cut;
    if (!(L > RunParams.CurveValue) && !lowPassed)
        return;
    if (RunVals.CycleStep == 1) {
        // Until the first level the time origin follows the load.
        RunVals.SampleStartTick = Now();
        RunVals.TimeOffset = rate != 0 ? L / 1000 / rate + 0.2f : 0.2f;
        run_.Buttons.simEnd = true;
        emit run_.buttonsChanged();
    }
    const Single t = Single(CurveTime());
    const int s = RunVals.CycleStep;
    auto rateCut = [&](int dir) {
        ModeVals.CycleCutDir = dir;
        SendRateCommand(kForce, 4, (dir > 0 ? 1 : -1) * rate / ModeVals.RateCutFactor);
        ModeVals.CycleCutDir = 3 * dir;
    };
    if (ModeVals.CycleCutDir == 0) {
        if ((s == 3 || s == 15) && L > FA * ModeVals.HoldLoadRatio * 1000)
            rateCut(1);
        else if ((s == 7 || s == 11) && L > FA * ModeVals.HoldLoadRatio * 1000 - cut)
            rateCut(1);
        else if ((s == 5 || s == 9 || s == 13) && L < F0 * ModeVals.LowLoadRatio * 1000)
            rateCut(-1);
    }
    switch (s) {
    case 1:
        if (L >= F0 * 1000)
            ReachLevel120(2, F0, ModeVals.CycleHoldA);
        break;
    case 3:
    case 15:
        if (L >= FA * 1000 - cut)
            ReachLevel120(s + 1, FA, ModeVals.CycleHoldA);
        break;
    case 5:
    case 9:
        if (L <= F0 * 1000 + cut)
            ReachLevel120(s + 1, F0, ModeVals.CycleHoldB);
        break;
    case 7:
    case 11:
        if (L >= FA * 1000)
            ReachLevel120(s + 1, FA, ModeVals.CycleHoldB);
        break;
    case 13:
        if (L <= F0 * 1000 + cut) {
            ReachLevel120(14, F0, ModeVals.CycleHoldA);
            CurSeries.MaxLoad = 0;
        }
        break;
    case 17:
        if (L > CurSeries.MaxLoad) {
            CurSeries.MaxLoad = L;
            CurSeries.maxIndex = RunVals.PointNo;
            CurSeries.MaxPosi = P;
        }
        ShowServiceLine(L);
        if (Broken(L)) {
            if (run_.Hooks.StopPosiProt)
                run_.Hooks.StopPosiProt();
            RunVals.CycleStep = 0;
            Finish(true);
            return;
        }
        break;
    default:
        break;
    }
    if (!(L > RunParams.CurveValue))
        return; // the curve holds the loads above its start only
    StorePoint(t, P, L);
    LoadTimeCharts(t, L / 1000);
}

void ProcessModes::ProcessMode3(Single L, Single P)
{
    NewDataFlag = false;
    const Single low = ModeVals.Cycle130Low * 1000, top = ModeVals.Cycle130Load * 1000;
    const Single upper = top * 2 / 3;
    const Single rate = ModeVals.Cycle130Rate;
    if (RunVals.Cycle130Step == 0) {
        RunVals.SampleStartTick = Now();
        RunVals.TimeOffset = rate != 0 ? L / 1000 / rate + 0.2f : 0.2f;
        RunVals.Cycle130Step = 1;
    }
    const Single t = Single(CurveTime());
    auto up = [&] { SendRateCommand(kForce, 4, rate); };
    auto down = [&] { SendRateCommand(kForce, 4, -rate); };
    const int s = RunVals.Cycle130Step;
    if (s == 1) {
        // The set is measured at the low load: where the piece was when the first
        // loading started from it, against where it is when the last unloading comes
        // back to it. Each reading is taken on its own branch of the curve at the low
        // load itself, from the two samples nearest to it at or above it: a sample
        // below it may already be off a piece the machine unloaded in one step.
        if (L >= low) {
            // A hole before either sample leaves the load's course to the low load unknown.
            if (ModeVals.ResidualTaken < 2 && !run_.ReadAtCrossing(QStringLiteral("残留变形")))
                return;
            if (ModeVals.ResidualTaken == 0) {
                ModeVals.ResidualPos1 = P; // until a second sample gives the slope
                ModeVals.ResidualNear = QPointF(L, P);
                ModeVals.ResidualTaken = 1;
            } else if (ModeVals.ResidualTaken == 1 && L > ModeVals.ResidualNear.x()) {
                ModeVals.ResidualPos1 = PositionAtLoad(low, ModeVals.ResidualNear, QPointF(L, P));
                ModeVals.ResidualTaken = 2;
            }
        }
        if (L >= upper) {
            RunVals.Cycle130Step = 2;
            QueueWrite(Reg::HoldLoad, ModeVals.Cycle130Low);
            down();
        }
    } else if (s >= 2 && s <= 9 && s % 2 == 0) {
        if (L <= low) {
            RunVals.Cycle130Step = s + 1;
            QueueWrite(Reg::HoldLoad, ModeVals.Cycle130Load * 2 / 3);
            up();
        }
    } else if (s >= 3 && s <= 9) {
        if (L >= upper) {
            if (s == 9)
                ModeVals.UnloadNear = ModeVals.UnloadFar = QPointF(-1, 0);
            RunVals.Cycle130Step = s + 1;
            QueueWrite(Reg::HoldLoad, ModeVals.Cycle130Low);
            down();
        }
    } else if (s == 10) {
        if (L > low) {
            ModeVals.UnloadFar = ModeVals.UnloadNear;
            ModeVals.UnloadNear = QPointF(L, P);
        } else {
            if (!run_.ReadAtCrossing(QStringLiteral("残留变形")))
                return;
            RunVals.Cycle130Step = 11;
            QueueWrite(Reg::HoldLoad, ModeVals.Cycle130Load);
            up();
            ModeVals.ResidualPos2 = ModeVals.UnloadNear.x() < 0 ? P
                                    : ModeVals.UnloadFar.x() < 0 ? Single(ModeVals.UnloadNear.y())
                                                               : PositionAtLoad(low, ModeVals.UnloadNear, ModeVals.UnloadFar);
            const QString residual = plat::FormatFixed(std::fabs(ModeVals.ResidualPos1 - ModeVals.ResidualPos2), 2);
            const QString row = QStringLiteral("试件") + QString::number(CurSeries.SampleIndex)
                                + QStringLiteral("残留变形(mm)");
            SetGridParam(&Workbench().seriesGrid, row, residual);
            SaveResultParam(CurSeries.SampleID, QStringLiteral("残留变形"), residual, QString());
            SaveSeriesParams(Workbench().seriesGrid, CurSeries.SeriesID);
            Workbench().NotifyChanged();
            ModeVals.Cycle130CutDone = false;
        }
    } else if (s == 11) {
        if (!ModeVals.Cycle130CutDone && L >= 0.97f * top) {
            QueueWrite(Reg::HoldLoad, ModeVals.Cycle130Load);
            SendRateCommand(kForce, 4, rate / 5);
            ModeVals.Cycle130CutDone = true;
        }
        if (L >= top) {
            RunVals.Cycle130Step = 12;
            QueueWrite(Reg::Command, 134);
            ShowCountdown(HoldLabel(ModeVals.Cycle130Hold));
            ModeVals.Cycle130HoldTick = Now();
            StartTxml(ModeVals.Cycle130Hold);
            StartCountdownTimer();
            ModeVals.Cycle130CutDone = false;
        }
    }
    if (RunVals.Cycle130Step == 1 && !(L > RunParams.CurveValue))
        return;
    // The largest load of the whole run is the specimen's maximum: its end state and
    // its "最大力" (read back from the stored curve) are one value.
    Track(L, P);
    StorePoint(t, P, L);
    LoadTimeCharts(t, L / 1000);
}

void ProcessModes::ReachLevel158(Single level)
{
    ++RunVals.Cycle158Step;
    QueueWrite(Reg::HoldLoad, level);
    if (run_.Hooks.FunctionLog)
        run_.Hooks.FunctionLog(plat::FormatFixed(double(level), 1));
    QueueWrite(Reg::Command, 134);
    ShowCountdown(HoldLabel(ModeVals.Cycle158Hold));
    ModeVals.Cycle158HoldTick = Now();
    StartTxml(ModeVals.Cycle158Hold);
    StartCountdownTimer();
}

void ProcessModes::SaveDataCyclicHold(Single L, Single P)
{
    NewDataFlag = false;
    const Single rate = ModeVals.Cycle158Rate;
    if (L > RunParams.CurveValue && RunVals.Cycle158Step == 0) {
        RunVals.SampleStartTick = Now();
        RunVals.TimeOffset = rate != 0 ? L / 1000 / rate + 0.2f : 0.2f;
        run_.Buttons.simEnd = true;
        emit run_.buttonsChanged();
        RunVals.Cycle158Step = 1;
    }
    if (RunVals.Cycle158Step == 0)
        return;
    const Single t = Single(CurveTime());
    const int s = RunVals.Cycle158Step;
    const Single P0 = ModeVals.Cycle158Start, P1 = ModeVals.Cycle158Initial, P2 = ModeVals.Cycle158Final;
    auto rateCut = [&](int dir) {
        ModeVals.Cycle158CutDir = dir;
        SendRateCommand(kForce, 4, (dir > 0 ? 1 : -1) * rate / ModeVals.RateCutFactor);
        ModeVals.Cycle158CutDir = 3 * dir;
    };
    if (s <= 30 && s % 2 == 1) {
        switch (s % 6) {
        case 1:
            if (L >= P1 * 1000)
                ReachLevel158(P1);
            break;
        case 3:
            if (ModeVals.Cycle158CutDir == 0 && L > P2 * ModeVals.HoldLoadRatio * 1000)
                rateCut(1);
            if (L >= P2 * 1000)
                ReachLevel158(P2);
            break;
        case 5:
            if (ModeVals.Cycle158CutDir == 0 && L < P0 * ModeVals.LowLoadRatio * 1000)
                rateCut(-1);
            if (L <= P0 * 1000)
                ReachLevel158(P0);
            break;
        default:
            break;
        }
    } else if (s == 31) {
        ShowServiceLine(L);
        if (L > ZeroLockLoad)
            RunVals.Cycle158Step = 32;
    } else if (s == 32) {
        if (L > CurSeries.MaxLoad) {
            CurSeries.MaxLoad = L;
            CurSeries.maxIndex = RunVals.PointNo;
            CurSeries.MaxPosi = P;
        }
        if (Broken(L)) {
            if (run_.Hooks.StopPosiProt)
                run_.Hooks.StopPosiProt();
            RunVals.Cycle158Step = 0;
            Finish(true);
            return;
        }
    }
    StorePoint(t, P, L);
    LoadTimeCharts(t, L / 1000);
}
