// Specimens of the hold, cyclic and special tests, each with answers a test can
// check against:
//   "bolt"     proof-load bolt: elastic to 200 kN, then yielding slowly.
//   "joint"    friction joint: elastic to its slip load (120 kN), a sudden slip that
//              drops the load to 85 % of it, then bearing that stays below it.
//   "prism"    concrete prism 100 × 100 × 300 mm (200 kN at 20 MPa).
// (The code-158 cylinder, Φ150 × 300 mm at 10 MPa, is a block of simgraded.h.)
//   "metalc"   low-carbon steel Φ10 × 20 mm in compression: yield plateau near
//              23.6 kN (upper yield 300 MPa), hardening, no fracture.
//   "castiron" cast iron Φ10 × 20 mm in compression: brittle, 47 kN, crushed.
//   "cover"    elastic piece with a residual set: stiffness 200 kN/mm up to 100 kN,
//              50 kN/mm beyond; unloading runs at 200 kN/mm, so a first load of F
//              above 100 kN leaves (F − 100) / 50 − (F − 100) / 200 mm of set.
//   "creep"    a piece that creeps under load: the deformation grows by
//              force / stiffness / 200 every second (stiffness 100 kN/mm).
#pragma once

#include <memory>
#include <QString>

#include "sim/simpiece.h"

namespace xovsim {

// The specimen of that kind, nullptr when the kind is none of the above.
std::unique_ptr<Specimen> MakeModeSpecimen(const QString& kind);
// The specimen the simulator holds for a test code of these tests; "" for others.
QString ModeSpecimenForCode(int testCode);

// The residual set (mm) of the "cover" after a first load to `peakN`.
double CoverResidualSet(double peakN);

} // namespace xovsim
