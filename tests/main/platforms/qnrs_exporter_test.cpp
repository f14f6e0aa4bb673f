// The QNRS exporter: a group of three tensile specimens through the dispatcher, the
// compression layout, the refusals when the platform's key cannot be had, and the
// re-upload of a specimen of another group.
#include <QDir>
#include <QFile>

#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/lmpv_qnrs_fixture.h"
#include "main/platforms/probes.h"
#include "main/platforms/ui/qnrs_exporter.h"
#include "main/platforms/upload_settings.h"
#include "main/platforms/upload_tables.h"
#include "main/run/run_values.h"

namespace {

class QnrsTest : public LmpvQnrsTest {
protected:
    void SetUp() override
    {
        LmpvQnrsTest::SetUp();
        LinkSqlite();
    }
    int QueueCount() { return QueueRows("select count(*) from test_nu")[0][0].toInt(); }
};

TEST_F(QnrsTest, AGroupOfThreeIsQueuedWithThePlatformKeyAndEndedAtTheLast)
{
    CheckQnrsGroup();
    // The same specimen again rewrites its row.
    SelectSpecimen(2);
    UploadResults();
    EXPECT_EQ(QueueCount(), 4);
}

// Without a key of this group's sample nothing is queued: not the key of the group
// before, not a placeholder.
TEST_F(QnrsTest, NoKeyNoTableOrNoLinkRefusesTheExport)
{
    ULServer = 4;
    MakeQnrsTable();
    MakeGroupOfThree();
    SelectSpecimen(1);
    UploadResults();
    ASSERT_EQ(CurSeries.sysPrimaryKey, "K-1");
    ASSERT_EQ(QueueCount(), 1);

    const struct {
        const char* what;
        std::function<void()> arrange;
        const char* says;
    } cases[] = {
        {"a group the platform does not know",
         [&] { CurSeries.SeriesName = "G-3"; }, "未找到试验编号【G-3】的样品主键"},
        {"a table name that is no table",
         [&] { PzSet().writeString("TestType_CS_QNRS", "钢筋原材试验", "GJYC_Sample; delete from GJYC_Sample"); },
         "不在QNRS平台数据库中"},
        {"no table set for the test", [&] { PzSet().writeString("TestType_CS_QNRS", "钢筋原材试验", ""); }, "不在QNRS平台数据库中"},
        {"no link", [&] { QFile::remove(ReadLinkPath()); }, "LinkDB_read.udl"},
    };
    for (const auto& c : cases) {
        CurSeries.SeriesName = kGroup;
        PzSet().writeString("TestType_CS_QNRS", "钢筋原材试验", "GJYC_Sample");
        LinkSqlite();
        c.arrange();
        SelectSpecimen(2);
        try {
            UploadResults();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.says))) << c.what << ": " << e.text().toStdString();
            EXPECT_TRUE(e.text().endsWith("本试件未加入上传队列。")) << c.what;
        }
        EXPECT_EQ(CurSeries.sysPrimaryKey, "") << c.what;
        EXPECT_EQ(QueueCount(), 1) << c.what;
    }
    LinkSqlite();
    EXPECT_EQ(PlatformRows(ReadLinkPath(), "select count(*) from GJYC_Sample")[0][0], "3");
}

// Codes from 60 take the compression layout: group values, the age in the key, no
// displacement text.
TEST_F(QnrsTest, CompressionRowsCarryTheGroupValuesAndTheAgeInTheirKey)
{
    ULServer = 4;
    UploadSet.ClientID = "T100011";
    UploadSet.CCBH = "CC-9";
    UploadSet.SBBH = "00000001";
    UploadSet.SBMC = "万能机";
    PlatformExec(ReadLinkPath(), {"create table HNT_Sample (Sysprimarykey varchar(40), SampleDisposephase varchar(10), "
                                  "samplenum varchar(64))",
                                  "insert into HNT_Sample values ('K-C', '000', 'C-1')"});
    PzSet().writeString("TestType_CS_QNRS", "普通混凝土抗压", "hnt_sample");
    MakeGroup(kConcreteID, "C-1", 1);
    for (const auto& [name, value] : {std::pair{"试件龄期(天)", "28"}, {"强度等级", "C30"}, {"修正系数", "1.0"},
                                      {"试件规格", "150*150*150"}, {"有效强度", "35.2"}, {"温度", ""}})
        AddGroupParam(name, value);
    const QString id = AddSpecimen(1, {"最大力=790.5", "抗压强度=35.1"});
    AddCurve(id, {{0.0, 0.0, 0.0}, {20.0, 790500.0, 1.2}});
    UploadResults();
    const auto rows = QueueRows("select sysPrimaryKey, SYBH, SYMC, LQ, SJQD, SJKYQD, SJBH, ZDGS, SCCCLX, SCCC, PHHZ, KYHZ, KYQD, "
                                "KYQDCDZ, PJKYQD, SJQDBFB, SYRQ, HJWD, SBCCBH, RJBBH, SBBH, SBMC, end_flag, "
                                "CDACSData is null, AcsTime is null, ACSData from test_nu");
    const QStringList expected = {"K-C", "C-1", "普通混凝土抗压", "28", "C30", "C30", "1", "1", "1.0", "150*150*150", "790.5",
                                  "790.5", "35.1", "35.1", "35.2", "35.2", "2024-03-05 09:30:00", "", "CC-9",
                                  "XOV-9100 R190910.11", "00000001", "万能机", "yes", "1", "1",
                                  "0.0#0.0\r\n0.0#0.0\r\n20.0#790.5\r\n"};
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], expected);

    // Another age is another row; the same age the same row.
    RunSql(CurGroupDbPath(), "update SeriesParam set pValue = '7' where pName = '试件龄期(天)'");
    UploadResults();
    UploadResults();
    EXPECT_EQ(QueueRows("select LQ from test_nu order by LQ"), (std::vector<QStringList>{{"28"}, {"7"}}));
}

