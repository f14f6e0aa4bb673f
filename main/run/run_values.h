// The run values of the specimen in progress: what the start sets, the sampling
// dispatch and the stage machines read and advance, and the stop and the end of the
// specimen reset. Program-wide like the rest of the run state (state.h holds RunState,
// ProcessMode, NewDataFlag and ExtnState, the extensometer phase); touched on the
// user-interface thread only.
#pragma once

#include <cstdint>
#include <QDateTime>
#include <QString>

#include "main/core/records.h"

// Criteria of the yield and strengthening stages, read from the control-step page at
// every start.
struct FYieldSettings {
    Single VaildE = 20;   // slope floor
    int BaseE = 5;        // drop count
    Single DownE = 2;     // drop in percent
    Single StartE = 20;   // slope window start, kN
    Single VaildL = 20;   // yield search above, kN
    Single QHRatio = 5;   // percent
    int BaseC = 2;        // falling points
    Single kn = 5;        // kN
    Single downR = 1;     // percent
    Single Upper = 1;     // kN
    Single Lower = 0.1f;  // kN
    int QHMode = 1;       // 1 ratio, 2 kN
};

struct FRunValues {
    int PointNo = 1;              // DataNo of the next curve point (the first point has 0)
    uint64_t SampleStartTick = 0; // tick of the curve start
    Single TimeOffset = 0;        // s
    Single PauseTime = 0;         // s spent mounting the extensometer
    uint64_t MountTick = 0;
    int ExtnProtState = 0;
    Single RemovalPosi = 0, RemovalExtn = 0, RemovalLoadkN = 0, RemovalPosiRun = 0;
    uint64_t RemovalTick = 0;     // tick of the extensometer removal
    Single RemovalTime = 0;       // curve time at the removal, s
    Single PosToExtFactor = 1;
    Single PlateauRef = 0;
    int PlateauCount = 0;
    // The load's own noise, estimated while it rises towards the yield: a band (N)
    // that a drop or rise must exceed to count, and what it is estimated from.
    Single LoadNoiseBand = 0;
    double LoadD2Mean = 0, LoadPrev1 = 0, LoadPrev2 = 0;
    int LoadNoiseSamples = 0;
    bool PosArmed = false;
    Single PosiProtRef = 0;
    Single MaxSlope = 0;
    int DropCount = 0;
    bool YieldFound = false;
    Single SlopeNow = 0;
    int TareState = 0;            // 0 no tare wait, 1 waiting, 2 asked, 3 done
    int MotorUpWatch = 0;         // 1 while the piston-rise prompt is up, 2 aborted
    bool OperatorEnded = false;
    // The start's specimen was tested before and the operator chose to test it again
    // (a platform withdraws the earlier result first).
    bool RepeatedSpecimen = false;
    QDateTime TestStartStamp;
    QDateTime TestEndStamp;       // set when the specimen ends (read by the platform exporters)
    // The run's clock (ms) when the test started, and the specimen's duration in
    // seconds on that clock, set when it ends (read by the TORVI exporter). A clock
    // that never steps: a wall clock set while a test runs would change its duration.
    uint64_t TestStartTick = 0;
    Single TestSeconds = 0;
    QString TestStartDate, TestStartTime;
    uint64_t TestTick = 0;        // tick at the start of control step 1
    Single LastPointTime = 0;     // curve time of the last stored point, s
    FYieldSettings Yield;
    // Hold and cycle values the start resets for the special process modes.
    int CycleStep = 0, Cycle130Step = 0, Cycle158Step = 0, HoldPhase = 0;
    Single HoldElapsed = 0;
    bool RateCutDone = false;
    QString CalcLocation;
    // Code 22: the pause at the target load ("目标力值", kN). Equiv is the load rate
    // (kN/s) at the pause, and after it the time (s) the load change during the pause
    // stands for; Secs the length of the pause.
    Single TargetPauseLoad = 0;
    bool TargetPauseArmed = false;
    uint64_t TargetPauseTick = 0;
    Single TargetPauseLoadAt = 0;
    Single TargetPauseEquiv = 0;
    Single TargetPauseSecs = 0;
    bool TargetPauseOver = false;
    // What the status panel says about the run since its start: the cause of a stop
    // by a limit, a protection code or a lost link, or a gap in the controller's
    // samples.
    QString StatusNote;
    // When the position channel was last zeroed, on ReplyClockNs (0: never): replies
    // still on their way then carry the old position (SampleWatch).
    qint64 PosiZeroedNs = 0;
};
extern FRunValues RunVals;

// Load thresholds in N: the break watch starts above ZeroLockLoad (register 182 times
// 1000), the break is any load below BreakFloor (register 186 times 1000).
extern Single ZeroLockLoad;
extern Single BreakFloor;

void ResetRunValues();

// The position channel (register 20) set to the zero point (register 224) in the
// program's image at once, as the write of it goes to the controller; noted in
// RunVals.PosiZeroedNs.
void SetPositionZeroHere();
