// The exchange's lookups on a stored group, and its small shared helpers.
#include <QSqlQuery>

#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/lookups.h"
#include "main/platforms/platform_home.h"

namespace {

class LookupsTest : public PlatformHome {};

// The defaults differ by kind: a specimen parameter without a row reads "0", a group parameter
// without a row reads empty. A row whose value is blank reads empty in both.
TEST_F(LookupsTest, ParameterLookupsReadTheStoredTextsAndBindTheNames)
{
    MakeRebarGroup("G-1", 2);
    // Only the first specimen has 下屈服力, so a lookup on the second that ignored the specimen would
    // return 30 instead of 0.
    const QString first = AddSpecimen(1, {"最大力=45.2", "断后标距=   ", "下屈服力=30"});
    const QString second = AddSpecimen(2, {"最大力=46.8"});
    AddGroupParam("牌号", " HRB400 ");
    AddGroupParam("接头形式", "");
    // Kept because making G-2 below moves the current group's database path.
    const QString groupDb = TypeDb.Series;
    // The current specimen is the second.
    EXPECT_EQ(GetSampleParamValue("最大力"), "46.8");
    EXPECT_EQ(GetSampleParamValue("下屈服力"), "0") << "no row: 0";
    EXPECT_EQ(ReadSampleParamValue(first, " 最大力 "), "45.2");
    EXPECT_EQ(ReadSampleParamValue(first, "断后标距"), "") << "a row with an empty value: empty";
    EXPECT_EQ(ReadSampleParamValue(first, "下屈服力' or '1'='1"), "0") << "a name is a value, never SQL";
    EXPECT_EQ(GetSeriesParamValue("牌号"), "HRB400");
    EXPECT_EQ(GetSeriesParamValue("接头形式"), "");
    EXPECT_EQ(GetSeriesParamValue("工程部位"), "") << "no group row: empty";

    // Another group of the type, read by its ID; the current group stays current.
    const QString firstGroup = CurSeries.SeriesID;
    const QString firstSample = CurSeries.SampleID;
    MakeRebarGroup("G-2", 1);
    const QString other = AddSpecimen(1, {"最大力=50.0"});
    AddGroupParam("牌号", "HRB500");
    const QString otherGroup = CurSeries.SeriesID;
    // G-1 is made current again by hand; all three globals have to agree, or the plain lookups
    // would mix two groups.
    CurSeries.SeriesID = firstGroup;
    CurSeries.SampleID = firstSample;
    TypeDb.Series = groupDb;
    EXPECT_EQ(ReadSampleParamValueEx(otherGroup, other, "最大力"), "50.0");
    // This specimen belongs to G-1, so in G-2 it has no row.
    EXPECT_EQ(ReadSampleParamValueEx(otherGroup, second, "最大力"), "0");
    EXPECT_EQ(GetSeriesParamByName(otherGroup, "牌号"), "HRB500");
    EXPECT_EQ(GetSeriesParamByName(otherGroup, "工程名称"), "");
    // Reading another group must leave the current group's path untouched.
    EXPECT_EQ(TypeDb.Series, groupDb);
    EXPECT_EQ(GetSampleParamValue("最大力"), "46.8");
    // An unknown group is an error, unlike an unknown parameter in a known group.
    EXPECT_THROW(GetSeriesParamByName("no-such-group", "牌号"), AppError);
}

TEST_F(LookupsTest, CurveTextsOfTheCurrentSpecimen)
{
    MakeRebarGroup("G-1", 1);
    const QString id = AddSpecimen(1, {});
    EXPECT_EQ(BuildRqtnLoadText(), "");
    // Stored as points 2, 0, 1 and expected in DataNo order, with two decimals: 1234.567 gives
    // 1234.57 and 0.756 gives 0.76.
    for (const auto& [no, load, posi] : {std::tuple{2, 2500.0, 1.5}, std::tuple{0, 0.0, 0.0}, std::tuple{1, 1234.567, 0.756}})
        RunSql(CurGroupDbPath(), "insert into DataList (SampleID, DataNo, LoadValue, PosiValue) values (?, ?, ?, ?)",
               {id, no, load, posi});
    EXPECT_EQ(BuildRqtnLoadText(), "0.00,1234.57,2500.00");
    EXPECT_EQ(BuildRqtnPositionText(), "0.00,0.76,1.50");
}

TEST_F(LookupsTest, RqtnStrengthRounding)
{
    // Up to 1000 the cases go up to the next multiple of 5, so 201 gives 205 and not the nearer
    // 200; above it they go to the nearest ten, 1004 to 1000 and 1006 to 1010. Zero, negative and
    // empty values give an empty text.
    const struct {
        const char* test;
        const char* value;
        const char* rounded;
    } cases[] = {
        {"钢筋原材试验", "200", "200"},  {"钢筋原材试验", "199.6", "200"}, {"钢筋原材试验", "201", "205"},
        {"钢筋原材试验", "205", "205"},  {"钢筋原材试验", "1004", "1000"}, {"钢筋原材试验", "1006", "1010"},
        {"钢筋原材试验", "0", ""},       {"钢筋原材试验", "-3", ""},       {"钢筋原材试验", "", ""},
        {"钢筋焊接接头试验", "101", "105"}, {"钢筋焊接接头试验", "100", "100"}, {"钢筋焊接接头试验", "100.01", "105"},
    };
    for (const auto& c : cases) {
        CurExpType.ExpName = QString::fromUtf8(c.test);
        EXPECT_EQ(RoundStrengthText(QString::fromUtf8(c.value)), QString::fromUtf8(c.rounded)) << c.test << " " << c.value;
    }
    // Text that is no number is an error, not an empty result.
    EXPECT_THROW(RoundStrengthText("12a"), AppError);
}

TEST_F(LookupsTest, SmallHelpers)
{
    EXPECT_EQ(SplitByText("A{#}B{#}C", "{#}"), QStringList({"A", "B", "C"}));
    // A separator at the end adds no empty piece.
    EXPECT_EQ(SplitByText("A{#}", "{#}"), QStringList({"A"}));
    EXPECT_EQ(SplitByText(" A {#} B", "{#}"), QStringList({"A", " B"})) << "the last piece as it stands";
    EXPECT_TRUE(SplitByText("   ", "{#}").isEmpty());

    // The name is trimmed and then matched whole: 钢筋原材 begins like a listed name but has no code.
    for (const auto& [name, code] : {std::pair{"钢筋原材试验", "JSCL-0006"}, std::pair{"钢筋焊接接头试验", "JSCL-0007"},
                                     std::pair{" 机械连接接头试验 ", "JSCL-0008"}, std::pair{"钢筋原材", ""},
                                     std::pair{"", ""}}) {
        CurExpType.ExpName = QString::fromUtf8(name);
        EXPECT_EQ(GetJSCLCode(), QString::fromUtf8(code)) << name;
    }

    // The blanks around the stored table name and around the type asked for are both dropped; a
    // type without an entry gives an empty name.
    PzSet().writeString("TestType_CS_QNRS", "钢筋原材", " T_GJYC ");
    EXPECT_EQ(GetQNRSTableName(" 钢筋原材 "), "T_GJYC");
    EXPECT_EQ(GetQNRSTableName("普通混凝土抗压"), "");
}

// "A1" scrambled by hand with the label table's first two entries (0x5A, 0x3C):
// 'A' 0x41 ^ 0x5A = 0x1B, '1' 0x31 ^ 0x3C = 0x0D.
TEST_F(LookupsTest, ScannedSampleCodes)
{
    EXPECT_EQ(DescrambleSampleKey("1B0DE&F"), "A1");
    EXPECT_EQ(DescrambleSampleKey("1b0dE&F"), "A1");
    // The E&F ending comes off before the digits are paired, otherwise the 5 and the E would form
    // a pair.
    EXPECT_EQ(DescrambleSampleKey("1B0D5E&F"), "A1") << "a trailing single digit is ignored";
    EXPECT_EQ(DescrambleSampleKey("E&F"), "");
    EXPECT_EQ(DescrambleSampleKey("1B0D"), "");
    EXPECT_EQ(DescrambleSampleKey("1B0DE&G"), "");
    // A missing or different ending gives an empty text, but a pair that is not hex before a
    // proper ending throws.
    EXPECT_THROW(DescrambleSampleKey("1BZZE&F"), AppError);
}

TEST_F(LookupsTest, ServerSampleNumberOfTheMhxcPlatform)
{
    const QString reply = R"({"success": true, "data": [{"GSNo": " G-7 "}, {"GSNo": "G-8"}]})";
    // The cases show the order of the checks: a number and a list must be present, then the reply
    // must report success, and only then is the number searched. Hence a listed G-7 is still
    // refused when success is false, and a reply without data counts as not found.
    const struct {
        const char* chosen;
        QString json;
        int result;
        const char* message;
    } cases[] = {
        {"", reply, 0, "请先获取编号。\r选择："},
        {"G-7", "", 0, "请先获取编号。\r选择：G-7"},
        {" G-7 ", reply, 1, nullptr},
        {"G-9", reply, 0, "当前编号未在服务器中找到，请重新获取编号。"},
        {"G-7", R"({"success": false, "data": [{"GSNo": "G-7"}]})", 0, "读取服务器下发编号失败。"},
        {"G-7", R"({"success": true})", 0, "当前编号未在服务器中找到，请重新获取编号。"},
    };
    for (const auto& c : cases) {
        prompt_.ClearShown();
        MhxcChosenGroupNo = QString::fromUtf8(c.chosen);
        MhxcGroupListJson = c.json;
        EXPECT_EQ(CheckServerSampleNo(), c.result) << c.chosen << " " << c.json.toStdString();
        if (c.message) {
            ASSERT_NE(prompt_.Last(), nullptr);
            EXPECT_EQ(prompt_.Last()->text, QString::fromUtf8(c.message));
        } else {
            EXPECT_EQ(prompt_.Last(), nullptr);
        }
    }
    // The chosen number is still G-7 from the last case, so the check gets as far as parsing; a
    // reply that is not JSON throws instead of returning 0.
    MhxcGroupListJson = "<html>";
    EXPECT_THROW(CheckServerSampleNo(), AppError);
}

} // namespace
