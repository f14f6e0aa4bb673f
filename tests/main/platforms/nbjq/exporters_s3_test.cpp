// Platform 3: the rows of the queue table Normal, the group's release at its last
// specimen, and the outcome the uploader and the operator see.
#include "main/platforms/nbjq/row_export_fixture.h"

#include <QFile>

#include "main/platforms/exchange_status.h"
#include "main/platforms/probes.h"
#include "main/platforms/upload_tables.h"

namespace {

class S3ExportTest : public RowExportTest {
protected:
    void SetUp() override
    {
        RowExportTest::SetUp();
        UsePlatform(3);
        queue = UploadQueueDbPath();
        ASSERT_TRUE(CheckLocalUploadDb().ok);
        // A row of another group, left by an earlier test.
        RunSql(queue, "insert into Normal (TestNo, TestGuid, CurOrder, SampleCount) values ('G-2', 'OTHER', '3', '3')");
    }
    std::vector<Row> GroupRows() { return Rows(queue, "Normal", "ID"); }
    QString queue;
};

// Three rebar specimens of a group whose number carries quotes: one row each, with the
// stored values as they stand, and the group released once, after the third.
TEST_F(S3ExportTest, TensileGroupOfThree)
{
    const QString group = "G'1 or 1=1 --";
    MakeRebarGroup(group, 3);
    AddGroupParam("牌号", "HRB400");
    AddGroupParam("工程部位", "");
    CurSeries.shape = "圆形";
    CurSeries.area = 201.062f;
    CurSeries.oGauge = 5.65f;
    const std::vector<Point> curve{{0.1, 1250}, {0.2, 3110}, {12.7, 117816.4}};
    for (int n = 1; n <= 3; ++n) {
        EndSpecimen(n,
                    {"直径=16", "上屈服力=95.2", "下屈服力= 90.1 ", "抗拉强度=585", "下屈服强度=450", "上屈服强度=475",
                     "断后标距=95.5", "弹性模量="},
                    curve, 117816.4f);
        UploadResults();
        const std::vector<Row> rows = GroupRows();
        ASSERT_EQ(rows.size(), size_t(n + 1));
        for (const Row& r : rows)
            EXPECT_EQ(r.at("End_Flag").toString(), r.at("TestNo") == group && n == 3 ? "Yes" : "")
                << "after specimen " << n;
        EXPECT_EQ(LinkFlag(), "1");
        EXPECT_EQ(RunInfo("Upload_Status"), group + "成功导出");
        EXPECT_EQ(panel, group + "成功导出");
    }
    const std::vector<Row> rows = GroupRows();
    const Row& first = rows[1];
    const std::pair<const char*, const char*> expected[] = {
        {"SYSBH", "LAB-1"}, {"SBBH", "DEV-7"}, {"CurOrder", "1"}, {"TestTypeCode", "1"}, {"SampleCount", "3"},
        {"Shape", "圆形"}, {"Diameter", "16"},
        // Parameters the specimen does not have read "0"; a stored empty value stays empty.
        {"Width", "0"}, {"OutDia", "0"}, {"FpLoad", "0"}, {"Elasticty", ""},
        {"Area", "201.06"}, {"Gauge", "5.65000009536743"}, {"MaxLoad", "117816.40"}, {"MaxPosi", "12.50"},
        {"FeH", "95.2"}, {"FeL", "90.1"}, {"FinalLength", "95.5"}, {"KYQD", "585"}, {"PeL", "450"}, {"PeH", "475"},
        {"Duration", "13"}, {"TestBTime", "2024-03-05 09:10:01"}, {"TestETime", "2024-03-05 09:12:31"},
        {"Read_Flag", "No"}, {"OutIndex", "1"}, {"TestPoint", "0,0,0.10,1.25,0.20,3.11,12.70,117.82"},
        {"Operator", "tester"}, {"PH", "HRB400"}, {"GCBW", ""}, {"GCMC", ""},
        // The compression layout's columns are not written.
        {"SJPZ", ""}, {"YXLZ", ""}};
    for (const auto& [column, value] : expected)
        EXPECT_EQ(first.at(column).toString(), QString::fromUtf8(value)) << column;
    EXPECT_EQ(first.at("TestNo").toString(), group);
    EXPECT_EQ(first.at("TestGuid").toString(), CurSeries.SeriesID);
    EXPECT_EQ(rows[0].at("TestNo").toString(), "G-2");
}

// A specimen exported again rewrites its row and counts the row it found; a specimen
// added beyond the count writes its row and releases nothing again.
TEST_F(S3ExportTest, RepeatedAndExtraSpecimens)
{
    MakeRebarGroup("G-5", 2);
    for (int n = 1; n <= 2; ++n) {
        EndSpecimen(n, {"抗拉强度=560"}, {});
        UploadResults();
    }
    RunSql(queue, "update Normal set End_Flag = 'sent' where TestNo = 'G-5'");
    UploadResults(); // specimen 2 again: the group is released again, as the count says
    EndSpecimen(3, {"抗拉强度=570"}, {});
    UploadResults();
    const std::vector<Row> rows = GroupRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].at("CurOrder").toString(), "2");
    EXPECT_EQ(rows[2].at("OutIndex").toInt(), 2);
    EXPECT_EQ(rows[2].at("TestPoint").toString(), "0,0") << "no points";
    EXPECT_EQ(rows[3].at("CurOrder").toString(), "3");
    EXPECT_EQ(rows[3].at("OutIndex").toInt(), 1);
    EXPECT_EQ(rows[3].at("End_Flag").toString(), "");
    EXPECT_EQ(rows[1].at("End_Flag").toString(), "Yes");
}

