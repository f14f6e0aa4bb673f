// Steel bars back to back through the remote-control record (tests/e2e/remote_soak.h):
// prints each bar and, as counters, the memory growth from the fifth bar to the last
// and the display ticks. A benchmark prints; it asserts nothing.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <QJsonDocument>
#include <QJsonObject>

#include "e2e/remote_soak.h"
#include "main/core/ui/shell_fixture.h"

namespace {

void BM_RemoteSoak(benchmark::State& state)
{
    ShellApp();
    const int bars = std::max(10, qEnvironmentVariableIntValue("SOAK_BARS") ? qEnvironmentVariableIntValue("SOAK_BARS") : 60);
    SoakPace pace;
    if (qgetenv("SOAK_PACE") == "day") {
        pace.stepForce = 2;
        pace.stepYield = 10;
        pace.stepHarden = 30;
    }
    for (auto _ : state) {
        RemoteSoak soak;
        QString error;
        if (!soak.Start(bars, pace, error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        const SoakOutcome out = soak.Run(bars);
        double tickMean = 0, tickMax = 0;
        for (const SoakSpecimen& s : out.specimens) {
            const QJsonObject r = QJsonDocument::fromJson(s.result.toUtf8()).object();
            std::printf("bar %3d  %5.1f s  Fm %s kN (served %.2f)  RSS %6.1f MB (SQLite %4.1f)  ticks %5.1f ms (max %4.0f)\n",
                        s.n, s.seconds, r.value("Fm").toString().toUtf8().constData(), s.served, s.rssMB, s.sqliteMB,
                        s.tickMeanMs, s.tickMaxMs);
            tickMean += s.tickMeanMs;
            tickMax = std::max(tickMax, s.tickMaxMs);
        }
        const int done = int(out.specimens.size());
        if (!out.stall.isEmpty())
            std::printf("stalled: %s\n", out.stall.toUtf8().constData());
        std::printf("stored %d of %d bars\n", soak.StoredResults(), bars);
        state.counters["bars"] = done;
        state.counters["stored"] = soak.StoredResults();
        if (done > 5) {
            state.counters["rss_first_MB"] = out.specimens[4].rssMB;
            state.counters["rss_growth_MB"] = out.specimens.back().rssMB - out.specimens[4].rssMB;
            state.counters["rss_per_bar_kB"] =
                (out.specimens.back().rssMB - out.specimens[4].rssMB) * 1024 / double(done - 5);
            // What is left of the growth once SQLite's page caches are taken out.
            state.counters["rss_less_sqlite_growth_MB"] = (out.specimens.back().rssMB - out.specimens.back().sqliteMB)
                - (out.specimens[4].rssMB - out.specimens[4].sqliteMB);
        }
        state.counters["tick_mean_ms"] = done ? tickMean / done : 0;
        state.counters["tick_max_ms"] = tickMax;
        soak.bench.Stop();
    }
}
BENCHMARK(BM_RemoteSoak)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
