// The end of a specimen (FinishSample): the stop and the end state first, for every
// specimen whatever its kind, then the result calculation of its family and code,
// the re-evaluation of the result formulas, the upload to the laboratory platform and
// the move of the workbench to the next specimen. A calculation failure is reported once
// with the step it happened in and skips the move.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "main/run/run_sink.h"
#include "main/run/sample_watch.h"
#include "main/core/hook.h"

class TestRun;

struct ResultHooks {
    // Wait window over the main window while the results are computed.
    Hook<void(const QString&)> ShowWait{"ResultHooks.ShowWait"};
    Hook<void(int)> SetWaitProgress{"ResultHooks.SetWaitProgress"};
    Hook<void()> HideWait{"ResultHooks.HideWait"};
    // The run's clock (ms), on which the test start took its tick.
    Hook<uint64_t()> TickMs{"ResultHooks.TickMs"};
    // The run's sampling and tare timers off and its buttons idle: no sample belongs
    // to a specimen that ended, also while a question of its end is open (a box runs
    // its own message loop and the timers with it).
    Hook<void()> IdleRun{"ResultHooks.IdleRun"};
    // Routines of the families and codes that come with later work: compressive and
    // flexural results, axial tensile (51), slip load (54); empty ones compute nothing.
    Hook<void()> CalcCompressive{"ResultHooks.CalcCompressive"};
    Hook<void()> CalcFlexural{"ResultHooks.CalcFlexural"};
    Hook<void()> CalcAxialTensile{"ResultHooks.CalcAxialTensile"};
    Hook<void()> CalcSlipLoad{"ResultHooks.CalcSlipLoad"};
    // The after-break input dialog of a tensile specimen, shown modally (only asked
    // for with the laboratory exchange on, see after_break.h).
    Hook<void()> AfterBreakInput{"ResultHooks.AfterBreakInput"};
    // The upload of the specimen to the laboratory platform (asked only with the
    // exchange on, once its results are stored); false keeps the specimen current
    // instead of moving on to the next one.
    Hook<bool()> UploadSpecimen{"ResultHooks.UploadSpecimen"};
    // The holes in the samples of the specimen that ends, and its end without a result
    // when one of its results would be read at the edge of one (`what`: that result).
    Hook<std::vector<SampleHole>()> SampleHoles{"ResultHooks.SampleHoles"};
    Hook<void(const SampleHole& hole, const QString& what)> ResultAtHole{"ResultHooks.ResultAtHole"};
    // The values the specimen read at the crossing of a set load, extension or
    // displacement while it ran (unbound: none).
    Hook<std::vector<CrossingRead>()> CrossingReads{"ResultHooks.CrossingReads"};
};

class ResultsEndOfSpecimen : public EndOfSpecimen {
public:
    ResultHooks Hooks;
    void FinishSample() override;
    // The workbench's selection moves to the next specimen to test.
    void MoveToNextSpecimen();
    // Result routines of single compressive test codes (metal compression 150 and 151,
    // constant load 152 to 154): they replace the family's calculation.
    std::map<int, std::function<void()>> CodeResults;

private:
    // A result of the specimen would be read at the edge of a hole in its samples: it
    // ends without a result (ResultAtHole). False: every result stands on measured points.
    bool EndedAtHole();
    void CalculateFamily();
    // The KRTM writer's context of a compressive or flexural specimen: the group's age
    // and size texts and the kind word.
    void TakeKrtmContext(const QString& kindWord);
    StoreEndState endState_;
};

// Installs the dispatcher as the test run's end of specimen (it lives as long as
// the run's owner keeps it).
void WireResults(TestRun& run, ResultsEndOfSpecimen& end);
