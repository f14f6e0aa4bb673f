/*
 * Steps a model of a testing machine whose piston deforms a specimen and which talks to the
 * outside through a register file. Advance cuts time into fixed substeps; each Step turns the
 * current drive into a piston speed, moves the piston, updates force and extension and then checks
 * the limits. Register writes arrive in OnWritten, which passes the command word to Command to
 * choose the next drive. Publish writes the results back as raw codes through calibration points
 * held in the same registers, so changing those points changes what is read.
 */
#include "sim/simmachine.h"

#include <algorithm>
#include <cmath>

#include "sim/simpresets.h"

namespace xovsim {

namespace {
constexpr double kMinStiffness = 1000; // N/mm: keeps the load loop finite on a plateau
constexpr double kTau = 0.05;          // s, time constant of the closed loops
constexpr double kRateSmoothing = 0.1; // s, of the measured rates
// Under load control with nothing between the platens, the set point stays within
// this many seconds of ramp: the piston closes the gap at a bounded speed instead of
// winding up a set point that would hit the specimen at once on contact.
constexpr double kApproachLag = 0.5;

// A float fills two registers, reg and reg + 1, and a write that touches either half counts: a
// write of register 29 alone covers the value at 28.
bool Covers(int start, int count, int reg)
{
    return start <= reg + 1 && reg < start + count;
}
} // namespace

QString DriveName(Drive d)
{
    switch (d) {
    case Drive::Idle: return QStringLiteral("idle");
    case Drive::Load: return QStringLiteral("load");
    case Drive::LoadHold: return QStringLiteral("load-hold");
    case Drive::Posi: return QStringLiteral("displacement");
    case Drive::PosiTarget: return QStringLiteral("position-target");
    case Drive::Extn: return QStringLiteral("extensometer");
    case Drive::JogUp: return QStringLiteral("up");
    case Drive::JogDown: return QStringLiteral("down");
    case Drive::Return: return QStringLiteral("return");
    }
    return QString();
}

Machine::Machine(RegisterFile& regs) : regs_(regs) {}

void Machine::SetSpecimen(std::unique_ptr<Specimen> specimen)
{
    specimen_ = std::move(specimen);
    if (eventLog_)
        eventLog_(QStringLiteral("specimen %1 in").arg(specimen_ ? specimen_->Kind() : QStringLiteral("none")));
    // Deformation is counted from this position, so a new specimen starts undeformed wherever the
    // piston stands. It must be set before ForceAt and ExtensionAtPos below, which subtract it.
    mount_ = pos_;
    extnBase_ = 0;
    maxForce_ = 0;
    force_ = ForceAt(pos_);
    extension_ = ExtensionAtPos(pos_);
    Publish();
}

bool Machine::ExtensometerOn() const
{
    return regs_.Float(regs::ExtnInUse) != 0;
}

double Machine::ForceAt(double pos) const
{
    return specimen_ ? specimen_->ForceAt(pos - mount_) : 0;
}

double Machine::ExtensionAtPos(double pos) const
{
    if (!specimen_ || !ExtensometerOn())
        return 0;
    return specimen_->ExtensionAt(pos - mount_) - extnBase_;
}

double Machine::TangentStiffness() const
{
    // Slope of the force over the next 0.001 mm of travel. It is zero where the force does not
    // change, so Step applies a lower bound before dividing by it.
    constexpr double delta = 0.001;
    return (ForceAt(pos_ + delta) - ForceAt(pos_)) / delta;
}

void Machine::Advance(double seconds)
{
    if (!(seconds > 0))
        return;
    pending_ += seconds;
    // Time short of a whole step is carried over: 0.0025 s runs two steps and leaves 0.0005 s. The
    // small tolerance keeps a quotient such as 2.9999999999 from losing a step, and can leave a
    // tiny negative rest, which is cut to zero below.
    const long long steps = (long long)std::floor(pending_ / kStep + 1e-9);
    for (long long i = 0; i < steps; ++i)
        Step(kStep);
    pending_ = std::max(0.0, pending_ - double(steps) * kStep);
    Publish();
}

void Machine::Step(double h)
{
    const double before = force_;
    const double extBefore = extension_;
    double v = 0;
    switch (drive_) {
    case Drive::Idle:
        break;
    case Drive::JogUp:
        v = kJogSpeed;
        break;
    case Drive::JogDown:
        v = -kJogSpeed;
        break;
    case Drive::Return:
        v = -kReturnSpeed;
        if (pos_ <= 0)
            drive_ = Drive::Idle;
        break;
    case Drive::Posi:
        v = regs_.Float(regs::PosiRateSet);
        break;
    case Drive::PosiTarget: {
        const double rate = std::fabs(regs_.Float(regs::PosiRateSet));
        const double diff = regs_.Float(regs::HoldPosi) - UserPosition();
        // The last step covers exactly what is left, so the piston does not swing around the
        // target. At 1 mm/s that happens within 0.001 mm.
        if (std::fabs(diff) <= rate * h) {
            v = diff / h;
            drive_ = Drive::Idle;
        } else {
            v = diff > 0 ? rate : -rate;
        }
        break;
    }
    case Drive::Load:
    case Drive::LoadHold: {
        if (drive_ == Drive::Load) {
            const double rate = double(regs_.Float(regs::LoadRateSet)) * 1000;
            if (forceCap_ >= 0) {
                // With a cap the target moves towards it from either side by the size of the rate,
                // then stays there. A zero rate falls back to 1000 N/s so the cap is still
                // reached.
                const double step = (rate != 0 ? std::fabs(rate) : 1000) * h;
                forceTarget_ = forceTarget_ < forceCap_ ? std::min(forceTarget_ + step, forceCap_)
                                                        : std::max(forceTarget_ - step, forceCap_);
            } else {
                forceTarget_ += rate * h;
                // At 0.1 kN/s the target stops at 50 N, which the loop below turns into 1 mm/s of
                // approach.
                if (force_ <= 0)
                    forceTarget_ = std::min(forceTarget_, std::fabs(rate) * kApproachLag);
            }
            // Reaching a reference point pins the target to it and selects the next one. The rate
            // is remembered because OnWritten compares later writes with it before letting the
            // ramp go on.
            if (calib_.ReachesNext(forceTarget_)) {
                forceTarget_ = calib_.holdAt[calib_.next++];
                calib_.holding = true;
                calib_.holdRate = regs_.Float(regs::LoadRateSet);
                drive_ = Drive::LoadHold;
            }
        }
        // The load error divided by the stiffness is the travel still needed, to be closed over
        // kTau: 100 N short at 20000 N/mm is 0.005 mm, so 0.1 mm/s.
        const double k = std::max(TangentStiffness(), kMinStiffness);
        v = (forceTarget_ - force_) / (k * kTau);
        break;
    }
    case Drive::Extn: {
        extnTarget_ += double(regs_.Float(regs::ExtnRateSet)) * h;
        // The floor of 0.05 further down keeps the division finite when there is no specimen and
        // the ratio is 0.
        const double ratio = specimen_ ? specimen_->ExtensionPerDeformation() : 0;
        v = (extnTarget_ - extension_) / (std::max(ratio, 0.05) * kTau);
        break;
    }
    }
    v = std::clamp(v, -kMaxSpeed, kMaxSpeed);
    const double next = std::clamp(pos_ + v * h, 0.0, kStroke);
    const bool atStrokeEnd = v > 0 && next >= kStroke;
    // The travel really made, which is less than v asks for when the piston meets an end of its
    // stroke. The rates and the limit check use this, not v.
    const double moved = (next - pos_) / h;
    pos_ = next;
    moving_ = moved != 0;
    if (specimen_)
        specimen_->Commit(pos_ - mount_);
    force_ = ForceAt(pos_);
    extension_ = ExtensionAtPos(pos_);
    maxForce_ = std::max(maxForce_, force_);
    // With 1 ms steps this is 0.01: each step closes a hundredth of the gap between the smoothed
    // rate and the momentary one.
    const double a = h / kRateSmoothing;
    loadRate_ += a * ((force_ - before) / h - loadRate_);
    posiRate_ += a * (moved - posiRate_);
    extnRate_ += a * ((extension_ - extBefore) / h - extnRate_);
    time_ += h;
    CheckProtection(moved, atStrokeEnd);
}

void Machine::CheckProtection(double velocity, bool atStrokeEnd)
{
    // A code already standing is kept, so the first cause is not overwritten by a later one.
    if (regs_.Float(regs::Protection) != 0)
        return;
    if (atStrokeEnd) {
        RaiseProtection(kProtectPosiMax);
        return;
    }
    // Only upward travel trips the limits below, so once the word is cleared the piston can still
    // be driven down from beyond one.
    if (velocity <= 0)
        return;
    // A limit of zero or less is switched off. The comparison uses the zeroed position, the one a
    // reader of the registers works with.
    const double posLimit = regs_.Float(regs::PosiLimit);
    if (posLimit > 0 && UserPosition() >= posLimit) {
        RaiseProtection(kProtectPosiMax);
        return;
    }
    const double extLimit = regs_.Float(regs::ExtnLimit);
    if (ExtensometerOn() && extLimit > 0 && extension_ >= extLimit)
        RaiseProtection(kProtectExtnMax);
}

void Machine::RaiseProtection(int code)
{
    regs_.SetFloat(regs::Protection, float(code));
    drive_ = Drive::Idle;
    // The motor register follows at the next Publish.
    moving_ = false;
}

void Machine::OnWritten(int start, int count)
{
    // Has to run before Publish, which overwrites the value just written. If the piston's own code
    // is 5000 and 0 is written, the offset is -5000, and a later code of 5200 reads as 200.
    if (Covers(start, count, regs::PosiCode)) {
        // Zeroing: the position code reads the written value from here on.
        posiCodeOffset_ = double(regs_.Float(regs::PosiCode)) - double(ValueToCode(1, pos_));
    }
    if (Covers(start, count, regs::ExtnInUse)) {
        // The base goes back to zero first; with the extensometer on, the present extension then
        // becomes its zero point.
        extnBase_ = 0;
        if (ExtensometerOn() && specimen_)
            extnBase_ = specimen_->ExtensionAt(pos_ - mount_);
        extension_ = ExtensionAtPos(pos_);
    }
    if (calib_.holding && Covers(start, count, regs::LoadRateSet) && drive_ == Drive::LoadHold) {
        // A rate not below the one in force after a reference point: the ramp goes on.
        const double rate = regs_.Float(regs::LoadRateSet);
        if (rate >= calib_.holdRate) {
            calib_.holding = false;
            drive_ = Drive::Load;
        } else {
            // A lower rate keeps the hold but lowers the bar: held at 5, a write of 2 stays held,
            // and a second write of 2 resumes.
            calib_.holdRate = rate;
        }
    }
    if (Covers(start, count, regs::ControlModeWord))
        MountForNextTest();
    if (Covers(start, count, regs::Command))
        Command(int(std::lround(regs_.Float(regs::Command))));
    Publish();
}

void Machine::MountForNextTest()
{
    const QString kind = supply_ ? supply_().trimmed() : (specimen_ ? specimen_->Kind() : QString());
    if (kind.isEmpty())
        return; // free piston without a supply: stays free
    // A text that MakeSpecimen does not know leaves the present specimen in place.
    bool known = false;
    std::unique_ptr<Specimen> fresh = MakeSpecimen(kind, &known);
    if (known)
        SetSpecimen(std::move(fresh));
}

void Machine::Command(int code)
{
    const bool underLoad = drive_ == Drive::Load || drive_ == Drive::LoadHold;
    switch (code) {
    case 101:
        drive_ = Drive::Load;
        // Starting from the present force means no load error at first, so the piston does not
        // jump.
        forceTarget_ = force_;
        forceCap_ = -1;
        break;
    case 104:
        // Repeated during a ramp, this command keeps the running target; resetting it to the
        // measured force would throw away the lag that drives the piston.
        if (drive_ != Drive::Load)
            forceTarget_ = force_;
        drive_ = Drive::Load;
        forceCap_ = -1;
        break;
    case 107:
        // The calibration mode's ramp stops only at its reference points.
        if (calib_.on)
            break;
        // Repeated while a hold is armed: the first one fixes the load to keep.
        if (drive_ != Drive::LoadHold)
            forceTarget_ = force_;
        drive_ = Drive::LoadHold;
        break;
    case 134:
        // Coming from a ramp or a hold, the target carries on from where it was; from any other
        // drive it starts at the present force.
        if (!underLoad)
            forceTarget_ = force_;
        forceCap_ = double(regs_.Float(regs::HoldLoad)) * 1000;
        drive_ = Drive::Load;
        break;
    case 201:
    case 204:
        drive_ = Drive::Posi;
        break;
    case 231:
    case 233:
        drive_ = Drive::PosiTarget;
        break;
    case 301:
        extnTarget_ = extension_;
        drive_ = Drive::Extn;
        break;
    case 304:
        if (drive_ != Drive::Extn)
            extnTarget_ = extension_;
        drive_ = Drive::Extn;
        break;
    case 121:
    case 221:
    case 321:
    case 264:
    case 603:
        drive_ = Drive::Idle;
        break;
    case 601:
        drive_ = Drive::JogUp;
        break;
    case 602:
        drive_ = Drive::JogDown;
        break;
    case 604:
        drive_ = Drive::Return;
        break;
    default:
        break; // kept in register 28, no motion of its own
    }
}

void Machine::SetNoise(const MeasurementNoise& noise)
{
    noise_ = noise;
    // Reseeding restarts the sequence, even when the same noise is set again.
    rng_.seed(noise.seed);
}

double Machine::Jitter(double size)
{
    if (!specimen_ || size <= 0)
        return 0;
    return std::uniform_real_distribution<double>(-size, size)(rng_);
}

void Machine::Publish()
{
    regs_.SetFloat(regs::Motor, moving_ ? 1.0f : 0.0f);
    // Force and noise are in newtons, the calibration points of this channel in kilonewtons.
    regs_.SetFloat(regs::LoadCode, ValueToCode(0, calib_.Reported(force_ + Jitter(noise_.load)) / 1000));
    regs_.SetFloat(regs::LoadRate, float(loadRate_));
    // Drawn even while the sensor is frozen, so freezing it does not shift the random numbers the
    // other channels get.
    const double posi = pos_ + Jitter(noise_.posi);
    if (!posiFrozen_) {
        regs_.SetFloat(regs::PosiCode, float(double(ValueToCode(1, posi)) + posiCodeOffset_));
        regs_.SetFloat(regs::PosiRate, float(posiRate_));
    }
    // Both extensometer channels share this one noisy value.
    const double extension = extension_ + Jitter(noise_.extn);
    regs_.SetFloat(regs::ExtnCode, ValueToCode(2, extension));
    regs_.SetFloat(regs::ExtnRate, float(extnRate_));
    regs_.SetFloat(regs::Extn2Code, ValueToCode(3, extension));
}

namespace {
struct Points {
    double s[15];
    double c[15];
    int n = 0; // usable points: 1 and 2, then every present one up to the first gap
};

Points ReadPoints(const RegisterFile& regs, int channel)
{
    Points p;
    for (int i = 0; i < 15; ++i) {
        p.s[i] = regs.Float(kCalibSetRegs[channel] + 2 * i);
        p.c[i] = regs.Float(kCalibCodeRegs[channel] + 2 * i);
    }
    // The first two points are taken unchecked because a zero there can be a real point, such as
    // no load; from the third on, a zero marks the end.
    p.n = 2;
    while (p.n < 15 && p.s[p.n] != 0 && p.c[p.n] != 0)
        ++p.n;
    return p;
}

// Linear through the segment of `from` that holds x, extrapolated at both ends.
double Interpolate(const double* from, const double* to, int n, double x)
{
    // Expects `from` to ascend. With points 0, 10, 20 mapped to 0, 100, 300, x = 25 falls to the
    // last segment and gives 400. Equal neighbours are skipped, as they would divide by zero.
    for (int i = 0; i + 1 < n; ++i) {
        const bool last = i + 2 == n;
        if (!last && x >= from[i + 1])
            continue;
        if (from[i + 1] == from[i])
            continue;
        return to[i] + (x - from[i]) * (to[i + 1] - to[i]) / (from[i + 1] - from[i]);
    }
    return 0;
}
} // namespace

float Machine::ValueToCode(int channel, double value) const
{
    const Points p = ReadPoints(regs_, channel);
    // Codes are whole numbers, so a value turned into a code and back is only as fine as one code.
    return float(std::round(Interpolate(p.s, p.c, p.n, value)));
}

double Machine::CodeToValue(int channel, double code) const
{
    const Points p = ReadPoints(regs_, channel);
    return Interpolate(p.c, p.s, p.n, code);
}

double Machine::Reading(int channel) const
{
    static const int codeRegs[] = {regs::LoadCode, regs::PosiCode, regs::ExtnCode, regs::Extn2Code};
    if (channel < 0 || channel > 3)
        return 0;
    return CodeToValue(channel, double(regs_.Float(codeRegs[channel])));
}

double Machine::UserPosition() const
{
    // Goes through the code and back so that zeroing and code rounding are included; limits and
    // position targets then match the published position, noise aside.
    return CodeToValue(1, double(ValueToCode(1, pos_)) + posiCodeOffset_);
}

} // namespace xovsim
