#include "tools/admin/sql_script.h"

#include <sqlite3.h>

#include <QFileInfo>

#include "main/core/app_error.h"
#include "platform/db.h"

namespace {

struct Handle {
    sqlite3* db = nullptr;
    ~Handle()
    {
        if (db)
            sqlite3_close(db);
    }
};

void Exec(sqlite3* db, const QByteArray& sql, const QString& dbPath)
{
    char* msg = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
        const QString text = QString::fromUtf8(msg ? msg : "SQL error");
        sqlite3_free(msg);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw AppError(dbPath + QStringLiteral("：") + text);
    }
}

} // namespace

void RunSqlScript(const QString& dbPath, const QString& sql)
{
    QString error;
    if (!QFileInfo::exists(dbPath) && !plat::CreateOwnerOnlyDatabaseFile(dbPath, &error))
        throw AppError(error);
    Handle h;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &h.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        throw AppError(dbPath + QStringLiteral("：") + QString::fromUtf8(sqlite3_errmsg(h.db)));
    Exec(h.db, "PRAGMA journal_mode=WAL", dbPath);
    // Durable once the file is closed (the log is folded back and synced then);
    // no sync per statement is needed while the file is being made.
    Exec(h.db, "PRAGMA synchronous=NORMAL", dbPath);
    Exec(h.db, "BEGIN", dbPath);
    Exec(h.db, sql.toUtf8(), dbPath);
    Exec(h.db, "COMMIT", dbPath);
}
