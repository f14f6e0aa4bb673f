#include "main/app/kalmora_app.h"

#include <algorithm>
#include <cstdio>

#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "main/core/access_gates.h"
#include "main/core/app_error.h"
#include "main/core/dm_timers.h"
#include "main/core/dm_xov.h"
#include "main/core/hook.h"
#include "main/app/keyring_qt.h"
#include "main/core/ui/ut_login.h"
#include "main/platforms/platform_logins.h"
#include "main/platforms/ui/platform_login_panels.h"
#include "main/app/link_binding.h"
#include "main/core/login.h"
#include "main/core/neighbour_services.h"
#include "main/core/prompt.h"
#include "main/core/setup_files.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/system_settings.h"
#include "main/core/ui/font_fallback.h"
#include "main/core/ui/qt_translations.h"
#include "main/core/ui/prompt_widgets.h"
#include "platform/end_signals.h"
#include "main/core/unattended_prompt.h"
#include "main/core/ui/ut_dynproce.h"
#include "main/app/ui/ut_main.h"
#include "main/core/type_databases.h"
#include "main/records/import_data.h"
#include "main/records/ui/record_tools.h"
#include "main/core/ui/ut_other.h"
#include "main/core/ui/ut_pwd.h"
#include "main/core/ui/ut_systemset.h"
#include "main/core/ui/ut_unipwd.h"
#include "main/core/ui/ut_usermag.h"
#include "main/core/workbench_model.h"
#include "main/link/calib.h"
#include "main/link/calib_run.h"
#include "main/link/commands.h"
#include "main/link/controller_writes.h"
#include "main/link/ui/calib_windows.h"
#include "main/link/link_settings.h"
#include "main/link/link_log.h"
#include "main/link/linkruntime.h"
#include "main/link/protocol.h"
#include "main/link/regimage.h"
#include "main/link/regmap.h"
#include "main/link/ui/motorup_prompt.h"
#include "main/link/ui/setlink_dialog.h"
#include "main/run/start_rules.h"
#include "main/run/test_run.h"
#include "main/run/ui/live_display_binding.h"
#include "main/run/ui/run_buttons_binding.h"
#include "main/testtypes/install.h"
#include "main/testtypes/run_params.h"
#include "main/run/live_display.h"
#include "main/run/remote_record.h"
#include "main/results/finish_sample.h"
#include "main/results/axial_tensile.h"
#include "main/results/compressive_results.h"
#include "main/results/ui/ut_dlparam.h"
#include "main/modes/process_modes.h"
#include "main/modes/mode_presets.h"
#include "main/testtypes/group_templates.h"
#include "main/modes/ui/ut_dh.h"
#include "main/results/load_rate.h"
#include "main/records/pick_lists.h"
#include "main/core/workbench_model.h"
#include "main/run/run_values.h"
#include "main/testtypes/type_config.h"
#include "main/records/ui/workbench_page.h"
#include "main/records/ui/query_page_view.h"
#include "main/testtypes/ui/install_windows.h"
#include "main/testtypes/ui/testmag_binding.h"
#include "main/testtypes/ui/ut_relerep.h"
#include "main/testtypes/ui/ts_testmag.h"
#include "main/platforms/dispatcher.h"
#include "main/platforms/exporters_nbjq.h"
#include "main/platforms/lookups.h"
#include "main/platforms/mhxc_library.h"
#include "main/platforms/mhxc_upload.h"
#include "main/platforms/platform_db.h"
#include "main/platforms/platform_routines.h"
#include "main/platforms/rwpz_bend_results.h"
#include "main/platforms/upload_settings.h"
#include "main/platforms/ui/exporters_vlqp.h"
#include "main/platforms/ui/exporters_lmpv_qnrs.h"
#include "main/platforms/ui/item_dialogs.h"
#include "main/platforms/ui/normal_exporters.h"
#include "main/platforms/ui/platform_binding.h"
#include "main/platforms/ui/reupload.h"
#include "main/platforms/ui/torvi_platforms.h"
#include "main/platforms/ui/ut_mdltable.h"
#include "main/platforms/ui/ut_platform_group.h"
#include "main/platforms/ui/ut_ulparam.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace {

