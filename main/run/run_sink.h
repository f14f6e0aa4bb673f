// Where a running specimen leaves its traces: the stored curve points, the phase
// changes, the live chart points and the highlighted control step. The program
// stores points in the group database and plots on the workbench model; tests
// record them.
#pragma once

#include "main/core/records.h"

struct RunPoint {
    int DataNo = 0;
    Single TickCount = 0, PosiValue = 0, LoadValue = 0, ExtnValue = 0, ExpdValue = 0, PressValue = 0;
};

class RunSink {
public:
    virtual ~RunSink() = default;
    // One DataList row of the current specimen; PointStoreError when it cannot be stored.
    virtual void StorePoint(const RunPoint& p) = 0;
    virtual void PhaseChanged(int runState) = 0;
    // A point of workbench chart n (1 to 4).
    virtual void ChartPoint(int n, double x, double y) = 0;
    // The control step shown active (CP_one .. CP_three): 1 to 3, 0 none.
    virtual void HighlightStep(int step) = 0;
};

// The program's sink: points through the curve-point writer into the current group
// database, chart points onto the workbench model.
class StoringRunSink : public RunSink {
public:
    void StorePoint(const RunPoint& p) override;
    void PhaseChanged(int) override {}
    void ChartPoint(int n, double x, double y) override;
    void HighlightStep(int step) override;
};

// The end of a specimen that reached its break: the result calculation hooks in
// here. The default stores the end state and queues the stop.
class EndOfSpecimen {
public:
    virtual ~EndOfSpecimen() = default;
    virtual void FinishSample() = 0;
};

// The command word that stops the machine at a specimen's end: 603 up to test code
// 60, else 121.
int EndOfSpecimenStopWord();

class StoreEndState : public EndOfSpecimen {
public:
    // Queues the stop (EndOfSpecimenStopWord) and stores the end state of
    // the specimen and its group (SaveSampleEnd).
    void FinishSample() override;
};

// 1 + the highest save count of all runs of the current group in the type's index
// database; 1 when the group has none.
int GetNextSaveTotal();
// Status 2 and the save count for the group, and for the current specimen also its
// maximum load in kN (rounded by the rule of "最大力" for its shape) and end date,
// in the index database and in the group database. AppError on a database fault.
void SaveSampleEnd();
