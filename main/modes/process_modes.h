// The process modes of the hold, cyclic and special tests: a load programme or a
// stage routine per test code, each fed one sample of the controller channels per
// tick of the sampling timer (load in N, position and extension in mm).
//
//   mode 2    code 120  cycles between a low and a high load with holds, then failure
//   mode 3    code 130  five load-unload cycles, the residual set, a five-minute hold
//   mode 158  code 158  five cycles through three load levels with holds, then failure
//   mode 4    code 53   proof load: loading, hold, stop by the countdown
//   mode 5    code 54   slip: loading to a tenth of the design load, hold, reloading
//   mode 152  152-154   constant load or displacement with its own countdown
//   mode 150, 151       metal compression (a stage machine with its own end rules)
//   mode 156  code 156  displacement at one or two measurement loads
//   mode 157  code 157  load hold started by the operator
//   mode 6    code 22   the tensile stage machine with a pause at a target load
//
// Every routine stores a point only for a new sample from the controller: it
// consumes NewDataFlag, so a tick without a new reply stores nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QTimer>

#include "main/core/records.h"
#include "main/run/test_run.h"

class TestRun;
class GridModel;
class ResultsEndOfSpecimen;

// Programme values of the running specimen (the hold values common to all modes
// are RunVals.HoldPhase, HoldElapsed, RateCutDone, CycleStep, Cycle130Step and
// Cycle158Step).
struct FModeValues {
    Single HoldTarget = 0;      // kN
    Single HoldTargetPosi = 0;  // mm
    Single TestRate = 0;        // kN/s, mm/min or mm/s by the mode
    int HoldTime = 0;           // s
    // When the hold of the proof load, the slip joint or the hold dialog began (the
    // modes' clock, ms): the hold ends by this, however often the countdown ticked.
    uint64_t CountdownStartTick = 0;
    int CtrlKind = 1;           // codes 53, 54: 1 force, 2 displacement
    Single HoldLoadRatio = 0.92f, LowLoadRatio = 2, RateCutFactor = 10;
    int TickTime = 4000;
    // Code 120.
    Single CycleLow = 0, CycleHigh = 0, CycleRate = 0;
    int CycleHoldA = 0, CycleHoldB = 0; // ms
    uint64_t CycleHoldTick = 0;
    int CycleCutDir = 0;
    // Code 130.
    Single Cycle130Low = 0, Cycle130Load = 0, Cycle130Rate = 0;
    int Cycle130Hold = 300000; // ms
    uint64_t Cycle130HoldTick = 0;
    Single ResidualPos1 = 0, ResidualPos2 = 0;
    bool Cycle130CutDone = false;
    // The readings of the residual set at the low load: 0 none yet, 1 from the first
    // sample at or above it on the first loading (ResidualNear), 2 through the next.
    int ResidualTaken = 0;
    QPointF ResidualNear;
    // The last two samples above the low load of the fifth unloading ((load N,
    // position mm); load -1: none).
    QPointF UnloadNear{-1, 0}, UnloadFar{-1, 0};
    // Code 158.
    Single Cycle158Start = 0, Cycle158Initial = 0, Cycle158Final = 0, Cycle158Rate = 0;
    int Cycle158Hold = 0; // ms
    uint64_t Cycle158HoldTick = 0;
    int Cycle158CutDir = 0;
    // Codes 152 to 154: -1 none, 0 force hold, 1 position hold.
    int ConstLoadKind = -1;
    uint64_t HoldStartTick = 0;
    // Code 156.
    int MeasureStage = 0;
    Single MeasLoad1 = 0.3f, MeasLoad2 = 0.3f;
    // Code 157.
    int LoadHoldStage = 0;
    uint64_t LoadHoldStartTick = 0;
    Single LoadHoldTarget = 0;  // kN, the load where the hold began
    // Code 54: the reload after the hold, watched for the joint's slip.
    Single SlipTop = 0;         // the highest load of the reload (N)
    Single SlipLastPosi = 0;    // the position of the sample before (mm)
    double SlipMeanStep = 0;    // the reload's mean position step per sample (mm)
    int SlipSteps = 0;
    int SlipFallPoint = -1;     // DataNo of the sample that showed the slip; -1: not seen
    // A sample that looked like the slip, until the next says whether it was one (a
    // wild reading of the position is back in place at the next sample).
    struct SlipSign {
        int point = -1;         // its DataNo; -1: none pending
        qint64 replyNs = 0;     // the reply it was read from (ReplyClockNs)
        Single load = 0;        // N
        Single fromPosi = 0;    // the position before it and its own (mm)
        Single posi = 0;
        Single top = 0;         // the highest load before it (N)
        bool fell = false;      // the load fell back (else: the piston jumped)
    } SlipPending;
    // Codes 150, 151.
    Single MaxStrain = 0;
};
extern FModeValues ModeVals;

