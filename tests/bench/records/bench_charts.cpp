// Workbench charts: appending 100,000 points to each of the four charts as the sampling
// does, and one full redraw of a 100,000-point curve offscreen (goal: at most 50 ms on
// a 2-core machine).
//
// Then the full redraw against a bare QCustomPlot with the same pens and the same
// 100,000 points (its own adaptive sampling), five rounds each, alternating, quiet and
// with every processor loaded (goal: at most 1.2 times the bare chart, at most 50 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <QApplication>

#include "bench/anchor_bench.h"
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

// ---------------------------------------------------------------- against a bare chart

double Ms(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

void FillCurve()
{
    WorkbenchModel& m = Workbench();
    m.ClearChart(1);
    m.SetChartMaxima(1, 1000, 1200);
    for (int i = 0; i < kPoints; ++i)
        m.AddChartPoint(1, i * 0.01, 500 * std::sin(i / 3000.0) + (i % 13));
}

// A fresh chart shows the whole curve and draws it into its buffer (median of 5).
double ProductRedrawMs()
{
    std::vector<double> t;
    for (int r = 0; r < 5; ++r) {
        CurveChart chart;
        chart.resize(800, 500);
        const auto t0 = std::chrono::steady_clock::now();
        chart.ShowChart(Workbench().Chart(1));
        chart.replot(QCustomPlot::rpImmediateRefresh);
        t.push_back(Ms(t0));
    }
    return bench::Median(t);
}

// QCustomPlot as it comes, with the chart layer's pens, series and axes: the red
// curve with adaptive sampling, the empty marks and auxiliary series, no antialiasing.
double AnchorRedrawMs()
{
    const LiveChart& c = Workbench().Chart(1);
    const QVector<double> xs(c.x.begin(), c.x.end()), ys(c.y.begin(), c.y.end());
    std::vector<double> t;
    for (int r = 0; r < 5; ++r) {
        QCustomPlot plot;
        plot.resize(800, 500);
        QCPGraph* curve = plot.addGraph();
        curve->setPen(QPen(Qt::red));
        curve->setAdaptiveSampling(true);
        QCPGraph* marks = plot.addGraph();
        marks->setLineStyle(QCPGraph::lsNone);
        marks->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, Qt::black, Qt::black, 3));
        QPen dash(Qt::blue);
        dash.setStyle(Qt::DashDotLine);
        plot.addGraph()->setPen(dash);
        plot.legend->setVisible(false);
        plot.setNotAntialiasedElements(QCP::aeAll);
        plot.xAxis->setRange(0, 1000);
        plot.yAxis->setRange(0, 1200);
        const auto t0 = std::chrono::steady_clock::now();
        curve->setData(xs, ys, true);
        plot.replot(QCustomPlot::rpImmediateRefresh);
        t.push_back(Ms(t0));
    }
    return bench::Median(t);
}

void CompareWithBareChart(bool loaded)
{
    std::unique_ptr<bench::CpuLoad> load;
    if (loaded)
        load = std::make_unique<bench::CpuLoad>();
    // The first charts of a process draw slowly (fonts, caches): one round of each first.
    ProductRedrawMs();
    AnchorRedrawMs();
    bench::Print(std::string("100,000-point redraw") + (loaded ? ", loaded" : ", quiet"), "ms",
                 bench::Alternate(5, ProductRedrawMs, AnchorRedrawMs), "<= 1.2, <= 50 ms");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    FillCurve();
    CompareWithBareChart(false);
    CompareWithBareChart(true);
    return 0;
}
