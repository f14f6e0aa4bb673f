// Blocks, beams and prisms of a chosen strength and size, for groups whose specimens
// differ and for the specimen a test type's group names:
//   KIND                     the kind's standard specimen
//   KIND:STRENGTH            of that strength (MPa), otherwise standard
//   KIND:STRENGTH:SIZE       of that strength and size (mm, numbers joined by "*" or "x")
// The kinds and what their strength and size mean:
//   cube        concrete block in compression; compressive strength; W*D*H, a missing
//               height equals the width (standard: 100 mm cube, 25 MPa)
//   mortar      mortar block in compression, as cube (standard: 40 mm half prism, 40 MPa)
//   brick       brick specimen in compression, as cube (standard: 115 × 110 mm, 10 MPa)
//   cylinder    cylinder in compression; compressive strength; D*H (standard: Φ150 × 300
//               mm, 10 MPa, 0.5 mm below the platen)
//   split       block or cylinder split along a plane A*B (a·b of a cube, d·l of a
//               cylinder); splitting strength 2·F / (π·A·B) (standard: 150 mm cube, 3 MPa)
//   beam        beam under third-point loading; flexural strength F·L / (b·h²);
//               B*H*SPAN (standard: 150 × 150 mm on 450 mm, 4.5 MPa)
//   centrebeam  beam or prism under one load at midspan; strength 3·F·L / (2·b·h²);
//               B*H*SPAN (standard: 40 × 40 mm mortar prism on 100 mm, 7 MPa)
//   tension     concrete prism in axial tension; tensile strength; B*D*LENGTH
//               (standard: 100 × 100 × 550 mm, 2.5 MPa)
#pragma once

#include <memory>
#include <QString>

namespace xovsim {

class Specimen;

// nullptr when the text is none of the above, a strength is not positive or a size
// has no usable numbers.
std::unique_ptr<Specimen> MakeGradedSpecimen(const QString& text);
// The strength of a kind's standard specimen (MPa); 0 for another kind.
double StandardStrength(const QString& kind);

} // namespace xovsim
