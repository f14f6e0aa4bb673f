// The constant-load codes 152 to 154, the metal compression codes 150 and 151, the
// measured-displacement code 156 and the load hold of code 157, with their results,
// and the slip load of code 54.
#include "main/modes/process_modes.h"

#include <algorithm>
#include <cmath>

#include <QSqlQuery>

#include "main/core/app_error.h"
#include "main/core/datapoints.h"
#include "main/core/dm_xov.h"
#include "main/core/exptype.h"
#include "main/core/grid_model.h"
#include "main/core/grids.h"
#include "main/core/prompt.h"
#include "main/core/series.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/type_rules.h"
#include "main/core/workbench_model.h"
#include "main/link/calib.h"
#include "main/link/commands.h"
#include "main/link/linkruntime.h"
#include "main/link/protocol.h"
#include "main/link/regimage.h"
#include "main/link/regmap.h"
#include "main/results/compression_values.h"
#include "main/results/compressive_results.h"
#include "main/results/tensile_engine.h"
#include "main/results/yield.h"
#include "main/run/live_display.h"
#include "main/run/run_sink.h"
#include "main/run/run_values.h"
#include "main/run/tensile_stages.h"
#include "main/run/test_run.h"
#include "main/run/zeroing.h"
#include "main/testtypes/run_params.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "platform/system.h"

namespace {

const QString kForce = QStringLiteral("力值");
const QString kCountdown = QStringLiteral("定荷倒计时(s)：");

void QueueWrite(int reg, Single value)
{
    CommandQueue.append(BuildWriteFloatFrame(quint16(reg), value));
}

int Code()
{
    return CurExpType.TypeSign1;
}

// The rate row of the constant-load codes: "定荷加载速率" itself or a row named with
// its unit ("定荷加载速率(kN/s)").
int RateRow(const GridModel* grid)
{
    const int exact = FindGridRow(grid, QStringLiteral("定荷加载速率"));
    if (exact > 0 || !grid)
        return exact;
    for (int r = 1; r < grid->rowCount(); ++r)
        if (grid->cell(1, r).contains(QStringLiteral("定荷加载速率")))
            return r;
    return -1;
}

QString RowValue(const GridModel* grid, int row)
{
    return row > 0 ? grid->cell(2, row).trimmed() : QString();
}

Single PresentLoad()
{
    return ZeroMode == 2 ? LoadCodeToValue(RegValue(Reg::LoadCode)) - LoadDiffValue : LoadValue;
}

// The group's parameters become read-only once its first result is stored.
void LockGroupParams()
{
    if (CurSeries.IsSGEdit != 1)
        return;
    plat::IniFile ini(CurExpParamIniPath());
    ini.writeString(QStringLiteral("LastSeries"), QStringLiteral("LastSeriesID"), CurSeries.SeriesID);
    ini.writeString(QStringLiteral("LastSeries"), QStringLiteral("SGEditSign"), QStringLiteral("0"));
    CurSeries.IsSGEdit = 0;
    RunSql(TypeDb.ExpsList, QStringLiteral("Update SeriesInfo set reserve = '0' where seriesID = ?"), {CurSeries.SeriesID});
}

// A value of the specimen on the group grid, in the group database and as its result.
void WriteSpecimenValue(const QString& rowSuffix, const QString& result, const QString& value, const QString& raw,
                        const QString& index)
{
    const QString name = QStringLiteral("试件") + QString::number(CurSeries.SampleIndex) + rowSuffix;
    SetGridParam(&Workbench().seriesGrid, name, value);
    SaveResultParam(CurSeries.SampleID, result, raw, index);
    RunSql(TypeDb.Series, QStringLiteral("Update seriesParam set pValue = ? where pName = ?"), {value, name});
    Workbench().NotifyChanged();
}

} // namespace

// ---------------------------------------------------------------- constant load

void ProcessModes::ConstLoadSwitchTarget(GridModel* grid, const QString& value)
{
    if (!grid || grid->rowCount() <= 1)
        return;
    const QString load = QStringLiteral("定荷总载荷(kN)"), posi = QStringLiteral("定荷总位移(mm)");
    const bool toLoad = value.trimmed() == QStringLiteral("力值定荷(kN/s)");
    const bool toPosi = value.trimmed() == QStringLiteral("位移定荷(mm/s)");
    if (!toLoad && !toPosi)
        return;
    const int row = FindGridRow(grid, toLoad ? posi : load);
    if (row > 0)
        grid->setCell(1, row, toLoad ? load : posi);
}