// Concrete cubes: the group's layout, the specimen's strength from the group results
// without its mark, and the group's valid values with the release.
TEST_F(S3ExportTest, CompressionGroupOfThree)
{
    MakeGroup(kConcreteID, "C-1", 3);
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"试件品种", "标准试件"}, {"试件规格(mm)", "150×150×150"}, {"试件龄期(天)", "28"}, {"强度等级", "C30"},
             {"试件宽度(mm)", "150"}, {"试件厚度度(mm)", "149"}, {"试件厚度(mm)", "151"}, {"试件1强度(MPa)", "28.6*"},
             {"试件2强度(MPa)", "31.2"}, {"试件3强度(MPa)", ""}, {"有效力值(kN)", "680.5"}, {"有效强度(MPa)", "30.2"}})
        AddGroupParam(QString::fromUtf8(name), QString::fromUtf8(value));
    CurSeries.area = 22500;
    for (int n = 1; n <= 3; ++n) {
        EndSpecimen(n, {"抗压强度=30.1"}, n == 3 ? std::vector<Point>{} : std::vector<Point>{{0.1, 1250}, {0.2, 3110}},
                    643500);
        UploadResults();
    }
    const std::vector<Row> rows = GroupRows();
    ASSERT_EQ(rows.size(), 4u);
    const std::pair<const char*, const char*> expected[] = {
        {"TestTypeCode", "61"}, {"Shape", ""}, {"Diameter", ""}, {"Width", "150"}, {"Thickness", "149"}, {"Height", ""},
        {"Gauge", ""}, {"MaxPosi", ""}, {"FeH", ""}, {"Area", "22500.00"}, {"MaxLoad", "643500.00"},
        {"SJPZ", "标准试件"}, {"SJGG", "150×150×150"}, {"LQ", "28"}, {"QDDJ", "C30"}, {"BC", ""}, {"KJ", ""},
        {"KYQD", "28.6"}, {"TestPoint", ",0.10,1.25,0.20,3.11"}, {"PeL", ""}, {"YXLZ", "680.5"}, {"YXQD", "30.2"},
        {"End_Flag", "Yes"}};
    for (const auto& [column, value] : expected)
        EXPECT_EQ(rows[1].at(column).toString(), QString::fromUtf8(value)) << column;
    EXPECT_EQ(rows[2].at("KYQD").toString(), "31.2");
    EXPECT_EQ(rows[3].at("KYQD").toString(), "");
    EXPECT_EQ(rows[3].at("TestPoint").toString(), "") << "no points";
    EXPECT_EQ(rows[0].at("YXLZ").toString(), "") << "another group";
}

