// The main program's life: single instance, the data module, the long-lived windows
// in their order, the first show of the main window and the orderly end. The entry
// calls Exec(); the end-to-end tests call Start(), drive the windows and Shutdown().
#pragma once

#include <functional>
#include <memory>
#include <QString>
#include <QStringList>

#include "main/link/controller_link.h"

class TDM_xov;
class TFrm_main;
class TFrm_DynProce;
class TFrm_IniMotorUp;
class WidgetPrompt;
namespace plat { class EndSignals; }
class UnattendedPrompt;
class PromptScope;
class PasswordKeyring;
class QIODevice;
class DataModuleTimers;
class TestRun;
class ResultsEndOfSpecimen;
class MainWindowLinkBinding;
class MainWindowOperatorLog;
struct QueryPageHooks;
class LinkControllerWriter;
class ProcessModes;
class PlatformWindowBinding;
class WorkbenchPage;
class LiveDisplayBinding;

struct KalmoraOptions {
    QString home;                 // the installation; empty: KALMORA_HOME or the program folder
    bool singleInstance = true;   // refuse a second copy
    bool installPrompt = true;    // the windows' prompt service (tests bring their own)
    PasswordKeyring* keyring = nullptr; // null: the desktop keyring
    int splashTickMs = 50;
    // The command line after the program's name (read by the platform logins) and
    // where a password asked on standard input comes from (null: standard input).
    QStringList arguments;
    QIODevice* input = nullptr;
    // The pause between the JQ login's looks at its login program's verdict.
    int jqLoginIntervalMs = 500;
    ControllerLink::Timings linkTimings;
    // The HID stack of the USB link; null: the system's (hidapi).
    std::function<std::unique_ptr<HidBackend>()> hidBackend;
    // The link guard's program; empty: xovguard beside the program.
    QString guardProgram;
};

class KalmoraApp {
public:
    explicit KalmoraApp(KalmoraOptions options = {});
    ~KalmoraApp();
    KalmoraApp(const KalmoraApp&) = delete;
    KalmoraApp& operator=(const KalmoraApp&) = delete;

    // Everything up to the message loop. False when the program is to end now (a
    // second copy, a login left or failed three times).
    bool Start();
    // Start, the message loop, Shutdown; the process's exit code: not 0 when a
    // platform's start-up login failed, so the platform or script that started the
    // program sees it.
    int Exec();
    // The end in reverse order of creation: the long-lived windows, the main window
    // (End_Flag "0"), the link, the data module, the program-wide records.
    void Shutdown();

    // Every end of the program first stops the running step (and a moving cylinder)
    // and waits up to kEndStopWaitMs for the controller to confirm it, then the link
    // may close; a stop not confirmed by then is left to the link guard. Done once
    // per start.
    void StopMachineForEnd();
    static constexpr int kEndStopWaitMs = 2000;
    // The end asked from outside (SIGTERM, SIGINT, SIGHUP): no question, open modal
    // windows are closed unanswered, the machine is stopped, the program ends.
    void EndWithoutQuestions();
    // The display went, and its plugin is about to leave through exit(), past the
    // shutdown: no event loop runs any more. The stop is written and its echo awaited in
    // place, the running specimen ends as at every end of the program, what the other
    // program is told is written, and the guard is told as at an orderly end (goodbye,
    // or the stop left to it when the controller did not confirm it).
    void EndAtDisplayLost();

    // The program's seams still bound to nothing (hooks and process modes), sorted.
    QStringList UnboundSeams() const;

    bool EndRequested() const { return endRequested_; }
    TFrm_main* MainWindow() const { return main_.get(); }
    ControllerLink* Link() const { return link_.get(); }
    DataModuleTimers* Timers() const { return timers_.get(); }
    TestRun* Run() const { return run_.get(); }
    QueryPageHooks* QueryHooks() const { return queryHooks_.get(); }

private:
    // The test's clocks run `scale` times faster than the computer's
    // ($KALMORA_TIME_SCALE: the simulator's pace).
    void ApplyTimeScale(double scale);
    // A pace other than 1 on the status row, in the communication log and in the
    // function log.
    void ShowTimeScale(double scale);
    void WireMainWindow();
    void OpenLinkByType();
    void WireUsersAndSettings();
    void WireTestRun();
    void WireResults();
    void WireStrengthResults();
    void WireLink();
    void WireValueFramesAndWorkingMode();
    void WireDataModuleSeams();
    // The service technician's browser of the platform exchange's queue database.
    void WireTableBrowser();
    void WireRecordTools(); // import from another installation
    void WireQueryPage();
    void WireTestManagement();
    // The calibration windows: the run, the point comparison and the controller parameters.
    void WireCalibration();
    // The hold, cyclic and special process modes in the run and the end of specimen.
    void WireProcessModes();
    void WireCycleServicePanel();
    // The laboratory platform exchange: its settings dialog, the main window's platform
    // side, the data module's upload timer and the QNRS table lookup (before the main
    // window's creation, which sets the platform side up in remote-control mode) ...
    void WirePlatforms();
    // ... and the platform checks of the test start and the upload at the end of a
    // specimen (once the run and the end of specimen exist).
    void WirePlatformRun();

    KalmoraOptions opt_;
    bool endRequested_ = false;
    bool started_ = false;
    bool loginFailed_ = false;
    bool machineStopped_ = false;
    // The pace's line of the logs; empty at the computer's time.
    QString paceLine_;
    std::unique_ptr<plat::EndSignals> endSignals_;
    std::unique_ptr<PasswordKeyring> ownKeyring_;
    std::unique_ptr<WidgetPrompt> prompt_;
    // Remote-control mode: the service that shows nothing, in force while it lives.
    std::unique_ptr<UnattendedPrompt> unattended_;
    std::unique_ptr<PromptScope> unattendedScope_;
    std::unique_ptr<TDM_xov> dm_;
    std::unique_ptr<ControllerLink> link_;
    std::unique_ptr<DataModuleTimers> timers_;
    std::unique_ptr<TFrm_main> main_;
    std::unique_ptr<TFrm_DynProce> wait_;
    std::unique_ptr<TFrm_IniMotorUp> motorUp_;
    std::unique_ptr<ResultsEndOfSpecimen> results_; // outlives run_, which calls it
    std::unique_ptr<TestRun> run_;
    std::unique_ptr<QueryPageHooks> queryHooks_; // outlives the window, whose page calls it
    std::unique_ptr<ProcessModes> modes_; // goes before the run it is installed in
    std::unique_ptr<MainWindowLinkBinding> linkBinding_; // goes before the window and the run
    std::unique_ptr<MainWindowOperatorLog> operatorLog_; // goes before the window
    std::unique_ptr<LinkControllerWriter> calibWriter_;  // goes before the link
    WorkbenchPage* workbench_ = nullptr;        // owned by the main window
    LiveDisplayBinding* display_ = nullptr;     // owned by the run
    PlatformWindowBinding* platform_ = nullptr; // owned by the main window
};
