// The fastest any control mode of a testing machine this program drives can run, and
// the largest cross-section a specimen in it can have. The installation holds no rate
// limits of its own (its controller parameters bound the force, the stroke and the
// extensometer's range, not how fast they are run through), so these are bounds that
// a hydraulic machine of 2000 kN and a 300 mm stroke cannot reach: a value beyond them
// is a typing or transfer fault, never a test. Plain C++, no Qt: the machine-control
// library uses them too.
#pragma once

namespace bounds {
// Step speeds in the unit of their control mode.
inline constexpr double StressRate = 2000;       // MPa/s: the strongest steel to its break in a second
inline constexpr double ForceRate = 2000;        // kN/s: the whole capacity in a second
inline constexpr double DisplacementRate = 600;  // mm/min: the whole stroke in 30 s
inline constexpr double ExtensometerRate = 600;  // mm/min: no faster than the piston
inline constexpr double StrainRate = 1;          // 1/s: 600 mm/min over a 10 mm parallel length

// What the controller's rate registers may receive: load in kN/s, displacement and
// extensometer in mm/s.
inline constexpr double LoadRateRegister = ForceRate;
inline constexpr double PosiRateRegister = DisplacementRate / 60;
inline constexpr double ExtnRateRegister = ExtensometerRate / 60;

// Cross-section in mm²: one square metre, more than the test space of such a machine
// holds (a 300 mm concrete cube is 90,000 mm²).
inline constexpr double Area = 1e6;
// The smallest area the group keeps: areas are stored with three decimals.
inline constexpr double MinArea = 0.001;

// One size of a cross-section (diameter, width, thickness) in mm: a metre across
// fills the whole test space; a tenth of a millimetre is finer than any wire or sheet
// gripped here, and a round bar of it still has an area in three decimals.
inline constexpr double SpecimenSize = 1000;
inline constexpr double MinSpecimenSize = 0.1;
} // namespace bounds
