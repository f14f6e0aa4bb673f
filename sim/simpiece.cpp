#include "sim/simpiece.h"

#include <algorithm>
#include <cmath>

namespace xovsim {

double EnvelopeSpecimen::ForceAt(double d) const
{
    if (broken_ || d >= BreakDeformation())
        return 0;
    if (d >= reached_)
        return std::max(0.0, Envelope(d));
    return std::max(0.0, ElasticStiffness() * (d - plastic_));
}

void EnvelopeSpecimen::Commit(double d)
{
    if (broken_)
        return;
    if (d >= BreakDeformation()) {
        broken_ = true;
        return;
    }
    if (d > reached_) {
        reached_ = d;
        plastic_ = d - std::max(0.0, Envelope(d)) / ElasticStiffness();
    }
}

SteelBar::SteelBar(const SteelBarShape& shape) : shape_(shape) {}

double SteelBar::Area() const
{
    return M_PI * shape_.diameter * shape_.diameter / 4;
}

double SteelBar::MaxForce() const
{
    return shape_.tensileStrength * Area();
}

double SteelBar::Stress(double e) const
{
    const SteelBarShape& s = shape_;
    if (e <= 0)
        return 0;
    const double eH = s.upperYield / s.modulus;
    if (e <= eH)
        return s.modulus * e;
    const double eL = eH + s.yieldDropStrain;
    if (e <= eL)
        return s.upperYield + (s.lowerYield - s.upperYield) * (e - eH) / s.yieldDropStrain;
    if (e <= s.plateauEndStrain) {
        // A plateau whose small ripple never dips below the lower yield.
        return s.lowerYield + 4 * std::fabs(std::sin(M_PI * (e - eL) / 0.002));
    }
    if (e <= s.uniformStrain) {
        const double t = (e - s.plateauEndStrain) / (s.uniformStrain - s.plateauEndStrain);
        return s.lowerYield + (s.tensileStrength - s.lowerYield) * (1 - (1 - t) * (1 - t));
    }
    const double t = (e - s.uniformStrain) / (s.breakStrain - s.uniformStrain);
    return s.tensileStrength * (1 - (1 - s.breakStressRatio) * t * t);
}

double SteelBar::Envelope(double d) const
{
    return Stress(d / shape_.freeLength) * Area();
}

double SteelBar::ElasticStiffness() const
{
    return shape_.modulus * Area() / shape_.freeLength;
}

double SteelBar::BreakDeformation() const
{
    return shape_.breakStrain * shape_.freeLength;
}

double SteelBar::ExtensionAt(double d) const
{
    return std::max(0.0, d) * ExtensionPerDeformation();
}

double SteelBar::ExtensionPerDeformation() const
{
    return shape_.gaugeLength / shape_.freeLength;
}

ConcreteCube::ConcreteCube(const ConcreteCubeShape& shape) : shape_(shape) {}

double ConcreteCube::MaxForce() const
{
    return shape_.strength * shape_.side * shape_.side;
}

double ConcreteCube::Envelope(double d) const
{
    const ConcreteCubeShape& s = shape_;
    const double e = (d - s.gap) / s.side;
    if (e <= 0)
        return 0;
    double stress;
    if (e <= s.peakStrain) {
        const double r = e / s.peakStrain;
        stress = s.strength * (2 * r - r * r);
    } else {
        const double t = (e - s.peakStrain) / (s.crushStrain - s.peakStrain);
        stress = s.strength * (1 - (1 - s.residualRatio) * t);
    }
    return stress * s.side * s.side;
}

double ConcreteCube::ElasticStiffness() const
{
    return 2 * shape_.strength / shape_.peakStrain * shape_.side; // N/mm: initial tangent × area / height
}

double ConcreteCube::BreakDeformation() const
{
    return shape_.gap + shape_.crushStrain * shape_.side;
}

std::unique_ptr<Specimen> MakeSpecimen(const QString& kind, bool* known)
{
    if (known)
        *known = true;
    const QString k = kind.trimmed().toLower();
    if (k == QLatin1String("steel"))
        return std::make_unique<SteelBar>();
    if (k == QLatin1String("cube"))
        return std::make_unique<ConcreteCube>();
    if (known)
        *known = (k == QLatin1String("none"));
    return nullptr;
}

} // namespace xovsim
