// Read-only database connections of the report program.
#include "report/database.h"

#include <QFileInfo>
#include <QSqlError>
#include <QThread>

#include "report/report_error.h"

namespace rpt {

namespace {

const QString kPrefix = QStringLiteral("xovreport-ro:");

// The canonical path gives two spellings of one file the same connection; it is empty for a file
// that does not exist, hence the absolute path as fallback. The thread id is part of the name
// because Qt allows a connection to be used only in the thread that made it.
QString Name(const QString& path)
{
    const QFileInfo fi(path);
    const QString key = fi.canonicalFilePath().isEmpty() ? fi.absoluteFilePath() : fi.canonicalFilePath();
    return kPrefix + key + QStringLiteral(":%1").arg(reinterpret_cast<quintptr>(QThread::currentThreadId()));
}

void Drop(const QString& name)
{
    {
        // The inner block ends the life of this handle before removeDatabase, which would
        // otherwise find the connection still in use.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

QSqlDatabase OpenReadOnly(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.isFile())
        throw ReportError(QStringLiteral("数据库文件不存在：") + path);
    const QString name = Name(path);
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            return db;
        Drop(name);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(fi.absoluteFilePath());
    // With the read-only flag SQLite makes no file; a lock held by another program is waited for
    // up to 5000 ms.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        const QString why = db.lastError().text();
        // Lets go of the local handle first, so that Drop can remove the connection.
        db = QSqlDatabase();
        Drop(name);
        throw ReportError(QStringLiteral("无法打开数据库 %1：%2").arg(path, why));
    }
    return db;
}

QSqlQuery RunQuery(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw ReportError(q.lastError().text());
    for (const QVariant& v : binds)
        q.addBindValue(v);
    if (!q.exec())
        throw ReportError(q.lastError().text());
    return q;
}

void CloseReadOnly(const QString& path)
{
    const QString name = Name(path);
    if (QSqlDatabase::contains(name))
        Drop(name);
}

void CloseAllReadOnly()
{
    // The prefix alone decides, so connections under other names stay open.
    for (const QString& name : QSqlDatabase::connectionNames())
        if (name.startsWith(kPrefix))
            Drop(name);
}

} // namespace rpt
