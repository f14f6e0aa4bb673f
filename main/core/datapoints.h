// Curve points of a run: every stored point is one DataList row of the current
// group's database (TypeDb.Series), written through one prepared insert.
//
// A single InsertDataPoint is its own transaction, so a point is on disk (in the
// database's write-ahead log) when the call returns. A writer that stores many points
// at once opens a DataPointBatch: the points then go in transactions that are
// committed every few hundred points or fractions of a second, whichever comes first,
// so a kill or power cut loses only the last moments of the run, never the file.
#pragma once

#include <QString>
#include <vector>

#include "main/core/app_error.h"
#include "main/core/records.h"

// A curve point that could not be stored (or a batch of them not committed).
// DiskFull: the file system had no room left, or the file could grow no further.
class PointStoreError : public AppError {
public:
    PointStoreError(const QString& text, bool diskFull);
    bool DiskFull() const { return diskFull_; }

private:
    bool diskFull_;
};

// Inserts one point. PointStoreError when the group database cannot be written,
// AppError when it cannot be opened.
void InsertDataPoint(const QString& SampleID, int DataNo, Single TickCount, Single PosiValue, Single LoadValue,
                     Single ExtnValue, Single ExpdValue, Single ExpdValue1, Single ExpdValue2, Single PressValue,
                     Single PressValue1, Single PressValue2);

class DataPointBatch {
public:
    DataPointBatch();
    ~DataPointBatch(); // commits what is left (errors are logged, not thrown)
    DataPointBatch(const DataPointBatch&) = delete;
    DataPointBatch& operator=(const DataPointBatch&) = delete;
    // Commits the points written so far; AppError on failure.
    void Commit();

private:
    bool active_ = true;
};

// Lets go of the prepared insert (before the group database is closed, copied or removed).
void CloseDataPointWriter();

struct DataPoint {
    int DataNo = 0;
    Single TickCount = 0, PosiValue = 0, LoadValue = 0, ExtnValue = 0, ExpdValue = 0, ExpdValue1 = 0,
           ExpdValue2 = 0, PressValue = 0, PressValue1 = 0, PressValue2 = 0;
};
// The committed points of a run in DataNo order. AppError when the database cannot be read.
std::vector<DataPoint> LoadDataPoints(const QString& groupDb, const QString& SampleID);
// The index of the first point of the highest load; -1 without points.
int PeakPoint(const std::vector<DataPoint>& points);
