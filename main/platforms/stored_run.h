// What a re-upload reads of a specimen measured earlier: the run values the end of a
// specimen hands the exporters (start, end, duration, highest load rate, time of the
// last point) belong to the specimen measured last in this run of the program, so a
// specimen chosen on the report page takes them from what was stored with it.
#pragma once

#include <utility>
#include <vector>

#include <QDateTime>
#include <QString>

struct StoredSpecimenRun {
    QDateTime begin;          // SampleInfo.ExpDate: the start of its test
    QDateTime end;            // SampleInfo.EndDate: its end (invalid when never ended)
    double duration = 0;      // s from begin to end (0 without an end)
    double maxLoadRate = 0;   // kN/s, the highest rate of its stored curve
    double lastPointTime = 0; // s, TickCount of its last stored point
};

// The run values of specimen `sampleID` from the group database `groupDb`. A specimen
// without a SampleInfo row or curve keeps the zero values. AppError for a database
// that cannot be read.
StoredSpecimenRun ReadStoredSpecimenRun(const QString& groupDb, const QString& sampleID);

// The highest load rate of a curve in kN/s (loads in N): the rise over every span of
// at least one second between stored points, so that two samples a few milliseconds
// apart do not stand for a rate the machine never ran. A curve shorter than a second
// gives the rate over its whole length.
double HighestLoadRate(const std::vector<std::pair<double, double>>& timeAndLoad);
