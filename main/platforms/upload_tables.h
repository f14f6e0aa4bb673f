// The local queue database of the laboratory platform exchange
// (shangchuan/sctemp.mdb) seen as plain tables: the service technician's table
// browser lists its tables, shows one ordered by its first field and deletes rows by
// the value of that field.
#pragma once

#include <QString>
#include <QStringList>

#include "main/core/grid_model.h"

QString UploadQueueDbPath();
// The user tables of the queue database (empty when it cannot be opened).
QStringList UploadQueueTables();
// The table shown first for a platform code ("" for none).
QString InitialUploadTable(int ulServer);
// Column 0 "序号" and the table's fields, one row per table row ordered by the first
// field, row numbers from 1; a header row only for an unknown table.
GridModel ReadUploadTable(const QString& table);
// Deletes the rows whose first field equals `key`. The table must be one of the
// database's; the key is bound as a value. False with the database's reason.
bool DeleteUploadRows(const QString& table, const QString& key, QString* error);
