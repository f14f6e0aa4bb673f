#include "sim/simgraded.h"

#include <QStringList>

#include "sim/simpiece.h"

namespace xovsim {

std::unique_ptr<Specimen> MakeGradedSpecimen(const QString& text)
{
    const QStringList parts = text.trimmed().toLower().split(QLatin1Char(':'));
    if (parts.size() != 2)
        return nullptr;
    bool ok = false;
    const double strength = parts[1].toDouble(&ok);
    if (!ok || !(strength > 0))
        return nullptr;
    if (parts[0] == QLatin1String("cube") || parts[0] == QLatin1String("mortar")) {
        BlockShape s = parts[0] == QLatin1String("cube") ? BlockShape() : MortarPrismShape();
        s.strength = strength;
        return std::make_unique<CompressionBlock>(s);
    }
    if (parts[0] == QLatin1String("beam")) {
        BeamShape s;
        s.flexStrength = strength;
        return std::make_unique<FlexuralBeam>(s);
    }
    return nullptr;
}

} // namespace xovsim
