// The report's chart components.
#include "report/render/report_charts.h"

#include <cmath>
#include <map>
#include <optional>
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

namespace {

const QColor kColours[] = {QColor(255, 0, 0),   QColor(0, 128, 0),   QColor(0, 0, 255),    QColor(255, 0, 255),
                           QColor(0, 255, 255), QColor(128, 0, 128), QColor(0, 0, 128),    QColor(255, 255, 0),
                           QColor(128, 0, 0),   QColor(0, 128, 128), QColor(166, 202, 240)};
constexpr int kColourCount = int(std::size(kColours));
const Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
constexpr int kStyleCount = int(std::size(kStyles));
// The legend's type: its own size, and the smallest a long group's legend goes down to.
constexpr int kLegendPoints = 9;
constexpr int kLegendSmallest = 6;
// The legend takes at most this part of the chart's width; the plot keeps the rest.
constexpr double kLegendWidthShare = 0.4;

} // namespace

QColor SeriesColour(int index, bool coloured)
{
    if (!coloured || index < 0)
        return Qt::black;
    return kColours[index % kColourCount];
}

QPen SeriesPen(int index, bool coloured)
{
    QPen pen(SeriesColour(index, coloured));
    if (!coloured || index < 0)
        return pen;
    pen.setStyle(kStyles[(index / kColourCount) % kStyleCount]);
    if ((index / (kColourCount * kStyleCount)) % 2 == 1)
        pen.setWidthF(2);
    return pen;
}

ReportCharts::ReportCharts() = default;

ReportCharts::~ReportCharts() = default;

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
        auto plot = std::make_unique<QCustomPlot>();
        plot->setObjectName(key);
        plot->hide();
        const QString g = getIdxFromNameStr(key, 1, u'_');
        bool ok = false;
        const int gid = g.toInt(&ok);
        const Fcell cell = ok ? m.getCell(gid, getIdxFromNameStr(key, 2, u'_')) : Fcell{};
        if (cell.gid > 0)
            plot->resize(std::max(1, cell.ex - cell.sx - 6), std::max(1, cell.ey - cell.sy - 6));
        plot->setBackground(Qt::white);
        QFont legendFont = ReportFont(plot->legend->font(), QString());
        legendFont.setPointSize(kLegendPoints);
        plot->legend->setFont(legendFont);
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
        plot->setAutoAddPlottableToLegend(false);
        for (int k = 0; k < series; ++k) {
            QCPGraph* gr = plot->addGraph();
            gr->setName(QStringLiteral("试件%1").arg(k + 1));
            gr->setPen(SeriesPen(k, coloured));
        }
        // The legend stands in a column of its own right of the plot (its items are made
        // when the chart is drawn, for the size it is drawn at): its height under it
        // stays empty.
        const bool legend = series >= 2 && coloured;
        plot->legend->setVisible(legend);
        if (legend) {
            plot->axisRect()->insetLayout()->take(plot->legend);
            auto* side = new QCPLayoutGrid;
            plot->plotLayout()->addElement(0, 1, side);
            plot->plotLayout()->setColumnStretchFactor(1, 0.001);
            side->setMargins(QMargins(0, 4, 4, 4));
            side->addElement(0, 0, plot->legend);
            side->addElement(1, 0, new QCPLayoutElement(plot.get()));
            plot->legend->setSizeConstraintRect(QCPLayoutElement::scrOuterRect);
        }
        last = plot.get();
        charts_[key.toCaseFolded()] = Entry{std::move(plot), ChartFonts{}, series};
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

// The mark labels placed beside their points, inside the plot area and none over
// another: each takes the first place around its point that is free (PlacesAround),
// moved along the axis into the plot area
// where it would stand past an axis. Only a label that finds no free place there goes
// up above the ones in its way; one pushed out of the plot area is not drawn. The
// labels placed are kept by strips of the chart's width, so that a label is held
// against its neighbours only: a long group has thousands.
struct PlacedLabels {
    struct Moved {
        QCPItemText* item;
        QPointF coords;
        bool visible;
    };
    std::vector<Moved> moved; // to put back after the drawing
};

