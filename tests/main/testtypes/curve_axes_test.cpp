// Curve configuration: ChartAxisList, the two chart indexes and the chart settings.
#include "testtypes_home.h"

#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/testtypes/curve_axes.h"
#include "platform/ini.h"

namespace {

// Checks how LoadCurveAxisSettings turns the current type's curve section into ChartAxisList, and
// how CurveAxesFromList turns that list into chart titles and ranges. Each case opens a type
// first, because the ini path follows the current type, and a changed ini takes effect only after
// another load. The list and the two chart indexes are globals, so what a failed or unmatched
// rebuild leaves in them is checked too.
class CurveAxesTest : public TestTypesHome {
protected:
    // The key is matched together with its '=', so a longer key cannot match, and "(none)" tells a
    // missing entry from an empty value.
    QString Entry(const QString& key) const
    {
        for (const QString& e : ChartAxisList)
            if (e.startsWith(key + "="))
                return e.mid(key.size() + 1);
        return "(none)";
    }
};

TEST_F(CurveAxesTest, StarterTypeGivesFortyEntriesInOrder)
{
    OpenType(kRebarID); // Y1 0 / X1 2, Y2 1 / X2 4, Y3 0 / X3 5, Y4 1 / X4 5
    // Four charts with two axes each and five entries per axis make 40.
    ASSERT_EQ(ChartAxisList.size(), 40);
    EXPECT_EQ(ChartAxisList.mid(0, 10),
              (QStringList{"CT1_LCaption=力值", "CT1_LSign=kN", "CT1_Lratio=1000", "CT1_LParam=LoadValue", "CT1_LMax=100",
                           "CT1_BCaption=位移", "CT1_BSign=mm", "CT1_Bratio=1", "CT1_BParam=PosiValue", "CT1_BMax=50"}));
    // The indexes count charts from 1, while the vector below counts from 0: chart 2 is axes[1].
    EXPECT_EQ(StressStrainChartIdx, 2);
    EXPECT_EQ(LoadTimeChartIdx, 3);
    const std::vector<ChartAxes> axes = CurveAxesFromList();
    ASSERT_EQ(axes.size(), 4u);
    EXPECT_EQ(axes[1].leftTitle, "应力(MPa)");
    EXPECT_EQ(axes[1].bottomTitle, "延伸率(%)");
    EXPECT_DOUBLE_EQ(axes[1].leftMax, 600);
    EXPECT_EQ(axes[1].sheetCaption, "应力——延伸率");
}

TEST_F(CurveAxesTest, WithoutCurveSectionFourForceChartsOfTwentyKN)
{
    OpenType(kRebarID);
    plat::IniFile(CurExpParamIniPath()).eraseSection("CurveParam");
    LoadCurveAxisSettings();
    for (int n = 1; n <= 4; ++n) {
        const QString p = "CT" + QString::number(n);
        EXPECT_EQ(Entry(p + "_LParam"), "LoadValue");
        EXPECT_EQ(Entry(p + "_BParam"), "LoadValue");
        EXPECT_EQ(Entry(p + "_LMax"), "20");
        EXPECT_EQ(Entry(p + "_BMax"), "20");
    }
}

TEST_F(CurveAxesTest, IndexesKeepTheirChartWhenNoChartMatchesAnyMore)
{
    OpenType(kRebarID);
    EXPECT_EQ(LoadTimeChartIdx, 3);
    OpenType(kConcreteID); // force/time on chart 1 only
    EXPECT_EQ(LoadTimeChartIdx, 1);
    plat::IniFile ini(CurExpParamIniPath());
    for (const char* k : {"X1", "X3"})
        ini.writeString("CurveParam", k, "2");
    // Replaces the 2 just written to X1: chart 1 now has Y 1 over X 4, the pair that means stress
    // over elongation.
    ini.writeString("CurveParam", "Y1", "1");
    ini.writeString("CurveParam", "X1", "4");
    LoadCurveAxisSettings();
    EXPECT_EQ(LoadTimeChartIdx, 1); // kept though no chart plots force over time now
    EXPECT_EQ(StressStrainChartIdx, 1);
}

TEST_F(CurveAxesTest, OutOfRangeIndexRepeatsThePreviousChartAndStepsAreTenths)
{
    OpenType(kConcreteID);
    plat::IniFile ini(CurExpParamIniPath());
    // No quantity has index 9.
    ini.writeString("CurveParam", "Y2", "9");
    ini.writeString("CurveParam", "IniLoad", "30");
    LoadCurveAxisSettings();
    EXPECT_EQ(Entry("CT2_LParam"), "LoadValue"); // chart 1's Y quantity again
    EXPECT_EQ(Entry("CT2_LMax"), "30");
    EXPECT_DOUBLE_EQ(CurveAxesFromList()[0].leftMax / 10, 3);
}

TEST_F(CurveAxesTest, TextThatIsNoNumberEndsTheRebuildAndTheChartsRefuseIt)
{
    OpenType(kConcreteID);
    plat::IniFile ini(CurExpParamIniPath());
    ini.writeString("CurveParam", "X2", "abc");
    EXPECT_THROW(LoadCurveAxisSettings(), AppError);
    // Chart 1 gives ten entries and the left axis of chart 2 five before X2 fails.
    EXPECT_EQ(ChartAxisList.size(), 15); // chart 1 and the Y axis of chart 2
    EXPECT_THROW(CurveAxesFromList(), AppError);
    // Repaired first, so the next throw can only come from IniTime.
    ini.writeString("CurveParam", "X2", "2");
    ini.writeString("CurveParam", "IniTime", "x");
    EXPECT_THROW(LoadCurveAxisSettings(), AppError);
    ChartAxisList.clear();
    // An empty list means no charts, whereas the partial list above is an error.
    EXPECT_TRUE(CurveAxesFromList().empty());
}

} // namespace
