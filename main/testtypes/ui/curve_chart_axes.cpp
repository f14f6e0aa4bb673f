/*
 * Puts the current type's titles, ranges and sheet captions on the workbench's curve charts.
 * CurveAxesFromList supplies one record per chart; each is matched to a plot by its number,
 * applied to both axes and redrawn, and a record whose plot is not found is skipped.
 */
#include "main/testtypes/ui/curve_chart_axes.h"

#include <qcustomplot.h>
#include <QTabWidget>

#include "main/testtypes/curve_axes.h"

namespace {

QCustomPlot* FindChart(QWidget* root, int n)
{
    const QString name = QStringLiteral("CT_test") + QString::number(n);
    for (QCustomPlot* p : root->findChildren<QCustomPlot*>())
        if (p->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return p;
    return nullptr;
}

void SetAxis(QCPAxis* axis, const QString& title, double max)
{
    axis->setLabel(title);
    axis->setRange(0, max);
    // Ten steps from 0 to the maximum.
    QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
    // A maximum of 200 gives ticks every 20. A maximum of 0 or less falls back to 1, because the
    // tick step must be positive.
    ticker->setTickStep(max > 0 ? max / 10 : 1);
    ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    axis->setTicker(ticker);
}

} // namespace

void ApplyCurveAxes(QWidget* root)
{
    if (!root)
        return;
    for (const ChartAxes& a : CurveAxesFromList()) {
        QCustomPlot* plot = FindChart(root, a.chart);
        if (!plot)
            continue;
        SetAxis(plot->yAxis, a.leftTitle, a.leftMax);
        SetAxis(plot->xAxis, a.bottomTitle, a.bottomMax);
        plot->replot();
        // The sheet is the page of the tab control that holds the chart.
        for (QWidget* w = plot; w && w->parentWidget(); w = w->parentWidget()) {
            // QTabWidget keeps its pages in an inner stacked widget, so it is the page's
            // grandparent. Climbing from the plot, the innermost tab control wins.
            if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget())) {
                const int i = tabs->indexOf(w);
                if (i >= 0) {
                    tabs->setTabText(i, a.sheetCaption);
                    break;
                }
            }
        }
    }
}
