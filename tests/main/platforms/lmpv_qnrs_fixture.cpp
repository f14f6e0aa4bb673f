/*
 * Prepares an installation with an LMPV or QNRS platform behind its link files, exports three
 * specimens through the dispatcher and compares what arrived with literal rows. The link files
 * must be written first, because the platform statements and queries reach the database through
 * them. Then come the platform tables and the group, and selecting a specimen sets the global
 * state the exporters work from. LMPV results are read back from the platform database, QNRS
 * results from the local upload queue. The group number holds an apostrophe and SQL text, so a
 * statement that pasted it in unquoted would fail or touch the bystander rows.
 */
#include "main/platforms/lmpv_qnrs_fixture.h"

#include <QDateTime>
#include <QFile>
#include <QSqlError>
#include <QSqlRecord>

#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/platform_db.h"
#include "main/platforms/platform_row.h"
#include "main/platforms/probes.h"
#include "main/platforms/ui/exporters_lmpv_qnrs.h"
#include "main/platforms/upload_settings.h"
#include "main/platforms/upload_tables.h"
#include "main/run/run_values.h"
#include "platform/db.h"

namespace {

// The query must stand on a row. Dates get a fixed format so that one expected text serves a
// driver that returns a QDateTime and one that returns plain text; a NULL becomes an empty string.
QStringList RowTexts(const QSqlQuery& q)
{
    QStringList row;
    for (int i = 0; i < q.record().count(); ++i) {
        const QVariant v = q.value(i);
        row << (v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString("yyyy-MM-dd HH:mm:ss") : v.toString());
    }
    return row;
}

} // namespace

// The base installation comes first; the registration makes the exporters known to the dispatcher
// that UploadResults goes through.
void LmpvQnrsTest::SetUp()
{
    PlatformHome::SetUp();
    RegisterLmpvQnrsExporters();
    UploadFlag = 1;
}

// Both links name the file relative to their own folder and lead to the same database. The two
// provider spellings, with and without a version suffix, must both be understood.
void LmpvQnrsTest::LinkSqlite()
{
    const QString file = Path("shangchuan/platform.db");
    ASSERT_TRUE(plat::OpenDatabase(file, true).isOpen());
    WriteUdl(UploadLinkPath(), "Provider=SQLite;Data Source=platform.db");
    WriteUdl(ReadLinkPath(), "Provider=SQLite.1;Data Source=platform.db");
}

// Stops at the first statement that fails. The assertion leaves only this function, so the calling
// test runs on with the failure recorded.
void LmpvQnrsTest::PlatformExec(const QString& udl, const QStringList& statements)
{
    PlatformDbScope link(udl, "lmpv_qnrs_check");
    for (const QString& s : statements) {
        QSqlQuery q(link.db());
        ASSERT_TRUE(q.exec(s)) << s.toStdString() << ": " << q.lastError().text().toStdString();
    }
}

// Binds fill the question marks in order, after PlatformBindValue has fitted each to the
// connection. A failed query is recorded and gives an empty result, so a caller that indexes rows
// should first check their number unless the query is a plain count.
std::vector<QStringList> LmpvQnrsTest::PlatformRows(const QString& udl, const QString& sql, const QVariantList& binds)
{
    std::vector<QStringList> rows;
    PlatformDbScope link(udl, "lmpv_qnrs_check");
    QSqlQuery q(link.db());
    q.prepare(sql);
    for (const QVariant& b : binds)
        q.addBindValue(PlatformBindValue(link.db(), b));
    // EXPECT, because GoogleTest's ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    while (q.next())
        rows.push_back(RowTexts(q));
    return rows;
}

std::vector<QStringList> LmpvQnrsTest::QueueRows(const QString& sql, const QVariantList& binds)
{
    std::vector<QStringList> rows;
    QSqlQuery q(OpenDb(UploadQueueDbPath()));
    q.prepare(sql);
    for (const QVariant& b : binds)
        q.addBindValue(b);
    EXPECT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    while (q.next())
        rows.push_back(RowTexts(q));
    return rows;
}

