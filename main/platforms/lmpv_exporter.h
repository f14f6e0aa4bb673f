// Platform LMPV (ULServer 8) takes the results straight into its own database, the
// one shangchuan/LinkDB.udl links to: the platform issues a task row per group in
// W_Pirle_XF; each exported specimen adds one result row to W_Wangnj and its curve
// points to W_Wangnj_S under the row's GUID; the group's last specimen marks the task
// tested (IS_TEST 1). A specimen is written in one transaction, so the platform never
// sees a result row without its curve or a task marked before its last row is there.
#pragma once

#include <QString>
#include <QStringList>

#include "main/platforms/dispatcher.h"

// The link the exporters open a connection of their own on.
QString LmpvLinkPath();

// Exports the specimen that ended. A missing task or an unreachable platform database
// raises AppError (nothing written); a failure while writing is rolled back and told
// to the operator ("上传异常。(reason)" and where it stopped).
void UploadLMPV(const UploadRequest& request);

// Writes the listed specimens of a group again ("specimen ID" or "specimen ID=date"
// per entry): a specimen's row is edited where one of its number exists, and its
// earlier curve rows are replaced. True when every specimen was written; false
// after telling the operator why (no task, a repeat declined, an error).
bool UploadLMPVAgain(const QStringList& samples, const QString& seriesID, const QString& seriesName);

// The curve time of a point as the platform stores it: seconds × 1000 to the nearest
// whole millisecond, halves to the even neighbour.
qint64 LmpvMilliseconds(double tickCount);
