/*
 * Turns results given in curve units into marks and auxiliary lines on a workbench chart. A
 * reference made for a chart number holds the sink and the two axis divisors, divides the
 * coordinates by them and passes them on to the workbench model. A reference without a chart drops
 * the calls silently.
 */
#include "main/results/result_chart.h"

#include "main/core/state.h"
#include "main/core/workbench_model.h"
#include "main/testtypes/curve_axes.h"

void ResultChartRef::ClearMarks() const
{
    if (Exists())
        sink->ClearMarks(no);
}

void ResultChartRef::Mark(double x, double y, const QString& label) const
{
    if (Exists())
        sink->AddMark(no, x / xDiv, y / yDiv, label);
}

void ResultChartRef::Aux(std::vector<double> xs, std::vector<double> ys) const
{
    if (!Exists())
        return;
    // The vectors are own copies, so scaling in place leaves the caller's data alone; with xDiv
    // 1000, 25000 becomes 25.
    for (double& x : xs)
        x /= xDiv;
    for (double& y : ys)
        y /= yDiv;
    sink->SetAux(no, std::move(xs), std::move(ys));
}

namespace {

class WorkbenchSink : public ResultChart {
public:
    void ClearMarks(int chartNo) override { Workbench().ClearChartMarks(chartNo); }
    void AddMark(int chartNo, double x, double y, const QString& label) override
    {
        Workbench().AddChartMark(chartNo, x, y, label);
    }
    void SetAux(int chartNo, std::vector<double> xs, std::vector<double> ys) override
    {
        Workbench().SetChartAux(chartNo, std::move(xs), std::move(ys));
    }
};

} // namespace

ResultChart& WorkbenchChartSink()
{
    // One static object outlives the references, which keep only a plain pointer to it.
    static WorkbenchSink sink;
    return sink;
}

ResultChartRef WorkbenchResultChart(int n)
{
    ResultChartRef r;
    if (n < 1)
        return r;
    r.sink = &WorkbenchChartSink();
    r.no = n;
    r.xDiv = ChartAxisDivisor(n, QLatin1Char('B'));
    r.yDiv = ChartAxisDivisor(n, QLatin1Char('L'));
    return r;
}
