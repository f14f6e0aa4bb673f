// Area rules, loading rate and the correction factor of a picked size, on a group grid
// as the template dialog passes it (only the grid's rate row is written).
#include <gtest/gtest.h>

#include "main/core/grid_model.h"
#include "main/core/state.h"
#include "main/results/load_rate.h"

namespace {

GridModel Group(const QString& size, const QString& factor, const QString& stress)
{
    GridModel g(3, 1);
    int i = 0;
    auto add = [&](const char* name, const QString& value) {
        g.appendRow({QString::number(++i), QString::fromUtf8(name), value});
    };
    add("试件规格(mm)", size);
    add("修正系数", factor);
    add("应力速度(MPa/s)", stress);
    add("载荷速度(kN/s)", "9.99");
    return g;
}

TEST(LoadRate, SizeTextsGiveTheAreaAndTheRate)
{
    struct Case {
        int code;
        const char* size;
        const char* factor;
        double area;
        const char* rate; // at 0.5 MPa/s
    } cases[] = {
        {61, "150*150*150", "1", 22500, "11.25"},
        {61, "100*100*100", "0.95", 10526.316, "5.26"},
        {61, "150 * 150 * 150", "1", 22500, "11.25"}, // blanks inside are dropped
        {61, "Φ150*300", "", 17671.459, "8.84"},
        {61, "Φ120*240", "", 11309.734, "5.65"},      // π·(d/2)²
        {61, "120*100*100", "0", 12000, "6.00"},      // a factor of 0 is no factor
        {141, "100*100*100", "1", 10000, "5.00"},
        {62, "40*40", "", 1600, "0.80"},
        {62, "40*", "", 1600, "0.80"},                // numbers not ended as required take their defaults
        {63, "70.7 * 70.7 * 70.7", "", 4998.49, "2.50"},
        {81, "100*100*400", "0.85", 3921.5686, "1.96"},
        {81, "120*120*480", "1", 0, "0.00"},          // no beam of the table
        {82, "40*40*160", "", 1066.6667, "0.53"},     // a³ / (1.5 L), L the second number
    };
    for (const Case& c : cases) {
        CurExpType.TypeSign1 = c.code;
        GridModel g = Group(QString::fromUtf8(c.size), c.factor, "0.5");
        double area = -1;
        ASSERT_TRUE(SpecimenAreaRule(c.code, g, QString::fromUtf8(c.size), area)) << c.code;
        EXPECT_NEAR(area, c.area, 0.001) << c.code << " " << c.size;
        CalcLoadRate(g, 2);
        EXPECT_EQ(GetGridParam(&g, "载荷速度(kN/s)"), c.rate) << c.code << " " << c.size;
    }
}

TEST(LoadRate, WithoutStressOrSizeTheRateStays)
{
    CurExpType.TypeSign1 = 61;
    GridModel noStress = Group("150*150*150", "1", "");
    CalcLoadRate(noStress, 2);
    EXPECT_EQ(GetGridParam(&noStress, "载荷速度(kN/s)"), "9.99");
    GridModel noSize = Group("", "1", "0.5");
    CalcLoadRate(noSize, 2);
    EXPECT_EQ(GetGridParam(&noSize, "载荷速度(kN/s)"), "9.99");
    // A code whose size rule is not built here is left as it is.
    CurExpType.TypeSign1 = 65;
    GridModel other = Group("150*150*300", "1", "0.5");
    double area = 0;
    EXPECT_FALSE(SpecimenAreaRule(65, other, "150*150*300", area));
    CalcLoadRate(other, 2);
    EXPECT_EQ(GetGridParam(&other, "载荷速度(kN/s)"), "9.99");
}

TEST(LoadRate, PickedSizeSetsTheCorrectionFactorThenTheRate)
{
    struct Case {
        int code;
        const char* name;
        const char* value;
        const char* factor; // afterwards
        const char* rate;
    } cases[] = {
        {61, "试件规格(mm)", "100*100*100", "0.95", "5.26"},
        {61, "试件规格(mm)", "200*200*200", "1.05", "19.05"},
        {61, "试件规格(mm)", "120*120*120", "1", "7.20"},
        {62, "试件规格(mm)", "40*40", "1", "0.40"},
        {81, "试件规格(mm)", "100*100*400", "0.85", "1.96"},
        {61, "强度等级", "C40", "0.7", "9.99"}, // a name the rules do not act on
        {1, "试件规格(mm)", "100*100*100", "0.7", "9.99"}, // a tensile code has no rules
    };
    for (const Case& c : cases) {
        CurExpType.TypeSign1 = c.code;
        GridModel g = Group(QString::fromUtf8(c.value), "0.7", c.code == 62 ? "0.25" : "0.5");
        SeriesParamChanged(g, QString::fromUtf8(c.name), QString::fromUtf8(c.value), 2);
        EXPECT_EQ(GetGridParam(&g, "修正系数"), c.factor) << c.code << " " << c.value;
        EXPECT_EQ(GetGridParam(&g, "载荷速度(kN/s)"), c.rate) << c.code << " " << c.value;
    }
}

} // namespace
