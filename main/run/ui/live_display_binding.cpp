#include "main/run/ui/live_display_binding.h"

#include <algorithm>
#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>

#include "main/core/dm_timers.h"
#include "main/core/login.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/ui/command_button.h"
#include "main/core/ui/pnl_uiframe.h"
#include "main/core/ui/page_host.h"
#include "main/core/workbench_model.h"
#include "main/link/commands.h"
#include "main/link/controller_link.h"
#include "main/link/linkruntime.h"
#include "main/link/protocol.h"
#include "main/run/run_values.h"
#include "main/run/test_run.h"
#include "platform/numtext.h"
#include "platform/shm.h"

namespace {
// Frame i of the row, or null (out of range, or a slot without a frame).
TUIFrame* FrameAt(PageHost* w, int i)
{
    const auto frames = w->UIFrames();
    return i >= 0 && i < int(frames.size()) ? frames[size_t(i)] : nullptr;
}
} // namespace

LiveDisplayBinding::LiveDisplayBinding(PageHost* w, TestRun& run, DataModuleTimers* timers)
    : QObject(&run)
    , w_(w)
    , run_(run)
{
    MainWindowServices& s = w->Services();
    auto queue = [](int reg, float value) { CommandQueue << BuildWriteFloatFrame(quint16(reg), value); };

    DisplayHooks& d = Display.Hooks;
    d.ShowPanels = [w](const DisplayPanels& p) {
        w->Pnl_auth1->setText(p.auth1);
        w->Pnl_motor->setText(p.motor);
        w->Pnl_Ctrlstate->setText(p.ctrlState);
        w->Pnl_Prot->setText(p.prot);
        w->Pnl_Guard->setText(p.guard);
        w->Pnl_Guard->setToolTip(LinkRuntime.Unguarded.isEmpty() ? QString()
                                                                  : ControllerLink::UnguardedMessage(LinkRuntime.Unguarded));
        w->Pnl_Guard->setVisible(!p.guard.isEmpty());
        w->Pnl_TestState->setText(p.testState);
        // The run's notes (a silent controller, a stop the program did not send) are
        // cut at the panel's edge on a narrow row: its tooltip reads them whole.
        w->Pnl_TestState->setToolTip(p.testState);
    };
    d.FrameText = [w](int i) {
        TUIFrame* f = FrameAt(w, i);
        return f ? f->DataText() : QString();
    };
    d.SetFrameText = [w](int i, const QString& text) {
        if (TUIFrame* f = FrameAt(w, i))
            f->SetDataText(text);
    };
    d.SetZeroCaption = [w](int i, const QString& caption) {
        if (TUIFrame* f = FrameAt(w, i))
            f->SetBtnCaption(caption);
    };
    d.ZeroClearing = [this] { Zero.ZeroClearing(); };
    d.StopSampling = [&run] {
        run.tm_savedata1.stop();
        run.TM_QMZ.stop();
        // A hold or programme step must not go on commanding a stopped machine.
        if (run.Hooks.StopHoldTimers)
            run.Hooks.StopHoldTimers();
        RunVals.HoldPhase = RunVals.CycleStep = RunVals.Cycle130Step = RunVals.Cycle158Step = 0;
    };
    d.ClearStepHighlight = [&run] { run.Sink().HighlightStep(0); };
    d.SetIdleButtons = [&run] { run.SetExpBtn(false); };
    d.EndAtMachineStop = [&run] { run.EndAtMachineStop(); };
    d.QueueRegisterWrite = queue;
    d.RemoteRecord = [w]() -> void* { return w->RemoteRecord() ? w->RemoteRecord()->data() : nullptr; };

    RemoteCommandHooks& r = Display.Remote;
    r.Start = [&run] { return run.Btn_start1Click(); };
    r.StartWaits = [w] {
        return LinkRuntime.CalibWait == 2 && w->LinkLabelText().trimmed() == ControllerLink::OnlineText;
    };
    r.Stop = [&run] { run.btn_stopClick(); };
    r.CylinderUp = [&run] { run.Btn_Exp_upClick(); };
    r.CylinderDown = [&run] { run.Btn_Exp_downClick(); };
    r.CylinderPause = [&run] { run.Btn_Exp_pauseClick(); };
    r.CylinderReturn = [&run] { run.Btn_Exp_return1Click(); };
    r.SimulatedEnd = [&run] { run.Btn_mnjs1Click(); };
    r.ZeroAll = [this] { Zero.ZeroAll(); };
    r.Quit = [&run] {
        // Nobody is there to answer: no question from here on, and the machine does not
        // go on pulling a specimen the program has left.
        Prompt()->SetEnding(true);
        if (run.SpecimenDrives())
            run.StopForProgramEnd();
        if (RequestProgramEnd)
            RequestProgramEnd();
    };
    ActiveRemoteRecord = d.RemoteRecord();

    s.UIZeroClick = [this](const QString& frame) { Zero.UIZeroClick(frame); };
    ZeroHooks& z = Zero.Hooks;
    z.LinkLabelText = [w] { return w->LinkLabelText(); };
    z.QueueRegisterWrite = queue;
    z.SaveSGParam = [w] {
        if (w->Services().SaveSG_Param)
            w->Services().SaveSG_Param();
    };
    z.ReleaseCylinderButtons = [&run] { run.ReleaseButtons(); };
    z.ShowMaxFramesZero = [w] {
        for (int i = 0; i < UIParamList.size(); ++i)
            if (UIParamList.at(i).section(QLatin1Char('='), 0, 0).contains(QLatin1String("max")))
                if (TUIFrame* f = FrameAt(w, i))
                    f->SetDataText(QStringLiteral("0.00"));
    };
    run.Hooks.ZeroAllChannels = [this] { Zero.ZeroAll(); };
    run.Hooks.ShowMaxFramesZero = z.ShowMaxFramesZero;
    if (auto* zero = w->Window()->findChild<QAbstractButton*>(QStringLiteral("Btn_Exp_zero")))
        connect(zero, &QAbstractButton::clicked, this, [this] { Zero.ZeroAll(); });
    // The quick zero is a gesture of the mouse: a pause given three times from the keys
    // stops the piston, it does not zero the load.
    if (auto* pause = w->Window()->findChild<CommandButton*>(QStringLiteral("Btn_Exp_pause")))
        connect(pause, &CommandButton::mouseReleasedOver, this, [this] { Zero.PauseMouseUp(); });

    ExtnHooks& e = Extn.Hooks;
    e.StopSampling = [&run] { run.tm_savedata1.stop(); };
    e.StartSampling = [&run] {
        if (RunState != 0)
            run.StartSampling();
    };
    e.QueueRegisterWrite = queue;
    e.SendStep = [&run](int step, int kind) { run.SendStep(step, kind); };
    e.TickMs = [&run] { return run.TickMs(); };
    if (timers) {
        e.StartTickout = [timers] { timers->StartTickout(); };
        // After a removal TM_tickout sends the current step again: without it the
        // controller would stay on the hold at the removal load.
        timers->Hooks.StepSetting = [](int step) {
            const CtrlStep& st = Workbench().steps[size_t(std::clamp(step, 1, 3) - 1)];
            return std::pair<QString, Single>(st.ModeText(), st.RateValue());
        };
        timers->Hooks.StartSampling = [this, &run] {
            // A timer that fires after the specimen has ended (stopped, a protection
            // stop, the link lost) must not bring its sampling back.
            if (RunState == 0)
                return;
            Extn.Resume();
            run.StartSampling();
        };
    }
    Extn.Bind(run.Stages());

    QPointer<LiveDisplayBinding> self(this);
    s.DisplayTick = [self] {
        if (self)
            self->Tick();
    };
}

LiveDisplayBinding::~LiveDisplayBinding()
{
    ForgetRemoteText();
    ActiveRemoteRecord = nullptr;
    w_->Services().DisplayTick = {};
    w_->Services().UIZeroClick = {};
}

void LiveDisplayBinding::SetTimeScale(double scale)
{
    Display.SetTimeScale(scale);
    Extn.SetTimeScale(scale);
}

void LiveDisplayBinding::Tick()
{
    if (!ActiveRemoteRecord && Display.Hooks.RemoteRecord)
        ActiveRemoteRecord = Display.Hooks.RemoteRecord();
    Display.TM_updateTimer();
}

LiveDisplayBinding* BindLiveDisplay(PageHost* w, TestRun& run, DataModuleTimers* timers)
{
    return new LiveDisplayBinding(w, run, timers);
}