// Beams: a flexural group stores its valid force in N; the release carries it in kN,
// as a compressive group's, its digits unchanged (28,360 N is 28.36 kN).
TEST_F(S3ExportTest, FlexuralGroupReleasesItsValidForceInKilonewtons)
{
    MakeGroup(kBeamID, "B-1", 3);
    AddGroupParam("有效力值(N)", "28360");
    AddGroupParam("有效强度(MPa)", "3.78");
    CurSeries.area = 22500;
    for (int n = 1; n <= 3; ++n) {
        EndSpecimen(n, {"抗折强度=3.8"}, {{0.1, 1250}}, 28360);
        UploadResults();
    }
    const std::vector<Row> rows = GroupRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].at("YXLZ").toString(), "28.36");
    EXPECT_EQ(rows[1].at("YXQD").toString(), "3.78");
    EXPECT_EQ(rows[1].at("End_Flag").toString(), "Yes");
}

// The queue was not there at start-up: it is checked again when the row is due and
// written to once it is back. Away at the export: nothing is written, the uploader,
// the status viewer and the panel say so, and the upload log keeps the specimen.
TEST_F(S3ExportTest, QueueMissingAtStartIsCheckedAgain)
{
    MakeRebarGroup("G-6", 3);
    EndSpecimen(1, {}, {{0.1, 1250}});
    QFile::rename(queue, queue + ".away");
    EXPECT_FALSE(CheckLocalUploadDb().ok);
    QFile::rename(queue + ".away", queue);
    UploadResults();
    EXPECT_EQ(GroupRows().size(), 2u) << "the row of G-6 beside the other group's";
    EXPECT_EQ(LinkFlag(), "1");

    EndSpecimen(2, {}, {{0.1, 1250}});
    QFile::rename(queue, queue + ".away");
    PzSet().writeString("RunInfo", "Upload_Status", "");
    EXPECT_NO_THROW(UploadResults());
    QFile::rename(queue + ".away", queue);
    EXPECT_EQ(GroupRows().size(), 2u);
    EXPECT_EQ(LinkFlag(), "3");
    EXPECT_TRUE(RunInfo("Upload_Status").contains("G-6")) << RunInfo("Upload_Status").toStdString();
    EXPECT_EQ(panel, "数据导出失败");
    QFile log(UploadLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("试验组：G-6 试件：2")) << "the specimen to repeat";
}

// A failed write is recorded for the uploader and shown on the panel, not raised.
TEST_F(S3ExportTest, AFailedWriteIsRecordedNotRaised)
{
    MakeRebarGroup("G-7", 1);
    EndSpecimen(1, {}, {});
    RunSql(queue, "alter table Normal rename to Normal_old");
    EXPECT_NO_THROW(UploadResults());
    EXPECT_EQ(LinkFlag(), "4");
    EXPECT_TRUE(RunInfo("Upload_Status").startsWith("数据导出错误：")) << RunInfo("Upload_Status").toStdString();
    EXPECT_EQ(RunInfo("ErrorMessage"), RunInfo("Upload_Status"));
    EXPECT_EQ(RunInfo("Upload_Code"), "-1");
    EXPECT_EQ(panel, "数据导出失败");
}

TEST_F(S3ExportTest, CurveText)
{
    MakeRebarGroup("G-8", 1);
    const QString id = EndSpecimen(1, {}, {{0.104, 1254.9}, {0.2, 3110}});
    EXPECT_EQ(BuildS3CurveText(id, "0,0"), "0,0,0.10,1.25,0.20,3.11");
    EXPECT_EQ(BuildS3CurveText(id, ""), ",0.10,1.25,0.20,3.11");
    EXPECT_EQ(BuildS3CurveText("none", ""), "");
}

} // namespace