void ProcessModes::ConstLoadCalcLoadTime(GridModel* grid, const QString& rowName)
{
    if (!grid)
        return;
    const QString name = rowName.trimmed();
    // The displacement row wins when both totals are there.
    int totalRow = FindGridRow(grid, QStringLiteral("定荷总位移(mm)"));
    if (totalRow <= 0)
        totalRow = FindGridRow(grid, QStringLiteral("定荷总载荷(kN)"));
    const int timeRow = FindGridRow(grid, QStringLiteral("定荷加载时间(s)"));
    const int rateRow = RateRow(grid);
    const auto total = plat::ParseReal(RowValue(grid, totalRow));
    if (!total || timeRow <= 0 || rateRow <= 0)
        return;
    const bool totalEdited = name == QStringLiteral("定荷总载荷(kN)") || name == QStringLiteral("定荷总位移(mm)");
    if (totalEdited || name == QStringLiteral("定荷加载时间(s)")) {
        const auto time = plat::ParseInt(RowValue(grid, timeRow));
        if (time && *time != 0)
            grid->setCell(2, rateRow, plat::FormatFixed(*total / double(*time), 2));
    } else if (name == QStringLiteral("定荷加载速率")) {
        const auto rate = plat::ParseReal(RowValue(grid, rateRow));
        if (rate && *rate != 0)
            grid->setCell(2, timeRow, plat::FormatFixed(*total / *rate, 0));
    }
}

void ProcessModes::ConstLoadStart()
{
    ModeVals.ConstLoadKind = -1;
    const QString caption = QStringLiteral("参数错误");
    auto fail = [&](const char* text) {
        Prompt()->SetTitleStr(caption, QString::fromUtf8(text), 1);
    };
    const GridModel* grid = &Workbench().seriesGrid;
    const QString kind = GetGridParam(grid, QStringLiteral("定荷控制方式"));
    if (kind.isEmpty())
        return fail("请先选择定荷控制方式。");
    Single total = 0;
    if (kind.contains(QStringLiteral("力值定荷"))) {
        const QString v = GetGridParam(grid, QStringLiteral("定荷总载荷(kN)"));
        if (v.isEmpty())
            return fail("请先设置定荷总载荷值。");
        ModeVals.ConstLoadKind = 0;
        const auto r = plat::ParseReal(v);
        if (!r)
            return fail("定荷总载荷值设置错误。");
        total = Single(*r);
    }
    if (kind.contains(QStringLiteral("位移定荷"))) {
        const QString v = GetGridParam(grid, QStringLiteral("定荷总位移(mm)"));
        if (v.isEmpty())
            return fail("请先设置定荷总位移值。");
        ModeVals.ConstLoadKind = 1;
        const auto r = plat::ParseReal(v);
        if (!r)
            return fail("定荷总位移值设置错误。");
        total = Single(*r);
    }
    const QString rateText = RowValue(grid, RateRow(grid));
    if (rateText.isEmpty())
        return fail("请先设置定荷加载速率。");
    const auto rate = plat::ParseReal(rateText);
    if (!rate)
        return fail("定荷加载速率设置错误。");
    const QString holdText = GetGridParam(grid, QStringLiteral("定荷稳压时间(s)"));
    if (holdText.isEmpty())
        return fail("请先设置定荷稳压时间。");
    const auto hold = plat::ParseInt(holdText);
    if (!hold)
        return fail("定荷稳压时间设置错误。");
    if (PresentLoad() / 1000 > RegValue(Reg::BreakWatch)) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), QStringLiteral("初始力值过大！"), 1);
        RunState = 0;
        return;
    }
    ZeroRefused = false;
    if (run_.Hooks.ZeroAllChannels)
        run_.Hooks.ZeroAllChannels();
    if (ZeroRefused) {
        ZeroRefused = false;
        return;
    }
    ProcessMode = 152;
    RunVals.RateCutDone = false;
    RunVals.HoldPhase = 1;
    RunVals.HoldElapsed = 1;
    if (ModeVals.ConstLoadKind == 1)
        ModeVals.HoldTargetPosi = total;
    else
        ModeVals.HoldTarget = total;
    ModeVals.TestRate = Single(*rate);
    ::TestRate = ModeVals.TestRate;
    ModeVals.HoldTime = int(*hold);
    CurSeries.SampleIndex = Workbench().SelectedSpecimen();
    CurSeries.SampleID = (DM_xov ? DM_xov->gen_guid() : plat::NewGuid()).trimmed();
    ClearSampleState();
    CreateSampleParams();
    run_.ForgetSampleHoles();
    CurSeries.MaxLoad = 0;
    // The zero row is point 0 and the measured points count from 1.
    RunVals.PointNo = 1;
    RunVals.LastPointTime = 0;
    RunVals.OperatorEnded = false;
    TestRun::ResetCharts();
    run_.SetExpBtn(true);
    if (ModeVals.ConstLoadKind == 0) {
        if (RunParams.QMZ <= 0) {
            RunVals.TareState = 0;
            QueueWrite(Reg::HoldLoad, ModeVals.HoldTarget);
            SendRateCommand(kForce, 1, ModeVals.TestRate);
            run_.StartSampling();
        } else {
            RunVals.TareState = 1;
            QueueWrite(Reg::Command, 601);
            run_.TM_QMZ.start(std::max(1, int(RunParams.QMZ * 1000 / run_.TimeScale())));
        }
    } else if (ModeVals.ConstLoadKind == 1) {
        RunVals.TareState = 0;
        QueueWrite(Reg::HoldPosi, ModeVals.HoldTargetPosi);
        QueueWrite(Reg::PosiRateSet, ModeVals.TestRate);
        QueueWrite(Reg::Command, 231);
        run_.StartSampling();
    }
}