// What the group and parameter routines, the group rules and the data module's timers
// need of the workbench: its step rates and highlighted step panel, its post-test grid,
// the loading rate of its group grid and the pause of a continuous test.
void WireWorkbench(WorkbenchPage* bench, DataModuleTimers& timers)
{
    // The group's load rate (kN/s) goes to the steps that control the load; a step
    // in displacement or extensometer control keeps its own rate in its own unit.
    Neighbours.SetStepRates = [](const QString& rate) {
        for (CtrlStep& s : Workbench().steps)
            if (s.mode == StepForce)
                s.rate = rate;
        Workbench().NotifyChanged();
    };
    Neighbours.PostTestGrid = [] { return &Workbench().lastGrid; };
    Neighbours.CalcLoadRate = [](GridModel& grid, int target) { CalcLoadRate(grid, target); };
    Neighbours.SetContinueTestInterval = [&timers](int ms) { timers.SetContinueTestInterval(ms); };
    SeriesParamChangedHook = [](GridModel& grid, const QString& name, const QString& value, int target) {
        // A refused area or rate is said where the value was picked or typed.
        try {
            SeriesParamChanged(grid, name, value, target);
        } catch (const AppError& e) {
            Prompt()->SetTitleStr(QStringLiteral("提  示"), e.text(), 1);
        }
    };
    // A value picked in the template dialog derives what it derives on the template grid.
    TemplateParamPickedHook = [](GridModel& grid, const QString& name, const QString& value) {
        if (SeriesParamChangedHook)
            SeriesParamChangedHook(grid, name, value, 2);
    };
    bench->SeriesKeyUp = [](GridModel& grid, const QString& name) { ModeSeriesKeyUp(grid, name); };
    TemplateKeyUpHook = [](GridModel& grid, const QString& name) { ModeSeriesKeyUp(grid, name); };
    QPointer<WorkbenchPage> page(bench);
    timers.Hooks.ColourStepTwo = [page] {
        if (page)
            page->HighlightStep(2);
    };
}

} // namespace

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
    machineStopped_ = false;
    loginFailed_ = false;
    ClearStartupTrace();
    InstallFontFallback();
    InstallQtTranslations();
    if (opt_.installPrompt) {
        prompt_ = std::make_unique<WidgetPrompt>();
        SetPromptService(prompt_.get());
    }
    RequestProgramEnd = [this] {
        endRequested_ = true;
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    };
    // A session or a system shutdown ends the program in order: nobody is asked
    // anything any more, the running step is stopped before the link closes.
    endSignals_ = std::make_unique<plat::EndSignals>();
    QObject::connect(endSignals_.get(), &plat::EndSignals::endRequested, qApp, [this](int signo) {
        qWarning("signal %d: the program ends", signo);
        EndWithoutQuestions();
    });
    plat::SetDisplayLostHandler([this] { EndAtDisplayLost(); });
    if (!opt_.keyring)
        ownKeyring_ = std::make_unique<DesktopKeyring>();
    SetPasswordKeyring(opt_.keyring ? opt_.keyring : ownKeyring_.get());

    // The simulator's pace, when the controller is xovsim run faster than real time.
    const plat::TimeScale pace = plat::EnvironmentTimeScale();
    if (!pace.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(pace.error));
        std::fflush(stderr);
    }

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
    link_ = std::make_unique<ControllerLink>(opt_.hidBackend ? opt_.hidBackend() : nullptr);
    link_->setTimings(opt_.linkTimings);
    // The guard stops the machine should the program end without its own shutdown.
    link_->SetGuardProgram(opt_.guardProgram.isEmpty()
                               ? QCoreApplication::applicationDirPath() + QStringLiteral("/xovguard")
                               : opt_.guardProgram);
    StartupHooks hooks = StartupHooks::CoreDefaults();
    ResetUploadSettings();
    hooks.LoadUploadSettings = [] { LoadUploadSettings(); };
    hooks.ReadCtrlBiaoDing = [] { ReadCtrlBiaoDing(); };
    hooks.ReadLocBiaoDing = [] { ReadLocBiaoDing(LinkSettingsFile()); };
    hooks.SetReplyDone = [] { LinkRuntime.ReplyDone = true; };
    DataModuleCreate(*dm_, opt_.home, hooks);
    // Another program drives this one: nobody is at the screen to answer a box, so
    // what the program says goes into the other program's record instead.
    if (RemoteControlMode()) {
        unattended_ = std::make_unique<UnattendedPrompt>(
            [](const QString&, const QString& text) { TellRemote(text); }, Prompt());
        unattendedScope_ = std::make_unique<PromptScope>(unattended_.get());
    }

    // 3. The main window, the toast, the wait window and the piston-rise prompt.
    main_ = std::make_unique<TFrm_main>();
    operatorLog_ = std::make_unique<MainWindowOperatorLog>(*main_, *dm_);
    WireMainWindow();
    if (prompt_)
        prompt_->SetMainWindow(main_.get());
    main_->FormCreate();
    StartupStep(QStringLiteral("Toast"));
    wait_ = std::make_unique<TFrm_DynProce>(main_.get());
    StartupStep(QStringLiteral("WaitWindow"));
    motorUp_ = std::make_unique<TFrm_IniMotorUp>(main_.get());
    StartupStep(QStringLiteral("MotorUpPrompt"));
    WireTestRun();
    WireResults();
    WirePlatformRun();
    WireLink();
    WireValueFramesAndWorkingMode();
    WireDataModuleSeams();
    WireRecordTools();
    WireCalibration();
    WireProcessModes();
    WireCycleServicePanel();
    if (pace.scale != 1)
        ApplyTimeScale(pace.scale);
    ShowTimeScale(pace.scale);

    // 4. The first show (nothing in remote-control mode: the window stays in the tray).
    // (Nor after a platform login at the window's creation that failed.)
    if (!RemoteControlMode() && !endRequested_) {
        main_->ShowMaximised();
        main_->FormShow();
    }
    return !endRequested_;
}

