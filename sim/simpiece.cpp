/*
 * Computes the force, permanent set and breakage of simulated specimens, and creates them by kind
 * name. ForceAt only reads the state that Commit advances, so a caller can probe many deformations
 * before committing one. Each specimen type turns its shape's dimensions and strengths into a
 * loading curve, an elastic stiffness and a break deformation, and the shared base class does the
 * rest. MakeSpecimen is the entry point that joins the kinds built here with those of the mode and
 * graded factories.
 */
#include "sim/simpiece.h"
#include "sim/simgraded.h"
#include "sim/simmodepieces.h"

#include <algorithm>
#include <cmath>

namespace xovsim {

double EnvelopeSpecimen::ForceAt(double d) const
{
    if (broken_ || d >= BreakDeformation())
        return 0;
    // New ground follows the loading curve; anything short of the furthest point follows the
    // elastic line. The two agree at reached_ because Commit derives plastic_ from the curve
    // there.
    if (d >= reached_)
        return std::max(0.0, Envelope(d));
    // Below plastic_ the line would turn negative, but a piece cannot pull on the machine, so the
    // force stops at 0.
    return std::max(0.0, ElasticStiffness() * (d - plastic_));
}

void EnvelopeSpecimen::Commit(double d)
{
    if (broken_)
        return;
    // Tested before reached_ is updated, so the curve is never evaluated past its end.
    if (d >= BreakDeformation()) {
        broken_ = true;
        return;
    }
    if (d > reached_) {
        reached_ = d;
        // Solves ElasticStiffness() * (d - plastic_) = Envelope(d) for plastic_. On the first
        // elastic part this gives the contact point, so no set remains; during the gap it is d
        // itself.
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

// Engineering stress in MPa, branch by branch with rising strain. The limits must keep the order
// eH, eL, plateau end, uniform strain, break strain, or a branch is skipped or divides by a
// negative span.
double SteelBar::Stress(double e) const
{
    const SteelBarShape& s = shape_;
    if (e <= 0)
        return 0;
    // With the default shape 455 / 200000 = 0.002275, or 0.455 mm of travel on a 200 mm bar.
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
        // The parabola is flat at t = 1, so the curve peaks exactly at the uniform strain, which
        // is what MaxForce reports.
        const double t = (e - s.plateauEndStrain) / (s.uniformStrain - s.plateauEndStrain);
        return s.lowerYield + (s.tensileStrength - s.lowerYield) * (1 - (1 - t) * (1 - t));
    }
    const double t = (e - s.uniformStrain) / (s.breakStrain - s.uniformStrain);
    // Necking starts flat and steepens: from 610 MPa down to 0.8 * 610 = 488 MPa at the break by
    // default.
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
    // Assumes even strain along the bar: 100 mm of gauge on 200 mm free length reads 0.5 mm per mm
    // of travel.
    return shape_.gaugeLength / shape_.freeLength;
}

BlockShape MortarPrismShape()
{
    BlockShape s;
    s.kind = QStringLiteral("mortar");
    s.width = s.depth = s.height = 40;
    s.strength = 40;
    s.peakStrain = 0.003;
    s.crushStrain = 0.0045;
    s.residualRatio = 0.8;
    return s;
}

CompressionBlock::CompressionBlock(const BlockShape& shape) : shape_(shape) {}

double CompressionBlock::MaxForce() const
{
    return shape_.strength * Area();
}

double CompressionBlock::Envelope(double d) const
{
    const BlockShape& s = shape_;
    // Strain counts from contact. The default block touches at 8 mm, peaks at 8 + 0.002 * 100 =
    // 8.2 mm and is crushed at 8.35 mm.
    const double e = (d - s.gap) / s.height;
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
    return stress * Area();
}

double CompressionBlock::ElasticStiffness() const
{
    // No part of the curve is steeper than this tangent, so the unloading line never reaches zero
    // before the contact point.
    return 2 * shape_.strength / shape_.peakStrain * Area() / shape_.height; // initial tangent × area / height
}

double CompressionBlock::BreakDeformation() const
{
    return shape_.gap + shape_.crushStrain * shape_.height;
}

BeamShape MortarPrismBendingShape()
{
    BeamShape s;
    s.span = 100;
    s.width = s.height = 40;
    s.flexStrength = 7.0;
    s.peakDeflection = 0.05;
    s.centreLoad = true;
    return s;
}

FlexuralBeam::FlexuralBeam(const BeamShape& shape) : shape_(shape) {}

double FlexuralBeam::MaxForce() const
{
    // The mortar prism gives 7 * 2 * 64000 / (3 * 100) = 2987 N, the default beam 4.5 * 3375000 /
    // 450 = 33750 N.
    const double bh2 = shape_.width * shape_.height * shape_.height;
    // Third-point loading: f = F L / (b h²); a centre load: f = 3 F L / (2 b h²).
    return shape_.centreLoad ? shape_.flexStrength * 2 * bh2 / (3 * shape_.span)
                             : shape_.flexStrength * bh2 / shape_.span;
}

double FlexuralBeam::Envelope(double d) const
{
    const double r = (d - shape_.gap) / shape_.peakDeflection;
    if (r <= 0)
        return 0;
    // Past the peak the load falls a little until the crack runs through.
    return MaxForce() * (r <= 1 ? 2 * r - r * r : 1 - 0.5 * (r - 1));
}

double FlexuralBeam::ElasticStiffness() const
{
    // Slope of 2r - r² at r = 0, turned into N/mm.
    return 2 * MaxForce() / shape_.peakDeflection;
}

double FlexuralBeam::BreakDeformation() const
{
    return shape_.gap + shape_.breakRatio * shape_.peakDeflection;
}

TensionPrism::TensionPrism(const TensionShape& shape) : shape_(shape) {}

double TensionPrism::Envelope(double d) const
{
    const double r = d / PeakDeformation();
    if (r <= 0)
        return 0;
    // By default the peak of 25000 N comes at 2.5 / 30000 * 550 = 0.046 mm; at the break ratio of
    // 1.05 the load is still 90 % of it.
    return MaxForce() * (r <= 1 ? 2 * r - r * r : 1 - 2 * (r - 1));
}

double TensionPrism::ElasticStiffness() const
{
    return 2 * MaxForce() / PeakDeformation();
}

double TensionPrism::BreakDeformation() const
{
    return shape_.breakRatio * PeakDeformation();
}

// A null result has two meanings, and `known` tells them apart: true for "none", a free piston,
// and false for a name no factory accepts.
std::unique_ptr<Specimen> MakeSpecimen(const QString& kind, bool* known)
{
    if (known)
        *known = true;
    const QString k = kind.trimmed().toLower();
    if (k == QLatin1String("steel"))
        return std::make_unique<SteelBar>();
    if (auto own = MakeModeSpecimen(k))
        return own;
    if (auto graded = MakeGradedSpecimen(k))
        return graded;
    if (known)
        *known = (k == QLatin1String("none"));
    return nullptr;
}

} // namespace xovsim
