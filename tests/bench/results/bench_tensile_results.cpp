// The tensile results of a 100,000-point steel curve: elastic line, upper yield,
// a rippled plateau, hardening to the maximum and necking to the break.
#include <cmath>
#include <benchmark/benchmark.h>

#include "main/results/generic_tensile.h"

namespace {

// Times CalcTensileValues() on a made-up curve that SteelCurve() builds once, before the timed
// loop. Over an extension of 0 to 16 % the stress reaches 455 at the yield, drops to a plateau
// near 435, climbs to 610 at 12 % and falls to 488 at the end. `points` must be at least 2, since
// the step divides by points - 1.
TensileCurves SteelCurve(int points)
{
    TensileCurves c;
    const double area = 314.16;
    for (int i = 0; i < points; ++i) {
        const double e = 16.0 * i / (points - 1); // extension in %
        double s;
        if (e <= 0.2275)
            s = 2000 * e;
        else if (e <= 0.2675)
            s = 455 - 20 * (e - 0.2275) / 0.04;
        else if (e <= 1.5)
            s = 435 + 4 * std::fabs(std::sin(M_PI * (e - 0.2675) / 0.2));
        else if (e <= 12) {
            const double t = (e - 1.5) / 10.5;
            s = 435 + 175 * (1 - (1 - t) * (1 - t));
        } else {
            const double t = (e - 12) / 4;
            s = 610 * (1 - 0.2 * t * t);
        }
        c.load.push_back({float(s * area), float(i * 0.1)});
        c.stress.push_back({float(s), float(e)});
        c.posi.push_back(float(e * 2));
    }
    return c;
}

void BM_TensileResults100k(benchmark::State& state)
{
    const TensileCurves c = SteelCurve(100000);
    TensileSettings s;
    s.area = 314.16;
    s.parallel = 200;
    s.yield.area = 314.16;
    s.yield.FeStart = 65;
    s.yield.FeEnd = 85;
    for (auto _ : state) {
        // New each round, so no results pile up; DoNotOptimize keeps the call from being dropped.
        ResultList out;
        benchmark::DoNotOptimize(CalcTensileValues(c, s, out));
    }
}
BENCHMARK(BM_TensileResults100k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
