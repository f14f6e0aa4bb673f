// Database files. Every database of the system is a SQLite file that keeps the
// name, tables and columns it always had. This layer opens them the same way
// everywhere: WAL journal (a power cut loses at most the last moments of a run,
// never the file), foreign keys off, a busy timeout, one named Qt connection per
// file and thread, reused while it is open.
#pragma once

#include <functional>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class QSqlDriver;
class QSqlQuery;

namespace plat {

// Opens (or returns the already open) connection to the database file at `path`.
// With `create` false a missing file is an error, not a new empty database.
// On failure the returned database is not open and `error` says why.
QSqlDatabase OpenDatabase(const QString& path, bool create = false, QString* error = nullptr);
// Makes a new, empty database file for its owner only (the databases hold password
// hashes and results); SQLite gives its -wal and -shm files the same mode. False, with
// a reason in `error`, when it exists already or cannot be made.
bool CreateOwnerOnlyDatabaseFile(const QString& path, QString* error = nullptr);
// Closes the connection of that file, if open (before the file is copied, replaced or removed).
void CloseDatabase(const QString& path);
void CloseAllDatabases();
// Runs `f` with the name of each connection just before it is closed here: a user
// of the connection's own database handle (statements prepared on it) lets go of it
// then, or the handle could not be closed.
void OnConnectionClosing(std::function<void(const QString& connectionName)> f);

// A value as a statement binds it. No bound text holds a NUL character. Qt's ODBC
// driver hands a bound text over with its terminating zero, which the server takes as
// the text's last character (so a bound 'GJYC' never equals a stored 'GJYC', and a
// written one keeps the zero): a text goes to an ODBC connection as its UTF-8 bytes,
// which the server takes as the same text.
QVariant BindableValue(const QSqlDriver* driver, const QVariant& value);
// addBindValue of each value, in order, through BindableValue.
void BindValues(QSqlQuery& q, const QVariantList& values);

} // namespace plat
