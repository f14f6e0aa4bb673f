// The tensile results on synthetic curves with seeded measurement noise on the force:
// each value agrees, after rounding to the usual reporting intervals, with the value
// read off the noise-free curve by hand; the tensile strength with the largest force
// measured, which a small noise leaves at the noise-free value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "main/results/generic_tensile.h"
#include "main/results/tensile/recording_chart.h"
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
                // Rm is the largest force measured over the area: the noise lifts it,
                // by up to 1 % here, which the smoothing must not take back.
                double measured = 0;
                for (const auto& p : c.load)
                    measured = std::max(measured, double(p.x));
                check("Rm", num("抗拉强度"), measured / kArea, 5);
                if (noise <= 0.003)
                    check("Rm", num("抗拉强度"), k.want.Rm, 5);
                if (k.want.Agt > 0) {
                    check("Agt", num("最大力总延伸率"), k.want.Agt, 0.1);
                    check("Ag", num("最大力塑性延伸") / 200 * 100, k.want.Ag, 0.1);
                }
            }
}

} // namespace

namespace {

// A clean hot-rolled bar of 16 mm (201.06 mm²) as the controller link samples it: the
// controller refreshes its values every 0.1 s (frame j) and the program reads one
// frame per 0.1 s of its own clock, sometimes the same frame twice and then, catching
// up, skipping one. Elastic at 2.97 MPa per frame up to 450 MPa, an instant drop to a
// transient trough of 428 MPa, a plateau rippling between troughs near 434 MPa and
// peaks near 438 MPa up to 1.5 %, hardening to 610 MPa at 12 %, the fall to the break.
struct FrameCurve {
    static constexpr double kArea = M_PI * 8 * 8;
    static constexpr double kDs = 2.97;               // MPa per frame, elastic
    static constexpr double kDe = kDs / kE;           // % per frame while yielding
    static constexpr double kEH = 450 / kE;           // % where the upper yield drops
    static constexpr int kLastElastic = int(450 / kDs); // frame 151: 448.47 MPa
    static constexpr double kPlateauEnd = 1.5;

    // Strain (%) of frame j: the yield rate up to the plateau's end, ten times it after.
    static double Strain(int j)
    {
        const int jEnd = int(kPlateauEnd / kDe);
        return j <= jEnd ? j * kDe : jEnd * kDe + (j - jEnd) * 10 * kDe;
    }
    static double Stress(int j)
    {
        const double e = Strain(j);
        if (e <= kEH)
            return kE * e;
        if (j == kLastElastic + 1)
            return 428; // the transient trough right after the drop
        if (e <= kPlateauEnd) {
            // Troughs of 434 + 0.3 · (a slow swell), one every 40 frames.
            const double phase = (j - kLastElastic - 2) / 40.0;
            return 434 + 0.15 * (1 + std::cos(phase * 0.7)) + 4 * std::pow(std::sin(M_PI * phase), 2);
        }
        if (e <= kAgt) {
            const double t = (e - kPlateauEnd) / (kAgt - kPlateauEnd);
            return 438 + (610 - 438) * (1 - (1 - t) * (1 - t));
        }
        return 610 - 200 * std::pow((e - kAgt) / 3, 2);
    }
};

// The program's samples: frame read, clock time (0.1 s ± 4 ms) and force with uniform
// load noise of ±`noise` N; the deformation is the frame's own, read with its force.
TensileCurves PolledBar(double noise, std::vector<int>* frames = nullptr)
{
    std::mt19937 rng(4711);
    std::uniform_real_distribution<double> u(-1, 1);
    TensileCurves c;
    int j = 0;
    for (int k = 0; FrameCurve::Strain(j) <= kAgt + 3; ++k) {
        const bool again = k > 1 && u(rng) > 0.8; // one read in ten repeats its frame
        j = again ? j : k;
        if (frames)
            frames->push_back(j);
        const double f = FrameCurve::Stress(j) * FrameCurve::kArea + noise * u(rng);
        c.load.push_back({Single(f), Single(0.1 * k + 0.004 * u(rng))});
        c.stress.push_back({Single(f / FrameCurve::kArea), Single(FrameCurve::Strain(j))});
        c.posi.push_back(Single(FrameCurve::Strain(j) * 2));
    }
    return c;
}

// GB/T 228.1: without load noise the upper yield is the highest force before the first
// drop and the lower yield the lowest force of the plateau, the transient trough
// disregarded; both as measured. The polling jitter (frames read twice, one skipped)
// is no noise. With load noise, neither point may move by more than the noise's spread.
TEST(NoisyCurves, ASharpUpperYieldIsTheMeasuredPointUnderPollingJitter)
{
    for (double noise : {0.0, 30.0, 300.0}) {
        SCOPED_TRACE("load noise ±" + std::to_string(noise) + " N");
        std::vector<int> frames;
        const TensileCurves c = PolledBar(noise, &frames);
        // By hand, from the samples: the highest before the drop, the lowest of the
        // plateau after the transient trough.
        double feH = 0, feL = 1e12;
        int repeats = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            const int j = frames[i];
            repeats += i > 0 && frames[i] == frames[i - 1];
            if (j <= FrameCurve::kLastElastic)
                feH = std::max(feH, double(c.load[i].x));
            else if (j > FrameCurve::kLastElastic + 1 && FrameCurve::Strain(j) <= FrameCurve::kPlateauEnd)
                feL = std::min(feL, double(c.load[i].x));
        }
        ASSERT_GT(repeats, 20) << "the sampling repeats frames";
        // Frame 151 (448.47 MPa) or, where the link skipped it, frame 150.
        ASSERT_NEAR(feH / FrameCurve::kArea, 447, 1.6 + noise / FrameCurve::kArea);
        ASSERT_NEAR(feL / FrameCurve::kArea, 434, 0.2 + noise / FrameCurve::kArea);

        TensileSettings s;
        s.area = FrameCurve::kArea;
        s.parallel = 200;
        s.Line1 = 30;
        s.Line2 = 50;
        s.yield.area = FrameCurve::kArea;
        s.yield.FeStart = 65; // the rebar type's window
        s.yield.FeEnd = 85;
        ResultList out;
        CalcTensileValues(c, s, out);
        auto kN = [&](const char* name) {
            const ResultValue* v = out.Find(name);
            return v && v->determined ? plat::StrToFloatDef(v->value, -1) * 1000 : -1.0;
        };
        if (noise == 0) {
            EXPECT_NEAR(kN("上屈服力"), feH, feH * 1e-6);
            EXPECT_NEAR(kN("下屈服力"), feL, feL * 1e-6);
            EXPECT_NEAR(plat::StrToFloatDef(out.Find("上屈服强度")->value, -1), feH / FrameCurve::kArea, 1e-3);
        } else {
            EXPECT_LE(std::fabs(kN("上屈服力") - feH), 2 * noise) << kN("上屈服力") << " for " << feH;
            EXPECT_LE(std::fabs(kN("下屈服力") - feL), 2 * noise) << kN("下屈服力") << " for " << feL;
        }
        // The lower yield strength rounds to the plateau's 435 MPa either way.
        EXPECT_EQ(std::round(plat::StrToFloatDef(out.Find("下屈服强度")->value, -1) / 5) * 5, 435);
    }
}

