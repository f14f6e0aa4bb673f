// What the row exporters of platforms 3, 6, 11 and 15 share besides the row writer and
// the queue's helpers: facts of the specimen's stored curve, a reader for their column
// lists (specimen and group parameters, and the values of the run they name by key),
// and a connection to a platform database held for one export.
#pragma once

#include <span>
#include <vector>

#include <QHash>
#include <QSqlDatabase>
#include <QString>

#include "main/platforms/normal_queue.h"
#include "main/platforms/platform_row.h"
// The time of the last stored point (the test's duration as the platforms read it); 0
// without points.
double LastStoredTime(const std::vector<StoredPoint>& points);
// The 0-based index of the first point of highest load; -1 without points.
int HighestLoadIndex(const std::vector<StoredPoint>& points);

// A column of a table that a platform fills in two layouts (tensile, and compression
// and flexure): its value in each (a null `param`: that layout does not write it).
struct LayoutColumn {
    const char* column;
    ValueSource tensileSource;
    const char* tensile;
    ValueSource compressSource;
    const char* compress;
};
// The column list of one layout, in the table's order, every empty value kept empty.
std::vector<ColumnSpec> LayoutColumns(std::span<const LayoutColumn> columns, bool tensile);

// "%.2f" as the number-text module writes it.
QString Fixed2(double value);

// Reads a column's value: a parameter of the specimen `sampleID` ("0" when it has no
// such row), a parameter of the current group ("" when none), or the value `run`
// holds under the column's key (a key it lacks is an error of the column list).
ParamReader ExportReader(const QString& sampleID, const QHash<QString, QString>& run);

// A platform database opened for one export under its own connection name and closed
// when the export is done. AppError with the reason when it cannot be opened.
class ExportDb {
public:
    ExportDb(const QString& source, const QString& name);
    ~ExportDb();
    ExportDb(const ExportDb&) = delete;
    ExportDb& operator=(const ExportDb&) = delete;
    const QSqlDatabase& db() const { return db_; }

private:
    QString name_;
    QSqlDatabase db_;
};

// The caption of the main window's server panel, where the program shows it.
void ShowServerPanel(const QString& text);
