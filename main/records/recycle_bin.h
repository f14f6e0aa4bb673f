// The recycle bin of the current test type's group index: what is marked deleted
// (node 0), specimen rows whose group row is gone (node 1) and group rows without any
// specimen row (node 2); restoring marked specimens and removing entries for good.
// Every action names its group by SeriesID: two groups may carry the same number.
#pragma once

#include <vector>
#include <QString>

enum RecycleNode { kRecycleDeleted = 0, kRecycleLostSeries = 1, kRecycleLostData = 2 };

struct RecycleRow {
    QString caption;   // node 0: group number; nodes 1 and 2: SeriesID
    QString seriesID;
    QString sub1, sub2, sub3; // the list's further columns
    QString sampleNo;  // nodes 0 and 1
};

// The rows of a node, from the current type's index.
std::vector<RecycleRow> LoadRecycleRows(int node);

// Node 0: clears the mark on every save of the specimen and on its group; the group's
// values are worked again with the specimen in them (RenewGroupValues).
void RestoreRecycleRow(const RecycleRow& row);

// Removes the row's entries for good. True when they are gone (the row leaves the
// list); false with the reason when the group's database file could not be
// deleted, in which case the index keeps its rows. Database failures throw AppError.
bool PurgeRecycleRow(int node, const RecycleRow& row, QString& error);
