#include "main/platforms/platform_db.h"

#include <QSqlDriver>

#include <map>
#include <utility>
#include <vector>
#include <QDir>
#include <QStringList>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include "main/core/app_error.h"
#include "main/platforms/exchange_status.h"
#include "platform/db.h"
#include "platform/ini.h"

namespace {

struct OpenLink {
    QString connection; // Qt connection name
    bool own = false;   // an ODBC connection of this unit (SQLite files share the layer's)
};
std::map<QString, OpenLink>& Links()
{
    static std::map<QString, OpenLink> links;
    return links;
}

using Pairs = std::vector<std::pair<QString, QString>>;

// "key=value;key=\"quoted; value\";..." as OLE DB and ODBC write them.
Pairs SplitPairs(const QString& text)
{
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
            const qsizetype semi = text.indexOf(u';', i);
            i = semi < 0 ? n : semi + 1;
        } else if (i < n && text[i] == u'{') {
            // An ODBC value in braces may hold ";".
            const qsizetype close = text.indexOf(u'}', i);
            const qsizetype end = close < 0 ? n : close + 1;
            value = text.mid(i, end - i);
            const qsizetype semi = text.indexOf(u';', end);
            i = semi < 0 ? n : semi + 1;
        } else {
            const qsizetype semi = text.indexOf(u';', i);
            const qsizetype end = semi < 0 ? n : semi;
            value = text.mid(i, end - i).trimmed();
            i = end + 1;
        }
        if (!key.isEmpty())
            out.emplace_back(key, value);
    }
    return out;
}

QString ValueOf(const Pairs& pairs, const QString& key)
{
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
    if (error)
        *error = MaskSecrets(text);
    return false;
}

QString OdbcConnectionName(const QString& name)
{
    return QStringLiteral("xovlink:") + name;
}

void Forget(const QString& name)
{
    auto& links = Links();
    const auto it = links.find(name);
    if (it == links.end())
        return;
    if (it->second.own) {
        {
            QSqlDatabase db = QSqlDatabase::database(it->second.connection, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(it->second.connection);
    }
    links.erase(it);
}

} // namespace

QString ReadDataLinkText(const QString& udlPath)
{
    if (!QFileInfo(udlPath).isFile())
        return QString();
    const QString provider = plat::IniFile(udlPath).readString(QStringLiteral("oledb"), QStringLiteral("Provider"));
    return provider.isEmpty() ? QString() : QStringLiteral("Provider=") + provider;
}

bool ParseLinkText(const QString& linkText, const QString& baseFolder, PlatformDbTarget& target, QString* error)
{
    const Pairs pairs = SplitPairs(linkText);
    const QString provider = ValueOf(pairs, QStringLiteral("Provider")).trimmed();
    if (provider.startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive)) {
        QString file = ValueOf(pairs, QStringLiteral("Data Source")).trimmed();
        file.replace(u'\\', u'/');
        if (file.isEmpty())
            return Fail(error, QStringLiteral("数据连接未指定数据库文件（Data Source）。"));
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
        if (!HasKey(odbc, QStringLiteral("UID")) && HasKey(pairs, QStringLiteral("User ID")))
            odbc.emplace_back(QStringLiteral("UID"), ValueOf(pairs, QStringLiteral("User ID")));
        if (!HasKey(odbc, QStringLiteral("PWD")) && HasKey(pairs, QStringLiteral("Password")))
            odbc.emplace_back(QStringLiteral("PWD"), ValueOf(pairs, QStringLiteral("Password")));
    } else if (HasKey(pairs, QStringLiteral("DRIVER")) || HasKey(pairs, QStringLiteral("DSN"))) {
        for (const auto& p : pairs)
            if (p.first.compare(QLatin1String("Provider"), Qt::CaseInsensitive) != 0)
                odbc.push_back(p);
    }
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
    db.setDatabaseName(target.odbcText);
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
                             .arg(kPlatformConnectTimeoutSeconds));
    if (!db.open()) {
        Fail(error, QStringLiteral("无法连接数据库：") + db.lastError().text());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection);
        return QSqlDatabase();
    }
    Links()[name] = OpenLink{connection, true};
    return db;
}

QSqlDatabase PlatformDb(const QString& name)
{
    const auto it = Links().find(name);
    if (it == Links().end())
        return QSqlDatabase();
    return QSqlDatabase::database(it->second.connection, false);
}

void ClosePlatformDb(const QString& name)
{
    Forget(name);
}

void CloseAllPlatformDbs()
{
    while (!Links().empty())
        Forget(Links().begin()->first);
}

PlatformDbScope::PlatformDbScope(const QString& source, const QString& name) : name_(name)
{
    QString error;
    db_ = OpenPlatformDb(source, name_, &error);
    if (!db_.isOpen()) {
        db_ = QSqlDatabase();
        ClosePlatformDb(name_);
        throw AppError(error);
    }
}

PlatformDbScope::~PlatformDbScope()
{
    db_ = QSqlDatabase();
    ClosePlatformDb(name_);
}

QString KnownTableName(const QSqlDatabase& db, const QString& name)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty() || !db.isOpen())
        return QString();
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
        QSqlDatabase db = OpenPlatformDb(source, name, error);
        if (db.isOpen()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok)
                Fail(error, q.lastError().text());
        }
    }
    ClosePlatformDb(name);
    return ok;
}
