// Opening a test type and loading its last group.
#include "installation_fixture.h"

#include <QFile>

#include "main/core/app_error.h"
#include "main/core/exptype.h"
#include "main/core/neighbour_services.h"
#include "main/core/state.h"
#include "main/core/text_codecs.h"
#include "main/core/type_databases.h"
#include "main/core/type_rules.h"
#include "platform/db.h"
#include "platform/ini.h"

namespace {

// Opens test types and checks what that leaves in shared globals: the type record, the type lists,
// the template list, the database paths and the current group. Most tests first plant rows,
// settings or stale values, then run the loading call and compare. The later tests create groups,
// remember an ID in the ini file and load it through LoadLastSeries and OpenTestDatabase, which
// behave differently once that group is gone.
class ExpTypeTest : public InstallationTest {};

TEST_F(ExpTypeTest, WithoutCurrentOrRecentTypeTheFirstActiveOneOpens)
{
    // the first in display order is out of the chooser: the next active one opens
    RunSql(TypeListDbPath(), "update ExpTypeList set IsActive = 0 where ExpID = ?", {kRebarID});
    // With no current ID, OpenExpType has to choose the type itself; a leftover ID would be taken
    // as the choice.
    CurExpType.ExpID.clear();
    OpenExpType();
    EXPECT_EQ(CurExpType.ExpID, kConcreteID);
    EXPECT_EQ(ActiveExpTypes.size(),
              Count(TypeListDbPath(), "select count(*) from ExpTypeList where deletesign = 0 and IsActive = 1"));
}

TEST_F(ExpTypeTest, TheMostRecentlyUsedTypeOpensWhenNoneIsCurrent)
{
    // The newest date wins: mortar from February is opened and beam from January lands at index 1
    // of the recent list.
    RunSql(TypeListDbPath(), "insert into ExpsList(ExpID, ExpDate) values(?, '2024-01-01 10:00:00'), (?, '2024-02-01 10:00:00')",
           {kBeamID, kMortarID});
    CurExpType.ExpID.clear();
    OpenExpType();
    EXPECT_EQ(CurExpType.ExpID, kMortarID);
    EXPECT_EQ(CurExpType.TypeSign1, 62);
    ASSERT_EQ(RecentExpTypes.size(), 2);
    EXPECT_TRUE(RecentExpTypes[1].startsWith(QString(kBeamID) + "="));
}

TEST_F(ExpTypeTest, CallsTheNeighboursInOrder)
{
    QStringList calls;
    Neighbours.ApplyCurveAxes = [&] { calls << "axes"; };
    // The entries record state at the moment of the call: runtime:1 means the rounding rules were
    // already loaded, curves:2 that both templates were already listed.
    Neighbours.LoadRuntimeParams = [&] { calls << "runtime:" + QString::number(CurExpType.lModifyList.size() > 0); };
    Neighbours.LoadCurveAxisSettings = [&] { calls << "curves:" + QString::number(ModuleList.size()); };
    Neighbours.GetQNRSTableName = [](const QString& name) { return "T_" + name; };
    OpenType(kConcreteID);
    EXPECT_EQ(calls, (QStringList{"axes", "runtime:1", "curves:2"}));
    EXPECT_EQ(QNRSTableName, "T_普通混凝土抗压");
}

TEST_F(ExpTypeTest, RulesOfTheOpenTypeRoundItsResults)
{
    OpenType(kConcreteID);
    QStringList entries;
    for (const ModifyRule& r : CurExpType.lModifyList)
        entries << ModifyListEntry(r);
    EXPECT_TRUE(entries.contains("抗压强度=(~)0.1"));
    EXPECT_TRUE(entries.contains("有效力值=(~)0.01"));
    // 35.25 lies halfway between steps of 0.1 and goes up to 35.3, where rounding half to even
    // would give 35.2.
    EXPECT_EQ(RoundParamValue("抗压强度", "", "35.25"), "35.3");
    EXPECT_EQ(RoundParamValue("最大力", "", "451.255"), "451.26");
    OpenType(kRebarID);
    // 577.4 goes to the nearest multiple of 5, but 1234 goes to 1230 and not 1235, so the larger
    // value uses a coarser step. -2.75 is halfway in steps of 0.5 and moves away from zero to
    // -3.0.
    EXPECT_EQ(RoundParamValue("抗拉强度", "圆形", "577.4"), "575");
    EXPECT_EQ(RoundParamValue("抗拉强度", "圆形", "1234"), "1230");
    EXPECT_EQ(RoundParamValue("断后伸长率", "圆形", "-2.75"), "-3.0");
}

TEST_F(ExpTypeTest, TestCodeTextThatIsEmptyOrNoNumberIsZero)
{
    for (const char* code : {"", "abc"}) {
        RunSql(TypeListDbPath(), "update ExpTypeList set reserve1 = ? where ExpID = ?", {code, kConcreteID});
        // 99 is planted so that a load which skips the field fails here instead of passing on an
        // old 0.
        CurExpType.TypeSign1 = 99;
        LoadExpTypeRow(kConcreteID);
        EXPECT_EQ(CurExpType.TypeSign1, 0) << code;
    }
}

TEST_F(ExpTypeTest, UnknownIdLeavesTheRecordAndEmptyFolderClearsTheGroup)
{
    OpenType(kConcreteID);
    const TypeDatabases before = TypeDb;
    LoadExpTypeRow("no-such-id");
    EXPECT_EQ(CurExpType.ExpID, kConcreteID);

    RunSql(TypeListDbPath(), "update ExpTypeList set DirName = '' where ExpID = ?", {kMortarID});
    CurSeries.SeriesID = "X";
    CurSeries.SampleCount = 4;
    CurExpType.ExpID = kMortarID;
    OpenExpType();
    EXPECT_TRUE(CurSeries.SeriesID.isEmpty());
    EXPECT_EQ(CurSeries.SampleCount, -1);
    EXPECT_EQ(TypeDb.ExpParam, before.ExpParam); // the previous databases stay connected
}

TEST_F(ExpTypeTest, TemplatesBecomeModuleListEntries)
{
    OpenType(kConcreteID);
    ASSERT_EQ(ModuleList.size(), 2);
    const QString entry = ModuleList[1];
    ASSERT_TRUE(entry.startsWith("C30非标准试件="));
    // The entry is split at its first equals sign, with the template name before it and the packed
    // parameters after it. Inside those, {|} separates the columns.
    FModule m;
    ParseModuleParam(entry.mid(entry.indexOf('=') + 1), m);
    EXPECT_TRUE(m.mParam.startsWith("强度等级{|}试件龄期(天){|}试件规格(mm)"));
    EXPECT_TRUE(m.mValue.contains("100*100*100{|}0.95"));
    EXPECT_EQ(m.sCount, 3);
}

class LastSeriesTest : public InstallationTest {
protected:
    void SetUp() override
    {
        InstallationTest::SetUp();
        OpenType(kConcreteID);
        // NewGroup makes the new group current, so its ID is read before the next group replaces
        // it. Both specimens belong to A1; A2 is newer and has no run.
        NewGroup("A1", 3);
        first_ = CurSeries.SeriesID;
        StartSpecimen(1);
        StartSpecimen(2);
        NewGroup("A2", 3);
        second_ = CurSeries.SeriesID;
        ini_ = std::make_unique<plat::IniFile>(CurExpParamIniPath());
    }
    void Remember(const QString& id) { ini_->writeString("LastSeries", "LastSeriesID", id); }

