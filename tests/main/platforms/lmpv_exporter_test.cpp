// The LMPV exporter on a SQLite platform database: a group of three specimens through
// the dispatcher, the refusals before anything is written, a failure rolled back, and
// the re-upload of a group.
#include <QFile>

#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/exchange_status.h"
#include "main/platforms/lmpv_exporter.h"
#include "main/platforms/lmpv_qnrs_fixture.h"
#include "main/platforms/probes.h"
#include "main/platforms/upload_settings.h"
#include "main/platforms/ui/reupload.h"

namespace {

class LmpvTest : public LmpvQnrsTest {
protected:
    void SetUp() override
    {
        LmpvQnrsTest::SetUp();
        LinkSqlite();
    }
    int Count(const QString& table) { return PlatformRows(UploadLinkPath(), "select count(*) from " + table)[0][0].toInt(); }
    QString TaskState() { return PlatformRows(UploadLinkPath(), "select IS_TEST from W_Pirle_XF where F_WTBH = ' WT-01 '")[0][0]; }
};

TEST_F(LmpvTest, AGroupOfThreeGoesInWithItsCurvesAndTheTaskIsClosedAtTheLast)
{
    CheckLmpvGroup();
}

TEST_F(LmpvTest, MillisecondsOfTheCurveTime)
{
    const struct {
        double seconds;
        qint64 ms;
    } cases[] = {{12.3456, 12346}, {0.1, 100}, {0.0004, 0}, {3600.0, 3600000}, {double(12.3456f), 12346}};
    for (const auto& c : cases)
        EXPECT_EQ(LmpvMilliseconds(c.seconds), c.ms) << c.seconds;
}

// Without an open task or a reachable database nothing is written and the reason
// reaches the caller.
TEST_F(LmpvTest, NoOpenTaskOrNoLinkRefusesBeforeWriting)
{
    PrepareLmpv();
    CurExpType.ExpName = "钢筋原材试验"; // not a name of the platform's list: no code
    SelectSpecimen(1);
    try {
        UploadResults();
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.text(), "未找到试验类型为【】且试验编号为【" + kGroup + "】的未结束试验记录，请确认！");
    }
    CurExpType.ExpName = "金属拉伸";
    ASSERT_TRUE(QFile::remove(UploadLinkPath()));
    try {
        UploadResults();
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains("LinkDB.udl")) << e.text().toStdString();
    }
    LinkSqlite();
    EXPECT_EQ(Count("W_Wangnj"), 0);
    EXPECT_TRUE(prompt_.Shown().empty());
}

// A failure while writing leaves nothing of the specimen on the platform and the task
// open; the operator is told where it stopped.
TEST_F(LmpvTest, AFailureWhileWritingIsRolledBackAndTold)
{
    PrepareLmpv();
    PlatformExec(UploadLinkPath(), {"drop table W_Wangnj_S"});
    SelectSpecimen(3);
    EXPECT_NO_THROW(UploadResults());
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_EQ(prompt_.Last()->caption, "提示");
    EXPECT_TRUE(prompt_.Last()->text.startsWith("上传异常。(")) << prompt_.Last()->text.toStdString();
    EXPECT_TRUE(prompt_.Last()->text.endsWith(")\r定位：W_Wangnj_S")) << prompt_.Last()->text.toStdString();
    EXPECT_EQ(Count("W_Wangnj"), 0);
    EXPECT_EQ(TaskState(), "0");
    // The upload log keeps the specimen, as for every failed upload.
    QFile log(UploadLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString line = QString::fromUtf8(log.readAll()).trimmed();
    EXPECT_TRUE(line.contains(QStringLiteral("试件：3 试件编号：") + CurSeries.SampleID)) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral("定位：W_Wangnj_S"))) << line.toStdString();
}