void KalmoraApp::ApplyTimeScale(double scale)
{
    // What counts the test's time: the run's sampling, curve time and missed-course
    // rule, the holds and pauses of the data module's timers and the process modes,
    // and the display's protection and extensometer steps. The link's tick is the
    // installation's ([LinkSet] ms): the wire's pace, not the test's.
    run_->SetTimeScale(scale);
    timers_->SetTimeScale(scale);
    display_->SetTimeScale(scale);
}

void KalmoraApp::ShowTimeScale(double scale)
{
    if (scale == 1)
        return;
    // A lab computer with the variable left set would run every hold and pause that
    // many times too short on a real machine: the operator sees it, the log keeps it.
    const QString f = plat::FloatToStr(scale);
    const QString text = QStringLiteral("时间倍率×") + f;
    const QString why = QStringLiteral("环境变量 %1=%2：程序的试验时钟（采样、持荷、暂停）以计算机时间的%2倍运行，"
                                       "只适用于以同一倍率运行的模拟器；连接真实试验机前请去掉该变量。")
                            .arg(QLatin1String(plat::names::TimeScaleEnv), f);
    main_->Pnl_Pace->setText(text);
    main_->Pnl_Pace->setToolTip(why);
    main_->Pnl_Pace->show();
    // The communication log is off in a new installation: the function log keeps the
    // line too, and each run's function log begins with it (see ClearFunctionLog).
    paceLine_ = text + QStringLiteral("（") + why + QStringLiteral("）");
    LinkLog(paceLine_);
    main_->MM_func->appendPlainText(paceLine_);
}

void KalmoraApp::WireMainWindow()
{
    TFrm_main* w = main_.get();
    MainWindowServices& s = w->Services();
    s.splashTickMs = opt_.splashTickMs;
    s.UpDateLinkParam = [] { UpDateLinkParam(); };
    s.OpenLink = [this] { OpenLinkByType(); };
    s.CloseLink = [this] {
        StopMachineForEnd();
        link_->CloseAll();
    };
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
    workbench_ = bench;
    s.WorkbenchShow = [bench] { bench->TS_testShow(); };
    WireWorkbench(bench, *timers_);
    WireQueryPage();
    WireTestManagement();
    WirePlatforms();
}

