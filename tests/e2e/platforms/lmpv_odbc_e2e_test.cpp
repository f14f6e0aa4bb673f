// Platform LMPV (8) on a MariaDB server reached through unixODBC, as laboratories run
// it, through the real main window: the number from the platform's task list
// ("获取试验编号"), the start the platform must allow ("开始采集"), a steel bar pulled by
// xovsim to its break, and the rows the platform receives. Then what a server does to
// the program when it restarts, or hangs just as a result is saved.
#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <ostream>

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "e2e/e2e_support.h"
#include "e2e/query_page_driver.h"
#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/platform_home.h"
#include "main/platforms/ui/ut_platform_group.h"
#include "main/run/test_run.h"
#include "platform/ini.h"
#include "support/mariadb_server.h"

namespace {

const QString kPassword = QStringLiteral("Lm-Odbc-pw-7");

// A parameter of a specimen as the run stored it in the group ("" without one).
QString Stored(const QString& id, const char* name)
{
    QSqlQuery q = RunSql(TypeDb.Series, "select ParamValue from sampleParam where sampleID = ? and ParamName = ? "
                                        "order by rowid",
                         {id, QString::fromUtf8(name)});
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

// What the platform's task list shows of a group, and what the test reads back.
struct LmpvCase {
    const char* typeName; // the rebar type as the laboratory names it
    const char* code;     // its LMPV code ("" for a name the platform does not list)
};
void PrintTo(const LmpvCase& c, std::ostream* os)
{
    *os << c.typeName << " (" << (*c.code ? c.code : "no code") << ")";
}

class LmpvOdbcE2e : public WithMariaDbServer<::testing::Test> {
protected:
    void TearDown() override
    {
        server_->Resume();
        bench.Stop();
        if (QSqlDatabase::contains(kCheck)) {
            QSqlDatabase::database(kCheck, false).close();
            QSqlDatabase::removeDatabase(kCheck);
        }
    }

    // A database of the test's own with the platform's tables and its tasks; the
    // installation's LinkDB.udl points at it (written as an editor leaves it, readable
    // by everyone), and the rebar type carries `typeName`.
    void Prepare(const QString& database, const QString& typeName, const QStringList& tasks,
                 const std::function<void(const QString& home)>& more = {})
    {
        QString error;
        ASSERT_TRUE(server_->CreateDatabase(database, database, kPassword, &error)) << error.toStdString();
        QStringList statements = {
            "use " + database,
            "create table W_Pirle_XF (IS_TEST int, F_RTCODE varchar(40), F_SJBH varchar(64), F_WTBH varchar(40), "
            "F_CJBH varchar(40))",
            "create table W_Wangnj (F_WTBH varchar(40), F_CJBH varchar(40), F_SBBH varchar(40), F_RTCODE varchar(40), "
            "F_SJBH varchar(64), F_XH int, F_PZCODE varchar(40), F_GCZJ varchar(20), F_AREA varchar(20), "
            "F_LZ varchar(20), F_WY varchar(20), F_QFLZ varchar(20), F_SCL varchar(20), F_SYSJ datetime, "
            "F_OPERATOR varchar(40), F_GUID varchar(40))",
            "create table W_Wangnj_S (F_GUID varchar(40), F_SJ bigint, F_LZ double, F_WY double, F_BX double)"};
        for (const QString& t : tasks)
            statements << "insert into W_Pirle_XF values " + t;
        ASSERT_TRUE(server_->Exec(statements, &error)) << error.toStdString();
        database_ = database;
        const QString link = MsdasqlLink(
            QStringLiteral("DRIVER={%1};SOCKET=%2;DATABASE=%3").arg(MariaDbOdbcDriver(), server_->SocketPath(), database),
            database, kPassword);
        bench.beforeProgram = [link, typeName, more](const QString& home) {
            SetExchange(home, 0, 8); // the platform forces the exchange on
            RunSql(home + "/DataBase/expInfo.mdb", "update ExpTypeList set ExpName = ? where ExpID = ?",
                   {typeName, QString::fromLatin1(kRebarID)});
            const QString udl = home + "/shangchuan/LinkDB.udl";
            WriteUdl(udl, link);
            QFile::setPermissions(udl, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                           QFileDevice::ReadOther);
            if (more)
                more(home);
        };
        ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
        ASSERT_EQ(ULServer, 8);
        ASSERT_EQ(CurExpType.ExpName, typeName);
        bench.Run()->SetTimeScale(SteelBench::kScale);
        answers.Start();
        AnswerGauge({});
    }

    // The gauge length after fracture typed when the break asks for it; `atSave` runs
    // just before 保存 is pressed.
    void AnswerGauge(const std::function<void()>& atSave)
    {
        answers.On("Frm_DLParam", [atSave](QWidget* d) {
            auto* edit = Child<QLineEdit>(d, "Et_DHBJ");
            edit->selectAll();
            QTest::keyClicks(edit, "123.5");
            if (atSave)
                atSave();
            Child<QPushButton>(d, "Btn_save")->click();
        });
    }

    // Short link time-outs for the tests whose server stands still (the defaults are
    // 5 s and 10 s).
    static void ShortTimeouts(const QString& home)
    {
        plat::IniFile pz(home + "/shangchuan/pz_set.ini");
        pz.writeString("SC_Param", "LinkConnectTimeout", "3");
        pz.writeString("SC_Param", "LinkAnswerTimeout", "3");
    }

    // "获取试验编号": the platform's list of open tasks; the row of `group` chosen for a
    // group of one specimen. The group numbers the list showed.
    QStringList TakeNumber(const QString& group)
    {
        QStringList listed;
        answers.On("TFrm_GetSeriesID_LMPV", [&](QWidget* d) {
            auto* grid = Child<QTableWidget>(d, "SG_TestNo");
            int row = -1;
            for (int r = 0; r < grid->rowCount(); ++r)
                if (grid->item(r, 1)) {
                    listed << grid->item(r, 1)->text();
                    if (grid->item(r, 1)->text() == group)
                        row = r;
                }
            if (row >= 0) {
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                  grid->visualItemRect(grid->item(row, 1)).center());
                Child<QSpinBox>(d, "UpDown1")->setValue(1);
                Child<QPushButton>(d, "Btn_ok")->click();
            } else {
                Child<QPushButton>(d, "Btn_cancel")->click();
            }
        });
        auto* add1 = Child<QPushButton>(Window(), "Btn_Exp_add1");
        EXPECT_EQ(add1->text(), "获取试验编号");
        EXPECT_TRUE(add1->isEnabled()) << "the link to the platform is up";
        add1->click();
        if (listed.contains(group)) {
            EXPECT_EQ(CurSeries.SeriesName, group);
            bench.SetSpecimen();
        }
        return listed;
    }

    // "开始采集": true when the run began; false with what was shown.
    bool Start(QString& shown)
    {
        bench.prompt.ClearShown();
        Child<QPushButton>(Window(), "Btn_start1")->click();
        shown = bench.prompt.ShownTexts().join('|');
        return RunState >= 1;
    }

    TFrm_main* Window() { return bench.App().MainWindow(); }

    // The lines of the installation's upload log.
    QStringList UploadLogLines()
    {
        QFile log(bench.Home() + "/shangchuan/Upload.log");
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // A query on the test's database as the server's root user (no bound values).
    QSqlQuery Check(const QString& sql)
    {
        QSqlDatabase db = QSqlDatabase::contains(kCheck) ? QSqlDatabase::database(kCheck, false)
                                                         : QSqlDatabase::addDatabase("QODBC", kCheck);
        if (!db.isOpen()) {
            db.setDatabaseName(server_->OdbcText(database_, "root", QString()));
            EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        }
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return q;
    }
    int Count(const QString& sql)
    {
        QSqlQuery q = Check(sql);
        return q.next() ? q.value(0).toInt() : -1;
    }

    // The result row of the specimen against what the run stored; its curve, point for
    // point; no text column holding anything but the stored text.
    void ExpectResultRow(const QString& group, const QString& code, const QString& wtbh, const QString& id)
    {
        QSqlQuery row = Check("select F_WTBH, F_RTCODE, hex(F_RTCODE), F_SJBH, hex(F_SJBH), F_XH, F_LZ, F_AREA, "
                              "F_OPERATOR, hex(F_OPERATOR), F_GUID, length(F_GUID) from W_Wangnj");
        ASSERT_TRUE(row.next()) << "no result row";
        EXPECT_EQ(row.value(0).toString(), wtbh);
        EXPECT_FALSE(row.value(1).isNull()) << "an empty code is the empty text";
        EXPECT_EQ(row.value(2).toString(), QString::fromLatin1(code.toUtf8().toHex().toUpper()));
        EXPECT_EQ(row.value(3).toString(), group);
        EXPECT_EQ(row.value(4).toString(), QString::fromLatin1(group.toUtf8().toHex().toUpper()));
        EXPECT_EQ(row.value(5).toInt(), 1);
        EXPECT_EQ(row.value(6).toString(), Stored(id, "最大力"));
        EXPECT_GT(row.value(6).toDouble(), 100);
        EXPECT_EQ(row.value(7).toString(), Stored(id, "原始横截面积"));
        EXPECT_EQ(row.value(8).toString(), "admin");
        EXPECT_EQ(row.value(9).toString(), "61646D696E");
        EXPECT_EQ(row.value(11).toInt(), 36);
        const QString guid = row.value(10).toString();
        EXPECT_FALSE(row.next());
        EXPECT_EQ(Count("select count(*) from W_Wangnj where instr(concat_ws('|', F_WTBH, F_CJBH, F_SBBH, F_RTCODE, "
                        "F_SJBH, F_PZCODE, F_GCZJ, F_AREA, F_LZ, F_WY, F_QFLZ, F_SCL, F_OPERATOR, F_GUID), char(0)) > 0"),
                  0);
        QSqlQuery stored = RunSql(TypeDb.Series, "select TickCount, LoadValue from DataList where SampleID = ? "
                                                 "order by DataNo", {id});
        QSqlQuery sent = Check("select F_SJ, F_LZ from W_Wangnj_S where F_GUID = '" + guid + "' order by F_SJ");
        int points = 0;
        while (stored.next()) {
            ASSERT_TRUE(sent.next()) << "point " << points;
            ++points;
            EXPECT_EQ(sent.value(0).toLongLong(), std::llround(stored.value(0).toDouble() * 1000));
            EXPECT_EQ(sent.value(1).toDouble(), stored.value(1).toDouble());
        }
        EXPECT_FALSE(sent.next());
        EXPECT_GT(points, 10);
    }

    static inline const QString kCheck = QStringLiteral("lmpv-odbc-check");
    QString database_;
    SteelBench bench;
    ModalAnswers answers;
};

class LmpvOdbcRoad : public LmpvOdbcE2e, public ::testing::WithParamInterface<LmpvCase> {};

// The operator's road: the number from the list, the start the platform allows, the
// break, and the platform's result and curve rows equal to what the run stored; the
// task is marked tested. A type the platform has no code for takes the tasks of the
// empty code. The data-link file, which holds the password, is kept for its owner.
TEST_P(LmpvOdbcRoad, NumberStartBreakAndTheRowsOnTheServer)
{
    const LmpvCase c = GetParam();
    const QString code = QString::fromUtf8(c.code);
    const QString db = code.isEmpty() ? "road_nocode" : "road_" + code.toLower();
    Prepare(db, QString::fromUtf8(c.typeName),
            {QStringLiteral("(0, '%1', 'R-1', 'WT-1', 'CJ-1')").arg(code),
             QStringLiteral("(0, '%1', 'R-2', 'WT-2', 'CJ-2')").arg(code),
             // Another code, and a task already tested: neither is listed.
             QStringLiteral("(0, '%1', 'R-9', 'WT-9', 'CJ-9')").arg(code.isEmpty() ? "JSLS" : ""),
             QStringLiteral("(1, '%1', 'R-0', 'WT-0', 'CJ-0')").arg(code)});
    if (HasFatalFailure())
        return;
    const QString udl = bench.Home() + "/shangchuan/LinkDB.udl";
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(udl).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << std::oct << (st.st_mode & 0777);

    EXPECT_EQ(TakeNumber("R-1"), (QStringList{"R-1", "R-2"}));
    ASSERT_EQ(CurSeries.SeriesName, "R-1");
    QString shown;
    ASSERT_TRUE(Start(shown)) << shown.toStdString();
    const QString id = CurSeries.SampleID;
    ASSERT_TRUE(bench.WaitIdle(90000)) << "phase " << RunState;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Count("select count(*) from W_Wangnj") > 0; }, 10000));
    ExpectResultRow("R-1", code, "WT-1", id);
    EXPECT_EQ(Count("select IS_TEST from W_Pirle_XF where F_SJBH = 'R-1'"), 1);
    EXPECT_EQ(Count("select IS_TEST from W_Pirle_XF where F_SJBH = 'R-2'"), 0);
    for (const QString& text : bench.prompt.ShownTexts()) {
        EXPECT_FALSE(text.contains("上传异常")) << text.toStdString();
        EXPECT_FALSE(text.contains(kPassword)) << text.toStdString();
    }
    QFile pz(bench.Home() + "/shangchuan/pz_set.ini");
    ASSERT_TRUE(pz.open(QIODevice::ReadOnly));
    EXPECT_FALSE(pz.readAll().contains(kPassword.toUtf8()));
}

