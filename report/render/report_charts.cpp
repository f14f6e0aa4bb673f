// The report's chart components.
#include "report/render/report_charts.h"

#include <cmath>
#include <QPaintDevice>
#include <QWidget>
#include <qcustomplot.h>

#include "report/render/report_fonts.h"

namespace rpt {

namespace {

int RoundEven(double v)
{
    return int(std::nearbyint(v)); // the default rounding mode: halves to even
}

double Number(const QString& f)
{
    bool ok = false;
    const double v = f.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

void SetSize(QFont& f, int pt)
{
    if (pt > 0)
        f.setPointSize(pt);
}

// A font in device pixels for the canvas: the chart measures its text with the same
// metrics it draws with, so labels keep their size and place on any resolution.
QFont OnDevice(QFont f, double dpi)
{
    const double pt = f.pointSizeF();
    if (pt > 0)
        f.setPixelSize(std::max(1, int(std::lround(pt * dpi / 72.0))));
    return f;
}

} // namespace

QColor SeriesColour(int index, bool coloured)
{
    static const QColor table[] = {QColor(255, 0, 0),   QColor(0, 128, 0),   QColor(0, 0, 255),    QColor(255, 0, 255),
                                   QColor(0, 255, 255), QColor(128, 0, 128), QColor(0, 0, 128),    QColor(255, 255, 0),
                                   QColor(128, 0, 0),   QColor(0, 128, 128), QColor(166, 202, 240)};
    if (!coloured || index < 0 || index >= int(std::size(table)))
        return Qt::black;
    return table[index];
}

ReportCharts::ReportCharts() = default;

ReportCharts::~ReportCharts() = default;

void ReportCharts::FreeChart::operator()(QCustomPlot* plot) const
{
    if (!plot)
        return;
    // Each item freed leaves its cell empty without the others moving; the empty rows
    // then go at once.
    for (int i = plot->legend->elementCount() - 1; i >= 0; --i)
        delete plot->legend->item(i);
    plot->legend->simplify();
    delete plot;
}

QCustomPlot* ReportCharts::chart(const QString& name) const
{
    const auto it = charts_.find(name.trimmed().toCaseFolded());
    return it == charts_.end() ? nullptr : it->second.plot.get();
}

ReportCharts::Entry* ReportCharts::find(QCustomPlot* plot)
{
    for (auto& [k, e] : charts_)
        if (e.plot.get() == plot)
            return &e;
    return nullptr;
}

ChartFonts ReportCharts::fonts(QCustomPlot* plot) const
{
    ChartFonts f;
    if (!plot)
        return f;
    f.yTitle = plot->yAxis->labelFont().pointSize();
    f.xTitle = plot->xAxis->labelFont().pointSize();
    f.yLabel = plot->yAxis->tickLabelFont().pointSize();
    f.xLabel = plot->xAxis->tickLabelFont().pointSize();
    return f;
}

QCustomPlot* ReportCharts::CreateCharts(const ReportModel& m, int series, bool coloured)
{
    if (m.chartslist.empty())
        return nullptr;
    QCustomPlot* last = nullptr;
    for (int i = 0; i < m.chartslist.size(); ++i) {
        const QString key = m.chartslist.name(i).trimmed();
        const QStringList f = splitStr(m.chartslist.value(i));
        charts_.erase(key.toCaseFolded());
        std::unique_ptr<QCustomPlot, FreeChart> plot(new QCustomPlot);
        plot->setObjectName(key);
        plot->hide();
        const QString g = getIdxFromNameStr(key, 1, u'_');
        bool ok = false;
        const int gid = g.toInt(&ok);
        const Fcell cell = ok ? m.getCell(gid, getIdxFromNameStr(key, 2, u'_')) : Fcell{};
        if (cell.gid > 0)
            plot->resize(std::max(1, cell.ex - cell.sx - 6), std::max(1, cell.ey - cell.sy - 6));
        plot->setBackground(Qt::white);
        plot->legend->setFont(ReportFont(plot->legend->font(), QString()));
        for (QCPAxis* a : {plot->xAxis, plot->yAxis}) {
            a->grid()->setVisible(false);
            QFont title = a->labelFont(), labels = a->tickLabelFont();
            SetSize(title, 9);
            SetSize(labels, 9);
            a->setLabelFont(title);
            a->setTickLabelFont(labels);
        }
        const auto axis = [&f](QCPAxis* a, int font, int title, int max, int min) {
            a->setLabelFont(ReportFont(a->labelFont(), f.value(font)));
            a->setTickLabelFont(ReportFont(a->tickLabelFont(), f.value(font)));
            a->setLabel(f.value(title));
            a->setRange(Number(f.value(min)), Number(f.value(max)));
        };
        axis(plot->yAxis, 1, 2, 3, 4);
        axis(plot->xAxis, 6, 7, 8, 9);
        // Each curve's legend item is put in its row directly: the chart's own adding
        // looks through every item already there, which costs the square of a long
        // group's specimens. The last row first, so that the legend's grid grows once.
        plot->setAutoAddPlottableToLegend(false);
        const bool legend = series >= 2 && coloured;
        for (int k = 0; k < series; ++k) {
            QCPGraph* gr = plot->addGraph();
            gr->setName(QStringLiteral("试件%1").arg(k + 1));
            gr->setPen(QPen(SeriesColour(k, coloured)));
        }
        for (int k = series - 1; k >= 0; --k) {
            auto* item = new QCPPlottableLegendItem(plot->legend, plot->graph(k));
            if (legend)
                item->setTextColor(SeriesColour(k, coloured));
            plot->legend->addElement(k, 0, item);
        }
        plot->legend->setVisible(legend);
        if (legend) {
            plot->legend->insertRow(0);
            auto* title = new QCPTextElement(plot.get(), QStringLiteral("试件颜色"));
            title->setObjectName(QStringLiteral("legendTitle"));
            title->setFont(plot->legend->font());
            title->setLayer(plot->legend->layer()); // above the legend's white box
            plot->legend->addElement(0, 0, title);
        }
        last = plot.get();
        charts_[key.toCaseFolded()] = Entry{std::move(plot), ChartFonts{}};
    }
    return last;
}

void ReportCharts::setTitleSize(QCustomPlot* plot, int size)
{
    Entry* e = find(plot);
    if (!e)
        return;
    e->base.yTitle = e->base.xTitle = size;
    applyRatios(plot, ChartRatios{});
}

void ReportCharts::applyRatios(QCustomPlot* plot, const ChartRatios& r)
{
    Entry* e = find(plot);
    if (!e)
        return;
    plot->xAxis->grid()->setVisible(true);
    plot->yAxis->grid()->setVisible(true);
    const auto set = [](QCPAxis* a, int title, int labels) {
        QFont t = a->labelFont(), l = a->tickLabelFont();
        SetSize(t, title);
        SetSize(l, labels);
        a->setLabelFont(t);
        a->setTickLabelFont(l);
    };
    set(plot->yAxis, RoundEven(e->base.yTitle * r.yTitle), RoundEven(e->base.yLabel * r.yLabel));
    set(plot->xAxis, RoundEven(e->base.xTitle * r.xTitle), RoundEven(e->base.xLabel * r.xLabel));
}

void ReportCharts::ResetChart(const EntryList& printCharts)
{
    for (int i = 0; i < printCharts.size(); ++i) {
        QCustomPlot* plot = chart(splitStr(printCharts.value(i)).value(0));
        if (Entry* e = plot ? find(plot) : nullptr) {
            e->base = ChartFonts{};
            const bool gx = plot->xAxis->grid()->visible(), gy = plot->yAxis->grid()->visible();
            applyRatios(plot, ChartRatios{});
            plot->xAxis->grid()->setVisible(gx);
            plot->yAxis->grid()->setVisible(gy);
        }
    }
}

namespace {

// One layout pass as a drawing makes it, so tick labels and pixel positions are known.
void Layout(QCustomPlot* plot, const QSize& size)
{
    plot->setViewport(QRect(QPoint(0, 0), size));
    for (auto phase : {QCPLayoutElement::upPreparation, QCPLayoutElement::upMargins, QCPLayoutElement::upLayout})
        plot->plotLayout()->update(phase);
}

// How far the label of the last x tick reaches beyond the chart's right edge.
int LastTickOverflow(QCustomPlot* plot, int width)
{
    QCPAxis* x = plot->xAxis;
    const QVector<double> ticks = x->tickVector();
    const QVector<QString> labels = x->tickVectorLabels();
    const QFontMetrics fm(x->tickLabelFont());
    int overflow = 0;
    for (int i = 0; i < ticks.size() && i < labels.size(); ++i) {
        if (!x->range().contains(ticks[i]))
            continue;
        const double right = x->coordToPixel(ticks[i]) + fm.horizontalAdvance(labels[i]) / 2.0;
        // Only a label near the edge moves the plot area (an axis of infinite range has none).
        if (std::isfinite(right) && right < width + 1000.0)
            overflow = std::max(overflow, int(std::ceil(right)) - (width - 2));
    }
    return overflow;
}

// The mark labels placed so that none covers another: a label that would overlap one
// already placed goes up, above it.
void PlaceMarkLabels(QCustomPlot* plot, std::vector<std::pair<QCPItemText*, QPointF>>& moved)
{
    struct Label {
        QCPItemText* item;
        QPointF anchor;
        QRectF box;
    };
    std::vector<Label> labels;
    for (int i = 0; i < plot->itemCount(); ++i) {
        auto* t = qobject_cast<QCPItemText*>(plot->item(i));
        if (!t || t->position->type() != QCPItemPosition::ptPlotCoords)
            continue;
        const QPointF anchor = t->position->pixelPosition();
        const QMargins pad = t->padding();
        const QSizeF size = QFontMetricsF(t->font()).size(Qt::TextSingleLine, t->text()) +
                            QSizeF(pad.left() + pad.right(), pad.top() + pad.bottom());
        // Centred above its point (the labels' alignment).
        labels.push_back({t, anchor, QRectF(anchor.x() - size.width() / 2, anchor.y() - size.height(), size.width(),
                                           size.height())});
    }
    std::stable_sort(labels.begin(), labels.end(),
                     [](const Label& a, const Label& b) { return a.anchor.x() < b.anchor.x(); });
    std::vector<QRectF> placed;
    for (Label& l : labels) {
        for (bool clash = true; clash;) {
            clash = false;
            for (const QRectF& other : placed)
                if (l.box.intersects(other)) {
                    l.box.moveBottom(other.top() - 1);
                    clash = true;
                }
        }
        placed.push_back(l.box);
        moved.emplace_back(l.item, l.item->position->coords());
        l.item->position->setType(QCPItemPosition::ptAbsolute);
        l.item->position->setCoords(l.box.center().x(), l.box.bottom());
    }
}

} // namespace

void ReportCharts::paint(QCustomPlot* plot, QCPPainter& p, const QRect& rect, double scale) const
{
    if (!plot || rect.width() <= 0 || rect.height() <= 0 || !(scale > 0))
        return;
    // The chart is laid out at its size in design pixels and the canvas scaled to it:
    // the screen, a PDF and a printer of any resolution get the same chart, the same
    // ticks and labels in the same places.
    const QSize size(std::max(1, int(std::lround(rect.width() / scale))),
                     std::max(1, int(std::lround(rect.height() / scale))));
    // Fonts in design pixels for this drawing only; the stored point sizes stay.
    const double dpi = kDesignDpi;
    struct Saved {
        QCPAxis* axis;
        QFont title, labels;
    };
    std::vector<Saved> saved;
    for (QCPAxis* a : {plot->xAxis, plot->yAxis}) {
        saved.push_back({a, a->labelFont(), a->tickLabelFont()});
        a->setLabelFont(OnDevice(a->labelFont(), dpi));
        a->setTickLabelFont(OnDevice(a->tickLabelFont(), dpi));
    }
    const QFont legendFont = plot->legend->font();
    auto* legendTitle = plot->findChild<QCPTextElement*>(QStringLiteral("legendTitle"));
    const QFont titleFont = legendTitle ? legendTitle->font() : QFont();
    if (legendTitle)
        legendTitle->setFont(OnDevice(titleFont, dpi));
    plot->legend->setFont(OnDevice(legendFont, dpi));
    for (int i = 0; i < plot->legend->itemCount(); ++i)
        if (auto* it = plot->legend->item(i))
            it->setFont(OnDevice(legendFont, dpi));
    std::vector<std::pair<QCPItemText*, QFont>> texts;
    for (int i = 0; i < plot->itemCount(); ++i)
        if (auto* t = qobject_cast<QCPItemText*>(plot->item(i))) {
            texts.emplace_back(t, t->font());
            t->setFont(OnDevice(t->font(), dpi));
        }
    const QRect viewport = plot->viewport();
    QCPAxisRect* axes = plot->axisRect();
    const QMargins minimum = axes->minimumMargins();

    Layout(plot, size);
    // The last tick's label stays inside the chart: the plot area gives way on the right.
    if (const int over = LastTickOverflow(plot, size.width()); over > 0) {
        axes->setMinimumMargins(QMargins(minimum.left(), minimum.top(), axes->margins().right() + over,
                                         minimum.bottom()));
        Layout(plot, size);
    }
    std::vector<std::pair<QCPItemText*, QPointF>> moved;
    PlaceMarkLabels(plot, moved);

    p.save();
    p.translate(rect.topLeft());
    p.scale(double(rect.width()) / size.width(), double(rect.height()) / size.height());
    p.setClipRect(QRect(QPoint(0, 0), size));
    plot->toPainter(&p, size.width(), size.height());
    p.restore();

    for (auto& [t, coords] : moved) {
        t->position->setType(QCPItemPosition::ptPlotCoords);
        t->position->setCoords(coords);
    }
    axes->setMinimumMargins(minimum);
    plot->setViewport(viewport);
    for (const Saved& s : saved) {
        s.axis->setLabelFont(s.title);
        s.axis->setTickLabelFont(s.labels);
    }
    plot->legend->setFont(legendFont);
    for (int i = 0; i < plot->legend->itemCount(); ++i)
        if (auto* it = plot->legend->item(i))
            it->setFont(legendFont);
    if (legendTitle)
        legendTitle->setFont(titleFont);
    for (auto& [t, f] : texts)
        t->setFont(f);
}

} // namespace rpt
