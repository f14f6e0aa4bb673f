#include "main/app/kalmora_app.h"

#include <cstdio>

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "main/core/access_gates.h"
#include "main/core/dm_timers.h"
#include "main/core/dm_xov.h"
#include "main/core/hook.h"
#include "main/app/keyring_qt.h"
#include "main/core/login.h"
#include "main/core/neighbour_services.h"
#include "main/core/prompt.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/system_settings.h"
#include "main/core/ui/prompt_widgets.h"
#include "main/core/ui/ut_dynproce.h"
#include "main/app/ui/ut_main.h"
#include "main/core/ui/ut_other.h"
#include "main/core/ui/ut_pwd.h"
#include "main/core/ui/ut_systemset.h"
#include "main/core/ui/ut_unipwd.h"
#include "main/core/ui/ut_usermag.h"
#include "main/link/calib.h"
#include "main/link/commands.h"
#include "main/link/link_settings.h"
#include "main/link/linkruntime.h"
#include "main/link/protocol.h"
#include "main/link/regimage.h"
#include "main/link/ui/motorup_prompt.h"
#include "main/link/ui/setlink_dialog.h"
#include "main/run/test_run.h"
#include "main/run/ui/live_display_binding.h"
#include "main/run/ui/run_buttons_binding.h"
#include "main/testtypes/install.h"
#include "main/results/finish_sample.h"
#include "main/records/ui/workbench_page.h"
#include "main/testtypes/ui/install_windows.h"
#include "main/platforms/ui/ut_mdltable.h"
#include "platform/db.h"
#include "platform/paths.h"

KalmoraApp::KalmoraApp(KalmoraOptions options)
    : opt_(std::move(options))
{
}

KalmoraApp::~KalmoraApp()
{
    Shutdown();
}

bool KalmoraApp::Start()
{
    started_ = true;
    StartupTrace.clear();
    if (opt_.installPrompt) {
        prompt_ = std::make_unique<WidgetPrompt>();
        SetPromptService(prompt_.get());
    }
    RequestProgramEnd = [this] {
        endRequested_ = true;
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    };
    if (!opt_.keyring)
        ownKeyring_ = std::make_unique<DesktopKeyring>();
    SetPasswordKeyring(opt_.keyring ? opt_.keyring : ownKeyring_.get());

    // 1. One copy only.
    if (opt_.singleInstance && AnotherInstanceRuns()) {
        // Said on standard error too, for whoever started it from a script.
        std::fprintf(stderr, "%s\n", kSecondInstanceText);
        std::fflush(stderr);
        Prompt()->PlainMessage(QStringLiteral("提示"), QString::fromUtf8(kSecondInstanceText));
        endRequested_ = true;
        return false;
    }

    // 2. The data module: its link components, then its creation in order.
    StartupStep(QStringLiteral("DataModule"));
    // Opening a test type loads its run-time settings and chart axes through these.
    InstallTestTypeServices();
    dm_ = std::make_unique<TDM_xov>();
    DM_xov = dm_.get();
    link_ = std::make_unique<ControllerLink>();
    link_->setTimings(opt_.linkTimings);
    StartupHooks hooks = StartupHooks::CoreDefaults();
    hooks.ReadCtrlBiaoDing = [] { ReadCtrlBiaoDing(); };
    hooks.ReadLocBiaoDing = [] { ReadLocBiaoDing(LinkSettingsFile()); };
    hooks.SetReplyDone = [] { LinkRuntime.ReplyDone = true; };
    DataModuleCreate(*dm_, opt_.home, hooks);

    // 3. The main window, the toast, the wait window and the piston-rise prompt.
    main_ = std::make_unique<TFrm_main>();
    WireMainWindow();
    if (prompt_)
        prompt_->SetMainWindow(main_.get());
    main_->FormCreate();
    timers_->ApplyPlatformState();
    StartupStep(QStringLiteral("Toast"));
    wait_ = std::make_unique<TFrm_DynProce>(main_.get());
    StartupStep(QStringLiteral("WaitWindow"));
    motorUp_ = std::make_unique<TFrm_IniMotorUp>(main_.get());
    StartupStep(QStringLiteral("MotorUpPrompt"));
    WireTestRun();
    WireResults();

    // 4. The first show (nothing in remote-control mode: the window stays in the tray).
    if (!RemoteControlMode()) {
        main_->showMaximized();
        main_->FormShow();
    }
    return !endRequested_;
}

