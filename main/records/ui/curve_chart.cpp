#include "main/records/ui/curve_chart.h"

#include <algorithm>
#include <cmath>
#include <QLocale>
#include <QPainter>
#include <QPen>

#include "main/core/workbench_model.h"

std::vector<int> ThinForDisplay(const std::vector<double>& y, int maxPoints)
{
    const int n = static_cast<int>(y.size());
    std::vector<int> out;
    if (n <= maxPoints || maxPoints < 4) {
        out.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            out[static_cast<size_t>(i)] = i;
        return out;
    }
    const int buckets = maxPoints / 2;
    out.reserve(static_cast<size_t>(maxPoints) + 2);
    for (int b = 0; b < buckets; ++b) {
        const int from = static_cast<int>(static_cast<long long>(n) * b / buckets);
        const int to = static_cast<int>(static_cast<long long>(n) * (b + 1) / buckets);
        int lo = from, hi = from;
        for (int i = from; i < to; ++i) {
            if (y[static_cast<size_t>(i)] < y[static_cast<size_t>(lo)])
                lo = i;
            if (y[static_cast<size_t>(i)] > y[static_cast<size_t>(hi)])
                hi = i;
        }
        out.push_back(std::min(lo, hi));
        if (lo != hi)
            out.push_back(std::max(lo, hi));
    }
    if (out.back() != n - 1)
        out.push_back(n - 1); // the last point is the one the operator watches
    return out;
}

QString FormatReadOut(double v)
{
    QLocale c(QLocale::C);
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    QString s = c.toString(v, 'f', 3);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

namespace {

// Axis labels in the chart's label format, the one the read-out uses: a tenth of an
// odd maximum would otherwise show six significant digits. On a chart too narrow (or
// low) for ten labels side by side, as the query page's beside its lists, the ticks
// are fewer, so that the labels stay apart.
class ReadOutTicker : public QCPAxisTickerFixed {
public:
    explicit ReadOutTicker(QCPAxis* axis) : axis_(axis) {}

protected:
    QString getTickLabel(double tick, const QLocale&, QChar, int) override { return FormatReadOut(tick); }
    double getTickStep(const QCPRange& range) override
    {
        if (range.lower != 0)
            return tickStep();
        // The plot's length as the last layout made it (CurveChart::updateLayout lays a
        // resized chart out again with it).
        const bool across = axis_->orientation() == Qt::Horizontal;
        const double length = across ? axis_->axisRect()->width() : axis_->axisRect()->height();
        const QFontMetricsF fm(axis_->tickLabelFont());
        const auto size = [&](double v) { return across ? fm.horizontalAdvance(FormatReadOut(v)) : fm.height(); };
        // Two characters between labels side by side, half a line between labels one above
        // the other.
        return SpacedTickStep(range.upper, length, size, across ? fm.averageCharWidth() * 2 : fm.height() / 2);
    }

private:
    QCPAxis* axis_;
};

void TenSteps(QCPAxis* axis, double max)
{
    QSharedPointer<QCPAxisTickerFixed> ticker(new ReadOutTicker(axis));
    ticker->setTickStep(RoundTickStep(max));
    ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    axis->setTicker(ticker);
    axis->setRange(0, max > 0 ? max : 1);
}

} // namespace

CurveChart::CurveChart(QWidget* parent) : QCustomPlot(parent)
{
    // A replot draws the plot afresh: the XOR lines are gone with the old picture.
    connect(this, &QCustomPlot::afterReplot, this, [this] {
        pickLines_.clear();
        cursorLine_.reset();
        emit pickLinesWiped();
    });
    curve_ = addGraph();
    curve_->setPen(QPen(Qt::red));
    curve_->setAdaptiveSampling(true);
    marks_ = addGraph();
    marks_->setLineStyle(QCPGraph::lsNone);
    marks_->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, Qt::black, Qt::black, 3));
    aux_ = addGraph();
    QPen dash(Qt::blue);
    dash.setStyle(Qt::DashDotLine);
    aux_->setPen(dash);
    legend->setVisible(false);
    setNotAntialiasedElements(QCP::aeAll); // fast lines, as a live chart needs
    TenSteps(xAxis, 200);
    TenSteps(yAxis, 1000);
    setMouseTracking(true);
}

void CurveChart::updateLayout()
{
    // The ticks are made before the plot's place is laid out, by its length of the last
    // layout: once more where the length changed (a resized chart), so that their
    // spacing fits the length they are drawn at.
    const QRect before = axisRect()->rect();
    QCustomPlot::updateLayout();
    if (axisRect()->rect().size() != before.size())
        QCustomPlot::updateLayout();
}

