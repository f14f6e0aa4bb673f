// The writers of the queue table Normal for the platforms whose rows an outside
// program sends on: 16 and 26 (one set of exporters), 28 and WQB (37). Each writes the
// row of one specimen, or overwrites the row of the same key, and marks the group's
// rows End_Flag "Yes" once the group is complete. The tensile rows carry a specimen's
// results, the compression and flexural rows the group's specimen data.
//
// 16, 26 and 28 write nothing when the queue database was not opened at start-up and
// say so in pz_set.ini; WQB always tries, and a queue that cannot be opened is an
// error. Every other failure (a database error, a "最大力" that is empty or no number)
// raises AppError before the row is written.
#pragma once

#include <QDateTime>
#include <QString>

// Platforms 16 and 26. The tensile row of any specimen of the current group: the
// dispatcher passes the specimen that ended, the save-and-upload of the workbench the
// one chosen there; every column follows the given specimen.
void UploadS16Tensile(const QString& sampleID, int sampleNo, const QDateTime& beginTime, const QDateTime& endTime);
void UploadS16Compress();
void UploadS16Flexure();

// WQB (37): device number [SC_Param] WQB_HTTP_SBBH, rows keyed without the laboratory
// and by test name, PH the group's task sequence number.
void UploadWQBTensile(const QString& sampleID, int sampleNo, const QDateTime& beginTime, const QDateTime& endTime);
void UploadWQBCompress();
void UploadWQBFlexure();

// Platform 28: the current specimen; compression and flexural rows also keyed by age.
void UploadS28Tensile();
void UploadS28Compress();
void UploadS28Flexure();

// The WQB task sequence number chosen when the group was opened. It is kept with the
// group as the group parameter "试验任务序号", so that a group reopened after a
// restart still reports to its own task; 0 when the group has none.
inline constexpr const char* kWqbTaskParam = "试验任务序号";
int WqbTaskIndex();
// Keeps the task sequence number with the current group (replacing an earlier one).
void KeepWqbTaskIndex(int index);

// Registers the exporters of 16, 26, 28 and 37 with the upload dispatcher.
void RegisterNormalQueueExporters();
