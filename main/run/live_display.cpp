#include "main/run/live_display.h"

#include <algorithm>
#include <cmath>

#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/link/calib.h"
#include "main/link/commands.h"
#include "main/link/linkruntime.h"
#include "main/link/regimage.h"
#include "main/link/reply_apply.h"
#include "main/run/protection.h"
#include "main/run/run_values.h"
#include "main/testtypes/run_params.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "main/core/hook.h"

Single LoadCapacity = 0;
Single PeakLoadRate = 0;
Single TestRate = 0;

namespace {

QString Fmt(const QString& decimals, double v)
{
    return FormatDecimals(decimals, v);
}

// The active control step: RunState 4, 5 and 6 select steps 1 to 3; -1 otherwise.
int ActiveStep()
{
    return RunState >= 4 && RunState <= 6 ? RunState - 4 : -1;
}

bool ActiveStepMode(int mode, Single& setValue)
{
    const int i = ActiveStep();
    if (i < 0 || Workbench().steps[i].mode != mode)
        return false;
    setValue = Single(plat::StrToFloatDef(Workbench().steps[i].rate.trimmed(), 0));
    return true;
}

Single Div(Single a, Single b)
{
    return b != 0 ? a / b : 0;
}

} // namespace

LiveDisplay::LiveDisplay(QObject* parent)
    : QObject(parent)
{
    TM_protect1.setSingleShot(false);
    connect(&TM_protect1, &QTimer::timeout, this, [this] { TM_protect1Timer(); });
    TM_remoteHeld.setInterval(100);
    connect(&TM_remoteHeld, &QTimer::timeout, this, [this] { ServeHeldRemote(); });
}

void LiveDisplay::ServeHeldRemote()
{
    if (servingHeld_ || !(UploadFlag == 1 && ULServer == 10 && Hooks.RemoteRecord))
        return;
    RemoteRecord rec(Hooks.RemoteRecord());
    if (!rec.valid())
        return;
    servingHeld_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{servingHeld_};
    const DisplayValues v = Measure();
    ServeHeldRemoteRecord(rec, v.L, v.P, v.E1, Remote);
}

void LiveDisplay::StartProtectTimer()
{
    TM_protect1.start(std::max(1, int(5000 / scale_)));
}

void TakeProtectLimits()
{
    LoadCapacity = RegValue(170);
}

void LiveDisplay::TM_protect1Timer()
{
    ProtectArmed = 1;
    TakeProtectLimits();
    if (LoadCapacity > 0)
        TM_protect1.stop();
}

DisplayValues LiveDisplay::Measure()
{
    DisplayValues v;
    const ChannelReading r = CurrentReading();
    v.L = ReadingLoad(r);
    v.Ltop = v.L;
    v.P = PosiCodeToValue(r.posiCode);
    v.E1 = ExtnCodeToValue(r.extnCode) - ExtnZero1;
    v.E2 = Extn2CodeToValue(r.extn2Code) - ExtnZero2;
    const Single posiDiv = Single(UIValuePosi.iCntXS != 0 ? UIValuePosi.iCntXS : 1);
    const Single extnDiv = Single(UIValueExtn1.iCntXS != 0 ? UIValueExtn1.iCntXS : 1);
    if (RunState == 0)
        v.PD = v.P / posiDiv;
    else
        v.PD = CurSeries.WYQXZ_PosiV < 0 ? 0 : (v.P - CurSeries.WYQXZ_PosiV) / posiDiv;
    v.E1D = v.E1 / extnDiv;
    v.S = ExtnState == 1 ? Div(v.E1D, CurSeries.Le1) : Div(v.PD, CurSeries.parallel);
    return v;
}

