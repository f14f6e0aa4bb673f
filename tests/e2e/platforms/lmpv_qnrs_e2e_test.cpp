// Platforms LMPV (8) and QNRS (4) through Kalmora's real wiring: steel bars pulled by
// xovsim, each specimen's end writing what the platform reads, from the results and
// the curve the run stored.
#include <cmath>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include "e2e/e2e_support.h"
#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/platforms/platform_home.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "platform/system.h"

namespace {

// Both tests fill a temporary home before the program starts, with exchange settings, an SQLite
// database standing as the platform and a UDL file pointing at it, then run specimens and compare
// the rows written with what the run stored. The first reads the platform's own tables; the second
// reads the local queue table test_nu. Expected values come from the group database, so its path
// is taken from TypeDb.Series once the specimens have run. The setup hook must be assigned before
// Start, because the settings checked right after Start come from it.
const QString kGroup = QStringLiteral("L-1");

// A platform database beside the data-link files, as SQLite.
void MakePlatformDb(const QString& home, const QStringList& statements)
{
    const QString file = home + "/shangchuan/platform.db";
    {
        // The handle lives in its own block, so it is destroyed before CloseDatabase is called; Qt
        // connections should not be removed while a QSqlDatabase still refers to them.
        QSqlDatabase db = plat::OpenDatabase(file, true);
        for (const QString& s : statements)
            ASSERT_TRUE(QSqlQuery(db).exec(s)) << s.toStdString();
    }
    plat::CloseDatabase(file);
}

// Reads a parameter from its earliest row, by rowid, and gives "0" when the specimen has none.
// Comparing against this therefore also expects "0" to be sent for a parameter that was never
// stored.
QString Stored(const QString& groupDb, const QString& id, const char* name)
{
    QSqlQuery q = RunSql(groupDb, "select ParamValue from sampleParam where sampleID = ? and ParamName = ? order by rowid",
                         {id, QString::fromUtf8(name)});
    return q.next() ? q.value(0).toString().trimmed() : QStringLiteral("0");
}

// The gauge length after the break, the same for every specimen.
QStringList RunSpecimens(SteelBench& bench, int count)
{
    // The callback ignores the specimen number, so each bar gets 123.5, the value the QNRS test
    // later expects in YSN.
    return RunSpecimens(bench, count, [](int) { return QStringLiteral("123.5"); }, float(M_PI * 100));
}

TEST(LmpvQnrsE2e, TwoSteelBarsBecomeLmpvResultRowsWithTheirStoredCurves)
{
    SteelBench bench;
    bench.beforeProgram = [](const QString& home) {
        SetExchange(home, 0, 8); // the platform forces the exchange on
        // The lab names its tensile type as the platform lists it: code JSLS.
        RunSql(home + "/DataBase/expInfo.mdb", "update ExpTypeList set ExpName = '金属拉伸' where ExpID = ?",
               {QString::fromLatin1(kRebarID)});
        // Two open tasks share the code JSLS and differ in group. Only L-1 is run, so WT-7 must
        // reach the result rows and the L-2 task must stay untouched.
        MakePlatformDb(home, {"create table W_Pirle_XF (IS_TEST int, F_RTCODE text, F_SJBH text, F_WTBH text, F_CJBH text)",
                              "create table W_Wangnj (F_WTBH text, F_CJBH text, F_SBBH text, F_RTCODE text, F_SJBH text, "
                              "F_XH int, F_PZCODE text, F_GCZJ text, F_AREA text, F_LZ text, F_WY text, F_QFLZ text, "
                              "F_SCL text, F_SYSJ datetime, F_OPERATOR text, F_GUID text)",
                              "create table W_Wangnj_S (F_GUID text, F_SJ bigint, F_LZ double, F_WY double, F_BX double)",
                              "insert into W_Pirle_XF values (0, 'JSLS', 'L-1', 'WT-7', 'CJ-7')",
                              "insert into W_Pirle_XF values (0, 'JSLS', 'L-2', 'WT-8', 'CJ-8')"});
        WriteUdl(home + "/shangchuan/LinkDB.udl", "Provider=SQLite;Data Source=platform.db");
    };
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
    ASSERT_EQ(ULServer, 8);
    // The exchange was written as 0 in the setup, so a 1 here shows that platform 8 overrides the
    // setting.
    ASSERT_EQ(UploadFlag, 1);
    ASSERT_TRUE(bench.NewRebarGroup(kGroup, 2, error)) << error.toStdString();
    ASSERT_EQ(CurExpType.ExpName, "金属拉伸");
    const QStringList ids = RunSpecimens(bench, 2);
    const QString groupDb = TypeDb.Series;

    const QString platform = bench.Home() + "/shangchuan/platform.db";
    QSqlQuery rows = RunSql(platform, "select * from W_Wangnj order by F_XH");
    int n = 0;
    while (rows.next()) {
        // Stops before ids is indexed past its two entries if the platform holds surplus rows.
        ASSERT_LT(n, 2);
        // The increment leaves n one-based for the checks below: the first row uses ids[0] and
        // must carry F_XH 1.
        const QString id = ids[n++];
        auto col = [&](const char* c) { return rows.value(QString::fromLatin1(c)).toString(); };
        EXPECT_EQ(col("F_WTBH"), "WT-7");
        EXPECT_EQ(col("F_RTCODE"), "JSLS");
        EXPECT_EQ(col("F_SJBH"), kGroup);
        EXPECT_EQ(col("F_XH"), QString::number(n));
        EXPECT_EQ(col("F_OPERATOR"), "admin");
        EXPECT_EQ(col("F_LZ"), Stored(groupDb, id, "最大力"));
        EXPECT_EQ(col("F_QFLZ"), Stored(groupDb, id, "下屈服力"));
        EXPECT_EQ(col("F_AREA"), Stored(groupDb, id, "原始横截面积"));
        EXPECT_EQ(col("F_SCL"), Stored(groupDb, id, "断后伸长率"));
        // Needed beside the comparison above, which would also pass if the elongation were missing
        // on both sides.
        EXPECT_NE(col("F_SCL"), "0") << "the elongation of the gauge typed after the break";
        EXPECT_GT(col("F_LZ").toDouble(), 100);
        // Every point the run stored, in milliseconds, with its load and position.
        QSqlQuery stored = RunSql(groupDb, "select TickCount, LoadValue, PosiValue from DataList where SampleID = ? "
                                           "order by DataNo", {id});
        // F_GUID ties a result row to its curve points; rowid order is insertion order, matched
        // against DataNo order.
        QSqlQuery sent = RunSql(platform, "select F_SJ, F_LZ, F_WY from W_Wangnj_S where F_GUID = ? order by rowid",
                                {col("F_GUID")});
        int points = 0;
        while (stored.next()) {
            ASSERT_TRUE(sent.next()) << "point " << points;
            ++points;
            // Seconds become whole milliseconds by rounding, so 1.2346 is expected as 1235. Load
            // and position are compared unrounded.
            EXPECT_EQ(sent.value(0).toLongLong(), std::llround(stored.value(0).toDouble() * 1000));
            EXPECT_EQ(sent.value(1).toDouble(), stored.value(1).toDouble());
            EXPECT_EQ(sent.value(2).toDouble(), stored.value(2).toDouble());
        }
        // A surplus point on the platform fails here, while a missing one fails inside the loop.
        EXPECT_FALSE(sent.next());
        EXPECT_GT(points, 10);
    }
    // Without this count the loop would pass on an empty table.
    EXPECT_EQ(n, 2);
    // Sorting by F_WTBH puts WT-7 before WT-8, which fixes the order of the expected pairs: L-1
    // marked 1, L-2 still 0.
    QSqlQuery tasks = RunSql(platform, "select F_SJBH, IS_TEST from W_Pirle_XF order by F_WTBH");
    for (const auto& [group, state] : {std::pair{kGroup, 1}, std::pair{QString("L-2"), 0}}) {
        ASSERT_TRUE(tasks.next());
        EXPECT_EQ(tasks.value(0).toString(), group);
        EXPECT_EQ(tasks.value(1).toInt(), state) << group.toStdString();
    }
    bench.Stop();
}

TEST(LmpvQnrsE2e, ASteelBarBecomesAQnrsQueueRowWithThePlatformKey)
{
    SteelBench bench;
    bench.beforeProgram = [](const QString& home) {
        SetExchange(home, 1, 4);
        // Names GJ_Sample under the test type's key, the table created next with the key PK-77 for
        // group L-1.
        plat::IniFile(home + "/shangchuan/pz_set.ini").writeString("TestType_CS_QNRS", "钢筋原材试验", "GJ_Sample");
        MakePlatformDb(home, {"create table GJ_Sample (Sysprimarykey text, SampleDisposephase text, samplenum text)",
                              "insert into GJ_Sample values ('PK-77', '010', 'L-1')"});
        WriteUdl(home + "/shangchuan/LinkDB_read.udl", "Provider=SQLite;Data Source=platform.db");
        QFile::copy(XOV_HOME_DIR "/shangchuan/Upload.exe", home + "/shangchuan/Upload.exe");
    };
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
    ASSERT_EQ(ULServer, 4);
    ASSERT_TRUE(bench.NewRebarGroup(kGroup, 1, error)) << error.toStdString();
    const QStringList ids = RunSpecimens(bench, 1);
    const QString groupDb = TypeDb.Series;

    QSqlQuery row = RunSql(bench.Home() + "/shangchuan/sctemp.mdb", "select * from test_nu");
    ASSERT_TRUE(row.next());
    auto col = [&](const char* c) { return row.value(QString::fromLatin1(c)).toString(); };
    EXPECT_EQ(col("sysPrimaryKey"), "PK-77");
    EXPECT_EQ(CurSeries.sysPrimaryKey, "PK-77");
    EXPECT_EQ(col("SYBH"), kGroup);
    EXPECT_EQ(col("UserID"), "T100011") << "platform 4 takes its numbers from AutoAcsSetup.ini";
    EXPECT_EQ(col("PHHZ"), Stored(groupDb, ids[0], "最大力"));
    EXPECT_EQ(col("YSN"), Stored(groupDb, ids[0], "断后标距"));
    EXPECT_EQ(col("YSN").toDouble(), 123.5);
    EXPECT_EQ(col("end_flag"), "yes") << "a group of one ends with its first row";
    // One line per stored point after the origin line, the last at the last point.
    QSqlQuery last = RunSql(groupDb, "select TickCount, LoadValue, count(*) over () from DataList where SampleID = ? "
                                     "order by DataNo desc limit 1", {ids[0]});
    // The window count is taken before the limit applies, so this single row holds both the last
    // point and the total number of points.
    ASSERT_TRUE(last.next());
    const QStringList lines = QString::fromLatin1(row.value("ACSData").toByteArray()).split("\r\n", Qt::SkipEmptyParts);
    // The extra line is the origin, so 50 stored points make 51 lines.
    EXPECT_EQ(lines.size(), last.value(2).toInt() + 1);
    EXPECT_EQ(lines.first(), "0.0#0.0");
    // Load is divided by 1000 and both numbers keep one decimal: time 12.34 with load 45678 gives
    // "12.3#45.7".
    EXPECT_EQ(lines.last(), plat::FormatFixed(last.value(0).toDouble(), 1) + "#" +
                                plat::FormatFixed(last.value(1).toDouble() / 1000, 1));
    // Times drops the fraction instead of rounding, so 12.9 becomes 12.
    EXPECT_EQ(col("Times").toInt(), int(float(last.value(0).toDouble())));
    EXPECT_FALSE(row.next());
    bench.Stop();
    // Ends whatever still runs from the copied Upload.exe, matched by its path in this test's
    // home.
    plat::EndProgramsAt(bench.Home() + "/shangchuan/Upload.exe");
}

} // namespace
