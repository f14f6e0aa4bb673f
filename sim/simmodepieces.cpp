/*
 * Simulated test pieces for the hold, cyclic and special tests, and the lookups that pick one. The
 * curve pieces supply a loading curve, a stiffness and a break point, and EnvelopeSpecimen turns
 * these into force, permanent set and breakage as deformations are committed. The creeping piece
 * stands apart: it keeps its own state, which grows with the force at each commit.
 * ModeSpecimenForCode turns a test code into a kind name, and a factory turns a kind name into a
 * new piece that the caller owns.
 */
#include "sim/simmodepieces.h"

#include <algorithm>
#include <cmath>

#include "sim/simmachine.h"

namespace xovsim {

namespace {

// A piece that touches after a small gap, then follows a piecewise curve.
class CurvePiece : public EnvelopeSpecimen {
public:
    // `stiffness` has to match the first slope of the subclass's Envelope, because unloading runs
    // along it; a lower value would put the zero-force point before contact. `breakAt` counts from
    // d = 0, so it includes the gap.
    CurvePiece(QString kind, double gap, double stiffness, double breakAt)
        : kind_(std::move(kind)), gap_(gap), k_(stiffness), break_(breakAt)
    {
    }
    QString Kind() const override { return kind_; }
    double ExtensionAt(double) const override { return 0; }
    double ExtensionPerDeformation() const override { return 0; }

protected:
    double ElasticStiffness() const override { return k_; }
    double BreakDeformation() const override { return break_; }
    double Gap() const { return gap_; }

private:
    QString kind_;
    double gap_, k_, break_;
};

constexpr double kBoltYield = 200000, kBoltK = 100000; // N, N/mm

class Bolt : public CurvePiece {
public:
    Bolt() : CurvePiece(QStringLiteral("bolt"), 0.5, kBoltK, 60) {}

protected:
    double Envelope(double d) const override
    {
        const double x = d - Gap();
        if (x <= 0)
            return 0;
        const double f = kBoltK * x;
        // Yield starts at x = 200000 / 100000 = 2 mm, that is d = 2.5 mm. At d = 12.5 mm the load
        // is 200000 + 2000 * 10 = 220000 N, and unloading from there reaches zero at 12.5 - 2.2 =
        // 10.3 mm.
        return f <= kBoltYield ? f : kBoltYield + 2000 * (x - kBoltYield / kBoltK);
    }
};

constexpr double kSlipLoad = 120000, kJointK = 100000;

// The slip load has to stay the peak of this curve, so the bearing branch is capped at 0.98 *
// 120000 = 117600 N, which it meets 7.8 mm after the slip ends.
class Joint : public CurvePiece {
public:
    Joint() : CurvePiece(QStringLiteral("joint"), 0.2, kJointK, 80) {}

protected:
    double Envelope(double d) const override
    {
        const double x = d - Gap();
        if (x <= 0)
            return 0;
        const double xs = kSlipLoad / kJointK;
        if (x <= xs)
            return kJointK * x;
        const double slip = 0.3; // mm over which the joint slips
        // Falls in a straight line from 120000 N at x = 1.2 to 102000 N at x = 1.5, where the
        // bearing branch takes over without a jump.
        if (x <= xs + slip)
            return kSlipLoad * (1 - 0.15 * (x - xs) / slip);
        // Bearing of the bolts in their holes: a slow rise that stays below the slip
        // load over the travel of a test.
        return std::min(0.85 * kSlipLoad + 2000 * (x - xs - slip), 0.98 * kSlipLoad);
    }
};

constexpr double kCoverK1 = 200000, kCoverK2 = 50000, kCoverYield = 100000;

class Cover : public CurvePiece {
public:
    Cover() : CurvePiece(QStringLiteral("cover"), 0.3, kCoverK1, 100) {}

protected:
    double Envelope(double d) const override
    {
        const double x = d - Gap();
        if (x <= 0)
            return 0;
        // The knee lies at x = 0.5 mm (d = 0.8 mm); both branches give 100000 N there.
        const double xy = kCoverYield / kCoverK1;
        return x <= xy ? kCoverK1 * x : kCoverYield + kCoverK2 * (x - xy);
    }
};

// Creep: the deformation the load sees is the piston's travel less what the piece
// has crept; the creep grows with the force every model step.
constexpr double kCreepK = 100000, kCreepTau = 200, kCreepGap = 0.3;

// Has no envelope: the force depends on d and on the creep so far. Held at a fixed d, the force
// relaxes as the creep catches up; unloaded, the creep stays, since ForceAt never goes below 0.
class CreepPiece : public Specimen {
public:
    QString Kind() const override { return QStringLiteral("creep"); }
    double ForceAt(double d) const override { return std::max(0.0, kCreepK * (d - kCreepGap - creep_)); }
    void Commit(double d) override
    {
        // The machine commits once per model step.
        creep_ += ForceAt(d) / kCreepK / kCreepTau * Machine::kStep;
    }
    double ExtensionAt(double) const override { return 0; }
    double ExtensionPerDeformation() const override { return 0; }
    bool Broken() const override { return false; }

private:
    double creep_ = 0;
};

// Reuses the tension bar's curve for compression. Equal free and gauge lengths make the extension
// reading equal the deformation, and a break strain of 5 puts the break at 100 mm, five times the
// piece's height.
SteelBarShape MetalCompressionShape()
{
    SteelBarShape s;
    s.diameter = 10;
    s.freeLength = 20;
    s.gaugeLength = 20;
    s.upperYield = 300;
    s.lowerYield = 285;
    s.tensileStrength = 520;
    s.uniformStrain = 0.4;
    s.breakStrain = 5; // a compressed cylinder barrels; it does not part
    return s;
}

class MetalCompression : public SteelBar {
public:
    MetalCompression() : SteelBar(MetalCompressionShape()) {}
    QString Kind() const override { return QStringLiteral("metalc"); }
};

// Strains and residual ratio keep the BlockShape defaults unless the caller changes them
// afterwards.
BlockShape Shape(const char* kind, double w, double d, double h, double strength, double gap)
{
    BlockShape s;
    s.kind = QString::fromLatin1(kind);
    s.width = w;
    s.depth = d;
    s.height = h;
    s.strength = strength;
    s.gap = gap;
    return s;
}

} // namespace

// The travel beyond the knee at the softer stiffness, less what springs back at the stiffer one.
// For 200000 N that is 100000 / 50000 - 100000 / 200000 = 1.5 mm; the 0.3 mm gap is not part of
// it.
double CoverResidualSet(double peakN)
{
    if (peakN <= kCoverYield)
        return 0;
    return (peakN - kCoverYield) / kCoverK2 - (peakN - kCoverYield) / kCoverK1;
}

std::unique_ptr<Specimen> MakeModeSpecimen(const QString& kind)
{
    const QString k = kind.trimmed().toLower();
    if (k == QLatin1String("bolt"))
        return std::make_unique<Bolt>();
    if (k == QLatin1String("joint"))
        return std::make_unique<Joint>();
    if (k == QLatin1String("cover"))
        return std::make_unique<Cover>();
    if (k == QLatin1String("creep"))
        return std::make_unique<CreepPiece>();
    if (k == QLatin1String("metalc"))
        return std::make_unique<MetalCompression>();
    if (k == QLatin1String("prism"))
        return std::make_unique<CompressionBlock>(Shape("prism", 100, 100, 300, 20, 0.5));
    if (k == QLatin1String("castiron")) {
        // The block has a rectangular face, so the side is chosen to give the area of a 10 mm
        // circle: 25π = 78.5 mm², hence about 47.1 kN at 600 MPa.
        BlockShape s = Shape("castiron", std::sqrt(M_PI * 25), std::sqrt(M_PI * 25), 20, 600, 0.2);
        s.peakStrain = 0.02;
        s.crushStrain = 0.024;
        s.residualRatio = 0.3;
        return std::make_unique<CompressionBlock>(s);
    }
    // MakeSpecimen relies on nullptr here to go on to the graded kinds.
    return nullptr;
}

QString ModeSpecimenForCode(int code)
{
    switch (code) {
    case 53:
    case 156:
        return QStringLiteral("bolt");
    case 54:
        return QStringLiteral("joint");
    case 120:
        return QStringLiteral("prism");
    // MakeModeSpecimen does not know this kind, so names returned here belong in MakeSpecimen,
    // which also tries the graded ones.
    case 158:
        return QStringLiteral("cylinder");
    case 130:
        return QStringLiteral("cover");
    case 150:
        return QStringLiteral("metalc");
    case 151:
        return QStringLiteral("castiron");
    case 152:
    case 153:
    case 154:
    case 157:
        return QStringLiteral("creep");
    default:
        return QString();
    }
}

} // namespace xovsim
