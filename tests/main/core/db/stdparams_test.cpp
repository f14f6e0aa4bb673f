// Start-up maintenance: which master rows reach which test types, the activation of
// a platform's test types and the elongation base.
#include "installation_fixture.h"

#include <QFile>
#include <QSqlQuery>

#include "main/core/exptype.h"
#include "main/core/state.h"
#include "main/core/stdparams.h"
#include "main/core/type_databases.h"
#include "platform/db.h"
#include "platform/ini.h"

namespace {

// A room text is a comma list of codes in which some entries cover a range. In this table 60 also
// covers 61, 80 and 250 but neither 81 nor 150; 80 covers 81, 120 and 399 but not 121; 0 covers 60
// but not 61. Entries compare as whole codes, so 1 does not match 11, and blanks around an entry
// do not count.
TEST(StdParamAppliesToTest, Table)
{
    const struct {
        const char* room;
        int code;
        bool applies;
    } cases[] = {
        {"61,62,word", 62, true}, {"61,62,word", 63, false}, {"61,62,word", 61, true},
        {"60", 61, true},         {"60", 80, true},          {"60", 250, true},    {"60", 150, false},
        {"60", 81, false},        {"60", 60, true},          // the code itself is listed
        {"0", 0, true},           {"0", 60, true},           {"0", 61, false},
        {"80", 81, true},         {"80", 120, true},         {"80", 399, true},    {"80", 121, false},
        {"121", 121, true},       {"", 5, false},            {" 1 , 2 ", 2, true}, {"1", 11, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StdParamAppliesTo(c.room, c.code), c.applies) << c.room << " / " << c.code;
}

class StdParamsTest : public InstallationTest {
protected:
    // Only room and name vary. The value is stored as ' 1 ' with blanks on purpose, so that a copy
    // reading 1 shows that the distribution trims the text.
    void AddMaster(const QString& room, const QString& name)
    {
        RunSql(TypeListDbPath(), "insert into ExpStdParam(TestRoom, ParamType, ParamName, ParamValue, ParamSubType1, Shape, "
                                 "Flag, ShowSign, ParamPosition, ModifyValue) "
                                 "values(?, '结果参数', ?, ' 1 ', '输入参数', '无关', 0, 0, 3, '(~)0.1')",
               {room, name});
    }
    // Counts by name alone, so an expected 1 proves both that the row arrived and that it was not
    // copied twice.
    int RowsIn(const QString& dir, const QString& name)
    {
        return Count(ExpParamDbPath(dir), "select count(*) from Exp_Std_Params where ParamName = ?", {name});
    }
};

TEST_F(StdParamsTest, MasterRowsReachTheTypesOfTheirCodes)
{
    AddMaster("61,62,abc", "新参数");
    AddMaster("60", "家族参数");
    AddMaster("", "无处参数");
    DistributeStdParams();
    // The first row lists 61 and 62, the codes of these two types, so 建筑砂浆抗压 with code 63 must
    // stay without it.
    EXPECT_EQ(RowsIn("普通混凝土抗压", "新参数"), 1);
    EXPECT_EQ(RowsIn("水泥胶砂抗压", "新参数"), 1);
    EXPECT_EQ(RowsIn("建筑砂浆抗压", "新参数"), 0);
    // The entry 60 reaches 61, 62 and 63 without naming them, while codes 1 and 81 in the next
    // loop lie outside its range.
    for (const char* dir : {"普通混凝土抗压", "水泥胶砂抗压", "建筑砂浆抗压"})
        EXPECT_EQ(RowsIn(dir, "家族参数"), 1) << dir;
    for (const char* dir : {"钢筋原材试验", "普通混凝土抗折"})
        EXPECT_EQ(RowsIn(dir, "家族参数"), 0) << dir;
    EXPECT_EQ(Count(TypeListDbPath(), "select count(*) from ExpTypeList where reserve1 in ('1', '61', '62', '63', '81', '82')"),
              6);
    // copies carry the type's ID and the trimmed texts; the old rows are replaced
    EXPECT_EQ(Value(ExpParamDbPath("水泥胶砂抗压"), "select TestStdName || '|' || ParamValue || '|' || ModifyValue "
                                                    "from Exp_Std_Params where ParamName = '新参数'"),
              QString(kMortarID) + "|1|(~)0.1");
    // A repeated run with unchanged master rows must end at the same count; copies added on top of
    // the old ones would raise it.
    const int before = Count(ExpParamDbPath("钢筋原材试验"), "select count(*) from Exp_Std_Params");
    DistributeStdParams();
    EXPECT_EQ(Count(ExpParamDbPath("钢筋原材试验"), "select count(*) from Exp_Std_Params"), before);
}

TEST_F(StdParamsTest, TypeWithoutParameterDatabaseIsRetired)
{
    // Connections have to be closed before the file is removed: Windows refuses to delete an open
    // database, and elsewhere an open connection would go on using the removed file.
    plat::CloseAllDatabases();
    ASSERT_TRUE(QFile::remove(ExpParamDbPath("水泥胶砂抗折")));
    // Prepares a second, independent check in the same run: the stale ExpName in a healthy type's
    // ini must be replaced by the type's name.
    plat::IniFile ini(ExpParamIniPath("普通混凝土抗压"));
    ini.writeString("BaseParam", "ExpName", "stale");
    DistributeStdParams();
    // Retiring keeps the row in the type list and only flips its marks: IsActive 0, deletesign 1.
    EXPECT_EQ(Value(TypeListDbPath(), "select IsActive || '/' || deletesign from ExpTypeList where DirName = '水泥胶砂抗折'"),
              "0/1");
    EXPECT_EQ(ini.readString("BaseParam", "ExpName"), "普通混凝土抗压");
}

TEST_F(StdParamsTest, PlatformTypesAreActivatedUnderThePlatformNames)
{
    // Each line reads code:name:flags, where the flags are IsActive followed by deletesign. "10"
    // is therefore an active type and "01" a retired one.
    const auto state = [this] {
        QStringList out;
        // The six first starter types (the catalogue goes on with more).
        QSqlQuery q = RunSql(TypeListDbPath(), "select reserve1, ExpName, IsActive, deletesign from ExpTypeList "
                                               "where reserve1 in ('1', '61', '62', '63', '81', '82') order by showOrder");
        while (q.next())
            out << QString("%1:%2:%3%4").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                             q.value(3).toString());
        return out;
    };
    // The code list is global state, so it is emptied here rather than trusted to be empty.
    PlatformTestCodes.clear();
    const QStringList untouched = state();
    ActivateTestTypesByServer(); // empty list: nothing
    EXPECT_EQ(state(), untouched);

    // platform 1: only the listed codes are active, under its names
    ULServer = 1;
    // Entries are code=name, and the name replaces ExpName. Codes left out are retired but keep
    // their old names. The later blocks build on the rows this one leaves, so the order of the
    // blocks matters.
    PlatformTestCodes = {"1=钢筋原材", "61=混凝土抗压"};
    ActivateTestTypesByServer();
    EXPECT_EQ(state(), (QStringList{"1:钢筋原材:10", "61:混凝土抗压:10", "62:水泥胶砂抗压:01", "63:建筑砂浆抗压:01",
                                    "81:普通混凝土抗折:01", "82:水泥胶砂抗折:01"}));

    // platform 11: tensile types are retired first, the others keep their state
    ULServer = 11;
    // Unlike platform 1, a missing code is not enough to retire a type: 61 is not listed and stays
    // at 10, while the tensile code 1 drops to 01.
    PlatformTestCodes = {"62=水泥胶砂"};
    ActivateTestTypesByServer();
    EXPECT_EQ(state(), (QStringList{"1:钢筋原材:01", "61:混凝土抗压:10", "62:水泥胶砂:10", "63:建筑砂浆抗压:01",
                                    "81:普通混凝土抗折:01", "82:水泥胶砂抗折:01"}));

    // platform 8 maps its own codes onto test codes
    ULServer = 8;
    // JSLS ends up on test code 1, which the step before had retired, and makes it active again
    // under the new name. Code 61 is expected with the name and flags it already had.
    PlatformTestCodes = {"JSLS=金属拉伸", "EXPTYPE_PTHNTKY=普通混凝土抗压"};
    ActivateTestTypesByServer();
    EXPECT_EQ(state().first(), "1:金属拉伸:10");
    EXPECT_EQ(state()[1], "61:混凝土抗压:10");
}

TEST_F(StdParamsTest, ElongationBase)
{
    // The elongation base belongs to the open test type, so a type must be opened before loading
    // or saving.
    OpenType(kRebarID);
    EXPECT_EQ(LoadTempElongation(), "原始标距");
    // Saving an empty text does not blank the base; loading still gives 原始标距.
    SaveTempElongation("");
    EXPECT_EQ(LoadTempElongation(), "原始标距");
    SaveTempElongation("平行长度");
    EXPECT_EQ(LoadTempElongation(), "平行长度");
    // Saving also reaches the master table, where both rows of test code 1 take the new base, not
    // just the open type's own database.
    EXPECT_EQ(Count(TypeListDbPath(), "select count(*) from ExpStdParam where ParamType = '临时参数' "
                                      "and ParamSubvalue2 = '平行长度' and TestRoom = '1'"),
              2);
    OpenType(kConcreteID);
    // A type without an elongation base yields the literal text "null", not an empty string, so
    // callers have to compare with that word.
    EXPECT_EQ(LoadTempElongation(), "null");
}

} // namespace
