#include "main/link/commands.h"

#include <cmath>

#include "main/core/state.h"
#include "main/link/linkfeedback.h"
#include "main/link/linkruntime.h"
#include "main/link/protocol.h"
#include "main/link/regimage.h"
#include "main/link/regmap.h"
#include "platform/numtext.h"

int HoldRepeatBase = 5;
bool HoldRepeatArmed = false;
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

bool SendRateCommand(const QString& kind, int variant, Single rate)
{
    const QString text = kind.trimmed();
    if (text.isEmpty())
        return false;
    bool found = false;
    const double r = double(rate);

    auto posiBranch = [&](Single value) {
        FunctionLog(QStringLiteral("——>位移速率mm/s:--->") + Rate3(rate));
        QueueWrite(Reg::PosiRateSet, value);
        QueueCommand(FamilyCommand(200, variant));
    };
    auto extnBranch = [&](Single value) {
        FunctionLog(QStringLiteral("——>引伸计速率mm/s:--->") + Rate3(rate));
        QueueWrite(Reg::ExtnRateSet, value);
        QueueCommand(FamilyCommand(300, variant));
    };

    if (text.contains(QStringLiteral("应力"))) {
        found = true;
        FunctionLog(QStringLiteral("——>应力转换为力值速率kN/s:-->") + Rate3(rate));
        QueueWrite(Reg::LoadRateSet, Single(r * double(CurSeries.area) / 1000));
        QueueCommand(FamilyCommand(100, variant));
    }
    if (text.contains(QStringLiteral("力值"))) {
        found = true;
        FunctionLog(QStringLiteral("——>力值速率kN/s:--->") + Rate3(rate));
        QueueWrite(Reg::LoadRateSet, rate);
        QueueCommand(FamilyCommand(100, variant));
    }
    if (text.contains(QStringLiteral("位移"))) {
        found = true;
        posiBranch(Single(r / 60));
    }
    if (text.contains(QStringLiteral("引伸"))) {
        found = true;
        extnBranch(Single(r / 60));
    }
    if (text.contains(QStringLiteral("应变"))) {
        found = true;
        // A strain rate runs on the extensometer only while one is mounted; otherwise
        // the parallel length turns it into a displacement rate.
        const bool usesExtn = g_steps && g_steps->UsesExtensometer();
        if (usesExtn && ExtnState == 1)
            extnBranch(Single(r * double(CurSeries.Le1)));
        else
            posiBranch(Single(r * double(CurSeries.parallel)));
    }
    return found;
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
    if (RunState == 0) {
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
    if (const int code = StopCommandCode())
        QueueWrite(Reg::Command, Single(code));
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
