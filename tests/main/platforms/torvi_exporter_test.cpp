// Platform TORVI: rows of testData in the platform's transfer database, the picture
// and point file beside them, the re-upload of a stored specimen, and the test start's
// group lookup.
#include <cmath>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/platforms/dispatcher.h"
#include "main/platforms/platform_home.h"
#include "main/platforms/stored_run.h"
#include "main/platforms/ui/exporters_torvi.h"
#include "main/platforms/ui/reupload.h"
#include "main/run/live_display.h"
#include "main/run/run_values.h"
#include "platform/db.h"

namespace {

const char* kSchema[] = {
    "create table testNum (id integer primary key, synum text, xmid text, grou_table text, keynum text)",
    "create table Login (userid text)",
    "create table testData (ID integer primary key, keynum text, Curorder integer, xmid text, grou_table text, "
    "synum text, userid text, testdate text, testtime integer, jh_speed real, maxload text, endflag text, "
    "sb_code text, sy_environment text, size1 text, size2 text, size3 text, brkgl text, lwstate text, fsu text, "
    "fsl text, dlstate text, dlwz text, mcl text, mct text)",
};

class TorviTest : public PlatformHome {
protected:
    void SetUp() override
    {
        PlatformHome::SetUp();
        QDir().mkpath(Path("torvi"));
        QDir().mkpath(Path("charts"));
        transfer = Path("torvi/TransDataDB.mdb");
        const QSqlDatabase db = plat::OpenDatabase(transfer, true);
        for (const char* sql : kSchema)
            RunSql(db, QString::fromUtf8(sql));
        RunSql(db, "insert into Login (userid) values ('U-9'), ('U-10')");
        AddPlatformGroup("A12", " 12 ", "gj_yc", "K-77");
        // Another group's row, which no export of A12 may touch.
        AddPlatformGroup("B-2", "3", "gj_hj", "K-2");
        RunSql(db, "insert into testData (keynum, Curorder, synum, maxload, endflag) values ('K-2', 1, 'B-2', '99', '#')");
        UploadSet.DataBasePath = transfer;
        UploadSet.chartPath = Path("charts/");
        UploadSet.SBBH = "SB-01";
        UploadSet.IsRQLV = false;
        TorviXmid.clear();
        TorviGroupTable.clear();
        TorviKeynum.clear();
        PeakLoadRate = 9.5f;
        RunVals.TestStartStamp = QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10));
        // The wall clock was set forward while the test ran: the duration is the run
        // clock's, not the difference of the two stamps.
        RunVals.TestEndStamp = RunVals.TestStartStamp.addSecs(3600);
        RunVals.TestSeconds = 74.5f;
    }
    void TearDown() override
    {
        plat::CloseDatabase(transfer);
        PlatformHome::TearDown();
    }
    void AddPlatformGroup(const QString& synum, const QString& xmid, const QString& table, const QString& key)
    {
        RunSql(transfer, "insert into testNum (synum, xmid, grou_table, keynum) values (?, ?, ?, ?)",
               {synum, xmid, table, key});
    }
    // A rebar specimen with its results and a short curve (loads in N).
    QString RebarSpecimen(int n)
    {
        const QString id = AddSpecimen(n, {"直径=20", "原始标距=100", "断后标距=123.5", "上屈服力=130.2",
                                           "下屈服力=125.6", "最大力=170.4", "断裂性质=", "断裂位置=标距内",
                                           "断裂后距离=  ", "接头长度=300"});
        AddCurve(id, {{0, 0, 0}, {1, 40000, 0.5, 0.01}, {2, 125600, 1.2, 0.1}, {3, 170400, 8, 0}, {4, 1000, 9, 0}});
        return id;
    }
    QVariantMap Row(const QString& key, int order) const
    {
        QVariantMap out;
        QSqlQuery q = RunSql(transfer, "select * from testData where keynum = ? and Curorder = ?", {key, order});
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                out[q.record().fieldName(i)] = q.value(i);
        return out;
    }
    int Rows() { return Count(transfer, "select count(*) from testData"); }
    QString Chart(const QString& name) const { return Path("charts/") + name; }

    QString transfer;
};

