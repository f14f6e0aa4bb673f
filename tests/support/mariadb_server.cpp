/*
 * Runs a private mariadbd for tests. Start checks what is installed, has Bootstrap fill a new data
 * folder from the system table scripts, and leaves Launch to start the server and ask it `select
 * 1` until it answers. Restart goes through Stop and Launch only, so the data stays. Exec works
 * over one named Qt connection, made when first needed and removed by Stop, so a restarted server
 * gets a new one. Pause freezes the process and leaves a thread to wake it; Stop calls Resume
 * first, so that thread is joined before the process goes.
 */
#include "support/mariadb_server.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>

namespace {

// Searches just these folders, not PATH, which often lacks the sbin ones for ordinary users. Empty
// when nothing is found, which Start tests for.
QString Program(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                           QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/local/bin")});
}

// The folder's name differs between installations, so the script that Bootstrap needs decides.
// Empty when neither folder has it.
QString ShareFolder()
{
    for (const char* d : {"/usr/share/mysql", "/usr/share/mariadb"})
        if (QFile::exists(QString::fromLatin1(d) + QStringLiteral("/mysql_system_tables.sql")))
            return QString::fromLatin1(d);
    return QString();
}

// The server refuses to run as root unless told to.
QStringList UserArgs()
{
    return geteuid() == 0 ? QStringList{QStringLiteral("--user=root")} : QStringList{};
}

// Small, unsynchronised: a throw-away server does not need durability or memory.
QStringList EngineArgs()
{
    // Bootstrap and Launch both use these, so the server opens the data with the same InnoDB log
    // size it was made with.
    return {QStringLiteral("--innodb-buffer-pool-size=16M"), QStringLiteral("--innodb-log-file-size=4M"),
            QStringLiteral("--innodb-flush-method=nosync"), QStringLiteral("--innodb-doublewrite=0"),
            QStringLiteral("--innodb-flush-log-at-trx-commit=0"), QStringLiteral("--skip-log-bin"),
            QStringLiteral("--skip-name-resolve")};
}

// Returns false in every case, so a caller can report and leave in one statement. `error` may be
// null, as it is by default in Exec.
bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

QString MariaDbOdbcDriver()
{
    QFile ini(QStringLiteral("/etc/odbcinst.ini"));
    if (ini.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString text = QString::fromUtf8(ini.readAll());
        for (const QString& line : text.split(u'\n')) {
            const QString l = line.trimmed();
            // Takes the first section that names MariaDB. "[MariaDB Unicode]" has 17 characters,
            // and mid(1, 15) leaves the name without its brackets. The line is trimmed before, or
            // a trailing blank would shift the cut.
            if (l.startsWith(u'[') && l.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive))
                return l.mid(1, l.size() - 2);
        }
    }
    return QStringLiteral("MariaDB Unicode");
}

// A short path matters: the socket file lies in this folder, and Linux limits a socket path to
// about 108 bytes.
MariaDbServer::MariaDbServer() : dir_(QDir::tempPath() + QStringLiteral("/mdb-XXXXXX"))
{
    // Qt's connection names are global to the program; the object's address keeps two living
    // servers apart.
    connection_ = QStringLiteral("mariadb-fixture-%1").arg(reinterpret_cast<quintptr>(this));
}

// A paused server's way back: SIGCONT when asked, or when the time is up.
struct PauseWatch {
    // Guards `done`.
    std::mutex m;
    std::condition_variable cv;
    // Tested by the waiting thread itself, so a wake-up sent before it began to wait is not lost.
    bool done = false;
    // Must be joined before this object goes, or std::terminate is called; Resume does so.
    std::thread thread;
};

MariaDbServer::~MariaDbServer()
{
    // Runs before the members are destroyed, so the server has ended when `dir_` removes its
    // files.
    Stop();
}

void MariaDbServer::Pause(int resumeAfterMs)
{
    // Ends an earlier pause first, so there is at most one watch at a time.
    Resume();
    if (!Running())
        return;
    const pid_t pid = pid_t(server_->processId());
    auto watch = std::make_shared<PauseWatch>();
    ::kill(pid, SIGSTOP);
    // Started after SIGSTOP was sent: with a very short time the SIGCONT could otherwise come
    // first and leave the server frozen. The thread has its own copy of the pid and does not touch
    // the QProcess.
    watch->thread = std::thread([watch, pid, resumeAfterMs] {
        std::unique_lock lock(watch->m);
        watch->cv.wait_for(lock, std::chrono::milliseconds(resumeAfterMs), [&] { return watch->done; });
        ::kill(pid, SIGCONT);
    });
    pause_ = watch;
}