void ProcessModes::ConstLoadSaveData(Single E, Single P, Single L)
{
    NewDataFlag = false;
    const int kind = ModeVals.ConstLoadKind;
    if (kind != 0 && kind != 1) {
        Prompt()->SetTitleStr(QStringLiteral("参数错误"), QStringLiteral("请先设置定荷控制方式。"), 1);
        return;
    }
    const Single startPosi = RegValue(296);
    const bool force = kind == 0;
    if (force ? !(L / 1000 > RunParams.CurveValue / 1000) : !(P > startPosi || RunVals.HoldPhase == 3))
        return;
    if (RunVals.HoldPhase == 1) {
        RunVals.SampleStartTick = Now();
        RunVals.TimeOffset = force ? (ModeVals.TestRate != 0 ? L / 1000 / ModeVals.TestRate + 0.2f : 0.2f)
                                   : (ModeVals.TestRate != 0 ? P / ModeVals.TestRate + 0.2f : 0.2f);
        RunVals.HoldPhase = 2;
        ZeroRow(0);
    }
    const Single t = Single(CurveTime());
    Track(L, P);
    const Single kN = L / 1000;
    // The ramp smooths the display only; the stored curve keeps the measured load.
    Single shown = kN;
    if (force && RunVals.HoldPhase == 2 && RunParams.XZXS > 0) {
        const Single ramp = ModeVals.TestRate * t;
        if (std::fabs(kN - ramp) <= RunParams.XZXS / 1000)
            shown = ramp;
    }
    // The sample at the crossing is measured whatever comes of it: the curve keeps it.
    const int point = RunVals.PointNo;
    bool stored = false;
    const auto crossed = [&](const QString& what) {
        StorePoint(t, P, L);
        stored = true;
        return run_.ReadAtCrossing(what, point);
    };
    if (RunVals.HoldPhase == 3) {
        const double remaining = ModeVals.HoldTime - double(Now() - ModeVals.HoldStartTick) / 1000;
        ShowCountdown(kCountdown + plat::FormatFixed(std::max(0.0, remaining), 1));
        if (remaining <= 0)
            HoldTimeOver();
        std::optional<SampleHole> hole;
        switch (JudgeHold(force ? kN : P, force ? ModeVals.HoldTarget : ModeVals.HoldTargetPosi, hole)) {
        case HoldSeen::Broken:
            StorePoint(t, P, L);
            run_.ResultAtHole(*hole, QStringLiteral("定荷"));
            return;
        case HoldSeen::Left:
            StorePoint(t, P, L);
            EndNotHeld();
            return;
        case HoldSeen::Whole:
            // The hold ran RunState 0: its end stops the machine and computes the
            // results from the points, this sample's with them.
            run_.tm_savedata1.stop();
            StorePoint(t, P, L);
            HideCountdown();
            RunVals.HoldPhase = 0;
            RunVals.HoldElapsed = 0;
            Finish(false);
            return;
        case HoldSeen::Holding:
            break;
        }
    }
    if (force) {
        if (!RunVals.RateCutDone && kN >= 0.985f * ModeVals.HoldTarget) {
            QueueWrite(Reg::HoldLoad, ModeVals.HoldTarget);
            SendRateCommand(kForce, 4, ModeVals.TestRate / 5);
            RunVals.RateCutDone = true;
        }
        if (kN >= ModeVals.HoldTarget && RunVals.HoldPhase == 2) {
            // A load that passed the set load in a hole was held wherever it was when
            // the samples came back: no hold of the set load.
            if (!crossed(QStringLiteral("定荷总载荷")))
                return;
            RunVals.HoldPhase = 3;
            SendRateCommand(kForce, 34, 0);
            ShowCountdown(kCountdown + QString::number(ModeVals.HoldTime));
            ModeVals.HoldStartTick = Now();
            BeginHold();
        }
    } else {
        if (!RunVals.RateCutDone && P >= Single(plat::StrToFloatDef(Workbench().cyclicHighPercent, 0.92))
                                            * ModeVals.HoldTargetPosi) {
            QueueWrite(Reg::PosiRateSet, ModeVals.TestRate / 5);
            QueueWrite(Reg::Command, 233);
            RunVals.RateCutDone = true;
        }
        if (P >= ModeVals.HoldTargetPosi && RunVals.HoldPhase == 2) {
            if (!crossed(QStringLiteral("定荷总位移")))
                return;
            RunVals.HoldPhase = 3;
            QueueWrite(Reg::Command, 603);
            ShowCountdown(kCountdown + QString::number(ModeVals.HoldTime));
            ModeVals.HoldStartTick = Now();
            BeginHold();
        }
    }
    if (force) {
        LoadTimeCharts(t, shown);
    } else if (L > 0) {
        ChannelCharts([&](const QString& n) -> Single {
            return n == QLatin1String("LoadValue")    ? L
                   : n == QLatin1String("TickCount") ? t
                   : n == QLatin1String("PosiValue") ? P
                   : n == QLatin1String("ExtnValue") ? E
                                                     : 0;
        });
    }
    if (!stored)
        StorePoint(t, P, L);
}

