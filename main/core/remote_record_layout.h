// Layout of the remote-control record, the 2,980 bytes of named shared memory through
// which another program drives the main program. Both sides build on this header:
// the main program (main/run/remote_record.h) and the machine-control library
// umc_dll, which has no Qt, so nothing here needs more than the standard library.
// Little-endian; int32 and IEEE-754 float32 fields.
#pragma once

#include <cmath>
#include <cstdint>

#include "main/core/machine_bounds.h"

namespace remote {
inline constexpr int Command = 0;      // int32
inline constexpr int Load = 20;        // float32, kN
inline constexpr int Position = 24;    // float32, mm
inline constexpr int Extension = 28;   // float32, mm
inline constexpr int StepMode = 32;    // int32 x 3
inline constexpr int StepSpeed = 44;   // float32 x 3
inline constexpr int Area = 56;        // float32, mm²
inline constexpr int Fm = 64;          // float32, kN
inline constexpr int FeH = 332;
inline constexpr int FeL = 336;
inline constexpr int ReH = 340;        // MPa
inline constexpr int ReL = 344;
inline constexpr int ResultText = 676; // length byte, then up to 255 bytes
inline constexpr int ResultTextMax = 255;
inline constexpr int RecordSize = 2980;

// The record's name, unless the environment variable below gives another one (so
// that installations and their tests can run side by side on one computer).
inline constexpr const char* DefaultName = "Xov_AutoUMC_Map_record";
inline constexpr const char* NameVariable = "KALMORA_REMOTE_RECORD";

// Command codes of the word at offset 0.
enum Code : int32_t {
    CylinderUp = 1, CylinderDown = 2, CylinderPause = 3, CylinderReturn = 4,
    ZeroAll = 8, Stop = 9, Start = 10, SimulatedEnd = 11, Quit = 40,
};

inline constexpr bool KnownCode(int32_t code)
{
    switch (code) {
    case CylinderUp: case CylinderDown: case CylinderPause: case CylinderReturn:
    case ZeroAll: case Stop: case Start: case SimulatedEnd: case Quit:
        return true;
    default:
        return false;
    }
}

// The control modes of a step: 0 stress, 1 force, 2 displacement, 3 extensometer,
// 4 strain.
inline constexpr int ModeCount = 5;

// What either side accepts from the other program. The record has no checks of its
// own, and a stray value (a mode without a list entry, a negative speed, an area of
// 0 that divides every strength, a NaN, a speed the controller would drive the piston
// at) would spread into the run, its results and the machine.
inline bool ValidMode(int32_t mode) { return mode >= 0 && mode < ModeCount; }

// The fastest speed of a step in `mode`, in the mode's unit (MPa/s, kN/s, mm/min,
// mm/min, 1/s); for a mode outside the list, the largest of them.
inline constexpr double MaxSpeeds[ModeCount] = {bounds::StressRate, bounds::ForceRate, bounds::DisplacementRate,
                                                bounds::ExtensometerRate, bounds::StrainRate};
inline constexpr double MaxSpeed(int32_t mode)
{
    if (mode >= 0 && mode < ModeCount)
        return MaxSpeeds[mode];
    double most = 0;
    for (double m : MaxSpeeds)
        most = m > most ? m : most;
    return most;
}
inline const char* SpeedUnit(int32_t mode)
{
    static const char* const units[ModeCount] = {"MPa/s", "kN/s", "mm/min", "mm/min", "1/s"};
    return ValidMode(mode) ? units[mode] : "";
}
inline bool ValidSpeed(int32_t mode, float speed)
{
    return std::isfinite(speed) && speed >= 0 && double(speed) <= MaxSpeed(mode);
}
inline bool ValidArea(float area) { return std::isfinite(area) && area > 0 && double(area) <= bounds::Area; }
} // namespace remote