INSTANTIATE_TEST_SUITE_P(Codes, LmpvOdbcRoad,
                         ::testing::Values(LmpvCase{"钢筋原材初检", "GJYC"}, LmpvCase{"钢筋原材试验", ""}),
                         [](const auto& info) { return std::string(*info.param.code ? info.param.code : "NoCode"); });

// The server restarted since the program linked to it at its start: the start reaches
// it again without a word, and the result follows.
TEST_F(LmpvOdbcE2e, AServerRestartedSinceTheNumberIsReachedAgainAtTheStart)
{
    Prepare("restarted", "钢筋原材初检", {"(0, 'GJYC', 'S-1', 'WT-1', 'CJ-1')"});
    if (HasFatalFailure())
        return;
    ASSERT_EQ(TakeNumber("S-1"), QStringList{"S-1"});
    QString error;
    ASSERT_TRUE(server_->Restart(&error)) << error.toStdString();
    QString shown;
    ASSERT_TRUE(Start(shown)) << shown.toStdString();
    EXPECT_EQ(shown, "");
    const QString id = CurSeries.SampleID;
    ASSERT_TRUE(bench.WaitIdle(90000)) << "phase " << RunState;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Count("select count(*) from W_Wangnj") > 0; }, 10000));
    ExpectResultRow("S-1", "GJYC", "WT-1", id);
}

