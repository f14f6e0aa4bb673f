// The report program's database files. A database it only reads is opened
// read-only and never made: a missing file is an error, not a new empty database.
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace rpt {

// The open read-only connection to an existing file; ReportError when the file is
// missing or cannot be opened.
QSqlDatabase OpenReadOnly(const QString& path);
// Runs a statement with bound values; ReportError with the database's text on failure.
QSqlQuery RunQuery(const QSqlDatabase& db, const QString& sql, const QVariantList& binds = {});
void CloseReadOnly(const QString& path);
void CloseAllReadOnly();

} // namespace rpt
