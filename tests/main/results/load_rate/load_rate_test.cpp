// Area rules, loading rate and the correction factor of a picked size, on a group grid
// as the template dialog passes it (only the grid's rate row is written), and on the
// workbench's own group grid, whose steps and [CtrlParam] follow at once.
#include <gtest/gtest.h>

#include "main/core/app_error.h"
#include "main/core/grid_model.h"
#include "main/core/state.h"
#include "main/core/workbench_model.h"
#include "main/link/commands.h"
#include "main/link/protocol.h"
#include "main/link/regmap.h"
#include "main/results/load_rate.h"
#include "platform/ini.h"
#include "support/starter_home.h"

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
    add("应力速度(MPa/min)", stress.isEmpty() ? QString() : QString::number(stress.toDouble() * 60));
    add("载荷速度(kN/s)", "9.99");
    add("跨距", "450");
    add("跨距(mm)", "300");
    add("截面模量(cm^3)", "50");
    return g;
}

TEST(LoadRate, SizeTextsGiveTheDivisorAndTheRateOnTheRealArea)
{
    struct Case {
        int code;
        const char* size;
        const char* factor;
        double divisor; // the stress divisor: area ÷ factor
        const char* rate; // at 0.5 MPa/s on the area before the factor
    } cases[] = {
        {61, "150*150*150", "1", 22500, "11.25"},
        {61, "100*100*100", "0.95", 10526.316, "5.00"},
        {61, "200*200*200", "1.05", 38095.238, "20.00"},
        {61, "150 * 150 * 150", "1", 22500, "11.25"}, // blanks inside are dropped
        {61, "150×150×150", "1", 22500, "11.25"},     // "×" as "*"
        {61, "Φ150*300", "", 17671.459, "8.84"},
        {61, "Φ120*240", "", 11309.734, "5.65"},      // π·(d/2)²
        {61, "120*100*100", "0", 12000, "6.00"},      // a factor of 0 is no factor
        {61, "abc", "1", 22500, "11.25"},             // unreadable numbers take the defaults
        {141, "Φ100*200", "1", 7853.9814, "3.93"},
        {62, "40*40", "", 1600, "0.80"},
        {62, "40*", "", 1600, "0.80"},                // numbers not ended as required take their defaults
        {63, "70.7 * 70.7 * 70.7", "", 4998.49, "2.50"},
        // Splitting: the split plane ÷ 0.637, the cylinder's d·l; the factor is the size's.
        {64, "150*150*150", "0.7", 35321.821, "17.66"},
        {64, "100*100*100", "1", 10000 / 0.637 / 0.85, "7.85"},
        {64, "Φ150*300", "1", 70643.642, "35.32"},
        {64, "Φ100*200", "1", 31397.174 / 0.85, "15.70"},
        {65, "Φ75*75", "", 4417.8647, "2.21"},
        {66, "120*100", "", 12000, "6.00"},
        {67, "Φ50*100", "", 1963.4954, "0.98"},
        {67, "100*", "", 0, ""},                      // an empty item counts 0: no area
        {68, "Φ50*50", "", 1963.4954, "0.98"},
        {72, "100*50", "2", 2500, "2.50"},
        {74, "Φ100**200", "2", 7853.9816, "3.93"},    // no factor
        {81, "150*150*600", "1", 7500, "3.75"},
        {81, "100*100*400", "0.85", 3921.5686, "1.67"}, // b·h²/L, before the factor
        {81, "120*120*480", "1", 0, ""},              // no beam of the table
        {82, "40*40*160", "", 1066.6667, "0.53"},     // a³ / (1.5 L), L the second number
        {84, "400*100*100", "", 3333.3333, "1.67"},   // b·h²/L on "跨距(mm)"
        {85, "40*40*160", "", 40 * 40 * 40 / 450.0, "0.07"},
        {85, "40*40", "", 40 * 100 * 100 / 450.0, "0.44"},
        {89, "160*40*40", "", 40 * 40 * 40 / (1.5 * 450), "0.05"},
        {92, "600*150*150", "", 2 * 150 * 150 * 150 / (3 * 450.0), "2.50"},
        {93, "I20*a", "", 4000 * 50 / 450.0, "0.22"}, // 4000·W/L for a centre load
        {120, "100*100*300", "2", 10000, "5.00"},     // no factor
        {61, "", "1", 0, "9.99"},                     // no size: nothing changes
    };
    for (const Case& c : cases) {
        CurExpType.TypeSign1 = c.code;
        GridModel g = Group(QString::fromUtf8(c.size), c.factor, "0.5");
        const SpecimenSize s = SpecimenAreaOf(c.code, g, QString::fromUtf8(c.size));
        EXPECT_TRUE(s.hasRule) << c.code;
        if (*c.size)
            EXPECT_EQ(s.known, c.divisor > 0) << c.code << " " << c.size;
        if (c.divisor > 0)
            EXPECT_NEAR(s.area, c.divisor, 0.01) << c.code << " " << c.size;
        CalcLoadRate(g, 2);
        const QString expected = *c.rate ? QString::fromUtf8(c.rate) : QStringLiteral("0.00");
        EXPECT_EQ(GetGridParam(&g, "载荷速度(kN/s)"), expected) << c.code << " " << c.size;
    }
}

