/*
 * Paints the designer's pages and chart frame and passes mouse and drop events on to TFrm_main,
 * which supplies the model, the selection and the drag state. PageView keeps no report data of its
 * own: each paint asks the owner afresh for cells, selection, rubber band and dragged line, so the
 * owner must stay alive as long as these widgets do. A field drag starts in FieldTree, travels as
 * UTF-8 text under kFieldMime and ends in a drop handler, which gives the name to the owner.
 */
#include "report/designer/page_view.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "report/designer/ut_main.h"

namespace rpt {

namespace {

// An empty result means there is no field to drop: no data, another format, or an empty name. The
// drag and drop handlers rely on isEmpty alone.
QString FieldOf(const QMimeData* d)
{
    return d && d->hasFormat(kFieldMime) ? QString::fromUtf8(d->data(kFieldMime)) : QString();
}

// Report texts are black on the white page, whatever the desktop's colours.
void SetBlackText(QWidget* w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    w->setPalette(p);
    // Names the role whose colour was just set, so the text cannot be drawn in another palette
    // role.
    w->setForegroundRole(QPalette::WindowText);
}

} // namespace

void paintGridLines(QPainter& p, const QList<Fcell>& cells, const ReportModel& m)
{
    if (cells.isEmpty())
        return;
    p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    // Keeps each table's FGrid by gid, so getGrid runs once per table in a paint and not once per
    // cell.
    QHash<int, FGrid> grids;
    for (const Fcell& c : cells) {
        auto it = grids.find(c.gid);
        if (it == grids.end())
            it = grids.insert(c.gid, m.getGrid(c.gid));
        const FGrid& g = *it;
        // An inner edge belongs to the cell on its right or below it. With cells spanning x 0 to
        // 50 and 50 to 100 in a table ending at 100, the line at 50 depends on the second cell's
        // NSLeft; the first cell's NSRight is ignored, as its ex is not g.ex.
        if (!c.NSLeft)
            p.drawLine(c.sx, c.ey, c.sx, c.sy);
        if (!c.NSTop)
            p.drawLine(c.sx, c.sy, c.ex, c.sy);
        if (c.ex == g.ex && !c.NSRight)
            p.drawLine(c.ex, c.sy, c.ex, c.ey);
        if (c.ey == g.ey && !c.NSBottom)
            p.drawLine(c.sx, c.ey, c.ex, c.ey);
    }
}

void paintMarginMarks(QPainter& p, const PageSize& s)
{
    p.setPen(QPen(QColor(192, 192, 192)));
    // The right and bottom marks mirror the left and top margins. With width 800, left 100 and
    // arms of 36, the left marks run from x 64 to 100 and the right ones from 736 to 700.
    const int L = s.left, T = s.top, e = 36, W = s.width, H = s.height;
    const QPoint marks[4][3] = {
        {{L - e, T}, {L, T}, {L, T - e}},
        {{W + e - L, T}, {W - L, T}, {W - L, T - e}},
        {{L - e, H - T}, {L, H - T}, {L, H + e - T}},
        {{W + e - L, H - T}, {W - L, H - T}, {W - L, H + e - T}},
    };
    for (const auto& m : marks)
        p.drawPolyline(m, 3);
}

PageView::PageView(TFrm_main* owner, const QString& name, QWidget* parent) : QWidget(parent), owner_(owner)
{
    setObjectName(name);
    setAcceptDrops(true);
    // Moves reach imgMouseMove even while no button is held.
    setMouseTracking(true);
    // Tells Qt not to clear the background, so paintEvent must cover the whole widget; its white
    // fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PageView::paintEvent(QPaintEvent* ev)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const ReportModel& m = owner_->model();
    paintMarginMarks(p, m.pagesize);
    const QList<Fcell> cells = owner_->pageCells(objectName());
    const QColor mark = palette().color(QPalette::Highlight);
    // Filled before the grid lines are drawn, so the lines stay visible. Both QRect corners are
    // inclusive: a cell from 10 to 50 is filled from 11 to 49.
    for (const Fcell& c : cells)
        if (c.gid > 0 && owner_->isSelected(c))
            p.fillRect(QRect(QPoint(c.sx + 1, c.sy + 1), QPoint(c.ex - 1, c.ey - 1)), mark);
    paintGridLines(p, cells, m);
    if (owner_->statusCode() != 4) {
        // The key is whatever follows the first underscore of the object name, so a page named x_2
        // looks up lg_2.
        const int i = m.picturelist.indexOfName(QStringLiteral("lg_%1").arg(objectName().section(u'_', 1)));
        if (i >= 0) {
            const QStringList f = splitStr(m.picturelist.value(i));
            // Fields 0 to 3 are the left, top, right and bottom edges and field 4 identifies the
            // picture; a shorter entry draws no logo.
            if (f.size() >= 5) {
                const QPixmap px = owner_->picture(f[4].trimmed());
                const QRect r(QPoint(f[0].toInt(), f[1].toInt()), QPoint(f[2].toInt(), f[3].toInt()));
                if (!px.isNull())
                    p.drawPixmap(r, px);
            }
        }
    }
    const QRect band = owner_->rubberBand(objectName());
    if (band.isValid()) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(band);
    }
    const QLine line = owner_->dragLine(objectName());
    if (!line.isNull()) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawLine(line);
    }
}

