// Specimens of a chosen strength, for groups whose specimens differ: "cube:STRENGTH",
// "mortar:STRENGTH" (compressive strength in MPa) and "beam:STRENGTH" (flexural
// strength in MPa), each otherwise the standard specimen of its kind.
#pragma once

#include <memory>
#include <QString>

namespace xovsim {

class Specimen;

// nullptr when the text is not KIND:STRENGTH with a known kind and a positive strength.
std::unique_ptr<Specimen> MakeGradedSpecimen(const QString& kindAndStrength);

} // namespace xovsim
