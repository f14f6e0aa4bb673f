// The test run of one specimen on the workbench: the start with its checks in their
// fixed order, the first control step, the tare wait and the piston-rise watch, the
// 100 ms sampling dispatch to the stage routine of the process mode, the operator's
// stop, the simulated end, the cylinder jog commands and the run-button states.
//
// Logic only: it reads the workbench model and the program-wide state, queues frames
// on CommandQueue, writes points through a RunSink and shows its states in
// RunButtons; the windows bind to it. What belongs to other subsystems or windows
// comes in through RunHooks; an empty entry is skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include "main/core/records.h"
#include "main/run/data_silence.h"
#include "main/run/run_sink.h"
#include "main/run/sample_watch.h"
#include "main/run/tensile_stages.h"
#include "main/core/hook.h"

struct ChannelReading;

// The run's controls as the window shows them (SetExpBtn and the cylinder buttons).
struct RunButtons {
    bool start1 = true;     // Btn_start1
    bool stop = true;       // Btn_stop
    bool simEnd = false;    // Btn_mnjs1
    bool workbench = true;  // the tool buttons, step edits, tree ... of SetExpBtn
    bool calib = true;      // Btn_Exp_BD while no specimen runs (the role decides too)
    int pressedCylinder = 0; // 601 up, 602 down, 603 pause, 604 return; 0 none pressed
    bool holdCountdownVisible = false; // LB_DH
    QString amCaption = QStringLiteral("自动模式");
    bool manualHidden = false; // cylinder buttons, step page and hold button hidden
};

// A value a specimen keeps, read next to a hole in its samples.
struct HoleRead {
    SampleHole hole;
    QString what;
};

// Why a specimen ends (or a hold the hold dialog drives without one). Every end of
// every kind goes through TestRun::EndSpecimen with one of these.
struct SpecimenEnd {
    enum class Cause {
        OwnEnd,       // the type's own end, measured (a proof load held its whole time)
        OperatorStop, // the window's stop button, the other program's stop (9)
        StartAbandoned, // the start did not get under way (the piston-rise watch, a fault): its message says why
        MachineStop,  // the controller's protection, a limit, the machine's capacity
        ForeignStop,  // a stop the controller took that this program did not send
        Missed,       // the sampling missed the course of the test (a hole, a hold-up, a jump)
        LinkLost,     // the controller link went
        ProgramEnd,   // the program ends, however (its window, a signal, the quit word, the display)
        StoreFailed,  // a point could not be stored
        NotHeld,      // a hold's time is over, but a sample in it read its load off the set value
    };
    SpecimenEnd(Cause c = Cause::OperatorStop) : cause(c) {}
    Cause cause;
    bool broke = false;  // OwnEnd: the end the type read is the specimen's break
    int word = 0;        // ForeignStop: the stop word the controller took
    SampleGap gap;       // Missed: what was missed
    QString error;       // StoreFailed: what failed; NotHeld: the reading off the set value
    bool diskFull = false;
};

// What was measured of a specimen when its end came, taken before anything of it is
// reset: its end is decided, and what it is told worked out, from this and the cause
// alone (the program-wide state its routines and its end reset on the way is not read
// again).
struct MeasuredEnd {
    Single topN = 0;          // the highest load read
    bool ownEndSeen = false;  // the type's own end stands in the samples (RunHooks.OwnEndSeen)
    bool broke = false;       // the type read the specimen's break
    bool yielded = false;     // a bar or a metal piece taken past its yield
    QString spent;            // the type's words of what shows it spent (RunHooks.MeasuredSpent)
    // The controller's silence still running at the end: no sample tells what the
    // machine did since (SampleWatch::SilenceAtEnd).
    std::optional<SampleHole> silence;
};

