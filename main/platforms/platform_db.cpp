/*
 * Opens the platforms' databases, SQLite files or ODBC connections, under names and runs
 * statements on them within time-outs. A source is first resolved to a target: a plain path is a
 * SQLite file, while a .udl file is split into key/value pairs that name a SQLite file or form an
 * ODBC text. Opened links are kept in the map behind Links(), which lookup, reopening and closing
 * share. ExecPlatformSql repeats a failed statement on a reopened link unless it timed out.
 * Callers must let go of their database and query objects before a name is closed, because Qt
 * cannot cleanly remove a connection still in use.
 */
#include "main/platforms/platform_db.h"

#include <QSqlDriver>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QStringList>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include "main/core/app_error.h"
#include "main/core/startup.h"
#include "main/core/type_databases.h"
#include "main/platforms/exchange_status.h"
#include "platform/db.h"
#include "platform/ini.h"

namespace {

// `own` decides what Forget does: an ODBC connection is closed and removed from Qt, while a SQLite
// link only loses its entry here and the shared connection stays.
struct OpenLink {
    QString connection; // Qt connection name
    bool own = false;   // an ODBC connection of this unit (SQLite files share the layer's)
};
std::map<QString, OpenLink>& Links()
{
    // Built on the first call. No lock guards the map, and Qt ties a connection to its thread, so
    // the functions using it belong on one thread.
    static std::map<QString, OpenLink> links;
    return links;
}

using Pairs = std::vector<std::pair<QString, QString>>;

// "key=value;key=\"quoted; value\";..." as OLE DB and ODBC write them.
Pairs SplitPairs(const QString& text)
{
    // Each round reads one pair, and order and duplicates are kept. The text `A=1;B="x;y"` gives
    // (A, 1) and (B, x;y); a rest without "=" ends the scan.
    Pairs out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype eq = text.indexOf(u'=', i);
        if (eq < 0)
            break;
        const QString key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && text[i] == u' ')
            ++i;
        QString value;
        if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
            const QChar quote = text[i++];
            while (i < n) {
                // A doubled quote stands for one quote character, so "a""b" reads as a"b. A single
                // one closes the value, and a value that is never closed runs to the end of the
                // text.
                if (text[i] == quote) {
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            // Text between the closing quote and the next ";" is dropped.
            const qsizetype semi = text.indexOf(u';', i);
            i = semi < 0 ? n : semi + 1;
        } else if (i < n && text[i] == u'{') {
            // An ODBC value in braces may hold ";".
            const qsizetype close = text.indexOf(u'}', i);
            const qsizetype end = close < 0 ? n : close + 1;
            // The braces stay part of the value, so `DRIVER={a;b}` keeps {a;b} and JoinOdbc can
            // write it back unchanged.
            value = text.mid(i, end - i);
            const qsizetype semi = text.indexOf(u';', end);
            i = semi < 0 ? n : semi + 1;
        } else {
            const qsizetype semi = text.indexOf(u';', i);
            const qsizetype end = semi < 0 ? n : semi;
            value = text.mid(i, end - i).trimmed();
            // For the last value without ";" this moves i to n + 1, which still ends the loop.
            i = end + 1;
        }
        if (!key.isEmpty())
            out.emplace_back(key, value);
    }
    return out;
}

QString ValueOf(const Pairs& pairs, const QString& key)
{
    // The first of several equal keys wins. A missing key and an empty value both look empty to
    // the caller, who needs HasKey to tell them apart.
    for (const auto& [k, v] : pairs)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    return QString();
}