void KalmoraApp::WirePlatforms()
{
    TFrm_main* w = main_.get();
    MainWindowServices& s = w->Services();
    platform_ = new PlatformWindowBinding(*w, *timers_);
    PlatformWindowBinding* platform = platform_;
    WorkbenchPage* bench = workbench_;
    s.InitialUploadState = [platform] { platform->InitialUploadState(); };
    ULParamEffects effects;
    effects.InitialUploadState = [platform] { platform->InitialUploadState(); };
    effects.HidePlatformPanels = [platform] { platform->HidePlatformPanels(); };
    effects.ChartButtons = [bench] { bench->PC_Exp_chartChange(); };
    s.UploadSettings = [w, effects] { OpenULParamDialog(w, effects); };
    Neighbours.GetQNRSTableName = [](const QString& expName) { return GetQNRSTableName(expName); };
    timers_->Hooks.UploadPendingTests = [] { UploadPendingTests(); };
    s.PlatformLogin = [this, w] {
        QFile standardInput;
        QIODevice* input = opt_.input;
        // A password typed at a terminal is asked for and not echoed.
        termios saved {};
        const bool fromFile = opt_.arguments.filter(QStringLiteral("--password-file")).size() > 0;
        const bool terminal = !input && ULServer == 7 && !fromFile && ::isatty(STDIN_FILENO) &&
                              ::tcgetattr(STDIN_FILENO, &saved) == 0;
        if (!input) {
            standardInput.open(stdin, QIODevice::ReadOnly);
            input = &standardInput;
        }
        if (terminal) {
            termios quiet = saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
            std::fputs("密码：", stderr);
            std::fflush(stderr);
        }
        const int result = PlatformStartupLogin(opt_.arguments, *input, [w] { w->Services().UploadSettings(); });
        loginFailed_ = result == 0;
        if (terminal) {
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
            std::fputs("\n", stderr);
        }
        return result;
    };
    MakePlatformLoginPanel = [w, jqMs = opt_.jqLoginIntervalMs] {
        return MakeLoginPanelForPlatform([w] { w->Services().UploadSettings(); }, jqMs);
    };
    Mhxc.SetTitle = [w](const QString& name) { w->LB_Title->setText(name); };
    RegisterMhxc();
    Dispatch.ShowRemoteResults = [platform](const QString& text) { platform->ShowRemoteResults(text); };
    RegisterVlqpExporters();
    Dispatch.ShowServerPanel = [w](const QString& text) { w->Pnl_server->setText(text); };
    RegisterNbjqExporters();
    RegisterLmpvQnrsExporters();
    RegisterPlatformItemDialogs();
    RegisterNormalExporters();
    RegisterTorviPlatforms({[w] {
                                if (auto* b = w->findChild<QPushButton*>(QStringLiteral("Btn_save_upload")))
                                    b->setEnabled(true);
                            },
                            [w](const QString& text) { w->Pnl_server->setText(text); }});
    RegisterPlatformGroupDialogs(*w, bench);
    // The manual uploads: an exporter's error is told, what it exported before stays.
    auto told = [](const std::function<void()>& run) {
        try {
            run();
        } catch (const AppError& e) {
            Prompt()->PlainMessage(QString(), e.text());
        }
    };
    queryHooks_->ReuploadGroup = [told](const QString& id, const QString& name, bool selected) {
        told([&] { ReuploadGroup(id, name, selected); });
    };
    queryHooks_->GateDoubleClick = [] { return ReuploadGateDoubleClick(); };
    queryHooks_->GateCtrlRightClick = [] { return ReuploadGateCtrlRightClick(); };
    bench->SaveUpload = [told] { told([] { SaveAndUpload(); }); };
    bench->SaveUploadOffered = [] { return SaveAndUploadOffered(); };
    bench->HandOverTestItem = [] {
        QString error;
        if (!JqHandOverSelectedItem(&error))
            Prompt()->SetTitleStr(QStringLiteral("提  示"), QStringLiteral("平台数据库写入错误：") + error, 1);
    };
}

void KalmoraApp::WirePlatformRun()
{
    run_->Hooks.PlatformStartChecks = [] { return PlatformStartChecks(); };
    TFrm_main* w = main_.get();
    results_->Hooks.UploadSpecimen = [this, w] {
        SpecimenEndHooks h;
        // Not uploaded now: the workbench offers the save-and-upload and the yield mark.
        h.OfferSaveAndUpload = [w] {
            for (const char* name : {"Btn_save_upload", "Btn_QF"})
                if (auto* b = w->findChild<QPushButton*>(QString::fromLatin1(name)))
                    b->setEnabled(true);
        };
        h.HideWait = [this] { wait_->HideWait(); };
        const bool moveOn = UploadAtSpecimenEnd(h);
        // The MHXC group must be chosen again for the next group.
        if (moveOn && CurSeries.SampleIndex == CurSeries.SampleCount) {
            MhxcChosenGroupNo.clear();
            MhxcGroupListJson.clear();
        }
        return moveOn;
    };
}

// The query and report page; its Excel export and recycle bin are the program's to bind.
void KalmoraApp::WireQueryPage()
{
    queryHooks_ = std::make_unique<QueryPageHooks>();
    queryHooks_->ExportExcel = [](QWidget* parent, const QString& seriesId) {
        return ExportSeriesToExcel(parent, seriesId);
    };
    queryHooks_->ShowRecycleBin = [](QWidget* parent) { ShowRecycleBin(parent); };
    queryHooks_->ReleRep = [](QWidget* parent) { OpenReleRepDialog(parent); };
    InstallQueryPage(*main_, *queryHooks_);
}