void MariaDbServer::Resume()
{
    if (!pause_)
        return;
    {
        // The lock is released before the join below; the thread needs it to return from its wait,
        // so holding it would block both for good.
        std::lock_guard lock(pause_->m);
        pause_->done = true;
    }
    pause_->cv.notify_all();
    // After the join SIGCONT has been sent, whether by this call or because the time was up
    // earlier.
    pause_->thread.join();
    pause_.reset();
}

bool MariaDbServer::Restart(QString* error, int timeoutMs)
{
    Stop();
    return Launch(error, timeoutMs);
}

bool MariaDbServer::Bootstrap(QString* error)
{
    const QString share = ShareFolder();
    if (share.isEmpty())
        return Fail(error, QStringLiteral("the MariaDB system table scripts are not installed"));
    // The scripts create their tables in the current database, hence the `use`. With the variable
    // NULL, root signs in by password, and Exec relies on that one being empty.
    QByteArray sql = "create database if not exists mysql;\nuse mysql;\nSET @auth_root_socket=NULL;\n";
    // The order counts: the last script fills tables that the first one makes.
    for (const char* f : {"mysql_system_tables.sql", "mysql_performance_tables.sql", "mysql_system_tables_data.sql"}) {
        QFile script(share + u'/' + QString::fromLatin1(f));
        if (!script.open(QIODevice::ReadOnly))
            return Fail(error, QStringLiteral("cannot read ") + script.fileName());
        sql += script.readAll() + '\n';
    }
    QProcess boot;
    boot.setProcessChannelMode(QProcess::MergedChannels);
    boot.start(Program("mariadbd"), QStringList{QStringLiteral("--no-defaults"), QStringLiteral("--bootstrap"),
                                                QStringLiteral("--datadir=") + dir_.filePath(QStringLiteral("data")),
                                                QStringLiteral("--tmpdir=") + dir_.path(),
                                                QStringLiteral("--lc-messages-dir=") + share}
                                        << UserArgs() << EngineArgs());
    if (!boot.waitForStarted(30000))
        return Fail(error, QStringLiteral("mariadbd did not start: ") + boot.errorString());
    boot.write(sql);
    // The bootstrap run reads statements until its input ends; left open, it would wait until the
    // timeout.
    boot.closeWriteChannel();
    if (!boot.waitForFinished(180000) || boot.exitCode() != 0)
        return Fail(error, QStringLiteral("the bootstrap failed: ") + QString::fromUtf8(boot.readAll().right(2000)));
    return true;
}

bool MariaDbServer::Start(QString* error, int timeoutMs)
{
    // The quick checks come first, so a missing package is named before the slow bootstrap begins.
    if (!dir_.isValid())
        return Fail(error, QStringLiteral("no temporary folder"));
    if (Program("mariadbd").isEmpty())
        return Fail(error, QStringLiteral("mariadbd is not installed (package mariadb-server)"));
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        return Fail(error, QStringLiteral("Qt's ODBC driver is not installed (package libqt6sql6-odbc)"));
    QDir(dir_.path()).mkpath(QStringLiteral("data"));
    if (!Bootstrap(error))
        return false;
    return Launch(error, timeoutMs);
}

bool MariaDbServer::Launch(QString* error, int timeoutMs)
{
    socket_ = dir_.filePath(QStringLiteral("s.sock"));
    server_ = std::make_unique<QProcess>();
    // Files instead of pipes: nobody reads a pipe while the tests run, and a full one would block
    // the server. LogTail reads this file.
    server_->setStandardOutputFile(dir_.filePath(QStringLiteral("server.out")));
    server_->setStandardErrorFile(dir_.filePath(QStringLiteral("server.out")), QIODevice::Append);
    server_->start(Program("mariadbd"),
                   QStringList{QStringLiteral("--no-defaults"),
                               QStringLiteral("--datadir=") + dir_.filePath(QStringLiteral("data")),
                               QStringLiteral("--tmpdir=") + dir_.path(), QStringLiteral("--socket=") + socket_,
                               QStringLiteral("--skip-networking"),
                               QStringLiteral("--pid-file=") + dir_.filePath(QStringLiteral("server.pid")),
                               QStringLiteral("--log-error=") + dir_.filePath(QStringLiteral("server.log")),
                               QStringLiteral("--lc-messages-dir=") + ShareFolder()}
                       << UserArgs() << EngineArgs());
    if (!server_->waitForStarted(30000))
        return Fail(error, QStringLiteral("mariadbd did not start: ") + server_->errorString());
    // The socket file appears before the server takes connections: wait for an answer.
    QElapsedTimer clock;
    clock.start();
    QString why;
    while (clock.elapsed() < timeoutMs) {
        if (server_->state() == QProcess::NotRunning)
            return Fail(error, QStringLiteral("mariadbd ended: ") + LogTail());
        if (QFileInfo::exists(socket_) && Exec({QStringLiteral("select 1")}, &why))
            return true;
        // Serves as the pause between two tries, but returns early if the server ends, and brings
        // state() up to date without an event loop.
        server_->waitForFinished(200);
    }
    Stop();
    return Fail(error, QStringLiteral("mariadbd gave no answer in time: ") + why + u'\n' + LogTail());
}

