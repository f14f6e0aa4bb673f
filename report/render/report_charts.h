// The report's chart components: one curve chart per chartslist entry, named by the
// entry's key, drawn by the page renderer into a cell of any canvas. The charts live
// as long as the program (the preview and the designer share them).
#pragma once

#include <map>
#include <memory>
#include <QColor>
#include <QPen>
#include <QRect>
#include <QString>

#include "report/model.h"
#include "report/render/page_renderer.h"

class QCustomPlot;
class QCPPainter;

namespace rpt {

// The colour of curve `index` (from 0): the fixed colour table, again from its start
// after its last colour, when coloured charts are on; black otherwise.
QColor SeriesColour(int index, bool coloured);
// The pen of curve `index`: its colour, and once the colours are used up a line style
// of its own (dashes, dots, then a heavier line), so that no two of the first 110
// curves look alike. Black and solid when coloured charts are off.
QPen SeriesPen(int index, bool coloured);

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
    void paint(QCustomPlot* plot, QCPPainter& p, const QRect& rect, double scale);

    ChartFonts fonts(QCustomPlot* plot) const;

private:
    struct Entry {
        std::unique_ptr<QCustomPlot> plot;
        ChartFonts base;
        int series = 0; // the curves of the specimens, graphs 0 … series - 1
    };
    // The legend rebuilt for one drawing at `size`: in a column of the chart beside the
    // plot, never over the curves or beyond the chart; a smaller type and more columns
    // for a long group, and the specimens no column can take counted on its last line.
    // It holds no more items than it shows, so a group of thousands costs no more than a
    // few.
    void fitLegend(Entry& e, const QSize& size) const;
    Entry* find(QCustomPlot* plot);
    std::map<QString, Entry> charts_; // by case-folded name
};

} // namespace rpt