void KalmoraApp::WireMainWindow()
{
    TFrm_main* w = main_.get();
    MainWindowServices& s = w->Services();
    s.splashTickMs = opt_.splashTickMs;
    s.UpDateLinkParam = [] { UpDateLinkParam(); };
    s.OpenLink = [this] { OpenLinkByType(); };
    s.CloseLink = [this] { link_->CloseAll(); };
    s.LinkSettings = [this, w] {
        TFrm_setLink dlg(link_.get(), w);
        dlg.exec();
    };
    s.QueueRegisterWrite = [](int reg, float value) { CommandQueue << BuildWriteFloatFrame(quint16(reg), value); };
    s.HardwareIdentity = [] { return std::pair<float, float>(RegValue(690), RegValue(692)); };

    QObject::connect(link_.get(), &ControllerLink::LinkLabelChanged, w,
                     [w](const QString& text, bool online) { w->SetLinkLabel(text, online); });

    // Confirming a message brings a window hidden in the tray back, maximised.
    Prompt()->SetConfirmHook([w] {
        if (w->InTray())
            w->RestoreFromTray();
    });

    Neighbours.QueueRegisterWrite = s.QueueRegisterWrite;
    Neighbours.ShowWait = [this](const QString& text) { wait_->ShowWait(text); };
    Neighbours.SetWaitProgress = [this](int p) { wait_->SetProgress(p); };
    Neighbours.HideWait = [this] { wait_->HideWait(); };
    WireUsersAndSettings();
    WireTableBrowser();
    InstallTestTypeWindows(*w);
    // The workbench page takes over the chart axes and the grid save of the window.
    WorkbenchPage* bench = InstallWorkbenchPage(*w);
    QObject::connect(w->PC_main, &QTabWidget::currentChanged, bench, [w, bench] {
        if (w->PC_main->currentWidget() == w->TS_test)
            bench->TS_testShow();
    });
}

void KalmoraApp::WireUsersAndSettings()
{
    TFrm_main* w = main_.get();
    MainWindowServices& s = w->Services();
    s.UserManagement = [w] {
        TFrm_usermag dlg(w);
        dlg.exec();
    };
    s.SystemSettings = [w] {
        TFrm_UniPwd gate(w);
        gate.SetUniversalType(1);
        gate.IdentityNumber = [] { return RegValue(692); };
        if (gate.exec() != kSystemSetGateOpen)
            return;
        TFrm_SystemSet dlg(w);
        dlg.exec();
    };
    s.OtherParams = [w] {
        TFrm_Other dlg(w);
        dlg.exec();
    };
    s.SimEndPassword = [w] {
        TFrm_pwd dlg(w);
        dlg.SetSimEndVisible = [w](bool visible) { w->Btn_mnjs1->setVisible(visible); };
        dlg.exec();
    };
    s.AccessCodeMatches = [](const QString& typed) { return AccessCodeMatches(typed); };

    SettingsEffects.SendStopCommand = [] { SendStopCommand(); };
    SettingsEffects.QueueRegisterWrite = s.QueueRegisterWrite;
    SettingsEffects.SetManualMode = [](int mode) { LinkRuntime.ManualMode = mode; };
    SettingsEffects.SetMainCaption = [w](const QString& caption) { w->setWindowTitle(caption); };
    SettingsEffects.RefreshUIFrames = [w] { w->UIFrameRefreash(); };
    SettingsEffects.ApplyBackgroundColours = [w](const QStringList& colours) {
        QWidget* areas[] = {w->TS_test, w->TS_testmag, w->TS_query, w->Pnl_line, w->Pnl_bar2};
        for (int i = 0; i < 5 && i < colours.size(); ++i) {
            int r = 255, g = 255, b = 255;
            if (areas[i] && ParseColourText(colours.at(i), r, g, b))
                areas[i]->setStyleSheet(QStringLiteral("background-color: rgb(%1,%2,%3);").arg(r).arg(g).arg(b));
        }
    };

    timers_ = std::make_unique<DataModuleTimers>();
    DmTimers = timers_.get();
    DmTimerHooks& h = timers_->Hooks;
    h.QueueRegisterWrite = s.QueueRegisterWrite;
    h.SendRate = [](const QString& kind, int variant, Single rate) { SendRateCommand(kind, variant, rate); };
    h.StopTest = [w] {
        if (w->Services().StopTest)
            w->Services().StopTest();
    };
    h.PositionMm = [] { return PosiCodeToValue(RegImage[10]); };
    h.ShowServerState = [w](const QString& text) { w->Pnl_server->setText(text); };
}

