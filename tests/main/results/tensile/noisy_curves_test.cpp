// The tensile results on synthetic curves with seeded measurement noise on the force:
// each value agrees, after rounding to the usual reporting intervals, with the value
// read off the noise-free curve by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "main/results/generic_tensile.h"
#include "platform/numtext.h"

namespace {

constexpr double kE = 2000;       // MPa per % of extension (200 GPa)
constexpr double kStep = 0.0005;  // % of extension per stored point
constexpr double kArea = 100;     // mm²: force in N = stress × 100
constexpr double kRm = 559, kAgt = 11.99;

struct Knot {
    double e, s;
};

// Elastic line, a rounded upper yield peak 9 MPa above the line's end at `e1`, then
// cosine steps through the knots (each a peak or trough), hardening from the last
// knot to Rm at Agt (symmetric top, `flat` % wide), and beyond it down to 15 %.
std::function<double(double)> YieldingCurve(double e1, std::vector<Knot> knots, double flat = 0)
{
    const double d = 2 * 9 / kE, c = 9 / (d * d), eP = e1 + d, sP = kE * e1 + 9;
    knots.insert(knots.begin(), {eP, sP});
    return [=](double e) {
        if (e <= e1)
            return kE * e;
        if (e <= eP)
            return sP - c * (e - eP) * (e - eP);
        for (size_t k = 0; k + 1 < knots.size(); ++k)
            if (e <= knots[k + 1].e) {
                const double t = (e - knots[k].e) / (knots[k + 1].e - knots[k].e);
                return knots[k].s + (knots[k + 1].s - knots[k].s) * (1 - std::cos(M_PI * t)) / 2;
            }
        const Knot& last = knots.back();
        const double top = kAgt - flat / 2, half = top - last.e;
        if (e <= top)
            return kRm - (kRm - last.s) * std::pow((top - e) / half, 2);
        if (e <= top + flat)
            return kRm;
        return kRm - (kRm - last.s) * std::pow((e - top - flat) / half, 2);
    };
}

// Ramberg–Osgood: e = s / E + 0.2 (s / Rp0.2)^12, so Rp0.2 is exact.
constexpr double kRp = 499;
double RambergOsgood(double e)
{
    double lo = 0, hi = 2000;
    for (int k = 0; k < 60; ++k) {
        const double s = (lo + hi) / 2;
        (s / kE + 0.2 * std::pow(s / kRp, 12) < e ? lo : hi) = s;
    }
    return (lo + hi) / 2;
}

// Points every kStep % up to `eEnd`, 0.01 s apart; uniform force noise of ±`noise`
// (fraction of Fm), seeded; stress = force / area; position over 200 mm.
TensileCurves Sample(const std::function<double(double)>& stress, double eEnd, double fm, double noise)
{
    std::mt19937 rng(1729);
    std::uniform_real_distribution<double> u(-1, 1);
    TensileCurves c;
    for (int i = 0; i * kStep <= eEnd + 1e-9; ++i) {
        const double e = i * kStep;
        const double f = stress(e) * kArea + noise * fm * kArea * u(rng);
        c.load.push_back({Single(f), Single(i * 0.01)});
        c.stress.push_back({Single(f / kArea), Single(e)});
        c.posi.push_back(Single(e * 2));
    }
    return c;
}

double Round(double v, double interval)
{
    return std::round(v / interval) * interval;
}

struct Expected {
    double ReH = -1, ReL = -1, Ae = -1, Rp = -1, Rm = -1, Agt = -1, Ag = -1;
};

struct Case {
    const char* what;
    std::function<double(double)> curve;
    double eEnd, fm;
    Expected want;
};

TEST(NoisyCurves, ResultsAgreeWithTheNoiseFreeCurveAfterRounding)
{
    // Upper yield 449 at 0.229 %, transient trough 395, plateau troughs 410, 406
    // (lowest), 409 and the start of hardening at 1.12 %: Ae = 0.891 %.
    const auto discontinuous =
        YieldingCurve(0.22, {{0.26, 395}, {0.34, 414}, {0.45, 410}, {0.56, 415}, {0.70, 406}, {0.85, 413},
                             {1.12, 409}});
    // A long plateau of several peaks and troughs after the upper yield; the lowest
    // trough after the first (transient) one is 416; hardening from 1.62 %.
    const auto plateau = YieldingCurve(
        0.22, {{0.27, 421}, {0.36, 430}, {0.48, 418}, {0.60, 428}, {0.74, 416}, {0.90, 427}, {1.05, 419},
               {1.25, 429}, {1.62, 420}});
    // The same as the first with a flat top 2 % wide around Agt.
    const auto flatTop =
        YieldingCurve(0.22, {{0.26, 395}, {0.34, 414}, {0.45, 410}, {0.56, 415}, {0.70, 406}, {0.85, 413},
                             {1.12, 409}},
                      2);
    const double ag = kAgt - kRm / kE;
    const Case cases[] = {
        {"discontinuous", discontinuous, 15, kRm, {449, 406, 1.12 - 0.229, -1, kRm, kAgt, ag}},
        {"plateau", plateau, 15, kRm, {449, 416, 1.62 - 0.229, -1, kRm, kAgt, ag}},
        {"flat top", flatTop, 15, kRm, {449, 406, 1.12 - 0.229, -1, kRm, kAgt, ag}},
        // Continuous yielding up to 1.75 % (Rm 588.8 MPa), where it breaks: no upper yield, the lower
        // from Rp0.2 (the type's stand-in).
        {"continuous", RambergOsgood, 1.75, RambergOsgood(1.75), {-1, kRp, -1, kRp, RambergOsgood(1.75), -1, -1}},
    };
    // The yield window of the rebar type (65 to 85 % of Fm) and the default one.
    const std::pair<double, double> windows[] = {{65, 85}, {0, 100}};
    for (const Case& k : cases)
        for (double noise : {0.0, 0.001, 0.003, 0.01})
            for (const auto& [feStart, feEnd] : windows) {
                SCOPED_TRACE(std::string(k.what) + ", noise ±" + std::to_string(noise * 100) + " % of Fm, window "
                             + std::to_string(feStart) + " to " + std::to_string(feEnd));
                const TensileCurves c = Sample(k.curve, k.eEnd, k.fm, noise);
                TensileSettings s;
                s.area = 100;
                s.parallel = 200;
                s.yield.area = 100;
                s.yield.FeStart = feStart;
                s.yield.FeEnd = feEnd;
                ResultList out;
                const TensileOutcome o = CalcTensileValues(c, s, out);
                auto num = [&](const char* name) {
                    const ResultValue* v = out.Find(name);
                    return v && v->determined ? plat::StrToFloatDef(v->value, -999) : -1.0;
                };
                auto check = [&](const char* name, double got, double want, double interval) {
                    EXPECT_EQ(Round(got, interval), Round(want, interval)) << name << " " << got << " for " << want;
                };
                EXPECT_NEAR(o.modulus.k, kE, kE * 0.01);
                check("ReH", num("上屈服强度"), k.want.ReH, 5);
                check("ReL", num("下屈服强度"), k.want.ReL, 5);
                check("Ae", num("屈服点延伸率"), k.want.Ae, 0.5);
                if (k.want.Rp > 0)
                    check("Rp0.2", num("规定塑性延伸强度"), k.want.Rp, 5);
                check("Rm", num("抗拉强度"), k.want.Rm, 5);
                if (k.want.Agt > 0) {
                    check("Agt", num("最大力总延伸率"), k.want.Agt, 0.1);
                    check("Ag", num("最大力塑性延伸") / 200 * 100, k.want.Ag, 0.1);
                }
            }
}

} // namespace