// The re-upload of a group whose task is closed asks first; Yes edits each specimen's
// row with the stored date and operator and replaces its curve.
TEST_F(LmpvTest, ReuploadEditsTheRowsAndReplacesTheirCurves)
{
    PrepareLmpv();
    ExportEach([](int) {});
    ASSERT_EQ(TaskState(), "1");
    const auto before = PlatformRows(UploadLinkPath(), "select F_GUID from W_Wangnj order by F_XH");
    const QStringList samples = {ids_[0] + "=2024-03-01 08:01:00", ids_[1], ids_[2]};

    prompt_.AnswerBox(7);
    EXPECT_FALSE(UploadLMPVAgain(samples, CurSeries.SeriesID, kGroup));
    EXPECT_EQ(prompt_.Last()->text, "组号【" + kGroup + "】已经存在，请确认是否要重复上传？");
    EXPECT_EQ(PlatformRows(UploadLinkPath(), "select F_GUID from W_Wangnj order by F_XH"), before);

    prompt_.AnswerBox(6);
    EXPECT_TRUE(UploadLMPVAgain(samples, CurSeries.SeriesID, kGroup));
    EXPECT_EQ(prompt_.PendingAnswers(), 0);
    EXPECT_EQ(TaskState(), "1");
    const auto rows = PlatformRows(UploadLinkPath(), "select F_XH, F_SYSJ, F_OPERATOR, F_LZ, F_GUID from W_Wangnj order by F_XH");
    ASSERT_EQ(rows.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].mid(0, 3), QStringList({QString::number(i + 1), QString("2024-03-01 08:0%1:00").arg(i + 1),
                                                  QString("op%1").arg(i + 1)}));
        EXPECT_NE(rows[i][4], before[i][0]);
        EXPECT_EQ(PlatformRows(UploadLinkPath(), "select count(*) from W_Wangnj_S where F_GUID = ?", {before[i][0]})[0][0], "0");
    }
    EXPECT_EQ(rows[1][3], "170.10");
    EXPECT_EQ(PlatformRows(UploadLinkPath(), "select F_SJ from W_Wangnj_S where F_GUID = ? order by F_SJ", {rows[0][4]}),
              (std::vector<QStringList>{{"0"}, {"6040"}, {"12346"}}));
    EXPECT_EQ(Count("W_Wangnj_S"), 5);

    EXPECT_FALSE(UploadLMPVAgain({}, CurSeries.SeriesID, kGroup));
    EXPECT_FALSE(UploadLMPVAgain(samples, CurSeries.SeriesID, "G-9"));
    EXPECT_EQ(prompt_.Last()->text, "服务器上未找到该组号（G-9）。");
    EXPECT_EQ(Count("W_Wangnj"), 3);
}

// The workbench's save-and-upload of the current specimen: its row and curve, the
// task left open until the group's last; nothing for a test code outside 1 to 59.
TEST_F(LmpvTest, SaveAndUploadWritesTheCurrentSpecimen)
{
    PrepareLmpv();
    UploadFlag = 1;
    CurExpType.TypeSign1 = 1;
    SelectSpecimen(2);
    SaveAndUpload();
    EXPECT_EQ(prompt_.ShownTexts(), QStringList{"保存完成。"});
    const auto rows = PlatformRows(UploadLinkPath(), "select F_XH, F_LZ, F_QFLZ, F_SYSJ, F_GUID from W_Wangnj");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].mid(0, 4), (QStringList{"2", "170.10", "125.4", "2024-03-01 08:02:00"}));
    EXPECT_EQ(PlatformRows(UploadLinkPath(), "select F_SJ, F_LZ from W_Wangnj_S where F_GUID = ? order by F_SJ", {rows[0][4]}),
              (std::vector<QStringList>{{"500", "1000"}, {"9750", "170100"}}));
    EXPECT_EQ(TaskState(), "0");

    prompt_.ClearShown();
    CurExpType.TypeSign1 = 60;
    SelectSpecimen(3);
    SaveAndUpload();
    EXPECT_TRUE(prompt_.ShownTexts().isEmpty());
    EXPECT_EQ(Count("W_Wangnj"), 1);
}

} // namespace
