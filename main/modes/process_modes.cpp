#include "main/modes/process_modes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "main/core/app_error.h"
#include "main/core/datapoints.h"
#include "main/core/exptype.h"
#include "main/core/grid_model.h"
#include "main/core/grids.h"
#include "main/core/prompt.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/workbench_model.h"
#include "main/link/commands.h"
#include "main/link/calib.h"
#include "main/link/linkruntime.h"
#include "main/link/protocol.h"
#include "main/link/regimage.h"
#include "main/link/regmap.h"
#include "main/link/reply_apply.h"
#include "main/results/compressive_results.h"
#include "main/results/finish_sample.h"
#include "main/run/live_display.h"
#include "main/run/run_sink.h"
#include "main/run/run_values.h"
#include "main/run/tensile_stages.h"
#include "main/run/test_run.h"
#include "main/run/zeroing.h"
#include "main/testtypes/curve_axes.h"
#include "main/testtypes/run_params.h"
#include "platform/ini.h"
#include "main/core/setup_files.h"
#include "main/core/type_databases.h"
#include "platform/numtext.h"

FModeValues ModeVals;

namespace {

const QString kForce = QStringLiteral("力值");
const QString kPosi = QStringLiteral("位移");

int Code()
{
    return CurExpType.TypeSign1;
}

void QueueWrite(int reg, Single value)
{
    CommandQueue.append(BuildWriteFloatFrame(quint16(reg), value));
}

QString SeriesParam(const QString& name)
{
    return GetGridParam(&Workbench().seriesGrid, name);
}

Single Real(const QString& text, Single def = 0)
{
    const auto v = plat::ParseReal(text.trimmed());
    return v ? Single(*v) : def;
}

// The offset of the curve time at its first point: the time the load took at `rate`.
Single OffsetAt(Single value, Single rate)
{
    return rate != 0 ? value / rate + 0.2f : 0.2f;
}

Single Round3(double t)
{
    return Single(plat::StrToFloatDef(plat::FormatFixed(t, 3), t));
}

// The programme values of the group grid: each must be there and a number (or a
// whole number); the first fault is shown and ends the check.
class GridReader {
public:
    bool Number(const char* name, Single& out)
    {
        QString n, v;
        if (!Take(name, n, v))
            return false;
        const auto r = plat::ParseReal(v);
        if (!r)
            return Fail(n + QStringLiteral("必须为数字，请确认！"));
        out = Single(*r);
        return true;
    }
    bool Whole(const char* name, int& out)
    {
        QString n, v;
        if (!Take(name, n, v))
            return false;
        const auto r = plat::ParseInt(v);
        if (!r)
            return Fail(n + QStringLiteral("必须为整数，请确认！"));
        out = int(*r);
        return true;
    }
    // Only emptiness is refused; a text that is no number counts as 0.
    bool Present(const char* name, Single& out)
    {
        QString n, v;
        if (!Take(name, n, v))
            return false;
        out = Real(v);
        return true;
    }
    bool ok() const { return ok_; }

private:
    // The grid value of `name`; false (told once) when an earlier value failed or it is empty.
    bool Take(const char* name, QString& n, QString& v)
    {
        n = QString::fromUtf8(name);
        v = SeriesParam(n);
        if (!ok_)
            return false;
        if (v.isEmpty())
            return Fail(n + QStringLiteral("不能为空，请确认！"));
        return true;
    }
    bool Fail(const QString& text)
    {
        Prompt()->SetTitleStr(kTipCaption, text, 1);
        ok_ = false;
        return false;
    }
    bool ok_ = true;
};

QString SetupIni()
{
    return SetupIniPath();
}

} // namespace

ProcessModes::ProcessModes(TestRun& run, ResultsEndOfSpecimen* end, QObject* parent)
    : QObject(parent)
    , run_(run)
    , end_(end)
{
    TM_DHCXSJ.setInterval(1000);
    TM_TXML.setSingleShot(true);
    connect(&TM_DHCXSJ, &QTimer::timeout, this, &ProcessModes::TM_DHCXSJTimer);
    connect(&TM_TXML, &QTimer::timeout, this, &ProcessModes::TM_TXMLTimer);

    auto& m = run.OtherModes;
    m[1] = [this](Single L, Single, Single) { ProcessMode1(L); };
    m[10] = [this](Single L, Single P, Single E) { ProcessMode10(L, P, E); };
    m[2] = [this](Single L, Single P, Single) { ProcessMode2(L, P); };
    m[3] = [this](Single L, Single P, Single) { ProcessMode3(L, P); };
    m[4] = [this](Single L, Single P, Single) { ProofLoadSaveData(P, L); };
    m[5] = [this](Single L, Single P, Single) { SlipSaveData(P, L); };
    m[6] = [&run](Single L, Single P, Single E) { run.Stages().ProcessTestStage(L, P, E); };
    m[150] = m[151] = [this](Single L, Single P, Single E) { CompressionSaveData(E, P, L); };
    m[152] = [this](Single L, Single P, Single E) { ConstLoadSaveData(E, P, L); };
    m[156] = [this](Single L, Single P, Single E) { FastenerSlip_DoSample(E, P, L); };
    m[157] = [this](Single L, Single P, Single E) { LoadHold_DoSample(E, P, L); };
    m[158] = [this](Single L, Single P, Single) { SaveDataCyclicHold(L, P); };

    run.Hooks.CheckTXMLParam = [this] { return CheckTXMLParam(); };
    run.Hooks.ConstLoadStart = [this] { ConstLoadStart(); };
    run.Hooks.ProofLoadStop = [this] { return ProofLoadStop(); };
    run.Hooks.SlipStop = [this] { return SlipStop(); };
    run.Hooks.MeasureClose = [this] { return MeasureClose(); };
    run.Hooks.OwnEndSeen = [this] { return OwnEndSeen(); };
    run.Hooks.MeasuredSpent = [this] { return MeasuredSpent(); };
    run.Hooks.StopHoldTimers = [this] { StopHoldTimers(); };
    run.Hooks.PrepareSpecialStart = [this] { return PrepareStart(); };
    run.Hooks.FirstStep = [this](bool afterTare) { return FirstStep(afterTare); };
    if (end) {
        end->Hooks.CalcSlipLoad = [this] { SlipCalcSlipLoad(); };
        end->CodeResults[150] = end->CodeResults[151] = [this] { CompressionCalcResults(); };
        end->CodeResults[152] = end->CodeResults[153] = end->CodeResults[154] = [this] { ConstLoadCalcResult(); };
    }
}