TEST_F(TorviTest, AGroupOfThreeWritesItsRowsThePicturesAndThePointFiles)
{
    MakeRebarGroup("A12", 3);
    AddGroupParam("试验环境", "23℃");
    QStringList flags;
    for (int n = 1; n <= 3; ++n) {
        RebarSpecimen(n);
        EXPECT_EQ(UploadTORVI(CurrentUploadRequest()), "") << n;
        flags << Row("K-77", n).value("endflag").toString();
    }
    EXPECT_EQ(flags, QStringList({"#", "#", "!"}));
    EXPECT_EQ(TorviXmid, "12");
    EXPECT_EQ(TorviGroupTable, "gj_yc");
    EXPECT_EQ(TorviKeynum, "K-77");

    const QVariantMap r = Row("K-77", 2);
    const std::pair<const char*, QVariant> expected[] = {
        {"xmid", "12"}, {"grou_table", "gj_yc"}, {"synum", "A12"}, {"userid", "U-9"},
        {"testdate", "2024-03-05 08:09:10"},
        {"testtime", 74}, // 74.5 s: the half goes to the even neighbour
        {"jh_speed", 9.5}, {"maxload", "170.4"}, {"sb_code", "SB-01"}, {"sy_environment", "23℃"},
        {"size1", "20"}, {"size2", "100"}, {"size3", "123.5"},
        {"brkgl", "123.5"},  // test code 1 writes the gauge length after break
        {"fsu", "130.2"}, {"fsl", "125.6"},
        {"dlstate", ""},     // as read
        {"dlwz", "标距内"},
        {"mcl", "0"},        // no such parameter
        {"mct", "0"},        // stored blank
    };
    for (const auto& [column, value] : expected)
        EXPECT_EQ(r.value(column), value) << column;
    EXPECT_TRUE(r.value("lwstate").isNull()) << "written only in the regional variant";

    // Beside each row its picture (a JPEG) and its point file, one line per stored point.
    for (const char* name : {"A121", "A122", "A123"}) {
        QFile jpg(Chart(QString::fromLatin1(name) + ".jpg"));
        ASSERT_TRUE(jpg.open(QIODevice::ReadOnly)) << name;
        EXPECT_TRUE(jpg.read(2) == QByteArray("\xFF\xD8", 2)) << name;
        QFile txt(Chart(QString::fromLatin1(name) + ".txt"));
        ASSERT_TRUE(txt.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(txt.readAll().count("\r\n"), 5) << name;
    }
    // The other group's row stands as it was.
    EXPECT_EQ(Rows(), 4);
    EXPECT_EQ(Row("K-2", 1).value("maxload"), "99");

    // The same specimen again rewrites its row.
    RunVals.TestSeconds = 75.5f;
    EXPECT_EQ(UploadTORVI(CurrentUploadRequest()), "");
    EXPECT_EQ(Rows(), 4);
    EXPECT_EQ(Row("K-77", 3).value("testtime"), 76);
}

// Which parameter each size column carries: by the regional switch and the test code.
TEST_F(TorviTest, SizeColumnsFollowTheRegionalSwitchAndTheTestCode)
{
    MakeRebarGroup("A12", 1);
    AddSpecimen(1, {"直径=20", "原始标距=100", "断后标距=123.5", "接头长度=300",
                                       "最大力总伸长率=12.5", "试验前距离=50", "断裂后距离=61", "冷弯状态="});
    struct Case {
        bool region;
        int code;
        QStringList sizes; // size1, size2, size3, brkgl, lwstate
    } cases[] = {
        {false, 1, {"20", "100", "123.5", "123.5", "<none>"}},
        {false, 2, {"20", "100", "123.5", "300", "<none>"}},
        {true, 2, {"12.5", "50", "61", "123.5", ""}},
    };
    for (const Case& c : cases) {
        RunSql(transfer, "delete from testData where keynum = 'K-77'");
        UploadSet.IsRQLV = c.region;
        CurExpType.TypeSign1 = c.code;
        ASSERT_EQ(UploadTORVI(CurrentUploadRequest()), "");
        const QVariantMap r = Row("K-77", 1);
        QStringList got;
        for (const char* col : {"size1", "size2", "size3", "brkgl", "lwstate"})
            got << (r.value(col).isNull() ? QStringLiteral("<none>") : r.value(col).toString());
        EXPECT_EQ(got, c.sizes) << c.region << " " << c.code;
    }
}

TEST_F(TorviTest, AFlexuralTypeWritesTheMaximumForceInKilonewtons)
{
    MakeGroup(kBeamID, "A12", 3);
    AddSpecimen(1, {"最大力=12345"});
    EXPECT_EQ(UploadTORVI(CurrentUploadRequest()), "");
    EXPECT_EQ(Row("K-77", 1).value("maxload"), "12.35");
    EXPECT_EQ(Row("K-77", 1).value("endflag"), "#");
}

// A group number with an apostrophe and SQL words is a group number like any other.
TEST_F(TorviTest, AGroupNumberWithQuotesIsExportedAsIs)
{
    const QString group = "G'1 or 1=1 --";
    AddPlatformGroup(group, "7", "gj_yc", "K'1");
    MakeRebarGroup(group, 2);
    RebarSpecimen(1);
    EXPECT_EQ(UploadTORVI(CurrentUploadRequest()), "");
    EXPECT_EQ(Row("K'1", 1).value("synum"), group);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Row("K-2", 1).value("maxload"), "99");
    EXPECT_EQ(Count(transfer, "select count(*) from testNum"), 3);
    EXPECT_TRUE(QFileInfo(Chart(group + "1.jpg")).isFile());
    EXPECT_TRUE(QFileInfo(Chart(group + "1.txt")).isFile());
}

