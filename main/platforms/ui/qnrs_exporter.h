// Platform QNRS (ULServer 4): each finished specimen becomes one row of test_nu in the
// queue database shangchuan/sctemp.mdb, which the outside uploader sends on. A row
// carries the platform's own key of the sample, read from the platform database that
// shangchuan/LinkDB_read.udl links to (in the table [TestType_CS_QNRS] of pz_set.ini
// names for the test), and the load-time and displacement-time point texts of the
// specimen's curves. Without a key the specimen is not queued: a row with another
// sample's key, or none, would be filed by the platform under the wrong sample.
#pragma once

#include <QString>

#include "main/core/records.h"
#include "main/platforms/dispatcher.h"

// Exports the specimen that ended; leaves the key found in CurSeries.sysPrimaryKey.
// AppError for a refusal (no key, no table) and database failures.
void UploadQNRS(const UploadRequest& request);
// Exports one specimen of a group chosen on the report page (SeriesName, SeriesID,
// sampleID, sampleNo, sCount of the record); curves, time and dates come from the
// stored specimen.
void UploadQNRSAgain(const FSltSeries& record);

// Whether test_nu of the queue database has the column (without regard to case).
bool TestNuHasField(const QString& name);

// How long the export waits for the pictures of the curves to be readable.
struct QnrsPictureWait {
    int attempts = 21;
    int intervalMs = 500;
};
extern QnrsPictureWait QnrsPictureWaiting;
