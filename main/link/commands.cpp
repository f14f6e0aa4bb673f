#include "main/link/commands.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "main/core/machine_bounds.h"
#include "main/core/state.h"
#include "main/link/linkfeedback.h"
#include "main/link/linkruntime.h"
#include "main/link/protocol.h"
#include "main/link/regimage.h"
#include "main/link/regmap.h"
#include "platform/numtext.h"

int HoldRepeatBase = 5;
bool HoldRepeatArmed = false;
bool ForceHoldRunning = false;
int HoldRepeatCount = 0;

namespace {

StepSettingsSource* g_steps = nullptr;

void FunctionLog(const QString& line)
{
    if (LinkFeedback* fb = CurrentLinkFeedback())
        fb->FunctionLog(line);
}

void QueueWrite(int reg, Single value)
{
    CommandQueue.append(BuildWriteFloatFrame(quint16(reg), value));
}

void QueueCommand(int code)
{
    if (code == 0)
        return;
    QueueWrite(Reg::Command, Single(code));
    FunctionLog(QStringLiteral("——>：") + QString::number(code));
}

// Command of a control family (100 load, 200 displacement, 300 extensometer) for a
// variant; only load control has the hold variants 7 and 34. 0 means none.
int FamilyCommand(int family, int variant)
{
    switch (variant) {
    case 1:
    case 4:
        return family + variant;
    case 7:
        return family == 100 ? Cmd::LoadHold : 0;
    case 34:
        return family == 100 ? Cmd::LoadHoldAt : 0;
    default:
        return 0;
    }
}

// A rate no machine of this kind runs at (a typing fault, a cross-section or length
// gone wrong, a value that is no number) is not sent, nor the command that would start
// control at it: the controller would drive the piston as fast as it can.
double RegisterRateLimit(int reg)
{
    return reg == Reg::LoadRateSet ? bounds::LoadRateRegister
           : reg == Reg::PosiRateSet ? bounds::PosiRateRegister
                                     : bounds::ExtnRateRegister;
}

bool Sendable(int reg, Single value)
{
    const double limit = RegisterRateLimit(reg);
    if (std::isfinite(value) && std::fabs(double(value)) <= limit)
        return true;
    qWarning("control rate %g for register %d not sent (beyond %g)", double(value), reg, limit);
    return false;
}

QString Rate3(Single rate)
{
    return plat::FormatFixed(double(rate), 3);
}

} // namespace

void SetStepSettingsSource(StepSettingsSource* source)
{
    g_steps = source;
}

StepSettingsSource* CurrentStepSettingsSource()
{
    return g_steps;
}

QStringList ControlKindItems()
{
    return {QStringLiteral("应力(MPa/s)"), QStringLiteral("力值(kN/s)"), QStringLiteral("位移(mm/min)"),
            QStringLiteral("引伸计(mm/min)"), QStringLiteral("应变(/s)")};
}

namespace {

// The rate writes a step of `kind` at `rate` asks for: the register, its value and
// the family of the command that starts or changes control at it.
struct RateWrite {
    int reg;
    Single value;
    int family;
    QString log;
};

std::vector<RateWrite> RateWrites(const QString& text, Single rate)
{
    std::vector<RateWrite> out;
    const double r = double(rate);
    const auto posi = [&](Single v) {
        out.push_back({Reg::PosiRateSet, v, 200, QStringLiteral("——>位移速率mm/s:--->")});
    };
    const auto extn = [&](Single v) {
        out.push_back({Reg::ExtnRateSet, v, 300, QStringLiteral("——>引伸计速率mm/s:--->")});
    };
    if (text.contains(QStringLiteral("应力")))
        out.push_back({Reg::LoadRateSet, Single(r * double(CurSeries.area) / 1000), 100,
                       QStringLiteral("——>应力转换为力值速率kN/s:-->")});
    if (text.contains(QStringLiteral("力值")))
        out.push_back({Reg::LoadRateSet, rate, 100, QStringLiteral("——>力值速率kN/s:--->")});
    if (text.contains(QStringLiteral("位移")))
        posi(Single(r / 60));
    if (text.contains(QStringLiteral("引伸")))
        extn(Single(r / 60));
    if (text.contains(QStringLiteral("应变"))) {
        // A strain rate runs on the extensometer only while one is mounted; otherwise
        // the parallel length turns it into a displacement rate.
        const bool usesExtn = g_steps && g_steps->UsesExtensometer();
        if (usesExtn && ExtnState == 1)
            extn(Single(r * double(CurSeries.Le1)));
        else
            posi(Single(r * double(CurSeries.parallel)));
    }
    return out;
}

} // namespace

bool SendRateCommand(const QString& kind, int variant, Single rate)
{
    const QString text = kind.trimmed();
    if (text.isEmpty())
        return false;
    const std::vector<RateWrite> writes = RateWrites(text, rate);
    for (const RateWrite& w : writes) {
        if (!Sendable(w.reg, w.value))
            continue;
        FunctionLog(w.log + Rate3(rate));
        QueueWrite(w.reg, w.value);
        QueueCommand(FamilyCommand(w.family, variant));
    }
    return !writes.empty();
}

