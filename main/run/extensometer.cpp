/*
 * Takes the extensometer through mounting, measuring and removal, and keeps ExtnState, the
 * controller's registers and the recorded pause times in step. Bind hooks it to the stage
 * machines, which pass in the sample that triggers an action. Mounting stops sampling until
 * TM_TickIn fires. Remove and CheckProtection stop it and leave the restart to the tickout side,
 * which then calls Resume, while TickOutAfterMax waits in its own box and restarts sampling
 * itself.
 */
#include "main/run/extensometer.h"

#include <algorithm>

#include "main/core/dm_timers.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/link/calib.h"
#include "main/link/regimage.h"
#include "main/run/run_values.h"
#include "main/run/tensile_stages.h"
#include "main/testtypes/run_params.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "main/core/hook.h"

Single ExtnPeak = 0;
int ExtnDropCount = 0;

// A peak left from a stronger specimen would make the next one's samples count as drops from its
// first sample on.
void ResetExtnStopDetect()
{
    ExtnPeak = 0;
    ExtnDropCount = 0;
}

namespace {

} // namespace

Extensometer::Extensometer(QObject* parent)
    : QObject(parent)
{
    TM_TickIn.setSingleShot(true);
    connect(&TM_TickIn, &QTimer::timeout, this, [this] { TM_TickInTimer(); });
}

// Without a bound clock each time reads 0, so the pause lengths come out as 0.
uint64_t Extensometer::Now() const
{
    return Hooks.TickMs ? Hooks.TickMs() : 0;
}

// The hooks capture this object, so it must outlive their use by the stages.
void Extensometer::Bind(TensileStages& stages)
{
    stages.Hooks.MountExtensometer = [this](bool afterMax) { Mount(afterMax); };
    stages.Hooks.RemoveAtExtension = [this](Single L, Single P, Single E, Single t) { Remove(L, P, E, t); };
    stages.Hooks.RemoveAtStrengthening = [this](Single L, Single P, Single E, Single t) { Remove(L, P, E, t); };
    stages.Hooks.TickOutAfterMax = [this](Single L, Single P, Single E, Single t) {
        TickOutAfterMax(L, P, E, t);
    };
    stages.Hooks.CheckExtnProtection = [this](Single L, Single P, Single E, Single t) { CheckProtection(L, P, E, t); };
}

void Extensometer::Queue(int reg, float value)
{
    if (Hooks.QueueRegisterWrite)
        Hooks.QueueRegisterWrite(reg, value);
}

void Extensometer::Mount(bool afterMax)
{
    // Taken before the box opens, so PauseTime covers the operator's wait as well as the TM_TickIn
    // delay.
    RunVals.MountTick = Now();
    CallIfBound(Hooks.StopSampling);
    // The controller holds at register 62, which the start set to tickIn.
    Queue(28, 134);
    Prompt()->SetTitleStr(QStringLiteral("提  示"), QStringLiteral("请先装载好引伸计后再按【确定】键。"), 1);
    if (RunState == 0)
        return; // the specimen ended while the box was open (the link was lost): nothing more moves
    const int code = CurExpType.TypeSign1;
    // The step is left out only for an ordinary mounting with ProcessMode 0 and a type code from
    // 61 to 119.
    if ((afterMax || !(ProcessMode == 0 && code >= 61 && code <= 119)) && Hooks.SendStep)
        Hooks.SendStep(RunState == 5 ? 2 : RunState == 6 ? 3 : 1, 4);
    if (afterMax) {
        Queue(686, 1);
        SetRegValue(686, 1);
    }
    // Read after the confirmation, when the extensometer sits on the specimen; a zero taken before
    // the box would belong to an unmounted one.
    ExtnZero1 = ExtnCodeToValue(RegValue(24));
    Queue(66, ExtnZero1);
    // A TickTime of 0 or less becomes 4000 ms; a scale of 10 makes that 400, and the timer gets at
    // least 1 ms.
    const int tick = TimerRun.TickTime > 0 ? TimerRun.TickTime : 4000;
    TM_TickIn.start(std::max(1, int(tick / scale_)));
}

