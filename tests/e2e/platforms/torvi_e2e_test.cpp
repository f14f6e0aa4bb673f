// Platform TORVI through the real program: a steel bar pulled by xovsim in a group the
// platform lists; the test start looks the group up, the end of the specimen writes
// its row, picture and point file, and the missing uploader is told to the operator.
#include <cmath>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/dispatcher.h"
#include "main/platforms/ui/exporters_torvi.h"
#include "main/run/live_display.h"
#include "main/run/run_values.h"
#include "platform/db.h"
#include "platform/ini.h"

namespace {

// Lays out the three tables the test needs: testNum lists one group, T-1 with keynum K-15, Login
// holds one user, and testData starts empty, so whatever row it holds later came from the program.
void MakeTransferDb(const QString& path)
{
    QSqlDatabase db = plat::OpenDatabase(path, true);
    for (const char* sql :
         {"create table testNum (id integer primary key, synum text, xmid text, grou_table text, keynum text)",
          "create table Login (userid text)",
          "create table testData (ID integer primary key, keynum text, Curorder integer, xmid text, grou_table text, "
          "synum text, userid text, testdate text, testtime integer, jh_speed real, maxload text, endflag text, "
          "sb_code text, sy_environment text, size1 text, size2 text, size3 text, brkgl text, lwstate text, "
          "fsu text, fsl text, dlstate text, dlwz text, mcl text, mct text)",
          "insert into testNum (synum, xmid, grou_table, keynum) values ('T-1', '15', 'gj_yc', 'K-15')",
          "insert into Login (userid) values ('U-1')"})
        RunSql(db, QString::fromUtf8(sql));
    // The local handle is dropped before closing by path, because Qt cannot cleanly remove a
    // connection while a QSqlDatabase copy still refers to it.
    db = QSqlDatabase();
    plat::CloseDatabase(path);
}

TEST(TorviE2e, ASteelBarInAListedGroupGoesIntoTheTransferDatabase)
{
    SteelBench bench;
    // Assigned before Start: the settings and the database must be in place when the program comes
    // up, as the connection label is checked right after Start.
    bench.beforeProgram = [](const QString& home) {
        SetExchange(home, 1, 5);
        plat::IniFile pz(home + "/shangchuan/pz_set.ini");
        pz.writeString("SC_Param", "DataBasePath", home + "/torvi/TransDataDB.mdb");
        pz.writeString("SC_Param", "chartPath", home + "/torvi/charts/");
        pz.writeString("SC_Param", "UpExePath", home + "/torvi/TorviUp.exe"); // not there
        QDir().mkpath(home + "/torvi/charts");
        MakeTransferDb(home + "/torvi/TransDataDB.mdb");
    };
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
    const QString home = bench.Home();
    TFrm_main* w = bench.app->MainWindow();
    EXPECT_EQ(w->Pnl_server->text(), "服务器连接") << "the transfer database answered";

    // A group the platform does not list cannot start.
    ASSERT_TRUE(bench.NewRebarGroup("T-9", 1, error)) << error.toStdString();
    // testNum holds T-1 alone, so the lookup for T-9 finds no row and the start itself is refused,
    // with the reason in error.
    EXPECT_FALSE(bench.StartSpecimen(error));
    EXPECT_EQ(error, TorviGroupNotFoundText());

    ASSERT_TRUE(bench.NewRebarGroup("T-1", 1, error)) << error.toStdString();
    auto* saveUpload = w->findChild<QPushButton*>("Btn_save_upload");
    ASSERT_NE(saveUpload, nullptr);
    // Disabled by hand so that finding it enabled after the start proves the successful lookup did
    // it, not a state left from earlier.
    saveUpload->setEnabled(false);
    // After the break the platform's dialog asks for the lengths and the fracture.
    ModalAnswers answers;
    answers.Start();
    bool asked = false;
    // Registered before the specimen starts, since the dialog opens by itself after the break. The
    // field is selected first so that the typed 124 replaces any text already there.
    answers.On(QStringLiteral("Frm_DLParam_MHLV"), [&](QWidget* d) {
        asked = true;
        auto* gauge = Child<QLineEdit>(d, "Et_DHBJ");
        gauge->selectAll();
        QTest::keyClicks(gauge, "124");
        Child<QPushButton>(d, "Btn_save")->click();
    });
    ASSERT_TRUE(bench.StartSpecimen(error)) << error.toStdString();
    EXPECT_TRUE(saveUpload->isEnabled()) << "the group was found: it may be saved and uploaded by hand";
    EXPECT_EQ(TorviKeynum, "K-15");
    // CurSeries is global state, so the id is copied now and the queries below do not depend on
    // what it holds after the run.
    const QString id = CurSeries.SampleID;
    ASSERT_TRUE(bench.WaitIdle(90000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.prompt.ShownTexts().contains("上传异常。\r上传数据发生错误，请联系管理员！"); },
                                5000))
        << bench.prompt.ShownTexts().join(" | ").toStdString();

