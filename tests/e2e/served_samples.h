// What xovsim served, read from its frame log: the samples of the load, position and
// extensometer that each read reply carried ("SAMPLE t= load= posi= extn="), grouped
// by the specimen that was in the machine ("EVENT specimen KIND in"). End-to-end
// tests compare what the program stored with these, not with the specimen model: on a
// loaded machine the program is served fewer samples and a brittle peak may fall
// between two of them.
#pragma once

#include <vector>
#include <QString>

struct ServedSample {
    double t = 0;    // model time, s
    double load = 0; // kN
    double posi = 0; // mm
    double extn = 0; // mm
};

struct ServedSpecimen {
    QString kind;
    std::vector<ServedSample> samples;
    // The largest load served while the specimen was in (kN); 0 without samples.
    double LargestLoad() const;
};

// The specimens of the log in the order they were put in; samples served before the
// first one go to a specimen of kind "".
std::vector<ServedSpecimen> ReadServedSpecimens(const QString& simLog);

// Whether the number `stored` is `value` rounded half up to a multiple of `step`
// (0.01, 0.1, 1, 5, ...). A value that lies within the program's single-precision
// arithmetic of a half step may read either way; nothing else is let through.
bool RoundsTo(const QString& stored, double value, double step);
