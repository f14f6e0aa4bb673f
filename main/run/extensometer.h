// The clip-on extensometer of a tensile specimen: the mounting pause once the load
// has passed tickIn, the removal when the extension reaches tickOut (type 1) or at
// strengthening (type 2), and the protection range (YsjProt) that asks the operator
// whether to go on. The operator's confirmation after a removal belongs to the data
// module's TM_tickout; Resume() takes over when it switches sampling on again.
#pragma once

#include <cstdint>
#include <functional>
#include <QObject>
#include <QTimer>

#include "main/core/records.h"

class TensileStages;

struct ExtnHooks {
    std::function<void()> StopSampling, StartSampling; // tm_savedata1
    std::function<void(int reg, float value)> QueueRegisterWrite;
    std::function<void(int step, int kind)> SendStep;   // SendRateCommand of step 1 to 3
    std::function<uint64_t()> TickMs;                    // the run's clock
    std::function<void()> StartTickout;                  // the data module's TM_tickout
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

    // Mounting pause: hold at register 62, ask for the extensometer, zero it and
    // restart TM_TickIn with TickTime.
    void Mount();
    void TM_TickInTimer();
    // Type 1 and type 2 removal of the sample given.
    void Remove(Single Load, Single Posi, Single Extn, Single t);
    // After each stored point: the protection range while measuring.
    void CheckProtection(Single Load, Single Posi, Single Extn, Single t);
    // Sampling resumes after TM_tickout: the curve time runs on from now.
    void Resume();

    QTimer TM_TickIn;

private:
    void CommonRemoval(Single Load, Single Posi, Single Extn, Single t);
    uint64_t Now() const;
    double scale_ = 1;
    bool removalPending_ = false;
};
