#include "main/platforms/upload_tables.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include "main/core/state.h"
#include "platform/db.h"
#include "platform/paths.h"

namespace {

QString Quoted(const QString& identifier)
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QSqlDatabase QueueDb(QString* error = nullptr)
{
    return plat::OpenDatabase(UploadQueueDbPath(), false, error);
}

} // namespace

QString UploadQueueDbPath()
{
    return plat::JoinPath(plat::JoinPath(PathInfo.sRootPath, plat::names::Shangchuan), QStringLiteral("sctemp.mdb"));
}

QStringList UploadQueueTables()
{
    QSqlDatabase db = QueueDb();
    return db.isOpen() ? db.tables(QSql::Tables) : QStringList();
}

QString InitialUploadTable(int ulServer)
{
    switch (ulServer) {
    case 1: return QStringLiteral("upLoadData");
    case 3: return QStringLiteral("CQ_ULData");
    case 4: return QStringLiteral("test_nu");
    case 5: return QStringLiteral("testData");
    case 8: return QStringLiteral("W_Wangnj");
    case 16: return QStringLiteral("Normal");
    default: return QString();
    }
}

GridModel ReadUploadTable(const QString& table)
{
    QSqlDatabase db = QueueDb();
    const QStringList tables = db.isOpen() ? db.tables(QSql::Tables) : QStringList();
    if (table.isEmpty() || !tables.contains(table)) {
        GridModel empty(2, 1);
        empty.setCell(0, 0, QStringLiteral("序号"));
        return empty;
    }
    const QSqlRecord fields = db.record(table);
    GridModel grid(fields.count() + 1, 1);
    grid.setCell(0, 0, QStringLiteral("序号"));
    for (int f = 0; f < fields.count(); ++f)
        grid.setCell(f + 1, 0, fields.fieldName(f));
    if (fields.isEmpty())
        return grid;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select * from %1 order by %2").arg(Quoted(table), Quoted(fields.fieldName(0)))))
        return grid;
    int row = 0;
    while (q.next()) {
        ++row;
        grid.setRowCount(row + 1);
        grid.setCell(0, row, QString::number(row));
        for (int f = 0; f < fields.count(); ++f)
            grid.setCell(f + 1, row, q.value(f).toString().trimmed());
    }
    return grid;
}

bool DeleteUploadRows(const QString& table, const QString& key, QString* error)
{
    QSqlDatabase db = QueueDb(error);
    if (!db.isOpen())
        return false;
    if (!db.tables(QSql::Tables).contains(table)) {
        if (error)
            *error = QStringLiteral("no table %1").arg(table);
        return false;
    }
    const QSqlRecord fields = db.record(table);
    if (fields.isEmpty()) {
        if (error)
            *error = QStringLiteral("table %1 has no fields").arg(table);
        return false;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("delete from %1 where %2 = ?").arg(Quoted(table), Quoted(fields.fieldName(0))));
    q.addBindValue(key);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
}
