// The new test group: what the dialog offers and what OK creates.
#include "testtypes_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "main/core/grid_model.h"
#include "main/core/group_size.h"
#include "main/core/state.h"
#include "main/testtypes/new_group.h"
#include "platform/ini.h"

namespace {

// Runs CreateTestGroup against a stub workbench and real database and ini files, then checks the
// index row, the group's own database, the remembered defaults and the current specimen. A typical
// case opens a type, changes a form that InitNewGroupForm filled, and passes it in; the result
// says whether a group was created, an old one reopened, or the dialog stays open. The stub keeps
// the calls and values it is handed, so a refusal can be recognised by what stayed untouched.
// Answers to questions are set through prompt_ before the call that asks.
struct WorkbenchStub : NewGroupHost {
    QStringList calls;
    QString root;
    // Minus one means that no tree was built.
    int specimens = -1;
    GridModel series{3, 1}, pre{4, 1}, post{4, 1};
    QString stepOne;
    void ClearCharts() override { calls << "charts"; }
    void ReopenWorkbench() override { calls << "reopen"; }
    void BuildSpecimenTree(const QString& r, int n) override
    {
        root = r;
        specimens = n;
    }
    GridModel* SeriesGrid() override { return &series; }
    GridModel* PreTestGrid() override { return &pre; }
    GridModel* PostTestGrid() override { return &post; }
    void EnableStart() override { calls << "start"; }
    // This and the diameter call keep their argument but are not logged in calls, so the exact
    // call lists hold with or without them.
    void PresetStepOne(const QString& rate) override { stepOne = rate; }
    void StepOneFromDiameter(const QString& d) override { diameter = d; }
    QString diameter;
};

class NewGroupTest : public TestTypesHome {
protected:
    // Read on each call instead of stored, because the fixture exists before a type is opened.
    QString Index() const { return TypeDb.ExpsList; }
    // The group ID remembered in the type's ini, which is a record apart from CurSeries. Comparing
    // it before and after shows whether a refusal moved it.
    QString LastSeries() const
    {
        return plat::IniFile(CurExpParamIniPath()).readString("LastSeries", "LastSeriesID");
    }
    // Starts from the dialog's own defaults, so a type must be open; shape, dimensions and channel
    // stay as offered unless a case changes them.
    NewGroupForm Form(const QString& number, const QString& count)
    {
        NewGroupForm f = InitNewGroupForm();
        f.series = number;
        f.count = count;
        return f;
    }
    WorkbenchStub bench;
};

TEST_F(NewGroupTest, ThreeSpecimensMakeIndexRowDatabaseAndCurrentSpecimen)
{
    OpenType(kConcreteID);
    // The checks below read what the creation left in CurSeries, so a failure has to end the test
    // here.
    ASSERT_EQ(CreateTestGroup(Form("G-001", "3"), bench), NewGroupResult::Created);
    const QString id = CurSeries.SeriesID;
    // A GUID as text without braces: 32 hex digits and 4 hyphens.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(Count(Index(), "select count(*) from SeriesInfo where seriesName = 'G-001' and seriesID = ? and "
                             "SampleTotal = 3 and status = 0 and Username = 'tester'", {id}), 1);
    // The file is named after the ID, not after the number typed in the dialog.
    const QString file = Path("Experiments/普通混凝土抗压/ExpData/" + id + ".mdb");
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_GT(Count(file, "select count(*) from SeriesParam"), 0); // the default template's rows
    // Three specimens with one force and one strength row each make 6.
    EXPECT_EQ(Count(file, "select count(*) from SeriesParam where pName like '试件_力值%' or pName like '试件_强度%'"), 6); // force and strength each
    EXPECT_EQ(LastSeries(), id);
    EXPECT_EQ(CurSeries.SampleIndex, 1);
    // By default the next specimen is already 2 while specimen 1 is current; the platform variant
    // further down expects 1.
    EXPECT_EQ(CurSeries.NextIndex1, 2);
    EXPECT_EQ(CurSeries.SampleCount, 3);
    EXPECT_EQ(CurSeries.IsSGEdit, 1);
    EXPECT_EQ(bench.root, "试验编号：G-001");
    EXPECT_EQ(bench.specimens, 3);
    EXPECT_GT(bench.series.rowCount(), 1);
    // Compared as a whole, so start must come after the charts are cleared, and a new group must
    // not log "reopen".
    EXPECT_EQ(bench.calls, (QStringList{"charts", "charts", "start"}));
    EXPECT_EQ(Value(TypeListDbPath(), "select ExpDate from ExpsList where ExpID = ?", {kConcreteID}), "2024-03-05 09:30:00");
    plat::IniFile ini(CurExpParamIniPath());
    EXPECT_EQ(ini.readString("BaseParam", "SampleCount"), "3");
    EXPECT_EQ(ini.readString("BaseParam", "KZKY_CanCalc"), "0");
}