// ---------------------------------------------------------------- common

uint64_t ProcessModes::Now() const
{
    return Clock ? Clock() : run_.TickMs();
}

double ProcessModes::CurveTime() const
{
    return double(Now() - RunVals.SampleStartTick) / 1000 + RunVals.TimeOffset;
}

void ProcessModes::StorePoint(Single t, Single P, Single L, Single E, Single strain, Single stress)
{
    run_.Sink().StorePoint(RunPoint{RunVals.PointNo, t, P, L, E, strain, stress});
    RunVals.LastPointTime = t;
    ++RunVals.PointNo;
}

void ProcessModes::ZeroRow(int dataNo)
{
    run_.Sink().StorePoint(RunPoint{dataNo, 0.2f, 0, 0, 0, 0, 0});
    RunVals.LastPointTime = 0.2f;
}

// Peak of the specimen: the end state and the results read it.
void ProcessModes::Track(Single L, Single P)
{
    if (L > CurSeries.MaxLoad) {
        CurSeries.MaxLoad = L;
        CurSeries.maxIndex = RunVals.PointNo;
        CurSeries.MaxPosi = P;
    }
}

void ProcessModes::LoadTimeCharts(Single t, Single kN)
{
    if (ChartAxisList.isEmpty() || !(kN > 0))
        return;
    for (int n = 1; n <= 4; ++n) {
        const QString ct = QStringLiteral("CT") + QString::number(n);
        if (ChartAxisValue(ct + QStringLiteral("_BParam")).trimmed() == QLatin1String("TickCount")
            && ChartAxisValue(ct + QStringLiteral("_LParam")).trimmed() == QLatin1String("LoadValue"))
            run_.Sink().ChartPoint(n, t, kN);
    }
}

void ProcessModes::ChannelCharts(const std::function<Single(const QString&)>& value)
{
    if (ChartAxisList.isEmpty())
        return;
    for (int n = 1; n <= 4; ++n) {
        const QString ct = QStringLiteral("CT") + QString::number(n);
        const double x = double(value(ChartAxisValue(ct + QStringLiteral("_BParam")).trimmed()))
                         / ChartAxisDivisor(n, QLatin1Char('B'));
        const double y = double(value(ChartAxisValue(ct + QStringLiteral("_LParam")).trimmed()))
                         / ChartAxisDivisor(n, QLatin1Char('L'));
        run_.Sink().ChartPoint(n, x, y);
    }
}

void ProcessModes::ShowCountdown(const QString& text)
{
    countdown_ = text;
    countdownVisible_ = true;
    emit countdownChanged();
}

void ProcessModes::HideCountdown()
{
    countdownVisible_ = false;
    emit countdownChanged();
}

void ProcessModes::SetHoldButton(bool on)
{
    if (holdButton_ == on)
        return;
    holdButton_ = on;
    emit holdButtonChanged();
}

void ProcessModes::StartCountdownTimer()
{
    ModeVals.CountdownStartTick = Now();
    TM_DHCXSJ.start(std::max(1, int(1000 / run_.TimeScale())));
}

void ProcessModes::StartTxml(int ms)
{
    TM_TXML.start(std::max(1, int(ms / run_.TimeScale())));
}

void ProcessModes::Finish(bool broke)
{
    SpecimenEnd end(SpecimenEnd::Cause::OwnEnd);
    end.broke = broke;
    run_.EndSpecimen(end);
}

void ProcessModes::StopHoldTimers()
{
    TM_DHCXSJ.stop();
    TM_TXML.stop();
    HideCountdown();
    // Every end of a run comes here after its stop has been queued.
    ForceHoldRunning = false;
}

// ---------------------------------------------------------------- start

