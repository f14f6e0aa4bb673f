// The display timer TM_update (100 ms): converts the newest controller values into
// load, position and extension, writes the status panels, serves the remote-control
// record, fills the live value frames, and stops the running specimen on the
// machine's capacity or on a protection code the controller reports (FatalStop).
// It runs whether or not a specimen runs and never starts one itself (the remote
// start command excepted).
//
// Logic only: the frames, panels and buttons are reached through DisplayHooks; an
// empty entry is skipped.
#pragma once

#include <functional>
#include <QObject>
#include <QString>
#include <QTimer>

#include "main/core/records.h"
#include "main/run/remote_record.h"
#include "main/core/hook.h"

// Machine capacity in kN, copied from register 170 by TM_protect1; 0 until known
// (the capacity check is off until then).
extern Single LoadCapacity;
// The protection limits again from what the controller holds now.
void TakeProtectLimits();
// Whether the display's limit checks would stop the machine now, at a load of `loadN`:
// the capacity passed, or a protection code standing in register 32 that acts.
bool MachineStopRaised(Single loadN);
// Largest load rate shown during the specimen (kN/s); the start resets it.
extern Single PeakLoadRate;
// Rate of the hold routines (kN/s); the load-rate frame eases toward it while a hold runs.
extern Single TestRate;

struct DisplayPanels {
    QString auth1, motor, ctrlState, prot, testState;
    // Beside the protection state while no link guard holds the wire; empty otherwise.
    QString guard;
};

struct DisplayHooks {
    Hook<void(const DisplayPanels&)> ShowPanels{"DisplayHooks.ShowPanels"};
    // Frame i of UIParamList: its shown text, and the caption of its zero button.
    Hook<QString(int index)> FrameText{"DisplayHooks.FrameText"};
    Hook<void(int index, const QString& text)> SetFrameText{"DisplayHooks.SetFrameText"};
    Hook<void(int index, const QString& caption)> SetZeroCaption{"DisplayHooks.SetZeroCaption"};
    Hook<void()> ZeroClearing{"DisplayHooks.ZeroClearing"};        // the quick zero, first thing each tick
    Hook<void()> StopSampling{"DisplayHooks.StopSampling"};        // tm_savedata1 and TM_QMZ off
    Hook<void()> ClearStepHighlight{"DisplayHooks.ClearStepHighlight"};  // CP_one to CP_three plain
    Hook<void()> SetIdleButtons{"DisplayHooks.SetIdleButtons"};      // SetExpBtn(false)
    Hook<void(int reg, float value)> QueueRegisterWrite{"DisplayHooks.QueueRegisterWrite"};
    Hook<void*()> RemoteRecord{"DisplayHooks.RemoteRecord"};       // the mapped record, null when absent
    // A stop also ends a calibration run under way, so its window lets the operator unload.
    Hook<void()> StopCalibrationRun{"DisplayHooks.StopCalibrationRun"};
    // The running specimen (or a hold) ends at the stop: unfinished, without a result,
    // unless its own end already stands in what was measured (TestRun::EndAtMachineStop).
    Hook<void()> EndAtMachineStop{"DisplayHooks.EndAtMachineStop"};
};

// The values of one tick, kept for tests and for the frames.
struct DisplayValues {
    Single L = 0, P = 0, E1 = 0, E2 = 0, PD = 0, E1D = 0, S = 0;
    Single Ltop = 0; // the highest load served since the last tick, L included
};

class LiveDisplay : public QObject {
    Q_OBJECT
public:
    explicit LiveDisplay(QObject* parent = nullptr);

    DisplayHooks Hooks;
    RemoteCommandHooks Remote;
    // Divides the 5 s of TM_protect1 (1 in the program).
    void SetTimeScale(double scale) { scale_ = scale > 0 ? scale : 1; }

    void TM_updateTimer();
    // The common stop of a limit or protection fault.
    void FatalStop(const QString& message);
    // TM_protect1 (5000 ms): arms the protection again and copies the capacity; it
    // stops itself once the capacity is above 0. Also started after every connect.
    void StartProtectTimer();
    void TM_protect1Timer();

    // The values the tick computes from RegImage, before the dead band.
    static DisplayValues Measure();
    // The text of one frame entry of UIParamList for the values of the tick; `current`
    // is what the frame shows now, `loadTopShown` the highest load of the tick (Ltop)
    // in the unit of the load frame, set when that frame came earlier in the tick (0
    // when none).
    static QString FrameTextFor(const QString& entry, const DisplayValues& v, const QString& current,
                                Single& loadTopShown, bool& loadUpdated);

    const DisplayValues& Last() const { return last_; }
    QTimer TM_protect1;
    // Runs only while a tick is in progress, so it fires only in a message loop opened
    // inside the tick: it serves the remote-control record's live values, stop and quit.
    QTimer TM_remoteHeld;
    void ServeHeldRemote();

private:
    void Frames(const DisplayValues& v);
    void CheckLimits(const DisplayValues& v);
    void RemoveExtensometer();

    DisplayValues last_;
    double scale_ = 1;
    bool servingHeld_ = false;
    // The protection code last acted on.
    int handledProtection_ = 0;
};
