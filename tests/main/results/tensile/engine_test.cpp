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
    // 0.40 % (400 < 410) and over it at 0.42 % (440 > 411); 411 is nearer the line
    // value 440 than the remembered 410, so the crossing point 0.42 % (index 21) wins.
    EXPECT_EQ(FindOffsetLineIntersection(c.stress, 100, 6, 0.2, 2000), 21);
    EXPECT_EQ(FindOffsetLineIntersection(c.stress, 100, 6, 0.2, 0), -1);
    EXPECT_EQ(FindOffsetLineIntersection(c.stress, 100, 6, 0.2, -2000), -1);
    // A line that never rises above the curve inside the range finds nothing.
    EXPECT_EQ(FindOffsetLineIntersection(c.stress, 100, 6, 5.0, 2000), -1);
    // A sparse curve (stress over extension %) that steps from 301 MPa at 0.19 %,
    // short of the offset, to 305 MPa at 0.40 %, where the line is already at 400:
    // the crossing lies between them, and 305 is nearer 400 than 301 (index 5).
    const Tarr2 sparse = {{0, 0}, {100, 0.05f}, {200, 0.1f}, {300, 0.15f}, {301, 0.19f}, {305, 0.4f}, {310, 0.6f}, {312, 0.8f}};
    EXPECT_EQ(FindOffsetLineIntersection(sparse, 6, 3, 0.2, 2000), 5);
    // Its line laid further right crosses between the two points past the offset,
    // 0.40 % under it (300 < 305) and 0.60 % over it (500 > 310), as before.
    EXPECT_EQ(FindOffsetLineIntersection(sparse, 0, 3, 0.35, 2000), 6);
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
    EXPECT_EQ(out.Find("规定塑性延伸强度")->value, "411"); // see OffsetLineMeetsTheCurve...
    EXPECT_EQ(out.Find("规定塑性延伸强度")->index, "21");
    EXPECT_EQ(RpText, "411");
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