struct RunHooks {
    Hook<QString()> LinkLabelText{"RunHooks.LinkLabelText"};            // Lb_com
    Hook<void()> ClearFunctionLog{"RunHooks.ClearFunctionLog"};            // MM_func emptied
    Hook<void(const QString&)> FunctionLog{"RunHooks.FunctionLog"};
    Hook<void()> ShowMaxFramesZero{"RunHooks.ShowMaxFramesZero"};           // the "max" value frames show 0
    // The piston-rise prompt: shown modally with its text and result; returns the
    // modal result (1: 确定; 99: abandoned by the watch). SetMotorUpLB changes the open
    // prompt. The binding sets RunVals.MotorUpWatch from 1 to 0 the moment the prompt
    // is answered, before its modal loop returns.
    Hook<int(const QString& text, int result)> MotorUpPrompt{"RunHooks.MotorUpPrompt"};
    Hook<void(const QString& text, int result)> SetMotorUpLB{"RunHooks.SetMotorUpLB"};
    Hook<bool()> MotorUpEnabled{"RunHooks.MotorUpEnabled"};              // setup.ini [System] MotorUp (default true)
    // Process mode 6: the data module's TM_pause ends the hold after TickTime (it notes
    // the hold start tick; its event stores the elapsed seconds and resumes sampling).
    Hook<void()> StartHoldPause{"RunHooks.StartHoldPause"};
    Hook<void()> ZeroAllChannels{"RunHooks.ZeroAllChannels"};             // Btn_Exp_zeroClick
    Hook<void()> StartPosiProt{"RunHooks.StartPosiProt"}; // the data module's TM_PosiProt
    Hook<void()> StopPosiProt{"RunHooks.StopPosiProt"};
    Hook<void()> ResetExtnStopDetect{"RunHooks.ResetExtnStopDetect"};
    // Laboratory platform checks of the start (only with the exchange on): false refuses
    // (the check has shown its own message).
    Hook<bool()> PlatformStartChecks{"RunHooks.PlatformStartChecks"};
    Hook<bool()> CheckTXMLParam{"RunHooks.CheckTXMLParam"};              // cyclic-test settings; false ends the start
    Hook<void()> ConstLoadStart{"RunHooks.ConstLoadStart"};              // codes 152 to 154 start there
    Hook<void()> StopHoldTimers{"RunHooks.StopHoldTimers"};              // TM_DHCXSJ and TM_TXML off
    // The close of codes 53 and 54 (their stop routines): the specimen evaluated and
    // stored finished; or, when the value it keeps was read next to a hole in the
    // samples, nothing stored and the hole with the value's name returned.
    Hook<std::optional<HoleRead>()> ProofLoadStop{"RunHooks.ProofLoadStop"};
    Hook<std::optional<HoleRead>()> SlipStop{"RunHooks.SlipStop"};
    // The close of codes 156 and 157 at their own end, the same way: their routines
    // read their values as they run (the displacements at their loads, the hold).
    Hook<std::optional<HoleRead>()> MeasureClose{"RunHooks.MeasureClose"};
    // The specimen's own end stands in what was measured, so any stop from here on
    // finishes it: the slip joint's slip seen (54). False for every other type. Asked
    // once an end has come, before anything is reset: a slip the sample before showed
    // is judged by the newest reading then.
    Hook<bool()> OwnEndSeen{"RunHooks.OwnEndSeen"};
    // What was measured shows the specimen spent, so it cannot be tested again: a bolt
    // loaded past its proof load, a joint that slipped, a hold's set value passed. The
    // words that say so (with the highest load read); empty when nothing shows it.
    Hook<QString()> MeasuredSpent{"RunHooks.MeasuredSpent"};
    // The special process modes: their run values at the start (false refuses, the
    // message shown) and their own first control step at once or after the tare wait
    // (false: the ordinary step 1).
    Hook<bool()> PrepareSpecialStart{"RunHooks.PrepareSpecialStart"};
    Hook<bool(bool afterTare)> FirstStep{"RunHooks.FirstStep"};
    // Wait window of the mode switch.
    Hook<void(const QString&)> ShowWait{"RunHooks.ShowWait"};
    Hook<void(int)> SetWaitProgress{"RunHooks.SetWaitProgress"};
    Hook<void()> HideWait{"RunHooks.HideWait"};
};

class TestRun : public QObject {
    Q_OBJECT
public:
    // `sink` and `end` default to the stored points and the stored end state.
    explicit TestRun(QObject* parent = nullptr);
    ~TestRun() override;

