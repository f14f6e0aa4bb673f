// What xovsim served, read from its frame log: the samples of the load, position and
// extensometer that each read reply carried ("SAMPLE t= load= posi= extn= extn2="), grouped
// by the specimen that was in the machine ("EVENT specimen KIND in"). End-to-end
// tests compare what the program stored with these, not with the specimen model: on a
// loaded machine the program is served fewer samples and a brittle peak may fall
// between two of them.
#pragma once

#include <vector>
#include <QString>

struct ServedSample {
    double t = 0;    // model time, s
    double load = 0; // kN
    double posi = 0; // mm
    double extn = 0; // mm, extensometer 1
    double extn2 = 0; // mm, extensometer 2 (its own calibration: its codes round apart)
};

struct ServedSpecimen {
    QString kind;
    std::vector<ServedSample> samples;
    // The largest load served while the specimen was in (kN); 0 without samples.
    double LargestLoad() const;
};

// The marks of a tensile curve as served, loads in kN less `zero` (the program's load
// zero): the largest load, the largest before the load first fell by `fall` (the
// upper yield) and the lowest after that fall until the load rose past that peak
// again (the lower yield). `found` when the load fell and rose again.
// `lowerPastFirstTrough` is the lowest of that stretch once the load has risen out of
// its first trough (by ten times the load noise): GB/T 228.1 disregards the initial
// transient of the yield, so where the plateau has several troughs the lower yield
// may be read past the first one; with one trough it is `lower`.
struct ServedYield {
    double top = 0, upper = 0, lower = 0, lowerPastFirstTrough = 0;
    bool found = false;
};
ServedYield ServedTensileMarks(const ServedSpecimen& specimen, double zero, double fall);
// Whether a stored lower yield rounds (to `step`, within `band`) from the served
// lower yield times `perKN` (1 for kN, 1000 / area for MPa), with or without the
// plateau's first trough.
bool LowerYieldRoundsTo(const QString& stored, const ServedYield& y, double perKN, double step, double band);

// The specimens of the log in the order they were put in; samples served before the
// first one go to a specimen of kind "". Read from byte `from` on (a line start);
// `end`, when given, gets the size read up to.
std::vector<ServedSpecimen> ReadServedSpecimens(const QString& simLog, qint64 from = 0, qint64* end = nullptr);

// The served samples a stored curve was taken from: for each stored load (N, relative
// to the program's load zero `zero` in kN), the first sample served at or after the
// one matched before whose load is that load to within single precision. Empty when
// a stored load matches none: the curve holds a value that was never served.
std::vector<ServedSample> ServedOfStoredLoads(const std::vector<double>& storedN, const ServedSpecimen& specimen,
                                              double zero);

// Whether the number `stored` is `value` rounded half up to a multiple of `step`
// (0.01, 0.1, 1, 5, ...). The program computes in single precision: where a value
// within a few parts in ten million of `value` rounds otherwise (near a half step,
// or with a step finer than that precision), that rounding is accepted too. A result
// the program reads off a noisy curve may stand up to the noise band `band` from the
// sample (GB/T 228.1 lets a smoothed peak move within the noise): the rounding of
// any value within `band` of `value` is accepted then. Nothing else is let through.
bool RoundsTo(const QString& stored, double value, double step, double band = 0);

// The load noise of xovsim's measured load (kN), its default: ±30 N.
inline constexpr double kServedLoadNoise = 0.03;
