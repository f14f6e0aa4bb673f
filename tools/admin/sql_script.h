// Runs a script of SQL statements (the readable sources of the installation's
// databases) on a database file, creating the file. The file is left in WAL mode.
#pragma once

#include <QString>

// AppError with the database's text when a statement fails; nothing of a failed
// script is kept (it runs in one transaction).
void RunSqlScript(const QString& dbPath, const QString& sql);