TEST(LoadRate, SizesThatCannotBeReadAsNumbersAreRefused)
{
    for (auto [code, size] : {std::pair{72, "a*b"}, std::pair{84, "400*x*100"}, std::pair{92, "1*2*b"}}) {
        CurExpType.TypeSign1 = code;
        GridModel g = Group(QString::fromUtf8(size), "", "0.5");
        EXPECT_ANY_THROW(SpecimenAreaOf(code, g, QString::fromUtf8(size))) << code;
    }
    // Code 93 without a section modulus has no divisor at all.
    CurExpType.TypeSign1 = 93;
    GridModel g = Group("I20*a", "", "0.5");
    SetGridParam(&g, "截面模量(cm^3)", "");
    EXPECT_FALSE(SpecimenAreaOf(93, g, "I20*a").known);
}

// The run and the results divide by the area as a Single: a size or correction
// factor that takes it beyond the float range, or so small that it is 0 as a Single,
// is refused (no area, and CalcLoadRate says so) rather than divided by.
TEST(LoadRate, AreasNoSingleHoldsAreRefused)
{
    const QString forty = QStringLiteral("1234567890123456789012345678901234567890");
    struct Case {
        int code;
        QString size, factor;
        bool refused;
    } cases[] = {
        {61, "150*150*150", "0.000000000000000000000000000000000000000000001", true}, // 22500 / 1e-45: infinite
        {61, "150*150*150", forty, false},                      // 22500 / 1.2e39 = 1.8e-35: small, yet a Single
        {61, "150*150*150", "1" + QString(55, u'0'), true},     // 22500 / 1e55: 0 as a Single
        {61, forty + "*1", "1", true},                                                // the size itself
        {62, "40*40", "0.0000000000000000000000000000000000001", true},               // 1600 / 1e-37: 1.6e40
        {61, "150*150*150", "1e-30", false},                                          // 2.25e34 still fits
        {61, "150*150*150", "1e30", false},                                           // 2.25e-26 still above 0
        {72, "1e20*1e20", "", true},                                                  // 1e40 from a product
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.size.toStdString() << " / " << c.factor.toStdString());
        CurExpType.TypeSign1 = c.code;
        GridModel g = Group(c.size, c.factor, "0.5");
        const SpecimenSize s = SpecimenAreaOf(c.code, g, c.size);
        EXPECT_EQ(s.refused, c.refused);
        EXPECT_EQ(s.known, !c.refused);
        if (s.known) {
            ASSERT_TRUE(StressDivisor(s.area).has_value());
            EXPECT_GT(*StressDivisor(s.area), 0);
        }
    }
    EXPECT_FALSE(StressDivisor(0).has_value());
    EXPECT_FALSE(StressDivisor(-5).has_value());
    EXPECT_FALSE(StressDivisor(1e-50).has_value()); // positive, but 0 as a Single
    EXPECT_FALSE(StressDivisor(1e39).has_value());
    EXPECT_FLOAT_EQ(*StressDivisor(22500), 22500.0f);
}

TEST(LoadRate, SizeTextAreaOfThePresets)
{
    struct Case {
        const char* size;
        const char* divisor;
        double area;
    } cases[] = {{"100*50*20", "", 5000},     {"100**50", "2", 2500},       {"Φ20*100", "", 314.15927},
                 {"Φ20", "0.5", 628.31853},  {"100", "", -1},              {"", "", -1},
                 {"a*b", "", -1},             {"***", "", -1},              {"100*50", "0", 5000}};
    for (const Case& c : cases)
        EXPECT_NEAR(SizeTextArea(QString::fromUtf8(c.size), c.divisor), c.area, 1e-4) << c.size << " / " << c.divisor;
}