// A 20 mm bar (314.16 mm², Fm near 175.6 kN) whose load noise of ±300 N alternates,
// except around the top, where it lifts the points the smoothing weighs up and lowers
// those it weighs down: the smoothed top then stands above every load measured. The
// maximum force, its strength and their mark stay on the highest load measured.
TEST(NoisyCurves, TheMaximumForceIsTheLargestLoadMeasured)
{
    constexpr double kBar = M_PI * 100, kNoise = 300;
    const auto curve =
        YieldingCurve(0.22, {{0.26, 395}, {0.34, 414}, {0.45, 410}, {0.56, 415}, {0.70, 406}, {0.85, 413},
                             {1.12, 409}});
    TensileCurves c;
    int top = 0;
    for (int i = 0; i * kStep <= 15 + 1e-9; ++i) {
        const double e = i * kStep;
        const double f = curve(e) * kBar + (i % 2 ? kNoise : -kNoise);
        c.load.push_back({Single(f), Single(i * 0.01)});
        c.stress.push_back({Single(f / kBar), Single(e)});
        c.posi.push_back(Single(e * 2));
        if (curve(e) > curve(top * kStep))
            top = i;
    }
    // The window the engine smooths this curve over, and where its weights turn negative.
    const int h = NoiseSmoothHalfWidth(EstimateForceNoiseBand(c, top), curve(top * kStep) * kBar);
    ASSERT_GE(h, 4);
    const double turn = std::sqrt((3.0 * h * h + 3 * h - 1) / 5);
    for (int k = -h; k <= h; ++k) {
        const double f = curve((top + k) * kStep) * kBar + (std::abs(k) <= turn ? kNoise : -kNoise);
        c.load[size_t(top + k)].x = Single(f);
        c.stress[size_t(top + k)].x = Single(f / kBar);
    }
    Single measured = 0;
    int at = 0;
    for (int i = 0; i < c.Size(); ++i)
        if (c.load[i].x > measured) {
            measured = c.load[i].x;
            at = i;
        }
    Single smoothedTop = 0;
    for (const auto& p : SmoothedForNoise(c, h).load)
        smoothedTop = std::max(smoothedTop, p.x);
    ASSERT_GT(smoothedTop, measured) << "the smoothed top overshoots what was measured";

    TensileSettings s;
    s.area = kBar;
    s.parallel = 200;
    s.yield.area = kBar;
    s.yield.FeStart = 65;
    s.yield.FeEnd = 85;
    ResultList out;
    RecordingChart chart;
    const TensileOutcome o = CalcTensileValues(c, s, out, {{}, {&chart, 1}});
    EXPECT_EQ(o.maxLoad, measured);
    // The force-time chart marks Fm on that load, at its time.
    int fmMarks = 0;
    for (const RecordedMark& m : chart.charts[1].marks)
        if (m.label == "Fm") {
            ++fmMarks;
            EXPECT_EQ(Single(m.y), measured);
            EXPECT_DOUBLE_EQ(m.x, double(c.load[size_t(at)].y));
        }
    EXPECT_EQ(fmMarks, 1);
    auto text = [&](const char* name, bool index) {
        const ResultValue* v = out.Find(name);
        return v ? (index ? v->index : v->value).toStdString() : std::string("none");
    };
    EXPECT_EQ(text("最大力", false), plat::SingleToStr(Single(double(measured) / 1000)).toStdString());
    EXPECT_EQ(text("最大力", true), std::to_string(at));
    EXPECT_EQ(text("抗拉强度", false), plat::SingleToStr(Single(measured / kBar)).toStdString());
    EXPECT_EQ(text("抗拉强度", true), std::to_string(at));
    // The smoothing still places the yield: the plateau's 406 MPa, the upper 449 MPa.
    EXPECT_EQ(Round(plat::StrToFloatDef(out.Find("下屈服强度")->value, -1), 5), 405);
    EXPECT_EQ(Round(plat::StrToFloatDef(out.Find("上屈服强度")->value, -1), 5), 450);
}

} // namespace