void LiveDisplay::TM_updateTimer()
{
    // A box opened inside the tick runs its own message loop, in which this timer
    // cannot fire again; the other program still needs the live values, its stop and
    // its quit meanwhile.
    TM_remoteHeld.start();
    struct HeldEnd {
        QTimer& t;
        ~HeldEnd() { t.stop(); }
    } heldEnd{TM_remoteHeld};
    // 1. The quick zero.
    CallIfBound(Hooks.ZeroClearing);
    // 2. and 3. Status panels.
    DisplayValues v = Measure();
    // The maxima also hold a peak served between two ticks.
    if (const std::optional<ChannelReading> top = TakeHighestReply(ReplyReader::Display))
        v.Ltop = std::max(v.L, ReadingLoad(*top));
    if (Hooks.ShowPanels) {
        using plat::SingleToStr;
        DisplayPanels p;
        p.auth1 = QStringLiteral(" 码值：") + SingleToStr(RegValue(16)) + QLatin1Char('_') + SingleToStr(RegValue(20))
                  + QLatin1Char('_') + SingleToStr(RegValue(24));
        p.motor = QStringLiteral("电机：") + SingleToStr(RegValue(12));
        p.ctrlState = QStringLiteral("状态：") + SingleToStr(RegValue(28)) + QLatin1Char('_')
                      + QString::number(LinkRuntime.ManualMode) + QLatin1Char('_') + QString::number(RunState)
                      + QLatin1Char('_') + QString::number(ZeroMode);
        p.prot = RegValue(32) == 0 ? QStringLiteral("保护：正常") : QStringLiteral("保护：") + SingleToStr(RegValue(32));
        if (!LinkRuntime.Unguarded.isEmpty())
            p.guard = QStringLiteral("守护：未启动");
        p.testState = QStringLiteral("值：") + QString::asprintf("%.2f", double(LoadCodeToValue(RegValue(16))))
                      + QStringLiteral("_相对：") + QString::asprintf("%.0f", double(LoadDiffValue));
        if (!RunVals.StatusNote.isEmpty())
            p.testState += QLatin1Char(' ') + RunVals.StatusNote;
        Hooks.ShowPanels(p);
    }
    // 4. The remote-control record gets the load before the dead band.
    if (UploadFlag == 1 && ULServer == 10 && Hooks.RemoteRecord) {
        RemoteRecord rec(Hooks.RemoteRecord());
        if (rec.valid())
            ServeRemoteRecord(rec, v.L, v.P, v.E1, Remote);
    }
    // 6. Dead band.
    if (std::fabs(v.L) <= RunParams.ZeroValue)
        v.L = 0;
    if (std::fabs(v.Ltop) <= RunParams.ZeroValue)
        v.Ltop = 0;
    last_ = v;
    // 7. to 9.
    Frames(v);
    CheckLimits(v);
    // The result text said since the last tick, with what the limit checks said: the
    // controller's protection stop that ended a specimen is told with its results.
    if (UploadFlag == 1 && ULServer == 10)
        FlushRemoteText();
}

