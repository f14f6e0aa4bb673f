// Where the result calculation draws what it found: the marks ("Fm", "FeH", "FeL")
// on a chart's marks series and the proof-strength line on its auxiliary series.
// The calculation knows a chart only by its number and this small sink, so it runs
// without windows; the program's sink writes into the workbench model, whose charts
// the window layer shows.
#pragma once

#include <vector>
#include <QString>

class ResultChart {
public:
    virtual ~ResultChart() = default;
    // Chart numbers are 1 to 4; coordinates are in the chart's plotted units.
    virtual void ClearMarks(int chartNo) = 0;
    virtual void AddMark(int chartNo, double x, double y, const QString& label) = 0;
    // Replaces the auxiliary line.
    virtual void SetAux(int chartNo, std::vector<double> xs, std::vector<double> ys) = 0;
};

// A chart to draw on, or none (no sink, or a number below 1: the test type has no
// chart of that kind). Values are given in curve units (N, s, MPa, %) and divided by
// the chart's axis divisors, the way the run plots its curve, so a mark sits on it.
struct ResultChartRef {
    ResultChart* sink = nullptr;
    int no = -1;
    double xDiv = 1, yDiv = 1;

    bool Exists() const { return sink != nullptr && no >= 1; }
    void ClearMarks() const;
    void Mark(double x, double y, const QString& label) const;
    void Aux(std::vector<double> xs, std::vector<double> ys) const;
};

// The program's sink: the workbench model's charts.
ResultChart& WorkbenchChartSink();
// Workbench chart n with the divisors of its axes in ChartAxisList ("CTn_Bratio",
// "CTn_Lratio"; a missing, empty or zero divisor counts as 1); none when n < 1.
ResultChartRef WorkbenchResultChart(int n);