// Where a label of `size` may stand around its point `at`, first choice first: above
// it, then to the lower right, below a curve that rose to the point (the empty side of
// a tensile or compression curve), then the other sides.
std::vector<QRectF> PlacesAround(QPointF at, QSizeF size)
{
    constexpr double kGap = 2; // between a point's dot and its label
    const double w = size.width(), h = size.height();
    const double above = at.y() - kGap - h, below = at.y() + kGap, middle = at.y() - h / 2;
    const double centre = at.x() - w / 2, right = at.x() + kGap, left = at.x() - kGap - w;
    const double beside = kGap + 2; // past the dot's radius
    return {QRectF(centre, above, w, h), QRectF(right, above, w, h),          QRectF(right, below, w, h),
            QRectF(left, above, w, h),   QRectF(at.x() + beside, middle, w, h), QRectF(centre, below, w, h),
            QRectF(at.x() - beside - w, middle, w, h), QRectF(left, below, w, h)};
}

// `box` moved the least into `area` (as far as it fits there).
QRectF Inside(QRectF box, const QRectF& area)
{
    if (box.right() > area.right())
        box.moveRight(area.right());
    if (box.left() < area.left())
        box.moveLeft(area.left());
    if (box.bottom() > area.bottom())
        box.moveBottom(area.bottom());
    if (box.top() < area.top())
        box.moveTop(area.top());
    return box;
}

void PlaceMarkLabels(QCustomPlot* plot, PlacedLabels& out)
{
    struct Label {
        QCPItemText* item;
        QPointF anchor;
        QSizeF size;
    };
    std::vector<Label> labels;
    for (int i = 0; i < plot->itemCount(); ++i) {
        auto* t = qobject_cast<QCPItemText*>(plot->item(i));
        if (!t || !t->visible() || t->position->type() != QCPItemPosition::ptPlotCoords)
            continue;
        const QMargins pad = t->padding();
        labels.push_back({t, t->position->pixelPosition(),
                          QFontMetricsF(t->font()).size(Qt::TextSingleLine, t->text()) +
                              QSizeF(pad.left() + pad.right(), pad.top() + pad.bottom())});
    }
    std::stable_sort(labels.begin(), labels.end(),
                     [](const Label& a, const Label& b) { return a.anchor.x() < b.anchor.x(); });
    constexpr double kStrip = 32;
    // Inside the axes' lines, which would cross a label standing on them.
    const QRectF area = QRectF(plot->axisRect()->rect()).adjusted(1, 1, -1, -1);
    std::vector<QRectF> placed;
    std::map<long long, std::vector<size_t>> strips; // strip → labels placed across it
    const auto stripsOf = [](const QRectF& box) {
        return std::pair{(long long)std::floor(box.left() / kStrip), (long long)std::floor(box.right() / kStrip)};
    };
    // The label placed first that `box` would cover; none: -1.
    const auto inTheWay = [&](const QRectF& box) {
        const auto [first, last] = stripsOf(box);
        for (long long s = first; s <= last; ++s)
            if (const auto it = strips.find(s); it != strips.end())
                for (size_t k : it->second)
                    if (box.intersects(placed[k]))
                        return int(k);
        return -1;
    };
    for (Label& l : labels) {
        const std::vector<QRectF> places = PlacesAround(l.anchor, l.size);
        std::optional<QRectF> box;
        for (const QRectF& p : places)
            if (const QRectF in = Inside(p, area); inTheWay(in) < 0) {
                box = in;
                break;
            }
        if (!box) {
            // Above the labels in the way, as far up as they reach.
            QRectF up = Inside(places.front(), area);
            for (int k = inTheWay(up); k >= 0 && up.top() >= area.top(); k = inTheWay(up))
                up.moveBottom(placed[size_t(k)].top() - 1);
            box = up;
        }
        out.moved.push_back({l.item, l.item->position->coords(), l.item->visible()});
        if (box->top() < area.top()) {
            l.item->setVisible(false);
            continue;
        }
        const auto [first, last] = stripsOf(*box);
        for (long long s = first; s <= last; ++s)
            strips[s].push_back(placed.size());
        placed.push_back(*box);
        // The item's alignment is its box's bottom centre.
        l.item->position->setType(QCPItemPosition::ptAbsolute);
        l.item->position->setCoords(box->center().x(), box->bottom());
    }
}

} // namespace

