// Parameter grids on the grid model: group parameters, pre-test and post-test
// parameters, their saving and the geometry they hand to the test run.
#include "installation_fixture.h"

#include "main/core/exptype.h"
#include "main/core/grid_model.h"
#include "main/core/grids.h"
#include "main/core/neighbour_services.h"
#include "main/core/series.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "platform/ini.h"

namespace {

// Fills grid models from the databases, edits cells as a user would, saves them and reads the
// stored rows back with SQL. Row 0 holds the headings, so parameters start at row 1, and cells are
// addressed column first. An empty ID with mode 1 shows the values of the type; a group or run ID
// with mode 2 shows its own. Showing parameters also sets fields of CurSeries such as the area or
// the test interval. The last test is separate and reads numbers through FieldInt from an
// in-memory database.
GridModel NameValueGrid(int cols)
{
    GridModel g(cols, 1);
    g.setCell(1, 0, "名称");
    g.setCell(2, 0, "值");
    return g;
}

class GridsTest : public InstallationTest {
protected:
    int Row(const GridModel& g, const QString& name) { return FindGridRow(&g, name); }
};

TEST_F(GridsTest, GroupGridFromTheTemplateAndContinuousTesting)
{
    OpenType(kConcreteID);
    int interval = 0;
    Neighbours.SetContinueTestInterval = [&](int ms) { interval = ms; };
    // Changes the template itself, since without a group ID the grid and the continuous flag come
    // from there.
    RunSql(TypeDb.ExpParam, "update moduleInfo set mValue = replace(mValue, '单独试验', '连续试验')");
    GridModel g = NameValueGrid(3);
    ShowSeriesParams(g, QString(), 1);
    ASSERT_EQ(g.rowCount(), 9);
    EXPECT_EQ(g.row(1), (QStringList{"1", "强度等级", "C30"}));
    EXPECT_EQ(g.cell(0, 0), ""); // the header row stays as it was
    EXPECT_EQ(g.cell(1, 0), "名称");
    // no current group: no delay is known, 24 s
    EXPECT_TRUE(CurSeries.IsContinue);
    EXPECT_EQ(CurSeries.InterValTime, 24000);
    EXPECT_EQ(interval, 24000);

    NewGroup("S1", 3);
    // Once a group is given, its own stored values decide: its delay of 30 s becomes 30000 ms in
    // place of the 24000 above.
    RunSql(TypeDb.Series, "update SeriesParam set pValue = '连续试验' where pName = '是否连续试验'");
    GridModel shown = NameValueGrid(3);
    ShowSeriesParams(shown, CurSeries.SeriesID, 2);
    EXPECT_TRUE(CurSeries.IsContinue);
    EXPECT_EQ(CurSeries.InterValTime, 30000); // the group's "延时时间(s)" of 30
    RunSql(TypeDb.Series, "update SeriesParam set pValue = '单独试验' where pName = '是否连续试验'");
    ShowSeriesParams(shown, CurSeries.SeriesID, 2);
    EXPECT_FALSE(CurSeries.IsContinue);
}

TEST_F(GridsTest, GroupGridShowsDefaultsWithoutStoringThemAndSavesEveryRow)
{
    OpenType(kConcreteID);
    int loadRateCalls = 0;
    // Summing the mode checks two things at once: a total of 1 fits a single call with mode 1,
    // while a repeated call or mode 2 would raise it.
    Neighbours.CalcLoadRate = [&](GridModel&, int mode) { loadRateCalls += mode; };
    NewGroup("S2", 3);
    // These blanks must stay blank in the database while the grid shows defaults; the defaults are
    // stored only by SaveSeriesParams, as the checks on 修正系数 before and after the save show.
    RunSql(TypeDb.Series, "update SeriesParam set pValue = '' where pName in ('试件规格(mm)', '修正系数', '应力速度(MPa/s)')");
    GridModel g = NameValueGrid(3);
    ShowSeriesParams(g, CurSeries.SeriesID, 2);
    EXPECT_EQ(g.rowCount(), 15);
    EXPECT_EQ(GetGridParam(&g, "试件规格(mm)"), "100*100*100");
    EXPECT_EQ(GetGridParam(&g, "修正系数"), "1");
    EXPECT_EQ(GetGridParam(&g, "应力速度(MPa/s)"), "0.3");
    EXPECT_EQ(loadRateCalls, 1); // the loading rate follows for codes above 60
    EXPECT_EQ(Value(TypeDb.Series, "select pValue from SeriesParam where pName = '修正系数'"), "");

    SetGridParam(&g, "强度等级", " C40 ");
    // Saving covers 14 parameter rows, the 15 grid rows less the heading, and trims the typed text
    // to C40.
    SaveSeriesParams(g, CurSeries.SeriesID);
    EXPECT_EQ(Count(TypeDb.Series, "select count(*) from SeriesParam"), 14);
    EXPECT_EQ(Value(TypeDb.Series, "select pValue from SeriesParam where pName = '修正系数'"), "1");
    EXPECT_EQ(Value(TypeDb.Series, "select pValue || '@' || pType from SeriesParam where pName = '强度等级'"), "C40@1");
}

TEST_F(GridsTest, GroupWithoutRowsShowsOneEmptyRow)
{
    OpenType(kConcreteID);
    NewGroup("S3", 3);
    RunSql(TypeDb.Series, "delete from SeriesParam");
    GridModel g = NameValueGrid(3);
    // Leftover rows from an earlier display must go: the result is the heading and one blank row,
    // not the heading alone.
    g.setRowCount(5);
    g.setCell(1, 3, "old");
    ShowSeriesParams(g, CurSeries.SeriesID, 2);
    EXPECT_EQ(g.rowCount(), 2);
    EXPECT_EQ(g.row(1), (QStringList{"", "", ""}));
}

TEST_F(GridsTest, PreTestGridOfTheTypeTakesTheGeometry)
{
    OpenType(kRebarID);
    GridModel g = NameValueGrid(4);
    ShowUserParams(g, QString(), "圆形", 1);
    QStringList names;
    for (int r = 1; r < g.rowCount(); ++r)
        names << g.cell(1, r);
    // The order matters below, where cells are edited by fixed row: 1 is the diameter, 3 the gauge
    // length, 4 the parallel length.
    EXPECT_EQ(names, (QStringList{"直径", "原始横截面积", "原始标距", "平行长度", "引伸计标距", "规定塑性延伸率", "规定总延伸率"}));
    EXPECT_EQ(g.row(2), (QStringList{"2", "原始横截面积", "314.16", "mm²"}));
    EXPECT_FLOAT_EQ(CurSeries.area, 314.16f);
    EXPECT_FLOAT_EQ(CurSeries.oGauge, 100.0f);
    EXPECT_FLOAT_EQ(CurSeries.parallel, 200.0f);
    EXPECT_FLOAT_EQ(CurSeries.Le1, 50.0f);

    // editing the diameter recomputes the area of the type
    g.setCell(2, 1, "16");
    // A diameter of 16 gives 3.14159 * 16 * 16 / 4 = 201.06. Showing the grid again takes the area
    // from what the save stored and refreshes CurSeries.area.
    EXPECT_TRUE(SavePreTestParams(g, 2, 1, QString(), "圆形", 1));
    ShowUserParams(g, QString(), "圆形", 1);
    EXPECT_EQ(GetGridParam(&g, "原始横截面积"), "201.06");
    EXPECT_FLOAT_EQ(CurSeries.area, 201.06f);

    // an emptied cell is saved as 0; a value that is no number is refused with its name
    g.setCell(2, 3, "");
    EXPECT_TRUE(SavePreTestParams(g, 2, 3, QString(), "圆形", 1));
    EXPECT_EQ(g.cell(2, 3), "0");
    EXPECT_EQ(Value(TypeDb.ExpParam, "select ParamValue from Exp_Std_Params where ParamName = '原始标距'"), "0.00");
    g.setCell(2, 4, "abc");
    EXPECT_FALSE(SavePreTestParams(g, 2, 4, QString(), "圆形", 1));
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_EQ(prompt_.Last()->text, "平行长度的值输入不正确，请确认！");
}

TEST_F(GridsTest, TextParametersAcceptText)
{
    OpenType(kRebarID);
    // The stored value P1 is text, and the save below accepts text for it, unlike the numeric
    // parallel length above. The row has the shape 无关 yet appears in the grid for 圆形.
    RunSql(TypeDb.ExpParam, "insert into Exp_Std_Params(TestStdName, ParamType, ParamName, ParamValue, ParamSubType1, Shape, "
                            "Flag, ShowSign, ParamPosition) values(?, '用户参数', '盘卷号', 'P1', '输入参数', '无关', 0, 0, 9)",
           {kRebarID});
    GridModel g = NameValueGrid(4);
    ShowUserParams(g, QString(), "圆形", 1);
    const int row = Row(g, "盘卷号");
    ASSERT_GT(row, 0);
    g.setCell(2, row, "卷A-7");
    EXPECT_TRUE(SavePreTestParams(g, 2, row, QString(), "圆形", 1));
    EXPECT_EQ(Value(TypeDb.ExpParam, "select ParamValue from Exp_Std_Params where ParamName = '盘卷号'"), "卷A-7");
}

class RunGridsTest : public GridsTest {
protected:
    void SetUp() override
    {
        GridsTest::SetUp();
        OpenType(kRebarID);
        NewGroup("R1", 1, "圆形");
        run_ = StartSpecimen(1);
        // Adds a result row that the type lacks, which makes the run's grid one row longer than
        // the type's.
        RunSql(TypeDb.Series, "insert into sampleParam(sampleID, TestStdName, ParamType, ParamName, ParamValue, "
                              "ParamSubType1, Shape, Flag, Showsign, ParamPosition) "
                              "values(?, ?, '结果参数', '断裂位置', '', '输入参数', '无关', 0, 0, 20)",
               {run_, kRebarID});
        // The measured values go in under 基本参数; showing the result grid derives the 结果参数 rows from
        // them.
        RunSql(TypeDb.Series, "update sampleParam set ParamValue = '600' where sampleID = ? and ParamType = '基本参数' "
                              "and ParamName = '抗拉强度'",
               {run_});
        RunSql(TypeDb.Series, "update sampleParam set ParamValue = '452' where sampleID = ? and ParamType = '基本参数' "
                              "and ParamName = '下屈服强度'",
               {run_});
    }
    QString RunValue(const QString& type, const QString& name)
    {
        return Value(TypeDb.Series, "select ParamValue from sampleParam where sampleID = ? and ParamType = ? and ParamName = ?",
                     {run_, type, name});
    }
    QString run_;
};

TEST_F(RunGridsTest, ResultGridRecomputesRoundsAndStores)
{
    GridModel g = NameValueGrid(4);
    ShowResultParams(g, run_, "圆形", 2);
    EXPECT_EQ(GetGridParam(&g, "抗拉强度"), "600");
    EXPECT_EQ(GetGridParam(&g, "下屈服强度"), "450");  // rounded by its rule to 5 MPa
    // 600 / 450 = 1.333, shown as 1.33; the unrounded 452 would give 1.327 and so the same text.
    EXPECT_EQ(GetGridParam(&g, "屈强比"), "1.33");
    // Showing the grid also writes: the recomputed ratio is in the database without any save call.
    EXPECT_EQ(RunValue("结果参数", "屈强比"), "1.33");
    EXPECT_EQ(GetGridParam(&g, "断后伸长率"), ""); // no gauge length after fracture yet: no elongation

    // the type's result grid shows names without values
    GridModel t = NameValueGrid(4);
    ShowResultParams(t, QString(), "圆形", 1);
    EXPECT_EQ(t.rowCount() + 1, g.rowCount()); // the run has one row the type lacks
    EXPECT_EQ(t.cell(2, 1), "");
}

TEST_F(RunGridsTest, PostTestGridStoresTypedResultsAndRecomputes)
{
    GridModel g = NameValueGrid(4);
    ShowResultParams(g, run_, "圆形", 2);
    const int gauge = Row(g, "断后标距");
    ASSERT_GT(gauge, 0);
    // With an original gauge length of 100, (124.3 - 100) / 100 gives 24.3 %, which the 0.5 step
    // turns into 24.5. Saving this one row thus also rewrites the elongation that depends on it.
    g.setCell(2, gauge, "124.3");
    EXPECT_TRUE(SavePostTestParams(g, 2, gauge, run_, "圆形"));
    // typed results are rounded by their rule like computed ones
    EXPECT_EQ(RunValue("结果参数", "断后标距"), "124.30");
    EXPECT_EQ(RunValue("结果参数", "断后伸长率"), "24.5"); // 24.3 % rounded to 0.5
    // a fracture position is text and triggers no recomputation
    const int pos = Row(g, "断裂位置");
    ASSERT_GT(pos, 0);
    g.setCell(2, pos, "标距内");
    // The planted 0 acts as a marker: a recomputation would overwrite it with 24.5, so it must
    // still be there after the text is saved.
    RunSql(TypeDb.Series, "update sampleParam set ParamValue = '0' where sampleID = ? and ParamType = '结果参数' "
                          "and ParamName = '断后伸长率'",
           {run_});
    EXPECT_TRUE(SavePostTestParams(g, 2, pos, run_, "圆形"));
    EXPECT_EQ(RunValue("结果参数", "断裂位置"), "标距内");
    EXPECT_EQ(RunValue("结果参数", "断后伸长率"), "0");
    // an emptied number becomes 0; text in a number is refused
    g.setCell(2, gauge, "");
    EXPECT_TRUE(SavePostTestParams(g, 2, gauge, run_, "圆形"));
    // The substituted 0 gets the same two decimals as 124.30 did.
    EXPECT_EQ(RunValue("结果参数", "断后标距"), "0.00");
    g.setCell(2, gauge, "x");
    EXPECT_FALSE(SavePostTestParams(g, 2, gauge, run_, "圆形"));
    EXPECT_EQ(prompt_.Last()->text, "断后标距的值输入不正确，请确认！");
}

TEST_F(RunGridsTest, PreTestGridOfARunRecomputesItsDerivedRowsAndGeometry)
{
    QStringList rpCalls;
    // The list is compared as a whole at the end and holds just 0.3, so saving the diameter before
    // must not have called this hook.
    Neighbours.RecalcRpFromInput = [&](const QString& p) { rpCalls << p; };
    std::vector<int> progress;
    bool hidden = false;
    Neighbours.SetWaitProgress = [&](int p) { progress.push_back(p); };
    Neighbours.HideWait = [&] { hidden = true; };
    GridModel g = NameValueGrid(4);
    ShowUserParams(g, run_, "圆形", 2);
    g.setCell(2, Row(g, "直径"), "12");
    EXPECT_TRUE(SavePreTestParams(g, 2, Row(g, "直径"), run_, "圆形", 2));
    // 3.14159 * 12 * 12 / 4 = 113.097, stored as 113.10; the area in CurSeries follows in the same
    // save.
    EXPECT_EQ(RunValue("用户参数", "原始横截面积"), "113.10");
    EXPECT_FLOAT_EQ(CurSeries.area, 113.1f);
    EXPECT_TRUE(hidden);
    // Both front and back need at least one recorded report, as they are undefined on an empty
    // vector.
    EXPECT_EQ(progress.front(), 0);
    EXPECT_GT(progress.back(), 10);

    const int rp = Row(g, "规定塑性延伸率");
    g.setCell(2, rp, "0.3");
    EXPECT_TRUE(SavePreTestParams(g, 2, rp, run_, "圆形", 2));
    EXPECT_EQ(rpCalls, QStringList{"0.3"});
    EXPECT_EQ(RunValue("用户参数", "规定塑性延伸率"), "0.3");
}

} // namespace

