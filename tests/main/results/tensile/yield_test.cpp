// Yield determination on hand-made force curves.
#include <algorithm>
#include <gtest/gtest.h>

#include "main/results/compressive_results.h"
#include "main/results/yield.h"
#include "main/results/tensile/curves.h"
#include "main/results/tensile/recording_chart.h"

namespace {

// A yield plateau with several peaks and troughs (kN, index: value):
//  0..5 rise to the upper yield 50 at 5; 6: 44, 7: 42 (first, transient trough);
//  8: 45, 9: 46; 10: 43, 11: 41 (lowest trough); 12: 44, 13: 47; 14: 43, 15: 42.5;
//  16: 46, 17: 48; 18: 55 (first force above 50: hardening), 19: 60, 20: 65 (Fm).
TensileCurves Plateau()
{
    return ForceCurve({0, 10, 20, 30, 40, 50, 44, 42, 45, 46, 43, 41, 44, 47, 43, 42.5, 46, 48, 55, 60, 65});
}

TEST(Yield, FiveStateScanDropsTheTransientTroughAndKeepsTheLowestLaterOne)
{
    const TensileCurves c = Plateau();
    // The peak 5 is followed by troughs 7, 11 and 15 before the force passes 50 at 18:
    // 7 is the first (transient) one, 11 (41 kN) the lowest of the later ones.
    EXPECT_EQ(ScanPeakTroughs(c.load, 0, 20, 20), (PeakTroughList{{5, 11}}));
    // The scan stops at Fm: a window ending later is clamped to it, and the rise
    // under way at the end closes the pair with the only trough seen so far (7).
    EXPECT_EQ(ScanPeakTroughs(c.load, 0, 20, 9), (PeakTroughList{{5, 7}}));
    // Ranges outside the curve find nothing.
    EXPECT_TRUE(ScanPeakTroughs(c.load, -1, 20, 20).empty());
    EXPECT_TRUE(ScanPeakTroughs(c.load, 0, 21, 20).empty());
    // The two-state scan pairs every peak with the trough right after it: 5-7, then
    // from 7 the peak 9 with 11, then 13 with 15.
    EXPECT_EQ(ScanPeakTroughsSimple(c.load, 0, 20, 20), (PeakTroughList{{5, 7}, {9, 11}, {13, 15}}));
}

TEST(Yield, PairSelectionOfEachMode)
{
    // Peaks at odd indices, troughs after them; forces in kN.
    struct Case {
        const char* what;
        int mode;
        std::initializer_list<double> kN;
        PeakTroughList pairs;
        int feH, feL;
    } cases[] = {
        // Mode 0: the lowest trough of all pairs: 38 (index 4), not 40 at 2.
        {"mode 0, several", 0, {0, 50, 40, 50, 38, 50, 41}, {{1, 2}, {3, 4}, {5, 6}}, 1, 4},
        // ...the first pair is a candidate like the others (the scan already left
        // its transient trough out): 35 at 2.
        {"mode 0, first lowest", 0, {0, 50, 35, 50, 42, 50, 41}, {{1, 2}, {3, 4}, {5, 6}}, 1, 2},
        {"mode 0, single", 0, {0, 50, 40}, {{1, 2}}, 1, 2},
        // Mode 1: drops 5, 7, 7 pick the third; 7, 5, 7 the first.
        {"mode 1, 5 7 7", 1, {0, 50, 45, 50, 43, 50, 43}, {{1, 2}, {3, 4}, {5, 6}}, 5, 6},
        {"mode 1, 7 5 7", 1, {0, 50, 43, 50, 45, 50, 43}, {{1, 2}, {3, 4}, {5, 6}}, 1, 2},
        // Mode 4: three pairs take the second trough.
        {"mode 4, three", 4, {0, 50, 40, 50, 42, 50, 41}, {{1, 2}, {3, 4}, {5, 6}}, 1, 4},
        // ...five: without the first and the lowest (38 at 6) the troughs 40, 41, 39
        // average 40: the trough at 4.
        {"mode 4, five", 4, {0, 50, 30, 50, 40, 50, 38, 50, 41, 50, 39},
         {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}}, 1, 4},
        // Mode 5: the widest pair (peak 3 to trough 7).
        {"mode 5", 5, {0, 50, 40, 50, 45, 44, 43, 42}, {{1, 2}, {3, 7}}, 3, 7},
        {"empty", 0, {0}, {}, -1, -1},
    };
    for (const Case& k : cases) {
        const TensileCurves c = ForceCurve(k.kN);
        const YieldPair p = SelectYieldPair(k.mode, k.pairs, c.load);
        EXPECT_EQ(p.FeH, k.feH) << k.what;
        EXPECT_EQ(p.FeL, k.feL) << k.what;
    }
}

