// The VLQP platform (ULServer 1): every finished specimen becomes a row of the queue
// table upLoadData in shangchuan/sctemp.mdb, which the platform's uploader sends on.
// Tensile rows are released at once (CanUL 1); compression and flexural rows are held
// until their group is complete, when one update writes the group's effective strength
// into every row of the group and releases them. The re-upload variants export a
// specimen of a group chosen on the report page and edit the row an earlier export
// wrote. Every value is bound; errors raise AppError and end the export at that step.
#pragma once

#include <QString>

#include "main/core/records.h"

// Who a re-upload's record describes: the specimen that just ended (times of now) or a
// stored specimen (times as stored with it).
enum class VlqpEntry { SpecimenEnd, Reupload };

// A parameter of the current group, trimmed; "0" when the group has no such row.
QString GetSeriesParamValueOrZero(const QString& name);
// The number of a strength class: the characters "." and "0" to "9" of the trimmed
// text in their order ("C30" gives "30"); "0" for an empty text.
QString ExtractNumberChars(const QString& text);
// The user column of every row, lookup and release: [SC_Param] ClientID, "无" when empty.
QString VlqpUserID();

// The current specimen of a tensile group, released at once.
void UploadS1Tensile();
// A stored specimen of a tensile group, held until the specimen numbered sCount.
void UploadS1TensileAgain(FSltSeries record);
// The current specimen of a compression group.
void UploadS1Compress();
// A stored specimen of a compression group.
void UploadS1CompressAgain(FSltSeries record);
// A flexural specimen named by the record. At the end of a specimen whose group was
// released before (a beam tested again), the group is released again with its value
// as it is now.
void UploadS1Flexure(FSltSeries record, VlqpEntry entry = VlqpEntry::Reupload);

// The three exporters, by test family, with the dispatcher.
void RegisterVlqpExporters();
