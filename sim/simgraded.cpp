/*
 * Turns a text such as "cube:30:150" into a simulated specimen. MakeGradedSpecimen splits the text
 * at the colons, checks strength and size, then starts from the kind's standard shape and
 * overrides only what the text gives. BlockOf supplies the standard compression shapes to it and
 * to StandardStrength, so both work from the same values.
 */
#include "sim/simgraded.h"

#include <cmath>
#include <vector>
#include <QRegularExpression>
#include <QStringList>

#include "sim/simpiece.h"

namespace xovsim {

namespace {

// The positive numbers of a size text ("150*150*150", "Φ150*300", "40x40"); empty
// when one of them is not a positive number.
std::vector<double> SizeNumbers(QString text)
{
    // Strips whatever stands before the first digit or point, so "φ150*300" gives 150 and 300.
    text.remove(QRegularExpression(QStringLiteral("^[^0-9.]+")));
    std::vector<double> out;
    for (const QString& part : text.split(QRegularExpression(QStringLiteral("[*xX×]")), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double v = part.trimmed().toDouble(&ok);
        // Written as a negation so that NaN is refused too. One bad part voids the whole list,
        // which the caller takes as an error.
        if (!ok || !(v > 0))
            return {};
        out.push_back(v);
    }
    return out;
}

// A square of the same area as a circle of diameter d: the blocks are modelled by
// their loaded area.
double SquareSide(double d)
{
    // A diameter of 150 mm gives a side of about 132.9 mm.
    return std::sqrt(M_PI * d * d / 4);
}

// A kind without a branch here, cube among them, keeps BlockShape's own defaults.
BlockShape BlockOf(const QString& kind)
{
    BlockShape s;
    if (kind == QLatin1String("mortar"))
        return MortarPrismShape();
    if (kind == QLatin1String("brick")) {
        s.kind = kind;
        s.width = s.height = 115;
        s.depth = 110;
        s.strength = 10;
    } else if (kind == QLatin1String("cylinder")) {
        s.kind = kind;
        s.width = s.depth = SquareSide(150);
        s.height = 300;
        s.strength = 10;
        s.gap = 0.5;
    } else if (kind == QLatin1String("split")) {
        // Split along a plane, the peak force is π/2 · strength · plane: a block whose
        // loaded area is the plane and whose strength is π/2 times the splitting one.
        s.kind = kind;
        s.width = s.depth = s.height = 150;
        s.strength = 3;
    }
    return s;
}

} // namespace

double StandardStrength(const QString& kind)
{
    if (kind == QLatin1String("beam"))
        return BeamShape().flexStrength;
    if (kind == QLatin1String("centrebeam"))
        return MortarPrismBendingShape().flexStrength;
    if (kind == QLatin1String("tension"))
        return TensionShape().strength;
    // The kinds are listed because BlockOf returns a default shape for any text; without this test
    // an unknown kind would get the cube's strength instead of 0.
    if (kind == QLatin1String("cube") || kind == QLatin1String("mortar") || kind == QLatin1String("brick")
        || kind == QLatin1String("cylinder") || kind == QLatin1String("split"))
        return BlockOf(kind).strength;
    return 0;
}

std::unique_ptr<Specimen> MakeGradedSpecimen(const QString& text)
{
    // Empty parts are kept, so "cube:" has an empty strength and is refused, not read as the
    // standard cube.
    const QStringList parts = text.trimmed().toLower().split(QLatin1Char(':'));
    if (parts.isEmpty() || parts.size() > 3)
        return nullptr;
    const QString kind = parts[0].trimmed();
    // Zero stands for "no strength given" from here on; a zero in the text itself is refused
    // below.
    double strength = 0;
    if (parts.size() >= 2) {
        bool ok = false;
        strength = parts[1].toDouble(&ok);
        if (!ok || !(strength > 0))
            return nullptr;
    }
    std::vector<double> size;
    if (parts.size() == 3) {
        size = SizeNumbers(parts[2]);
        if (size.empty())
            return nullptr;
    }
    auto dim = [&](size_t i, double def) { return i < size.size() ? size[i] : def; };

    if (kind == QLatin1String("cube") || kind == QLatin1String("mortar") || kind == QLatin1String("brick")) {
        BlockShape s = BlockOf(kind);
        if (strength > 0)
            s.strength = strength;
        // Missing numbers follow the width: "100" is a cube, "100*50" is 100 wide, 50 deep and 100
        // high.
        if (!size.empty()) {
            s.width = size[0];
            s.depth = dim(1, size[0]);
            s.height = dim(2, size[0]);
        }
        return std::make_unique<CompressionBlock>(s);
    }
    if (kind == QLatin1String("cylinder")) {
        BlockShape s = BlockOf(kind);
        if (strength > 0)
            s.strength = strength;
        // The height defaults to twice the diameter: "cylinder:20:100" becomes a block of side
        // 88.6 mm and height 200 mm.
        if (!size.empty()) {
            s.width = s.depth = SquareSide(size[0]);
            s.height = dim(1, 2 * size[0]);
        }
        return std::make_unique<CompressionBlock>(s);
    }
    if (kind == QLatin1String("split")) {
        BlockShape s = BlockOf(kind);
        const double splitting = strength > 0 ? strength : s.strength;
        if (!size.empty()) {
            s.width = size[0];
            s.depth = dim(1, size[0]);
            s.height = size[0];
        }
        // The text gives the splitting strength, the block needs π/2 times it: 3 MPa becomes about
        // 4.71 MPa.
        s.strength = splitting * M_PI / 2;
        return std::make_unique<CompressionBlock>(s);
    }
    if (kind == QLatin1String("beam") || kind == QLatin1String("centrebeam")) {
        BeamShape s = kind == QLatin1String("beam") ? BeamShape() : MortarPrismBendingShape();
        if (strength > 0)
            s.flexStrength = strength;
        if (!size.empty()) {
            s.width = size[0];
            s.height = dim(1, size[0]);
            // A size without a span gets three times the height, for both beam kinds: "beam:5:100"
            // is 100 × 100 mm on 300 mm. The standard span applies only when no size is given.
            s.span = dim(2, 3 * s.height);
        }
        return std::make_unique<FlexuralBeam>(s);
    }
    if (kind == QLatin1String("tension")) {
        TensionShape s;
        if (strength > 0)
            s.strength = strength;
        if (!size.empty()) {
            s.width = size[0];
            s.depth = dim(1, size[0]);
            // Unlike the depth, a missing length keeps the standard value.
            s.length = dim(2, s.length);
        }
        return std::make_unique<TensionPrism>(s);
    }
    return nullptr;
}

} // namespace xovsim