bool ProcessModes::CheckTXMLParam()
{
    WorkbenchModel& w = Workbench();
    int tick = plat::StrToIntDef(w.cyclicTickTime.trimmed(), 4000);
    ModeVals.TickTime = tick < 1 ? 4000 : tick;
    if (w.cyclicHighPercent.trimmed().isEmpty())
        w.cyclicHighPercent = QStringLiteral("0.92");
    if (w.cyclicLowPercent.trimmed().isEmpty())
        w.cyclicLowPercent = QStringLiteral("2");
    if (w.cyclicSlowFactor.trimmed().isEmpty())
        w.cyclicSlowFactor = QStringLiteral("10");
    ModeVals.HoldLoadRatio = Real(w.cyclicHighPercent, 0.92f);
    ModeVals.LowLoadRatio = Real(w.cyclicLowPercent, 2);
    ModeVals.RateCutFactor = Real(w.cyclicSlowFactor, 10);
    // A factor of 0 would divide the rate by nothing.
    if (ModeVals.RateCutFactor == 0)
        ModeVals.RateCutFactor = 10;
    plat::IniFile setup(SetupIni());
    const QString tx = QStringLiteral("TXMLParam");
    setup.writeString(tx, QStringLiteral("TXML_FA_DIS"), w.cyclicHighPercent);
    setup.writeString(tx, QStringLiteral("TXML_F0_DIS"), w.cyclicLowPercent);
    setup.writeString(tx, QStringLiteral("TXML_SPD_FENZI"), w.cyclicSlowFactor);
    setup.writeString(tx, QStringLiteral("TickTime"), QString::number(ModeVals.TickTime));
    plat::IniFile(CurExpParamIniPath())
        .writeString(QStringLiteral("BaseParam"), QStringLiteral("QFBMX"), w.continuousYield ? QStringLiteral("1")
                                                                                           : QStringLiteral("0"));
    GridReader g;
    auto f2 = [](Single v) { return plat::FormatFixed(double(v), 2); };
    switch (Code()) {
    case 22: {
        // The controller holds the pause at this load: none, or one the curve reaches
        // before it starts, would unload the bar and leave the run waiting.
        const QString text = GetGridParam(&Workbench().prevGrid, QStringLiteral("目标力值")).trimmed();
        const auto target = plat::ParseReal(text);
        const Single start = RunParams.CurveValue / 1000;
        QString fault;
        if (text.isEmpty())
            fault = QStringLiteral("试验前参数中【目标力值】不能为空，请确认！");
        else if (!target)
            fault = QStringLiteral("试验前参数中【目标力值】必须为数字，请确认！");
        else if (!(*target > start))
            fault = QStringLiteral("试验前参数中【目标力值】必须大于曲线起始力值%1kN，请确认！").arg(plat::SingleToStr(start));
        if (!fault.isEmpty()) {
            Prompt()->SetTitleStr(kTipCaption, fault, 1);
            return false;
        }
        break;
    }
    case 120: {
        ModeVals.CycleCutDir = 0;
        Single a = 0, b = 0;
        int ha = 0, hb = 0;
        if (!(g.Number("低定载荷(kN)", ModeVals.CycleLow) && g.Number("高定载荷(kN)", ModeVals.CycleHigh)
              && g.Number("载荷速度(kN/s)", ModeVals.CycleRate) && g.Whole("对中定荷时间(s)", ha)
              && g.Whole("预压定荷时间(s)", hb)))
            return false;
        (void)a;
        (void)b;
        ModeVals.CycleHoldA = ha * 1000;
        ModeVals.CycleHoldB = hb * 1000;
        setup.writeString(tx, QStringLiteral("TXML_Load_F0"), f2(ModeVals.CycleLow));
        setup.writeString(tx, QStringLiteral("TXML_Load_FA"), f2(ModeVals.CycleHigh));
        setup.writeString(tx, QStringLiteral("TXML_SPD"), f2(ModeVals.CycleRate));
        setup.writeString(tx, QStringLiteral("TXML_DZ_Time"), QString::number(ModeVals.CycleHoldA));
        setup.writeString(tx, QStringLiteral("TXML_YY_Time"), QString::number(ModeVals.CycleHoldB));
        break;
    }
    case 158: {
        ModeVals.Cycle158CutDir = 0;
        int hold = 0;
        if (!(g.Number("起始载荷(kN)", ModeVals.Cycle158Start) && g.Number("初载荷(kN)", ModeVals.Cycle158Initial)
              && g.Number("终载荷(kN)", ModeVals.Cycle158Final) && g.Number("载荷速度(kN/s)", ModeVals.Cycle158Rate)
              && g.Whole("定荷时间(s)", hold)))
            return false;
        ModeVals.Cycle158Hold = hold * 1000;
        break;
    }
    case 53:
    case 54: {
        Single target = 0, time = 0, rate = 0;
        if (!g.Present(Code() == 53 ? "保证载荷(N)" : "设计载荷值(kN)", target) || !g.Present("持荷时间(s)", time)
            || !g.Present("试验速率", rate))
            return false;
        // The proof load is given in N, the slip test holds at a tenth of the design load.
        ModeVals.HoldTarget = Code() == 53 ? target / 1000 : target / 10;
        ModeVals.HoldTime = int(time);
        ModeVals.TestRate = rate;
        ::TestRate = rate;
        const QString kind = SeriesParam(QStringLiteral("控制类型"));
        ModeVals.CtrlKind = kind.contains(kPosi) ? 2 : 1;
        if (kind.contains(kForce))
            ModeVals.CtrlKind = 1;
        break;
    }
    case 130: {
        ModeVals.Cycle130Low = ZeroLockLoad / 1000;
        ModeVals.Cycle130Hold = 300000;
        if (!(g.Number("试验荷载(kN)", ModeVals.Cycle130Load) && g.Number("载荷速度(kN/s)", ModeVals.Cycle130Rate)))
            return false;
        const QString zt = QStringLiteral("ZTJCJGParam");
        setup.writeString(zt, QStringLiteral("ZTJCJG_Load_F0"), f2(ModeVals.Cycle130Low));
        setup.writeString(zt, QStringLiteral("ZTJCJG_Load_FA"), f2(ModeVals.Cycle130Load));
        setup.writeString(zt, QStringLiteral("ZTJCJG_SPD"), f2(ModeVals.Cycle130Rate));
        setup.writeString(zt, QStringLiteral("ZTJCJG_DH_Time"), QString::number(ModeVals.Cycle130Hold));
        break;
    }
    default:
        break;
    }
    return g.ok();
}

bool ProcessModes::PrepareStart()
{
    const int code = Code();
    ModeVals.CycleCutDir = ModeVals.Cycle158CutDir = 0;
    ModeVals.Cycle130CutDone = false;
    ForceHoldRunning = false;
    ModeVals.ResidualTaken = 0;
    ModeVals.UnloadNear = ModeVals.UnloadFar = QPointF(-1, 0);
    ModeVals.SlipTop = 0;
    ModeVals.SlipMeanStep = 0;
    ModeVals.SlipSteps = 0;
    ModeVals.SlipFallPoint = -1;
    ModeVals.SlipPending = {};
    hold_ = {};
    HideCountdown();
    switch (code) {
    case 22: {
        const auto v = plat::ParseReal(GetGridParam(&Workbench().prevGrid, QStringLiteral("目标力值")));
        RunVals.TargetPauseLoad = v ? Single(*v) : 0;
        RunVals.TargetPauseArmed = true;
        RunVals.TargetPauseOver = false;
        break;
    }
    case 150:
        ModeVals.MaxStrain = Real(GetGridParam(&Workbench().prevGrid, QStringLiteral("最大应变")));
        break;
    case 156:
        ModeVals.MeasLoad1 = Real(SeriesParam(QStringLiteral("测定载荷1(kN)")), 0.3f);
        ModeVals.MeasLoad2 = Real(SeriesParam(QStringLiteral("测定载荷2(kN)")), 0.3f);
        ModeVals.MeasureStage = 0;
        break;
    case 157:
        ModeVals.LoadHoldStage = 1;
        ModeVals.HoldTime = plat::StrToIntDef(SeriesParam(QStringLiteral("持荷时间(s)")), 0);
        SetHoldButton(false);
        break;
    case 158:
        RunVals.Cycle158Step = 0;
        break;
    default:
        break;
    }
    return true;
}