// The test-management page and the dialogs of the test-type catalogue, from the
// page, the menu and the workbench.
void KalmoraApp::WireTestManagement()
{
    TFrm_main* w = main_.get();
    MainWindowServices& s = w->Services();
    TTestMagPage* page = InstallTestMagPage(*w);
    s.TestManagementShow = [page] { page->TS_testmagShow(); };
    s.TestParams = [w] { OpenStdParamsDialog(*w); };
    s.SelShowTest = [w] { OpenSelShowTestDialog(*w); };
    s.ModifyData = [w] { OpenModifyDataDialog(*w); };
    s.SetShowParam = [w] {
        if (OpenSetShowParamDialog(*w) && w->Services().WorkbenchShow)
            w->Services().WorkbenchShow();
    };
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
    h.ProtectionStop = [this] {
        SendStopCommand();
        if (run_)
            run_->EndAtMachineStop();
    };
    h.PositionMm = [] { return PosiCodeToValue(RegImage[10]); };
    h.ShowServerState = [w](const QString& text) { w->Pnl_server->setText(text); };
}

// The import from another installation, behind the access code of its menu command.
void KalmoraApp::WireRecordTools()
{
    TFrm_main* w = main_.get();
    w->Services().ImportData = [w] {
        const QString typed = Prompt()->InputBox(QStringLiteral("提示"), QStringLiteral("请输入密码："), QString());
        if (!ImportAccessCodeMatches(typed, DbNow().date()))
            return;
        ShowImportData(w);
        if (w->TS_query && w->TS_query->isVisible() && w->Services().QueryShow)
            w->Services().QueryShow();
    };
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
    h.ClearFunctionLog = [this, w] {
        w->MM_func->clear();
        // A run's log says at what pace it ran.
        if (!paceLine_.isEmpty())
            w->MM_func->appendPlainText(paceLine_);
    };
    h.StartPosiProt = [this] { timers_->StartPosiProt(); };
    h.StopPosiProt = [this] { timers_->TM_PosiProt.stop(); };
    h.MotorUpPrompt = [this](const QString& text, int result) {
        motorUp_->SetLB(text, result);
        return motorUp_->exec();
    };
    h.SetMotorUpLB = [this](const QString& text, int result) { motorUp_->SetLB(text, result); };
    // The answer ends the watch at once: the watch's timer may fire between the click
    // and the return of the prompt's modal loop.
    QObject::connect(motorUp_.get(), &QDialog::finished, run_.get(), [] {
        if (RunVals.MotorUpWatch == 1)
            RunVals.MotorUpWatch = 0;
    });
    h.ShowWait = [this](const QString& text) { wait_->ShowWait(text); };
    h.SetWaitProgress = [this](int p) { wait_->SetProgress(p); };
    h.HideWait = [this] { wait_->HideWait(); };
    MainWindowServices& s = w->Services();
    s.StopTest = [this] { run_->btn_stopClick(); };
    s.StopTestForEnd = [this] { run_->StopForProgramEnd(); };
    timers_->Hooks.StopTest = s.StopTest;
    QObject::connect(link_.get(), &ControllerLink::PostConnectStarted, run_.get(),
                     [] { TestRun::TakeControllerThresholds(); });
    BindRunButtons(w, *run_);
    // The display timer, zeroing and extensometer steps; protection is armed again
    // and the capacity copied after every connect.
    LiveDisplayBinding* display = BindLiveDisplay(w, *run_, timers_.get());
    display_ = display;
    QObject::connect(link_.get(), &ControllerLink::PostConnectStarted, display, [display] {
        ProtectArmed = 1;
        display->Display.StartProtectTimer();
    });
    display->Display.Hooks.StopCalibrationRun = [] { HaltCalibrationRun(); };
}

// The value frames' rebuild (the run's decimals come from the same table) and the
// working mode chosen in the system settings, shown as Btn_AM would show it.
void KalmoraApp::WireValueFramesAndWorkingMode()
{
    TFrm_main* w = main_.get();
    w->Services().UIFrameRefreash = [w] {
        LoadUIParam();
        w->RebuildValueFrames();
    };
    SettingsEffects.ApplyWorkingMode = [this, w](bool manual) {
        run_->Buttons.amCaption = manual ? QStringLiteral("手动模式") : QStringLiteral("自动模式");
        run_->Buttons.manualHidden = manual;
        if (auto* am = w->findChild<QPushButton*>(QStringLiteral("Btn_AM")))
            am->setVisible(manual);
        emit run_->buttonsChanged();
    };
}