bool HasKey(const Pairs& pairs, const QString& key)
{
    for (const auto& p : pairs)
        if (p.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// An ODBC value holding ";" or braces goes in braces.
QString OdbcValue(const QString& v)
{
    // OdbcTextWithTimeouts splits and joins a text that was joined before, so a value already in
    // braces comes through here again and must not get a second pair.
    if (v.contains(u';') && !(v.startsWith(u'{') && v.endsWith(u'}')))
        return u'{' + v + u'}';
    return v;
}

// Without a closing ";": the MariaDB connector refuses a text that ends with one.
QString JoinOdbc(const Pairs& pairs)
{
    QStringList out;
    for (const auto& [k, v] : pairs)
        out << k + u'=' + OdbcValue(v);
    return out.join(u';');
}

bool Fail(QString* error, const QString& text)
{
    // The result is false in every case, so that callers can write `return Fail(...)`, and `error`
    // may be null.
    if (error)
        *error = MaskSecrets(text);
    return false;
}

QString OdbcConnectionName(const QString& name)
{
    return QStringLiteral("xovlink:") + name;
}

// A call that failed after taking (about) the whole of its time-out ran into it: the
// driver's own text ("Lost connection ...") would not tell the operator that the
// server stands still.
bool RanIntoTimeout(qint64 elapsedMs, int seconds)
{
    // With a time-out of 10 seconds, a failure after 9500 ms or more counts as a time-out. The
    // cast keeps a large configured number of seconds from overflowing int.
    return elapsedMs >= qint64(seconds) * 1000 - 500;
}

QString NoAnswerText(int seconds)
{
    return QStringLiteral("数据库服务器在%1秒内没有应答（超时）。").arg(seconds);
}

// The open link whose connection `q` runs on, when it is an ODBC link of this unit.
QSqlDatabase OwnLinkOf(const QSqlQuery& q)
{
    for (const auto& [name, link] : Links()) {
        if (!link.own)
            continue;
        // The `false` keeps the lookup from opening a closed connection. Copies of a QSqlDatabase
        // share one driver object, so equal driver pointers mean the same connection.
        QSqlDatabase db = QSqlDatabase::database(link.connection, false);
        if (db.isValid() && db.driver() == q.driver())
            return db;
    }
    return QSqlDatabase();
}

bool IsOdbc(const QSqlDriver* driver)
{
    return driver && qstrcmp(driver->metaObject()->className(), "QODBCDriver") == 0;
}

// The statement once: false with the reason, and whether the server let it run into
// its time-out.
bool RunOnce(QSqlQuery& q, const QString& sql, const QVariantList& values, QString& error, bool* timedOut = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    // The clock covers prepare as well as exec, because either can wait for the server. Values are
    // bound in list order to the "?" marks, and `timedOut` is written only on failure, so callers
    // must preset it.
    if (q.prepare(sql)) {
        for (const QVariant& v : values)
            q.addBindValue(PlatformBindValue(v, q.driver()));
        if (q.exec())
            return true;
    }
    error = PlatformSqlError(q, clock.elapsed(), timedOut);
    return false;
}

void Forget(const QString& name)
{
    auto& links = Links();
    const auto it = links.find(name);
    if (it == links.end())
        return;
    if (it->second.own) {
        {
            // The inner block ends this copy of the connection before removeDatabase, which
            // otherwise warns that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::database(it->second.connection, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(it->second.connection);
    }
    // CloseAllPlatformDbs passes the entry's own key as `name`, so `name` must not be read after
    // this erase.
    links.erase(it);
}

} // namespace

void KeepDataLinkPrivate(const QString& udlPath)
{
    // The link text can carry a user and a password, hence access for the owner only. A failed
    // change of permissions is not reported, and reading goes on.
    if (QFileInfo(udlPath).isFile())
        QFile::setPermissions(udlPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString ReadDataLinkText(const QString& udlPath)
{
    if (!QFileInfo(udlPath).isFile())
        return QString();
    KeepDataLinkPrivate(udlPath);
    // The connection text stands in the file as a line starting with "Provider=", which the ini
    // reader takes for a key. The prefix is put back so that SplitPairs sees the provider as the
    // first pair.
    const QString provider = plat::IniFile(udlPath).readString(QStringLiteral("oledb"), QStringLiteral("Provider"));
    return provider.isEmpty() ? QString() : QStringLiteral("Provider=") + provider;
}

bool ParseLinkText(const QString& linkText, const QString& baseFolder, PlatformDbTarget& target, QString* error)
{
    // Three forms are accepted: a SQLite provider with a file, the MSDASQL provider, and a text
    // with DRIVER or DSN of its own. `target` is assigned only on success, so after a failure it
    // still holds what the caller put in.
    const Pairs pairs = SplitPairs(linkText);
    const QString provider = ValueOf(pairs, QStringLiteral("Provider")).trimmed();
    if (provider.startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive)) {
        QString file = ValueOf(pairs, QStringLiteral("Data Source")).trimmed();
        file.replace(u'\\', u'/');
        if (file.isEmpty())
            return Fail(error, QStringLiteral("数据连接未指定数据库文件（Data Source）。"));
        // A relative file is taken from the folder of the .udl file, which ResolvePlatformSource
        // passes in, and not from the program's working folder.
        if (QFileInfo(file).isRelative() && !baseFolder.isEmpty())
            file = QDir(baseFolder).filePath(file);
        target = PlatformDbTarget{PlatformDbTarget::Sqlite, file, QString()};
        return true;
    }
    Pairs odbc;
    if (provider.startsWith(QLatin1String("MSDASQL"), Qt::CaseInsensitive)) {
        // The ODBC provider of OLE DB: the driver's own text is in Extended Properties.
        const QString extended = ValueOf(pairs, QStringLiteral("Extended Properties"));
        if (!extended.trimmed().isEmpty())
            odbc = SplitPairs(extended);
        else if (!ValueOf(pairs, QStringLiteral("Data Source")).trimmed().isEmpty())
            odbc.emplace_back(QStringLiteral("DSN"), ValueOf(pairs, QStringLiteral("Data Source")).trimmed());
        // A login inside Extended Properties wins over the outer one. For example,
        // `Provider=MSDASQL.1;User ID=u;Password=p;Data Source=lab` becomes `DSN=lab;UID=u;PWD=p`.
        if (!HasKey(odbc, QStringLiteral("UID")) && HasKey(pairs, QStringLiteral("User ID")))
            odbc.emplace_back(QStringLiteral("UID"), ValueOf(pairs, QStringLiteral("User ID")));
        if (!HasKey(odbc, QStringLiteral("PWD")) && HasKey(pairs, QStringLiteral("Password")))
            odbc.emplace_back(QStringLiteral("PWD"), ValueOf(pairs, QStringLiteral("Password")));
    } else if (HasKey(pairs, QStringLiteral("DRIVER")) || HasKey(pairs, QStringLiteral("DSN"))) {
        // Provider is an OLE DB key and means nothing to an ODBC driver, so it is left out of the
        // text.
        for (const auto& p : pairs)
            if (p.first.compare(QLatin1String("Provider"), Qt::CaseInsensitive) != 0)
                odbc.push_back(p);
    }
    // Reached by an unsupported provider as well as by MSDASQL without properties, data source or
    // login.
    if (odbc.empty())
        return Fail(error, QStringLiteral("本系统不能连接该数据提供程序：") +
                               (provider.isEmpty() ? QStringLiteral("（未指定）") : provider));
    target = PlatformDbTarget{PlatformDbTarget::Odbc, QString(), JoinOdbc(odbc)};
    return true;
}

bool ResolvePlatformSource(const QString& source, PlatformDbTarget& target, QString* error)
{
    QString path = source.trimmed();
    path.replace(u'\\', u'/');
    if (path.isEmpty())
        return Fail(error, QStringLiteral("未设置数据库路径。"));
    // Whether a plain database file exists is not checked here; that shows only when it is opened.
    if (!path.endsWith(QLatin1String(".udl"), Qt::CaseInsensitive)) {
        target = PlatformDbTarget{PlatformDbTarget::Sqlite, path, QString()};
        return true;
    }
    if (!QFileInfo(path).isFile())
        return Fail(error, QStringLiteral("数据连接文件不存在：") + path);
    const QString link = ReadDataLinkText(path);
    if (link.isEmpty())
        return Fail(error, QStringLiteral("数据连接文件中没有连接信息：") + path);
    return ParseLinkText(link, QFileInfo(path).absolutePath(), target, error);
}

QSqlDatabase OpenPlatformDb(const QString& source, const QString& name, QString* error)
{
    // Opening a name again replaces its former link. The old one goes first, so after a failed
    // open the name stands for nothing, not for the earlier database.
    Forget(name);
    PlatformDbTarget target;
    if (!ResolvePlatformSource(source, target, error))
        return QSqlDatabase();
    if (target.kind == PlatformDbTarget::Sqlite) {
        QString why;
        QSqlDatabase db = plat::OpenDatabase(target.file, false, &why);
        if (!db.isOpen()) {
            Fail(error, why);
            return QSqlDatabase();
        }
        Links()[name] = OpenLink{db.connectionName(), false};
        return db;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) {
        Fail(error, QStringLiteral("本系统未安装ODBC数据库驱动（Qt ODBC）。"));
        return QSqlDatabase();
    }
    const QString connection = OdbcConnectionName(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connection);
    const PlatformTimeouts timeouts = CurrentPlatformTimeouts();
    // The name and the options must be set before open(), since a connection that is already open
    // does not take them over.
    db.setDatabaseName(OdbcTextWithTimeouts(target.odbcText, timeouts));
    // The driver manager's own limits, for drivers that take no time-outs in their text.
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%2")
                             .arg(timeouts.connect)
                             .arg(timeouts.answer));
    QElapsedTimer clock;
    clock.start();
    if (!db.open()) {
        Fail(error, QStringLiteral("无法连接数据库：") + (RanIntoTimeout(clock.elapsed(), timeouts.connect)
                                                             ? NoAnswerText(timeouts.connect)
                                                             : db.lastError().text()));
        // The local copy has to let go of the connection before removeDatabase. No entry was made
        // in Links(), so Forget would not clean this up.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection);
        return QSqlDatabase();
    }
    Links()[name] = OpenLink{connection, true};
    return db;
}

PlatformTimeouts CurrentPlatformTimeouts()
{
    // The ini file is read on every call, so a changed time-out applies to the next connection
    // without a restart. The lower limit of 1 matters because ODBC takes a login time-out of 0 as
    // waiting without end.
    const plat::IniFile ini(PzSetIniPath());
    const QString section = QStringLiteral("SC_Param");
    PlatformTimeouts t;
    t.connect = std::max(1, ini.readInteger(section, QStringLiteral("LinkConnectTimeout"), kPlatformConnectTimeoutSeconds));
    t.answer = std::max(1, ini.readInteger(section, QStringLiteral("LinkAnswerTimeout"), kPlatformAnswerTimeoutSeconds));
    return t;
}

QString OdbcTextWithTimeouts(const QString& odbcText, const PlatformTimeouts& t)
{
    // A time-out already in the link's text is kept. With connect 5 and answer 30,
    // `DSN=lab;READ_TIMEOUT=9` becomes `DSN=lab;READ_TIMEOUT=9;CONN_TIMEOUT=5;WRITE_TIMEOUT=30`.
    Pairs pairs = SplitPairs(odbcText);
    for (const auto& [key, seconds] : {std::pair{QStringLiteral("CONN_TIMEOUT"), t.connect},
                                       std::pair{QStringLiteral("READ_TIMEOUT"), t.answer},
                                       std::pair{QStringLiteral("WRITE_TIMEOUT"), t.answer}})
        if (!HasKey(pairs, key))
            pairs.emplace_back(key, QString::number(seconds));
    return JoinOdbc(pairs);
}

QVariant PlatformBindValue(const QVariant& value, const QSqlDriver* driver)
{
    // A text that was never set (an item code no dialog filled, a test type without a
    // platform code) is bound as the empty text the row writer stores, not as NULL:
    // "= NULL" would match no row.
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        return plat::BindableValue(driver, QVariant(QString::fromLatin1("")));
    return plat::BindableValue(driver, value);
}

QVariant PlatformBindValue(const QSqlDatabase& db, const QVariant& value)
{
    return PlatformBindValue(value, db.driver());
}

QString PlatformSqlError(const QSqlQuery& q, qint64 elapsedMs, bool* timedOut)
{
    const int answer = CurrentPlatformTimeouts().answer;
    // Only ODBC links were opened with these limits, so a slow SQLite statement keeps the driver's
    // own error text.
    const bool late = IsOdbc(q.driver()) && RanIntoTimeout(elapsedMs, answer);
    if (timedOut)
        *timedOut = late;
    return MaskSecrets(late ? NoAnswerText(answer) : q.lastError().text());
}

bool RerunOnReopenedLink(QSqlQuery& q, const QString& sql, const QVariantList& values, QString& error)
{
    // SQLite links are not found by OwnLinkOf and are never reopened. Inside a transaction
    // reopening is refused too, because the earlier statements would be lost with the connection
    // while the caller went on as if they held. In both cases `error` keeps the first failure.
    QSqlDatabase db = OwnLinkOf(q);
    if (!db.isValid() || InDbTransaction(db))
        return false;
    // Broken, or only this statement at fault? A connection that still answers keeps
    // the statement's error.
    if (db.isOpen()) {
        QSqlQuery probe(db);
        if (probe.exec(QStringLiteral("select 1")))
            return false;
    }
    q.clear(); // its statement goes before the connection does
    db.close();
    const PlatformTimeouts timeouts = CurrentPlatformTimeouts();
    QElapsedTimer clock;
    clock.start();
    const bool opened = db.open();
    // `q` is the caller's own query and is replaced even when opening failed, so it does not stay
    // tied to the closed connection.
    q = QSqlQuery(db);
    if (!opened) {
        error = MaskSecrets(QStringLiteral("无法连接数据库：") + (RanIntoTimeout(clock.elapsed(), timeouts.connect)
                                                                   ? NoAnswerText(timeouts.connect)
                                                                   : db.lastError().text()));
        return false;
    }
    // This is the last try: a second failure goes back to the caller with its own reason in
    // `error`.
    return RunOnce(q, sql, values, error);
}

bool ExecPlatformSql(QSqlQuery& q, const QString& sql, const QVariantList& values, QString* error)
{
    // `why` holds the first failure until the rerun replaces it with a newer one, so the caller
    // gets the reason that applied last.
    QString why;
    bool timedOut = false;
    if (RunOnce(q, sql, values, why, &timedOut))
        return true;
    // A server that let the statement run into its time-out stands still: opening the
    // link again would only wait once more.
    if (!timedOut && RerunOnReopenedLink(q, sql, values, why))
        return true;
    return Fail(error, why);
}

QSqlDatabase PlatformDb(const QString& name)
{
    const auto it = Links().find(name);
    if (it == Links().end())
        return QSqlDatabase();
    // The `false` returns a broken link as it is without opening it, so callers have to test
    // isOpen(). An unknown name gives an invalid database.
    return QSqlDatabase::database(it->second.connection, false);
}

void ClosePlatformDb(const QString& name)
{
    Forget(name);
}

void CloseAllPlatformDbs()
{
    // Forget erases the entry, which invalidates iterators to it, so each round starts again from
    // begin().
    while (!Links().empty())
        Forget(Links().begin()->first);
}

PlatformDbScope::PlatformDbScope(const QString& source, const QString& name) : name_(name)
{
    QString error;
    db_ = OpenPlatformDb(source, name_, &error);
    if (!db_.isOpen()) {
        // The destructor does not run when a constructor throws, so the same cleanup is done here
        // first: release the member copy, then close the name.
        db_ = QSqlDatabase();
        ClosePlatformDb(name_);
        throw AppError(error);
    }
}

PlatformDbScope::~PlatformDbScope()
{
    // Members are destroyed only after this body, so db_ must be emptied by hand before the
    // connection is removed.
    db_ = QSqlDatabase();
    ClosePlatformDb(name_);
}

QString KnownTableName(const QSqlDatabase& db, const QString& name)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty() || !db.isOpen())
        return QString();
    // The result is the database's own spelling and not the caller's. A table name cannot be bound
    // as a value, so this lets a caller put a name known to exist into its SQL text.
    for (const QString& t : db.tables(QSql::Tables))
        if (t.compare(wanted, Qt::CaseInsensitive) == 0)
            return t;
    return QString();
}

bool ProbePlatformDatabase(const QString& source, const QString& sql, QString* error)
{
    const QString name = QStringLiteral("probe");
    bool ok = false;
    {
        // The block ends the query and the database copy before ClosePlatformDb removes the
        // connection. If opening fails, `error` has already been filled and `ok` stays false.
        QSqlDatabase db = OpenPlatformDb(source, name, error);
        if (db.isOpen()) {
            QSqlQuery q(db);
            ok = ExecPlatformSql(q, sql, {}, error);
        }
    }
    ClosePlatformDb(name);
    return ok;
}