bool ProcessModes::FirstStep(bool afterTare)
{
    const int code = Code();
    const CtrlStep& one = Workbench().steps[0];
    if (afterTare) {
        if (RunVals.HoldPhase == 1
            && (ProcessMode == 1 || code == 53 || code == 54 || (code >= 152 && code <= 154))) {
            QueueWrite(Reg::HoldLoad, ModeVals.HoldTarget);
            SendRateCommand(kForce, 1, ModeVals.TestRate);
            return true;
        }
        if (code == 22) {
            // Its own target and the workbench's step 1, not what an earlier hold left.
            QueueWrite(Reg::HoldLoad, RunVals.TargetPauseLoad);
            SendRateCommand(one.ModeText(), 1, one.RateValue());
            RunState = 1;
            return true;
        }
        if (code == 120) {
            SendRateCommand(kForce, 1, 1);
            RunState = 1;
            return true;
        }
        return false;
    }
    switch (code) {
    case 22:
        QueueWrite(Reg::HoldLoad, RunVals.TargetPauseLoad);
        SendRateCommand(one.ModeText(), 1, one.RateValue());
        return true;
    case 53:
    case 54:
        QueueWrite(Reg::HoldLoad, ModeVals.HoldTarget);
        SendRateCommand(one.ModeText(), 1, ModeVals.TestRate);
        return true;
    case 120:
        SendRateCommand(one.ModeText(), 1, ModeVals.CycleRate);
        return true;
    case 130:
        QueueWrite(Reg::HoldLoad, ModeVals.Cycle130Load);
        SendRateCommand(one.ModeText(), 1, ModeVals.Cycle130Rate);
        return true;
    case 158:
        SendRateCommand(one.ModeText(), 1, ModeVals.Cycle158Rate);
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- timers

void ProcessModes::TM_DHCXSJTimer()
{
    const QString label = QStringLiteral("定荷倒计时(s)：");
    auto left = [&](uint64_t since, int holdMs) {
        ShowCountdown(label + plat::FormatFixed((double(since) + holdMs - double(Now())) / 1000, 0));
    };
    switch (ProcessMode) {
    case 1:
    case 4:
    case 10:
    case 5: {
        if (RunVals.HoldPhase != 3) {
            TM_DHCXSJ.stop();
            break;
        }
        // The hold is measured on the clock, not counted in ticks: a busy computer
        // fires a timer late or skips a tick, and each tick lost would hold the
        // specimen a second longer.
        const uint64_t held = Now() - ModeVals.CountdownStartTick;
        const uint64_t hold = uint64_t(std::max(0, ModeVals.HoldTime)) * 1000;
        if (held < hold) {
            ShowCountdown(label + QString::number((hold - held + 999) / 1000));
            // The last tick falls on the end of the hold, not up to a second after it.
            TM_DHCXSJ.start(std::max(1, int(double(std::min<uint64_t>(1000, hold - held)) / run_.TimeScale())));
            break;
        }
        // The clock says the hold is over; the samples say whether it was held
        // (JudgeHold): the first one read from now on ends it.
        TM_DHCXSJ.stop();
        ShowCountdown(label + QStringLiteral("0"));
        HoldTimeOver();
        break;
    }
    case 2: {
        const bool b = RunVals.CycleStep >= 5 && RunVals.CycleStep <= 13;
        left(ModeVals.CycleHoldTick, b ? ModeVals.CycleHoldB : ModeVals.CycleHoldA);
        break;
    }
    case 158:
        left(ModeVals.Cycle158HoldTick, ModeVals.Cycle158Hold);
        break;
    case 3:
        if (RunVals.Cycle130Step == 12)
            left(ModeVals.Cycle130HoldTick, ModeVals.Cycle130Hold);
        break;
    default:
        break;
    }
}

void ProcessModes::TM_TXMLTimer()
{
    TM_TXML.stop();
    switch (ProcessMode) {
    case 2: {
        TM_DHCXSJ.stop();
        const int s = RunVals.CycleStep;
        if (s == 2 || s == 6 || s == 10 || s == 14 || s == 16)
            SendRateCommand(kForce, 4, ModeVals.CycleRate);
        else if (s == 4 || s == 8 || s == 12)
            SendRateCommand(kForce, 4, -ModeVals.CycleRate);
        ++RunVals.CycleStep;
        HideCountdown();
        ModeVals.CycleCutDir = 0;
        break;
    }
    case 158: {
        TM_DHCXSJ.stop();
        const int s = RunVals.Cycle158Step;
        // Holds at P1 and P2 go on up (after P2 the next level is P0: down).
        if (s % 6 == 4)
            SendRateCommand(kForce, 4, -ModeVals.Cycle158Rate);
        else
            SendRateCommand(kForce, 4, ModeVals.Cycle158Rate);
        ++RunVals.Cycle158Step;
        HideCountdown();
        ModeVals.Cycle158CutDir = 0;
        break;
    }
    case 3:
        if (RunVals.Cycle130Step == 12) {
            TM_DHCXSJ.stop();
            HideCountdown();
            if (run_.Hooks.StopPosiProt)
                run_.Hooks.StopPosiProt();
            RunVals.Cycle130Step = 0;
            Finish(false);
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- proof load and slip

ProcessModes::HoldStep ProcessModes::LoadToHold(Single P, Single L, Single cutDivisor, const QString& crossing)
{
    NewDataFlag = false;
    if (L <= RunParams.CurveValue)
        return HoldStep::None;
    if (RunVals.HoldPhase == 1) {
        RunVals.SampleStartTick = Now();
        RunVals.TimeOffset = OffsetAt(L / 1000, ModeVals.TestRate);
        ZeroRow(0);
        RunVals.HoldPhase = 2;
    }
    if (RunVals.HoldPhase <= 1)
        return HoldStep::None;
    const Single t = Single(CurveTime());
    Track(L, P);
    const QString kind = ModeVals.CtrlKind == 2 ? kPosi : kForce;
    if (!RunVals.RateCutDone && L >= ModeVals.HoldTarget * ModeVals.HoldLoadRatio * 1000) {
        QueueWrite(Reg::HoldLoad, ModeVals.HoldTarget);
        SendRateCommand(kind, 4, ModeVals.TestRate / cutDivisor);
        RunVals.RateCutDone = true;
    }
    // The sample is measured whatever comes of it: the curve keeps it.
    const int point = RunVals.PointNo;
    StorePoint(t, P, L);
    LoadTimeCharts(t, L / 1000);
    if (RunVals.HoldPhase == 3) {
        std::optional<SampleHole> hole;
        switch (JudgeHold(L / 1000, ModeVals.HoldTarget, hole)) {
        case HoldSeen::Broken:
            run_.ResultAtHole(*hole, QStringLiteral("持荷"));
            return HoldStep::None;
        case HoldSeen::Left:
            EndNotHeld();
            return HoldStep::None;
        case HoldSeen::Whole:
            return HoldStep::HeldWhole;
        case HoldSeen::Holding:
            break;
        }
    }
    if (L >= ModeVals.HoldTarget * 1000 && RunVals.HoldPhase == 2) {
        // A load that passed the set load in a hole in the samples was held wherever
        // it was when they came back, above it: no hold of that load.
        if (!run_.ReadAtCrossing(crossing, point))
            return HoldStep::None;
        RunVals.HoldPhase = 3;
        SendRateCommand(kForce, 34, 0);
        ShowCountdown(QStringLiteral("定荷倒计时(s)：") + QString::number(ModeVals.HoldTime));
        StartCountdownTimer();
        BeginHold();
    }
    return HoldStep::Stored;
}

void ProcessModes::ProofLoadSaveData(Single P, Single L)
{
    // The rate is cut to a fifth (the slip test takes the workbench's factor).
    if (LoadToHold(P, L, 5, QStringLiteral("保证载荷")) == HoldStep::HeldWhole)
        run_.EndSpecimen(SpecimenEnd::Cause::OwnEnd);
}

void ProcessModes::SlipSaveData(Single P, Single L)
{
    // The hold at a tenth of the design load, as the proof load's.
    const int point = RunVals.PointNo;
    switch (LoadToHold(P, L, ModeVals.RateCutFactor, QStringLiteral("持荷载荷"))) {
    case HoldStep::None:
        return;
    case HoldStep::HeldWhole:
        // The slip test reloads after its hold; its slip, or the operator, ends it.
        HideCountdown();
        RunVals.HoldPhase = 4;
        break;
    case HoldStep::Stored:
        break;
    }
    if (RunVals.HoldPhase == 4) {
        SendRateCommand(ModeVals.CtrlKind == 2 ? kPosi : kForce, 4, ModeVals.TestRate);
        RunVals.HoldPhase = 5;
        ModeVals.SlipLastPosi = P;
    } else if (RunVals.HoldPhase == 5) {
        WatchForSlip(L, P, point);
    }
}

std::optional<HoleRead> ProcessModes::ProofLoadStop()
{
    return CloseSpecimen(true, false);
}

std::optional<HoleRead> ProcessModes::SlipStop()
{
    return CloseSpecimen(true, true);
}

bool ProcessModes::OwnEndSeen()
{
    switch (Code()) {
    case 53:
        return hold_.whole;
    case 54:
        // The reply that showed the stop (the position limit a slip carries the joint
        // to) may be the next reading after the one that showed the slip: it tells.
        if (ModeVals.SlipFallPoint < 0 && ModeVals.SlipPending.point >= 0
            && LastLoadReplyNs() > ModeVals.SlipPending.replyNs) {
            const ChannelReading r = CurrentReading();
            WatchForSlip(ReadingLoad(r), PosiCodeToValue(r.posiCode), -1);
        }
        return ModeVals.SlipFallPoint >= 0;
    default:
        return false;
    }
}

QString ProcessModes::MeasuredSpent() const
{
    const Single top = std::max(CurSeries.MaxLoad, run_.HighestLoadRead());
    const auto kN = [](double v) { return plat::FormatFixed(v, 2); };
    const QString read = QStringLiteral("读到的最大力为%1 kN").arg(kN(double(top) / 1000));
    switch (Code()) {
    case 53:
        if (ModeVals.HoldTarget > 0 && top >= ModeVals.HoldTarget * 1000)
            return read
                   + QStringLiteral("，超过保证载荷%1 kN的%2%。")
                         .arg(kN(ModeVals.HoldTarget))
                         .arg(plat::FormatFixed((double(top) / 1000 / ModeVals.HoldTarget - 1) * 100, 1));
        break;
    case 54:
        if (ModeVals.SlipFallPoint >= 0)
            return QStringLiteral("该接头已滑移，滑移前的最大力为%1 kN。").arg(kN(double(ModeVals.SlipTop) / 1000));
        break;
    case 152:
    case 153:
    case 154:
        if (ModeVals.ConstLoadKind == 0 && ModeVals.HoldTarget > 0 && top >= ModeVals.HoldTarget * 1000)
            return read + QStringLiteral("，已达到定荷总载荷%1 kN。").arg(kN(ModeVals.HoldTarget));
        break;
    case 157:
        if (ModeVals.LoadHoldStage == 2)
            return read + QStringLiteral("，已加载到持荷载荷%1 kN。").arg(kN(ModeVals.LoadHoldTarget));
        break;
    default:
        break;
    }
    return {};
}

void ProcessModes::BeginHold()
{
    hold_ = {};
    hold_.holesBefore = run_.SampleHoles().size();
}

void ProcessModes::HoldTimeOver()
{
    if (!hold_.overNs)
        hold_.overNs = ReplyClockNs();
}

ProcessModes::HoldSeen ProcessModes::JudgeHold(Single held, Single target, std::optional<SampleHole>& hole)
{
    const std::vector<SampleHole> holes = run_.SampleHoles();
    if (holes.size() > hold_.holesBefore) {
        hole = holes[hold_.holesBefore];
        return HoldSeen::Broken;
    }
    // A controller's hold keeps the load within a few per cent of its target; a
    // specimen that gave way under it (a bolt stripped, a joint slipped in its hold)
    // sheds far more, and a load that ran past the set value before the hold took it
    // (the rate cut read too late) holds the specimen at another load than its own.
    constexpr double kHoldBand = 0.05;
    const bool within = std::fabs(double(held) - double(target)) <= kHoldBand * std::fabs(double(target));
    if (!within && !hold_.left) {
        hold_.left = true;
        hold_.leftText = QStringLiteral("读数%1偏离设定值%2超过5%")
                             .arg(plat::FormatFixed(double(held), 2), plat::FormatFixed(double(target), 2));
        if (run_.Hooks.FunctionLog)
            run_.Hooks.FunctionLog(QStringLiteral("持荷：%1，不计为持荷").arg(hold_.leftText));
    }
    if (!hold_.overNs || run_.SampleReplyNs() <= *hold_.overNs || MachineStopRaised(LoadValue))
        return HoldSeen::Holding;
    // Its time is over: a hold that left its band held the specimen at another value
    // than its own, and holding on would not make it one.
    if (hold_.left)
        return HoldSeen::Left;
    hold_.whole = true;
    return HoldSeen::Whole;
}

void ProcessModes::EndNotHeld()
{
    HideCountdown();
    SpecimenEnd end(SpecimenEnd::Cause::NotHeld);
    end.error = hold_.leftText;
    run_.EndSpecimen(end);
}

double ProcessModes::SlipFallBand(Single top)
{
    // A fall within the load's noise, or a few per mille of the load, is none.
    constexpr double kFallShare = 0.02;
    return std::max(kFallShare * double(top), double(RunVals.LoadNoiseBand));
}

double ProcessModes::SlipJumpStep()
{
    constexpr double kJumpMm = 0.1, kJumpSteps = 20;
    return std::max(kJumpMm, kJumpSteps * ModeVals.SlipMeanStep);
}

bool ProcessModes::ConfirmsSlip(const FModeValues::SlipSign& sign, Single L, Single P)
{
    // The piston stays where it jumped (at least half the jump is still there), or the
    // load stays fallen back from the highest before: a reading back in place at the
    // next sample was a wild one, not the joint.
    const double moved = double(P) - double(sign.fromPosi);
    const bool stayed = moved > (double(sign.posi) - double(sign.fromPosi)) / 2 && moved > SlipJumpStep();
    const bool fallen = double(sign.top) - double(L) > SlipFallBand(sign.top);
    return stayed || fallen;
}

void ProcessModes::WatchForSlip(Single L, Single P, int point)
{
    if (ModeVals.SlipFallPoint >= 0)
        return;
    FModeValues::SlipSign& pending = ModeVals.SlipPending;
    if (pending.point >= 0) {
        // The sample before showed the slip: this one says whether it happened.
        const FModeValues::SlipSign sign = std::exchange(pending, FModeValues::SlipSign());
        const double fall = double(sign.top) - double(sign.load), jump = double(sign.posi) - double(sign.fromPosi);
        if (ConfirmsSlip(sign, L, P)) {
            ModeVals.SlipFallPoint = sign.point;
            if (run_.Hooks.FunctionLog)
                run_.Hooks.FunctionLog(QStringLiteral("滑移：滑移前的最大力%1 kN，%2")
                                           .arg(plat::FormatFixed(double(sign.top) / 1000, 2))
                                           .arg(sign.fell ? QStringLiteral("力值回落%1 kN").arg(plat::FormatFixed(fall / 1000, 2))
                                                          : QStringLiteral("位移突增%1 mm").arg(plat::FormatFixed(jump, 3))));
            return;
        }
        if (run_.Hooks.FunctionLog)
            run_.Hooks.FunctionLog(sign.fell ? QStringLiteral("力值回落%1 kN后即回升，不是滑移").arg(plat::FormatFixed(fall / 1000, 2))
                                             : QStringLiteral("位移突增%1 mm后即回原处，不是滑移").arg(plat::FormatFixed(jump, 3)));
        // Its load was read all the same; its position was not where the piston was.
        ModeVals.SlipTop = std::max(ModeVals.SlipTop, sign.load);
        ModeVals.SlipLastPosi = sign.fromPosi;
    }
    if (point < 0)
        return; // a reading at the end, no sample: it only judges the one before
    TensileStages::TrackLoadNoise(L);
    // The slip: the load falls back from the highest it reached by a clear step (the
    // machine's pointer returning), or the piston jumps far beyond the reload's pace.
    constexpr int kStepsKnown = 10;
    const double step = double(P) - double(ModeVals.SlipLastPosi);
    const double fall = double(ModeVals.SlipTop) - double(L);
    const bool fell = ModeVals.SlipTop > ModeVals.HoldTarget * 1000 && fall > SlipFallBand(ModeVals.SlipTop);
    const bool jumped = ModeVals.SlipSteps >= kStepsKnown && step > SlipJumpStep();
    if (fell || jumped) {
        pending = {point, run_.SampleReplyNs(), L, ModeVals.SlipLastPosi, P, ModeVals.SlipTop, fell};
        ModeVals.SlipLastPosi = P;
        return;
    }
    ModeVals.SlipLastPosi = P;
    ModeVals.SlipTop = std::max(ModeVals.SlipTop, L);
    ModeVals.SlipMeanStep += (std::fabs(step) - ModeVals.SlipMeanStep) / std::min(++ModeVals.SlipSteps, 32);
}

int ProcessModes::StoredPeak() const
{
    std::vector<DataPoint> pts = LoadDataPoints(TypeDb.Series, CurSeries.SampleID);
    if (Code() == 54 && ModeVals.SlipFallPoint >= 0)
        pts.erase(std::find_if(pts.begin(), pts.end(),
                               [](const DataPoint& p) { return p.DataNo >= ModeVals.SlipFallPoint; }),
                  pts.end());
    const int peak = PeakPoint(pts);
    return peak < 0 ? -1 : pts[size_t(peak)].DataNo;
}

std::optional<HoleRead> ProcessModes::HoleAtPeak(const QString& what, int at) const
{
    const bool slipSeen = Code() == 54 && ModeVals.SlipFallPoint >= 0;
    for (const SampleHole& h : run_.SampleHoles()) {
        // The machine may have loaded on in a silence that runs to the end: the highest
        // load is not known, unless it was the one before a slip seen before it.
        if (h.open) {
            if (!slipSeen)
                return HoleRead{h, what};
            continue;
        }
        // (A hole whose tick is still running reaches the sample being taken.)
        if (at >= 0 && (h.Touches(at, at) || (h.atEnd && at > h.last)))
            return HoleRead{h, what};
    }
    return std::nullopt;
}

// The close of a specimen that the stop ends without the end-of-specimen dispatcher
// (codes 53 and 54) or that its routine ends (codes 156 and 157), at the run's end of
// the specimen.
std::optional<HoleRead> ProcessModes::CloseSpecimen(bool guarded, bool slip)
{
    if (guarded) {
        // The proof-load and slip tests keep the highest load of their curve (the slip
        // joint: the highest before its slip).
        std::optional<HoleRead> atHole;
        try {
            if (!run_.SampleHoles().empty())
                atHole = HoleAtPeak(slip ? QStringLiteral("滑移载荷") : QStringLiteral("最大力"), StoredPeak());
        } catch (const AppError& e) {
            // The evaluation below meets the same fault and says so.
            qWarning("close of specimen: %s", qPrintable(e.text()));
        }
        if (atHole) {
            ProcessMode = 0;
            return atHole;
        }
    }
    // (The end of 156 and 157 has stopped the running step, whose kind the run state
    // told.)
    if (guarded)
        StopAheadOfRun(121);
    RunVals.CycleStep = RunVals.Cycle130Step = RunVals.Cycle158Step = RunVals.HoldPhase = 0;
    ProcessMode = 0;
    RunVals.RateCutDone = false;
    StopHoldTimers();
    auto endState = [&] {
        run_.tm_savedata1.stop();
        run_.Buttons.start1 = true;
        run_.Buttons.simEnd = false;
        run_.TM_QMZ.stop();
        RunState = 0;
        run_.Sink().PhaseChanged(0);
        CurSeries.WYQXZ_PosiV = -1;
        if (slip)
            SlipCalcSlipLoad();
        else if (guarded && Code() == 53)
            StoreMeasuredMaximum(); // the proof test's maximum, before its results are shown
    };
    auto store = [this] {
        SaveSampleEnd();
        ShowResultParams(Workbench().lastGrid, CurSeries.SampleID, CurSeries.shape, 2);
        // These ends pass no end-of-specimen dispatcher, yet a program that started the
        // specimen through the record waits for its result text: what was stored,
        // told before the next specimen becomes the current one.
        if (RemoteControlMode() && end_ && end_->Hooks.UploadSpecimen)
            end_->Hooks.UploadSpecimen();
    };
    auto next = [&] {
        run_.SetExpBtn(false);
        if (end_)
            end_->MoveToNextSpecimen();
    };
    if (!guarded) {
        // The end state first: selecting the next specimen makes it the current one,
        // and the end state would go to it.
        endState();
        run_.SetExpBtn(false);
        store();
        next();
        return std::nullopt;
    }
    try {
        endState();
        store();
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("数据计算异常。"), 1);
        qWarning("close of specimen: %s", qPrintable(e.text()));
    }
    try {
        next();
    } catch (const AppError&) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("下一组初始化异常。"), 1);
    }
    run_.SetExpBtn(false);
    run_.Buttons.start1 = true;
    emit run_.buttonsChanged();
    return std::nullopt;
}

void ProcessModes::SaveCycleSettings()
{
    WorkbenchModel& w = Workbench();
    auto settle = [](QString& text, const char* def, Single& value) {
        value = Real(text);
        if (text.trimmed().isEmpty() || value == 0) {
            text = QString::fromLatin1(def);
            value = Real(text);
        }
    };
    settle(w.cyclicHighPercent, "0.92", ModeVals.HoldLoadRatio);
    settle(w.cyclicLowPercent, "2", ModeVals.LowLoadRatio);
    settle(w.cyclicSlowFactor, "10", ModeVals.RateCutFactor);
    const int tick = plat::StrToIntDef(w.cyclicTickTime.trimmed(), 4000);
    ModeVals.TickTime = tick < 1 ? 4000 : tick;
    plat::IniFile setup(SetupIni());
    const QString tx = QStringLiteral("TXMLParam");
    setup.writeString(tx, QStringLiteral("TXML_FA_DIS"), w.cyclicHighPercent.trimmed());
    setup.writeString(tx, QStringLiteral("TXML_F0_DIS"), w.cyclicLowPercent.trimmed());
    setup.writeString(tx, QStringLiteral("TXML_SPD_FENZI"), w.cyclicSlowFactor.trimmed());
    setup.writeString(tx, QStringLiteral("TickTime"), QString::number(ModeVals.TickTime));
    w.NotifyChanged();
}

void ProcessModes::ShowServiceLine(Single L)
{
    const Single validFloor = (1 - RunParams.ValidLoad / 100) * CurSeries.MaxLoad;
    const QString line = QStringList{plat::FormatFixed(L, 2), plat::FormatFixed(CurSeries.MaxLoad, 2),
                                     plat::FormatFixed(BreakFloor / 1000, 2), plat::FormatFixed(validFloor, 2)}
                             .join(QLatin1Char('_'));
    if (line == serviceLine_)
        return;
    serviceLine_ = line;
    emit serviceLineChanged();
}

// ---------------------------------------------------------------- hold dialog

void ProcessModes::PrepareHoldDialog()
{
    WorkbenchModel& w = Workbench();
    if (w.cyclicHighPercent.trimmed().isEmpty() || Real(w.cyclicHighPercent) == 0)
        w.cyclicHighPercent = QStringLiteral("0.90");
    plat::IniFile(SetupIni()).writeString(QStringLiteral("TXMLParam"), QStringLiteral("TXML_FA_DIS"), w.cyclicHighPercent);
}

ProcessModes::HoldStart ProcessModes::StartHold(bool force, const QString& value, const QString& rate,
                                                const QString& seconds)
{
    const QString caption = QStringLiteral("参数错误");
    auto fail = [&](const char* text) {
        Prompt()->SetTitleStr(caption, QString::fromUtf8(text), 1);
        return HoldStart::Stay;
    };
    if (value.trimmed().isEmpty())
        return fail("定荷的力值不能为空，请输入！");
    if (!plat::IsReal(value.trimmed()))
        return fail("定荷的力值必须为有效的数值，请确认！");
    if (seconds.trimmed().isEmpty())
        return fail("定荷的时间不能为空，请输入！");
    if (!plat::IsInt(seconds.trimmed()))
        return fail("定荷的时间必须为有效的数值，请确认！");
    if (rate.trimmed().isEmpty())
        return fail("定荷的速率不能为空，请输入！");
    if (!plat::IsReal(rate.trimmed()))
        return fail("定荷的速率必须为有效的数值，请确认！");
    if (LoadValue / 1000 > RegValue(Reg::StartCtrlLoad)) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("初始力值过大！"), 1);
        RunState = 0;
        return HoldStart::Stay;
    }
    ZeroRefused = false;
    if (run_.Hooks.ZeroAllChannels)
        run_.Hooks.ZeroAllChannels();
    if (ZeroRefused) {
        ZeroRefused = false;
        QueueWrite(Reg::ControlModeWord, 2);
        return HoldStart::Refused;
    }
    const QString dh = QStringLiteral("DHParam");
    plat::IniFile setup(SetupIni());
    setup.writeString(dh, QStringLiteral("DHLZ"), value.trimmed());
    setup.writeString(dh, QStringLiteral("DHSL"), rate.trimmed());
    setup.writeString(dh, QStringLiteral("DHSJ"), seconds.trimmed());
    setup.writeString(dh, QStringLiteral("DH_Type"), force ? QStringLiteral("1") : QStringLiteral("0"));
    RunVals.RateCutDone = false;
    RunVals.HoldPhase = 1;
    RunVals.HoldElapsed = 1;
    run_.ForgetSampleHoles();
    ModeVals.TestRate = Real(rate);
    ::TestRate = ModeVals.TestRate;
    ModeVals.HoldTime = int(plat::StrToIntDef(seconds.trimmed(), 0));
    TestRun::ResetCharts();
    run_.SetExpBtn(true);
    if (force) {
        ProcessMode = 1;
        ModeVals.HoldTarget = Real(value);
        if (RunParams.QMZ <= 0) {
            RunVals.TareState = 0;
            QueueWrite(Reg::HoldLoad, ModeVals.HoldTarget);
            SendRateCommand(QStringLiteral("力值"), 1, ModeVals.TestRate);
            run_.StartSampling();
        } else {
            RunVals.TareState = 1;
            QueueWrite(Reg::Command, 601);
            run_.TM_QMZ.start(std::max(1, int(RunParams.QMZ * 1000 / run_.TimeScale())));
        }
    } else {
        ProcessMode = 10;
        ModeVals.HoldTargetPosi = Real(value);
        RunVals.TareState = 0;
        QueueWrite(Reg::HoldPosi, ModeVals.HoldTargetPosi);
        QueueWrite(Reg::PosiRateSet, ModeVals.TestRate);
        QueueWrite(Reg::Command, 231);
        run_.StartSampling();
    }
    QueueWrite(Reg::ControlModeWord, 2);
    return HoldStart::Started;
}

