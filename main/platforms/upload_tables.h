// The local queue database of the laboratory platform exchange
// (shangchuan/sctemp.mdb) and the status texts seen by the operator and the service
// technician: the status viewer lists and empties [RunInfo] of pz_set.ini, the queue
// viewer lists the rows waiting in the current platform's queue table, the table
// browser shows any table ordered by its first field. A row is deleted only by an
// integer key bound as a value, after the viewer has asked, by a user of the service
// role.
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
// Deletes the rows whose first field equals the integer `key`. The table must be one
// of the database's. False with the reason (a key that is no integer included).
bool DeleteUploadRows(const QString& table, const QString& key, QString* error);

// The role level that may delete rows of the queue (the service role).
inline constexpr int kQueueDeleteRole = 10;
bool MayDeleteQueueRows(int power);
// Before a viewer deletes a row: the role is checked (a refusal is told) and the
// operator asked "该记录删除后将无法恢复，请确认？". True for Yes.
bool ConfirmQueueRowDelete(int power);

// The queue viewer: its table for a platform ("" when the viewer shows nothing: the
// exchange off, or a platform without a queue it shows).
QString QueueViewerTable(int uploadFlag, int ulServer);
// Heading row "ID", "试验组号", "试验名称", "试验日期", "试件序号", "试件总数",
// "是否可以上传" and one row per queue row ordered by ID (one empty row for an empty
// table). AppError when the queue cannot be read.
GridModel ReadQueueRows(const QString& table);
// Deletes the queue row with that ID. False with the reason.
bool DeleteQueueRow(const QString& table, const QString& idText, QString* error);

// [RunInfo] of pz_set.ini as "key=value" lines (passwords masked), and its erasure.
QStringList RunInfoLines();
void ClearRunInfo();