TEST_F(TorviTest, RefusedGroupsWriteNothing)
{
    // Not listed by the platform: the lookup's message, nothing written, the held
    // record unchanged.
    TorviXmid = "5";
    MakeRebarGroup("Z-9", 1);
    RebarSpecimen(1);
    EXPECT_EQ(UploadTORVI(CurrentUploadRequest()), TorviGroupNotFoundText());
    EXPECT_EQ(TorviXmid, "5");
    EXPECT_EQ(Rows(), 1);

    // A path in the group number would put the files elsewhere: refused before the
    // platform's tables are touched.
    for (const QString& group : {QStringLiteral("../A12"), QStringLiteral("A\\12"), QStringLiteral("C:A12")}) {
        AddPlatformGroup(group, "8", "gj_yc", "K-P");
        MakeRebarGroup(group, 1);
        RebarSpecimen(1);
        const QString message = UploadTORVI(CurrentUploadRequest());
        EXPECT_TRUE(message.contains("路径字符")) << message.toStdString();
        EXPECT_EQ(Rows(), 1) << group.toStdString();
        EXPECT_EQ(PzSet().readString("SC_Flag", "Link_Flag"), "4");
        EXPECT_TRUE(PzSet().readString("RunInfo", "Upload_Status").startsWith("导出异常：组号"));
    }
    EXPECT_FALSE(QFileInfo::exists(Path("A121.jpg")));
    EXPECT_EQ(QDir(Path("charts")).entryList(QDir::Files), QStringList());
}