void CurveChart::SetAxes(const QString& leftTitle, double leftMax, const QString& bottomTitle, double bottomMax)
{
    yAxis->setLabel(leftTitle);
    xAxis->setLabel(bottomTitle);
    SetAxisMaxima(bottomMax, leftMax);
}

void CurveChart::SetAxisMaxima(double xMax, double yMax)
{
    if (xAxis->range().upper != xMax)
        TenSteps(xAxis, xMax);
    if (yAxis->range().upper != yMax)
        TenSteps(yAxis, yMax);
}

void CurveChart::ThinFrom(const LiveChart& c)
{
    // Whole buckets from `consumed_` on become their lowest and highest point.
    const size_t n = c.x.size();
    const size_t b = static_cast<size_t>(bucket_);
    while (consumed_ + b <= n) {
        size_t lo = consumed_, hi = consumed_;
        for (size_t i = consumed_; i < consumed_ + b; ++i) {
            if (c.y[i] < c.y[lo])
                lo = i;
            if (c.y[i] > c.y[hi])
                hi = i;
        }
        shownIdx_.push_back(static_cast<uint32_t>(std::min(lo, hi)));
        if (lo != hi)
            shownIdx_.push_back(static_cast<uint32_t>(std::max(lo, hi)));
        bucketPoints_.push_back(lo != hi ? 2 : 1);
        consumed_ += b;
    }
}

void CurveChart::DoubleBuckets(const LiveChart& c)
{
    // A bucket's lowest and highest point are the lowest and highest of its two
    // halves, which are shown already: the curve itself is not read again, so the
    // work per doubling is that of the points on screen, not of the whole curve.
    std::vector<uint32_t> idx;
    std::vector<uint8_t> points;
    idx.reserve(shownIdx_.size() / 2 + 2);
    points.reserve(bucketPoints_.size() / 2 + 1);
    size_t at = 0;
    for (size_t k = 0; k + 1 < bucketPoints_.size(); k += 2) {
        const size_t count = size_t(bucketPoints_[k]) + bucketPoints_[k + 1];
        size_t lo = at, hi = at;
        for (size_t j = at; j < at + count; ++j) {
            if (c.y[shownIdx_[j]] < c.y[shownIdx_[lo]])
                lo = j;
            if (c.y[shownIdx_[j]] > c.y[shownIdx_[hi]])
                hi = j;
        }
        idx.push_back(shownIdx_[std::min(lo, hi)]);
        if (lo != hi)
            idx.push_back(shownIdx_[std::max(lo, hi)]);
        points.push_back(lo != hi ? 2 : 1);
        at += count;
    }
    // An odd last bucket is half a bucket of the new length: its points are drawn as
    // they are until the bucket is whole.
    if (bucketPoints_.size() % 2)
        consumed_ -= static_cast<size_t>(bucket_);
    shownIdx_.swap(idx);
    bucketPoints_.swap(points);
    bucket_ *= 2;
}

void CurveChart::ShowChart(const LiveChart& c)
{
    if (c.revision == shownRevision_)
        return;
    shownRevision_ = c.revision;
    const size_t n = c.x.size();
    if (n < shownCount_) { // cleared: start over unthinned
        Restart();
        shownRevision_ = c.revision;
    }
    // A long curve shown for the first time is bucketed at once with the length the
    // doublings would reach, in one pass over it.
    if (consumed_ == 0 && shownIdx_.empty() && n > static_cast<size_t>(kChartDisplayPoints))
        while (2 * (n / static_cast<size_t>(bucket_)) > static_cast<size_t>(kChartDisplayPoints))
            bucket_ *= 2;
    ThinFrom(c);
    // Too many points on screen: buckets twice as long; doubling keeps the work per
    // added point constant however long the curve gets.
    while (shownIdx_.size() > static_cast<size_t>(kChartDisplayPoints))
        DoubleBuckets(c);
    // The points of the unfinished bucket are drawn as they are: the newest point is
    // the one the operator watches.
    QVector<double> xs, ys;
    xs.reserve(qsizetype(shownIdx_.size() + n - consumed_));
    ys.reserve(xs.capacity());
    for (uint32_t i : shownIdx_) {
        xs.push_back(c.x[i]);
        ys.push_back(c.y[i]);
    }
    for (size_t i = consumed_; i < n; ++i) {
        xs.push_back(c.x[i]);
        ys.push_back(c.y[i]);
    }
    curve_->setData(xs, ys, true);
    shownCount_ = n;

    marks_->setVisible(c.marksActive);
    marks_->setData(QVector<double>(c.markX.begin(), c.markX.end()), QVector<double>(c.markY.begin(), c.markY.end()));
    for (QCPAbstractItem* it : labels_)
        removeItem(it);
    labels_.clear();
    for (size_t i = 0; c.marksActive && i < c.markX.size() && i < static_cast<size_t>(c.markLabels.size()); ++i) {
        auto* t = new QCPItemText(this);
        t->position->setCoords(c.markX[i], c.markY[i]);
        t->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        t->setPadding(QMargins(0, 0, 0, 9)); // the label stands off its mark
        t->setText(c.markLabels[static_cast<int>(i)]);
        // A mark near an axis (the upper yield right after the elastic rise) keeps its
        // whole label.
        t->setClipToAxisRect(false);
        labels_.push_back(t);
    }
    aux_->setVisible(c.auxActive);
    aux_->setData(QVector<double>(c.auxX.begin(), c.auxX.end()), QVector<double>(c.auxY.begin(), c.auxY.end()));
    for (size_t i = 0; i < lines_.size() && i < c.lines.size(); ++i) {
        const ChartLine& l = c.lines[i];
        lines_[i]->setVisible(l.active);
        lines_[i]->setData(QVector<double>(l.x.begin(), l.x.end()), QVector<double>(l.y.begin(), l.y.end()));
    }
    SetAxisMaxima(c.xMax, c.yMax);
    replot(QCustomPlot::rpQueuedReplot);
}