TEST(Yield, StagedSearchFindsTheKneeOfTheForceCurve)
{
    // Force rises 1 kN per point to 40 kN at index 40, then stays: whatever the
    // segmentation, the largest fall of slope surrounds the knee, and the first
    // highest force around it is index 40; the lower yield is the first lowest after.
    std::vector<double> kN;
    for (int i = 0; i < 100; ++i)
        kN.push_back(i <= 40 ? i : 40);
    TensileCurves c;
    for (int i = 0; i < 100; ++i) {
        c.load.push_back({Single(kN[i] * 1000), Single(i * 0.1)});
        c.stress.push_back({Single(kN[i] * 10), Single(i * 0.1)});
    }
    YieldSettings s;
    EXPECT_EQ(FindYieldStaged(c.load, 0, 99, s).FeH, 40);
    EXPECT_EQ(FindYieldStaged(c.load, 0, 99, s).FeL, 41);
    EXPECT_EQ(FindYieldStagedFeH1(c.load, 0, 99, s).FeH, 40);
    EXPECT_EQ(FindYieldStaged(c.load, 50, 40, s).FeH, -1);

    struct Vote {
        int c1, c2, c3, get, feH;
    } votes[] = {{100, 150, 152, 2, 150}, {100, 102, 152, 2, 100}, {100, 150, 200, 1, 100},
                 {100, 150, 200, 3, 200}, {100, 150, 200, 7, 150}, {100, 300, 98, 2, 100}};
    for (const Vote& v : votes)
        EXPECT_EQ(VoteStageCandidates(v.c1, v.c2, v.c3, v.get), v.feH) << v.c1 << " " << v.c2 << " " << v.c3;
}

TEST(Yield, StagedSearchesMarkTheirCandidatesOnlyWhenAsked)
{
    // The knee curve: 1 kN per point to 40 kN at index 40 (4 s), then flat.
    TensileCurves c;
    for (int i = 0; i < 100; ++i) {
        const double kN = i <= 40 ? i : 40;
        c.load.push_back({Single(kN * 1000), Single(i * 0.1)});
        c.stress.push_back({Single(kN * 10), Single(i * 0.1)});
    }
    struct Case {
        int mode;
        bool show;
        QStringList labels;
    } cases[] = {
        {2, false, {"Fm", "FeH", "FeL"}},
        {2, true, {"Fm", "FeH5", "FeH10", "FeH20", "FeH", "FeL"}},
        {3, true, {"Fm", "FeH1", "FeH", "FeL"}},
        {0, true, {"Fm"}}, // the scan modes have no stages, and a flat top is no yield pair
    };
    for (const Case& k : cases) {
        YieldSettings s;
        s.area = 100;
        s.QFFS = k.mode;
        s.showStages = k.show;
        RecordingChart rec;
        ResultList out;
        CalcYield(YieldEntry::Raw, c, 0, 99, 40, s, "0", out, {&rec, 3, 1, 1000});
        EXPECT_EQ(rec.Labels(3), k.labels) << k.mode << " " << k.show;
        // Every mark sits on the curve: the candidates and FeH at the knee, FeL just after.
        for (const RecordedMark& m : rec.charts[3].marks) {
            EXPECT_NEAR(m.y, 40, 1e-6) << m.label.toStdString();
            EXPECT_NEAR(m.x, m.label == "FeL" ? 4.1 : 4.0, 1e-5) << m.label.toStdString();
        }
    }
    // The settings take the program-wide switch.
    ShowYieldStages = true;
    EXPECT_TRUE(ReadYieldSearchSettings().showStages);
    ShowYieldStages = false;
    EXPECT_FALSE(ReadYieldSearchSettings().showStages);
}

