/*
 * Builds and runs the insert, update, select and delete statements for platform tables from a
 * PlatformRow of columns and a RowKey of conditions. Names go through the driver's quoting and
 * values through question marks, so each value list must follow the order of the marks in its
 * statement. FillColumns turns column specs into a row, and InsertRow, UpdateRows and UpsertRow
 * write it through RunPlatformSql, which turns a failure into AppError. RowAppender instead keeps
 * one prepared statement and deals with a broken link itself.
 */
#include "main/platforms/platform_row.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include "main/core/app_error.h"

namespace {

QString Ident(const QSqlDatabase& db, const QString& name)
{
    return db.driver()->escapeIdentifier(name, QSqlDriver::FieldName);
}

QString TableIdent(const QSqlDatabase& db, const QString& name)
{
    return db.driver()->escapeIdentifier(name, QSqlDriver::TableName);
}

// " where a = ? and b = ?" (empty for an empty key) and its values appended to `values`.
QString WhereClause(const QSqlDatabase& db, const RowKey& key, QVariantList& values)
{
    // Values go behind those already in the list, so UpdateRows can put its set values first. The
    // pairs a = 1 and b = 2 give two conditions joined by "and", with 1 and 2 at the end of
    // values. An empty key gives no condition, and the statement then covers the whole table.
    QString sql;
    for (const auto& [column, value] : key) {
        sql += sql.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ");
        sql += Ident(db, column) + QStringLiteral(" = ?");
        values << value;
    }
    return sql;
}

} // namespace

QSqlQuery RunPlatformSql(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    QString error;
    if (!ExecPlatformSql(q, sql, values, &error))
        throw AppError(error);
    return q;
}

