// The data module's timers that finish steps of a running specimen outside the stage
// routines (extensometer removal and protection prompt, resumption after a hold,
// position sensor watchdog) and those of the laboratory exchange (platform link
// status, keep-alive, the MHXC upload, closing the floating hint). All run on the
// user-interface thread; a one-shot timer stops itself first thing in its event.
//
// What the events need of the workbench, the run and the link comes in through
// DmTimerHooks; an empty entry is skipped. A time-scale factor divides every
// interval and every wait, so tests run the timers without waiting real seconds.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <QObject>
#include <QString>
#include <QTimer>

#include "main/core/records.h"
#include "main/core/hook.h"

class QNetworkAccessManager;

// Program-wide state the timers share with the stage routines of the test run.
struct FTimerRunState {
    int ExtnProtectState = 0;   // 2 protection range reached (asked), 3 confirmed, 0 cleared
    Single ExtnTriggerLoad = 0; // newtons: the load when removal or protection was triggered
    Single ExtnUseFlag = 1.0f;  // 1.0 extensometer in use, 0.0 off
    int TickTime = 4000;        // hold time in ms (workbench Et_TickTime, [TXMLParam] TickTime)
    uint64_t SampleClockStart = 0; // tick at which sampling restarted
    Single PosiArmed = 0;       // position (mm) stored when the watchdog was armed
    bool MhxcUploadBusy = false;
    uint64_t HoldStartTick = 0; // process mode 6
    double HoldElapsedSec = 0;
};
extern FTimerRunState TimerRun;

// The hold time of the workbench edit: 4000 when empty, no integer or below 1.
int TickTimeFromText(const QString& text);
// The control step a resumption continues: 2 while RunState is 5, 3 while it is 6, else 1.
int StepForRunState(int runState);

struct DmTimerHooks {
    Hook<void(int reg, float value)> QueueRegisterWrite{"DmTimerHooks.QueueRegisterWrite"};
    // Mode text and rate of the workbench's control step 1, 2 or 3 (Et_one/CB_one ...).
    Hook<std::pair<QString, Single>(int step)> StepSetting{"DmTimerHooks.StepSetting"};
    // SendRateCommand(kind, variant, rate) of the control commands.
    Hook<void(const QString& kind, int variant, Single rate)> SendRate{"DmTimerHooks.SendRate"};
    Hook<void()> StopTest{"DmTimerHooks.StopTest"};            // TFrm_main.btn_stopClick
    // The position protection's stop: a protection, not the operator's stop (the
    // stop queued, the specimen ended as at the controller's protection).
    Hook<void()> ProtectionStop{"DmTimerHooks.ProtectionStop"};
    Hook<void()> StartSampling{"DmTimerHooks.StartSampling"};       // enables tm_savedata1
    Hook<void()> ColourStepTwo{"DmTimerHooks.ColourStepTwo"};       // CP_two highlighted, CP_one and CP_three plain
    Hook<Single()> PositionMm{"DmTimerHooks.PositionMm"};        // position code of RegImage element 10 in mm
    Hook<void(const QString& text)> ShowServerState{"DmTimerHooks.ShowServerState"}; // Pnl_server
    Hook<void()> UploadPendingTests{"DmTimerHooks.UploadPendingTests"};  // MHXC upload of pending results
    Hook<bool()> CloseTitleMsg{"DmTimerHooks.CloseTitleMsg"};       // true when a floating hint was closed
    Hook<int()> TickoutType{"DmTimerHooks.TickoutType"};          // [BaseParam] TickoutType of the type (1 unbound)
    Hook<void(int ms)> Sleep{"DmTimerHooks.Sleep"};         // one wait step of ms, with the message pump
    Hook<uint64_t()> TickMs{"DmTimerHooks.TickMs"};          // the data module's clock
};

// [BaseParam] TickoutType of the current test type's ExpParam.ini; 1 when it has none
// or no type is open.
int CurrentTickoutType();

class DataModuleTimers : public QObject {
    Q_OBJECT
public:
    explicit DataModuleTimers(QObject* parent = nullptr);
    ~DataModuleTimers() override;

    DmTimerHooks Hooks;
    // Every interval and wait is divided by it (1 in the program).
    void SetTimeScale(double scale);
    double TimeScale() const { return scale_; }

    // Starts as the run and the platform state start them.
    void StartTickout();        // 1000 ms
    void StartPause();          // TimerRun.TickTime, from now (the hold start tick)
    // 3000 ms; the position the sensor shows now is what the event compares with.
    void StartPosiProt();
    void StartCheckLinkServer(); // 5000 ms
    void StartOnline();         // 60000 ms
    void StartUploadXC();       // 5000 ms
    void StartShowTitle();      // 1000 ms

    // The events.
    void TM_tickoutTimer();
    void TM_pauseTimer();
    void TM_PosiProtTimer();
    void TM_CheckLinkServerTimer();
    void TM_OnlineTimer();
    void TM_Upload_XCTimer();
    void TM_ShowTitleTimer();

    // Resumes control step 1, 2 or 3 with the workbench's mode and rate (variant 4).
    void ResumeControlStep(int step);
    // Waits TickTime div 100 + 1 steps of 100 ms, then restarts sampling.
    void RestartSampling();

    QTimer TM_tickout, TM_pause, TM_PosiProt, TM_CheckLinkServer, TM_Online, TM_Upload_XC, TM_ShowTitle;
    // The pause between the specimens of a continuous test: the group's "延时时间(s)"
    // (24 s when empty) sets its interval whenever the group grid is shown.
    QTimer TM_ContinueTest;
    void SetContinueTestInterval(int ms);

private:
    void Start(QTimer& t, int ms);
    uint64_t Tick() const;
    void WaitStep(int ms);

    double scale_ = 1.0;
    QNetworkAccessManager* http_ = nullptr; // HTTP_online
};

// The keep-alive request of platform 4: the body as it goes on the wire (the line
// {"J1":1,"J2":1,"J3":1,"J4":1} encoded the way a form parameter is).
QByteArray KeepAliveBody();
// Form encoding of one parameter line: letters, digits and "*-._" stay, a blank
// becomes "+", every other byte of the UTF-8 text "%XX".
QByteArray FormEncodeLine(const QString& line);

// The single instance while the program runs (null in tests that make their own).
extern DataModuleTimers* DmTimers;
