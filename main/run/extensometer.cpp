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

namespace {

void Call(const std::function<void()>& f)
{
    if (f)
        f();
}

} // namespace

Extensometer::Extensometer(QObject* parent)
    : QObject(parent)
{
    TM_TickIn.setSingleShot(true);
    connect(&TM_TickIn, &QTimer::timeout, this, [this] { TM_TickInTimer(); });
}

uint64_t Extensometer::Now() const
{
    return Hooks.TickMs ? Hooks.TickMs() : 0;
}

void Extensometer::Bind(TensileStages& stages)
{
    stages.Hooks.MountExtensometer = [this] { Mount(); };
    stages.Hooks.RemoveAtExtension = [this](Single L, Single P, Single E, Single t) { Remove(L, P, E, t); };
    stages.Hooks.RemoveAtStrengthening = [this](Single L, Single P, Single E, Single t) { Remove(L, P, E, t); };
    stages.Hooks.CheckExtnProtection = [this](Single L, Single P, Single E, Single t) { CheckProtection(L, P, E, t); };
}

void Extensometer::Mount()
{
    RunVals.MountTick = Now();
    Call(Hooks.StopSampling);
    // The controller holds at register 62, which the start set to tickIn.
    if (Hooks.QueueRegisterWrite)
        Hooks.QueueRegisterWrite(28, 134);
    Prompt()->SetTitleStr(QStringLiteral("提  示"), QStringLiteral("请先装载好引伸计后再按【确定】键。"), 1);
    const int code = CurExpType.TypeSign1;
    if (!(ProcessMode == 0 && code >= 61 && code <= 119) && Hooks.SendStep)
        Hooks.SendStep(RunState == 5 ? 2 : RunState == 6 ? 3 : 1, 4);
    ExtnZero1 = ExtnCodeToValue(RegValue(24));
    if (Hooks.QueueRegisterWrite)
        Hooks.QueueRegisterWrite(66, ExtnZero1);
    const int tick = TimerRun.TickTime > 0 ? TimerRun.TickTime : 4000;
    TM_TickIn.start(std::max(1, int(tick / scale_)));
}

void Extensometer::TM_TickInTimer()
{
    TM_TickIn.stop();
    Call(Hooks.StartSampling);
    RunVals.PauseTime = Single(double(Now() - RunVals.MountTick) / 1000);
    ExtnState = 1;
    RunVals.ExtnProtState = 1;
}

void Extensometer::CommonRemoval(Single Load, Single Posi, Single Extn, Single t)
{
    TimerRun.ExtnTriggerLoad = Load;
    RunVals.RemovalPosi = Posi;
    RunVals.RemovalExtn = Extn;
    RunVals.RemovalTime = t;
    if (Hooks.QueueRegisterWrite)
        Hooks.QueueRegisterWrite(686, 0);
    SetRegValue(686, 0);
    if (!CurExpType.DirName.trimmed().isEmpty())
        plat::IniFile(CurExpParamIniPath())
            .writeString(QStringLiteral("extnCtrlParam"), QStringLiteral("引伸计使用标志"), QStringLiteral("0"));
    TimerRun.ExtnProtectState = RunVals.ExtnProtState;
    removalPending_ = true;
    Call(Hooks.StartTickout);
    Call(Hooks.StopSampling);
    RunVals.RemovalLoadkN = Load / 1000;
    RunVals.RemovalPosiRun = Posi;
}

void Extensometer::Remove(Single Load, Single Posi, Single Extn, Single t)
{
    ExtnState = 2;
    CommonRemoval(Load, Posi, Extn, t);
}

void Extensometer::CheckProtection(Single Load, Single Posi, Single Extn, Single t)
{
    if (!Workbench().useExtensometer || ExtnState != 1 || RunVals.ExtnProtState != 1 || Extn < RunParams.YsjProt)
        return;
    RunVals.ExtnProtState = 2;
    CommonRemoval(Load, Posi, Extn, t);
}

void Extensometer::Resume()
{
    // The same switch also ends other pauses; only the one after a removal moves the clock.
    if (!removalPending_)
        return;
    removalPending_ = false;
    RunVals.RemovalTick = Now();
    RunVals.ExtnProtState = TimerRun.ExtnProtectState;
}