// A server that hangs (stopped) just as the result is saved after the break: the
// window answers again within the link's time-outs, the operator is told, the run's
// results stay in the group, and "补传" sends them once the server is back.
TEST_F(LmpvOdbcE2e, AHungServerAtTheSaveIsToldAndTheUploadCanBeRepeated)
{
    Prepare("hung", "钢筋原材初检", {"(0, 'GJYC', 'H-1', 'WT-1', 'CJ-1')"}, ShortTimeouts);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(TakeNumber("H-1"), QStringList{"H-1"});
    // The server hangs as 保存 is pressed; a program that waits for it without end is
    // let go after two minutes, and fails.
    AnswerGauge([] { server_->Pause(120000); });
    // The window's event loop: the longest time between two ticks.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    QString shown;
    ASSERT_TRUE(Start(shown)) << shown.toStdString();
    sinceTick.start();
    tick.start(100);
    const QString id = CurSeries.SampleID;
    ASSERT_TRUE(bench.WaitIdle(150000)) << "phase " << RunState;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bench.prompt.ShownTexts().filter("上传异常").isEmpty(); }, 60000))
        << bench.prompt.ShownTexts().join('|').toStdString();
    tick.stop();
    // The bounded wait is a few seconds; a program that waited for the server waited
    // until it was let go.
    EXPECT_LT(longestGap, 60000) << "the window stood still for " << longestGap << " ms";
    const QStringList told = bench.prompt.ShownTexts().filter("上传异常");
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("没有应答")) << told[0].toStdString();
    EXPECT_FALSE(told[0].contains(kPassword));
    server_->Resume();

    // Nothing of the run is lost here, nothing reached the platform.
    EXPECT_GT(Stored(id, "最大力").toDouble(), 100);
    EXPECT_EQ(Count("select count(*) from W_Wangnj"), 0);
    EXPECT_EQ(Count("select IS_TEST from W_Pirle_XF where F_SJBH = 'H-1'"), 0);

    // "补传" on the query page (shown by the installation's access code) sends the
    // group now.
    const QString seriesID = CurSeries.SeriesID;
    TFrm_main* w = Window();
    Child<QPushButton>(w, "Btn_Exp_report")->click();
    ASSERT_EQ(w->PC_main->currentWidget(), w->TS_query);
    ASSERT_TRUE(ClickQueryGroup(w, seriesID));
    AnswerReuploadGate(w, bench.prompt, bench.codes.access.AccessCode);
    auto* upload = Child<QPushButton>(w, "Btn_Rep_upload");
    ASSERT_FALSE(upload->isHidden());
    bench.prompt.ClearShown();
    bench.prompt.AnswerBox(6);
    upload->click();
    EXPECT_EQ(bench.prompt.ShownTexts(), (QStringList{"请确定是否要上传组编号为【 H-1 】的试验数据？",
                                                      "组编号为 【 H-1】的试验数据导出完成。"}));
    ExpectResultRow("H-1", "GJYC", "WT-1", id);
    EXPECT_EQ(Count("select IS_TEST from W_Pirle_XF where F_SJBH = 'H-1'"), 1);
    EXPECT_EQ(UploadLogLines().filter("试验组：H-1 试件：1").size(), 1) << UploadLogLines().join('|').toStdString();

    // The server hangs as the operator asks for the next number: it is told that it did
    // not answer in time, and that no number was read.
    bench.prompt.ClearShown();
    server_->Pause(120000);
    EXPECT_EQ(TakeNumber("H-2"), QStringList{});
    server_->Resume();
    const QStringList notRead = bench.prompt.ShownTexts();
    ASSERT_EQ(notRead.size(), 1) << notRead.join('|').toStdString();
    EXPECT_TRUE(notRead[0].contains("数据库服务器在3秒内没有应答（超时）")) << notRead[0].toStdString();
    EXPECT_TRUE(notRead[0].contains("服务器上的试验编号未读取")) << notRead[0].toStdString();
    EXPECT_EQ(CurSeries.SeriesName, "H-1") << "no group was made";
}