namespace {

// Whole numbers of stored fields as the grids and dialogs read them: a number beyond
// int (a count written by a platform as 1e30) reads as the default, never as the
// undefined value of a cast.
TEST(FieldIntTest, StoredNumbersBeyondIntReadAsTheDefault)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("field-int"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    ASSERT_TRUE(db.open());
    {
        // Fractions are cut towards zero: 3.9 reads as 3 and -2.5 as -2. 2147483647 is the largest
        // 32-bit int and is kept, while one more gives the default. The texts inf and nan can
        // parse as floating-point values, so they need rejecting as well. The default 7 equals
        // none of the stored numbers, so it cannot be mistaken for one.
        const struct {
            const char* stored;
            int expected;
        } cases[] = {{"3", 3}, {"3.9", 3}, {"-2.5", -2}, {"2147483647", 2147483647}, {"1e30", 7},
                     {"-1e30", 7}, {"2147483648", 7}, {"inf", 7}, {"nan", 7}, {"abc", 7}, {"", 7}};
        for (const auto& c : cases) {
            QSqlQuery q(db);
            ASSERT_TRUE(q.prepare(QStringLiteral("select ? as n")));
            q.addBindValue(QString::fromLatin1(c.stored));
            ASSERT_TRUE(q.exec() && q.next());
            EXPECT_EQ(FieldInt(q, QStringLiteral("n"), 7), c.expected) << c.stored;
        }
    }
    db.close();
    // The handle has to let go of the connection before removeDatabase, or Qt warns that it is
    // still in use.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("field-int"));
}

} // namespace
