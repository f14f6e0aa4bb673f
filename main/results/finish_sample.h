// The end of a specimen (FinishSample): the stop and the end state first, for every
// specimen whatever its kind, then the result calculation of its family and code,
// the re-evaluation of the result formulas, the remote-control record and the move
// of the workbench to the next specimen. A calculation failure is reported once
// with the step it happened in and skips the move.
#pragma once

#include <functional>

#include "main/run/run_sink.h"

class TestRun;

struct ResultHooks {
    // Wait window over the main window while the results are computed.
    std::function<void(const QString&)> ShowWait;
    std::function<void(int)> SetWaitProgress;
    std::function<void()> HideWait;
    // Routines of the families and codes that come with later work: compressive and
    // flexural results, axial tensile (51), slip load (54); empty ones compute nothing.
    std::function<void()> CalcCompressive, CalcFlexural, CalcAxialTensile, CalcSlipLoad;
    // Writes the stored results into the remote-control record; empty: the stored
    // forces and strengths go to the program's record when it serves one.
    std::function<void()> WriteRemoteRecord;
};

class ResultsEndOfSpecimen : public EndOfSpecimen {
public:
    ResultHooks Hooks;
    void FinishSample() override;

private:
    void CalculateFamily();
    void MoveToNextSpecimen();
    StoreEndState endState_;
};

// Installs the dispatcher as the test run's end of specimen (it lives as long as
// the run's owner keeps it).
void WireResults(TestRun& run, ResultsEndOfSpecimen& end);