class ProcessModes : public QObject {
    Q_OBJECT
public:
    // Installs every routine in the run (its OtherModes, its start, stop and tare
    // hooks) and, with `end`, the result routines of the slip, constant-load and
    // metal compression codes in the end of specimen.
    ProcessModes(TestRun& run, ResultsEndOfSpecimen* end, QObject* parent = nullptr);

    // The start's check of the programme parameters of the group grid; false refuses
    // (the message has been shown).
    bool CheckTXMLParam();
    // The first control step of these codes, at once or after the tare wait; false
    // when the code has none of its own.
    bool FirstStep(bool afterTare);
    // Run values of the special codes the start sets (after its process mode).
    bool PrepareStart();

    // The hold of the hold dialog (TFrm_DH "开 始"): a force hold (process mode 1) or
    // a position hold (10) at `value` (kN or mm) reached at `rate`, held `seconds`.
    // The texts are checked; "" when the hold started or the zeroing refused (the
    // dialog closes), else the message shown (the dialog stays).
    enum class HoldStart { Started, Refused, Stay };
    HoldStart StartHold(bool force, const QString& value, const QString& rate, const QString& seconds);
    // Btn_Exp_DHClick before the dialog shows: the rate-cut percentage made valid.
    void PrepareHoldDialog();
    // BitBtn10Click, "保存" of the service panel: the workbench's cycle settings (an
    // empty or zero text back to "0.92", "2" or "10") become the run's ratios and go
    // to [TXMLParam] of setup.ini with the hold time TickTime.
    void SaveCycleSettings();

    // Per-sample routines.
    void ProcessMode1(Single L);
    void ProcessMode10(Single L, Single P, Single E);
    void ProcessMode2(Single L, Single P);
    void ProcessMode3(Single L, Single P);
    void SaveDataCyclicHold(Single L, Single P);
    void ProofLoadSaveData(Single P, Single L);
    void SlipSaveData(Single P, Single L);
    void ConstLoadSaveData(Single E, Single P, Single L);
    void CompressionSaveData(Single E, Single P, Single L);
    void FastenerSlip_DoSample(Single E, Single P, Single L);
    void LoadHold_DoSample(Single E, Single P, Single L);

    // Starts and stops. The stop routines of codes 53 and 54 close the specimen
    // finished, or return the hole its kept value was read next to (nothing stored).
    void ConstLoadStart();
    std::optional<HoleRead> ProofLoadStop();
    std::optional<HoleRead> SlipStop();
    // The close of codes 156 and 157 at their own end (RunHooks.MeasureClose).
    std::optional<HoleRead> MeasureClose();
    void StopHoldTimers();
    void Btn_EXP_WYClick();

    // Results.
    void SlipCalcSlipLoad();
    void ConstLoadCalcResult();
    void CompressionCalcResults();

    // Timers.
    void TM_DHCXSJTimer();
    void TM_TXMLTimer();
    QTimer TM_DHCXSJ, TM_TXML;

    // Grid bookkeeping of the constant-load codes.
    static void ConstLoadSwitchTarget(GridModel* grid, const QString& value);
    static void ConstLoadCalcLoadTime(GridModel* grid, const QString& rowName);

    // The clock of the routines (ms); empty: the run's clock. Tests step it.
    std::function<uint64_t()> Clock;

