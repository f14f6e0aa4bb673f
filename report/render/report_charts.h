// The report's chart components: one curve chart per chartslist entry, named by the
// entry's key, drawn by the page renderer into a cell of any canvas. The charts live
// as long as the program (the preview and the designer share them).
#pragma once

#include <map>
#include <memory>
#include <QColor>
#include <QRect>
#include <QString>

#include "report/model.h"
#include "report/render/page_renderer.h"

class QCustomPlot;
class QCPPainter;

namespace rpt {

// The colour of curve `index` (from 0): the fixed colour table when coloured charts
// are on, black otherwise and from the twelfth curve on.
QColor SeriesColour(int index, bool coloured);

// Axis font sizes of a chart before the print ratios are applied.
struct ChartFonts {
    int yTitle = 9, xTitle = 9, yLabel = 9, xLabel = 9;
};

class ReportCharts {
public:
    // The charts are hidden widgets of their own (no parent): this object alone owns them.
    ReportCharts();
    ~ReportCharts();
    ReportCharts(const ReportCharts&) = delete;
    ReportCharts& operator=(const ReportCharts&) = delete;

    // The chart of that name (any letter case), nullptr when there is none.
    QCustomPlot* chart(const QString& name) const;

    // (Re)creates one chart per chartslist entry from its axis fields, each with
    // `series` line series coloured by SeriesColour; returns the last one, nullptr
    // when the list is empty.
    QCustomPlot* CreateCharts(const ReportModel& m, int series, bool coloured);

    // Sets the axis title sizes the ratios then apply to.
    void setTitleSize(QCustomPlot* plot, int size);
    // Grid lines on; axis fonts = base size × ratio (halves to even). The ratios act
    // on the base sizes, so every page of a job prints at the same sizes.
    void applyRatios(QCustomPlot* plot, const ChartRatios& r);
    // The axis fonts of the charts named in the print copies back to size 9.
    void ResetChart(const EntryList& printCharts);
    // Paints the chart into `rect` of the canvas, laid out at its design size
    // (rect ÷ scale, the renderer's scale from design pixels to the canvas).
    void paint(QCustomPlot* plot, QCPPainter& p, const QRect& rect, double scale) const;

    ChartFonts fonts(QCustomPlot* plot) const;

private:
    // Frees a chart's legend before the chart: its own clean-up takes each curve's item
    // out of the legend by placing all the others again, which for a long group's
    // thousands of curves costs minutes.
    struct FreeChart {
        void operator()(QCustomPlot* plot) const;
    };
    struct Entry {
        std::unique_ptr<QCustomPlot, FreeChart> plot;
        ChartFonts base;
    };
    Entry* find(QCustomPlot* plot);
    std::map<QString, Entry> charts_; // by case-folded name
};

} // namespace rpt