TEST_F(NewGroupTest, TensileGroupRemembersShapeDimensionsAndChannel)
{
    OpenType(kRebarID);
    NewGroupForm f = Form("R-1", "2");
    EXPECT_EQ(f.shape(), "圆形");
    EXPECT_EQ(f.dims[0], "20.00");
    f.SelectShape("矩形");
    // Set after the shape, so these sizes are the ones in force whatever the selection puts into
    // the fields.
    f.dims = {"25", "4.5", ""};
    f.passage = "引伸计";
    ASSERT_EQ(CreateTestGroup(f, bench), NewGroupResult::Created);
    plat::IniFile ini(CurExpParamIniPath());
    EXPECT_EQ(ini.readString("BaseParam", "DefShape"), "矩形");
    // The text holds a leading flag and three sizes joined by {|}. The third size is empty, so the
    // text ends with a separator.
    EXPECT_EQ(ini.readString("ShapeParam", "矩形"), "1{|}25{|}4.5{|}");
    EXPECT_EQ(ini.readString("BaseParam", "Passage"), "引伸计");
    EXPECT_EQ(CurSeries.Passage, "引伸计");
    EXPECT_EQ(Value(Index(), "select Shape from SeriesInfo where seriesName = 'R-1'"), "矩形");
    EXPECT_GT(bench.pre.rowCount(), 1); // tensile codes fill the pre- and post-test grids
    // the next dialog offers what was used
    NewGroupForm next = InitNewGroupForm();
    EXPECT_EQ(next.shape(), "矩形");
    // Sizes remembered as 25 and 4.5 come back with two decimals.
    EXPECT_EQ(next.dims[0], "25.00");
    EXPECT_EQ(next.dims[1], "4.50");
    EXPECT_EQ(next.count, "2");
    EXPECT_EQ(next.passage, "引伸计");
}

TEST_F(NewGroupTest, LiveNumberAsksFirst)
{
    OpenType(kConcreteID);
    ASSERT_EQ(CreateTestGroup(Form("G-7", "3"), bench), NewGroupResult::Created);
    const QString first = CurSeries.SeriesID;
    // A second group makes G-8 the remembered one, so the checks on LastSeries can tell whether
    // G-7 was taken up.
    ASSERT_EQ(CreateTestGroup(Form("G-8", "3"), bench), NewGroupResult::Created);
    prompt_.ClearShown();

    // Answer 7 declines: the dialog stays open, G-8 remains the remembered group and no row is
    // added.
    prompt_.AnswerBox(7);
    EXPECT_EQ(CreateTestGroup(Form("G-7", "3"), bench), NewGroupResult::StayOpen);
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_EQ(prompt_.Last()->text, "试验编号【G-7】已经存在，是否要读取？");
    EXPECT_EQ(prompt_.Last()->kind, 2);
    EXPECT_NE(LastSeries(), first);
    EXPECT_EQ(Count(Index(), "select count(*) from SeriesInfo"), 2);

    // One hour after 09:30, so the 10:30 expected below shows that reopening renews the group's
    // date.
    now_ = now_.addSecs(3600);
    bench.calls.clear();
    // Answer 6 accepts: the old ID becomes the remembered one again and the index still has two
    // rows.
    prompt_.AnswerBox(6);
    EXPECT_EQ(CreateTestGroup(Form("G-7", "3"), bench), NewGroupResult::Reopened);
    EXPECT_EQ(LastSeries(), first);
    // Reopening leaves the rest to the workbench, so neither the chart clearing nor the start call
    // may appear.
    EXPECT_EQ(bench.calls, QStringList{"reopen"});
    EXPECT_EQ(Count(Index(), "select count(*) from SeriesInfo"), 2);
    EXPECT_EQ(Value(Index(), "select expdate from SeriesInfo where seriesID = ?", {first}), "2024-03-05 10:30:00");
}