QString LiveDisplay::FrameTextFor(const QString& entry, const DisplayValues& v, const QString& current,
                                  Single& loadTopShown, bool& loadUpdated)
{
    const int eq = entry.indexOf(QLatin1Char('='));
    const QString name = entry.left(eq).trimmed().toLower();
    const QStringList items = plat::SplitStr(entry.mid(eq + 1), QStringLiteral("{|}"));
    if (eq < 0 || items.isEmpty() || items.first().isEmpty())
        return QStringLiteral("0.00");
    const QString unit = items.value(2).trimmed();
    const QString dec = items.value(3).trimmed().isEmpty() ? QStringLiteral("2") : items.value(3).trimmed();
    const bool zeroLoad = std::fabs(v.L) <= RunParams.ZeroValue;
    const auto kept = [&](Single floor) {
        const std::optional<double> now = plat::ParseReal(current);
        return now && *now > floor ? Fmt(dec, *now) : Fmt(dec, floor);
    };
    if (name == QLatin1String("uiyali")) {
        if (!PostConnectDone)
            return current;
        const Single div = Single(UIValueLoad.iCntXS != 0 ? UIValueLoad.iCntXS : 1);
        auto shown = [&](Single L) { return L == 0 ? 0 : (unit == QLatin1String("kN") ? L / div : L); };
        loadTopShown = shown(v.Ltop);
        loadUpdated = true;
        return Fmt(dec, shown(v.L));
    }
    if (name == QLatin1String("uiweiyi"))
        return Fmt(dec, v.PD);
    if (name == QLatin1String("uiyinshen"))
        return Fmt(dec, RunParams.IsExten ? v.E1D : 0);
    if (name == QLatin1String("uiyinshen2"))
        return Fmt(dec, RunParams.IsExten ? v.E2 / Single(UIValueExtn2.iCntXS != 0 ? UIValueExtn2.iCntXS : 1) : 0);
    if (name == QLatin1String("uiyingbian"))
        return Fmt(dec, v.S);
    if (name == QLatin1String("uiyingli"))
        return Fmt(dec, Div(v.L, CurSeries.area));
    if (name == QLatin1String("uildspeed")) {
        const Single R = RegValue(18) / 1000;
        QString text = Fmt(dec, 0);
        if (!zeroLoad) {
            Single set = 0;
            text = ActiveStepMode(StepForce, set) ? EaseDisplayValue(dec, set, R) : Fmt(dec, R);
            if (RunVals.HoldPhase > 0)
                text = EaseDisplayValue(dec, TestRate, R);
        }
        const Single shown = Single(plat::StrToFloatDef(text, 0));
        if (shown > PeakLoadRate)
            PeakLoadRate = shown;
        return text;
    }
    if (name == QLatin1String("uipsspeed")) {
        const Single V = RegValue(22);
        if (!(std::fabs(V) < 200))
            return current;
        if (RunState == 0)
            return Fmt(dec, V);
        if (CurSeries.WYQXZ_PosiV < 0)
            return Fmt(dec, 0);
        Single set = 0;
        return ActiveStepMode(StepDisplacement, set) ? EaseDisplayValue(dec, set / 60, V) : Fmt(dec, V);
    }
    if (name == QLatin1String("uiysjspeed")) {
        if (!RunParams.IsExten)
            return Fmt(dec, 0);
        Single set = 0;
        return ActiveStepMode(StepExtensometer, set) ? EaseDisplayValue(dec, set / 60, RegValue(26))
                                                     : Fmt(dec, RegValue(26));
    }
    if (name == QLatin1String("uiylspeed"))
        return Fmt(dec, Div(RegValue(18), CurSeries.area));
    if (name == QLatin1String("uiybspeed")) {
        if (v.S == 0)
            return Fmt(dec, 0);
        if (ExtnState == 1) {
            if (CurSeries.Le1 == 0)
                return Fmt(dec, 0);
            const Single r = RegValue(26) / CurSeries.Le1;
            Single set = 0;
            return ActiveStepMode(StepStrain, set) ? EaseDisplayValue(dec, set, r) : Fmt(dec, r);
        }
        return Fmt(dec, Div(RegValue(22), CurSeries.parallel));
    }
    if (name == QLatin1String("uimaxload"))
        return std::fabs(v.Ltop) <= RunParams.ZeroValue ? current : kept(loadUpdated ? loadTopShown : 0);
    if (name == QLatin1String("uimaxposi"))
        return kept(v.PD);
    if (name == QLatin1String("uimaxexten"))
        return RunParams.IsExten ? kept(v.E1D) : QStringLiteral("0.00");
    if (name == QLatin1String("uimaxyl"))
        return CurSeries.area == 0 ? Fmt(dec, 0) : kept(v.Ltop / CurSeries.area);
    if (name == QLatin1String("uimaxyb")) {
        const std::optional<double> now = plat::ParseReal(current);
        return now && *now >= v.S ? Fmt(dec, *now) : Fmt(dec, v.S);
    }
    return current;
}

void LiveDisplay::Frames(const DisplayValues& v)
{
    Single loadTopShown = 0;
    bool loadUpdated = false;
    for (int i = 0; i < UIParamList.size(); ++i) {
        const QString& entry = UIParamList.at(i);
        const QString current = Hooks.FrameText ? Hooks.FrameText(i) : QString();
        const QString text = FrameTextFor(entry, v, current, loadTopShown, loadUpdated);
        if (Hooks.SetFrameText && text != current)
            Hooks.SetFrameText(i, text);
        if (entry.section(QLatin1Char('='), 0, 0).trimmed().toLower() == QLatin1String("uiyali") && ZeroLockLoad > 0
            && Hooks.SetZeroCaption)
            Hooks.SetZeroCaption(i, LoadZeroCaption(LoadValue, ZeroLockLoad, QString()));
    }
}