void ProcessModes::ConstLoadCalcResult()
{
    RunVals.CalcLocation = QStringLiteral("计算定荷结果异常");
    // The specimen's force is the load the run measured, also of a force hold whose
    // target ("定荷总载荷(kN)", a group value of its own) the load passed or fell short of.
    const QString value = StoreMeasuredMaximum();
    SetGridParam(&Workbench().seriesGrid,
                 QStringLiteral("试件") + QString::number(CurSeries.SampleIndex) + QStringLiteral("力值(kN)"), value);
    SaveSeriesParams(Workbench().seriesGrid, CurSeries.SeriesID);
    Workbench().NotifyChanged();
}

// ---------------------------------------------------------------- slip load

void ProcessModes::SlipCalcSlipLoad()
{
    std::vector<DataPoint> pts = LoadDataPoints(TypeDb.Series, CurSeries.SampleID);
    // The slip load is the highest load before the slip, where one was seen.
    if (ModeVals.SlipFallPoint >= 0)
        pts.erase(std::find_if(pts.begin(), pts.end(),
                               [](const DataPoint& p) { return p.DataNo >= ModeVals.SlipFallPoint; }),
                  pts.end());
    const int peak = PeakPoint(pts);
    if (peak < 0)
        return;
    CurSeries.MaxLoad = pts[size_t(peak)].LoadValue;
    const QString value = RoundByRule(plat::SingleToStr(CurSeries.MaxLoad / 1000),
                                      GetRoundRule(QStringLiteral("滑移载荷"), QStringLiteral("无关")));
    WriteSpecimenValue(QStringLiteral("滑移载荷(kN)"), QStringLiteral("滑移载荷"), value, value, QString::number(peak));
    LockGroupParams();
}

// ---------------------------------------------------------------- metal compression

