// Speed of the VLQP queue (goals on a 2-core machine): the export of one tensile
// specimen with a 10,000-point curve (curve text, picture, row) at most 100 ms; 1,000
// rows appended to the queue table at most 5 s. Each prints its median and the goal.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "main/core/dm_xov.h"
#include "main/core/exptype.h"
#include "main/core/startup_settings.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/upload_settings.h"
#include "main/platforms/ui/exporters_vlqp.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "platform/system.h"
#include "support/starter_home.h"
#include "tests/bench/vlqp/vlqp_bench_home.h"
#include "tests/bench/widgets_bench_main.h"

namespace {

void Export(const QString& id, int n)
{
    CurSeries.SampleID = id;
    CurSeries.SampleIndex = n;
    UploadS1Tensile();
}

void BM_ExportOneSpecimenOf10000Points(benchmark::State& state)
{
    VlqpBenchHome inst(1, 10000);
    std::vector<double> ms;
    for (auto _ : state) {
        const qint64 t0 = plat::TickMs();
        Export(inst.ids[0], 1);
        ms.push_back(double(plat::TickMs() - t0));
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["goal_ms"] = 100;
}
BENCHMARK(BM_ExportOneSpecimenOf10000Points)->Unit(benchmark::kMillisecond)->Iterations(15);

// 1,000 specimens of a few points each, one row each, into a queue that grows by them.
void BM_Append1000QueueRows(benchmark::State& state)
{
    VlqpBenchHome inst(1000, 20);
    for (auto _ : state) {
        for (int n = 1; n <= 1000; ++n)
            Export(inst.ids[n - 1], n);
    }
    state.counters["goal_s"] = 5;
}
BENCHMARK(BM_Append1000QueueRows)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
