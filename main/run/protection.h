// The controller's protection word (register 32) and the machine's capacity: which
// reported code stops the running specimen, with which message, and whether the
// extensometer is taken off with it. Pure rules; the display timer acts on them.
#pragma once

#include <optional>
#include <QString>

#include "main/core/records.h"

// What the rules look at, taken from the program-wide state at the tick.
struct ProtectionContext {
    int ManualMode = 0;   // 0 automatic
    int RunState = 0;
    int CalibProtectChannel = 0; // 1 load, 2 position calibration run
    bool IsExten = false;
    int ExtPhase = -1;    // 1 mounted and measuring
    Single LoadCode = 0;  // register 16
};

struct ProtectionStop {
    int code = 0;
    QString message;
    bool removesExtensometer = false;
};

// The stop a protection code calls for, or nothing when the code is unknown or its
// condition does not hold. The value of register 32 is rounded to the code.
std::optional<ProtectionStop> ProtectionFor(Single reg32, const ProtectionContext& c);

// The capacity check: only outside calibration runs, while protection is armed and
// once the capacity is known; a load of exactly the capacity does not stop.
bool OverCapacity(Single loadN, Single capacityKN, bool armed, int calibProtectChannel);

inline const char* kOverCapacityText = "力值超限！";
inline const char* kFatalCaption = "严重错误";