TEST(Yield, PlateauGivesUpperLowerAndYieldPointExtension)
{
    const TensileCurves c = Plateau(); // area 100 mm²: MPa = kN × 10; extension 0.1 % per point
    YieldSettings s;
    s.area = 100;
    ResultList out;
    const YieldPair p = CalcYield(YieldEntry::ByMode, c, 0, 20, 20, s, "0", out);
    EXPECT_EQ(p.FeH, 5);
    EXPECT_EQ(p.FeL, 11);
    auto v = [&](const char* n) { return out.Find(n) ? out.Find(n)->value : QString("<none>"); };
    auto i = [&](const char* n) { return out.Find(n) ? out.Find(n)->index : QString("<none>"); };
    EXPECT_EQ(v("上屈服力"), "50");
    EXPECT_EQ(v("上屈服强度"), "500");
    EXPECT_EQ(v("上屈服点延伸率"), "0.5");
    EXPECT_EQ(v("下屈服力"), "41");
    EXPECT_EQ(v("下屈服强度"), "410");
    EXPECT_EQ(v("下屈服延伸率"), "1.1");
    EXPECT_EQ(i("下屈服强度"), "11");
    // Yield point extension: from the upper yield (0.5 %) to the start of uniform
    // hardening, the last force minimum (15, 1.5 %) before the force passes 50 kN: 1 %.
    EXPECT_EQ(WorkHardeningStart(c.load, 5, 20), 15);
    EXPECT_EQ(v("屈服点延伸率"), "1");
    EXPECT_EQ(i("屈服点延伸率"), "15");
}

