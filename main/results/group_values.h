// The values of a test group worked from the specimens it still has: the latest run of
// every specimen number that is not deleted and finished (as LatestRuns lists them),
// by the group rule of the test code (group_rules.h) or, for axial tension (code 51),
// as the means of its specimens. The same work serves the end of a specimen and a
// specimen deleted on the query page or restored from the recycle bin, so that the
// workbench, the query page, the printed record, the export and an upload read the
// same values.
#pragma once

#include <QString>

class GridModel;

// A group of the current test type: its SeriesID, its own database and the number of
// specimens it was made with.
struct GroupOfValues {
    QString seriesID;
    QString db;
    int count = 0;
};

// True when the test code keeps values of its group (a group rule, or code 51's means).
bool HasGroupValues(int code);

// Writes the group's values into `grid` (the group's parameter rows): each specimen's
// rows afresh from its stored values, the rows of a specimen the group no longer has
// emptied, then the group's values, once every specimen of the group is finished or
// deleted and as many remain as its rule needs (SpecimensNeeded); otherwise the
// group's values are emptied. Reads the type's index and `g.db` and stores nothing but
// the group's values that code 141 keeps as results of its specimen ended last.
void WorkGroupValues(const GroupOfValues& g, GridModel& grid);

// After a specimen of group `seriesID` of the current test type was deleted or
// restored: its values worked again and stored with its parameter rows, and shown on
// the workbench where it is the workbench's group. Nothing for a code without group
// values or a group without its database.
void RenewGroupValues(const QString& seriesID);
