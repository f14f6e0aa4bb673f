// The platform-database opener and the probes, on SQLite files and on a real MariaDB
// server reached through ODBC; a link's password shows nowhere.
#include <tuple>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTcpServer>

#include "main/core/app_error.h"
#include "main/core/type_databases.h"

#include "main/core/state.h"
#include "main/platforms/exchange_status.h"
#include "main/platforms/platform_db.h"
#include "main/platforms/platform_row.h"
#include "main/platforms/probes.h"
#include "main/platforms/upload_tables.h"
#include "platform/db.h"
#include "main/platforms/platform_home.h"
#include "support/mariadb_server.h"

namespace {

// An unusual text, so that finding it in settings, prompts or log lines means a leak and not a
// chance match.
const QString kPassword = QStringLiteral("Qz7-secret-Pw");

// Every message of the Qt log while it lives.
struct LogCapture {
    LogCapture()
    {
        // The list is static because Qt takes a plain function pointer as handler, and a lambda
        // without captures cannot reach the object. Being shared, it is emptied here so that lines
        // of an earlier capture don't count.
        lines().clear();
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& msg) {
            lines() << msg;
        });
    }
    // Puts back the handler found at construction, so captures that overlap must end in reverse
    // order.
    ~LogCapture() { qInstallMessageHandler(previous); }
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    QtMessageHandler previous;
};

// Adds to the platform home a way to lay out small SQLite files and to read what the probes report
// in the RunInfo section.
class PlatformDbTest : public PlatformHome {
protected:
    void MakeSqlite(const QString& path, const QStringList& statements)
    {
        // SQLite creates a missing file but not the folders above it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        {
            // The handle lives in its own block so that it is gone before CloseDatabase; Qt
            // complains when a connection is removed while a QSqlDatabase still refers to it.
            QSqlDatabase db = plat::OpenDatabase(path, true);
            for (const QString& s : statements)
                ASSERT_TRUE(QSqlQuery(db).exec(s)) << s.toStdString();
        }
        plat::CloseDatabase(path);
    }
    QString RunInfo(const char* key) { return PzSet().readString("RunInfo", key, "<none>"); }
};

TEST_F(PlatformDbTest, LinkTextsNameTheirDatabase)
{
    // Relative SQLite paths are joined to the base folder, with backslashes turned: sub\q.db
    // becomes /base/sub/q.db. For ODBC, the outer User ID and Password are added as UID and PWD,
    // but what the extended text already has wins: PWD={p;w} stays although Password=other stands
    // beside it. In rows with ok = false, kind and target are fillers that are not compared.
    const struct {
        const char* link;
        bool ok;
        PlatformDbTarget::Kind kind;
        const char* target; // file or ODBC text
    } cases[] = {
        {"Provider=SQLite;Data Source=q.db", true, PlatformDbTarget::Sqlite, "/base/q.db"},
        {"Provider=SQLite.1;Data Source=\"/abs/p q.db\"", true, PlatformDbTarget::Sqlite, "/abs/p q.db"},
        {"Provider=sqlite;Data Source=sub\\q.db", true, PlatformDbTarget::Sqlite, "/base/sub/q.db"},
        {"Provider=MSDASQL.1;Password=pw;Persist Security Info=True;User ID=lab;"
         "Extended Properties=\"DRIVER={MariaDB Unicode};SOCKET=/s;DATABASE=d\"",
         true, PlatformDbTarget::Odbc, "DRIVER={MariaDB Unicode};SOCKET=/s;DATABASE=d;UID=lab;PWD=pw"},
        {"Provider=MSDASQL.1;Data Source=LabDsn;User ID=u", true, PlatformDbTarget::Odbc, "DSN=LabDsn;UID=u"},
        {"Provider=MSDASQL;Extended Properties=\"DSN=x;UID=a;PWD={p;w}\";Password=other", true, PlatformDbTarget::Odbc,
         "DSN=x;UID=a;PWD={p;w}"},
        {"DRIVER={MariaDB Unicode};SERVER=127.0.0.1;PORT=3307;UID=u;PWD=p", true, PlatformDbTarget::Odbc,
         "DRIVER={MariaDB Unicode};SERVER=127.0.0.1;PORT=3307;UID=u;PWD=p"},
        {"Provider=SQLOLEDB.1;Password=topsecret;User ID=sa;Initial Catalog=db;Data Source=srv", false,
         PlatformDbTarget::Sqlite, ""},
        {"Provider=SQLite", false, PlatformDbTarget::Sqlite, ""},
        {"", false, PlatformDbTarget::Sqlite, ""},
    };
    for (const auto& c : cases) {
        PlatformDbTarget t;
        QString error;
        const bool ok = ParseLinkText(QString::fromUtf8(c.link), "/base", t, &error);
        // Fatal, since the checks below read a target that is filled in only when parsing
        // succeeds.
        ASSERT_EQ(ok, c.ok) << c.link << ": " << error.toStdString();
        if (!ok) {
            EXPECT_FALSE(error.isEmpty());
            // The refused SQLOLEDB link carries a password, and the reason given must not quote
            // it.
            EXPECT_FALSE(error.contains("topsecret")) << error.toStdString();
            continue;
        }
        EXPECT_EQ(t.kind, c.kind) << c.link;
        // The kind decides which field carries the result: file for SQLite, odbcText for ODBC.
        EXPECT_EQ(c.kind == PlatformDbTarget::Sqlite ? t.file : t.odbcText, QString::fromUtf8(c.target)) << c.link;
    }
}