void ProcessModes::CompressionSaveData(Single E, Single P, Single L)
{
    const int code = Code();
    Track(L, P);
    if (CurSeries.WYQXZ_PosiV >= 0) {
        P -= CurSeries.WYQXZ_PosiV;
    } else {
        if (L >= RunParams.WYQX)
            CurSeries.WYQXZ_PosiV = P;
        P = 0;
    }
    const bool exten = Workbench().useExtensometer;
    Single strain = exten ? (CurSeries.Le1 > 0 ? E / CurSeries.Le1 * 100 : 0)
                          : (CurSeries.oGauge > 0 ? P / CurSeries.oGauge * 100 : 0);
    if (exten && ExtnState == 3) {
        // The extensometer is off: the strain goes on from the platen travel since
        // its removal over the specimen's length.
        const double travel = RunParams.WYZHXS > 0 ? RunParams.WYZHXS : 1;
        strain = Single(((CurSeries.Le1 > 0 ? RunVals.RemovalExtn / CurSeries.Le1 : 0)
                         + (CurSeries.oGauge > 0 ? (P - RunVals.RemovalPosi) / (CurSeries.oGauge * travel) : 0))
                        * 100);
    }
    RunSink& sink = run_.Sink();
    if (RunState == 1 && L > RunParams.ZeroValue) {
        ZeroRow(0);
        RunState = 2;
        sink.PhaseChanged(2);
    }
    if (RunState == 2 && L > RunParams.CurveValue) {
        RunState = 3;
        sink.PhaseChanged(3);
        RunVals.SampleStartTick = Now();
        RunVals.TimeOffset = TensileStages::StartTimeOffset(Workbench().steps[0], L, P, E);
    }
    if (RunState > 2) {
        double tt;
        if (ExtnState == 3)
            tt = double(Now() - RunVals.RemovalTick) / 1000 + RunVals.RemovalTime;
        else
            tt = CurveTime() - RunVals.PauseTime;
        const Single t = Single(plat::StrToFloatDef(plat::FormatFixed(tt, 3), tt));
        if (RunState == 3 && L > ZeroLockLoad) {
            RunState = 4;
            sink.PhaseChanged(4);
            run_.Buttons.simEnd = true;
            emit run_.buttonsChanged();
        }
        if (RunState >= 4) {
            const bool broken = L < BreakFloor || L < (1 - RunParams.ValidLoad / 100) * CurSeries.MaxLoad;
            const bool strained = code == 150 && ModeVals.MaxStrain > 0 && strain >= ModeVals.MaxStrain;
            if (broken || strained) {
                // The sample that reached the strain limit may be the highest load of
                // the run (the peak is tracked above): it ends the curve, so the end
                // state and the results hold one and the same maximum.
                if (strained && !broken)
                    StorePoint(t, P, L, 0, strain, CurSeries.area != 0 ? L / CurSeries.area : 0);
                if (run_.Hooks.StopPosiProt)
                    run_.Hooks.StopPosiProt();
                RunState = 0;
                sink.PhaseChanged(0);
                sink.HighlightStep(0);
                NewDataFlag = false;
                Finish(broken);
                return;
            }
        }
        const FYieldSettings& y = RunVals.Yield;
        auto change = [&](int step) {
            const CtrlStep& s = Workbench().steps[size_t(step - 1)];
            SendRateCommand(s.ModeText(), 4, s.RateValue());
            RunState = step + 3;
            sink.PhaseChanged(RunState);
            sink.HighlightStep(step);
        };
        if (RunState == 4 && L / 1000 > y.VaildL) {
            if (L > RunVals.PlateauRef) {
                RunVals.PlateauRef = L;
                RunVals.PlateauCount = 0;
            } else if (++RunVals.PlateauCount >= y.BaseC
                       && std::fabs(RunVals.PlateauRef - L) >= TensileStages::YieldDropThreshold(L)) {
                change(2);
            }
        } else if (RunState == 5) {
            const bool left = y.QHMode == 2 ? L > RunVals.PlateauRef + y.kn * 1000
                                            : L > (1 + y.QHRatio / 100) * RunVals.PlateauRef;
            if (left)
                change(3);
        }
        // The ramp smooths the display only; the stored curve keeps the measured load.
        Single shown = L;
        if ((RunState == 3 || RunState == 4) && RunParams.XZXS > 0) {
            const CtrlStep& one = Workbench().steps[0];
            Single ramp = L;
            if (one.mode == StepStress && CurSeries.area != 0)
                ramp = one.RateValue() * CurSeries.area * t;
            else if (one.mode == StepForce)
                ramp = one.RateValue() * t * 1000;
            shown = std::fabs(L - ramp) <= RunParams.XZXS ? ramp : (L > ramp ? L - RunParams.XZXS : L + RunParams.XZXS);
        }
        const Single stress = CurSeries.area != 0 ? L / CurSeries.area : 0;
        StorePoint(t, P, L, 0, strain, stress);
        if (shown > 0) {
            const Single shownStress = CurSeries.area != 0 ? shown / CurSeries.area : 0;
            ChannelCharts([&](const QString& n) -> Single {
                return n == QLatin1String("LoadValue")    ? shown
                       : n == QLatin1String("TickCount") ? t
                       : n == QLatin1String("PosiValue") ? P
                       : n == QLatin1String("ExpdValue") ? strain
                       : n == QLatin1String("PressValue") ? shownStress
                                                          : 0;
            });
        }
    }
    NewDataFlag = false;
    // At the end of its protection range the extensometer comes off (the removal of
    // the tensile runs: sampling waits for the operator), before the platens close on it.
    if (exten && ExtnState == 1 && E >= RunParams.YsjProt && run_.Stages().Hooks.RemoveAtExtension)
        run_.Stages().Hooks.RemoveAtExtension(L, P, E, RunVals.LastPointTime);
}