// The doubled apostrophe is SQL quoting, so the stored number equals kGroup. The blanks around '
// WT-01 ' and ' CJ-01 ' are deliberate: CheckLmpvGroup expects the result rows to carry them
// trimmed.
void LmpvQnrsTest::MakeLmpvTables()
{
    PlatformExec(UploadLinkPath(),
                 {"create table W_Pirle_XF (IS_TEST int, F_RTCODE varchar(40), F_SJBH varchar(64), F_WTBH varchar(40), "
                  "F_CJBH varchar(40))",
                  "create table W_Wangnj (F_WTBH varchar(40), F_CJBH varchar(40), F_SBBH varchar(40), F_RTCODE varchar(40), "
                  "F_SJBH varchar(64), F_XH int, F_PZCODE varchar(40), F_GCZJ varchar(20), F_AREA varchar(20), "
                  "F_LZ varchar(20), F_WY varchar(20), F_QFLZ varchar(20), F_SCL varchar(20), F_SYSJ datetime, "
                  "F_OPERATOR varchar(40), F_GUID varchar(40))",
                  "create table W_Wangnj_S (F_GUID varchar(40), F_SJ bigint, F_LZ double, F_WY double, F_BX double)",
                  // The group's task (numbers as the platform pads them), and two bystanders: the
                  // next group, and the same group number under another test code.
                  "insert into W_Pirle_XF values (0, 'JSLS', 'G''1 or 1=1 --', ' WT-01 ', ' CJ-01 ')",
                  "insert into W_Pirle_XF values (0, 'JSLS', 'G-2', 'WT-02', 'CJ-02')",
                  "insert into W_Pirle_XF values (0, 'GJYC', 'G''1 or 1=1 --', 'WT-03', 'CJ-03')"});
}

// Two samples share the group's number. K-X has phase 101, whose third digit is 1, so it must be
// passed over although it stands first; ' K-1 ' has 120 and must be found, with its blanks
// removed.
void LmpvQnrsTest::MakeQnrsTable()
{
    PlatformExec(ReadLinkPath(),
                 {"create table GJYC_Sample (Sysprimarykey varchar(40), SampleDisposephase varchar(10), samplenum varchar(64))",
                  // Only a sample whose third phase digit is 0 is waiting for results.
                  "insert into GJYC_Sample values ('K-X', '101', 'G''1 or 1=1 --')",
                  "insert into GJYC_Sample values (' K-1 ', '120', 'G''1 or 1=1 --')",
                  "insert into GJYC_Sample values ('K-2', '000', 'G-2')"});
    PzSet().writeString("TestType_CS_QNRS", "钢筋原材试验", "GJYC_Sample");
}

// The specimens differ in completeness on purpose: the first has a blank yield force, the second
// no fracture position, the third neither area, elongation nor curve. The curve points are time in
// seconds, load and position; the load is a thousand times the unit of 最大力, 172900 against 172.90.
void LmpvQnrsTest::MakeGroupOfThree()
{
    MakeRebarGroup(kGroup, 3);
    AddGroupParam("牌号", "HRB400E");
    ids_.clear();
    ids_ << AddSpecimen(1, {"直径=20", "原始横截面积=314.2", "最大力=172.90", "最大力总延伸=14.5", "下屈服力= ",
                            "断后伸长率=25.5", "断裂位置=断于母材"});
    AddCurve(ids_[0], {{0, 0, 0}, {6.04, 98000, 2.51}, {12.3456, 172900, 5.26}});
    ids_ << AddSpecimen(2, {"直径=20", "原始横截面积=314.2", "最大力=170.10", "最大力总延伸=13.9", "下屈服力=125.4",
                            "断后伸长率=24.0"});
    AddCurve(ids_[1], {{0.5, 1000, 0.1}, {9.75, 170100, 4.81}});
    ids_ << AddSpecimen(3, {"直径=20", "最大力=171.00"});
    // Specimen 2 gets 2024-03-01 08:02:00 and op2. These differ from the clock time and user of a
    // first upload, which lets a test tell stored values from current ones. The pattern holds for
    // one-digit numbers only.
    RunSql(CurGroupDbPath(), "update SampleInfo set ExpDate = '2024-03-01 08:0' || SampleNo || ':00', "
                             "UserName = 'op' || SampleNo");
}

// Numbers count from 1, and MakeGroupOfThree must have filled ids_ before. The group database must
// be the current one, since the last point's time is read from it; a specimen without points gets
// 0.
void LmpvQnrsTest::SelectSpecimen(int number)
{
    CurSeries.SampleID = ids_.at(number - 1);
    CurSeries.SampleIndex = number;
    // What the run leaves: the time of the specimen's last stored point.
    RunVals.LastPointTime = Single(Value(CurGroupDbPath(), "select ifnull(max(TickCount), 0) from DataList where SampleID = ?",
                                         {CurSeries.SampleID})
                                       .toDouble());
}