void ReportCharts::fitLegend(Entry& e, const QSize& size) const
{
    QCustomPlot* plot = e.plot.get();
    QCPLegend* legend = plot->legend;
    for (int i = legend->elementCount() - 1; i >= 0; --i)
        if (QCPLayoutElement* el = legend->elementAt(i)) {
            legend->take(el);
            delete el;
        }
    legend->simplify();
    if (!legend->visible() || e.series < 2 || plot->graphCount() < e.series)
        return;

    const QString title = QStringLiteral("试件颜色");
    const auto more = [](int n) { return QStringLiteral("另有 %1 个试件").arg(n); };
    const QMargins pad = legend->margins();
    const QMargins side = legend->layout() ? legend->layout()->margins() : QMargins();
    // Room for the title and the rows of items, each row after the row spacing.
    const int height = size.height() - side.top() - side.bottom() - pad.top() - pad.bottom();
    const int width = int(size.width() * kLegendWidthShare) - side.left() - side.right() - pad.left() - pad.right();
    const int gapX = legend->columnSpacing(), gapY = legend->rowSpacing();
    QFont font = legend->font(); // its family; the size is chosen here
    const auto setType = [&](int points) {
        font.setPointSize(points);
        const QFont device = OnDevice(font, kDesignDpi);
        const int line = QFontMetrics(device).height();
        // The icon keeps to the text's height, so that a smaller type takes more rows.
        legend->setIconSize(std::min(32, line * 2), std::min(18, line));
        legend->setFont(device);
        return device;
    };
    const auto hint = [](const QCPLayoutElement& el) { return el.minimumOuterSizeHint(); };
    // The type size (points), the items a column, the columns, and the specimens named
    // (those left out are counted on the last line).
    struct {
        int points = 0, rows = 0, columns = 0, shown = 0;
    } fit;
    for (int pt = kLegendPoints; pt >= kLegendSmallest; --pt) {
        const QFont device = setType(pt);
        // What the legend's elements take at this type: the longest name, the title and
        // the line of those left out.
        const QCPPlottableLegendItem item(legend, plot->graph(e.series - 1));
        const QCPTextElement head(plot, title, device), rest(plot, more(e.series), device);
        const QSize one = hint(item);
        const int rows = (height - hint(head).height()) / (one.height() + gapY);
        const int column = std::max({one.width(), hint(head).width(), hint(rest).width()});
        const int columns = (width + gapX) / (column + gapX);
        if (rows < 1 || columns < 1)
            continue;
        fit = {pt, rows, columns, std::min(e.series, rows * columns)};
        if (fit.shown == e.series) {
            // Columns of even length: the legend no taller than it needs to be.
            fit.columns = (e.series + rows - 1) / rows;
            fit.rows = (e.series + fit.columns - 1) / fit.columns;
            break;
        }
        fit.shown = rows * columns - 1; // the last place says how many more
    }
    if (fit.rows < 1 || fit.shown < 1)
        return; // a chart too small for any legend
    const QFont device = setType(fit.points);
    auto* head = new QCPTextElement(plot, title, device);
    head->setObjectName(QStringLiteral("legendTitle"));
    head->setLayer(legend->layer()); // above the legend's white box
    legend->addElement(0, 0, head);
    // Down the columns, specimen by specimen, each name in its curve's colour.
    for (int k = 0; k < fit.shown; ++k) {
        auto* item = new QCPPlottableLegendItem(legend, plot->graph(k));
        item->setTextColor(plot->graph(k)->pen().color());
        legend->addElement(1 + k % fit.rows, k / fit.rows, item);
    }
    if (fit.shown < e.series) {
        auto* rest = new QCPTextElement(plot, more(e.series - fit.shown), device);
        rest->setLayer(legend->layer());
        legend->addElement(1 + fit.shown % fit.rows, fit.shown / fit.rows, rest);
    }
    const QSize whole = hint(*legend);
    legend->setMinimumSize(whole);
    legend->setMaximumSize(whole);
}

void ReportCharts::paint(QCustomPlot* plot, QCPPainter& p, const QRect& rect, double scale)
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
    if (Entry* e = find(plot))
        fitLegend(*e, size);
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
    PlacedLabels labels;
    PlaceMarkLabels(plot, labels);

    p.save();
    p.translate(rect.topLeft());
    p.scale(double(rect.width()) / size.width(), double(rect.height()) / size.height());
    p.setClipRect(QRect(QPoint(0, 0), size));
    plot->toPainter(&p, size.width(), size.height());
    p.restore();

    for (const PlacedLabels::Moved& m : labels.moved) {
        m.item->position->setType(QCPItemPosition::ptPlotCoords);
        m.item->position->setCoords(m.coords);
        m.item->setVisible(m.visible);
    }
    axes->setMinimumMargins(minimum);
    plot->setViewport(viewport);
    for (const Saved& s : saved) {
        s.axis->setLabelFont(s.title);
        s.axis->setTickLabelFont(s.labels);
    }
    for (auto& [t, f] : texts)
        t->setFont(f);
}

} // namespace rpt
