// Curve searches and Rp/Rt of the tensile result engine on hand-made curves.
#include <gtest/gtest.h>

#include "main/results/tensile_engine.h"
#include "platform/numtext.h"
#include "main/results/tensile/curves.h"

namespace {

TEST(TensileEngine, FindIndexByForceTakesTheNearerNeighbourAndTiesGoEarlier)
{
    const TensileCurves c = ForceCurve({0, 0.010, 0.020, 0.030}); // 0, 10, 20, 30 N
    struct Case {
        double value;
        int index;
    } cases[] = {{14, 1}, {15, 1}, {16, 2}, {35, 0}, {0, 0}, {30, 3}};
    for (const Case& k : cases)
        EXPECT_EQ(FindIndexByForce(c.load, k.value), k.index) << k.value;
    EXPECT_EQ(FindIndexByForce({}, 5), 0);
    // The extension search answers -1 where nothing is reached.
    EXPECT_EQ(FindIndexByExtension(c.stress, 0.25), 2); // extensions 0, 0.1, 0.2, 0.3: tie goes to 0.2
    EXPECT_EQ(FindIndexByExtension(c.stress, 5), -1);
    EXPECT_EQ(FindIndexByExtension(c.stress, 0), -1);
}

TEST(TensileEngine, OffsetLineMeetsTheCurveWhereItCrossesIt)
{
    const TensileCurves c = ContinuousYieldCurve();
    // Offset 0.2 %, slope 2000: the line (e - 0.2) × 2000 passes under the curve at
    // 0.40 % (400 < 410) and over it at 0.42 % (440 > 411). By hand, on the hardening
    // line 400 + 50 (e - 0.2): 2000 x = 400 + 50 x at x = 0.205128, the crossing at
    // 0.405128 % and 410.2564 MPa. Of the two samples 411 is nearer the line value
    // 440 than 410, so the mark is the point at 0.42 % (index 21).
    OffsetCrossing x = FindOffsetLineCrossing(c.stress, 100, 6, 0.2, 2000);
    EXPECT_EQ(x.index, 21);
    EXPECT_NEAR(x.stress, 410.2564, 1e-4);
    EXPECT_NEAR(x.extension, 0.405128, 1e-6);
    EXPECT_EQ(FindOffsetLineIntersection(c.stress, 100, 6, 0.2, 2000), 21);
    EXPECT_FALSE(FindOffsetLineCrossing(c.stress, 100, 6, 0.2, 0).Found());
    EXPECT_EQ(FindOffsetLineIntersection(c.stress, 100, 6, 0.2, -2000), -1);
    // A line that never rises above the curve inside the range finds nothing.
    EXPECT_FALSE(FindOffsetLineCrossing(c.stress, 100, 6, 5.0, 2000).Found());
    // A sparse curve (stress over extension %, a fast run) that steps from 301 MPa at
    // 0.19 %, short of the offset (the curve 321 above the line), to 305 MPa at
    // 0.40 %, where the line is already at 400 (95 under it): the crossing lies
    // 321 / 416 of the way, at 301 + 4 × 0.771635 = 304.0865 MPa and 0.352043 %, not
    // at either sample; 305 is nearer 400 than 301 (index 5).
    const Tarr2 sparse = {{0, 0}, {100, 0.05f}, {200, 0.1f}, {300, 0.15f}, {301, 0.19f}, {305, 0.4f}, {310, 0.6f}, {312, 0.8f}};
    x = FindOffsetLineCrossing(sparse, 6, 3, 0.2, 2000);
    EXPECT_EQ(x.index, 5);
    EXPECT_NEAR(x.stress, 304.0865, 1e-4);
    EXPECT_NEAR(x.extension, 0.352043, 1e-5);
    // Its line laid further right crosses between the two points past the offset:
    // 0.40 % 205 over it (305 − 100), 0.60 % 190 under it (500 − 310); 205 / 395 of
    // the way, 307.595 MPa at 0.50380 %.
    x = FindOffsetLineCrossing(sparse, 0, 3, 0.35, 2000);
    EXPECT_EQ(x.index, 6);
    EXPECT_NEAR(x.stress, 307.5949, 1e-4);
    EXPECT_NEAR(x.extension, 0.503797, 1e-5);
}

TEST(TensileEngine, TotalExtensionIsReadWhereTheCurveCrossesIt)
{
    // The sparse curve above: 0.5 % lies halfway between (0.4 %, 305) and (0.6 %, 310),
    // 307.5 MPa, not either sample; the mark is the nearer point, a tie going to the
    // earlier (index 5). 0.45 %: a quarter of the way, 306.25 MPa, point 5.
    const Tarr2 sparse = {{0, 0}, {100, 0.05f}, {200, 0.1f}, {300, 0.15f}, {301, 0.19f}, {305, 0.4f}, {310, 0.6f}, {312, 0.8f}};
    const struct {
        double extension;
        int index;
        double stress;
    } cases[] = {{0.5, 5, 307.5}, {0.45, 5, 306.25}, {0.55, 6, 308.75}, {0.6, 6, 310}, {0.7, 6, 311}};
    for (const auto& k : cases) {
        const OffsetCrossing x = FindExtensionCrossing(sparse, k.extension);
        EXPECT_EQ(x.index, k.index) << k.extension;
        EXPECT_NEAR(x.stress, k.stress, 1e-3) << k.extension;
    }
    // Never reached, or no extension asked: nothing.
    EXPECT_FALSE(FindExtensionCrossing(sparse, 0.9).Found());
    EXPECT_FALSE(FindExtensionCrossing(sparse, 0).Found());
    // Rt0.5 of a run whose curve is that sparse: the crossing, with LoadDigit decimals.
    ResultList out;
    CalcRpRt(sparse, {0.1, 200}, 2000, 7, 3, RpRtSettings{}, out);
    ASSERT_NE(out.Find("规定总延伸强度"), nullptr);
    EXPECT_EQ(out.Find("规定总延伸强度")->value, "307.50");
    EXPECT_EQ(out.Find("规定总延伸强度")->index, "5");
}

TEST(TensileEngine, ModulusSegmentLiesStrictlyInsideTheBand)
{
    const TensileCurves c = ContinuousYieldCurve();
    // Elastic secants are 200 GPa: found inside 200 ± 5, not inside the default 0 ± 5.
    EXPECT_EQ(FindModulusSegment(c.stress, 3, 1, 200, 5), std::make_pair(3, 4));
    EXPECT_EQ(FindModulusSegment(c.stress, 5, 0, 200, 5), std::make_pair(4, 5));
    EXPECT_EQ(FindModulusSegment(c.stress, 3, 1, 0, 5), std::make_pair(0, 0));
    // Point 0 has no positive extension: no search from it.
    EXPECT_EQ(FindModulusSegment(c.stress, 0, 1, 200, 5), std::make_pair(0, 0));
}

TEST(TensileEngine, RpRtAndPlasticExtensionAtMaximumForceFromTheModulusLine)
{
    const TensileCurves c = ContinuousYieldCurve();
    ResultList out;
    RpRtSettings s; // Rp0.2 and Rt0.5
    // Start point (0.12 %, 240 MPa) on a line of 2000 MPa per %: e0 = 0.
    const double e0 = CalcRpRt(c.stress, {c.stress[6].y, c.stress[6].x}, 2000, 100, 6, s, out);
    EXPECT_NEAR(e0, 0, 1e-6);
    ASSERT_NE(out.Find("规定塑性延伸强度"), nullptr);
    // The crossing of OffsetLineMeetsTheCurve..., not the sample beside it (411).
    EXPECT_NEAR(plat::StrToFloatDef(out.Find("规定塑性延伸强度")->value, 0), 410.2564, 1e-3);
    EXPECT_EQ(out.Find("规定塑性延伸强度")->index, "21");
    EXPECT_EQ(RpText, out.Find("规定塑性延伸强度")->value);
    // Rt0.5: the point at 0.50 %, 400 + 50 × 0.3 = 415 MPa, with LoadDigit decimals.
    EXPECT_EQ(out.Find("规定总延伸强度")->value, "415.00");
    EXPECT_EQ(out.Find("规定总延伸强度")->index, "25");
    // Ag = 2.00 - 490 / 2000 = 1.755 %.
    EXPECT_NEAR(plat::StrToFloatDef(out.Find("最大力塑性延伸率")->value, 0), 1.755, 0.006);

    // No slope: nothing computed, RpText left as it was.
    ResultList none;
    RpText = "0";
    EXPECT_EQ(CalcRpRt(c.stress, {0.12, 240}, 0, 100, 6, s, none), 0);
    EXPECT_TRUE(none.Items().empty());
    EXPECT_EQ(RpText, "0");
}

TEST(TensileEngine, ResultListKeepsOneValuePerNameAndMarksNotDetermined)
{
    ResultList l;
    l.Set("下屈服强度", "400", 3);
    l.NotDetermined("上屈服强度");
    l.Set("下屈服强度", "410", 4);
    ASSERT_EQ(l.Items().size(), 2u);
    EXPECT_EQ(l.Find("下屈服强度")->value, "410");
    EXPECT_EQ(l.Find("下屈服强度")->index, "4");
    EXPECT_FALSE(l.Find("上屈服强度")->determined);
    EXPECT_TRUE(l.Find("上屈服强度")->value.isEmpty());
}

} // namespace