// A re-upload of a specimen of another group than the one on the workbench: its own
// curve, last point time and test date; the workbench's group stays current.
TEST_F(QnrsTest, ReuploadTakesCurveTimeAndDateFromTheStoredSpecimen)
{
    ULServer = 4;
    MakeQnrsTable();
    MakeGroupOfThree();
    const QString seriesID = CurSeries.SeriesID;
    const QString dirName = CurExpType.DirName;
    MakeRebarGroup("G-2", 1); // the workbench now holds another group of the same type
    const QString workbenchDb = TypeDb.Series;
    RunVals.LastPointTime = 99.9f;

    FSltSeries r;
    r.SeriesName = kGroup;
    r.SeriesID = seriesID;
    r.sampleID = ids_[0];
    r.sampleNo = "1";
    r.sCount = 3;
    UploadQNRSAgain(r);
    EXPECT_EQ(TypeDb.Series, workbenchDb);
    EXPECT_EQ(CurSeries.SeriesName, "G-2");
    const auto rows = QueueRows("select sysPrimaryKey, SJBH, ZDGS, Times, SYSJ, AcsTime, PHHZ, end_flag, ACSData from test_nu");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (QStringList{"K-1", "1", "3", "12", "2024-03-01 08:01:00", "2024-03-01 08:01:00", "172.90", "no",
                                    "0.0#0.0\r\n0.0#0.0\r\n6.0#98.0\r\n12.3#172.9\r\n"}));
    r.sampleID = ids_[2];
    r.sampleNo = "3";
    UploadQNRSAgain(r);
    EXPECT_EQ(QueueRows("select SJBH, end_flag from test_nu order by SJBH"),
              (std::vector<QStringList>{{"1", "yes"}, {"3", "yes"}}));
    EXPECT_EQ(dirName, CurExpType.DirName);
}

// A picture of the curve that cannot be written is told to the operator and nothing
// is queued: the uploader would send the row without its chart.
TEST_F(QnrsTest, AnUnreadablePictureQueuesNothing)
{
    ULServer = 4;
    MakeQnrsTable();
    MakeGroupOfThree();
    ASSERT_TRUE(QDir().mkpath(Path("shangchuan/Chart_WY.jpg"))); // a folder where the picture goes
    const QnrsPictureWait saved = QnrsPictureWaiting;
    QnrsPictureWaiting = {3, 1};
    SelectSpecimen(1);
    UploadResults();
    QnrsPictureWaiting = saved;
    EXPECT_EQ(QueueCount(), 0);
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_EQ(prompt_.Last()->text, "设备异常，请联系厂家。\r定位：" + Path("shangchuan/Chart_WY.jpg") + "存储异常。");
    EXPECT_TRUE(prompt_.ShownTexts().join('|').contains("创建位移图片异常。")) << prompt_.ShownTexts().join('|').toStdString();

    // A specimen without a curve has no picture to wait for.
    SelectSpecimen(3);
    prompt_.ClearShown();
    UploadResults();
    EXPECT_EQ(QueueCount(), 1);
}

TEST_F(QnrsTest, TheBreakPlaceColumnIsOptional)
{
    EXPECT_TRUE(TestNuHasField(" hfcc "));
    EXPECT_FALSE(TestNuHasField(""));
    EXPECT_FALSE(TestNuHasField("HFCC2"));
    RunSql(UploadQueueDbPath(), "alter table test_nu drop column HFCC");
    EXPECT_FALSE(TestNuHasField("HFCC"));
    ULServer = 4;
    MakeQnrsTable();
    MakeGroupOfThree();
    SelectSpecimen(1);
    UploadResults();
    EXPECT_EQ(QueueRows("select PHHZ from test_nu"), (std::vector<QStringList>{{"172.90"}}));
}

} // namespace