void ProcessModes::ProcessMode1(Single L)
{
    NewDataFlag = false;
    const Single kN = L / 1000;
    if (!(kN > RunParams.CurveValue / 1000))
        return;
    if (RunVals.HoldPhase == 1) {
        RunVals.SampleStartTick = Now();
        RunVals.TimeOffset = OffsetAt(kN, ModeVals.TestRate);
        RunVals.HoldPhase = 2;
    }
    if (RunVals.HoldPhase <= 1)
        return;
    const Single t = Single(CurveTime());
    // The ramp smooths what is drawn; the hold decides on the measured load.
    Single shown = kN;
    if (RunVals.HoldPhase == 2 && RunParams.XZXS > 0 && std::fabs(kN - ModeVals.TestRate * t) <= RunParams.XZXS / 1000)
        shown = ModeVals.TestRate * t;
    if (!RunVals.RateCutDone && kN >= 0.985f * ModeVals.HoldTarget) {
        QueueWrite(Reg::HoldLoad, ModeVals.HoldTarget);
        SendRateCommand(kForce, 4, ModeVals.TestRate / 5);
        RunVals.RateCutDone = true;
    }
    if (RunVals.HoldPhase == 3) {
        std::optional<SampleHole> hole;
        switch (JudgeHold(kN, ModeVals.HoldTarget, hole)) {
        case HoldSeen::Broken:
            run_.ResultAtHole(*hole, QStringLiteral("定荷"));
            return;
        case HoldSeen::Left:
            RunVals.HoldElapsed = 0;
            EndNotHeld();
            return;
        case HoldSeen::Whole:
            LoadTimeCharts(t, shown);
            RunVals.HoldElapsed = 0;
            run_.EndSpecimen(SpecimenEnd::Cause::OwnEnd);
            return;
        case HoldSeen::Holding:
            break;
        }
    }
    if (kN >= ModeVals.HoldTarget && RunVals.HoldPhase == 2) {
        // Passed in a hole in the samples, the load was held wherever it was when they
        // came back: no hold of the set load.
        if (!run_.ReadAtCrossing(QStringLiteral("定荷力值")))
            return;
        RunVals.HoldPhase = 3;
        SendRateCommand(kForce, 34, 0);
        ShowCountdown(QStringLiteral("定荷倒计时(s)：") + QString::number(ModeVals.HoldTime));
        StartCountdownTimer();
        BeginHold();
    }
    LoadTimeCharts(t, shown);
}