// The end of every specimen: its end state, results and the move to the next one.
void KalmoraApp::WireResults()
{
    results_ = std::make_unique<ResultsEndOfSpecimen>();
    ::WireResults(*run_, *results_);
    WireStrengthResults();
}

// The compressive, flexural and axial-tension results of the end of a specimen.
void KalmoraApp::WireStrengthResults()
{
    results_->Hooks.CalcCompressive = [] { CalcCompressiveFamily(); };
    results_->Hooks.CalcFlexural = [] { CalcFlexuralFamily(); };
    results_->Hooks.CalcAxialTensile = [] { CalcAxialTensileFamily(); };
    TFrm_main* w = main_.get();
    results_->Hooks.AfterBreakInput = [w] { ShowAfterBreakDialog(w, [] { return ReadBendResults(); }); };
}

// The link on the main window: logs, function log and byte panel, cylinder buttons,
// post-connect checks, the serial time-out's stop of the run, the service buttons.
void KalmoraApp::WireLink()
{
    linkBinding_ = std::make_unique<MainWindowLinkBinding>(*main_, *link_, *run_, *dm_);
}

// What the data module's timers, the run and the end of a specimen take from the
// program: the timers' wait and clock, the test type's removal rule, the floating
// hint, the hold time of the main window, the piston-rise setting and the
// remote-control record's results.
void KalmoraApp::WireDataModuleSeams()
{
    TFrm_main* w = main_.get();
    DataModuleTimers* t = timers_.get();
    TDM_xov* dm = dm_.get();
    DmTimerHooks& h = t->Hooks;
    // The wait steps pump messages: the link timers and receive handlers go on meanwhile.
    h.Sleep = [t](int ms) { plat::PumpWait(std::max(1, int(ms / t->TimeScale()))); };
    h.TickMs = [dm] { return dm->Clock.tickMs(); };
    h.TickoutType = [] { return CurrentTickoutType(); };
    h.CloseTitleMsg = [] { return CloseTitleMsg(); };
    // Process mode 6 holds for TickTime; TM_pause ends the hold.
    run_->Hooks.StartHoldPause = [t] { t->StartPause(); };
    run_->Hooks.MotorUpEnabled = [] { return MotorUpEnabled(); };

    // The hold time: Et_TickTime shows the workbench's [TXMLParam] TickTime, every
    // change is the TickTime of the next wait, and a typed value is saved.
    QLineEdit* tick = w->Et_TickTime;
    auto show = [tick] {
        if (!tick->hasFocus() && tick->text() != Workbench().cyclicTickTime)
            tick->setText(Workbench().cyclicTickTime);
        TimerRun.TickTime = TickTimeFromText(tick->text());
    };
    show();
    QObject::connect(&Workbench(), &WorkbenchModel::changed, tick, show);
    QObject::connect(tick, &QLineEdit::textChanged, tick, [](const QString& text) {
        Workbench().cyclicTickTime = text;
        TimerRun.TickTime = TickTimeFromText(text);
    });
    QObject::connect(tick, &QLineEdit::editingFinished, tick, [tick] {
        plat::IniFile(SetupIniPath())
            .writeString(QStringLiteral("TXMLParam"), QStringLiteral("TickTime"),
                         QString::number(TickTimeFromText(tick->text())));
    });
}