    // The row, as the run stored the specimen.
    const QString transfer = home + "/torvi/TransDataDB.mdb";
    QSqlQuery q = RunSql(transfer, "select * from testData");
    ASSERT_TRUE(q.next());
    // Reads the record q stands on, so q must not advance until the columns are checked; the last
    // q.next() then proves there is one row.
    auto col = [&](const char* name) { return q.value(QString::fromLatin1(name)); };
    // Takes the first row stored under the name, or "0" when there is none. The check that the
    // maximum force exceeds 10 keeps that comparison from passing on the fallback.
    auto stored = [&](const char* name) {
        QSqlQuery p = RunSql(TypeDb.Series, "select ParamValue from sampleParam where sampleID = ? and ParamName = ? "
                                            "order by rowid",
                             {id, QString::fromUtf8(name)});
        return p.next() ? p.value(0).toString().trimmed() : QStringLiteral("0");
    };
    EXPECT_EQ(col("keynum"), "K-15");
    EXPECT_EQ(col("Curorder").toInt(), 1);
    EXPECT_EQ(col("xmid"), "15");
    EXPECT_EQ(col("userid"), "U-1");
    EXPECT_EQ(col("synum"), "T-1");
    EXPECT_EQ(col("endflag"), "!");
    const QString maxLoad = stored("最大力");
    ASSERT_GT(maxLoad.toDouble(), 10);
    EXPECT_EQ(col("maxload"), maxLoad);
    EXPECT_EQ(col("fsl"), stored("下屈服力"));
    EXPECT_EQ(stored("断后标距").toDouble(), 124);
    EXPECT_EQ(col("size3"), stored("断后标距")) << "typed after the break";
    EXPECT_EQ(col("brkgl"), stored("断后标距"));
    EXPECT_EQ(col("size2"), stored("原始标距"));
    EXPECT_EQ(col("testdate"), RunVals.TestStartStamp.toString("yyyy-MM-dd HH:mm:ss"));
    // The test's duration on the run's clock, which the curve's times share: not less
    // than the time of the last stored point.
    EXPECT_EQ(col("testtime").toLongLong(), qint64(std::nearbyint(RunVals.TestSeconds)));
    QSqlQuery last = RunSql(TypeDb.Series, "select max(TickCount) from DataList where SampleID = ?", {id});
    ASSERT_TRUE(last.next());
    EXPECT_GE(RunVals.TestSeconds, last.value(0).toDouble());
    // Compared as float, the precision EXPECT_FLOAT_EQ works in; the check above zero rules out
    // two unset values agreeing.
    EXPECT_FLOAT_EQ(col("jh_speed").toFloat(), PeakLoadRate);
    EXPECT_GT(col("jh_speed").toDouble(), 0);
    EXPECT_FALSE(q.next());

    // The name is the group number followed directly by the specimen number: T-1 and 1 give T-11.
    QFile jpg(home + "/torvi/charts/T-11.jpg");
    ASSERT_TRUE(jpg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(jpg.read(2) == QByteArray("\xFF\xD8", 2));
    QFile txt(home + "/torvi/charts/T-11.txt");
    // Opened without QIODevice::Text, which would turn each \r\n into \n and leave nothing to
    // count below.
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    QSqlQuery points = RunSql(TypeDb.Series, "select count(*) from DataList where SampleID = ?", {id});
    ASSERT_TRUE(points.next());
    // Without this lower bound an empty file would match an empty curve, 0 lines for 0 points.
    EXPECT_GT(points.value(0).toInt(), 20);
    EXPECT_EQ(txt.readAll().count("\r\n"), points.value(0).toInt());

    // The other platforms of this set are registered with the dispatcher as well.
    for (int server : {7, 32, 36})
        EXPECT_TRUE(Exporters().Has(server)) << server;
    bench.Stop();
}

} // namespace