TEST_F(PlatformDbTest, PasswordsAreMaskedInEveryKnownSpelling)
{
    // A quoted value is masked whole, semicolon included; an unquoted one runs to the next
    // semicolon or line end, so "my secret" goes completely while the next line stays. Keys that
    // merely end in a password word count as well: userPwd is masked, userCode is not.
    const std::pair<const char*, const char*> cases[] = {
        {"UID=u;PWD=abc;DB=x", "UID=u;PWD=***;DB=x"},
        {"Password=\"a;b c\";User ID=sa", "Password=***;User ID=sa"},
        {"Jet OLEDB:Database Password=wuk;", "Jet OLEDB:Database Password=***;"},
        {"[ODBC] pwd = my secret\nnext line", "[ODBC] pwd = ***\nnext line"},
        {"userPwd=q1;userCode=7", "userPwd=***;userCode=7"},
        {"VLQKkey = k-9 z", "VLQKkey = ***"},
        {"nothing to hide", "nothing to hide"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(MaskSecrets(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

// The queue probes and the platform database probes with the file missing, the table
// missing and both present.
TEST_F(PlatformDbTest, ProbesOnSqliteFiles)
{
    const QString transfer = Path("torvi/TransDataDB.mdb");
    const QString middle = Path("nbrfs/data.mdb");
    // The transfer and middle probes find their databases through these two settings; the other
    // three use the queue database.
    PzSet().writeString("SC_Param", "DataBasePath", transfer);
    PzSet().writeString("SC_Param", "Datapath", middle);
    // One row per probe: the file it opens, the table it needs, and the texts expected on success
    // and failure. The table name is also what the error must mention when the table is missing.
    struct Probe {
        const char* name;
        ProbeOutcome (*run)();
        QString file;
        const char* table;
        const char* okStatus; // nullptr: success writes nothing
        const char* okPanel;
        const char* failPanel;
    };
    const Probe probes[] = {
        {"CheckLocalUploadDb", CheckLocalUploadDb, UploadQueueDbPath(), "Normal", "连接本地数据库成功！", "",
         "本地数据库连接失败！"},
        {"ProbeQnrsQueue", ProbeQnrsQueue, UploadQueueDbPath(), "QNRS_UMC", nullptr, "", "数据库错误"},
        {"KrtmCheckLocalDb", KrtmCheckLocalDb, UploadQueueDbPath(), "KRTM_Data", nullptr, "", "数据库错误"},
        {"CheckTransferDb", CheckTransferDb, transfer, "testNum", "连接本地数据库TransDataDB.mdb成功！", "服务器连接",
         "服务器断开"},
        {"CheckMiddleDb", CheckMiddleDb, middle, "TestData", "中间库连接", "数据库连接", "数据库断开"},
    };
    // The queue database is kept as bytes because the loop deletes it, and the success case needs
    // it back with its real tables rather than a made-up one.
    const QByteArray queue = [&] {
        QFile f(UploadQueueDbPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Without this, an unreadable file would be restored as an empty one and the success cases
    // would fail for the wrong reason.
    ASSERT_FALSE(queue.isEmpty()) << "the installation brings its queue database";
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        const bool queueDb = p.file == UploadQueueDbPath();
        // Missing file.
        plat::CloseAllDatabases();
        QFile::remove(p.file);
        // Set to true beforehand, so that false afterwards is the probe's own doing.
        UploadSet.UploadDbReady = true;
        ProbeOutcome o = p.run();
        EXPECT_FALSE(o.ok);
        EXPECT_FALSE(UploadSet.UploadDbReady);
        EXPECT_EQ(o.serverPanel, QString::fromUtf8(p.failPanel));
        EXPECT_EQ(PzSet().readString("SC_Flag", "Link_Flag"), "3");
        EXPECT_EQ(RunInfo("Upload_Code"), "-1");
        EXPECT_NE(RunInfo("ErrorMessage"), "<none>");
        // SQLite by default creates a missing file when opening it, which would turn a wrong path
        // into an empty database.
        EXPECT_FALSE(QFile::exists(p.file)) << "a probe makes no database";
        // The file without the table.
        MakeSqlite(p.file, {"create table other (id integer)"});
        // Clears the message of the missing-file run; otherwise the check below could read the old
        // one.
        PzSet().eraseSection("RunInfo");
        o = p.run();
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(RunInfo("ErrorMessage").contains(QString::fromUtf8(p.table), Qt::CaseInsensitive))
            << RunInfo("ErrorMessage").toStdString();
        // Present.
        plat::CloseAllDatabases();
        // Removes the file holding only the table "other" before the complete one takes its place.
        QFile::remove(p.file);
        if (queueDb) {
            QFile f(p.file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(queue);
        } else {
            MakeSqlite(p.file, {QStringLiteral("create table %1 (id integer, 试验编号 text)").arg(p.table)});
        }
        // 7 is neither the 3 written on failure nor the 1 written on success, so finding it again
        // proves that the flag was left alone.
        PzSet().writeString("SC_Flag", "Link_Flag", "7");
        PzSet().eraseSection("RunInfo");
        o = p.run();
        EXPECT_TRUE(o.ok);
        EXPECT_TRUE(UploadSet.UploadDbReady);
        EXPECT_EQ(o.serverPanel, QString::fromUtf8(p.okPanel));
        if (p.okStatus) {
            EXPECT_EQ(PzSet().readString("SC_Flag", "Link_Flag"), "1");
            EXPECT_EQ(RunInfo("Upload_Status"), QString::fromUtf8(p.okStatus));
            EXPECT_EQ(RunInfo("Upload_Code"), "1");
        } else {
            EXPECT_EQ(PzSet().readString("SC_Flag", "Link_Flag"), "7") << "this probe's success leaves the flag";
            EXPECT_EQ(RunInfo("Upload_Status"), "<none>");
        }
    }
}

TEST_F(PlatformDbTest, DataLinkToASqliteFileAndAMissingLinkFile)
{
    // LinkDB.udl missing: the operator is told, the connection stays closed.
    ProbeOutcome o = ConnectUploadLink();
    // numberButtons tells three outcomes apart in this test: -1 when the link file is missing, 0
    // when the link fails, 1 when it connects.
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.numberButtons, -1);
    // Fatal, because the next line dereferences the prompt.
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_TRUE(prompt_.Last()->text.contains("LinkDB.udl"));
    o = ConnectReadLink();
    EXPECT_EQ(prompt_.Last()->type, PromptRecord::Plain);
    EXPECT_EQ(prompt_.Last()->text, "没有找到服务器连接程序，请确认在shangchuan目录中是否存在LinkDB_read.udl。");

    // The link gives just the bare name lmpv.db, so it connects to this file only if the name is
    // resolved against the link's folder and not the working directory.
    MakeSqlite(Path("shangchuan/lmpv.db"), {"create table W_Pirle_XF (F_SJBH text, F_RTCODE text, IS_TEST integer)"});
    WriteUdl(UploadLinkPath(), "Provider=SQLite;Data Source=lmpv.db");
    o = ConnectUploadLink();
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.serverPanel, "服务器连接");
    EXPECT_EQ(o.numberButtons, 1);
    // Reads through the named connection, which shows that it stays open and usable after
    // ConnectUploadLink has returned.
    EXPECT_TRUE(QSqlQuery(PlatformDb(kUploadLinkName)).exec("select * from W_Pirle_XF"));
    // A link to a database this system cannot reach.
    WriteUdl(UploadLinkPath(), "Provider=SQLOLEDB.1;Password=topsecret;User ID=sa;Data Source=srv");
    o = ConnectUploadLink();
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.serverPanel, "服务器断开");
    EXPECT_EQ(o.numberButtons, 0);
    EXPECT_FALSE(PlatformDb(kUploadLinkName).isOpen());
    EXPECT_TRUE(RunInfo("ErrorMessage").contains("SQLOLEDB"));
    // Searches the whole settings text, because the error message has just been written there.
    EXPECT_FALSE(PzSetText().contains("topsecret"));
}

// Runs the same fixture against a real server that is set up once for the suite. Tables outlive a
// test, so the tests create tables under names of their own and put back what they drop.
class MariaDbTest : public WithMariaDbServer<PlatformDbTest> {
protected:
    // This hides the base class's static function of the same name, so the base one has to be
    // called explicitly to start the server.
    static void SetUpTestSuite()
    {
        WithMariaDbServer::SetUpTestSuite();
        QString error;
        // The conditions run in order: nothing is tried on a server that failed to start, and the
        // tables are made only once the database exists. A failure goes into startError_ instead
        // of being raised here.
        if (startError_.isEmpty() &&
            (!server_->CreateDatabase("lab", "lab", kPassword, &error) ||
             !server_->Exec({"create table lab.testNum (id int, synum varchar(40))",
                             "create table lab.TestData (`试验编号` varchar(40))",
                             "insert into lab.testNum values (1, 'G-1')"},
                            &error)))
            startError_ = error;
    }
    // The password is a parameter so that the same link can be built with a wrong one. The server
    // is addressed by its socket, without a port.
    QString Link(const QString& password) const
    {
        return MsdasqlLink(QStringLiteral("DRIVER={%1};SOCKET=%2;DATABASE=lab").arg(MariaDbOdbcDriver(), server_->SocketPath()),
                           "lab", password);
    }
};

TEST_F(MariaDbTest, ProbesAndLinksReachTheServerThroughOdbc)
{
    // One link file serves both settings, as the lab database holds testNum for the transfer probe
    // and TestData for the middle one.
    const QString transfer = Path("shangchuan/transfer.udl");
    WriteUdl(transfer, Link(kPassword));
    PzSet().writeString("SC_Param", "DataBasePath", transfer);
    PzSet().writeString("SC_Param", "Datapath", transfer);
    EXPECT_TRUE(CheckTransferDb().ok) << RunInfo("ErrorMessage").toStdString();
    EXPECT_TRUE(CheckMiddleDb().ok) << RunInfo("ErrorMessage").toStdString();
    // The server still answers, so the failure must come from the missing table and name it. The
    // table is made again afterwards for the tests that follow.
    ASSERT_TRUE(server_->Exec({"drop table lab.TestData"}));
    EXPECT_FALSE(CheckMiddleDb().ok);
    EXPECT_TRUE(RunInfo("ErrorMessage").contains("TestData")) << RunInfo("ErrorMessage").toStdString();
    ASSERT_TRUE(server_->Exec({"create table lab.TestData (`试验编号` varchar(40))"}));

    WriteUdl(UploadLinkPath(), Link(kPassword));
    const ProbeOutcome o = ConnectUploadLink();
    ASSERT_TRUE(o.ok) << RunInfo("ErrorMessage").toStdString();
    EXPECT_EQ(o.serverPanel, "服务器连接");
    // A table name from the settings goes into a statement only as the database spells it.
    EXPECT_EQ(KnownTableName(PlatformDb(kUploadLinkName), " TestData "), "TestData");
    // No table has this name, so the result is empty; the text never gets as far as a statement.
    EXPECT_EQ(KnownTableName(PlatformDb(kUploadLinkName), "testNum; drop table TestData"), "");
    // Reads the row inserted during suite setup, with a bound value, to show that the link carries
    // prepared statements as well as connecting.
    QSqlQuery q(PlatformDb(kUploadLinkName));
    q.prepare("select synum from testNum where id = ?");
    q.addBindValue(1);
    ASSERT_TRUE(q.exec());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "G-1");
}

TEST_F(MariaDbTest, TheRowWriterAppendsAndEditsOnTheServer)
{
    WriteUdl(UploadLinkPath(), Link(kPassword));
    QString error;
    QSqlDatabase db = OpenPlatformDb(UploadLinkPath(), "row_writer_odbc", &error);
    ASSERT_TRUE(db.isOpen()) << error.toStdString();
    ASSERT_TRUE(server_->Exec({"create table lab.W_Rows (ID int auto_increment primary key, `试验编号` varchar(40), F_SJ varchar(20))"}));
    // Pasted into a statement, the quote would end the literal and "or 1=1 --" would match every
    // row. Bound, it is just a key that finds its one row.
    const QString hostile = "G'1 or 1=1 --";
    PlatformRow row;
    row.Set("试验编号", hostile);
    row.Set("F_SJ", "12346");
    // UpsertRow returns false when it had to append and true when it found a row to edit. The
    // second call has the same key and a new F_SJ, so the count stays 1 and the row now holds "1".
    EXPECT_FALSE(UpsertRow(db, "W_Rows", row, {{"试验编号", hostile}}));
    row.Set("F_SJ", "1");
    EXPECT_TRUE(UpsertRow(db, "W_Rows", row, {{"试验编号", hostile}}));
    EXPECT_EQ(CountRows(db, "W_Rows", {{"试验编号", hostile}}), 1);
    EXPECT_EQ(CountRows(db, "W_Rows", {{"F_SJ", "1"}}), 1);
    // The handle is let go before the connection is closed by name, since Qt warns about
    // connections still in use.
    db = QSqlDatabase();
    ClosePlatformDb("row_writer_odbc");
}

TEST_F(MariaDbTest, AWrongPasswordOrAnUnreachableServerIsToldWithoutThePassword)
{
    // Has to start before the first attempt, so that driver warnings from all three are collected.
    LogCapture log;
    // The wrong password contains the right one, so a message that cut or masked just its ends
    // would still be caught by the search for kPassword.
    const QString wrong = QStringLiteral("Wrong-%1-pw").arg(kPassword);
    WriteUdl(UploadLinkPath(), Link(wrong));
    ProbeOutcome o = ConnectUploadLink();
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.serverPanel, "服务器断开");
    EXPECT_EQ(o.numberButtons, 0);
    EXPECT_TRUE(RunInfo("ErrorMessage").contains("lab")) << "the reason names the user: "
                                                          << RunInfo("ErrorMessage").toStdString();

    // A server that does not answer: a closed loopback port.
    QTcpServer closed;
    // Listening lets the system pick a free port; once closed, nothing answers there, so the
    // attempt is refused without relying on a fixed number.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    // Uses SERVER and PORT instead of the socket, so that this attempt goes over TCP to the closed
    // port.
    WriteUdl(ReadLinkPath(), MsdasqlLink(QStringLiteral("DRIVER={%1};SERVER=127.0.0.1;PORT=%2;DATABASE=lab")
                                             .arg(MariaDbOdbcDriver())
                                             .arg(port),
                                         "lab", wrong));
    o = ConnectReadLink();
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.serverPanel, "服务器断开");
    const QString transfer = Path("shangchuan/transfer.udl");
    WriteUdl(transfer, Link(wrong));
    PzSet().writeString("SC_Param", "DataBasePath", transfer);
    EXPECT_FALSE(CheckTransferDb().ok);

    // Covers the places where a reason could surface: the settings file with RunInfo, the prompts
    // shown to the operator, and the Qt log.
    for (const QString& secret : {wrong, kPassword}) {
        EXPECT_FALSE(PzSetText().contains(secret));
        for (const QString& shown : prompt_.ShownTexts())
            EXPECT_FALSE(shown.contains(secret)) << shown.toStdString();
        for (const QString& line : LogCapture::lines())
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
}

// Texts bound by every statement layer reach the server as they are (Qt's ODBC driver
// would add the terminating zero), and a text never set is the empty text there.
TEST_F(MariaDbTest, BoundTextsReachTheServerAsTheyAre)
{
    WriteUdl(UploadLinkPath(), Link(kPassword));
    QString error;
    QSqlDatabase db = OpenPlatformDb(UploadLinkPath(), "bound_texts", &error);
    ASSERT_TRUE(db.isOpen()) << error.toStdString();
    ASSERT_TRUE(server_->Exec({"create table lab.Bound (way varchar(20), code varchar(20))"}));
    // The way column records which layer wrote the row, so that a wrong text in the comparison
    // below points to its origin.
    RunSql(db, "insert into Bound values (?, ?)", {QString("RunSql"), QString("GJYC")});
    RunPlatformSql(db, "insert into Bound values (?, ?)", {QString("RunPlatformSql"), QString("GJYC")});
    // A null QString would normally be bound as NULL; here the column must receive the empty text.
    RunPlatformSql(db, "insert into Bound values (?, ?)", {QString("unset"), QString()});
    // The explicit length of 6 keeps both zeros in the string. The expected bytes 47 4A 59 43 are
    // GJYC, so the inner zero is dropped as well as the last one.
    RunPlatformSql(db, "insert into Bound values (?, ?)", {QString("with zero"), QString::fromUtf8("GJ\0YC\0", 6)});
    QSqlQuery q(db);
    // hex() makes a stray zero byte visible, and "is null" tells NULL from empty text, which
    // toString would show alike. Sorting by way fixes the row order that the comparison needs.
    ASSERT_TRUE(q.exec("select way, hex(code), code is null from Bound order by way"));
    std::vector<std::tuple<QString, QString, int>> rows;
    while (q.next())
        rows.emplace_back(q.value(0).toString(), q.value(1).toString(), q.value(2).toInt());
    EXPECT_EQ(rows, (std::vector<std::tuple<QString, QString, int>>{{"RunPlatformSql", "474A5943", 0},
                                                                   {"RunSql", "474A5943", 0},
                                                                   {"unset", "", 0},
                                                                   {"with zero", "474A5943", 0}}));
    // The stored texts are found by the same texts bound, the empty one by a text never set.
    QSqlQuery found = RunSql(db, "select count(*) from Bound where code = ?", {QString("GJYC")});
    ASSERT_TRUE(found.next());
    // Three rows hold GJYC: one from each layer and the one whose zeros were dropped.
    EXPECT_EQ(found.value(0).toInt(), 3);
    EXPECT_EQ(CountRows(db, "Bound", {{"code", QString("GJYC")}}), 3);
    EXPECT_EQ(CountRows(db, "Bound", {{"code", QString()}}), 1);
    db = QSqlDatabase();
    ClosePlatformDb("bound_texts");
}

// The link kept open since the start: a server restarted meanwhile is reached again
// without a word; a server that stands still ends each call within the time-outs of
// pz_set.ini, said as such; once it goes on, the link works again.
TEST_F(MariaDbTest, AKeptLinkOutlivesARestartAndAHungServerEndsInTime)
{
    // Both limits are set before the link is opened, and kept short so that the hung server is
    // noticed well within the bound checked below.
    PzSet().writeString("SC_Param", "LinkConnectTimeout", "2");
    PzSet().writeString("SC_Param", "LinkAnswerTimeout", "2");
    WriteUdl(UploadLinkPath(), Link(kPassword));
    ASSERT_TRUE(ConnectUploadLink().ok) << RunInfo("ErrorMessage").toStdString();
    // Asks for the connection by name on each call instead of keeping a handle, so it also works
    // if the link was opened anew in between. A failing statement arrives as AppError, which the
    // callers catch.
    auto synum = [] {
        QSqlQuery q = RunPlatformSql(PlatformDb(kUploadLinkName), "select synum from testNum where id = ?", {1});
        return q.next() ? q.value(0).toString() : QString();
    };
    ASSERT_EQ(synum(), "G-1");

    QString error;
    // The restart breaks the session behind the open link while Qt's handle knows nothing of it;
    // the next statement has to notice and reconnect by itself.
    ASSERT_TRUE(server_->Restart(&error)) << error.toStdString();
    try {
        EXPECT_EQ(synum(), "G-1");
    } catch (const AppError& e) {
        ADD_FAILURE() << "after the restart: " << e.text().toStdString();
    }

    // Stopped; let go after two minutes at the latest.
    server_->Pause(120000);
    QElapsedTimer clock;
    clock.start();
    QString told;
    try {
        // If nothing is thrown, told stays empty and the check for the time-out text fails.
        synum();
    } catch (const AppError& e) {
        told = e.text();
    }
    EXPECT_TRUE(told.contains("没有应答")) << told.toStdString();
    // The call before went through a link already open; this one tries to open a new one, so
    // connecting to a hung server is tested too.
    QSqlDatabase fresh = OpenPlatformDb(UploadLinkPath(), "fresh_link", &error);
    EXPECT_FALSE(fresh.isOpen());
    EXPECT_TRUE(error.contains("没有应答")) << error.toStdString();
    fresh = QSqlDatabase();
    EXPECT_LT(clock.elapsed(), 60000) << "both calls together";
    EXPECT_FALSE(told.contains(kPassword));
    EXPECT_FALSE(error.contains(kPassword));
    // The server must run again before the last query, which shows that a time-out does not leave
    // the link unusable.
    server_->Resume();
    try {
        EXPECT_EQ(synum(), "G-1");
    } catch (const AppError& e) {
        ADD_FAILURE() << "after the server went on: " << e.text().toStdString();
    }
    // Ends the links opened here, so that no connection with these short limits is carried into
    // another test.
    CloseAllPlatformDbs();
}

} // namespace
