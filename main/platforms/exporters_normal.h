// The writers of the queue table Normal for the platforms whose rows an outside
// program sends on: 16 and 26 (one set of exporters), 28 and WQB (37). Each writes the
// row of one specimen, or overwrites the row of the same key, and marks the group's
// rows End_Flag "Yes" once the group is complete. The tensile rows carry a specimen's
// results, the compression and flexural rows the group's specimen data.
//
// 16, 26 and 28 check the queue database again where it was missing; one that still
// cannot be opened is told (QueueNotReadyText). WQB always tries, and a queue that
// cannot be opened is an error. A specimen's rows and its group's release are written
// in one transaction; any failure (a database locked by the uploader, a "最大力" that is
// empty or no number) leaves nothing of the specimen in the queue and raises AppError
// saying so (QueueNotWrittenText).
#pragma once

#include <QDateTime>
#include <QString>

// Platforms 16 and 26. The dispatcher writes the row of the specimen that ended, with
// the run's highest load, its position and the curve time. UploadS16Tensile writes
// the tensile row of any specimen of the current group, the one chosen on the
// workbench: every column follows the given specimen, those values from its stored
// curve.
void UploadS16Tensile(const QString& sampleID, int sampleNo, const QDateTime& beginTime, const QDateTime& endTime);
void UploadS16Compress();
void UploadS16Flexure();
// The compression or flexural row of any specimen of the current group, for the
// save-and-upload of the workbench: its number, strength, curve, highest load and
// times follow the given specimen; its highest load and curve time are those of its
// stored curve.
void UploadS16CompressSpecimen(const QString& sampleID, int sampleNo, const QDateTime& beginTime,
                               const QDateTime& endTime);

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