// Needs the upload link in place, because the tables are created through it. The type name is set
// after the group is made, so that it is the one in force when the exports start.
void LmpvQnrsTest::PrepareLmpv()
{
    ULServer = 8;
    PlatformTestCodes = PlatformCodesFor(8);
    MakeLmpvTables();
    MakeGroupOfThree();
    CurExpType.ExpName = "金属拉伸"; // the platform's name of the lab's tensile type: code JSLS
}

void LmpvQnrsTest::CheckLmpvGroup()
{
    PrepareLmpv();
    CurUser.UserName = "张工";         // a text beyond ASCII reaches the platform as that text
    const QString udl = UploadLinkPath();
    // The task row is read after each export: it must still be open after specimens 1 and 2 and
    // closed after 3. A failed ASSERT here leaves only the lambda, and the loop goes on.
    ExportEach([&](int n) {
        const auto task = PlatformRows(udl, "select IS_TEST from W_Pirle_XF where F_RTCODE = 'JSLS' and F_SJBH = ?", {kGroup});
        ASSERT_EQ(task.size(), 1u);
        EXPECT_EQ(task[0][0], n < 3 ? "0" : "1") << "after specimen " << n;
    });
    EXPECT_TRUE(prompt_.Shown().empty()) << prompt_.ShownTexts().join('|').toStdString();

    const auto rows = PlatformRows(udl, "select F_WTBH, F_CJBH, F_SBBH, F_RTCODE, F_SJBH, F_XH, F_PZCODE, F_GCZJ, F_AREA, F_LZ, "
                                        "F_WY, F_QFLZ, F_SCL, F_SYSJ, F_OPERATOR, F_GUID from W_Wangnj order by F_XH");
    // Blank and absent parameters both arrive as "0": specimen 1 has a blank yield force, specimen
    // 3 no area. Date and operator are those of the upload, not the 2024-03-01 times and op names
    // stored with the specimens.
    const QStringList expected[] = {
        {"WT-01", "CJ-01", "", "JSLS", kGroup, "1", "HRB400E", "20", "314.2", "172.90", "14.5", "0", "25.5",
         "2024-03-05 09:30:00", "张工"},
        {"WT-01", "CJ-01", "", "JSLS", kGroup, "2", "HRB400E", "20", "314.2", "170.10", "13.9", "125.4", "24.0",
         "2024-03-05 09:30:00", "张工"},
        {"WT-01", "CJ-01", "", "JSLS", kGroup, "3", "HRB400E", "20", "0", "171.00", "0", "0", "0",
         "2024-03-05 09:30:00", "张工"},
    };
    ASSERT_EQ(rows.size(), 3u);
    QStringList guids;
    for (int i = 0; i < 3; ++i) {
        // The first 15 columns are fixed; the sixteenth, the GUID, is new on each run and is
        // checked by its form.
        EXPECT_EQ(rows[i].mid(0, 15), expected[i]) << "specimen " << i + 1 << ": " << rows[i].join('|').toStdString();
        guids << rows[i][15];
        // 36 characters are 32 hex digits and four hyphens, without braces.
        EXPECT_EQ(guids.last().size(), 36);
    }
    // Curve points are tied to their specimen by the GUID alone, so a shared one would mix two
    // curves.
    EXPECT_EQ(QSet<QString>(guids.begin(), guids.end()).size(), 3);

    // The curve in milliseconds (12.3456 s is 12346 ms), loads and positions as stored.
    EXPECT_EQ(PlatformRows(udl, "select F_SJ, F_LZ, F_WY from W_Wangnj_S where F_GUID = ? order by F_SJ", {guids[0]}),
              (std::vector<QStringList>{{"0", "0", "0"}, {"6040", "98000", "2.51"}, {"12346", "172900", "5.26"}}));
    EXPECT_EQ(PlatformRows(udl, "select F_SJ from W_Wangnj_S where F_GUID = ? order by F_SJ", {guids[1]}),
              (std::vector<QStringList>{{"500"}, {"9750"}}));
    // Three points of the first specimen and two of the second.
    EXPECT_EQ(PlatformRows(udl, "select count(*) from W_Wangnj_S")[0][0], "5") << "the third specimen has no curve";

    // The apostrophe went in as a value: the other tasks are still open.
    EXPECT_EQ(PlatformRows(udl, "select F_RTCODE, F_SJBH, IS_TEST from W_Pirle_XF where F_WTBH <> ' WT-01 ' order by F_WTBH"),
              (std::vector<QStringList>{{"JSLS", "G-2", "0"}, {"GJYC", kGroup, "0"}}));
}

