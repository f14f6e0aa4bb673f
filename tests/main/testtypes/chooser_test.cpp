// The test chooser: categories and what choosing a type does.
#include "testtypes_home.h"

#include "main/core/exptype.h"
#include "main/core/state.h"
#include "main/link/regimage.h"
#include "main/testtypes/run_params.h"
#include "main/testtypes/test_chooser.h"

namespace {

// Checks the category lists that BuildChooserCategories returns and the side effects of
// AcceptChooserClick: which host calls it makes, in which order, and what ends up in CurExpType,
// RunParams, ChartAxisList and the databases. A recording host stands in for the main window, and
// its flags decide which pages a click refreshes. The loaded settings are process-wide globals, so
// the case that compares them resets them before each click. Choosing a type also feeds the recent
// group, so a list built after the clicks differs from one built before.
class ChooserTest : public TestTypesHome {};

// The main window as the chooser sees it; the visible workbench reopens the type.
struct RecordingHost : TestChooserHost {
    QStringList calls;
    // By default just the workbench is open, so a click on an unchanged host must log neither
    // "testmag" nor "query".
    bool workbench = true, testmag = false, query = false;
    QString title;
    void ForgetPlatformNumber() override { calls << "forget"; }
    void UIFrameRefreash() override { calls << "frames"; }
    bool WorkbenchVisible() const override { return workbench; }
    void TS_testShow() override
    {
        calls << "workbench";
        OpenExpType();
    }
    bool TestManagementVisible() const override { return testmag; }
    void TS_testmagShow() override { calls << "testmag"; }
    bool QueryVisible() const override { return query; }
    void TS_queryShow() override { calls << "query"; }
    void SetTitle(const QString& t) override
    {
        calls << "title";
        title = t;
    }
};

// Keeps the button order, so comparing the result checks display order as well as content.
QStringList Captions(const ChooserCategory& c)
{
    QStringList out;
    for (const ChooserButton& b : c.buttons)
        out << b.caption;
    return out;
}

TEST_F(ChooserTest, NothingUsedYetOpensTheKinds)
{
    const auto c = BuildChooserCategories();
    // Group 0 holds the recent types and groups 1 to 3 the kinds. With nothing recent, group 0 is
    // empty and closed and group 1 is open instead.
    EXPECT_TRUE(c[0].buttons.empty());
    EXPECT_TRUE(c[0].collapsed);
    EXPECT_FALSE(c[1].collapsed);
    // The catalogue's first types of each kind, in display order.
    EXPECT_EQ(Captions(c[1]).first(), "钢筋原材试验");
    // Just the leading captions are compared, so types added further down the group do not break
    // the check.
    EXPECT_EQ(Captions(c[2]).mid(0, 3), (QStringList{"普通混凝土抗压", "水泥胶砂抗压", "建筑砂浆抗压"}));
    EXPECT_EQ(Captions(c[3]).mid(0, 2), (QStringList{"普通混凝土抗折", "水泥胶砂抗折"}));
    EXPECT_EQ(c[2].buttons[0].expID, kConcreteID);
    EXPECT_EQ(c[2].buttons[0].imageIndex, 39);
}

TEST_F(ChooserTest, EveryStarterTypeLoadsItsSettingsWhenChosen)
{
    // capacity 300 kN, start force 1 kN: the curve starts at 4000 N where no start is set
    SetRegValue(170, 300);
    // Both registers must be set before the first click, because the 4000 N expected below depends
    // on them.
    SetRegValue(174, 1);
    // Taken once, before any click changes the recent group. The loop below starts at index 1 and
    // so walks the kinds only.
    const auto before = BuildChooserCategories();
    struct Expect {
        const char* name;
        float validLoad;
        const char* ct1Y;
    };
    // ValidLoad is compared for these two types; for the other four captions the inner loop finds
    // no match.
    const Expect expected[] = {{"钢筋原材试验", 60, "LoadValue"}, {"普通混凝土抗压", 40, "LoadValue"}};
    int chosen = 0;
    for (int k = 1; k < 4; ++k)
        for (const ChooserButton& b : before[k].buttons) {
            // The six types of the main families.
            if (!QStringList{"钢筋原材试验", "普通混凝土抗压", "水泥胶砂抗压", "建筑砂浆抗压", "普通混凝土抗折", "水泥胶砂抗折"}
                     .contains(b.caption))
                continue;
            RecordingHost host;
            // Emptied for each type, so that the values checked afterwards cannot be left over
            // from the type before.
            RunParams = TRunParams();
            ChartAxisList.clear();
            ASSERT_TRUE(AcceptChooserClick(b.caption, b.expID, host));
            EXPECT_EQ(CurExpType.ExpID, b.expID);
            EXPECT_EQ(host.title, b.caption);
            // The whole list is compared, so this also shows that the hidden pages were not
            // refreshed.
            EXPECT_EQ(host.calls, (QStringList{"forget", "frames", "workbench", "title"}));
            // The machine's start load, except for the mortar prism in bending, which
            // breaks near 3 kN and sets its own curve start below that.
            EXPECT_FLOAT_EQ(RunParams.CurveValue, b.caption == "水泥胶砂抗折" ? 200 : 4000) << b.caption.toStdString();
            EXPECT_EQ(ChartAxisList.size(), 40) << b.caption.toStdString();
            // An entry starts with the type's ID followed by '=', and the newest entry stands
            // first.
            EXPECT_EQ(RecentExpTypes.first().section('=', 0, 0), b.expID);
            for (const Expect& e : expected)
                if (b.caption == e.name)
                    EXPECT_FLOAT_EQ(RunParams.ValidLoad, e.validLoad);
            ++chosen;
            // Moves the clock on, so that no two types share a time of use.
            now_ = now_.addSecs(10);
        }
    // A caption missing from the catalogue would just be skipped by the loop; this count makes
    // that fail.
    EXPECT_EQ(chosen, 6);
    const auto after = BuildChooserCategories();
    EXPECT_EQ(after[0].buttons.size(), 5u); // at most five recent types, most recent first
    // Six types were clicked and five are kept; the mortar prism in bending came last and
    // therefore leads.
    EXPECT_EQ(after[0].buttons.front().caption, "水泥胶砂抗折");
    EXPECT_FALSE(after[0].collapsed);
    EXPECT_TRUE(after[1].collapsed);
}

TEST_F(ChooserTest, PagesRefreshInOrderAndEmptyCaptionDoesNothing)
{
    RecordingHost host;
    host.testmag = host.query = true;
    host.workbench = false;
    // The flag flips with each accepted click and outlives the test, so it is compared with its
    // value at the start.
    const bool shown = TestChooserShown;
    EXPECT_FALSE(AcceptChooserClick("  ", kBeamID, host));
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(TestChooserShown, shown);
    EXPECT_TRUE(AcceptChooserClick("普通混凝土抗折", kBeamID, host));
    // With the workbench hidden its call is left out, and the two open pages refresh between
    // "frames" and "title".
    EXPECT_EQ(host.calls, (QStringList{"forget", "frames", "testmag", "query", "title"}));
    EXPECT_EQ(TestChooserShown, !shown);
    EXPECT_EQ(Count(TypeListDbPath(), "select count(*) from ExpsList where ExpID = ?", {kBeamID}), 1);
    EXPECT_TRUE(AcceptChooserClick("普通混凝土抗折", kBeamID, host));
    // Choosing the same type again must not add a second row.
    EXPECT_EQ(Count(TypeListDbPath(), "select count(*) from ExpsList where ExpID = ?", {kBeamID}), 1);
}

TEST_F(ChooserTest, CodeFiftyOneMovesTheSecondExtensometerFrame)
{
    RunSql(TypeListDbPath(), "update ExpTypeList set reserve1 = '51' where ExpID = ?", {kRebarID});
    const QString sys = Path("DataBase/SystemInfo.mdb");
    RunSql(sys, "update UIParam set ShowIndex = 8 where UIName = '应力'");
    RunParams.IsExten = true;
    // Starts as false, so the true expected below can only come from the click.
    RunParams.IsExten2 = false;
    RecordingHost host;
    host.workbench = false;
    AcceptChooserClick("钢筋原材试验", kRebarID, host);
    // The code takes the 8 from the stress row, which drops to 0, and gives it to the second
    // extensometer.
    EXPECT_EQ(Value(sys, "select ShowIndex from UIParam where UIName = '应力'"), "0");
    EXPECT_EQ(Value(sys, "select ShowIndex from UIParam where UIName = '引伸计2'"), "8");
    EXPECT_TRUE(RunParams.IsExten2);
    // a code that is no number: the type still becomes current, no renumbering
    RunSql(TypeListDbPath(), "update ExpTypeList set reserve1 = 'x1' where ExpID = ?", {kConcreteID});
    // The first click left 0 here. Back at 8, a value that stays 8 proves that nothing was
    // renumbered.
    RunSql(sys, "update UIParam set ShowIndex = 8 where UIName = '应力'");
    host.calls.clear();
    AcceptChooserClick("普通混凝土抗压", kConcreteID, host);
    EXPECT_EQ(CurExpType.ExpID, kConcreteID);
    EXPECT_EQ(Value(sys, "select ShowIndex from UIParam where UIName = '应力'"), "8");
    EXPECT_EQ(host.calls, (QStringList{"forget", "frames", "title"}));
}

} // namespace