    QString first_, second_;
    std::unique_ptr<plat::IniFile> ini_;
};

TEST_F(LastSeriesTest, RememberedGroupIsLoadedWithItsNewestRun)
{
    Remember(first_);
    // SetUp leaves A2 current; clearing it ensures that A1 comes from the remembered ID. Index 2
    // is the second started run, not the planned count of 3.
    ClearSeriesInfo();
    LoadLastSeries();
    EXPECT_EQ(CurSeries.SeriesID, first_);
    EXPECT_EQ(CurSeries.SeriesName, "A1");
    EXPECT_EQ(CurSeries.SampleCount, 3);
    EXPECT_EQ(CurSeries.SampleIndex, 2);
    EXPECT_EQ(CurSeries.IsSGEdit, 1); // no result stored yet
    RunSql(TypeDb.ExpsList, "update SeriesInfo set reserve = '0' where seriesID = ?", {first_});
    LoadLastSeries();
    EXPECT_EQ(CurSeries.IsSGEdit, 0);
}

TEST_F(LastSeriesTest, RememberedDeletedGroupIsStillLoaded)
{
    Remember(first_);
    // DelTotal 9 takes a group out of the fallback search, but a group found by its remembered ID
    // is loaded regardless, by either call.
    RunSql(TypeDb.ExpsList, "update SeriesInfo set DelTotal = 9 where seriesID = ?", {first_});
    LoadLastSeries();
    EXPECT_EQ(CurSeries.SeriesID, first_);
    EXPECT_TRUE(OpenTestDatabase(CurExpType.DirName));
    EXPECT_EQ(CurSeries.SeriesID, first_);
}

TEST_F(LastSeriesTest, VanishedGroupFallsBackToTheNewestLiveOneOrClears)
{
    Remember("gone");
    RunSql(TypeDb.ExpsList, "update SeriesInfo set DelTotal = 9 where seriesID = ?", {second_});
    LoadLastSeries();
    EXPECT_EQ(CurSeries.SeriesID, first_); // the newest group not deleted
    EXPECT_EQ(ini_->readString("LastSeries", "LastSeriesID"), first_);

    // The fallback above wrote A1 into the ini file, so the dead ID has to be stored again before
    // the second call.
    Remember("gone");
    EXPECT_FALSE(OpenTestDatabase(CurExpType.DirName)); // no second search here
    EXPECT_TRUE(CurSeries.SeriesID.isEmpty());
}

TEST_F(LastSeriesTest, OpenTestDatabaseTakesTheShapeAndClearsTheMaxima)
{
    Remember(second_);
    CurSeries.MaxLoad = 5;
    CurSeries.shape = "old";
    EXPECT_TRUE(OpenTestDatabase(CurExpType.DirName));
    EXPECT_EQ(CurSeries.SeriesID, second_);
    EXPECT_EQ(CurSeries.shape, "");
    EXPECT_EQ(CurSeries.MaxLoad, 0);
}

TEST_F(LastSeriesTest, UnreadableIndexIsReported)
{
    // Connections are closed first, because an open one could go on using the removed file. SQLite
    // examines the header only when it first reads, so the bad content need not show up at
    // opening.
    plat::CloseAllDatabases();
    QFile::remove(TypeDb.ExpsList);
    QFile f(TypeDb.ExpsList);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is no database file at all, just text that fills the header page");
    f.close();
    try {
        LoadLastSeries();
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.text(), "数据库读取错误!");
    }
    try {
        OpenTestDatabase(CurExpType.DirName);
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.text(), "读取试验组信息错误!");
    }
}

TEST_F(ExpTypeTest, MissingIndexIsCopiedFromTheTemplateOrReported)
{
    OpenType(kBeamID);
    plat::CloseAllDatabases();
    ASSERT_TRUE(QFile::remove(TypeDb.ExpsList));
    EXPECT_FALSE(OpenTestDatabase(CurExpType.DirName));
    EXPECT_TRUE(QFile::exists(TypeDb.ExpsList));
    EXPECT_EQ(Count(TypeDb.ExpsList, "select count(*) from SeriesInfo"), 0);

    plat::CloseAllDatabases();
    ASSERT_TRUE(QFile::remove(TypeDb.ExpsList));
    ASSERT_TRUE(QFile::remove(PathInfo.sDBPath + "Exp.mdb"));
    // With the template gone too, the failure reaches the user through the prompt while the call
    // returns true, so that result alone does not mean a group was loaded.
    EXPECT_TRUE(OpenTestDatabase(CurExpType.DirName));
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_EQ(prompt_.Last()->text, "创建试验数据库文件错误，请检查磁盘空间是否足够或者数据库文件夹是否可写？");
    EXPECT_EQ(prompt_.Last()->caption, "提  示");
}

} // namespace