TEST(LoadRate, WithoutStressTheRateStaysOrComesFromNewtons)
{
    CurExpType.TypeSign1 = 61;
    GridModel noStress = Group("150*150*150", "1", "");
    CalcLoadRate(noStress, 2);
    EXPECT_EQ(GetGridParam(&noStress, "载荷速度(kN/s)"), "9.99");
    CurExpType.TypeSign1 = 82;
    GridModel prism = Group("40*100", "1", "");
    prism.appendRow({"9", "载荷速度(N/s)", "50"});
    CalcLoadRate(prism, 2);
    EXPECT_EQ(GetGridParam(&prism, "载荷速度(kN/s)"), "9.99"); // the N/s rate is not written back
    // A code without a size rule is left as it is.
    CurExpType.TypeSign1 = 1;
    GridModel other = Group("150*150*300", "1", "0.5");
    EXPECT_FALSE(SpecimenAreaOf(1, other, "150*150*300").hasRule);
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
        {61, "试件规格(mm)", "100*100*100", "0.95", "5.00"},
        {61, "试件规格(mm)", "200*200*200", "1.05", "20.00"},
        {61, "试件规格(mm)", "120*120*120", "1", "7.20"},
        {62, "试件规格(mm)", "40*40", "1", "0.40"},
        {64, "试件规格(mm)", "100*100*100", "0.85", "7.85"},
        {66, "试件规格(mm)", "100*100*100", "0.95", "5.00"},
        {67, "试件规格(mm)", "100*100", "0.7", "5.00"}, // no factor rule
        {70, "试件规格(mm)", "Φ50*100", "0.95", "0.98"},
        {72, "试件规格(mm)", "100*100", "1", "5.00"},
        {81, "试件规格(mm)", "100*100*400", "0.85", "1.67"},
        {61, "强度等级", "C40", "0.7", "9.99"}, // a name the rules do not act on
        {65, "试件规格(mm)", "100*100*300", "0.7", "9.99"}, // 65 has no change rule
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

// On the workbench grid a picked size moves the area, the three steps (force mode) and
// the type's [CtrlParam] at once; so does a force rate or control type of the codes
// that give their speed directly.
class LoadRateOnWorkbench : public StarterHomeTest {};

TEST_F(LoadRateOnWorkbench, TheStepsFollowAtOnce)
{
    OpenType(kConcreteID);
    ASSERT_EQ(CurExpType.TypeSign1, 61);
    GridModel& g = Workbench().seriesGrid;
    g = Group("150*150*150", "1", "0.5");
    SetGridParam(&g, "试件规格(mm)", "100*100*100");
    SeriesParamChanged(g, "试件规格(mm)", "100*100*100", 1);
    EXPECT_NEAR(CurSeries.area, 10000 / 0.95, 0.01);
    plat::IniFile ini(CurExpParamIniPath());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Workbench().steps[i].rate, "5.00");
        EXPECT_EQ(Workbench().steps[i].mode, StepForce);
    }
    EXPECT_EQ(ini.readString("CtrlParam", "twoParam"), "5.00");
    EXPECT_EQ(ini.readInteger("CtrlParam", "threemode", -1), 1);

    // The rate the start sends for step 1 follows the picked size: the frame of the
    // load-rate register carries the group's rate in kN/s.
    struct Sized {
        const char* size;
        float kNs;
    } sized[] = {{"150*150*150", 11.25f}, {"200*200*200", 20.0f}, {"Φ150*300", 8.84f}, {"150×150×150", 11.25f}};
    for (const Sized& z : sized) {
        SetGridParam(&g, "试件规格(mm)", z.size);
        SeriesParamChanged(g, "试件规格(mm)", z.size, 1);
        CommandQueue.clear();
        ASSERT_TRUE(SendRateCommand(Workbench().steps[0].ModeText(), 1, Workbench().steps[0].RateValue()));
        EXPECT_TRUE(CommandQueue.contains(BuildWriteFloatFrame(Reg::LoadRateSet, z.kNs))) << z.size;
    }

    // A size without an area: the run divides by 1, never by 0.
    CurExpType.TypeSign1 = 81;
    SetGridParam(&g, "试件规格(mm)", "120*120*480");
    SeriesParamChanged(g, "试件规格(mm)", "120*120*480", 1);
    EXPECT_EQ(CurSeries.area, 1.0f);

    struct Direct {
        int code;
        const char* type;
        const char* rate;
        const char* stepRate;
        int mode;
    } direct[] = {{88, "力值控制(kN/s)", "0.5", "0.5", StepForce},
                  {88, "位移控制(mm/s)", "0.5", "30.00", StepDisplacement},
                  {155, "", "0.5", "60", StepDisplacement}};
    for (const Direct& d : direct) {
        CurExpType.TypeSign1 = d.code;
        GridModel c(3, 1);
        c.appendRow({"1", "控制类型", d.type});
        c.appendRow({"2", "试验速率", d.rate});
        SeriesParamChanged(c, "试验速率", d.rate, 2); // also from the template dialog
        EXPECT_EQ(Workbench().steps[0].rate, d.stepRate) << d.code << d.type;
        EXPECT_EQ(Workbench().steps[2].mode, d.mode) << d.code << d.type;
        EXPECT_EQ(plat::IniFile(CurExpParamIniPath()).readString("CtrlParam", "oneParam"), d.stepRate);
    }
}