TEST_F(TorviTest, WriteFailuresAreReportedAndLeaveTheStatus)
{
    MakeRebarGroup("A12", 1);
    RebarSpecimen(1);
    // An empty Login table: an empty user, the row written.
    RunSql(transfer, "delete from Login");
    EXPECT_EQ(UploadTORVI(CurrentUploadRequest()), "");
    EXPECT_EQ(Row("K-77", 1).value("userid"), "");
    // A transfer database without testData: the database's reason, status and flag.
    RunSql(transfer, "drop table testData");
    const QString message = UploadTORVI(CurrentUploadRequest());
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(PzSet().readString("RunInfo", "Upload_Status"), "导出异常：" + message);
    EXPECT_EQ(PzSet().readString("SC_Flag", "Link_Flag"), "4");
}

TEST_F(TorviTest, WithoutAChartFolderThePicturesGoToTheExchangeFolder)
{
    UploadSet.chartPath.clear();
    MakeRebarGroup("A12", 1);
    RebarSpecimen(1);
    EXPECT_EQ(UploadTORVI(CurrentUploadRequest()), "");
    EXPECT_TRUE(QFileInfo(Path("shangchuan/A121.jpg")).isFile());
    EXPECT_EQ(UploadSet.chartPath, UploadFolder());
}

// The re-upload of a specimen chosen on the report page carries what was stored with
// it, not the run values of the specimen measured last.
TEST_F(TorviTest, AReUploadTakesTheStoredSpecimensTimes)
{
    UploadSet.IsRQLV = true;
    MakeRebarGroup("A12", 3);
    const QString id = AddSpecimen(2, {"直径=22", "最大力总伸长率=12.5", "最大力=180.1"});
    // Loads rising 20 kN/s over the last two seconds.
    AddCurve(id, {{0, 0}, {0.5, 5000}, {1, 10000}, {2, 20000}, {3, 40000}, {4, 60000}, {4.2, 1000}});
    RunSql(CurGroupDbPath(), "update SampleInfo set ExpDate = '2024-02-01 10:00:00', EndDate = '2024-02-01 10:01:05' "
                             "where SampleID = ?",
           {id});
    FSltSeries record;
    record.SeriesName = "A12";
    record.SeriesID = CurSeries.SeriesID;
    record.sampleID = id;
    record.sampleNo = " 2 ";
    record.sCount = 3;
    // Another specimen is current: its values must not be taken.
    CurSeries.SampleID = "other";
    EXPECT_EQ(UploadTORVIAgain(record), "");
    const QVariantMap r = Row("K-77", 2);
    EXPECT_EQ(r.value("testdate"), "2024-02-01 10:00:00");
    EXPECT_EQ(r.value("testtime"), 65);
    EXPECT_DOUBLE_EQ(r.value("jh_speed").toDouble(), 20);
    EXPECT_EQ(r.value("size1"), "22") << "the re-upload writes the diameter also in the regional variant";
    EXPECT_EQ(r.value("maxload"), "180.1");
    EXPECT_EQ(r.value("endflag"), "#");
    EXPECT_TRUE(QFileInfo(Chart("A122.jpg")).isFile());
    QFile txt(Chart("A122.txt"));
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    EXPECT_TRUE(txt.readLine().contains("2024-02-01 10:00:00.000")) << "the points count from the stored start";

    record.sampleNo = "3";
    EXPECT_EQ(UploadTORVIAgain(record), "");
    EXPECT_EQ(Row("K-77", 3).value("endflag"), "!");
}

TEST(StoredSpecimenRun, TheHighestRateSpansAtLeastASecond)
{
    // A two-millisecond jump of 1 kN would read as 500 kN/s between neighbours.
    const std::vector<std::pair<double, double>> curve = {
        {0, 0}, {1, 10000}, {2, 20000}, {2.002, 21000}, {3, 31000}, {4, 41000}, {5, 41500}};
    // The highest rise over a second or more: 11 kN from 2 s to 3 s.
    EXPECT_DOUBLE_EQ(HighestLoadRate(curve), 11);
    EXPECT_DOUBLE_EQ(HighestLoadRate({{0, 0}, {0.5, 2000}}), 4);
    EXPECT_DOUBLE_EQ(HighestLoadRate({}), 0);
}

