// Stored groups for the tests of the record tools: index rows of the current type and
// the group's own database with parameters, specimens and curve points.
#pragma once

#include <vector>
#include <QString>

struct StoredSpecimen {
    int no = 1;
    int save = 1;
    int del = 0;       // the index's mark (DelTotal)
    int points = 3;    // curve points
    QString id;        // SampleID; a new GUID when empty
    int status = 2;    // the index's: 2 a finished run, 1 one that ended without a result
};

struct StoredGroup {
    QString name;
    QString id;        // SeriesID; a new GUID when empty
    int del = 0;
    int saveTotal = 0; // 0: the highest save of the specimens
    bool file = true;  // with its database file
    std::vector<StoredSpecimen> specimens;
};

// Stores the group (dated a minute after the group stored before) in the installation whose Experiments/ folder is `expPath`, in
// the type folder `dir`; returns its SeriesID. Point i of a specimen has time
// 0.2 × (i + 1) s, load 1000 × no + 10 × i N, position i / 10 mm, extension i / 100 mm.
QString StoreGroup(const QString& expPath, const QString& dir, StoredGroup g);
