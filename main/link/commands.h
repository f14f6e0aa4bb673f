// The control commands: a control rate with the command that starts that kind of
// control, a load hold that the link keeps repeating, the stop that fits the running
// step, and the release of the cylinder jog buttons. They only append frames to
// CommandQueue; the link scheduler sends them.
#pragma once

#include <QString>
#include <QStringList>

#include "main/core/records.h"

// What the commands need to know of the test type and the workbench's control
// steps. The workbench registers its implementation; without one, no extensometer is
// in use and no step has a control kind selected.
class StepSettingsSource {
public:
    virtual ~StepSettingsSource() = default;
    // The current test type uses extensometer 1 (its [BaseParam] IsExten).
    virtual bool UsesExtensometer() const = 0;
    // Selected item of the control-kind list of step 1, 2 or 3 (index into
    // ControlKindItems()), -1 when none is selected.
    virtual int StepControlKind(int step) const = 0;
};
void SetStepSettingsSource(StepSettingsSource* source);
StepSettingsSource* CurrentStepSettingsSource();

// The items of the control-step lists, in this order.
QStringList ControlKindItems();
enum ControlKindItem { KindStress = 0, KindForce = 1, KindPosi = 2, KindExtn = 3, KindStrain = 4 };

// Repetition of the hold command: armed by SendHoldCommand, served after every good
// read reply by ContinueHoldRepeat. HoldRepeatBase is setup.ini [XZXS] GSDS.
extern int HoldRepeatBase;
extern bool HoldRepeatArmed;
extern int HoldRepeatCount;

// A load hold under force control that a run switched to from a step of another
// control kind (the load hold of code 157): while it is set, the stop that fits the
// machine is the force-control stop, whatever the step's kind.
extern bool ForceHoldRunning;

// Queues, for each control word the kind text names ("应力", "力值", "位移",
// "引伸", "应变"), the rate write and the command of the variant (1, 4, 7 or 34; any
// other variant queues the rate only). False when the text names none of them.
bool SendRateCommand(const QString& kind, int variant, Single rate);
// Whether the controller would be sent that rate: every register value it makes is a
// finite number the machine can run at (SendRateCommand sends nothing beyond).
bool RateWithinMachine(const QString& kind, Single rate);
// Starts a load hold when register 162 allows it (last digit of its whole part 1
// or 3). `divisor` shortens the repetition below 80 kN.
void SendHoldCommand(Single divisor);
// The stop command that fits RunState and the running step's control kind (0: none).
int StopCommandCode();
// Queues it ahead of whatever would move the machine, which is dropped
// (StopAheadOfRun).
void SendStopCommand();
// Whether a command word (register 28) brings the machine to rest: the three stops,
// the position pause and the cylinder pause.
bool IsStopCommand(int code);
// Whether a frame writes such a command word.
bool WritesStop(const QString& frame);
// The link was lost while the machine may still be driving (only the wire went): the
// stop that fits RunState and the running step becomes the first frame the controller
// gets once a wire carries again, ahead of any frame sent but not answered before.
// The commands queued before it were meant for the run that is being given up and
// are dropped, and a hold repetition ends, so nothing moves the machine after it.
void SendStopFirst();
// Whether a queued frame would set the machine moving or change how it moves: a
// command word (register 28) that brings nothing to rest, a control rate or a hold's
// target.
bool MovesMachine(const QString& frame);
// The running specimen ends where the machine stands, or must stand now: none of the
// frames queued for it that would move the machine (MovesMachine: the next step's word
// and rate, a hold's or a cycle's next motion) goes out, the hold repetition ends, and
// the stop `code` (none for 0) heads the queue. A USB command already half sent (its
// first report out) stays ahead of the stop, so the controller reads no torn pair.
void StopAheadOfRun(int code);
// A stop is still on its way to the controller: queued, or the last frame handed to
// the wire and not answered yet.
bool StopOnItsWay();
void ReleaseCylinderButtons();
// One step of the hold repetition, called after every good read reply: queues the
// hold command again, or disarms once the count has run out.
void ContinueHoldRepeat();
