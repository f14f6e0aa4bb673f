// The whole tensile calculation of one specimen on hand-made curves.
#include <gtest/gtest.h>

#include "main/results/generic_tensile.h"
#include "platform/numtext.h"
#include "main/results/tensile/curves.h"
#include "main/results/tensile/recording_chart.h"

namespace {

QString V(const ResultList& l, const char* name)
{
    const ResultValue* v = l.Find(name);
    return v ? v->value : QStringLiteral("<none>");
}

double N(const ResultList& l, const char* name)
{
    return plat::StrToFloatDef(V(l, name), -999);
}

TensileSettings Rebar()
{
    TensileSettings s;
    s.Line1 = 30;
    s.Line2 = 50;
    s.area = 100;
    s.parallel = 200;
    s.yield.area = 100;
    s.yield.FeStart = 65;
    s.yield.FeEnd = 85;
    return s;
}

TEST(TensileCalc, ContinuousYieldingWithABreak)
{
    const TensileCurves c = ContinuousYieldCurve();
    ResultList out;
    const TensileOutcome o = CalcTensileValues(c, Rebar(), out);
    // Fm is the last point before the break: 490 MPa × 100 mm² = 49 kN at index 100.
    EXPECT_EQ(o.fmIdx, 100);
    EXPECT_EQ(V(out, "最大力"), "49");
    EXPECT_EQ(out.Find("最大力")->index, "100");
    EXPECT_EQ(V(out, "抗拉强度"), "490");
    // Secant between 30 % and 50 % of 490 MPa: the nearest points are 160 MPa at
    // 0.08 % and 240 MPa at 0.12 %: k = 80 / 0.04 = 2000 MPa per %, E = 200000 MPa.
    EXPECT_NEAR(o.modulus.k, 2000, 0.01);
    EXPECT_EQ(V(out, "弹性模量"), "200000");
    EXPECT_FALSE(o.modulus.outOfBand);
    // Rp0.2 where the offset line crosses the hardening line (engine_test): 410.2564.
    EXPECT_NEAR(N(out, "规定塑性延伸强度"), 410.2564, 1e-3);
    EXPECT_EQ(V(out, "规定总延伸强度"), "415.00");
    // Agt = 2 %, over the parallel length 200 mm: 4 mm. Ag = 2 - 490/2000 = 1.755 %,
    // and the plastic extension at maximum force Ag × 200 / 100 = 3.51 mm.
    EXPECT_EQ(V(out, "最大力总延伸率"), "2");
    EXPECT_NEAR(N(out, "最大力总延伸"), 4, 1e-5);
    EXPECT_NEAR(N(out, "最大力塑性延伸"), 3.51, 1e-4);
    // No yield point: the lower yield is Rp0.2 (the type's setting 0), the upper is
    // not determined, nor is the yield point extension.
    EXPECT_EQ(V(out, "下屈服强度"), V(out, "规定塑性延伸强度"));
    EXPECT_NEAR(N(out, "下屈服力"), 41.02564, 1e-4); // Rp × 100 mm²
    EXPECT_FALSE(out.Find("上屈服强度")->determined);
    EXPECT_FALSE(out.Find("屈服点延伸率")->determined);
}

TEST(TensileCalc, TheExpectedModulusOnlyChoosesTheSegmentAndMarksAnOutlier)
{
    const TensileCurves c = ContinuousYieldCurve();
    struct Case {
        double inter, range;
        const char* modulus;
        bool outOfBand;
    } cases[] = {
        {200, 5, "200000", false},
        // No secant of the curve reaches 255..265 GPa: the measured 200 GPa stands, marked.
        {260, 5, "200000", true},
        // 145..155 GPa: the first secant in the band forward from 0.08 % (160 MPa) runs
        // to 0.24 % (402 MPa): 242 / 0.16 = 1512.5 MPa per %, measured on that segment.
        {150, 5, "151250", false},
    };
    for (const Case& k : cases) {
        TensileSettings s = Rebar();
        s.Inter = k.inter;
        s.Range = k.range;
        ResultList out;
        const TensileOutcome o = CalcTensileValues(c, s, out);
        // Always a measured line, never a value pulled towards Inter.
        EXPECT_EQ(V(out, "弹性模量"), k.modulus) << k.inter;
        EXPECT_EQ(o.modulus.outOfBand, k.outOfBand) << k.inter;
    }
}

TEST(TensileCalc, ModulusNeedsPositiveExtensionsInTheBandMethod)
{
    TensileCurves c = ContinuousYieldCurve();
    for (TArr& p : c.stress)
        p.y = 0; // no extension measured
    TensileSettings s = Rebar();
    s.Inter = 200;
    ResultList out;
    const TensileOutcome o = CalcTensileValues(c, s, out);
    EXPECT_EQ(o.modulus.k, 0);
    EXPECT_EQ(V(out, "弹性模量"), "0.00");
    EXPECT_EQ(out.Find("规定塑性延伸强度"), nullptr);
    EXPECT_EQ(out.Find("最大力塑性延伸"), nullptr);
}

TEST(TensileCalc, PlateauAndRemovalCodes)
{
    // The yield plateau of the yield tests, then hardening to Fm 65 kN.
    const TensileCurves c =
        ForceCurve({0, 10, 20, 30, 40, 50, 44, 42, 45, 46, 43, 41, 44, 47, 43, 42.5, 46, 48, 55, 60, 65});
    TensileSettings s = Rebar();
    s.yield.FeStart = 0;
    s.yield.FeEnd = 100;
    ResultList out;
    CalcTensileValues(c, s, out);
    EXPECT_EQ(V(out, "上屈服强度"), "500");
    EXPECT_EQ(V(out, "下屈服强度"), "410");
    EXPECT_EQ(V(out, "屈服点延伸率"), "1");
    EXPECT_EQ(V(out, "抗拉强度"), "650");
    // Codes 4 and 7: elongations from the position, no yield search.
    s.code = 4;
    s.removalPosi = 1;
    s.removalLoadkN = 30;
    ResultList removal;
    CalcTensileValues(c, s, removal);
    EXPECT_EQ(removal.Find("上屈服强度"), nullptr);
    EXPECT_EQ(removal.Find("最大力总延伸率"), nullptr);
    EXPECT_EQ(V(removal, "最大力总伸长"), "4");            // position at index 20
    EXPECT_NEAR(N(removal, "最大力总伸长率"), 1.5, 1e-5);  // (4 - 1) / 200 × 100
    EXPECT_EQ(V(removal, "0.2%屈服力"), "30");
}

// The yield plateau of the yield tests, then hardening to Fm 65 kN at index 20.
TensileCurves PlateauCurve()
{
    return ForceCurve({0, 10, 20, 30, 40, 50, 44, 42, 45, 46, 43, 41, 44, 47, 43, 42.5, 46, 48, 55, 60, 65});
}

TEST(TensileCalc, MarksSitOnTheForceTimeCurveAndRpGetsItsOffsetLine)
{
    RecordingChart rec;
    rec.AddMark(2, 9, 9, "old"); // the specimen before's marks go
    // Stress chart 1 plotted as it is; force-time chart 2 in kN over s.
    const TensileCharts charts{{&rec, 1, 1, 1}, {&rec, 2, 1, 1000}};
    TensileSettings s = Rebar();
    s.yield.FeStart = 0;
    s.yield.FeEnd = 100;
    ResultList out;
    const TensileOutcome o = CalcTensileValues(PlateauCurve(), s, out, charts);

    struct Mark { const char* label; double t, kN; };
    const Mark want[] = {{"Fm", 2.0, 65}, {"FeH", 0.5, 50}, {"FeL", 1.1, 41}};
    const std::vector<RecordedMark>& marks = rec.charts[2].marks;
    ASSERT_EQ(marks.size(), std::size(want)) << rec.Labels(2).join(',').toStdString();
    for (size_t i = 0; i < marks.size(); ++i) {
        EXPECT_EQ(marks[i].label, want[i].label);
        EXPECT_NEAR(marks[i].x, want[i].t, 1e-6) << want[i].label;
        EXPECT_NEAR(marks[i].y, want[i].kN, 1e-6) << want[i].label;
    }
    EXPECT_TRUE(rec.charts[2].auxX.empty());

    // Secant 200..300 MPa at 0.2..0.3 %: k = 1000 MPa per %, e0 = 0. The offset line
    // from 0.2 % passes under the curve at 0.6 % (400 < 440) and over it at 0.7 %
    // (500 > 420): a third of the way, at 433.33 MPa and 0.6333 %, Rp and the line's
    // end; the mark at the nearer point, 0.6 % (index 6).
    EXPECT_NEAR(N(out, "规定塑性延伸强度"), 433.3333, 1e-3);
    EXPECT_EQ(out.Find("规定塑性延伸强度")->index, "6");
    const RecordedChart& stress = rec.charts[1];
    EXPECT_TRUE(stress.marks.empty());
    ASSERT_EQ(stress.auxX.size(), 2u);
    ASSERT_EQ(stress.auxY.size(), 2u);
    EXPECT_NEAR(stress.auxX[0], o.e0 + 0.2, 1e-6);
    EXPECT_NEAR(o.e0, 0, 1e-5);
    EXPECT_EQ(stress.auxY[0], 0);
    EXPECT_NEAR(stress.auxX[1], 0.63333, 1e-5);
    EXPECT_NEAR(stress.auxY[1], 433.3333, 1e-3);
}

TEST(TensileCalc, WithoutAYieldPointOnlyFmIsMarked)
{
    RecordingChart rec;
    ResultList out;
    CalcTensileValues(ContinuousYieldCurve(), Rebar(), out, {{&rec, 1, 1, 1}, {&rec, 2, 1, 1}});
    // Rp0.2 stands in for the lower yield, but an Rp value is no point found on the
    // force curve: no FeH or FeL mark.
    EXPECT_EQ(V(out, "下屈服强度"), V(out, "规定塑性延伸强度"));
    ASSERT_EQ(rec.Labels(2), QStringList{"Fm"});
    EXPECT_NEAR(rec.charts[2].marks[0].x, 10.0, 1e-5); // index 100 at 0.1 s per point
    EXPECT_NEAR(rec.charts[2].marks[0].y, 49000, 0.01);
    EXPECT_EQ(rec.charts[1].auxX.size(), 2u);
}

TEST(TensileCalc, WithoutAChartNothingIsDrawnAndTheResultsStayTheSame)
{
    ResultList plain;
    CalcTensileValues(PlateauCurve(), Rebar(), plain);
    RecordingChart rec;
    // No sink, or a type without such a chart (-1; 0 is no chart number either).
    const ResultChartRef none[] = {{nullptr, 2, 1, 1}, {&rec, -1, 1, 1}, {&rec, 0, 1, 1}};
    for (const ResultChartRef& ref : none) {
        ResultList out;
        CalcTensileValues(PlateauCurve(), Rebar(), out, {ref, ref});
        EXPECT_TRUE(rec.charts.empty()) << ref.no;
        ASSERT_EQ(out.Items().size(), plain.Items().size());
        for (size_t i = 0; i < out.Items().size(); ++i) {
            EXPECT_EQ(out.Items()[i].name, plain.Items()[i].name);
            EXPECT_EQ(out.Items()[i].value, plain.Items()[i].value) << out.Items()[i].name.toStdString();
        }
    }
    EXPECT_EQ(V(plain, "上屈服强度"), "500");
}

} // namespace