void ProcessModes::CompressionCalcResults()
{
    RunVals.CalcLocation = QStringLiteral("计算压缩结果异常");
    BeginSpecimenResults();
    const TensileCurves c = LoadSpecimenCurves(CurSeries.SampleID);
    if (c.Size() == 0)
        return;
    const QString id = CurSeries.SampleID;
    const CompressionOutcome o = CalcCompressionValues(c, ReadCompressionInputs(id));
    CurSeries.MaxLoad = o.top;
    CurSeries.maxIndex = o.peak;
    if (o.kx)
        CurSeries.kx = *o.kx;
    RpText = o.rpText;
    // Like every value of the type, a row an older type lacks is left out without a word.
    StoreResults(id, o.values);
}

// ---------------------------------------------------------------- codes 156 and 157

// The stage steps codes 156 and 157 share: peak, position zero, the zero row and the
// curve start. False while the curve has not started; `t` the curve time.
bool ProcessModes::CommonStage(Single E, Single P, Single& L, Single& t)
{
    Track(L, P);
    if (CurSeries.WYQXZ_PosiV >= 0) {
        P -= CurSeries.WYQXZ_PosiV;
    } else {
        if (L >= RunParams.WYQX)
            CurSeries.WYQXZ_PosiV = P;
    }
    RunSink& sink = run_.Sink();
    if (RunState == 1 && L > RunParams.ZeroValue) {
        ZeroRow(0);
        RunState = 2;
        sink.PhaseChanged(2);
        if (Code() == 156)
            ModeVals.MeasureStage = 1;
    }
    if (RunState == 2 && L > RunParams.CurveValue) {
        RunState = 3;
        sink.PhaseChanged(3);
        RunVals.SampleStartTick = Now();
        RunVals.TimeOffset = TensileStages::StartTimeOffset(Workbench().steps[0], L, P, E);
    }
    if (RunState < 3)
        return false;
    t = Single(plat::StrToFloatDef(plat::FormatFixed(CurveTime() - RunVals.PauseTime, 3), 0));
    return true;
}

void ProcessModes::FastenerSlip_DoSample(Single E, Single P, Single L)
{
    NewDataFlag = false;
    Single t = 0;
    const Single rawP = P;
    if (!CommonStage(E, P, L, t))
        return;
    const Single posi = CurSeries.WYQXZ_PosiV >= 0 ? rawP - CurSeries.WYQXZ_PosiV : 0;
    auto measure = [&](const char* row, const char* result) {
        const QString raw = plat::SingleToStr(posi);
        const QString value = RoundByRule(raw, GetRoundRule(QString::fromUtf8(result), QStringLiteral("无关")));
        WriteSpecimenValue(QString::fromUtf8(row), QString::fromUtf8(result), value, raw, QStringLiteral("0"));
    };
    // Each displacement is the position at the first sample at or past its load; one
    // read after a hole is the position of some load past it.
    // The sample is measured whatever comes of it: the curve keeps it.
    const int point = RunVals.PointNo;
    StorePoint(t, posi, L, 0, 0, CurSeries.area != 0 ? L / CurSeries.area : 0);
    if (ModeVals.MeasureStage == 1 && L >= ModeVals.MeasLoad1 * 1000) {
        if (!run_.ReadAtCrossing(QStringLiteral("位移值1"), point))
            return;
        measure("位移值1(mm)", "位移值1");
        if (ModeVals.MeasLoad2 != 0) {
            ModeVals.MeasureStage = 2;
        } else {
            run_.EndSpecimen(SpecimenEnd::Cause::OwnEnd);
            return;
        }
    } else if (ModeVals.MeasureStage == 2 && L >= ModeVals.MeasLoad2 * 1000) {
        if (!run_.ReadAtCrossing(QStringLiteral("位移值2"), point))
            return;
        measure("位移值2(mm)", "位移值2");
        run_.EndSpecimen(SpecimenEnd::Cause::OwnEnd);
        return;
    }
    LoadTimeCharts(t, L / 1000);
}