// A result table held locked by another connection as the result is saved: the save
// gives up within the link's time-out, the operator is told where it stopped, the task
// stays open, and the upload log keeps the specimen as it does for a server that could
// not be reached.
TEST_F(LmpvOdbcE2e, ALockedResultTableAtTheSaveIsToldAndLogged)
{
    Prepare("locked", "钢筋原材初检", {"(0, 'GJYC', 'L-1', 'WT-1', 'CJ-1')"}, ShortTimeouts);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(TakeNumber("L-1"), QStringList{"L-1"});
    AnswerGauge([this] { Check("lock tables W_Wangnj write"); });
    QString shown;
    ASSERT_TRUE(Start(shown)) << shown.toStdString();
    const QString id = CurSeries.SampleID;
    ASSERT_TRUE(bench.WaitIdle(150000)) << "phase " << RunState;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bench.prompt.ShownTexts().filter("上传异常").isEmpty(); }, 60000))
        << bench.prompt.ShownTexts().join('|').toStdString();
    Check("unlock tables");
    const QStringList told = bench.prompt.ShownTexts().filter("上传异常");
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("定位：")) << told[0].toStdString();
    const QStringList lines = UploadLogLines();
    ASSERT_EQ(lines.size(), 1) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[0].contains("试验组：L-1 试件：1 试件编号：" + id)) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("定位：")) << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains(kPassword));
    EXPECT_EQ(Count("select IS_TEST from W_Pirle_XF where F_SJBH = 'L-1'"), 0);
}

} // namespace