bool RateWithinMachine(const QString& kind, Single rate)
{
    for (const RateWrite& w : RateWrites(kind.trimmed(), rate))
        if (!(std::isfinite(w.value) && std::fabs(double(w.value)) <= RegisterRateLimit(w.reg)))
            return false;
    return true;
}

void SendHoldCommand(Single divisor)
{
    const double gate = std::trunc(double(RegValue(Reg::HoldGate)));
    const QString whole = QString::number(gate, 'f', 0);
    if (!whole.endsWith(QLatin1Char('1')) && !whole.endsWith(QLatin1Char('3')))
        return;
    HoldRepeatArmed = true;
    const double shortened = double(HoldRepeatBase) / double(divisor);
    // A divisor of 0 would leave no count to repeat; the hold then repeats in full.
    if (double(LoadRaw) / 1000 >= 80 || !std::isfinite(shortened))
        HoldRepeatCount = HoldRepeatBase;
    else
        HoldRepeatCount = int(std::clamp(std::trunc(shortened), -1e9, 1e9));
    QueueWrite(Reg::Command, Single(Cmd::LoadHold));
}

int StopCommandCode()
{
    int code = 0;
    if (RunState == 0 || ForceHoldRunning) {
        code = Cmd::LoadStop;
    } else if (RunState >= 1 && RunState <= 6) {
        const int step = RunState <= 4 ? 1 : RunState - 3;
        const int item = g_steps ? g_steps->StepControlKind(step) : -1;
        switch (item) {
        case KindStress:
        case KindForce:
            code = Cmd::LoadStop;
            break;
        case KindPosi:
            code = Cmd::PosiStop;
            break;
        case KindExtn:
            code = Cmd::ExtnStop;
            break;
        case KindStrain:
            code = ExtnState == 1 ? Cmd::ExtnStop : Cmd::PosiStop;
            break;
        default:
            break;
        }
    }
    return code;
}

void SendStopCommand()
{
    // A stop is the first word after it: a step's word or rate still queued would set
    // the machine moving again.
    if (const int code = StopCommandCode())
        StopAheadOfRun(code);
}

bool IsStopCommand(int code)
{
    switch (code) {
    case Cmd::LoadStop: case Cmd::PosiStop: case Cmd::ExtnStop: case Cmd::PosiPause: case Cmd::CylinderPause:
        return true;
    default:
        return false;
    }
}

bool WritesStop(const QString& frame)
{
    const std::optional<Single> word = FloatWrittenTo(frame, Reg::Command);
    return word && IsStopCommand(int(*word));
}

void SendStopFirst()
{
    const int code = StopCommandCode();
    HoldRepeatArmed = false;
    CommandQueue.removeIf([](const QString& f) { return FloatWrittenTo(f, Reg::Command).has_value(); });
    if (code != 0)
        CommandQueue.prepend(BuildWriteFloatFrame(quint16(Reg::Command), Single(code)));
    // The head goes out next, not a repeat of the frame that was on the lost wire.
    // (A serial or network wire takes the head off the queue when it sends it; sent
    // while the wire is still down, the stop is the frame repeated once it is back.)
    LinkRuntime.ReplyDone = true;
    LinkRuntime.HidQueueHeadOut = false;
}

bool MovesMachine(const QString& frame)
{
    if (const std::optional<Single> word = FloatWrittenTo(frame, Reg::Command))
        return !IsStopCommand(int(*word));
    for (int reg : {Reg::LoadRateSet, Reg::PosiRateSet, Reg::ExtnRateSet, Reg::Extn2RateSet, Reg::HoldLoad,
                    Reg::HoldPosi})
        if (FloatWrittenTo(frame, reg))
            return true;
    return false;
}

void StopAheadOfRun(int code)
{
    HoldRepeatArmed = false;
    FLinkRuntime& rt = LinkRuntime;
    const bool headOut = rt.HidQueueHeadOut && !CommandQueue.isEmpty() && !MovesMachine(CommandQueue.first());
    CommandQueue.removeIf(MovesMachine);
    // A motion whose first report went out is dropped with the rest: the controller
    // takes a command only from both reports, and its second is never sent.
    rt.HidQueueHeadOut = headOut;
    if (code != 0)
        CommandQueue.insert(headOut ? 1 : 0, BuildWriteFloatFrame(quint16(Reg::Command), Single(code)));
}

bool StopOnItsWay()
{
    return std::any_of(CommandQueue.cbegin(), CommandQueue.cend(), WritesStop)
           || (!LinkRuntime.ReplyDone && WritesStop(LinkRuntime.LastFrame));
}

void ReleaseCylinderButtons()
{
    if (LinkFeedback* fb = CurrentLinkFeedback())
        fb->ReleaseCylinderButtons();
}

void ContinueHoldRepeat()
{
    if (!HoldRepeatArmed)
        return;
    if (HoldRepeatCount < 0) {
        HoldRepeatArmed = false;
        return;
    }
    QueueWrite(Reg::Command, Single(Cmd::LoadHold));
    --HoldRepeatCount;
}
