// Workbench charts: appending 100,000 points to each of the four charts as the sampling
// does, and one full redraw of a 100,000-point curve offscreen (goal: at most 50 ms on
// a 2-core machine).
#include <benchmark/benchmark.h>

#include <cmath>
#include <QApplication>

#include "main/core/workbench_model.h"
#include "main/records/ui/curve_chart.h"

namespace {

constexpr int kPoints = 100000;

// The sampling rate is 10 samples a second and the refresher redraws at most ten times
// a second, so a redraw follows every sample.
void BM_AppendToFourCharts(benchmark::State& state)
{
    std::vector<std::unique_ptr<CurveChart>> charts;
    for (int i = 0; i < 4; ++i) {
        charts.push_back(std::make_unique<CurveChart>());
        charts.back()->resize(800, 500);
    }
    ChartRefresher refresher({charts[0].get(), charts[1].get(), charts[2].get(), charts[3].get()});
    const int redrawEvery = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Workbench().ClearCharts();
        for (int i = 0; i < kPoints; ++i) {
            const double t = i * 0.1;
            for (int n = 1; n <= 4; ++n)
                Workbench().AddChartPoint(n, t, 100 * std::sin(t / 50) + n);
            if (i % redrawEvery == 0)
                refresher.Refresh();
        }
        refresher.Refresh();
        for (auto& c : charts)
            c->replot();
    }
    state.SetItemsProcessed(state.iterations() * kPoints * 4);
}
BENCHMARK(BM_AppendToFourCharts)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FullRedraw100k(benchmark::State& state)
{
    WorkbenchModel& m = Workbench();
    m.ClearChart(1);
    for (int i = 0; i < kPoints; ++i)
        m.AddChartPoint(1, i * 0.01, 500 * std::sin(i / 3000.0) + (i % 13));
    for (auto _ : state) {
        state.PauseTiming();
        CurveChart chart; // nothing shown yet: the whole curve is thinned and drawn
        chart.resize(800, 500);
        state.ResumeTiming();
        chart.ShowChart(m.Chart(1));
        // The redraw as the screen gets it: the curve drawn into the chart's buffer.
        chart.replot(QCustomPlot::rpImmediateRefresh);
    }
}
BENCHMARK(BM_FullRedraw100k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