void KalmoraApp::WireProcessModes()
{
    TFrm_main* w = main_.get();
    modes_ = std::make_unique<ProcessModes>(*run_, results_.get());
    ProcessModes* m = modes_.get();
    // The end of the code-22 pause: its length and load gain go into the curve time.
    QObject::connect(&timers_->TM_pause, &QTimer::timeout, run_.get(), [this] { run_->TargetPauseEnded(); });
    // The hold countdown LB_DH in the status row.
    auto* countdown = new QLabel(w->Pnl_status);
    countdown->setObjectName(QStringLiteral("LB_DH"));
    countdown->hide();
    if (w->Pnl_status->layout())
        w->Pnl_status->layout()->addWidget(countdown);
    QObject::connect(m, &ProcessModes::countdownChanged, countdown, [m, countdown] {
        countdown->setText(m->CountdownText());
        countdown->setVisible(m->CountdownVisible());
    });
    // The load hold of code 157 starts from the workbench's " 开始稳压 ".
    if (auto* hold = w->findChild<QPushButton*>(QStringLiteral("Btn_EXP_WY"))) {
        QObject::connect(hold, &QPushButton::clicked, m, [m] { m->Btn_EXP_WYClick(); });
        QObject::connect(m, &ProcessModes::holdButtonChanged, hold, [m, hold] { hold->setEnabled(m->HoldButtonEnabled()); });
        hold->setEnabled(false);
    }
    // The group rules of the special codes run before those of their family.
    std::function<void(GridModel&, const QString&, const QString&, int)> familyRules = SeriesParamChangedHook;
    SeriesParamChangedHook = [familyRules](GridModel& grid, const QString& name, const QString& value, int target) {
        if (target == 1)
            ModeSeriesParamChanged(grid, name, value);
        if (familyRules)
            familyRules(grid, name, value, target);
    };
    // The hold dialog from the tool bar's " 定 荷 ".
    QObject::connect(w->Btn_Exp_DH, &QAbstractButton::clicked, m, [m, w] {
        m->PrepareHoldDialog();
        TFrm_DH dlg(*m, w);
        dlg.exec();
    });
}

// The hidden service panel (Ctrl + right button on the user panel): the cycle settings
// with their "保存", and the line of the loading to failure of the cyclic codes.
void KalmoraApp::WireCycleServicePanel()
{
    TFrm_main* w = main_.get();
    ProcessModes* m = modes_.get();
    struct Field {
        QLineEdit* edit;
        QString WorkbenchModel::*text;
    };
    const Field fields[] = {{w->Et_GDBFB, &WorkbenchModel::cyclicHighPercent},
                            {w->Et_DDBFB, &WorkbenchModel::cyclicLowPercent},
                            {w->Et_JSYZ, &WorkbenchModel::cyclicSlowFactor}};
    for (const Field& f : fields) {
        QLineEdit* edit = f.edit;
        QString WorkbenchModel::*text = f.text;
        auto show = [edit, text] {
            if (edit->text() != Workbench().*text)
                edit->setText(Workbench().*text);
        };
        show();
        QObject::connect(&Workbench(), &WorkbenchModel::changed, edit, show);
        QObject::connect(edit, &QLineEdit::textEdited, edit, [text](const QString& t) { Workbench().*text = t; });
    }
    QObject::connect(w->BitBtn10, &QAbstractButton::clicked, m, [m, w] {
        m->SaveCycleSettings();
        w->Pnl_Params->hide();
    });
    QObject::connect(m, &ProcessModes::serviceLineChanged, w->Edit3, [m, w] { w->Edit3->setText(m->ServiceLine()); });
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
    QStringList out = UnboundHookNames();
    // Seams bound to the exchange whose platform routine this program still lacks.
    out << PendingPlatformSeams();
    // A process mode without its routine would run a specimen that stores nothing.
    if (run_) {
        for (int mode : OtherProcessModes()) {
            auto it = run_->OtherModes.find(mode);
            if (it == run_->OtherModes.end() || !it->second)
                out << QStringLiteral("TestRun.OtherModes.%1").arg(mode);
        }
    }
    out.sort();
    return out;
}

int KalmoraApp::Exec()
{
    int code = 0;
    if (Start())
        code = QCoreApplication::exec();
    Shutdown();
    return loginFailed_ ? 1 : code;
}

void KalmoraApp::EndWithoutQuestions()
{
    Prompt()->SetEnding(true);
    // A modal window's own loop would keep the program from ending; what it was
    // asking is left unanswered.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dlg = qobject_cast<QDialog*>(top); dlg && dlg->isVisible() && dlg->isModal())
            dlg->reject();
    StopMachineForEnd();
    if (RequestProgramEnd)
        RequestProgramEnd();
}

void KalmoraApp::EndAtDisplayLost()
{
    if (!started_)
        return;
    qWarning("the display is gone: the running specimen is ended before the program leaves");
    // No event loop runs from here on: the display plugin ends the process once this
    // returns. The stop first, confirmed in place: whoever reads the specimen's end
    // finds the machine told to stop. Then the guard is told what any orderly end tells
    // it, so it neither writes a stop of its own nor takes the end for a death.
    machineStopped_ = true;
    if (main_)
        main_->TM_update.stop();
    const bool stopped = !link_ || link_->StopInPlace(kEndStopWaitMs);
    Prompt()->SetEnding(true);
    if (run_ && run_->SpecimenDrives())
        run_->StopForProgramEnd();
    FlushRemoteText();
    if (link_)
        link_->EndInPlace(stopped);
}