// A refused area is said, and the run divides by 1 instead; a stress rate that makes
// a loading rate no Single holds is refused before the steps take it.
TEST_F(LoadRateOnWorkbench, RefusedAreasAndRatesAreSaidAndNotUsed)
{
    OpenType(kConcreteID);
    const QString tiny = QStringLiteral("0.000000000000000000000000000000000000000000001");
    struct Case {
        int code;
        QString size, factor, rate, sizeRow, rateRow;
    } cases[] = {
        {61, "150*150*150", tiny, "0.5", "试件规格(mm)", "应力速度(MPa/s)"},
        {201, "150*150*150", tiny, "5", "试件规格(mm)", "加载速率(kN/s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CurExpType.TypeSign1 = c.code;
        for (CtrlStep& st : Workbench().steps)
            st.rate = "7";
        GridModel g(3, 1);
        g.appendRow({"1", c.sizeRow, c.size});
        g.appendRow({"2", "修正系数", c.factor});
        g.appendRow({"3", c.rateRow, c.rate});
        CurSeries.area = 77;
        try {
            CalcLoadRate(g, 1);
            ADD_FAILURE() << "not refused";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("试件面积超出范围"))) << e.text().toStdString();
        }
        EXPECT_EQ(CurSeries.area, 1.0f);
        EXPECT_EQ(Workbench().steps[0].rate, "7");
    }
    CurExpType.TypeSign1 = 61;
    GridModel g = Group("150*150*150", "1", QStringLiteral("1234567890123456789012345678901234567890"));
    EXPECT_THROW(CalcLoadRate(g, 1), AppError);
    EXPECT_EQ(GetGridParam(&g, "载荷速度(kN/s)"), "9.99");
}

// Codes 157, 200 and 201 give their rate directly: any picked row (and the group grid
// shown again) sets the area from the size and the factor and runs the three steps at
// the group's rate, in displacement control (157, 200) or force control (201). A
// template being edited (target 2) changes neither the open group nor the steps.
TEST_F(LoadRateOnWorkbench, PresetsOfTheCodesThatGiveTheirRateDirectly)
{
    OpenType(kConcreteID);
    struct Case {
        int code;
        const char* size;
        const char* factor;
        const char* rate;
        int target;
        double area;  // expected CurSeries.area
        int mode;     // expected mode of the steps
        const char* stepRate;
    } cases[] = {
        {200, "100*100*100", "1", "0.5", 1, 10000, StepDisplacement, "0.5"},
        {157, "Φ100*200", "0.95", "2", 1, 7853.9816 / 0.95, StepDisplacement, "2"},
        {201, "150*150*150", "", "11.25", 1, 22500, StepForce, "11.25"},
        {201, "150×150", "1", "5", 1, 22500, StepForce, "5"},     // "×" as "*"
        {200, "abc", "1", "0.5", 1, 1, StepDisplacement, "0.5"},  // no area: the run divides by 1
        {200, "100*100*100", "1", "", 1, 10000, StepDisplacement, ""}, // an empty rate is taken as it is
        {200, "100*100*100", "1", "9", 2, 77, StepStress, "7"},   // the template dialog's grid
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.size << " target " << c.target);
        CurExpType.TypeSign1 = c.code;
        CurSeries.area = 77;
        for (CtrlStep& s : Workbench().steps) {
            s.mode = StepStress;
            s.rate = "7";
        }
        GridModel g(3, 1);
        g.appendRow({"1", "试件规格(mm)", QString::fromUtf8(c.size)});
        g.appendRow({"2", "修正系数", c.factor});
        g.appendRow({"3", c.code == 201 ? "加载速率(kN/s)" : "加载速率(mm/min)", c.rate});
        SeriesParamChanged(g, "试件规格(mm)", QString::fromUtf8(c.size), c.target);
        EXPECT_NEAR(CurSeries.area, c.area, 0.01);
        for (const CtrlStep& s : Workbench().steps) {
            EXPECT_EQ(s.mode, c.mode);
            EXPECT_EQ(s.rate, c.stepRate);
        }
        // Showing the group grid again gives the same.
        CurSeries.area = 77;
        CalcLoadRate(g, c.target);
        EXPECT_NEAR(CurSeries.area, c.area, 0.01);
        if (c.target == 1) {
            plat::IniFile ini(CurExpParamIniPath());
            EXPECT_EQ(ini.readString("CtrlParam", "threeParam", "-"), c.rate);
            EXPECT_EQ(ini.readInteger("CtrlParam", "onemode", -1), c.mode);
        }
    }
}

} // namespace
