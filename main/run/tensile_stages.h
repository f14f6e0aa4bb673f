// The stage machines of the ordinary tensile tests. Each sample of the controller
// channels advances the specimen's phase (RunState 1 to 6), switches the controller
// between the workbench's three control steps, stores the curve point and plots it,
// and at the break hands over to the end of the specimen.
//   ProcessMode 0: the yield is a load plateau (a drop after a peak).
//   ProcessMode 23: continuous yielding, found by a falling slope in a sliding window.
// With the extensometer on and tick-out type 3 the same machines run in their
// after-the-maximum form (SaveDataExtnKind0 / SaveDataExtnKind23): the extensometer
// stays on through the strengthening and comes off once the load has fallen after
// its maximum.
#pragma once

#include <cstdint>
#include <functional>
#include <QString>

#include "main/core/records.h"
#include "main/core/hook.h"

class RunSink;
class EndOfSpecimen;
struct CtrlStep;

// What the machines need of the rest of the program; an empty entry is skipped.
struct StageHooks {
    Hook<uint64_t()> TickMs{"StageHooks.TickMs"};              // the run's clock (ms)
    Hook<void(const QString&)> FunctionLog{"StageHooks.FunctionLog"}; // MM_func
    Hook<void()> StartPosiProt{"StageHooks.StartPosiProt"};           // TM_PosiProt on (3000 ms, one shot)
    Hook<void()> StopPosiProt{"StageHooks.StopPosiProt"};
    Hook<void()> EnableSimEnd{"StageHooks.EnableSimEnd"};            // Btn_mnjs1 available from phase 4
    // Extensometer steps of the running specimen: the mounting pause at tickIn (the
    // sample ends there; `afterMax` for the type-3 machines), the removal at an
    // extension of tickOut (type 1), at strengthening (type 2) or after the maximum
    // load (type 3, every sample of phase 6 while measuring), and the protection check
    // after each stored point. The removals take the sample's load (N), position,
    // extension (mm) and curve time (s).
    using ExtnSample = std::function<void(Single Load, Single Posi, Single Extn, Single t)>;
    Hook<void(bool afterMax)> MountExtensometer{"StageHooks.MountExtensometer"};
    ExtnSample RemoveAtExtension;
    ExtnSample RemoveAtStrengthening;
    ExtnSample TickOutAfterMax;
    ExtnSample CheckExtnProtection;
    // The pause of code 22: sampling off while the operator confirms, then the data
    // module's TM_pause resumes it after TickTime.
    Hook<void()> StopSampling{"StageHooks.StopSampling"};
    Hook<void()> StartHoldPause{"StageHooks.StartHoldPause"};
};

class TensileStages {
public:
    TensileStages(RunSink& sink, EndOfSpecimen& end);
    StageHooks Hooks;

    // One sample: load in N, position and extension in mm.
    void ProcessMode0(Single Load, Single Posi, Single Extn);
    void ProcessMode23(Single Load, Single Posi, Single Extn);
    // The tick-out type 3 forms of the two machines: no function log, every step change
    // sent, register 686 switched on at the mounting, the strengthening not held back
    // for the extensometer, TickOutAfterMax in phase 6; mode 23 stops plotting once
    // the extensometer is off.
    void SaveDataExtnKind0(Single Load, Single Posi, Single Extn);
    void SaveDataExtnKind23(Single Load, Single Posi, Single Extn);
    // Process mode 6 (code 22): mode 0 with one pause when the load reaches the
    // target load; the curve time leaves the pause out.
    void ProcessTestStage(Single Load, Single Posi, Single Extn);

    // Drop of the load that counts as the end of a plateau: the load times downR
    // percent, kept within Lower and Upper (kN).
    static Single YieldDropThreshold(Single Load);
    // TimeOffset from the step-1 control mode and rate, for the sample at the curve start.
    static Single StartTimeOffset(const CtrlStep& stepOne, Single Load, Single Posi, Single Extn);
    // The noise band of the load (RunVals.LoadNoiseBand) from one more sample of its
    // rise: the yield drop and the strengthening rise must stand out of it.
    static void TrackLoadNoise(Single Load);
    // The sliding-window slope test of mode 23 on the point just stored.
    static void SlopeWindowTest(Single Stress, Single Strain, Single Load);

    // The value of the current point for a DataList field name; 0 for any other name.
    Single ChannelValueByName(const QString& name) const;

private:
    void Process(Single Load, Single Posi, Single Extn, bool mode23, bool afterMax, bool targetPause = false);
    bool TargetPause(Single Load);
    void ChangeStep(int step, bool sendCommand);
    void Charts();
    uint64_t Now() const;

    RunSink& sink_;
    EndOfSpecimen& end_;
    // The current point.
    Single t_ = 0, posi_ = 0, load_ = 0, extnValue_ = 0, strain_ = 0, stress_ = 0;
};