void PlatformRow::Set(const QString& column, const QVariant& value)
{
    // ID and id are one column here: the first spelling stays and only the value changes. Two
    // entries would name the column twice in the insert.
    for (auto& [name, v] : columns_)
        if (name.compare(column, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    columns_.emplace_back(column, value);
}

void PlatformRow::SetText(const QString& column, const QString& text, EmptyRule rule)
{
    // Blanks alone count as empty. Under Skip, a value set earlier for the column stays as it was.
    const QString t = text.trimmed();
    if (!t.isEmpty()) {
        Set(column, t);
        return;
    }
    switch (rule) {
    case EmptyRule::Zero: Set(column, QStringLiteral("0")); break;
    // QString("") is empty but not null; Qt's SQL classes treat a null string as NULL, which is
    // not the empty text wanted here.
    case EmptyRule::AsIs: Set(column, QString("")); break;
    case EmptyRule::Skip: break;
    }
}

void PlatformRow::Remove(const QString& column)
{
    std::erase_if(columns_, [&](const auto& c) { return c.first.compare(column, Qt::CaseInsensitive) == 0; });
}

bool PlatformRow::Has(const QString& column) const
{
    for (const auto& c : columns_)
        if (c.first.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QVariant PlatformRow::Value(const QString& column) const
{
    for (const auto& c : columns_)
        if (c.first.compare(column, Qt::CaseInsensitive) == 0)
            return c.second;
    return {};
}

void FillColumns(PlatformRow& row, std::span<const ColumnSpec> columns, const ParamReader& read)
{
    for (const ColumnSpec& s : columns) {
        const QString column = QString::fromUtf8(s.column);
        const QString param = QString::fromUtf8(s.param);
        if (s.source == ValueSource::Fixed)
            row.Set(column, param);
        else
            row.SetText(column, read(s.source, param), s.rule);
    }
}

qint64 InsertRow(const QSqlDatabase& db, const QString& table, const PlatformRow& row)
{
    if (row.IsEmpty())
        throw AppError(QStringLiteral("没有要写入 %1 的列。").arg(table));
    QStringList names, marks;
    QVariantList values;
    // The three lists grow together, so each mark meets the value of its own column: A = 1 and B =
    // 2 give names A,B, marks ?,? and values 1, 2.
    for (const auto& [column, value] : row.Columns()) {
        names << Ident(db, column);
        marks << QStringLiteral("?");
        values << value;
    }
    // One arg call with all three texts fills the places in a single pass, so a percent sign and
    // digit inside a name is not taken for a place.
    const QString sql = QStringLiteral("insert into %1 (%2) values (%3)")
                            .arg(TableIdent(db, table), names.join(','), marks.join(','));
    QSqlQuery q = RunPlatformSql(db, sql, values);
    if (!db.driver()->hasFeature(QSqlDriver::LastInsertId))
        return -1;
    const QVariant id = q.lastInsertId();
    return id.isValid() ? id.toLongLong() : -1;
}

int UpdateRows(const QSqlDatabase& db, const QString& table, const PlatformRow& row, const RowKey& key)
{
    // An update with an empty set list is not valid SQL, so nothing is sent.
    if (row.IsEmpty())
        return 0;
    QStringList sets;
    QVariantList values;
    for (const auto& [column, value] : row.Columns()) {
        sets << Ident(db, column) + QStringLiteral(" = ?");
        values << value;
    }
    QString sql = QStringLiteral("update %1 set %2").arg(TableIdent(db, table), sets.join(','));
    // The key's values must come after the set values, because the where marks stand last in the
    // statement.
    sql += WhereClause(db, key, values);
    return RunPlatformSql(db, sql, values).numRowsAffected();
}

// Reads the ids the key finds in ascending order and edits just the first, even when the key finds
// several. The key's columns are not added to a new row: the row must carry them itself, or the
// next call will not find what this one appended.
bool UpsertRow(const QSqlDatabase& db, const QString& table, const PlatformRow& row, const RowKey& key,
               const QString& idColumn)
{
    QVariantList values;
    const QString where = WhereClause(db, key, values);
    QSqlQuery q = RunPlatformSql(db,
                      QStringLiteral("select %1 from %2%3 order by %1")
                          .arg(Ident(db, idColumn), TableIdent(db, table), where),
                      values);
    if (!q.next()) {
        InsertRow(db, table, row);
        return false;
    }
    const QVariant id = q.value(0);
    // Ends the read before the same table is written; the id has been copied out by then.
    q.finish();
    UpdateRows(db, table, row, RowKey{{idColumn, id}});
    return true;
}

int CountRows(const QSqlDatabase& db, const QString& table, const RowKey& key)
{
    QVariantList values;
    const QString where = WhereClause(db, key, values);
    QSqlQuery q = RunPlatformSql(db, QStringLiteral("select count(*) from %1%2").arg(TableIdent(db, table), where), values);
    return q.next() ? q.value(0).toInt() : 0;
}

int DeleteRows(const QSqlDatabase& db, const QString& table, const RowKey& key)
{
    QVariantList values;
    const QString where = WhereClause(db, key, values);
    return RunPlatformSql(db, QStringLiteral("delete from %1%2").arg(TableIdent(db, table), where), values).numRowsAffected();
}

RowAppender::RowAppender(const QSqlDatabase& db, const QString& table, const QStringList& columns)
    : db_(db), query_(db)
{
    QStringList names, marks;
    for (const QString& c : columns) {
        names << Ident(db, c);
        marks << QStringLiteral("?");
    }
    // The text is kept because the prepared statement cannot outlive its connection, and Append
    // may have to run it again.
    sql_ = QStringLiteral("insert into %1 (%2) values (%3)").arg(TableIdent(db, table), names.join(','), marks.join(','));
    if (!query_.prepare(sql_))
        throw AppError(query_.lastError().text());
}

void RowAppender::Append(const QVariantList& values)
{
    // Expects one value for each column, in the order given to the constructor; places are matched
    // by position alone.
    for (int i = 0; i < values.size(); ++i)
        query_.bindValue(i, PlatformBindValue(db_, values[i]));
    QElapsedTimer clock;
    clock.start();
    if (query_.exec())
        return;
    // The prepared statement went with a broken connection: the whole statement again,
    // on the link opened anew when that is how it failed.
    bool timedOut = false;
    // The time spent in exec goes along for judging a timeout. A timed-out row is not sent again
    // but raised at once.
    QString error = PlatformSqlError(query_, clock.elapsed(), &timedOut);
    if (timedOut || !RerunOnReopenedLink(query_, sql_, values, error))
        throw AppError(error);
}
