// Specimens in the simulated machine. A specimen answers the force it holds at a
// deformation (mm of piston travel since it was installed) and follows the
// deformation it has reached: plastic deformation stays when the load comes off,
// and a break is final.
#pragma once

#include <algorithm>
#include <memory>
#include <QString>

namespace xovsim {

class Specimen {
public:
    virtual ~Specimen() = default;
    virtual QString Kind() const = 0;
    // Force in N at deformation d, without changing the specimen.
    virtual double ForceAt(double d) const = 0;
    // Takes deformation d as reached.
    virtual void Commit(double d) = 0;
    // Extensometer reading in mm at deformation d (0 where no extensometer fits).
    virtual double ExtensionAt(double d) const = 0;
    // Change of the extensometer reading per mm of deformation.
    virtual double ExtensionPerDeformation() const = 0;
    virtual bool Broken() const = 0;
};

// A specimen described by its loading curve (the envelope) and its elastic
// stiffness: unloading and reloading run along the elastic line from the furthest
// point reached; beyond the break deformation it holds nothing any more.
class EnvelopeSpecimen : public Specimen {
public:
    double ForceAt(double d) const override;
    void Commit(double d) override;
    bool Broken() const override { return broken_; }

protected:
    virtual double Envelope(double d) const = 0;
    virtual double ElasticStiffness() const = 0; // N/mm
    virtual double BreakDeformation() const = 0;

private:
    double reached_ = 0;   // furthest deformation so far
    double plastic_ = 0;   // deformation at which the elastic line from there reaches 0
    bool broken_ = false;
};

// A hot-rolled ribbed steel bar in tension: elastic line, upper yield, drop to the
// lower yield and a plateau, hardening up to the tensile strength, necking, break.
struct SteelBarShape {
    double diameter = 20;       // mm
    double freeLength = 200;    // mm between the grips
    double gaugeLength = 100;   // mm, extensometer
    double modulus = 200000;    // MPa
    double upperYield = 455;    // MPa
    double lowerYield = 435;    // MPa
    double yieldDropStrain = 0.0004;
    double plateauEndStrain = 0.015;
    double tensileStrength = 610; // MPa
    double uniformStrain = 0.12;
    double breakStrain = 0.16;
    double breakStressRatio = 0.8; // stress at the break / tensile strength
};

class SteelBar : public EnvelopeSpecimen {
public:
    explicit SteelBar(const SteelBarShape& shape = SteelBarShape());
    QString Kind() const override { return QStringLiteral("steel"); }
    double ExtensionAt(double d) const override;
    double ExtensionPerDeformation() const override;
    double Area() const;
    // The largest force of the loading curve (the tensile strength times the area).
    double MaxForce() const;
    const SteelBarShape& Shape() const { return shape_; }

protected:
    double Envelope(double d) const override;
    double ElasticStiffness() const override;
    double BreakDeformation() const override;

private:
    double Stress(double strain) const;
    SteelBarShape shape_;
};

// A block in compression (a concrete cube, a mortar prism): a gap before the upper
// platen touches, a rising parabola to the strength, a short descent and the crush.
// The gap is what the piston rises through while the operator answers the
// piston-rise prompt, so it is wide enough for a person to press OK before contact.
struct BlockShape {
    QString kind = QStringLiteral("cube");
    double width = 100;         // mm, loaded face
    double depth = 100;         // mm, loaded face
    double height = 100;        // mm
    double strength = 25;       // MPa
    double peakStrain = 0.002;
    double crushStrain = 0.0035;
    double residualRatio = 0.85; // stress at the crush / strength
    double gap = 8;             // mm of travel before contact
};

// A 40 mm half prism of cement mortar crushed between 40 × 40 mm platens: it peaks
// near 64 kN, well above the starter installation's start and break thresholds.
BlockShape MortarPrismShape();

class CompressionBlock : public EnvelopeSpecimen {
public:
    explicit CompressionBlock(const BlockShape& shape = BlockShape());
    QString Kind() const override { return shape_.kind; }
    double ExtensionAt(double) const override { return 0; }
    double ExtensionPerDeformation() const override { return 0; }
    double MaxForce() const;
    const BlockShape& Shape() const { return shape_; }

protected:
    double Envelope(double d) const override;
    double ElasticStiffness() const override;
    double BreakDeformation() const override;

private:
    double Area() const { return shape_.width * shape_.depth; }
    BlockShape shape_;
};

// A prism or beam in bending: a gap before the loading head touches, a nearly linear
// rise of the load to the flexural strength and a sudden break just past it. Under
// third-point loading ("beam") the standard 150 × 150 mm beam on a 450 mm span peaks
// near 34 kN; under one load at midspan ("centrebeam") the strength is F·L / (4·W)
// with W = b·h² / 6, which for a 40 mm mortar prism on a 100 mm span is the
// 1.5·F·L / b³ of the cement standard.
struct BeamShape {
    double span = 450;          // mm
    double width = 150;         // mm
    double height = 150;        // mm
    double flexStrength = 4.5;  // MPa
    double peakDeflection = 0.06; // mm
    double breakRatio = 1.1;    // deflection at the break / deflection at the peak
    double gap = 8;             // mm
    bool centreLoad = false;    // one load at midspan instead of two at the third points
};

// The 40 × 40 × 160 mm cement mortar prism on a 100 mm span under a centre load: it
// breaks near 3 kN (7 MPa).
BeamShape MortarPrismBendingShape();

class FlexuralBeam : public EnvelopeSpecimen {
public:
    explicit FlexuralBeam(const BeamShape& shape = BeamShape());
    QString Kind() const override
    {
        return shape_.centreLoad ? QStringLiteral("centrebeam") : QStringLiteral("beam");
    }
    double ExtensionAt(double) const override { return 0; }
    double ExtensionPerDeformation() const override { return 0; }
    double MaxForce() const;

protected:
    double Envelope(double d) const override;
    double ElasticStiffness() const override;
    double BreakDeformation() const override;

private:
    BeamShape shape_;
};

// A concrete prism in axial tension, gripped at its ends: a rise to the tensile
// strength over a few hundredths of a millimetre and a brittle break. Both
// extensometers read the deformation over their gauge length.
struct TensionShape {
    double width = 100;         // mm
    double depth = 100;         // mm
    double length = 550;        // mm between the grips
    double gaugeLength = 150;   // mm
    double strength = 2.5;      // MPa
    double modulus = 30000;     // MPa, initial tangent / 2
    double breakRatio = 1.05;   // deformation at the break / deformation at the peak
};

class TensionPrism : public EnvelopeSpecimen {
public:
    explicit TensionPrism(const TensionShape& shape = TensionShape());
    QString Kind() const override { return QStringLiteral("tension"); }
    double ExtensionAt(double d) const override { return std::max(0.0, d) * ExtensionPerDeformation(); }
    double ExtensionPerDeformation() const override { return shape_.gaugeLength / shape_.length; }
    double MaxForce() const { return shape_.strength * shape_.width * shape_.depth; }

protected:
    double Envelope(double d) const override;
    double ElasticStiffness() const override;
    double BreakDeformation() const override;

private:
    double PeakDeformation() const { return shape_.strength / shape_.modulus * shape_.length; }
    TensionShape shape_;
};

// The specimen kinds MakeSpecimen knows, for messages.
inline constexpr const char* kSpecimenKinds =
    "steel, cube, mortar, brick, cylinder, split, beam, centrebeam, tension, bolt, joint, prism, metalc, "
    "castiron, cover, creep (each block or beam also as KIND:STRENGTH or KIND:STRENGTH:SIZE) or none";

// A kind of kSpecimenKinds ("none": nullptr, a free piston).
std::unique_ptr<Specimen> MakeSpecimen(const QString& kind, bool* known = nullptr);

} // namespace xovsim
