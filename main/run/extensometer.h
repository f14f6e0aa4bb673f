// The clip-on extensometer of a tensile specimen: the mounting pause once the load
// has passed tickIn, the removal when the extension reaches tickOut (type 1) or at
// strengthening (type 2), after the maximum load (type 3), and the protection range
// (YsjProt) that asks the operator whether to go on. The operator's confirmation after
// a type-1, type-2 or protection removal belongs to the data module's TM_tickout;
// Resume() takes over when it switches sampling on again. Type 3 asks for the removal
// itself and resumes sampling at once.
#pragma once

#include <cstdint>
#include <functional>
#include <QObject>
#include <QTimer>

#include "main/core/records.h"
#include "main/core/hook.h"

class TensileStages;

// Tick-out type 3: the running peak load and the count of samples in a row below it.
extern Single ExtnPeak;
extern int ExtnDropCount;
// Both to 0; the start of every specimen calls it.
void ResetExtnStopDetect();

struct ExtnHooks {
    Hook<void()> StopSampling{"ExtnHooks.StopSampling"}; // tm_savedata1
    Hook<void()> StartSampling{"ExtnHooks.StartSampling"};
    Hook<void(int reg, float value)> QueueRegisterWrite{"ExtnHooks.QueueRegisterWrite"};
    Hook<void(int step, int kind)> SendStep{"ExtnHooks.SendStep"};   // SendRateCommand of step 1 to 3
    Hook<uint64_t()> TickMs{"ExtnHooks.TickMs"};                    // the run's clock
    Hook<void()> StartTickout{"ExtnHooks.StartTickout"};                  // the data module's TM_tickout
};

class Extensometer : public QObject {
    Q_OBJECT
public:
    explicit Extensometer(QObject* parent = nullptr);
    ExtnHooks Hooks;
    // TickTime is divided by it (1 in the program).
    void SetTimeScale(double scale) { scale_ = scale > 0 ? scale : 1; }

    // Sets the stage machines' extensometer hooks to this object.
    void Bind(TensileStages& stages);

    // Et_PauseFunc: the controller command that holds the machine for a type-3 removal
    // when cracks are tested after the maximum (iCrackAfterMaxLoad 1); 603 when the
    // text is not an integer.
    QString Et_PauseFunc = QStringLiteral("264");

    // Mounting pause: hold at register 62, ask for the extensometer, zero it and
    // restart TM_TickIn with TickTime. The type-3 machines (`afterMax`) always send the
    // step again and switch the controller's extensometer on (register 686).
    void Mount(bool afterMax = false);
    void TM_TickInTimer();
    // Type 1 and type 2 removal of the sample given.
    void Remove(Single Load, Single Posi, Single Extn, Single t);
    // Type 3, every sample of phase 6 while measuring: a new peak resets the count; the
    // (TickOut_ZDLZC_Cnt + 2)-th sample in a row below it removes the extensometer:
    // the machine is held, the operator asked, and the extension goes on from the
    // position travel.
    void TickOutAfterMax(Single Load, Single Posi, Single Extn, Single t);
    // After each stored point: the protection range while measuring.
    void CheckProtection(Single Load, Single Posi, Single Extn, Single t);
    // Sampling resumes after TM_tickout: the curve time runs on from now.
    void Resume();

    QTimer TM_TickIn;

private:
    void CommonRemoval(Single Load, Single Posi, Single Extn, Single t);
    void TakeRemovalSample(Single Load, Single Posi, Single Extn, Single t);
    void Queue(int reg, float value);
    uint64_t Now() const;
    double scale_ = 1;
    bool removalPending_ = false;
};
