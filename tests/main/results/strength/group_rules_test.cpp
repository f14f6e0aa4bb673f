// The group rules on groups computed by hand: which specimens are left out (marked
// "*"), the representative force and strength, and "无效".
#include <cmath>
#include <set>
#include <gtest/gtest.h>

#include "main/core/grid_model.h"
#include "main/results/axial_tensile.h"
#include "main/results/group_rules.h"
#include "main/results/tensile_engine.h"

namespace {

struct Case {
    const char* what;
    int code;
    double area;
    std::vector<double> forces;      // kN (compressive) or N (flexural)
    std::vector<double> strengths;   // as stored; empty: none stored
    std::set<int> outside;           // beams broken outside the loading lines
    const char* force;               // "有效力值"
    const char* strength;            // "有效强度(MPa)"
    std::set<int> marked;
};

bool Flexural(int code)
{
    return code >= 81 && code <= 119;
}

// Specimens 1, 2, ... with these stored forces and strengths.
std::vector<GroupItem> Specimens(const std::vector<double>& forces, const std::vector<double>& strengths)
{
    std::vector<GroupItem> items;
    for (size_t i = 0; i < forces.size(); ++i) {
        GroupItem it;
        it.no = int(i) + 1;
        it.force = forces[i];
        it.strength = strengths[i];
        items.push_back(it);
    }
    return items;
}

TEST(GroupRules, HandComputedGroups)
{
    const Case cases[] = {
        // Cubes: the median rule, 15 % of the median; the strength from the force.
        {"150 cubes, one out", 61, 22500, {30, 31, 36}, {}, {}, "31.00", "1.4", {3}},
        {"150 cubes, all in", 61, 22500, {700, 720, 740}, {}, {}, "720.00", "32.0", {}},
        {"100 cubes, factor 0.95", 61, 10000 / 0.95, {300, 310, 320}, {}, {}, "310.00", "29.5", {}},
        {"200 cubes, factor 1.05", 61, 40000 / 1.05, {1200, 1250, 1300}, {}, {}, "1250.00", "32.8", {}},
        {"two out", 61, 22500, {25, 31, 36}, {}, {}, "无效", "无效", {1, 3}},
        {"exactly 15 % is within", 61, 22500, {31, 35.65, 30}, {}, {}, "32.22", "1.4", {}},
        {"no usable size", 61, 0, {30, 31, 32}, {}, {}, "31.00", "", {}},
        // Cylinders Φ150×300: compression on the circle, splitting on d·l / 0.637.
        {"cylinders", 61, 17671.459, {400, 420, 440}, {}, {}, "420.00", "23.8", {}},
        {"splitting cylinders", 64, 150 * 300 / 0.637, {200, 210, 220}, {}, {}, "210.00", "2.97", {}},
        {"splitting cubes", 64, 150 * 150 / 0.637, {200, 210, 220}, {}, {}, "210.00", "5.95", {}},
        {"splitting, four", 64, 150 * 150 / 0.637, {200, 210, 220, 230}, {}, {}, "215.00", "6.09", {}},
        // Mortar prisms (GB/T 17671-2021): six halves; one beyond 10 % of the mean of
        // the six is left out; two or more beyond, or one of the other five beyond 10 %
        // of their mean, make the group invalid. The strength on 40 × 40 mm.
        {"six halves, none out", 62, 1600, {64, 65, 66, 64, 65, 66}, {40.0, 40.6, 41.3, 40.0, 40.6, 41.3}, {},
         "65.00", "40.6", {}}, // 65 kN / 1600 mm² = 40.625
        {"six halves, one out", 62, 1600, {64, 64, 64, 64, 64, 80}, {40.0, 40.0, 40.0, 40.0, 40.0, 50.0}, {},
         "64.00", "40.0", {6}},
        {"six halves, two out", 62, 1600, {64, 64, 64, 64, 80, 48}, {40.0, 40.0, 40.0, 40.0, 50.0, 30.0}, {},
         "无效", "无效", {5, 6}},
        // Mean 65.3417 kN, 10 % = 6.5342: 79.71 is 14.37 above, 57.58 is 7.76 below;
        // the other four lie within 2.34. Two beyond: invalid.
        {"the halves 64.00 … 57.58", 62, 1600, {64.00, 63.96, 63.01, 63.79, 79.71, 57.58},
         {40.0, 40.0, 39.4, 39.9, 49.8, 36.0}, {}, "无效", "无效", {5, 6}},
        // Mean 112.5, 10 % = 11.25: all four lie 12.5 or more from it.
        {"four, all beyond", 62, 1600, {100, 100, 100, 150}, {62.5, 62.5, 62.5, 93.8}, {}, "无效", "无效", {1, 2, 3, 4}},
        // One beyond the mean of the six (80 is 11.67 above 68.33, 10 % = 6.83), then 73
        // is 7 above the five's mean 66 (10 % = 6.6): invalid, both marked.
        {"one out, then one of the five", 62, 1600, {64, 64, 64, 65, 80, 73}, {40.0, 40.0, 40.0, 40.6, 50.0, 45.6},
         {}, "无效", "无效", {5, 6}},
        // Mortar cubes: the strengths farthest above and below, beyond 20 %, are left out.
        {"mortar cubes", 63, 4998.49, {50, 50, 50, 50, 62.5, 35}, {10, 10, 10, 10, 12.5, 7}, {}, "50.00", "10.0",
         {5, 6}},
        // Beams in third-point loading (GB/T 50081).
        {"beams, all in", 81, 7500, {34000, 35000, 36000}, {}, {}, "35000", "4.67", {}},
        {"beams, one outside, two close", 81, 7500, {30000, 31000, 33000}, {}, {1}, "32000", "4.27", {1}},
        {"beams, one outside, two apart", 81, 7500, {30000, 31000, 37000}, {}, {1}, "无效", "无效", {1}},
        {"beams, two outside", 81, 7500, {30000, 31000, 33000}, {}, {1, 3}, "无效", "无效", {1, 3}},
        {"beams, one deviating", 81, 7500, {29000, 35000, 36000}, {}, {}, "35000", "4.67", {1}},
        // Mortar prisms in bending: the outlier rule on forces in N.
        {"mortar bending", 82, 426.66667, {2900, 3000, 3100}, {6.8, 7.0, 7.3}, {}, "3000", "7.0", {}},
        {"mortar bending, one out", 82, 426.66667, {3000, 3000, 3600}, {7.0, 7.0, 8.4}, {}, "3000", "7.0", {3}},
        {"code 85", 85, 640, {1000, 1050, 1400}, {1.56, 1.64, 2.19}, {}, "1025", "1.6", {3}},
        {"code 94", 94, 5000, {1000, 1000, 1000, 2000}, {0.2, 0.2, 0.2, 0.4}, {}, "1000", "0.2", {4}},
        // A centre load on a section modulus: the plain means.
        {"code 93", 93, 4000 * 50 / 450.0, {1000, 1100, 1200}, {2.25, 2.48, 2.70}, {}, "1100", "2.5", {}},
        // Code 141, none beyond 15 % of the median: the means of the forces and of the
        // strengths.
        {"code 141", 141, 7853.9816, {314, 300, 320}, {40.0, 38.2, 40.7}, {}, "311.33", "39.6", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool flex = Flexural(c.code);
        std::vector<GroupItem> items;
        for (size_t i = 0; i < c.forces.size(); ++i) {
            GroupItem it;
            it.no = int(i) + 1;
            it.force = c.forces[i];
            if (!c.strengths.empty())
                it.strength = c.strengths[i];
            it.outside = c.outside.count(it.no) > 0;
            items.push_back(it);
        }
        GroupRuleSettings s;
        s.code = c.code;
        s.area = c.area;
        s.flexural = flex;
        s.forceRule = flex ? "(~)1" : "(~)0.01";
        s.strengthRule = c.code == 81 ? "(~)0.01" : "(~)0.1";
        GridModel g(3, 2);
        g.setCell(1, 1, "试件规格(mm)");
        g.appendRow({"2", "有效强度(MPa)", "old"});
        RunGroupRule(items, s, g);
        EXPECT_EQ(GetGridParam(&g, GroupForceName(flex)), c.force);
        EXPECT_EQ(GetGridParam(&g, "有效强度(MPa)"), c.strength);
        for (const GroupItem& it : items) {
            const QString f = GetGridParam(&g, SpecimenForceName(it.no, flex));
            EXPECT_EQ(f.startsWith('*'), c.marked.count(it.no) > 0) << "specimen " << it.no << " " << f.toStdString();
            if (it.strength)
                EXPECT_EQ(GetGridParam(&g, SpecimenStrengthName(it.no)).startsWith('*'), c.marked.count(it.no) > 0);
        }
    }
}

// Three cylinders by GB/T 50081 (as its cubes) and three mortar cubes by JGJ/T
// 70-2009: one extreme more than 15 % from the middle value leaves the middle value
// (force and strength of the middle specimen), both make the group invalid, none the
// means. Cylinders Φ150 × 300 on 17671.46 mm²; mortar cubes on 70.7² mm² / 1.35 =
// 3702.59 mm². A type naming another standard, or the 1990 edition of the mortar
// standard, keeps the plain means; a group of six mortar cubes keeps that edition's
// six-cube rule.
TEST(GroupRules, MiddleValueOfThreeByTheStandardTheTypeNames)
{
    struct Case {
        const char* what;
        int code;
        const char* standard;
        std::vector<double> forces;    // kN
        std::vector<double> strengths; // MPa, as stored
        const char* force;
        const char* strength;
        std::set<int> marked;
    } cases[] = {
        // 637.29 lies 106.08 above the middle 531.21 (15 % = 79.68), 512.82 18.39 below.
        {"cylinders, one out", 141, "GB/T 50081-2019", {512.82, 531.21, 637.29}, {29.0, 30.1, 36.1}, "531.21", "30.1",
         {3}},
        // All within 79.68 of 531.21: (520 + 531.21 + 560) / 3 = 537.07; strengths
        // (29.4 + 30.1 + 31.7) / 3 = 30.4.
        {"cylinders, all in", 141, "GB/T 50081-2019", {520, 531.21, 560}, {29.4, 30.1, 31.7}, "537.07", "30.4", {}},
        // 440 lies 91.21 below, 637.29 106.08 above.
        {"cylinders, both out", 141, "GB/T 50081-2019", {440, 531.21, 637.29}, {24.9, 30.1, 36.1}, "无效", "无效",
         {1, 3}},
        {"cylinders, no standard named", 141, "", {512.82, 531.21, 637.29}, {29.0, 30.1, 36.1}, "531.21", "30.1", {3}},
        // Another standard: the plain means, (512.82 + 531.21 + 637.29) / 3 = 560.44 and
        // (29.0 + 30.1 + 36.1) / 3 = 31.73.
        {"cylinders, another standard", 141, "ASTM C39", {512.82, 531.21, 637.29}, {29.0, 30.1, 36.1}, "560.44",
         "31.7", {}},
        // 9.8, 11.7 and 10.1 MPa: 43.32 kN lies 5.92 above the middle 37.40 (15 % =
        // 5.61), 36.29 1.11 below.
        {"mortar, one out", 63, "JGJ/T 70-2009", {36.29, 43.32, 37.40}, {9.8, 11.7, 10.1}, "37.40", "10.1", {2}},
        // (36.29 + 38.50 + 37.40) / 3 = 37.397; (9.8 + 10.4 + 10.1) / 3 = 10.1.
        {"mortar, all in", 63, "JGJ/T 70-2009", {36.29, 38.50, 37.40}, {9.8, 10.4, 10.1}, "37.40", "10.1", {}},
        // 30.00 lies 7.40 below, 43.32 5.92 above.
        {"mortar, both out", 63, "JGJ/T 70-2009", {30.00, 37.40, 43.32}, {8.1, 10.1, 11.7}, "无效", "无效", {1, 3}},
        // The 1990 edition: (36.29 + 43.32 + 37.40) / 3 = 39.00, (9.8 + 11.7 + 10.1) / 3 = 10.53.
        {"mortar, three by the 1990 edition", 63, "JGJ 70-90", {36.29, 43.32, 37.40}, {9.8, 11.7, 10.1}, "39.00",
         "10.5", {}},
        // Six: the mean strength 59.5 / 6 = 9.92; 12.5 lies 2.58 above and 7.0 2.92
        // below, both beyond 20 % (1.98); the other four average.
        {"mortar, six", 63, "JGJ/T 70-2009", {37.03, 37.03, 37.03, 37.03, 46.28, 25.92}, {10, 10, 10, 10, 12.5, 7},
         "37.03", "10.0", {5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<GroupItem> items = Specimens(c.forces, c.strengths);
        GroupRuleSettings s;
        s.code = c.code;
        s.area = c.code == 141 ? 17671.459 : 4998.49 / 1.35;
        s.standard = c.standard;
        GridModel g(3, 2);
        RunGroupRule(items, s, g);
        EXPECT_EQ(GetGridParam(&g, "有效力值(kN)"), c.force);
        EXPECT_EQ(GetGridParam(&g, "有效强度(MPa)"), c.strength);
        for (const GroupItem& it : items) {
            EXPECT_EQ(GetGridParam(&g, SpecimenForceName(it.no, false)).startsWith('*'), c.marked.count(it.no) > 0)
                << it.no;
            EXPECT_EQ(GetGridParam(&g, SpecimenStrengthName(it.no)).startsWith('*'), c.marked.count(it.no) > 0)
                << it.no;
        }
    }
}

// Code 62 reads the edition of GB/T 17671 its type names. The 1999 edition knows no
// "two of six": the halves above lose only the farthest, 79.71; the other five have
// the mean 312.34 / 5 = 62.468 kN, 10 % = 6.247, and 57.58 lies 4.89 below it. The
// group: 62.468 kN → "62.47", 62468 N / 1600 mm² = 39.04 → "39.0" MPa (the mean of the
// five rounded strengths, 39.06, would give 39.1).
TEST(GroupRules, MortarHalvesByTheEditionTheTypeNames)
{
    const double halves[] = {64.00, 63.96, 63.01, 63.79, 79.71, 57.58};
    const double rounded[] = {40.0, 40.0, 39.4, 39.9, 49.8, 36.0};
    std::vector<GroupItem> items;
    for (int i = 0; i < 6; ++i) {
        GroupItem it;
        it.no = i + 1;
        it.force = halves[i];
        it.strength = rounded[i];
        items.push_back(it);
    }
    struct Case {
        const char* standard;
        const char* force;
        const char* strength;
        std::set<int> marked;
    } cases[] = {{"GB/T 17671-1999", "62.47", "39.0", {5}},
                 {"GB/T 17671-2021", "无效", "无效", {5, 6}},
                 {"", "无效", "无效", {5, 6}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.standard);
        GroupRuleSettings s;
        s.code = 62;
        s.area = 1600;
        s.standard = c.standard;
        GridModel g(3, 2);
        RunGroupRule(items, s, g);
        EXPECT_EQ(GetGridParam(&g, "有效力值(kN)"), c.force);
        EXPECT_EQ(GetGridParam(&g, "有效强度(MPa)"), c.strength);
        for (int n = 1; n <= 6; ++n)
            EXPECT_EQ(GetGridParam(&g, SpecimenForceName(n, false)).startsWith('*'), c.marked.count(n) > 0) << n;
    }
}

// The group's values come from the measured forces, rounded once: six halves of
// 63758.4 N (five) and 63918.4 N, stored rounded as 63.76 and 63.92 kN, 39.8 and
// 39.9 MPa. Measured: (5 × 63758.4 + 63918.4) / 6 = 63785.07 N → "63.79" kN, and
// 63785.07 / 1600 = 39.866 → "39.9" MPa; the mean of the rounded strengths, 39.817,
// would give 39.8.
TEST(GroupRules, MortarGroupValuesAreRoundedOnceFromTheMeasuredForces)
{
    std::vector<GroupItem> items;
    for (int i = 0; i < 6; ++i) {
        GroupItem it;
        it.no = i + 1;
        it.measuredN = i < 5 ? 63758.4 : 63918.4;
        it.force = i < 5 ? 63.76 : 63.92;
        it.strength = i < 5 ? 39.8 : 39.9;
        items.push_back(it);
    }
    GroupRuleSettings s;
    s.code = 62;
    s.area = 1600;
    GridModel g(3, 2);
    RunGroupRule(items, s, g);
    EXPECT_EQ(GetGridParam(&g, "有效力值(kN)"), "63.79");
    EXPECT_EQ(GetGridParam(&g, "有效强度(MPa)"), "39.9");
    EXPECT_EQ(GetGridParam(&g, "试件6强度(MPa)"), "39.9") << "each specimen keeps its stored value";
}

// Code 120 keeps its specimens' forces in rows of N: the stored kN shown as N there,
// the group's plain means in kN and MPa (100 × 100 mm prisms).
TEST(GroupRules, PrismForcesGoIntoTheGroupsRowsOfNewtons)
{
    std::vector<GroupItem> items;
    const double kN[] = {300.12, 310.5, 320};
    for (int i = 0; i < 3; ++i) {
        GroupItem it;
        it.no = i + 1;
        it.force = kN[i];
        items.push_back(it);
    }
    GroupRuleSettings s;
    s.code = 120;
    s.area = 10000;
    s.specimenForceInN = true;
    GridModel g(3, 2);
    RunGroupRule(items, s, g);
    EXPECT_EQ(GetGridParam(&g, "试件1力值(N)"), "300120");
    EXPECT_EQ(GetGridParam(&g, "试件2力值(N)"), "310500");
    EXPECT_EQ(FindGridRow(&g, "试件1力值(kN)"), -1);
    EXPECT_EQ(GetGridParam(&g, "有效力值(kN)"), "310.21"); // 930.62 / 3 = 310.2067
    EXPECT_EQ(GetGridParam(&g, "有效强度(MPa)"), "31.0");  // 310.21 kN on 10000 mm²
}

// Modulus prisms of a 100 × 100 mm group (GB/T 50081) whose strengths were worked over
// areas of their own: the rule judges the strengths, and the group's values are those
// of the specimens it counts. 200.10, 199.80 and 199.11 kN over 10,000, 10,000 and
// 8,100 mm² are 20.0, 20.0 and 24.6 MPa: 24.6 lies 4.6 above the middle 20.0 (15 % =
// 3.0), so the middle value stands, in either order (the mean force over the last
// prism's area, 199.67 kN / 8,100 mm², would be 24.7, and over the first's 20.0).
// Within 15 % the mean of the strengths: 20.0, 20.4 and 21.1 MPa give 20.5. Prisms
// that all share one area of their own are worked over it as over the group's.
TEST(GroupRules, PrismsOverAreasOfTheirOwnAreJudgedByTheirStrengths)
{
    struct Case {
        const char* what;
        std::vector<double> forces, areas, strengths;
        const char* force;
        const char* strength;
        std::set<int> marked;
    } cases[] = {
        {"the last over 8,100 mm²", {200.10, 199.80, 199.11}, {10000, 10000, 8100}, {20.0, 20.0, 24.6}, "200.10", "20.0",
         {3}},
        {"the first over 8,100 mm²", {199.11, 200.10, 199.80}, {8100, 10000, 10000}, {24.6, 20.0, 20.0}, "200.10", "20.0",
         {1}},
        // (20.0 + 20.4 + 21.1) / 3 = 20.5; (200 + 204 + 190) / 3 = 198.00.
        {"within 15 %", {200, 204, 190}, {10000, 10000, 9025}, {20.0, 20.4, 21.1}, "198.00", "20.5", {}},
        // 495 kN / 3 = 165.00 kN over 8,100 mm² = 20.37.
        {"one area of their own", {162, 165, 168}, {8100, 8100, 8100}, {20.0, 20.4, 20.7}, "165.00", "20.4", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GroupItem> items = Specimens(c.forces, c.strengths);
        for (size_t i = 0; i < items.size(); ++i)
            items[i].area = c.areas[i];
        GroupRuleSettings s;
        s.code = 120;
        s.area = 10000;
        s.specimenForceInN = true;
        s.standard = "GB/T 50081-2019";
        GridModel g(3, 2);
        RunGroupRule(items, s, g);
        EXPECT_EQ(GetGridParam(&g, "有效力值(kN)"), c.force);
        EXPECT_EQ(GetGridParam(&g, "有效强度(MPa)"), c.strength);
        for (const GroupItem& it : items)
            EXPECT_EQ(GetGridParam(&g, SpecimenStrengthName(it.no)).startsWith('*'), c.marked.count(it.no) > 0) << it.no;
    }
}

// A group evaluated again (a re-test) loses the marks of the evaluation before; an
// incomplete group's values are emptied.
TEST(GroupRules, MarksAndValuesOfAnEarlierEvaluationDoNotStay)
{
    GroupRuleSettings s;
    s.code = 61;
    s.area = 22500;
    GridModel g(3, 2);
    std::vector<GroupItem> items(3);
    for (int i = 0; i < 3; ++i)
        items[i] = {i + 1, 30.0 + (i == 2 ? 6 : i), std::nullopt, false, {}, {}};
    RunGroupRule(items, s, g);
    ASSERT_TRUE(GetGridParam(&g, "试件3力值(kN)").startsWith('*'));
    items[2].force = 31.5;
    RunGroupRule(items, s, g);
    EXPECT_EQ(GetGridParam(&g, "试件3力值(kN)"), "31.5");
    EXPECT_EQ(GetGridParam(&g, "有效力值(kN)"), "30.83");
    ClearGroupValues(s, g);
    EXPECT_EQ(GetGridParam(&g, "有效力值(kN)"), "");
    EXPECT_EQ(GetGridParam(&g, "有效强度(MPa)"), "");
}

// Axial tension: the strain from the extensometer's reading over its 150 mm gauge
// length, the secant modulus to the point of the curve at half the maximum stress;
// without an extensometer neither is determined. The group means over the specimens
// that have each value.
TEST(AxialTensile, ValuesAndMeans)
{
    TensileCurves c;
    // Stress (MPa) of a 100 × 100 mm section (1 MPa = 10 kN) with the extensometer's
    // extension (mm); the platen travel is ten times that, as over a whole prism.
    const std::pair<float, double> points[] = {{0, 0},         {0.8f, 0.0024}, {1.6f, 0.0051},
                                               {2.2f, 0.0081}, {2.5f, 0.0111}, {2.3f, 0.0120}};
    std::vector<double> extension;
    for (auto [stress, ext] : points) {
        c.stress.push_back({stress, Single(ext * 10 / 150 * 100)});
        c.load.push_back({stress * 10000, 0});
        c.posi.push_back(Single(ext * 10));
        extension.push_back(ext);
    }
    AxialSettings s;
    s.gaugeLength = 150;
    auto v = [](const ResultList& out, const char* n) {
        const ResultValue* r = out.Find(QString::fromUtf8(n));
        return !r ? QStringLiteral("<none>") : r->determined ? r->value : QStringLiteral("<not determined>");
    };
    ResultList out;
    AxialTensileValues(c, extension, true, s, out);
    EXPECT_EQ(v(out, "破坏载荷"), "25.00");
    EXPECT_EQ(v(out, "轴向抗拉强度"), "2.50");
    EXPECT_EQ(v(out, "极限拉伸值"), "74"); // 0.0111 mm over 150 mm = 74 × 10⁻⁶
    EXPECT_EQ(out.Find("极限拉伸值")->index, "4");
    EXPECT_EQ(v(out, "断裂位置符合要求"), "是");
    // 1.25 MPa lies 0.45 / 0.8 of the way from 0.8 to 1.6 MPa: 0.0024 + 0.5625 ×
    // 0.0027 = 0.00391875 mm, a strain of 26.125 × 10⁻⁶; 1.25 ÷ 26.125e-6 = 47 847
    // MPa, marked at the nearer point 1.6 MPa.
    EXPECT_EQ(v(out, "弹性模量"), "47847");
    EXPECT_EQ(out.Find("弹性模量")->index, "2");

    struct Case {
        const char* what;
        std::vector<double> extension;
        double gauge;
        const char* strain;
        const char* modulus;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"no extensometer: the platen travel gives neither", {}, 150, "<not determined>", "<not determined>"},
        {"no gauge length", extension, 0, "<not determined>", "<not determined>"},
        {"taken off before the maximum", {0, 0.0024, 0.0051, 0.0081, nan, nan}, 150, "<not determined>", "47847"},
        {"mounted past half the stress", {0, 0, 0, 0.0010, 0.0040, 0.0049}, 150, "27", "<not determined>"},
    };
    for (const Case& k : cases) {
        AxialSettings t;
        t.gaugeLength = k.gauge;
        ResultList r;
        AxialTensileValues(c, k.extension, false, t, r);
        EXPECT_EQ(v(r, "极限拉伸值"), k.strain) << k.what;
        EXPECT_EQ(v(r, "弹性模量"), k.modulus) << k.what;
        EXPECT_EQ(v(r, "轴向抗拉强度"), "2.50") << k.what;
        EXPECT_EQ(v(r, "断裂位置符合要求"), "否") << k.what;
    }

    GridModel g(3, 2);
    AxialTensileGroupMeans({{2.4, 90, 30000}, {2.6, 110, 0}, {2.5, std::nullopt, 32000}}, AxialSettings{}, g);
    EXPECT_EQ(GetGridParam(&g, "平均抗拉强度(MPa)"), "2.50");
    EXPECT_EQ(GetGridParam(&g, "平均极限拉伸值(10⁻⁶)"), "100");
    EXPECT_EQ(GetGridParam(&g, "平均弹性模量(MPa)"), "31000");
    // Two prisms whose means end on a half: rounded on the decimal value, a half away
    // from zero, as every result (2.405 → 2.41, 73.5 → 74, 52250 stays).
    AxialTensileGroupMeans({{2.36, 72, 52600}, {2.45, 75, 51900}}, AxialSettings{}, g);
    EXPECT_EQ(GetGridParam(&g, "平均抗拉强度(MPa)"), "2.41");
    EXPECT_EQ(GetGridParam(&g, "平均极限拉伸值(10⁻⁶)"), "74");
    EXPECT_EQ(GetGridParam(&g, "平均弹性模量(MPa)"), "52250");
}

} // namespace
