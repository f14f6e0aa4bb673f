// Platform TORVI (ULServer 5): the results of every specimen go into the table
// testData of the platform's transfer database ([SC_Param] DataBasePath, a SQLite file
// here), keyed by the group's keynum and the specimen number; beside each row the
// specimen's chart picture and point file, named group number + specimen number
// ("A12" and 3 give A123.jpg and A123.txt) in the folder [SC_Param] chartPath.
//
// The group's record in the platform's testNum (item id, group table, key) is held in
// TorviXmid, TorviGroupTable and TorviKeynum; the test start fills them the same way
// when they are empty.
#pragma once

#include <functional>
#include <QString>

#include "main/core/records.h"
#include "main/platforms/dispatcher.h"

extern QString TorviXmid;
extern QString TorviGroupTable;
extern QString TorviKeynum;

// The message of a group number the platform does not list.
QString TorviGroupNotFoundText();

// Exports the current specimen (CurSeries, CurExpType, and the start and end of its
// test from `request`, the highest load rate shown). "" on success, else the reason;
// an export that failed after the lookup also leaves [RunInfo] Upload_Status
// "导出异常：" + reason and Link_Flag 4.
QString UploadTORVI(const UploadRequest& request);
// Exports specimen `sampleID` (number `sampleNo` of `sCount`) of the group `SeriesID`
// chosen on the report page, with the times and rate stored with that specimen.
QString UploadTORVIAgain(const FSltSeries& record);

// The test start's check of platform 5: with no item id held yet, the group must be in
// the platform's testNum (else the operator is told and the start refused); a group
// found there may be saved and uploaded by hand (`offerSaveAndUpload`).
bool TorviStartCheck(const std::function<void()>& offerSaveAndUpload);
