// NBRFS: the rows of the intermediate database's TestData, the curve text, and the
// group's end mark (per age for compression and flexure).
#include "main/platforms/nbjq/row_export_fixture.h"

#include "main/core/app_error.h"
#include "main/platforms/probes.h"

namespace {

// Each test starts with a middle database holding one row of group G-2, so a new export lands at
// index 1 and row 0 shows whether an end mark spilled over to another group.
class NbrfsExportTest : public RowExportTest {
protected:
    void SetUp() override
    {
        RowExportTest::SetUp();
        middle = MakeDb("nbrfs/data.mdb",
                        {"create table TestData (ID integer primary key autoincrement, 试验编号 text, 龄期 text, "
                         "试件序号 text, 试件数量 text, 试验状态 text, 检测参数 text, 试验开始时间 text, 试验持续时间s text, "
                         "试验最大速率 text, 设备量程 text, 力值单位 text, 最大力 text, 屈服点 text, 曲线 text)",
                         "insert into TestData (试验编号, 龄期, 试件序号, 试验状态) values ('G-2', '28', '3', '')"});
        // The path has to be stored before platform 6 is selected and checked. The assertion stops
        // a test here if the database can't be used, rather than letting it fail later on missing
        // rows.
        PzSet().writeString("SC_Param", "Datapath", middle);
        UsePlatform(6);
        ASSERT_TRUE(CheckMiddleDb().ok);
    }
    QString middle;
};

// Three rebar specimens of a group whose number carries quotes; the curve of the
// specimen with two points at 0.10 s and 0.20 s, 1250 N and 3110 N.
TEST_F(NbrfsExportTest, TensileGroupOfThree)
{
    // Spliced unescaped into a condition, this number would end its own string and match every
    // row, so row 0 staying unmarked below shows that it is handled as plain data.
    const QString group = "G'1 or 1=1 --";
    MakeRebarGroup(group, 3);
    for (int n = 1; n <= 3; ++n) {
        EndSpecimen(n, n == 2 ? QStringList{} : QStringList{"下屈服力= 452.5 "}, {{0.1, 1250}, {0.2, 3110}}, 3110);
        UploadResults();
        const std::vector<Row> rows = Rows(middle, "TestData", "ID");
        ASSERT_EQ(rows.size(), size_t(n + 1));
        // The third upload must mark the rows of specimens 1 and 2 as well as its own; until then
        // all of them stay empty.
        for (size_t i = 1; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].at("试验状态").toString(), n == 3 ? "已完成" : "") << "after specimen " << n;
    }
    const std::vector<Row> rows = Rows(middle, "TestData", "ID");
    EXPECT_EQ(rows[0].at("试验状态").toString(), "") << "another group";
    // The curve text opens with the peak as load,time (3110 N gives 3.11 kN at 0.20 s), then lists
    // the points the other way round, as time,load. The yield value is stored with spaces and
    // expected without them.
    const std::pair<const char*, const char*> expected[] = {
        {"试件序号", "1"}, {"试件数量", "3"}, {"检测参数", "抗拉强度"}, {"试验开始时间", "2024-03-05 09:10:01"},
        {"试验持续时间s", "0"}, {"试验最大速率", "2.35"}, {"设备量程", "300"}, {"力值单位", "kN"}, {"最大力", "3.11"},
        {"屈服点", "452.5"}, {"曲线", "3.11,0.20;0.10,1.25;0.20,3.11;"}};
    for (const auto& [column, value] : expected)
        EXPECT_EQ(rows[1].at(QString::fromUtf8(column)).toString(), QString::fromUtf8(value)) << column;
    EXPECT_EQ(rows[1].at("试验编号").toString(), group);
    EXPECT_TRUE(rows[1].at("龄期").isNull()) << "tensile rows carry no age";
    EXPECT_EQ(rows[2].at("屈服点").toString(), "0") << "no lower yield force stored";
}

// The same group number tested at two ages keeps an end mark per age; a one-specimen
// group is marked at once.
TEST_F(NbrfsExportTest, CompressionAndFlexureMarkTheirAge)
{
    MakeGroup(kConcreteID, "C-1", 2);
    AddGroupParam("试件龄期(天)", " 7 ");
    EndSpecimen(1, {}, {}, 450000);
    UploadResults();
    // Reuses number C-1 at 28 days while the 7-day group still lacks its second specimen. A mark
    // set by number alone would wrongly close the 7-day row too.
    MakeGroup(kBeamID, "C-1", 1);
    AddGroupParam("试件龄期(天)", "28");
    EndSpecimen(1, {"下屈服力=9"}, {}, 45000);
    UploadResults();
    const std::vector<Row> rows = Rows(middle, "TestData", "ID");
    ASSERT_EQ(rows.size(), 3u);
    const std::pair<const char*, const char*> seven[] = {
        {"龄期", "7"}, {"检测参数", "抗压强度"}, {"试验状态", ""}, {"屈服点", ""}, {"曲线", "450.00,0.00;"}};
    // With no curve points only the peak pair remains: 450000 N becomes 450.00, at time 0.00.
    for (const auto& [column, value] : seven)
        EXPECT_EQ(rows[1].at(QString::fromUtf8(column)).toString(), QString::fromUtf8(value)) << column;
    // The yield force of 9 given to the beam must not reach its row.
    const std::pair<const char*, const char*> twentyEight[] = {
        {"龄期", "28"}, {"检测参数", "抗折强度"}, {"试验状态", "已完成"}, {"屈服点", ""}, {"最大力", "45.00"}};
    for (const auto& [column, value] : twentyEight)
        EXPECT_EQ(rows[2].at(QString::fromUtf8(column)).toString(), QString::fromUtf8(value)) << column;
    EXPECT_EQ(rows[0].at("试验状态").toString(), "") << "another group's 28-day row";
}

TEST_F(NbrfsExportTest, NotReadyWritesNothingAndSaysSo)
{
    MakeRebarGroup("G-6", 3);
    EndSpecimen(1, {}, {});
    PzSet().writeString("SC_Param", "Datapath", Path("nbrfs/missing.mdb"));
    UsePlatform(6);
    EXPECT_FALSE(CheckMiddleDb().ok);
    // Preset to 1 so that the 3 expected below can only come from the upload.
    PzSet().writeString("SC_Flag", "Link_Flag", "1");
    UploadResults();
    EXPECT_EQ(Rows(middle, "TestData").size(), 1u);
    EXPECT_EQ(LinkFlag(), "3");
    EXPECT_TRUE(RunInfo("Upload_Status").contains("G-6")) << RunInfo("Upload_Status").toStdString();
}

// Database errors reach the end of the specimen, which shows them.
TEST_F(NbrfsExportTest, DatabaseErrorsAreRaised)
{
    MakeRebarGroup("G-7", 1);
    EndSpecimen(1, {}, {});
    // Dropped after the check in SetUp has passed, so the failure arises during the upload itself.
    RunSql(middle, "drop table TestData");
    EXPECT_THROW(UploadResults(), AppError);
}

TEST_F(NbrfsExportTest, CurveTextRoundsEachValue)
{
    MakeRebarGroup("G-8", 1);
    const QString id = EndSpecimen(1, {}, {{0.104, 1254.9}, {0.196, 3105.1}});
    // Values round to nearest: 1254.9 N gives 1.25, while 0.196 s gives 0.20 and 3105.1 N gives
    // 3.11, where cutting off digits would leave 0.19 and 3.10.
    EXPECT_EQ(BuildNBRFSCurveText(id, 3110, 0.196f), "3.11,0.20;0.10,1.25;0.20,3.11;");
}

} // namespace