    RunHooks Hooks;
    RunButtons Buttons;
    void SetSink(RunSink* sink);       // nullptr: the storing sink
    void SetEnd(EndOfSpecimen* end);   // nullptr: StoreEndState
    RunSink& Sink() const { return *sink_; }
    EndOfSpecimen& End() const { return *end_; }
    // The data module's TM_pause ended the pause of code 22: its length and the time
    // the load change during it stands for go into the curve time.
    void TargetPauseEnded();
    // Control step 1 to 3 of the workbench sent as a rate command of `variant`.
    void SendStep(int step, int variant);
    TensileStages& Stages() { return *stages_; }
    // Process modes of other subsystems (hold, cycles, special tests) by number.
    std::map<int, std::function<void(Single, Single, Single)>> OtherModes;

    // Every interval and the run's clock go `scale` times faster (1 in the program).
    void SetTimeScale(double scale);
    double TimeScale() const { return scale_; }
    // The run's clock, ms; while a sample that came between two ticks is taken, the
    // time of its reply.
    uint64_t TickMs() const;
    // The computer's clock (ns) the controller's silence is measured on: ReplyClockNs
    // when empty (a test steps its own).
    std::function<qint64()> SilenceClockNs;

    // The four workbench charts cleared, their axes from ChartAxisList, the origin plotted.
    static void ResetCharts();
    // ZeroLockLoad and BreakFloor from the controller's registers 182 and 186 (kN).
    static void TakeControllerThresholds();

    // Handlers. The start says whether a specimen began (false: refused).
    bool Btn_start1Click();
    // The one door through which a specimen ends, whatever ended it, the type's own
    // end (its break, its hold, its measured values) included. What was measured is
    // taken first (MeasuredEnd), with the controller's silence if one is still running:
    // a silence that reaches to the end is a hole at the value the type keeps unless
    // that value was fixed before it (a joint's slip load). The machine is stopped
    // (the stop ahead of anything queued that would move it); then the end is decided:
    //   finished      - its own end (the type's close or its end of specimen); the
    //                   operator's stop for the types that end by it (53, 54: their
    //                   stop routines; 88, 155: the end of specimen); any other cause
    //                   once the type's own end stands in what was measured (OwnEndSeen);
    //   given up      - the operator's stop of any other type, and the program's end:
    //                   a running specimen's rows go (DiscardRun);
    //   kept unfinished - every other cause: the run stays with its curve points,
    //                   status 1, without a result.
    // Whoever waits for the specimen is told once (in remote-control mode the other
    // program): the results of a finished one, or why there are none. An end that comes
    // while one is decided is read past (a protection read in the message loop of a box
    // the end opened): the specimen has its one end and its one text. Only the type's
    // close finding the value it keeps at a hole, before it stored anything, is this
    // end's outcome.
    void EndSpecimen(const SpecimenEnd& end);
    // The operator's stop (the window's button, the other program's stop). Safe while
    // idle: it then stops the machine and resets the run's controls.
    void btn_stopClick();
    // The program ends, however (its window closed, a signal, the quit word, the
    // display gone).
    void StopForProgramEnd();
    // A limit or protection stop (the controller's protection word, the machine's
    // capacity) while a specimen or a hold drives the machine; the display has queued
    // the stop and tells its message.
    void EndAtMachineStop();
    // The reply time (ReplyClockNs) of the sample being taken: a reading between two
    // ticks its own, the newest its reply's.
    qint64 SampleReplyNs() const { return sampleReplyNs_; }
    // The highest load (N) taken since the sampling started.
    Single HighestLoadRead() const { return stretchTop_; }
    // Starts (or resumes) the sampling: replies that came while it was off are none of
    // its samples.
    void StartSampling();
    void tm_savedata1Timer();
    void TM_QMZTimer();
    void TM_IniMotorUpTimer();
    void Btn_mnjs1Click();
    void Btn_Exp_upClick() { CylinderClick(601); }
    void Btn_Exp_downClick() { CylinderClick(602); }
    void Btn_Exp_pauseClick() { CylinderClick(603); }
    void Btn_Exp_return1Click() { CylinderClick(604); }
    void Btn_AMClick();
    void BitBtn6Click(); // service: position hold (264)
    void BitBtn7Click();
    void BitBtn8Click(); // service: cylinder pause (603)
    void BitBtn9Click();
    // The controller link was found lost (ControllerLink's link-lost handler): the
    // running specimen ends unfinished, without a result (its curve points up to the
    // loss stay stored, it can be run again), the controller gets the stop of the
    // running step before anything else once the link is back, and the operator (in
    // remote-control mode the other program) is told. No start and no simulated end
    // until the controller answers again.
    void LinkLost();
    // The sampling missed the course of the test (SampleWatch: the program was held
    // up, or the piston jumped): nothing read after the gap belongs to the curve
    // before it, so the specimen ends unfinished and without a result, the machine
    // stopped, and the operator (in remote-control mode the other program, whose
    // result text says 失败) is told what was missed.
    void MissedCourse(const SampleGap& gap);
    // The controller took a stop `word` that the program did not send (another
    // program, the guard of a program that ended before, the controller's panel)
    // while a specimen of this run drove the machine: the machine stands, and no one
    // but the operator sets it moving again. The specimen ends there unfinished and
    // without a result, whatever its type's own end would be (a proof-load or slip
    // test's stop included): nothing it had queued that would move the machine goes
    // out (its step's stop goes first), no step or programme follows, and the operator
    // (in remote-control mode the other program, 失败) is told once the reply that
    // showed it has been handled. Nothing for a machine no specimen drives (a cylinder
    // button's jog).
    void StoppedByOther(int word);
    // The holes in the samples of the running specimen (SampleWatch::Holes); while its
    // end is decided, with the silence that reaches to it.
    std::vector<SampleHole> SampleHoles() const;
    // The specimen that reached its end would read a result (`what`) at the edge of
    // `hole`: it ends as after MissedCourse instead, the machine stopped as at its end.
    void ResultAtHole(const SampleHole& hole, const QString& what);
    // The sample being taken (the next curve point, or DataNo `point` when the type
    // stored it already) is the first at or past a set load, extension or
    // displacement, and the type reads `what` there. False when a hole in the samples
    // lies at that crossing: the specimen has then ended as at ResultAtHole, and
    // nothing is to be read of it. The crossing is kept for the end of the specimen
    // (CrossingReads), whose holes are judged again then.
    bool ReadAtCrossing(const QString& what, int point = -1);
    std::vector<CrossingRead> CrossingReads() const;
    // A specimen that does not pass StartSpecimen (a constant-load hold) begins: the
    // holes and crossings of the one before are forgotten.
    void ForgetSampleHoles();
    // A specimen or a programme of this run drives the machine now (running, armed,
    // in its tare wait or hold).
    bool SpecimenDrives() const;
    // That, or a cylinder button the operator pressed.
    bool DrivesMachine() const { return SpecimenDrives() || Buttons.pressedCylinder != 0; }
    void SetExpBtn(bool running);
    void ReleaseButtons();