// Only the sample key comes from the platform through the read link; the results are checked in
// the queue's test_nu table.
void LmpvQnrsTest::CheckQnrsGroup()
{
    ULServer = 4;
    UploadSet.ClientID = "T100011";
    UploadSet.ClientName = "检测中心";
    UploadSet.SBLC = "1000";
    MakeQnrsTable();
    MakeGroupOfThree();
    // Another group already queued and waiting.
    RunSql(UploadQueueDbPath(), "insert into test_nu (SYBH, SYMC, SJBH, UserID, UName, sysPrimaryKey, end_flag) "
                                "values ('G-2', '钢筋原材试验', '1', 'T100011', '检测中心', 'K-2', 'no')");
    // A key left from earlier work must be replaced by the group's own, K-1, by the first export.
    CurSeries.sysPrimaryKey = "K-OLD";

    ExportEach([&](int n) {
        EXPECT_EQ(CurSeries.sysPrimaryKey, "K-1");
        // The first specimen has a curve, so its picture must exist by now; FF D8 opens a JPEG.
        if (n == 1) {
            QFile jpeg(Path("shangchuan/Chart_LZ.jpg"));
            ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
            EXPECT_TRUE(jpeg.read(2) == QByteArray("\xFF\xD8", 2));
        }
        // One queue row is added per specimen. The third export must turn the flags of the two
        // earlier rows to "yes" as well.
        const auto flags = QueueRows("select end_flag from test_nu where SYBH = ?", {kGroup});
        ASSERT_EQ(flags.size(), size_t(n));
        for (const QStringList& f : flags)
            EXPECT_EQ(f[0], n < 3 ? "no" : "yes") << "after specimen " << n;
    });
    EXPECT_TRUE(prompt_.Shown().empty()) << prompt_.ShownTexts().join('|').toStdString();

    const auto rows = QueueRows("select UserID, UName, sysPrimaryKey, SYBH, SYMC, SJBH, ZDGS, MaxLc, Times, PHHZ, qfValue, YSN, "
                                "AcsTime, SYSJ, Operator, read_flag, HFCC, ACSData, CDACSData from test_nu "
                                "where SYBH = ? order by SJBH",
                                {kGroup});
    const QString at = "2024-03-05 09:30:00";
    // Times drops the fraction: 9.75 s gives 9. Curve lines are time#value with one decimal, loads
    // divided by 1000, so 98000 becomes 98.0. A 0.0#0.0 line precedes the stored points, hence two
    // of them for specimen 1, whose curve itself starts at zero.
    const std::vector<QStringList> expected = {
        {"T100011", "检测中心", "K-1", kGroup, "钢筋原材试验", "1", "3", "1000", "12", "172.90", "0", "0", at, at, "tester", "no",
         "断于母材", "0.0#0.0\r\n0.0#0.0\r\n6.0#98.0\r\n12.3#172.9\r\n", "0.0#0.0\r\n0.0#0.0\r\n6.0#2.5\r\n12.3#5.3\r\n"},
        {"T100011", "检测中心", "K-1", kGroup, "钢筋原材试验", "2", "3", "1000", "9", "170.10", "125.4", "0", at, at, "tester", "no",
         "0", "0.0#0.0\r\n0.5#1.0\r\n9.8#170.1\r\n", "0.0#0.0\r\n0.5#0.1\r\n9.8#4.8\r\n"},
        {"T100011", "检测中心", "K-1", kGroup, "钢筋原材试验", "3", "3", "1000", "0", "171.00", "0", "0", at, at, "tester", "no",
         "0", "", ""},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_FALSE(QFile::exists(Path("shangchuan/Chart_LZ.jpg"))) << "the last specimen has no curve, so no picture";
    EXPECT_EQ(QueueRows("select SYBH, end_flag from test_nu where SYBH <> ?", {kGroup}),
              (std::vector<QStringList>{{"G-2", "no"}}));
}
