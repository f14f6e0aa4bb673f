// Hand-made curves with known answers for the tensile tests.
#pragma once

#include <initializer_list>

#include "main/results/tensile_engine.h"

// Forces in kN at 0.1 s apart; stress = force / area (area in mm²), extension
// 0.1 % per point, position 0.2 mm per point.
inline TensileCurves ForceCurve(std::initializer_list<double> kN, double area = 100)
{
    TensileCurves c;
    int i = 0;
    for (double f : kN) {
        c.load.push_back({Single(f * 1000), Single(i * 0.1)});
        c.stress.push_back({Single(f * 1000 / area), Single(i * 0.1)});
        c.posi.push_back(Single(i * 0.2));
        ++i;
    }
    return c;
}

// Continuous yielding: a modulus line of 2000 MPa per % (200 GPa) up to 400 MPa at
// 0.2 %, then hardening of 50 MPa per %: stress = 400 + 50 (e - 0.2), points every
// 0.02 % up to 2.00 % (index 100, the maximum, 490 MPa), then the break: 300 MPa at
// 2.02 % and 50 MPa at 2.04 %. Area 100 mm², so force = stress × 100 N.
inline TensileCurves ContinuousYieldCurve()
{
    TensileCurves c;
    auto add = [&](double e, double s) {
        const int i = c.Size();
        c.load.push_back({Single(s * 100), Single(i * 0.1)});
        c.stress.push_back({Single(s), Single(e)});
        c.posi.push_back(Single(e * 2)); // mm over a parallel length of 200 mm
    };
    for (int i = 0; i <= 100; ++i) {
        const double e = i * 0.02;
        add(e, e <= 0.2 ? 2000 * e : 400 + 50 * (e - 0.2));
    }
    add(2.02, 300);
    add(2.04, 50);
    return c;
}