    QTimer tm_savedata1, TM_QMZ, TM_IniMotorUp;

signals:
    void buttonsChanged();
    // RunVals.StatusNote changed.
    void statusNoteChanged();

private:
    // A point could not be stored: the specimen stops (stop command, sampling off, no
    // end of specimen), and the operator is told that the disk is full or what failed,
    // and what was kept.
    void StoreFailed(const class PointStoreError& e);
    // A specimen given up without its end of specimen (the caller has queued the
    // stop): sampling and the programme steps off, RunState 0, the buttons idle. Its
    // sampleInfo row stays as the start wrote it and nothing is computed.
    void EndUnfinished();
    // "已保存：试验组 … 试件 … 的 N 个曲线点；该试件未完成，没有试验结果。"
    QString UnfinishedKeptText() const;
    // The specimen ends unfinished (EndUnfinished), or a constant-load hold, which runs
    // at RunState 0 with no specimen of this run, ends its sampling and steps.
    void EndWithoutResult(bool running);
    // The run's controls back to idle after a stop that ended nothing of its own.
    void ResetAfterStop();
    // The type closes by `close` (unbound: nothing is evaluated); nullopt when it
    // finished.
    std::optional<HoleRead> CloseOwn(const Hook<std::optional<HoleRead>()>* close);
    // The stop of `end`'s cause, ahead of whatever the run had queued.
    void StopFor(const SpecimenEnd& end);
    // Told once the specimen ended unfinished: why, what was kept, and whether it can
    // be tested again (MeasuredSpent).
    void TellKeptUnfinished(const SpecimenEnd& end, bool specimen);
    // The specimen was given up: the other program (with nobody at the screen) reads
    // why there is no result.
    void TellGivenUp(const SpecimenEnd& end);
    // What was measured, before anything of the specimen is reset.
    MeasuredEnd TakeMeasured(const SpecimenEnd& end);
    // "该试件可重新试验。", or what was measured that shows the specimen spent (the
    // measured end's); nothing when the controller's silence reaches to the end, after
    // which nothing tells what became of the specimen.
    QString RetestText(const SampleGap* gap) const;
    // The types that close by a routine of their own (53 and 54 at any end of theirs,
    // 156 and 157 at their own end): it, or nothing.
    const Hook<std::optional<HoleRead>()>* OwnClose(const SpecimenEnd& end) const;
    // The hold dialog's hold runs (process modes 1 and 10): the machine is driven with
    // no specimen of this run.
    static bool HoldWithoutSpecimen();
    // The status note, and the message to the operator or the other program, told
    // once the stop of the specimen has gone out. `later`: not before control returns
    // to the event loop (a box opened inside a reply of the link would run the link's
    // ticks in its own loop).
    void TellUnfinished(const QString& text, const QString& note, bool later = false);
    void ShowPendingTell();
    void CylinderClick(int code);
    bool OwnEndSeen() const { return Hooks.OwnEndSeen && Hooks.OwnEndSeen(); }
    qint64 SilenceNowNs() const;
    // The status note of the controller's silence, written to the function log too;
    // and taken away again unless a note of another cause has replaced it.
    void ShowGapNote(const QString& note);
    void ClearGapNote();
    void StopProgrammeSteps();
    // One sample to the stage routine of the process mode; false (nothing taken, the
    // specimen ended) when it shows that the sampling missed the course of the test.
    bool TakeSample(const ChannelReading& r);
    bool StartChecks(int& specimenNo);
    void StartSpecimen(int specimenNo);
    void StartStepOne();
    // Codes 61 to 119: the piston rises, the operator confirms it moves before it
    // touches the specimen (the watch stops the test when the load passes the
    // start-control force first), and the channels are zeroed. False: the start is
    // abandoned, the test stopped and the operator (or the other program) told.
    bool RaisePiston();
    void AbandonRise();
    void EndMotorUpWatch();
    bool LoadAboveStartControl() const;
    void Refuse(const QString& text, const QString& caption = QStringLiteral("提  示"));
    void StartTimer(QTimer& t, int ms);
    void Highlight(int step);
    Single InitialLoad() const;

