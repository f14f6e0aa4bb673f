// The values of a test group worked from the specimens it still has: the latest run of
// every specimen number that is not deleted and finished (as LatestRuns lists them),
// by the group rule of the test code (group_rules.h) or, for axial tension (code 51),
// as the means of its specimens. The same work serves the end of a specimen and a
// specimen deleted on the query page or restored from the recycle bin, so that the
// workbench, the query page, the printed record, the export and an upload read the
// same values.
#pragma once

#include <optional>
#include <QString>
#include <QStringList>

class GridModel;

// A group of the current test type: its SeriesID, its own database and the number of
// specimens it was made with.
struct GroupOfValues {
    QString seriesID;
    QString db;
    int count = 0;
};

// Group `seriesID` of the current test type as its index keeps it, with the number of
// specimens it was made with; none where the index or its database has no such group.
std::optional<GroupOfValues> StoredGroupOfValues(const QString& seriesID);

// True when the test code keeps values of its group (a group rule, or code 51's means).
bool HasGroupValues(int code);

// Where a group stands for its values, as WorkGroupValues judges it: they stand once
// no specimen is still to be run and as many remain as its rule needs.
struct GroupStanding {
    // A specimen of the group not deleted is still to be run: never run, or its latest
    // run did not finish.
    bool toRun = false;
    int left = 0;   // specimens it has with a finished run, not deleted
    int needed = 0; // as many as its rule needs (SpecimensNeeded; 1 for code 51's means)
    bool Stands() const { return !toRun && left >= needed; }
};

// Where group `g` of the current test type stands; all zero for a code without group
// values. Reads the type's index.
GroupStanding StandingOfGroup(const GroupOfValues& g);

// The names of the group's value rows of the current test type: the representative
// force and strength, the statistics of codes 200 and 201, the means of code 51; none
// for a code without group values.
QStringList GroupValueRows();

// The names of a specimen's stored values its group rule judges: its force and its
// strength (flexural or compressive), as the group's rows "试件n力值" and "试件n强度"
// carry them marked.
QStringList JudgedSpecimenValues();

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
