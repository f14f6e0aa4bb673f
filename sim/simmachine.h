// The testing machine behind the simulated controller: a hydraulic piston driven
// under load, displacement or extensometer control (or jogged), a specimen between
// the platens, the measured channels as raw codes through the controller's own
// calibration points, and the protection word. Time only moves when Advance is
// called, so tests can step the model clock directly.
#pragma once

#include <functional>
#include <memory>
#include <random>
#include <QString>

#include "sim/simregisters.h"
#include "sim/simcalib.h"
#include "sim/simpiece.h"

namespace xovsim {

// Registers the machine reads or writes (numbers are those of the protocol).
namespace regs {
inline constexpr int Motor = 12, LoadCode = 16, LoadRate = 18, PosiCode = 20, PosiRate = 22;
inline constexpr int ExtnCode = 24, ExtnRate = 26, Command = 28, Protection = 32, Extn2Code = 36;
inline constexpr int LoadRateSet = 52, PosiRateSet = 54, ExtnRateSet = 58, HoldLoad = 62, HoldPosi = 64;
inline constexpr int Capacity = 170, ControlModeWord = 188, PosiLimit = 292, ExtnLimit = 536, ExtnInUse = 686;
} // namespace regs

// Protection codes the machine raises by itself.
inline constexpr int kProtectPosiMax = 101;
inline constexpr int kProtectExtnMax = 102;

// Measurement noise on the published channels, as a real controller's signals carry
// it: uniform within ± each size, from a seeded generator so every run repeats.
// On by default and small; all sizes 0 switch it off.
struct MeasurementNoise {
    double load = 30;      // N
    double posi = 0.001;   // mm
    double extn = 0.0002;  // mm
    unsigned seed = 1;
};

enum class Drive { Idle, Load, LoadHold, Posi, PosiTarget, Extn, JogUp, JogDown, Return };
QString DriveName(Drive d);

class Machine {
public:
    explicit Machine(RegisterFile& regs);

    // Installs a specimen at the piston's present position (nullptr: free piston).
    void SetSpecimen(std::unique_ptr<Specimen> specimen);
    // The specimen the operator puts in for the next test (a MakeSpecimen text;
    // "none": an empty machine). The program writes the control-mode word (register
    // 188) once at the start of every specimen; the machine then holds a fresh
    // specimen from the supply, whatever was in before (a specimen loaded by an
    // aborted start is not tested again). Without a supply, a fresh one of the kind
    // in the machine.
    void SetSpecimenSupply(std::function<QString()> supply) { supply_ = std::move(supply); }
    // Told a line of text for every specimen put in ("specimen KIND in").
    void SetEventLog(std::function<void(const QString&)> log) { eventLog_ = std::move(log); }
    const Specimen* GetSpecimen() const { return specimen_.get(); }

    // Moves the model clock on by `seconds` and refreshes the status registers.
    void Advance(double seconds);
    double Time() const { return time_; }

    // Called after a Modbus write of registers start .. start + count - 1.
    void OnWritten(int start, int count);
    // Rewrites the status registers from the model (after presets or a specimen change).
    void Refresh() { Publish(); }
    // Sets the protection word and stops the piston, as the controller does when it
    // detects a fault.
    void RaiseProtection(int code);
    // A position sensor that has stopped answering: the position code keeps its last
    // value (the piston goes on moving) until the sensor is live again.
    void FreezePositionSensor(bool frozen) { posiFrozen_ = frozen; }
    bool PositionSensorFrozen() const { return posiFrozen_; }
    // The noise on the measured load, position and extension while a specimen is
    // in (the model itself and the control loop stay noise-free).
    void SetNoise(const MeasurementNoise& noise);
    const MeasurementNoise& Noise() const { return noise_; }

    // The calibration mode (simcalib.h).
    CalibrationMode& Calibration() { return calib_; }

    Drive CurrentDrive() const { return drive_; }
    double Position() const { return pos_; }          // mm from the bottom of the stroke
    double Load() const { return force_; }            // N
    double Extension() const { return extension_; }   // mm
    double MaxLoad() const { return maxForce_; }      // N since the specimen was installed
    bool Broken() const { return specimen_ && specimen_->Broken(); }
    // What the published code of a channel (0 load, 1 position, 2 extensometer 1,
    // 3 extensometer 2) stands for through the calibration points in the registers:
    // kN, mm, mm, mm. This is what a reader of the registers gets, measurement noise
    // and zeroing included.
    double Reading(int channel) const;
    // The code channel `channel` publishes for `value` (kN, mm, mm), zeroing left out.
    float CodeFor(int channel, double value) const { return ValueToCode(channel, value); }

    // Machine constants.
    // The piston's stroke: at its top end the controller's end-of-stroke switch
    // raises the position limit (code 101) and the piston stops.
    static constexpr double kStroke = 300;      // mm
    static constexpr double kMaxSpeed = 2.0;    // mm/s, valve fully open
    // The cylinder buttons (601 up, 602 down) open the valve a little: the piston
    // creeps at a few mm/min, so an operator watching it rise through the 8 mm gap
    // below a specimen has the best part of three minutes to answer the piston-rise
    // prompt (a quarter of a minute even at a time scale of 10). Pressing on after
    // contact it loads the specimen at that speed.
    static constexpr double kJogSpeed = 3.0 / 60; // mm/s
    static constexpr double kReturnSpeed = 2.0; // mm/s
    static constexpr double kStep = 0.001;      // s, model substep

private:
    void Command(int code);
    void MountForNextTest();
    void Step(double h);
    double ForceAt(double pos) const;
    double ExtensionAtPos(double pos) const;
    bool ExtensometerOn() const;
    double TangentStiffness() const;
    void CheckProtection(double velocity, bool atStrokeEnd);
    void Publish();
    // Conversions through the calibration points held in the registers.
    float ValueToCode(int channel, double value) const;
    double CodeToValue(int channel, double code) const;
    double UserPosition() const;

    RegisterFile& regs_;
    std::unique_ptr<Specimen> specimen_;
    std::function<QString()> supply_;
    std::function<void(const QString&)> eventLog_;
    Drive drive_ = Drive::Idle;
    double time_ = 0;
    double pending_ = 0;      // model time not yet stepped
    double pos_ = 0;          // piston position, mm
    double mount_ = 0;        // piston position at which the specimen was installed
    double force_ = 0;
    double extension_ = 0;
    double maxForce_ = 0;
    double forceTarget_ = 0;  // N, load control
    double forceCap_ = -1;    // N, target of a hold at a given load; < 0 none
    double extnTarget_ = 0;   // mm, extensometer control
    double posiCodeOffset_ = 0;
    double extnBase_ = 0;     // specimen extension when the extensometer was put on
    bool moving_ = false;
    bool posiFrozen_ = false;
    double loadRate_ = 0, posiRate_ = 0, extnRate_ = 0; // smoothed, per second
    MeasurementNoise noise_;
    CalibrationMode calib_;
    std::mt19937 rng_{noise_.seed};
    double Jitter(double size);
};

} // namespace xovsim