void Extensometer::TM_TickInTimer()
{
    TM_TickIn.stop();
    CallIfBound(Hooks.StartSampling);
    RunVals.PauseTime = Single(double(Now() - RunVals.MountTick) / 1000);
    // CheckProtection acts only while both states are 1, so the protection is armed from here on.
    ExtnState = 1;
    RunVals.ExtnProtState = 1;
}

// The removal sample's values, the controller's extensometer off and the type's flag cleared.
void Extensometer::TakeRemovalSample(Single Load, Single Posi, Single Extn, Single t)
{
    TimerRun.ExtnTriggerLoad = Load;
    RunVals.RemovalPosi = Posi;
    RunVals.RemovalExtn = Extn;
    RunVals.RemovalTime = t;
    Queue(686, 0);
    SetRegValue(686, 0);
    if (!CurExpType.DirName.trimmed().isEmpty())
        plat::IniFile(CurExpParamIniPath())
            .writeString(QStringLiteral("extnCtrlParam"), QStringLiteral("引伸计使用标志"), QStringLiteral("0"));
}

void Extensometer::CommonRemoval(Single Load, Single Posi, Single Extn, Single t)
{
    TakeRemovalSample(Load, Posi, Extn, t);
    TimerRun.ExtnProtectState = RunVals.ExtnProtState;
    // Set before the hooks run, so that a Resume reached from one of them is not ignored.
    removalPending_ = true;
    CallIfBound(Hooks.StartTickout);
    CallIfBound(Hooks.StopSampling);
    RunVals.RemovalLoadkN = Load / 1000;
    RunVals.RemovalPosiRun = Posi;
}

void Extensometer::Remove(Single Load, Single Posi, Single Extn, Single t)
{
    ExtnState = 2;
    CommonRemoval(Load, Posi, Extn, t);
}

// With TickOut_ZDLZC_Cnt at 3, four samples below the peak raise the count to 4 and the fifth
// removes the extensometer. A load equal to the peak also resets the count.
void Extensometer::TickOutAfterMax(Single Load, Single Posi, Single Extn, Single t)
{
    if (Load >= ExtnPeak) {
        ExtnPeak = Load;
        ExtnDropCount = 0;
        return;
    }
    if (ExtnDropCount <= RunParams.TickOut_ZDLZC_Cnt) {
        ++ExtnDropCount;
        return;
    }
    ExtnState = 2;
    TakeRemovalSample(Load, Posi, Extn, t);
    const bool crackAfterMax = RunParams.iCrackAfterMaxLoad == 1;
    RunVals.HoldPhase = 3;
    CallIfBound(Hooks.StopSampling);
    // This rule asks for the removal itself; the curve time runs on from here.
    RunVals.RemovalTick = Now();
    if (crackAfterMax) {
        const QString text = Et_PauseFunc.trimmed();
        Queue(28, plat::IsInt(text) ? plat::StrToIntDef(text, 603) : 603);
    } else {
        Queue(28, 221);
        Queue(28, 603);
    }
    Queue(686, 0);
    Prompt()->SetTitleStr(QStringLiteral("提  示"), QStringLiteral("请先摘除引伸计后再按【确定】键。"), 1);
    if (RunState == 0)
        return; // the specimen ended while the box was open (the link was lost)
    if (crackAfterMax && Hooks.SendStep)
        Hooks.SendStep(3, 4);
    ExtnState = 3;
    RunVals.RemovalLoadkN = Load / 1000;
    RunVals.RemovalPosiRun = Posi;
    CallIfBound(Hooks.StartSampling);
}

void Extensometer::CheckProtection(Single Load, Single Posi, Single Extn, Single t)
{
    if (!Workbench().useExtensometer || ExtnState != 1 || RunVals.ExtnProtState != 1 || Extn < RunParams.YsjProt)
        return;
    // Set before CommonRemoval saves it: Resume then restores 2, not 1, and the same mounting does
    // not trigger the protection again.
    RunVals.ExtnProtState = 2;
    CommonRemoval(Load, Posi, Extn, t);
}

void Extensometer::Resume()
{
    // The same switch also ends other pauses; only the one after a removal moves the clock.
    if (!removalPending_)
        return;
    removalPending_ = false;
    // Taken when the pause ends, so the operator's wait stays out of the time counted from it.
    RunVals.RemovalTick = Now();
    RunVals.ExtnProtState = TimerRun.ExtnProtectState;
}
