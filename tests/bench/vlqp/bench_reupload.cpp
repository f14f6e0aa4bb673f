// Speed of "补传" on platform 1 (goal on a 2-core machine): a stored group of 100
// tensile specimens, each with a 10,000-point curve, exported again (each row edited
// with its picture, then the group released) in at most 10 s. It prints the time of
// each run and the goal.
#include <benchmark/benchmark.h>


#include "tests/bench/vlqp/vlqp_bench_home.h"
#include "main/core/prompt.h"
#include "main/core/scripted_prompt.h"
#include "main/platforms/dispatcher.h"
#include "main/platforms/ui/exporters_vlqp.h"
#include "main/platforms/ui/reupload.h"
#include "tests/bench/widgets_bench_main.h"

namespace {

void BM_Reupload100SpecimensOf10000Points(benchmark::State& state)
{
    VlqpBenchHome inst(100, 10000);
    UploadFlag = 1;
    // The runs' rows the re-upload edits.
    for (int n = 1; n <= 100; ++n) {
        CurSeries.SampleID = inst.ids[n - 1];
        CurSeries.SampleIndex = n;
        UploadS1Tensile();
    }
    ScriptedPrompt prompt;
    PromptScope scope(&prompt);
    double seconds = 0;
    for (auto _ : state) {
        prompt.AnswerBox(6);
        const qint64 t0 = plat::TickMs();
        ReuploadGroup(CurSeries.SeriesID, CurSeries.SeriesName, true);
        seconds = double(plat::TickMs() - t0) / 1000;
        if (!prompt.ShownTexts().last().contains(QStringLiteral("导出完成")))
            state.SkipWithError("the re-upload did not finish");
        prompt.ClearShown();
    }
    state.counters["last_s"] = seconds;
    state.counters["goal_s"] = 10;
}
BENCHMARK(BM_Reupload100SpecimensOf10000Points)->Unit(benchmark::kSecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