void LiveDisplay::FatalStop(const QString& message)
{
    const bool endsSpecimen = RunState > 0 || RunVals.HoldPhase > 0;
    if (endsSpecimen)
        RunVals.StatusNote = QStringLiteral("停止原因：") + message.trimmed();
    if (endsSpecimen) {
        CallIfBound(Hooks.ClearStepHighlight);
        CallIfBound(Hooks.EndAtMachineStop);
    }
    RunState = 0;
    CallIfBound(Hooks.StopSampling);
    CallIfBound(Hooks.StopCalibrationRun);
    // With nobody at the screen, a specimen the stop ends is told why also while the
    // protection is not armed again yet (a limit raised again at once, as at the top
    // of the stroke): the other program would wait for its result text for ever. The
    // operator at the screen has the status row's reason meanwhile.
    if (ProtectArmed || (endsSpecimen && !Prompt()->Attended())) {
        // Cleared before the box opens: the ticks that run under it show no second box.
        ProtectArmed = 0;
        Prompt()->SetTitleStr(QString::fromUtf8(kFatalCaption), message.trimmed(), 1);
        if (Hooks.QueueRegisterWrite)
            Hooks.QueueRegisterWrite(32, 0);
        SetRegValue(32, 0);
    }
    CallIfBound(Hooks.SetIdleButtons);
}

void LiveDisplay::RemoveExtensometer()
{
    ExtnState = 0;
    if (Hooks.QueueRegisterWrite)
        Hooks.QueueRegisterWrite(686, 0);
    SetRegValue(686, 0);
    if (!CurExpType.DirName.trimmed().isEmpty())
        plat::IniFile(CurExpParamIniPath()).writeString(QStringLiteral("extnCtrlParam"), QStringLiteral("引伸计使用标志"),
                                       QStringLiteral("0"));
}

namespace {

// What the protection rules look at, as the program-wide state holds it now.
ProtectionContext CurrentProtectionContext()
{
    ProtectionContext c;
    c.ManualMode = LinkRuntime.ManualMode;
    c.RunState = RunState;
    c.CalibProtectChannel = CalibProtectChannel;
    c.IsExten = RunParams.IsExten;
    c.ExtPhase = ExtnState;
    c.LoadCode = RegValue(16);
    return c;
}

} // namespace

bool MachineStopRaised(Single loadN)
{
    return OverCapacity(loadN, LoadCapacity, ProtectArmed != 0, CalibProtectChannel)
           || ProtectionFor(RegValue(32), CurrentProtectionContext()).has_value();
}

void LiveDisplay::CheckLimits(const DisplayValues& v)
{
    // 8. Capacity: the only limit that also stops the controller.
    if (OverCapacity(v.L, LoadCapacity, ProtectArmed != 0, CalibProtectChannel)) {
        SendStopCommand();
        FatalStop(QString::fromUtf8(kOverCapacityText));
        StartProtectTimer();
        CallIfBound(Hooks.StopSampling);
        RunState = 0;
    }
    // 9. Protection word.
    if (const std::optional<ProtectionStop> stop = ProtectionFor(RegValue(32), CurrentProtectionContext())) {
        // The controller keeps its word until the program's clear has reached it, and
        // replies asked before that still carry it: read again while the protection
        // is not armed again, the word is the protection already acted on, and a stop
        // sent for it once more would take back what the operator has asked for since
        // (the return after the box). The controller stops the piston at a protection
        // itself; a run started meanwhile is ended all the same.
        if (stop->code == handledProtection_ && !ProtectArmed && RunState <= 0 && RunVals.HoldPhase <= 0) {
            SetRegValue(32, 0);
            return;
        }
        handledProtection_ = stop->code;
        // The controller has stopped the piston itself; the stop command puts its
        // control mode to rest as well, whatever the code.
        SendStopCommand();
        FatalStop(stop->message);
        if (stop->removesExtensometer)
            RemoveExtensometer();
        SetRegValue(32, 0);
        StartProtectTimer();
        CallIfBound(Hooks.StopSampling);
        RunState = 0;
    }
}