void MariaDbServer::Stop()
{
    // A frozen process does not act on SIGTERM, so without this the wait below would last its full
    // 60 seconds.
    Resume();
    if (QSqlDatabase::contains(connection_)) {
        {
            // The inner block destroys this handle before removeDatabase, which must not find the
            // connection in use. `false` keeps the lookup from opening it.
            QSqlDatabase db = QSqlDatabase::database(connection_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connection_);
    }
    if (!server_)
        return;
    const qint64 pid = server_->processId();
    if (pid > 0 && server_->state() != QProcess::NotRunning) {
        ::kill(pid_t(pid), SIGTERM);
        // Time for an orderly end, so that Restart finds the data complete; SIGKILL follows only
        // when it runs out.
        if (!server_->waitForFinished(60000)) {
            ::kill(pid_t(pid), SIGKILL);
            server_->waitForFinished(10000);
        }
    }
    server_.reset();
}

// A paused server still counts as running, since QProcess does not notice SIGSTOP.
bool MariaDbServer::Running() const
{
    return server_ && server_->state() == QProcess::Running;
}

// Needs the socket path set by Launch. For Exec, without a database or password, the text is
// "DRIVER={...};SOCKET=...;UID=root;PWD=".
QString MariaDbServer::OdbcText(const QString& database, const QString& user, const QString& password) const
{
    // No closing ";": the connector refuses a text that ends with one.
    QString text = QStringLiteral("DRIVER={%1};SOCKET=%2;").arg(MariaDbOdbcDriver(), socket_);
    if (!database.isEmpty())
        text += QStringLiteral("DATABASE=%1;").arg(database);
    return text + QStringLiteral("UID=%1;PWD=%2").arg(user, password);
}

// Stops at the first statement that fails; those before it stay in effect.
bool MariaDbServer::Exec(const QStringList& statements, QString* error)
{
    QSqlDatabase db = QSqlDatabase::contains(connection_)
                          ? QSqlDatabase::database(connection_, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connection_);
    if (!db.isOpen()) {
        db.setDatabaseName(OdbcText(QString(), QStringLiteral("root"), QString()));
        // Has to be set before open. It limits a sign-in without answer to 5 seconds, so Launch
        // can try again.
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=5"));
        if (!db.open())
            return Fail(error, db.lastError().text());
    }
    QSqlQuery q(db);
    for (const QString& sql : statements)
        if (!q.exec(sql))
            return Fail(error, sql + QStringLiteral(": ") + q.lastError().text());
    return true;
}

bool MariaDbServer::CreateDatabase(const QString& name, const QString& user, const QString& password, QString* error)
{
    // Connections through the socket file count as 'localhost'. A name already in use makes the
    // call fail, so each caller needs its own.
    return Exec({QStringLiteral("create database `%1` character set utf8mb4").arg(name),
                 QStringLiteral("create user '%1'@'localhost' identified by '%2'").arg(user, password),
                 QStringLiteral("grant all on `%1`.* to '%2'@'localhost'").arg(name, user)},
                error);
}

QString MariaDbServer::LogTail() const
{
    QString out;
    for (const char* f : {"server.log", "server.out"}) {
        QFile log(dir_.filePath(QString::fromLatin1(f)));
        // A file not written yet is passed over, as when the server ended before it opened its
        // log.
        if (log.open(QIODevice::ReadOnly))
            out += QString::fromUtf8(log.readAll().right(1500));
    }
    return out;
}