TEST_F(NewGroupTest, DeletedNumberIsPurgedWithItsFile)
{
    OpenType(kConcreteID);
    ASSERT_EQ(CreateTestGroup(Form("G-9", "3"), bench), NewGroupResult::Created);
    const QString old = CurSeries.SeriesID;
    // Worked out now, because the next creation replaces the current series.
    const QString oldFile = GroupDbPath(CurExpType.DirName, old);
    // Gives the purge a run row to remove, so that the count of 0 in SampleInfo below means
    // something.
    RunSql(Index(), "insert into SampleInfo(SeriesID, SampleID, SampleNo) values(?, 'RUN-1', 1)", {old});
    // With DelTotal at 9 this group counts as deleted, so its number is free again and no question
    // is asked.
    RunSql(Index(), "update SeriesInfo set DelTotal = 9 where seriesID = ?", {old});
    ASSERT_EQ(CreateTestGroup(Form("G-9", "3"), bench), NewGroupResult::Created);
    EXPECT_TRUE(prompt_.Shown().empty());
    EXPECT_NE(CurSeries.SeriesID, old);
    EXPECT_FALSE(QFile::exists(oldFile));
    EXPECT_EQ(Count(Index(), "select count(*) from SeriesInfo where seriesID = ?", {old}), 0);
    EXPECT_EQ(Count(Index(), "select count(*) from SampleInfo where SeriesID = ?", {old}), 0);
    // The one row left under the number belongs to the new group, which has an ID of its own.
    EXPECT_EQ(Count(Index(), "select count(*) from SeriesInfo where seriesName = 'G-9'"), 1);
}