void ProcessModes::LoadHold_DoSample(Single E, Single P, Single L)
{
    NewDataFlag = false;
    Single t = 0;
    const Single rawP = P;
    if (!CommonStage(E, P, L, t))
        return;
    const Single posi = CurSeries.WYQXZ_PosiV >= 0 ? rawP - CurSeries.WYQXZ_PosiV : 0;
    // Its close (MeasureClose) keeps the highest load it carried, not the load at the end.
    auto finish = [&] { run_.EndSpecimen(SpecimenEnd::Cause::OwnEnd); };
    auto store = [&] { StorePoint(t, posi, L, 0, 0, CurSeries.area != 0 ? L / CurSeries.area : 0); };
    // The simulated end has stopped the machine: nothing else would end the hold
    // specimen (no break to find), so it ends here, as at the end of its hold. It is
    // also how a controlling program, which has no hold button, ends one.
    if (RunVals.OperatorEnded && ModeVals.LoadHoldStage != 0) {
        store();
        return finish();
    }
    if (ModeVals.LoadHoldStage == 1)
        SetHoldButton(true);
    if (ModeVals.LoadHoldStage == 2) {
        const double remaining = ModeVals.HoldTime - double(Now() - ModeVals.LoadHoldStartTick) / 1000;
        ShowCountdown(kCountdown + plat::FormatFixed(std::max(0.0, remaining), 1));
        if (remaining <= 0)
            HoldTimeOver();
        std::optional<SampleHole> hole;
        switch (JudgeHold(L / 1000, ModeVals.LoadHoldTarget, hole)) {
        case HoldSeen::Broken:
            store();
            // Ended before the hold's stage goes: the end reads what was measured (the
            // piece was loaded to its hold).
            run_.ResultAtHole(*hole, QStringLiteral("持荷"));
            ModeVals.LoadHoldStage = 0;
            ProcessMode = 0;
            return;
        case HoldSeen::Left:
            store();
            EndNotHeld();
            ModeVals.LoadHoldStage = 0;
            ProcessMode = 0;
            return;
        case HoldSeen::Whole:
            return finish();
        case HoldSeen::Holding:
            break;
        }
    }
    store();
    LoadTimeCharts(t, L / 1000);
}

std::optional<HoleRead> ProcessModes::MeasureClose()
{
    if (Code() == 157) {
        // The specimen ends with the highest load it carried, not the load at the end.
        if (std::optional<HoleRead> h = HoleAtPeak(QStringLiteral("最大力"), CurSeries.maxIndex)) {
            ModeVals.LoadHoldStage = 0;
            ProcessMode = 0;
            return h;
        }
        const QString raw = plat::SingleToStr(CurSeries.MaxLoad / 1000);
        const QString value = RoundByRule(raw, GetRoundRule(QStringLiteral("最大力"), QStringLiteral("无关")));
        WriteSpecimenValue(QStringLiteral("力值(kN)"), QStringLiteral("最大力"), value, raw, QStringLiteral("0"));
        ModeVals.LoadHoldStage = 0;
    }
    return CloseSpecimen(false, false);
}

void ProcessModes::Btn_EXP_WYClick()
{
    // The load is held where the operator started the hold, under force control: with
    // the piston merely stopped (603) a piece that creeps would shed its load, and
    // the hold would be no load hold.
    ModeVals.LoadHoldTarget = LoadValue / 1000;
    QueueWrite(Reg::HoldLoad, ModeVals.LoadHoldTarget);
    SendRateCommand(kForce, 34, 0);
    ForceHoldRunning = true; // every stop from here on is the force-control stop
    ModeVals.LoadHoldStage = 2;
    ShowCountdown(kCountdown + QString::number(ModeVals.HoldTime));
    ModeVals.LoadHoldStartTick = Now();
    BeginHold();
    SetHoldButton(false);
}