void KalmoraApp::WireTableBrowser()
{
    TFrm_main* w = main_.get();
    w->Services().MdlTable = [w] {
        TFrm_MdlTable dlg(w);
        dlg.exec();
    };
}

// The test run on the main window: its buttons, the main window's stop, the
// thresholds of every connect and the data module's position watchdog.
void KalmoraApp::WireTestRun()
{
    TFrm_main* w = main_.get();
    run_ = std::make_unique<TestRun>();
    RunHooks& h = run_->Hooks;
    h.LinkLabelText = [w] { return w->LinkLabelText(); };
    h.FunctionLog = [w](const QString& line) { w->MM_func->appendPlainText(line); };
    h.ClearFunctionLog = [w] { w->MM_func->clear(); };
    h.StartPosiProt = [this] { timers_->StartPosiProt(); };
    h.StopPosiProt = [this] { timers_->TM_PosiProt.stop(); };
    h.MotorUpPrompt = [this](const QString& text, int result) {
        motorUp_->SetLB(text, result);
        return motorUp_->exec();
    };
    h.SetMotorUpLB = [this](const QString& text, int result) { motorUp_->SetLB(text, result); };
    h.ShowWait = [this](const QString& text) { wait_->ShowWait(text); };
    h.SetWaitProgress = [this](int p) { wait_->SetProgress(p); };
    h.HideWait = [this] { wait_->HideWait(); };
    MainWindowServices& s = w->Services();
    s.StopTest = [this] { run_->btn_stopClick(); };
    timers_->Hooks.StopTest = s.StopTest;
    QObject::connect(link_.get(), &ControllerLink::PostConnectStarted, run_.get(),
                     [] { TestRun::TakeControllerThresholds(); });
    BindRunButtons(w, *run_);
    // The display timer, zeroing and extensometer steps; protection is armed again
    // and the capacity copied after every connect.
    LiveDisplayBinding* display = BindLiveDisplay(w, *run_, timers_.get());
    QObject::connect(link_.get(), &ControllerLink::PostConnectStarted, display, [display] {
        ProtectArmed = 1;
        display->Display.StartProtectTimer();
    });
}

// The end of every specimen: its end state, results and the move to the next one.
void KalmoraApp::WireResults()
{
    results_ = std::make_unique<ResultsEndOfSpecimen>();
    ::WireResults(*run_, *results_);
}

void KalmoraApp::OpenLinkByType()
{
    switch (LinkStatus.LinkType) {
    case 1: {
        link_->CloseLan();
        if (!link_->OpenComPort(LinkStatus.ComIdx, LinkTickMs())) {
            Prompt()->SetTitleStr(QStringLiteral("提  示"),
                                  QStringLiteral("电脑与控制器连接失败，请检查：\r1. 控制器电源是否打开；            \r"
                                                 "2. 电脑端口配置是否正确；          \r3. 电脑与控制器之间连接线是否脱落；"),
                                  1);
            TFrm_setLink dlg(link_.get(), main_.get());
            dlg.exec();
        }
        break;
    }
    case 2:
        link_->CloseComPort();
        link_->InitialLanLink();
        break;
    case 3:
        link_->HidCtlDeviceChange();
        link_->OpenHidLink();
        break;
    default:
        break;
    }
}

QStringList KalmoraApp::UnboundSeams() const
{
    return UnboundHookNames();
}

int KalmoraApp::Exec()
{
    int code = 0;
    if (Start())
        code = QCoreApplication::exec();
    Shutdown();
    return code;
}

void KalmoraApp::Shutdown()
{
    if (!started_)
        return;
    started_ = false;
    run_.reset();
    results_.reset();
    motorUp_.reset();
    wait_.reset();
    timers_.reset();
    SettingsEffects = {};
    if (main_) {
        main_->hide();
        main_->FormDestroy();
        main_.reset();
    }
    if (link_) {
        link_->CloseAll();
        link_.reset();
    }
    // The data module: its lists and its database connections.
    Neighbours = {};
    plat::CloseAllDatabases();
    DM_xov = nullptr;
    dm_.reset();
    Prompt()->SetConfirmHook({});
    if (prompt_) {
        SetPromptService(nullptr);
        prompt_.reset();
    }
    SetPasswordKeyring(nullptr);
    ownKeyring_.reset();
    RequestProgramEnd = nullptr;
    // The program-wide records go last.
    ResetProgramState();
}