TEST_F(TorviTest, TheTestStartLooksTheGroupUpOnce)
{
    MakeRebarGroup("Z-9", 1);
    int offered = 0;
    EXPECT_FALSE(TorviStartCheck([&] { ++offered; }));
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_EQ(prompt_.Last()->text, TorviGroupNotFoundText());
    EXPECT_EQ(offered, 0);

    CurSeries.SeriesName = "A12";
    EXPECT_TRUE(TorviStartCheck([&] { ++offered; }));
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(TorviXmid, "12");
    EXPECT_EQ(TorviKeynum, "K-77");
    // With the item id held, the start goes on without looking again.
    CurSeries.SeriesName = "Z-9";
    EXPECT_TRUE(TorviStartCheck([&] { ++offered; }));
    EXPECT_EQ(offered, 1);
}

// The dispatcher: the rows, then the platform's uploader; a missing one is one error.
TEST_F(TorviTest, AMissingUploaderIsReportedAfterTheRows)
{
    ULServer = 5;
    UploadFlag = 1;
    Exporters().Register(5, TestFamily::None, [](const UploadRequest& r) { return UploadTORVI(r); });
    PzSet().writeString("SC_Param", "UpExePath", Path("shangchuan/TorviUp.exe"));
    MakeRebarGroup("A12", 1);
    RebarSpecimen(1);
    EXPECT_TRUE(UploadAtSpecimenEnd({}));
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_EQ(prompt_.Last()->text, "上传异常。\r上传数据发生错误，请联系管理员！");
    EXPECT_EQ(Row("K-77", 1).value("endflag"), "!");
}

// The workbench's save-and-upload: the current specimen's row, then the platform's
// uploader, then one word on how it went.
TEST_F(TorviTest, SaveAndUploadWritesTheRowStartsTheUploaderAndSaysHowItWent)
{
    ULServer = 5;
    UploadFlag = 1;
    UploadSet.UpExePath = StubProgram("shangchuan/TorviUp.exe", "echo started >> started.txt");
    const QString started = Path("shangchuan/started.txt");
    struct Case {
        const char* what;
        QString group; // "" : no group on the workbench
        QString shown;
        int rowsAfter;
        bool uploaderStarted;
    };
    const Case cases[] = {
        {"no group", "", "组编号为空，请到查询报表中进行手动上传。", 1, false},
        {"not listed", "Z-9", "上传失败。\r提示：" + TorviGroupNotFoundText(), 1, true},
        {"listed", "A12", "保存完成。", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(started);
        prompt_.ClearShown();
        MakeRebarGroup(c.group.isEmpty() ? QStringLiteral("A12") : c.group, 1);
        RebarSpecimen(1);
        if (c.group.isEmpty())
            CurSeries.SeriesID.clear();
        SaveAndUpload();
        EXPECT_EQ(prompt_.ShownTexts(), QStringList{c.shown});
        EXPECT_EQ(Rows(), c.rowsAfter);
        bool seen = false;
        for (int i = 0; i < 200 && !seen; ++i) {
            seen = QFileInfo::exists(started);
            if (!seen)
                QThread::msleep(10);
        }
        EXPECT_EQ(seen, c.uploaderStarted);
    }
    EXPECT_EQ(Row("K-77", 1).value("maxload"), "170.4");
    EXPECT_EQ(Row("K-77", 1).value("endflag"), "!");

    // A missing uploader is the shell's error, after the row.
    UploadSet.UpExePath = Path("shangchuan/Missing.exe");
    MakeRebarGroup("A12", 1);
    RebarSpecimen(1);
    RunSql(transfer, "delete from testData where keynum = 'K-77'");
    EXPECT_THROW(SaveAndUpload(), AppError);
    EXPECT_EQ(Rows(), 2);
}

} // namespace
