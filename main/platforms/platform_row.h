// The one row writer of the platform exporters. An exporter describes its columns as
// data (column, where the value comes from, what an empty value becomes), collects
// them into a PlatformRow and writes that row with bound values: appended, or edited
// where a key finds a row. Table and column names come from the exporters' own lists
// (or, for a name read from settings, from KnownTableName) and are quoted by the
// database's driver; no value is ever written into the statement text.
#pragma once

#include <functional>
#include <span>
#include <utility>
#include <vector>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "main/platforms/platform_db.h"

// What an empty value (after trimming) becomes.
enum class EmptyRule {
    Zero, // "0"
    AsIs, // the empty text is written
    Skip, // the column is left unset
};

// Where a column's value comes from.
enum class ValueSource {
    SampleParam, // a parameter of the specimen ("0" when the specimen has no such row)
    SeriesParam, // a parameter of the group
    Fixed,       // the column's `param` text itself
    Run,         // a value of the specimen's run or group record, which the reader
                 // gives by the key `param`
};

struct ColumnSpec {
    const char* column;
    ValueSource source;
    const char* param; // parameter name, or the fixed text
    EmptyRule rule = EmptyRule::Zero;
};

// Reads one parameter for a column: the exporter decides which specimen and group.
using ParamReader = std::function<QString(ValueSource source, const QString& name)>;

class PlatformRow {
public:
    // Sets (or replaces) a column's value; the first setting keeps its place.
    void Set(const QString& column, const QVariant& value);
    // Sets a text after trimming it and applying the empty rule.
    void SetText(const QString& column, const QString& text, EmptyRule rule = EmptyRule::AsIs);
    void Remove(const QString& column);
    bool Has(const QString& column) const;
    QVariant Value(const QString& column) const; // invalid when unset
    const std::vector<std::pair<QString, QVariant>>& Columns() const { return columns_; }
    bool IsEmpty() const { return columns_.empty(); }

private:
    std::vector<std::pair<QString, QVariant>> columns_;
};

// Fills the columns of `columns` in their order from `read`, each trimmed and under its
// empty rule (a Fixed column takes its text as it stands).
void FillColumns(PlatformRow& row, std::span<const ColumnSpec> columns, const ParamReader& read);

// A key of an edit: column = value pairs joined by "and", values bound.
using RowKey = std::vector<std::pair<QString, QVariant>>;

// Runs a statement with bound values on a platform's database (ExecPlatformSql: a
// broken link is opened again once); AppError with the reason on failure. The query is
// left before its first row.
QSqlQuery RunPlatformSql(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// Appends the row; the new row's id where the driver gives one (else -1). AppError with
// the database's text on failure.
qint64 InsertRow(const QSqlDatabase& db, const QString& table, const PlatformRow& row);
// Sets the row's columns on every row the key finds; the number of rows changed.
int UpdateRows(const QSqlDatabase& db, const QString& table, const PlatformRow& row, const RowKey& key);
// Edits the first row the key finds (by `idColumn`, the table's autonumber), else
// appends. True when a row was edited.
bool UpsertRow(const QSqlDatabase& db, const QString& table, const PlatformRow& row, const RowKey& key,
               const QString& idColumn = QStringLiteral("ID"));
// Rows the key finds.
int CountRows(const QSqlDatabase& db, const QString& table, const RowKey& key);
// Deletes the rows the key finds; the number deleted.
int DeleteRows(const QSqlDatabase& db, const QString& table, const RowKey& key);

// Appends many rows of the same columns through one prepared statement (a specimen's
// curve points). Append raises AppError with the database's text.
class RowAppender {
public:
    RowAppender(const QSqlDatabase& db, const QString& table, const QStringList& columns);
    void Append(const QVariantList& values);

private:
    QSqlDatabase db_;
    QString sql_;
    QSqlQuery query_;
};