    std::unique_ptr<RunSink> ownSink_;
    std::unique_ptr<EndOfSpecimen> ownEnd_;
    RunSink* sink_ = nullptr;
    EndOfSpecimen* end_ = nullptr;
    std::unique_ptr<TensileStages> stages_;
    std::unique_ptr<class WorkbenchStepSource> stepSource_;
    double scale_ = 1.0;
    bool began_ = false; // the last start reached its run state 1
    int ends_ = 0;           // specimens ended so far: a wait in a box learns of one
    QString pendingTell_;    // TellUnfinished's message, while another box is open or the stop on its way
    QElapsedTimer tellWait_; // since TellUnfinished
    QElapsedTimer clock_;
    uint64_t clockBase_ = 0;
    std::optional<uint64_t> sampleAtMs_; // TickMs while a reply between two ticks is taken
    SampleWatch watch_;
    DataSilence silence_;
    QString gapNote_; // the status note of the controller's silence while it stands
    Single stretchTop_ = 0;             // the highest load taken since the sampling started
    qint64 sampleReplyNs_ = 0;          // SampleReplyNs
    bool ending_ = false;               // EndSpecimen runs
    std::optional<SpecimenEnd> holeFoundInside_; // the type's close found its value at a hole
    MeasuredEnd measured_;              // of the specimen whose end is decided
    int stageTop_ = 0;                  // the furthest run state the samples took the specimen to
    qint64 samplingSinceNs_ = 0;        // ReplyClockNs when the sampling (re)started
    // The end the type reads in a sample (the tensile stages' break) comes through
    // EndSpecimen.
    std::unique_ptr<EndOfSpecimen> ownEndDoor_;
};
