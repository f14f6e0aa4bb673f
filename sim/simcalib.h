// The simulator's calibration mode: a proving ring between the platens and a load
// sensor whose reported value differs from the true force by a set error, so a
// calibration run measures a known error. The true force also stops at reference
// points, as an operator stops the ramp where the reference instrument reads a set
// value, until the program commands its rate again (the fast rate after a point is
// taken); a switch to a lower rate while it stands there does not release it.
#pragma once

#include <vector>
#include <QString>
#include <QStringList>

#include "sim/simpiece.h"

namespace xovsim {

class Machine;

// A stiff linear spring that never breaks. It is put in like a compression
// specimen, with a gap below the upper platen: the piston rises through the gap
// while the operator answers the piston-rise prompt, and the load is zeroed before
// the ring is touched.
class ProvingRing : public Specimen {
public:
    static constexpr double kGap = 8; // mm, as the compression specimens
    explicit ProvingRing(double stiffness = 100000, double gap = kGap) : k_(stiffness), gap_(gap) {}
    QString Kind() const override { return QStringLiteral("ring"); }
    double ForceAt(double d) const override { return d > gap_ ? (d - gap_) * k_ : 0; }
    void Commit(double) override {}
    double ExtensionAt(double) const override { return 0; }
    double ExtensionPerDeformation() const override { return 0; }
    bool Broken() const override { return false; }

private:
    double k_;
    double gap_;
};

struct CalibrationMode {
    bool on = false;
    double errorPercent = 0;       // reported = true × (1 + error / 100)
    std::vector<double> holdAt;    // N, ascending
    size_t next = 0;               // next reference point
    bool holding = false;
    double holdRate = 0;           // kN/s commanded when the hold began (or later, lower)

    double Reported(double trueForce) const { return on ? trueForce * (1 + errorPercent / 100) : trueForce; }
    // The load set point has reached the next reference point: hold there.
    bool ReachesNext(double target) const { return on && next < holdAt.size() && target >= holdAt[next]; }
};

// "calib load ERROR% [P1,P2,... kN]" installs a proving ring and the sensor error;
// "calib off" ends the mode. The reply line of the control channel.
QString ApplyCalibrationCommand(const QStringList& words, Machine& machine);

} // namespace xovsim