int CurveChart::ShownPoints() const { return curve_->dataCount(); }

QString CurveChart::ReadOut(const QPoint& pixel, const QString& separator) const
{
    const double x = xAxis->pixelToCoord(pixel.x());
    const double y = yAxis->pixelToCoord(pixel.y());
    return QStringLiteral("x: ") + FormatReadOut(x) + separator + QStringLiteral("y: ") + FormatReadOut(y);
}

QPixmap CurveChart::RenderImage(int width, int height)
{
    return toPixmap(width, height);
}

void CurveChart::mouseMoveEvent(QMouseEvent* e)
{
    QCustomPlot::mouseMoveEvent(e);
    emit readOutChanged(ReadOut(e->pos()));
}

void CurveChart::AddQueryLines()
{
    if (!lines_.empty())
        return;
    QPen dash(Qt::blue);
    dash.setStyle(Qt::DashDotLine);
    for (int i = 3; i <= 7; ++i) {
        QCPGraph* g = addGraph();
        g->setPen(i == 7 ? QPen(Qt::black, 2) : dash);
        g->setVisible(false);
        lines_.push_back(g);
    }
}

void CurveChart::SetCursorLine(std::optional<QLine> line)
{
    if (line == cursorLine_)
        return;
    cursorLine_ = line;
    update(); // blitted again over the buffered plot, no replot
}

void CurveChart::DrawPickLine(int x)
{
    const auto it = std::find(pickLines_.begin(), pickLines_.end(), x);
    if (it != pickLines_.end())
        pickLines_.erase(it);
    else
        pickLines_.push_back(x);
    update(); // the buffered plot is only blitted again, not replotted
}

QRect CurveChart::PlotRect() const
{
    return axisRect()->rect();
}

QPointF CurveChart::ValueAt(const QPoint& pixel) const
{
    return {xAxis->pixelToCoord(pixel.x()), yAxis->pixelToCoord(pixel.y())};
}

QPointF CurveChart::ValueAt(const QPointF& position) const
{
    return {xAxis->pixelToCoord(position.x()), yAxis->pixelToCoord(position.y())};
}

void CurveChart::Restart()
{
    shownRevision_ = ~quint64(0);
    shownCount_ = 0;
    bucket_ = 1;
    consumed_ = 0;
    shownIdx_.clear();
    bucketPoints_.clear();
}

void CurveChart::paintEvent(QPaintEvent* e)
{
    QCustomPlot::paintEvent(e);
    if (pickLines_.empty() && !cursorLine_)
        return;
    QPainter p(this);
    // White in difference mode is white XOR the pixel (255 - c == 255 ^ c), and the
    // raster engine does it on every backing store.
    p.setCompositionMode(QPainter::CompositionMode_Difference);
    p.setPen(QPen(Qt::white, 1, Qt::SolidLine));
    const QRect r = PlotRect();
    for (int x : pickLines_)
        p.drawLine(x, r.top(), x, r.bottom());
    if (cursorLine_)
        p.drawLine(*cursorLine_);
}

ChartRefresher::ChartRefresher(std::vector<CurveChart*> charts, QObject* parent)
    : QObject(parent), charts_(std::move(charts))
{
    // Ten redraws a second at most: the eye follows no faster, and a 2-core machine
    // keeps its time for sampling.
    timer.setInterval(100);
    connect(&timer, &QTimer::timeout, this, &ChartRefresher::Refresh);
}

void ChartRefresher::Refresh()
{
    for (size_t i = 0; i < charts_.size() && i < 4; ++i)
        if (charts_[i])
            charts_[i]->ShowChart(Workbench().Chart(static_cast<int>(i) + 1));
}