void PageView::mousePressEvent(QMouseEvent* e)
{
    owner_->imgMouseDown(this, e->button(), e->position().toPoint());
}

void PageView::mouseMoveEvent(QMouseEvent* e)
{
    owner_->imgMouseMove(this, e->position().toPoint());
}

void PageView::mouseReleaseEvent(QMouseEvent* e)
{
    owner_->imgMouseUp(this, e->position().toPoint());
}

void PageView::mouseDoubleClickEvent(QMouseEvent* e)
{
    owner_->imgDblClick(this, e->position().toPoint());
}

void PageView::dragEnterEvent(QDragEnterEvent* e)
{
    if (!FieldOf(e->mimeData()).isEmpty())
        e->acceptProposedAction();
}

void PageView::dragMoveEvent(QDragMoveEvent* e)
{
    if (!FieldOf(e->mimeData()).isEmpty())
        e->acceptProposedAction();
}

void PageView::dropEvent(QDropEvent* e)
{
    const QString field = FieldOf(e->mimeData());
    if (field.isEmpty())
        return;
    e->acceptProposedAction();
    owner_->imgDragDrop(this, e->position().toPoint(), field);
}

DesignLabel::DesignLabel(TFrm_main* owner, const QString& name, bool data, QWidget* parent)
    : QLabel(parent), owner_(owner)
{
    setObjectName(name);
    // Without this a caption gets no drag events, so a field can be dropped on data labels only.
    setAcceptDrops(data);
    SetBlackText(this);
}

void DesignLabel::mousePressEvent(QMouseEvent* e)
{
    // Screen coordinates, unlike those relative to the label, do not shift when the label itself
    // is moved.
    owner_->labelMouseDown(this, e->button(), e->globalPosition().toPoint());
}

void DesignLabel::mouseMoveEvent(QMouseEvent* e)
{
    owner_->labelMouseMove(this, e->globalPosition().toPoint());
}

void DesignLabel::mouseReleaseEvent(QMouseEvent*)
{
    owner_->labelMouseUp(this);
}

void DesignLabel::mouseDoubleClickEvent(QMouseEvent* e)
{
    owner_->labelDblClick(this, e->globalPosition().toPoint());
}

void DesignLabel::dragEnterEvent(QDragEnterEvent* e)
{
    if (!FieldOf(e->mimeData()).isEmpty())
        e->acceptProposedAction();
}

void DesignLabel::dropEvent(QDropEvent* e)
{
    const QString field = FieldOf(e->mimeData());
    if (field.isEmpty())
        return;
    e->acceptProposedAction();
    owner_->labelDragDrop(this, field);
}

HeadLabel::HeadLabel(TFrm_main* owner, const QString& name, QWidget* parent) : QLabel(parent), owner_(owner)
{
    setObjectName(name);
    SetBlackText(this);
}

void HeadLabel::mousePressEvent(QMouseEvent*)
{
    owner_->hLBClick(this);
}

ChartBox::ChartBox(TFrm_main* owner, const QString& name, QWidget* parent) : QWidget(parent), owner_(owner)
{
    setObjectName(name);
}

void ChartBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QPen(Qt::darkGray));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // Until setEntry has given at least 11 fields, only the outer frame is shown.
    if (fields_.size() < 11)
        return;
    QFont f = font();
    f.setPointSize(9);
    p.setFont(f);
    const QFontMetrics fm(f);
    // Leaves room on the left for the rotated title and the range numbers, and two text rows
    // below. With a font height of 16 the margins are 46 and 38 pixels.
    const QRect plot = rect().adjusted(fm.height() + 30, 8, -10, -(2 * fm.height() + 6));
    if (plot.width() < 10 || plot.height() < 10)
        return;
    p.setPen(Qt::black);
    p.drawRect(plot);
    // Axis ranges at the ends, the titles along the axes.
    p.drawText(QRect(0, plot.top() - 4, plot.left() - 2, fm.height()), Qt::AlignRight, fields_[3]);
    p.drawText(QRect(0, plot.bottom() - fm.height() + 4, plot.left() - 2, fm.height()), Qt::AlignRight, fields_[4]);
    p.drawText(QRect(plot.left() - 20, plot.bottom() + 2, 40, fm.height()), Qt::AlignHCenter, fields_[9]);
    p.drawText(QRect(plot.right() - 30, plot.bottom() + 2, 40, fm.height()), Qt::AlignHCenter, fields_[8]);
    p.drawText(QRect(plot.left(), plot.bottom() + fm.height() + 2, plot.width(), fm.height()), Qt::AlignHCenter,
               fields_[7]);
    p.save();
    // Moves the origin to the middle of the left margin before turning, so the text rectangle is
    // centred on it and its width runs along the plot's height.
    p.translate(fm.height() / 2 + 2, plot.center().y());
    p.rotate(-90);
    p.drawText(QRect(-plot.height() / 2, -fm.height() / 2, plot.height(), fm.height()), Qt::AlignHCenter, fields_[2]);
    p.restore();
    // The sample curve, in the order its points were given.
    static const QPoint kSample[] = {{0, 0}, {1, 1}, {7, 7}, {3, 3}, {1, 2}, {22, 5}, {1, 4},
                                     {2, 3}, {4, 5}, {12, 32}, {1, 35}, {2, 4}, {4, 2}};
    bool ok1 = false, ok2 = false, ok3 = false, ok4 = false;
    const double ymax = fields_[3].toDouble(&ok1), ymin = fields_[4].toDouble(&ok2);
    const double xmax = fields_[8].toDouble(&ok3), xmin = fields_[9].toDouble(&ok4);
    // A range that is not a number, is empty or is reversed leaves out the curve but keeps the
    // frame and titles; it also keeps the divisions below from dividing by zero.
    if (!(ok1 && ok2 && ok3 && ok4) || ymax <= ymin || xmax <= xmin)
        return;
    // Sample points outside the entered ranges are cut off at the plot's frame.
    p.setClipRect(plot);
    QPainterPath path;
    for (int i = 0; i < int(std::size(kSample)); ++i) {
        // Maps a sample linearly into the plot, with y growing upwards. For ranges 0 to 40 and a
        // plot of 200 by 160, point (22, 5) lands 110 right of the left edge and 20 above the
        // bottom.
        const QPointF q(plot.left() + (kSample[i].x() - xmin) / (xmax - xmin) * plot.width(),
                        plot.bottom() - (kSample[i].y() - ymin) / (ymax - ymin) * plot.height());
        i == 0 ? path.moveTo(q) : path.lineTo(q);
    }
    p.drawPath(path);
}

void ChartBox::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        owner_->chartclick(this);
}

void ChartBox::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton)
        owner_->chartmouseup(this, e->globalPosition().toPoint());
}

PictureBox::PictureBox(TFrm_main* owner, const QString& name, QWidget* parent) : QLabel(parent), owner_(owner)
{
    setObjectName(name);
    // The picture is stretched to the label's size without keeping its proportions.
    setScaledContents(true);
}

void PictureBox::mousePressEvent(QMouseEvent*)
{
    owner_->img1onclick(this);
}

FieldTree::FieldTree(QWidget* parent) : QTreeWidget(parent)
{
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
}

QStringList FieldTree::mimeTypes() const
{
    return {kFieldMime};
}

// Returning nullptr makes the view start no drag, so groups and multiple selections cannot be
// dragged. Otherwise the caller takes ownership of the returned object.
QMimeData* FieldTree::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    // Only a leaf is a field.
    if (items.size() != 1 || items[0]->childCount() > 0)
        return nullptr;
    auto* d = new QMimeData;
    d->setData(kFieldMime, items[0]->text(0).trimmed().toUtf8());
    return d;
}

} // namespace rpt