void KalmoraApp::StopMachineForEnd()
{
    if (!link_ || machineStopped_)
        return;
    machineStopped_ = true;
    // Nothing may start or move any more: no display tick serves a command now.
    if (main_)
        main_->TM_update.stop();
    QList<int> stops;
    if (run_) {
        // The stop of the running step, and the unfinished specimen given up.
        if (run_->SpecimenDrives())
            run_->StopForProgramEnd();
        if (run_->Buttons.pressedCylinder != 0)
            stops << Cmd::CylinderPause;
    }
    stops << StopCommandCode();
    // Unconfirmed (the controller deaf for a moment), the stop is left to the guard,
    // which goes on writing it until the controller answers again.
    if (!link_->SendStopsAndWait(stops, kEndStopWaitMs))
        link_->LeaveStopToGuard();
}

void KalmoraApp::Shutdown()
{
    plat::SetDisplayLostHandler({});
    if (!started_)
        return;
    StopMachineForEnd();
    started_ = false;
    linkBinding_.reset();
    operatorLog_.reset();
    modes_.reset();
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
    queryHooks_.reset();
    platform_ = nullptr;
    workbench_ = nullptr;
    Dispatch = {};
    ClearPlatformRoutines();
    Mhxc = {};
    UnloadMhxcLibrary();
    Exporters().Clear();
    CloseAllPlatformDbs();
    ResetUploadSettings();
    if (link_) {
        link_->CloseAll();
        link_.reset();
    }
    // The data module: its lists and its database connections.
    Neighbours = {};
    SeriesParamChangedHook = nullptr;
    TemplateParamPickedHook = nullptr;
    TemplateKeyUpHook = nullptr;
    plat::CloseAllDatabases();
    DM_xov = nullptr;
    dm_.reset();
    unattendedScope_.reset();
    unattended_.reset();
    Prompt()->SetConfirmHook({});
    Prompt()->SetEnding(false);
    if (prompt_) {
        SetPromptService(nullptr);
        prompt_.reset();
    }
    SetPasswordKeyring(nullptr);
    ownKeyring_.reset();
    RequestProgramEnd = nullptr;
    MakePlatformLoginPanel = nullptr;
    endSignals_.reset();
    machineStopped_ = false;
    // The program-wide records go last.
    ResetProgramState();
}

void KalmoraApp::WireCalibration()
{
    calibWriter_ = std::make_unique<LinkControllerWriter>(*link_);
    SetControllerWriter(calibWriter_.get());
    CalibWindowServices c;
    c.writer = calibWriter_.get();
    c.parent = main_.get();
    c.ShowWait = [this](const QString& text) { wait_->ShowWait(text); };
    c.SetWaitProgress = [this](int p) { wait_->SetProgress(p); };
    c.HideWait = [this] { wait_->HideWait(); };
    c.MotorUpPrompt = [this] {
        motorUp_->SetLB(QStringLiteral("看到活塞上升请按确定，软件将自动清零！"), 1);
        return motorUp_->exec();
    };
    c.MotorUpWatch = [this](bool on) {
        RunVals.MotorUpWatch = on ? 1 : 0;
        if (on)
            run_->TM_IniMotorUp.start(50);
        else
            run_->TM_IniMotorUp.stop();
    };
    c.ControllerSettingsSaved = [] {
        TestRun::TakeControllerThresholds();
        TakeProtectLimits();
        try {
            LoadCurveStart();
        } catch (const AppError& e) {
            Prompt()->SetTitleStr(QStringLiteral("提  示"), e.text(), 1);
        }
    };
    c.SetExtensometerInUse = [](bool on) {
        Workbench().useExtensometer = on;
        RunParams.IsExten = on;
        emit Workbench().changed();
    };
    c.CurveStart = [] {
        try {
            LoadCurveStart();
        } catch (const AppError&) {
            // An unreadable curve start keeps the one in force.
        }
        return RunParams.CurveValue;
    };
    c.FrameSettings = [] {
        CalibFrameSettings f;
        f.zeroValue = RunParams.ZeroValue;
        f.extn1 = RunParams.IsExten;
        f.extn2 = RunParams.IsExten2;
        f.digits = UIDigits;
        f.spdModCount = SpdModCount;
        return f;
    };
    const CalibWindows windows = MakeCalibWindows(c);
    MainWindowServices& s = main_->Services();
    s.CalibRun = windows.Run;
    s.CalibPoints = windows.Points;
    s.CtrlParam = windows.CtrlParam;
}