void ProcessModes::ProcessMode10(Single L, Single P, Single E)
{
    NewDataFlag = false;
    if (!(P > RegValue(296)))
        return;
    if (RunVals.HoldPhase == 1) {
        RunVals.SampleStartTick = Now();
        RunVals.TimeOffset = OffsetAt(P, ModeVals.TestRate);
        RunVals.HoldPhase = 2;
    }
    if (RunVals.HoldPhase <= 1)
        return;
    const Single t = Single(CurveTime());
    if (!RunVals.RateCutDone && P >= Real(Workbench().cyclicHighPercent, 0.9f) * ModeVals.HoldTargetPosi) {
        QueueWrite(Reg::PosiRateSet, ModeVals.TestRate / 10);
        QueueWrite(Reg::Command, 233);
        RunVals.RateCutDone = true;
    }
    if (RunVals.HoldPhase == 3) {
        std::optional<SampleHole> hole;
        switch (JudgeHold(P, ModeVals.HoldTargetPosi, hole)) {
        case HoldSeen::Broken:
            run_.ResultAtHole(*hole, QStringLiteral("定荷"));
            return;
        case HoldSeen::Left:
            RunVals.HoldElapsed = 0;
            EndNotHeld();
            return;
        case HoldSeen::Whole:
            RunVals.HoldElapsed = 0;
            run_.EndSpecimen(SpecimenEnd::Cause::OwnEnd);
            return;
        case HoldSeen::Holding:
            break;
        }
    }
    if (P >= ModeVals.HoldTargetPosi && RunVals.HoldPhase == 2) {
        if (!run_.ReadAtCrossing(QStringLiteral("定荷位移")))
            return;
        RunVals.HoldPhase = 3;
        QueueWrite(Reg::Command, 603);
        ShowCountdown(QStringLiteral("定荷倒计时(s)：") + QString::number(ModeVals.HoldTime));
        StartCountdownTimer();
        BeginHold();
    }
    if (L > 0 || P > 0)
        ChannelCharts([&](const QString& n) -> Single {
            return n == QLatin1String("LoadValue")    ? L
                   : n == QLatin1String("TickCount") ? t
                   : n == QLatin1String("PosiValue") ? P
                   : n == QLatin1String("ExtnValue") ? E
                                                     : 0;
        });
}