// A yield only where the force shows one (extension 0.1 % per point, forces in kN, a
// fall counting beyond 0.2 kN, a plateau holding within 0.1 kN): the first peak the force falls from is the upper
// yield, the lowest trough after the transient one the lower; a plateau without a fall
// gives the lower only; a curve rising to its maximum gives none.
TEST(Yield, ShownOnlyWhereTheForceFallsOrHoldsAPlateau)
{
    // A cast-iron-like rise: 47.124 × (2r − r²) kN for r = i / 20, flattening into its
    // maximum at 20 (the last step 0.12 kN, under the fall), then the crush.
    std::vector<double> rising;
    for (int i = 0; i <= 20; ++i) {
        const double r = i / 20.0;
        rising.push_back(47.124 * (2 * r - r * r));
    }
    for (double f : {40.0, 30.0, 20.0})
        rising.push_back(f);
    auto curve = [](const std::vector<double>& kN) {
        TensileCurves c;
        for (size_t i = 0; i < kN.size(); ++i) {
            c.load.push_back({Single(kN[i] * 1000), Single(i * 0.1)});
            c.stress.push_back({Single(kN[i] * 10), Single(i * 0.1)});
            c.posi.push_back(Single(i * 0.2));
        }
        return c;
    };
    struct Case {
        const char* what;
        TensileCurves c;
        int fm;
        bool shown;
        int upper, lower;
        double noise = 100;
    } cases[] = {
        {"a drop and a plateau of peaks and troughs", Plateau(), 20, true, 5, 11},
        {"a rise into the maximum, then the crush", curve(rising), 20, false, -1, -1},
        // Held at 30 ± 0.05 kN from 0.3 % to 1.0 %, then hardening to 40 kN.
        {"a plateau without a fall",
         curve({0, 10, 20, 30, 30.05, 29.98, 30.02, 30.0, 29.99, 30.03, 30.01, 33, 36, 40}), 13, true, -1, 5},
        // Flat only over the last steps before the maximum: no rise beyond it follows.
        {"a flat top", curve({0, 10, 20, 30, 38, 39.9, 40, 40.05, 40.1, 30}), 8, false, -1, -1},
        // Stopped at the strain limit before it hardened past the upper yield.
        {"the upper yield is the maximum", curve({0, 10, 20, 30, 40, 50, 45, 45.5, 45.2, 45.8, 45.3}), 5, true, 5, 6},
        // Hardening slowly, 0.08 kN a step, beyond the noise within two steps.
        {"a slow hardening", curve({0, 10, 20, 30, 30.08, 30.16, 30.24, 30.32, 30.40, 30.48, 35, 40}), 11, false, -1, -1},
        // Low on the rise, samples bunched within a wide band: 0.6 kN of noise is a
        // third of the level 2 kN, so 0.3 % more extension than the 0.1 % it had is no
        // plateau (it would need 3.5 times 0.1 %).
        {"a bunch low on the rise", curve({0, 2, 2.3, 2.5, 2.6, 10, 20, 30, 40}), 8, false, -1, -1, 700},
        // Rising steps under the fall's size are no fall.
        {"wobbles within the band", curve({0, 10, 20, 30, 30.3, 30.15, 30.6, 30.45, 31, 35, 40}), 10, false, -1, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(FindPeak(k.c).fmIdx, k.fm);
        const YieldShown y = FindYieldShown(k.c, 0, k.fm, k.fm, std::max(200.0, k.noise), k.noise);
        EXPECT_EQ(y.shown, k.shown);
        EXPECT_EQ(y.upper, k.upper);
        EXPECT_EQ(y.lower, k.lower);
    }
    // A window that ends before the fall sees no yield in it.
    EXPECT_FALSE(FindYieldShown(Plateau(), 0, 4, 20, 200, 100).shown);
}

TEST(Yield, WithoutAYieldPointRpStandsInOnlyWhereConfiguredAndNothingIsMadeUp)
{
    // A force that never falls before Fm: no pair. Rp = 400 MPa on 78.5 mm².
    const TensileCurves c = ForceCurve({0, 10, 20, 30, 31.4, 35, 40}, 78.5);
    struct Case {
        YieldEntry entry;
        int state;
        const char* rp;
        const char* upper;  // 上屈服强度, "" not determined
        const char* lower;  // 下屈服强度
        const char* lowerF; // 下屈服力
    } cases[] = {
        {YieldEntry::ByMode, 0, "400", "", "400", "31.4"},
        {YieldEntry::ByMode, 1, "400", "400", "", ""},
        // Both from Rp: the lower is Rp itself, not a fraction of it.
        {YieldEntry::ByMode, 2, "400", "400", "400", "31.4"},
        // No Rp: no window midpoint, no 0.985 of anything: not determined.
        {YieldEntry::ByMode, 0, "0", "", "", ""},
        {YieldEntry::Raw, 0, "400", "", "", ""},
        {YieldEntry::FromRp, 0, "400", "", "400", "31.4"},
        // A picked range: Rp gives only the lower yield, whatever the type says.
        {YieldEntry::Live, 1, "400", "", "400", "31.4"},
        {YieldEntry::Live, 0, "0", "", "", ""},
    };
    for (const Case& k : cases) {
        YieldSettings s;
        s.area = 78.5;
        s.iFeValueState = k.state;
        ResultList out;
        CalcYield(k.entry, c, 0, 6, 6, s, k.rp, out);
        const std::string at = "entry " + std::to_string(int(k.entry)) + " state " + std::to_string(k.state);
        EXPECT_EQ(out.Find("上屈服强度")->value, k.upper) << at;
        EXPECT_EQ(out.Find("下屈服强度")->value, k.lower) << at;
        EXPECT_EQ(out.Find("下屈服力")->value, k.lowerF) << at;
        EXPECT_EQ(out.Find("下屈服强度")->determined, QString(k.lower) != "") << at;
        EXPECT_FALSE(out.Find("屈服点延伸率")->determined) << at;
    }
    // The lower yield from Rp carries the extension where the stress reaches Rp (index 4).
    YieldSettings s;
    s.area = 78.5;
    ResultList out;
    CalcYield(YieldEntry::ByMode, c, 0, 6, 6, s, "400", out);
    EXPECT_EQ(out.Find("下屈服延伸率")->index, "4");
    // A window outside the curve determines nothing.
    ResultList outside;
    CalcYield(YieldEntry::ByMode, c, 0, 9, 6, s, "400", outside);
    EXPECT_FALSE(outside.Find("上屈服力")->determined);
    EXPECT_FALSE(outside.Find("下屈服强度")->determined);
}

TEST(Yield, PickedRangeSearchesOnlyWithTheScanAndStagedModes)
{
    const TensileCurves c = Plateau();
    struct Case {
        int mode;
        const char* rp;
        int feH, feL;
        QStringList labels;
    } cases[] = {
        {0, "0", 5, 11, {"Fm", "FeH", "FeL"}},
        {1, "0", 5, 11, {"Fm", "FeH", "FeL"}},
        // Modes 4 and 5 do not search a picked range: nothing found, nothing made up.
        {4, "0", -1, -1, {"Fm"}},
        {5, "0", -1, -1, {"Fm"}},
        // ...and Rp (430 MPa on 100 mm², 43 kN first reached at index 5) marks the lower yield.
        {5, "430", -1, -1, {"Fm", "FeL"}},
    };
    for (const Case& k : cases) {
        YieldSettings s;
        s.area = 100;
        s.QFFS = k.mode;
        RecordingChart rec;
        ResultList out;
        const YieldPair p = CalcYield(YieldEntry::Live, c, 0, 20, 20, s, k.rp, out, {&rec, 2, 1, 1000});
        SCOPED_TRACE(k.mode);
        EXPECT_EQ(p.FeH, k.feH);
        EXPECT_EQ(p.FeL, k.feL);
        EXPECT_EQ(rec.Labels(2), k.labels);
        EXPECT_EQ(out.Find("上屈服力")->determined, k.feH > 0);
        EXPECT_EQ(out.Find("下屈服强度")->determined, k.feL > 0 || QString(k.rp) != "0");
    }
}

} // namespace