    QString CountdownText() const { return countdown_; }
    bool CountdownVisible() const { return countdownVisible_; }
    bool HoldButtonEnabled() const { return holdButton_; }
    // The service line Edit3 of the loading to failure of codes 120 and 158: the load
    // (N), the maximum (N), the break floor (kN) and the valid-load floor (N), "%.2f"
    // each, joined by "_".
    QString ServiceLine() const { return serviceLine_; }

signals:
    // The countdown label LB_DH or the hold button Btn_EXP_WY changed.
    void countdownChanged();
    void holdButtonChanged();
    void serviceLineChanged();

private:
    uint64_t Now() const;
    double CurveTime() const;
    void StorePoint(Single t, Single P, Single L, Single E = 0, Single strain = 0, Single stress = 0);
    void ZeroRow(int dataNo);
    void LoadTimeCharts(Single t, Single kN);
    void ChannelCharts(const std::function<Single(const QString&)>& value);
    void ShowCountdown(const QString& text);
    void HideCountdown();
    void SetHoldButton(bool on);
    void StartCountdownTimer();
    void StartTxml(int ms);
    // The specimen's own end, read in a sample (`broke`: its break), through the run's door.
    void Finish(bool broke);
    // The close of a specimen that its stop ends (`guarded`: codes 53 and 54, `slip`:
    // 54) or that its routine ends itself (156, 157). A guarded close whose kept value
    // was read next to a hole stores nothing and returns that hole.
    std::optional<HoleRead> CloseSpecimen(bool guarded, bool slip);
    // The specimen's own end stands in what was measured: the proof load held its
    // whole time (53), the joint's slip seen (54). A slip the last sample showed is
    // judged by the newest reading, if one came since.
    bool OwnEndSeen();
    // What was measured that shows the specimen spent (RunHooks.MeasuredSpent).
    QString MeasuredSpent() const;
    // The value these types keep is the highest load they carried (DataNo `at` of the
    // curve): read next to a hole in the samples, the load may have peaked in it. That
    // hole, with `what` as its name; nothing when the value stands on measured points.
    // A silence that reaches to the end leaves the highest load unknown, unless it was
    // fixed before (a joint's slip load, read before its slip).
    std::optional<HoleRead> HoleAtPeak(const QString& what, int at) const;
    // The curve's highest point (DataNo), -1 without points; of a slip joint whose
    // slip was seen, the highest before the slip.
    int StoredPeak() const;

    // A hold (53, 54, 152, 157, the hold dialog) counts as far as it was measured: it
    // began at a sample, its time is over on the clock, and it is whole only once a
    // sample read after that shows the load (or position) still held and no
    // protection raised, with no hole in the samples since it began, and every sample
    // read in it within kHoldBand of its set value. A hold whose time is over with a
    // sample off the band is Left: no hold of its value, ended by EndNotHeld.
    enum class HoldSeen { Holding, Whole, Broken, Left };
    void BeginHold();
    void HoldTimeOver();
    // `held` against `target` (kN or mm); Broken with the hole found in it.
    HoldSeen JudgeHold(Single held, Single target, std::optional<SampleHole>& hole);
    // The specimen (or the dialog's hold) of a Left hold ends unfinished, the reading
    // off its band named.
    void EndNotHeld();
    // The loading and hold of the proof-load and slip tests (process modes 4 and 5):
    // the sample stored (None: nothing stored, or the specimen ended at it), the rate
    // cut by `cutDivisor` near the set load, the hold begun where the load crosses it
    // (`crossing`), and judged while it runs.
    enum class HoldStep { None, Stored, HeldWhole };
    HoldStep LoadToHold(Single P, Single L, Single cutDivisor, const QString& crossing);
    // The slip watch of code 54's reload, on the point just stored (DataNo `point`).
    // A sample that shows the slip is one only when the next confirms it.
    void WatchForSlip(Single L, Single P, int point);
    // The sample after a pending slip `sign` (load L, position P): whether it confirms it.
    static bool ConfirmsSlip(const FModeValues::SlipSign& sign, Single L, Single P);
    // The load falls back from `top` beyond this (N): the pointer returning.
    static double SlipFallBand(Single top);
    // The piston's step beyond this (mm) is a jump.
    static double SlipJumpStep();
    void ReachLevel120(int nextStep, Single level, int holdMs);
    void ReachLevel158(Single level);
    void Track(Single L, Single P);
    void ShowServiceLine(Single L);
    bool CommonStage(Single E, Single P, Single& L, Single& t);

    struct HoldWatch {
        size_t holesBefore = 0;           // holes recorded before the hold began
        std::optional<qint64> overNs;     // the clock said the hold is over (ReplyClockNs)
        bool left = false;                // a sample in it read outside the band
        QString leftText;                 // that reading and the set value, in words
        bool whole = false;               // judged whole
    };
    HoldWatch hold_;
    TestRun& run_;
    ResultsEndOfSpecimen* end_;
    QString countdown_;
    bool countdownVisible_ = false;
    bool holdButton_ = false;
    QString serviceLine_;
};
