// The chart layer: every curve chart of the program (workbench, calibration, report,
// chart images) is a CurveChart, a QCustomPlot with the series layout the charts share
// (0 the curve, red; 1 the marks, black circles with labels; 2 an auxiliary line, blue
// dash-dot). It shows a LiveChart of the workbench model, renders offscreen and to an
// image, and gives the coordinate read-out. A long curve is thinned for the display
// only; the model keeps every point.
#pragma once

#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QLine>
#include <QTimer>
#include <cstdint>
#include <optional>
#include <vector>

#include <qcustomplot.h>

#include "main/core/chart_ticks.h"

struct LiveChart;

// At most this many points of a curve are drawn; beyond it each bucket of the curve is
// drawn by its lowest and highest point, in their order, so peaks stay visible.
inline constexpr int kChartDisplayPoints = 4000;

// Indexes of the points that stand for a curve of `count` points in the display.
std::vector<int> ThinForDisplay(const std::vector<double>& y, int maxPoints = kChartDisplayPoints);
// A read-out number: thousands separators, at most three decimals ("#,##0.###").
QString FormatReadOut(double v);

class CurveChart : public QCustomPlot {
    Q_OBJECT
public:
    explicit CurveChart(QWidget* parent = nullptr);

    // Axis titles and maxima (minimum 0, ticks at round values: RoundTickStep).
    void SetAxes(const QString& leftTitle, double leftMax, const QString& bottomTitle, double bottomMax);
    void SetAxisMaxima(double xMax, double yMax);
    // Shows the chart data: the curve (thinned when long), the marks and the auxiliary
    // line, the axis maxima; then redraws. Only what changed since the last call is
    // redone (the model's revision).
    void ShowChart(const LiveChart& c);
    // "x: ...; y: ..." for a point of the widget, in axis units.
    QString ReadOut(const QPoint& pixel, const QString& separator = QStringLiteral("; ")) const;
    // Offscreen image of the chart.
    QPixmap RenderImage(int width, int height);

    int ShownPoints() const;

    // Pick lines: vertical lines at pixel columns drawn over the chart in XOR with a
    // white pen, so drawing one twice removes it. The chart is not replotted for them;
    // a replot wipes them all (and emits pickLinesWiped).
    void DrawPickLine(int x);
    const std::vector<int>& PickLines() const { return pickLines_; }
    // The plotting rectangle of the curve's axes, in widget pixels.
    QRect PlotRect() const;
    // The chart values under a pixel (cursor values of the curve's axes).
    QPointF ValueAt(const QPoint& pixel) const;
    QPointF ValueAt(const QPointF& position) const;
    // The cursor line of a pick: one line over the chart, drawn in XOR like the pick
    // lines and following the mouse; none removes it. A replot wipes it too.
    void SetCursorLine(std::optional<QLine> line);
    const std::optional<QLine>& CursorLine() const { return cursorLine_; }
    // The query charts' further series: 3 to 6 auxiliary lines (blue, dash-dot) and 7
    // the highlight line (black, width 2), shown from LiveChart::lines.
    void AddQueryLines();
    // The next ShowChart draws a new curve from its start (a stored curve shown in
    // place of another), not the continuation of the one shown.
    void Restart();

signals:
    void readOutChanged(const QString& text);
    void pickLinesWiped();

protected:
    void updateLayout() override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QCPGraph* curve_;
    QCPGraph* marks_;
    QCPGraph* aux_;
    quint64 shownRevision_ = ~quint64(0);
    size_t shownCount_ = 0;
    // Display thinning: buckets of `bucket_` model points, the first `consumed_` of
    // which stand on screen as each bucket's lowest and highest point (their model
    // indexes in shownIdx_, one or two for each bucket in bucketPoints_).
    void ThinFrom(const LiveChart& c);
    void DoubleBuckets(const LiveChart& c);
    int bucket_ = 1;
    size_t consumed_ = 0;
    std::vector<uint32_t> shownIdx_;
    std::vector<uint8_t> bucketPoints_;
    std::vector<QCPAbstractItem*> labels_;
    std::vector<int> pickLines_;
    std::optional<QLine> cursorLine_;
    std::vector<QCPGraph*> lines_; // series 3 to 7 when the chart has them
};

// Redraws a set of charts from the workbench model at most ten times a second, and only
// those whose data changed.
class ChartRefresher : public QObject {
    Q_OBJECT
public:
    ChartRefresher(std::vector<CurveChart*> charts, QObject* parent = nullptr);
    void Refresh(); // one pass now
    QTimer timer;

private:
    std::vector<CurveChart*> charts_;
};
