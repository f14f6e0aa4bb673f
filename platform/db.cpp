// Opening database files the one way the system uses them.
#include "platform/db.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <vector>

namespace plat {

namespace {

const QString kPrefix = QStringLiteral("xovdb:");

// The same file reached by different spellings shares one connection.
QString FileKey(const QString& path)
{
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // Not made yet: its folder decides, so the key stays the same once it exists.
    const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? fi.absoluteFilePath() : folder + u'/' + fi.fileName();
}

// A Qt connection may only be used by the thread that made it.
QString ThreadSuffix()
{
    return QStringLiteral(":%1").arg(reinterpret_cast<quintptr>(QThread::currentThreadId()));
}

QString ConnectionName(const QString& path)
{
    return kPrefix + FileKey(path) + ThreadSuffix();
}

std::vector<std::function<void(const QString&)>>& ClosingListeners()
{
    static std::vector<std::function<void(const QString&)>> listeners;
    return listeners;
}

void Drop(const QString& connection)
{
    for (const auto& f : ClosingListeners())
        f(connection);
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

bool Configure(QSqlDatabase& db, QString* error)
{
    QSqlQuery q(db);
    // journal_mode answers with the mode in force; the others answer nothing.
    const char* pragmas[] = {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
                             "PRAGMA foreign_keys=OFF", "PRAGMA busy_timeout=5000"};
    for (const char* sql : pragmas) {
        if (!q.exec(QLatin1String(sql)))
            return Fail(error, q.lastError().text());
        q.finish();
    }
    // A file that is not a database passes the pragmas on some versions; reading
    // its schema does not.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return Fail(error, q.lastError().text());
    q.finish();
    return true;
}

} // namespace

QSqlDatabase OpenDatabase(const QString& path, bool create, QString* error)
{
    if (error)
        error->clear();
    if (path.trimmed().isEmpty()) {
        Fail(error, QStringLiteral("数据库文件名为空"));
        return QSqlDatabase();
    }
    const QFileInfo fi(path);
    if (fi.exists() && !fi.isFile()) {
        Fail(error, QStringLiteral("不是数据库文件：") + path);
        return QSqlDatabase();
    }
    if (!fi.exists() && !create) {
        Fail(error, QStringLiteral("数据库文件不存在：") + path);
        return QSqlDatabase();
    }

    if (!fi.exists() && !CreateOwnerOnlyDatabaseFile(path, error))
        return QSqlDatabase();

    const QString name = ConnectionName(path);
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            return db;
        Drop(name);
    }

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(FileKey(path));
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    QString why;
    if (!db.open()) {
        why = db.lastError().text();
    } else if (!Configure(db, &why)) {
        db.close();
    } else {
        return db;
    }
    Fail(error, QStringLiteral("无法打开数据库 %1：%2").arg(path, why));
    db = QSqlDatabase();
    Drop(name);
    return QSqlDatabase();
}

bool CreateOwnerOnlyDatabaseFile(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::NewOnly | QIODevice::WriteOnly))
        return Fail(error, QStringLiteral("无法创建数据库 %1：%2").arg(path, f.errorString()));
    if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const QString why = f.errorString();
        f.close();
        f.remove();
        return Fail(error, QStringLiteral("无法创建数据库 %1：%2").arg(path, why));
    }
    return true;
}

void OnConnectionClosing(std::function<void(const QString& connectionName)> f)
{
    ClosingListeners().push_back(std::move(f));
}

void CloseDatabase(const QString& path)
{
    const QString name = ConnectionName(path);
    if (QSqlDatabase::contains(name))
        Drop(name);
}

void CloseAllDatabases()
{
    const QString suffix = ThreadSuffix();
    for (const QString& name : QSqlDatabase::connectionNames())
        if (name.startsWith(kPrefix) && name.endsWith(suffix))
            Drop(name);
}

QVariant BindableValue(const QSqlDriver* driver, const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return value;
    QString text = value.toString();
    if (text.contains(QChar(0)))
        text.remove(QChar(0));
    if (driver && qstrcmp(driver->metaObject()->className(), "QODBCDriver") == 0) {
        if (text.isNull())
            return QVariant(QMetaType(QMetaType::QByteArray)); // NULL stays NULL
        // An empty text is an empty value, not NULL: the driver takes a null array for NULL.
        return text.isEmpty() ? QVariant(QByteArray("", 0)) : QVariant(text.toUtf8());
    }
    return text;
}

void BindValues(QSqlQuery& q, const QVariantList& values)
{
    for (const QVariant& v : values)
        q.addBindValue(BindableValue(q.driver(), v));
}

} // namespace plat