TEST_F(NewGroupTest, UnwritableDataFolderLeavesNothingBehind)
{
    OpenType(kConcreteID);
    // A first group that succeeds gives the remembered ID and the tree known values, against which
    // the failure is measured.
    ASSERT_EQ(CreateTestGroup(Form("G-1", "3"), bench), NewGroupResult::Created);
    const QString before = LastSeries();
    const QString data = TypeDataFolder(CurExpType.DirName);
    // Takes away the write permission, so the new group's database cannot be put into the folder.
    QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    QFile probe(data + "probe");
    if (probe.open(QIODevice::WriteOnly)) {
        // Permissions do not bind this user (root): a file in the folder's place cannot take the copy either.
        probe.close();
        QDir(data).removeRecursively();
        // Dropping the trailing slash turns the folder's path into a file name.
        QFile blocker(data.chopped(1));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    prompt_.ClearShown();
    bench.calls.clear();
    EXPECT_EQ(CreateTestGroup(Form("G-2", "3"), bench), NewGroupResult::StayOpen);
    ASSERT_EQ(prompt_.Shown().size(), 1u);
    EXPECT_EQ(prompt_.Last()->type, PromptRecord::Plain);
    EXPECT_EQ(prompt_.Last()->text, "新试验的数据库文件创建失败，请检查磁盘空间或者DB文件夹是否可写！");
    // The failed copy must leave no index row, or the number would exist without a database behind
    // it.
    EXPECT_EQ(Count(Index(), "select count(*) from SeriesInfo where seriesName = 'G-2'"), 0);
    EXPECT_EQ(LastSeries(), before);
    EXPECT_EQ(bench.specimens, 3); // the tree of the first group only
    // Gives the write permission back, so that the folder does not resist being removed
    // afterwards.
    QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(NewGroupTest, RefusalsOfNumberAndCount)
{
    OpenType(kConcreteID);
    struct Case {
        const char* number;
        const char* count;
        const char* message;
    };
    // A number of blanks counts as empty, 0 and 256 lie just outside the allowed range, and an
    // empty count is refused like a wrong one.
    const Case cases[] = {
        {"  ", "3", "试验组号不能为空，请在左侧列表中选择！"},
        {"G-5", "0", "试件数量必须是1到255之间的整数，请确认！"},
        {"G-5", "256", "试件数量必须是1到255之间的整数，请确认！"},
        {"G-5", "", "试件数量必须是1到255之间的整数，请确认！"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the last prompt cannot be the one from the case before.
        prompt_.ClearShown();
        EXPECT_EQ(CreateTestGroup(Form(c.number, c.count), bench), NewGroupResult::StayOpen);
        ASSERT_NE(prompt_.Last(), nullptr);
        EXPECT_EQ(prompt_.Last()->text, c.message);
    }
    EXPECT_EQ(Count(Index(), "select count(*) from SeriesInfo"), 0);
    // The upper bound itself is accepted.
    ASSERT_EQ(CreateTestGroup(Form("G-5", "255"), bench), NewGroupResult::Created);
    EXPECT_EQ(bench.specimens, 255);
}

TEST_F(NewGroupTest, OfferedShapesAndTheirDefaults)
{
    OpenType(kRebarID);
    plat::IniFile ini(CurExpParamIniPath());
    // The leading 0 takes the rectangle off the offer, and the empty text below does the same for
    // the irregular shape. Both still count in ShapeParamList, hence 3 entries but one offered
    // shape.
    ini.writeString("ShapeParam", "矩形", "0{|}20{|}5{|}0");
    ini.writeString("ShapeParam", "不规则", "");
    ini.writeString("BaseParam", "DefShape", "矩形");
    NewGroupForm f = InitNewGroupForm();
    EXPECT_EQ(f.shapes, QStringList{"圆形"});
    EXPECT_EQ(f.shapeIndex, -1); // the default is not offered
    EXPECT_EQ(ShapeParamList.size(), 3);
    EXPECT_EQ(f.moduleCaption, "试验组模板：HRB400E");

    OpenType(kConcreteID); // no shapes at all
    NewGroupForm c = InitNewGroupForm();
    EXPECT_TRUE(c.shapes.isEmpty());
    EXPECT_EQ(c.dims[0], "0");
    ASSERT_EQ(CreateTestGroup(Form("C-1", "3"), bench), NewGroupResult::Created);
    // With no shape to choose, an empty one is stored in the ini and in the index row, and the
    // group is still created.
    EXPECT_EQ(plat::IniFile(CurExpParamIniPath()).readString("BaseParam", "DefShape"), "");
    EXPECT_EQ(Value(TypeDb.ExpsList, "select Shape from SeriesInfo where seriesName = 'C-1'"), "");
}

TEST(NewGroupLayout, PanelAndCountByTestCode)
{
    struct Case {
        int code;
        bool panel;
        const char* count;
    };
    const Case cases[] = {{1, true, "4"},  {51, false, "4"}, {53, false, "4"}, {60, true, "4"},  {150, true, "4"},
                          {61, false, "3"}, {87, false, "3"}, {62, false, "6"}, {69, false, "6"}, {68, false, "9"},
                          {82, false, "4"}, {200, false, "4"}};
    for (const Case& c : cases) {
        NewGroupForm f;
        // None of the codes listed with 3, 6 or 9 asks for 4, so a count that is still 4 shows
        // that the code left it alone.
        f.count = "4";
        ApplyTestCodeLayout(f, c.code);
        EXPECT_EQ(f.shapePanelVisible, c.panel) << c.code;
        EXPECT_EQ(f.count, c.count) << c.code;
    }
    // Mortar cubes: three by JGJ/T 70-2009, six by the 1990 edition where the type
    // names it.
    const QString standard = CurExpType.Standard;
    for (auto [named, count] : {std::pair{"JGJ/T 70-2009", "3"}, std::pair{"", "3"}, std::pair{"JGJ 70-90", "6"}}) {
        CurExpType.Standard = QString::fromUtf8(named);
        NewGroupForm f;
        ApplyTestCodeLayout(f, 63);
        EXPECT_EQ(f.count, count) << named;
    }
    CurExpType.Standard = standard;
}

TEST_F(NewGroupTest, PlatformVariantPresetsStepOneFromTheBarSize)
{
    OpenType(kRebarID);
    // The two entries for size 12 differ in their prefix. The expected 0.9 shows that the N_ entry
    // is the one used.
    BarSizeTable = QStringList{"N_12=0.9", "H_12=2.5"};
    NewGroupVariant v;
    v.presetStepOne = true;
    v.rootLabel = "试验组号：";
    v.nextIndex = NewGroupVariant::NextIndex::One;
    NewGroupForm f = Form("P-1", "1");
    f.SelectShape("圆形");
    // The decimals are cut off for the lookup: 12.7 finds N_12, whereas rounding would look for
    // N_13.
    f.dims[0] = "12.7";
    ASSERT_EQ(CreateTestGroup(f, bench, v), NewGroupResult::Created);
    EXPECT_TRUE(StepOnePresetFlag);
    EXPECT_EQ(bench.stepOne, "0.9");
    EXPECT_EQ(bench.root, "试验组号：P-1");
    EXPECT_EQ(CurSeries.NextIndex1, 1);
    f.series = "P-2";
    f.dims[0] = "16";
    ASSERT_EQ(CreateTestGroup(f, bench, v), NewGroupResult::Created);
    // A size without an entry falls back to "1".
    EXPECT_EQ(bench.stepOne, "1"); // no entry for N_16
}

// The diameter typed in the dialog goes through the pre-test grid's rule: besides the
// area, a bar's gauge length (5 d above 14 mm, 10 d up to 14 mm) and the diameter for
// control step 1. Metal compression has its own gauge L0, which keeps its value.
TEST_F(NewGroupTest, TheDialogsDiameterGoesThroughThePreTestGridsRule)
{
    const QString gauge = "select ParamValue from Exp_Std_Params where ParamName = ? and ParamType = '用户参数'";
    const QString area = "select ParamValue from Exp_Std_Params where ParamName = ? and Shape = '圆形'";
    const struct {
        const char* expID;
        const char* d;
        const char* gauge; // the gauge row
        double length;     // its value after
        const char* area;
        // The circle's area, pi times d squared over 4: 25 gives 490.874, 12 gives 113.097 and 14
        // gives 153.938. The comparison is exact, so the stored area must have these three
        // decimals.
        double byHand;
    } cases[] = {{kRebarID, "25", "原始标距", 125, "原始横截面积", 490.874},
                 {kRebarID, "12", "原始标距", 120, "原始横截面积", 113.097},
                 {"2050234F-42A4-55D4-B38A-761154B7C91F", "14", "原始标距L0", 20, "原始横截面积S0", 153.938}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d);
        OpenType(c.expID);
        // The counter gives each group a fresh number. Two cases use the same type, and a repeated
        // number there would raise the question about an existing group.
        NewGroupForm f = Form(QStringLiteral("D-%1").arg(++n), "3");
        f.SelectShape("圆形");
        f.dims = {c.d, "5", "0"}; // the edits the shape does not show keep what they held
        ASSERT_EQ(CreateTestGroup(f, bench), NewGroupResult::Created);
        EXPECT_EQ(bench.diameter, c.d);
        EXPECT_EQ(Value(TypeDb.ExpParam, gauge, {c.gauge}).toDouble(), c.length);
        EXPECT_EQ(Value(TypeDb.ExpParam, area, {c.area}).toDouble(), c.byHand);
    }
}

// A group keeps the size it was made with, in the index and its own database, and
// the dialog shows it for the group's number. Taken up again with its own shape, the
// group keeps the size the dialog holds then. Neither a foreign text nor another
// shape is a size.
TEST_F(NewGroupTest, AGroupKeepsItsSizeAndTheDialogShowsItForItsNumber)
{
    OpenType(kRebarID);
    // Returns the result, because the same call creates a group for a new number and reopens one
    // for a number already in use.
    auto made = [&](const char* number, const char* d) {
        NewGroupForm f = Form(number, "3");
        f.SelectShape("圆形");
        f.dims = {d, "5", "0"}; // the edits the shape does not show keep what they held
        return CreateTestGroup(f, bench);
    };
    ASSERT_EQ(made("R-25", "25"), NewGroupResult::Created);
    const QString id = CurSeries.SeriesID;
    // Just the one size a circle has is stored; the 5 and the 0 held by the other edits become
    // empty parts.
    EXPECT_EQ(Value(Index(), "select ShapeValue from SeriesInfo where seriesID = ?", {id}), "25{|}{|}");
    EXPECT_EQ(Value(GroupDbPath(CurExpType.DirName, id), "select ShapeValue from SeriesInfo"), "25{|}{|}");
    ASSERT_EQ(made("R-12", "12"), NewGroupResult::Created);

    struct {
        const char* number;
        bool shown;
        const char* shape;
        // Blanks around a number are ignored. R-2 must not match R-25 by its beginning, so nothing
        // is shown for it and the form keeps its default, the last used 12 with two decimals.
        const char* d1;
    } cases[] = {{"R-25", true, "圆形", "25"}, {" R-12 ", true, "圆形", "12"}, {"R-2", false, "圆形", "12.00"}};
    for (const auto& c : cases) {
        NewGroupForm f = Form(c.number, "3");
        EXPECT_EQ(ShowGroupSize(f), c.shown) << c.number;
        EXPECT_EQ(f.shape(), c.shape) << c.number;
        EXPECT_EQ(f.dims[0], c.d1) << c.number;
    }

    // Taken up again: the size the dialog holds at OK is the group's next.
    prompt_.AnswerBox(6);
    ASSERT_EQ(made("R-25", "28"), NewGroupResult::Reopened);
    EXPECT_EQ(Value(Index(), "select ShapeValue from SeriesInfo where seriesID = ?", {id}), "28{|}{|}");
    NewGroupForm other = Form("R-25", "3");
    // The group was made with a circle, so the rectangle's 20 and 5 must not replace its size.
    other.SelectShape("矩形");
    other.dims = {"20", "5", ""};
    prompt_.AnswerBox(6);
    ASSERT_EQ(CreateTestGroup(other, bench), NewGroupResult::Reopened);
    // Still the 28 from the reopening before, although this one also succeeded.
    EXPECT_EQ(GroupShapeSizes(id, "圆形"), (ShapeSizes{"28", "", ""}));

    // A text brought in from elsewhere, of a group without runs: no size to show.
    RunSql(Index(), "update SeriesInfo set ShapeValue = 'Φ25' where seriesID = ?", {id});
    // Text without the {|} parts yields no value at all instead of a guessed 25, and ShowGroupSize
    // then reports false.
    EXPECT_EQ(GroupShapeSizes(id, "圆形"), std::nullopt);
    NewGroupForm f = Form("R-25", "3");
    EXPECT_FALSE(ShowGroupSize(f));
}

} // namespace
