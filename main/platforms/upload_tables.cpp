/*
 * Supplies the queue viewer, the table browser and the status viewer with their rows, and deletes
 * queue rows by key. Functions that need the queue database open it anew, so no connection or
 * selected row is kept between calls. Table names given by a caller are looked up in the database
 * or mapped to a fixed name before they enter SQL, and a delete key is bound as an integer. The
 * delete functions neither ask nor check the role, so ConfirmQueueRowDelete has to come before
 * them. On failure ReadQueueRows throws, ReadUploadTable returns a bare header and the deletes
 * return false.
 */
#include "main/platforms/upload_tables.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/platforms/exchange_status.h"
#include "main/platforms/platform_db.h"
#include "main/platforms/upload_settings.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

// Wraps a name in double quotes for SQL and doubles the quotes inside it: a"b becomes "a""b", so
// the name cannot end early.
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

// Stores the reason if the caller gave a place for it and returns false, so a failing path is a
// single return statement.
bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Both kinds of delete end here. The key is parsed before the database is opened, so a text such
// as abc is refused without touching it. True means that the statement ran: it is also returned
// when no row has the key, and rows sharing the key go together.
bool DeleteByInteger(const QString& table, const QString& column, const QString& key, QString* error)
{
    const std::optional<long long> id = plat::ParseInt(key.trimmed());
    if (!id)
        return Fail(error, QStringLiteral("“%1”不是整数，不能按它删除。").arg(key.trimmed()));
    QSqlDatabase db = QueueDb(error);
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("delete from %1 where %2 = ?").arg(Quoted(table), Quoted(column)));
    q.addBindValue(*id);
    if (!q.exec())
        return Fail(error, q.lastError().text());
    return true;
}

} // namespace

QString UploadQueueDbPath()
{
    // Joined without a separator, so UploadFolder() has to end with one.
    return UploadFolder() + QStringLiteral("sctemp.mdb");
}

QStringList UploadQueueTables()
{
    QSqlDatabase db = QueueDb();
    QStringList out;
    if (!db.isOpen())
        return out;
    // The database's own bookkeeping (the autonumber counters) is no queue table.
    for (const QString& t : db.tables(QSql::Tables))
        if (!t.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            out << t;
    return out;
}

// A choice separate from QueueViewerTable: platform 16 starts on Normal here but has no table
// there, while for platforms 2 and 37 it is the reverse.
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
    const QString known = db.isOpen() && !table.isEmpty() ? KnownTableName(db, table) : QString();
    // A database that did not open, an empty name and an unknown table all end in the same grid:
    // one row with 序号 and a blank second column.
    if (known.isEmpty()) {
        GridModel empty(2, 1);
        empty.setCell(0, 0, QStringLiteral("序号"));
        return empty;
    }
    const QSqlRecord fields = db.record(known);
    // Field f goes to column f + 1, so the first field, which DeleteUploadRows compares with its
    // key, stands in column 1; column 0 is just a running number.
    GridModel grid(fields.count() + 1, 1);
    grid.setCell(0, 0, QStringLiteral("序号"));
    for (int f = 0; f < fields.count(); ++f)
        grid.setCell(f + 1, 0, fields.fieldName(f));
    if (fields.isEmpty())
        return grid;
    QSqlQuery q(db);
    // A failed query gives the same grid as an empty table, the header row alone.
    if (!q.exec(QStringLiteral("select * from %1 order by %2").arg(Quoted(known), Quoted(fields.fieldName(0)))))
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
    const QString known = KnownTableName(db, table);
    if (known.isEmpty())
        return Fail(error, QStringLiteral("数据库中没有表%1").arg(table));
    const QSqlRecord fields = db.record(known);
    if (fields.isEmpty())
        return Fail(error, QStringLiteral("表%1没有字段").arg(known));
    // The key column is the first field, the one ReadUploadTable sorts by.
    return DeleteByInteger(known, fields.fieldName(0), key, error);
}

bool MayDeleteQueueRows(int power)
{
    return power >= kQueueDeleteRole;
}

bool ConfirmQueueRowDelete(int power)
{
    if (!MayDeleteQueueRows(power)) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), QStringLiteral("删除上传队列中的数据需要调试员权限。"), 1);
        return false;
    }
    // 6 is the answer Yes; any other answer means no delete.
    return Prompt()->SetTitleStr(QStringLiteral("删除提示"), QStringLiteral("该记录删除后将无法恢复，请确认？"), 2) == 6;
}

QString QueueViewerTable(int uploadFlag, int ulServer)
{
    if (uploadFlag != 1)
        return QString();
    switch (ulServer) {
    case 2: case 37: return QStringLiteral("Normal");
    case 4: return QStringLiteral("test_nu");
    default: return QString();
    }
}

GridModel ReadQueueRows(const QString& table)
{
    static const char* heads[] = {"ID", "试验组号", "试验名称", "试验日期", "试件序号", "试件总数", "是否可以上传"};
    // Any name other than test_nu, the empty one included, is read as Normal, so the caller's text
    // never becomes part of the SQL.
    const bool nu = table.compare(QLatin1String("test_nu"), Qt::CaseInsensitive) == 0;
    // Both lists must keep the order of heads, because the values are placed by position.
    const QString columns = nu ? QStringLiteral("ID, SYBH, SYMC, SYSJ, SJBH, ZDGS, end_flag")
                               : QStringLiteral("ID, TestNo, TestTypeCode, TestBTime, CurOrder, SampleCount, End_Flag");
    QString error;
    QSqlDatabase db = QueueDb(&error);
    if (!db.isOpen())
        throw AppError(error);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select %1 from %2 order by ID").arg(columns, nu ? QStringLiteral("test_nu")
                                                                             : QStringLiteral("Normal"))))
        throw AppError(q.lastError().text());
    // Starts with two rows, so an empty queue still shows a blank row under the headings; the
    // first record fills that row.
    GridModel grid(7, 2);
    for (int c = 0; c < 7; ++c)
        grid.setCell(c, 0, QString::fromUtf8(heads[c]));
    int row = 0;
    while (q.next()) {
        ++row;
        grid.setRowCount(row + 1);
        for (int c = 0; c < 7; ++c)
            grid.setCell(c, row, q.value(c).toString().trimmed());
    }
    return grid;
}

bool DeleteQueueRow(const QString& table, const QString& idText, QString* error)
{
    // Maps the name as ReadQueueRows does, so the delete goes to the table whose rows were shown.
    const bool nu = table.compare(QLatin1String("test_nu"), Qt::CaseInsensitive) == 0;
    return DeleteByInteger(nu ? QStringLiteral("test_nu") : QStringLiteral("Normal"), QStringLiteral("ID"), idText,
                           error);
}

QStringList RunInfoLines()
{
    // The outside programs write here too: no password they put in is shown.
    QStringList lines = plat::IniFile(PzSetIniPath()).readSectionValues(QStringLiteral("RunInfo"));
    for (QString& line : lines)
        line = MaskSecrets(line);
    return lines;
}

void ClearRunInfo()
{
    plat::IniFile(PzSetIniPath()).eraseSection(QStringLiteral("RunInfo"));
}
