// Specimens in the simulated machine. A specimen answers the force it holds at a
// deformation (mm of piston travel since it was installed) and follows the
// deformation it has reached: plastic deformation stays when the load comes off,
// and a break is final.
#pragma once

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

// A concrete cube in compression: a small gap before the platen touches, a rising
// parabola to the strength, a short descent and the crush.
struct ConcreteCubeShape {
    double side = 100;          // mm
    double strength = 25;       // MPa
    double peakStrain = 0.002;
    double crushStrain = 0.0035;
    double residualRatio = 0.85; // stress at the crush / strength
    double gap = 0.5;           // mm of travel before contact
};

class ConcreteCube : public EnvelopeSpecimen {
public:
    explicit ConcreteCube(const ConcreteCubeShape& shape = ConcreteCubeShape());
    QString Kind() const override { return QStringLiteral("cube"); }
    double ExtensionAt(double) const override { return 0; }
    double ExtensionPerDeformation() const override { return 0; }
    double MaxForce() const;

protected:
    double Envelope(double d) const override;
    double ElasticStiffness() const override;
    double BreakDeformation() const override;

private:
    ConcreteCubeShape shape_;
};

// "steel", "cube" or "none" (nullptr: a free piston).
std::unique_ptr<Specimen> MakeSpecimen(const QString& kind, bool* known = nullptr);

} // namespace xovsim
