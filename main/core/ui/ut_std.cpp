/*
 * The dialog has no system frame, so it sizes and moves itself. An event filter sorts each mouse
 * point on a watched panel into a FrameBand, and the free functions turn that band into a cursor
 * while hovering or into window edges on a press. The press goes to the window system through
 * windowHandle(), which then tracks the mouse itself. Derived dialogs join further panels with
 * AttachEdgeHandling, and Pnl_std is joined by the constructor.
 */
#include "main/core/ui/ut_std.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

// Left is tested before right and top before bottom, so on a panel too small for both bands the
// left or top one wins. With w = 200 and h = 100, the point (2, 50) is Left, (100, 50) is Move,
// and (198, 98) meets 198 >= 197 and 98 >= 97, giving BottomRight with gripCorner and None without
// it.
FrameBand BandAt(int x, int y, int w, int h, bool gripCorner)
{
    const bool left = x <= 3;
    const bool right = !left && x >= w - 3;
    const bool top = y <= 3;
    const bool bottom = !top && y >= h - 3;
    if (left)
        return top ? FrameBand::TopLeft : bottom ? FrameBand::BottomLeft : FrameBand::Left;
    if (right) {
        if (top)
            return FrameBand::TopRight;
        if (bottom)
            return gripCorner ? FrameBand::BottomRight : FrameBand::None;
        return FrameBand::Right;
    }
    return top ? FrameBand::Top : bottom ? FrameBand::Bottom : FrameBand::Move;
}

// Opposite corners share one diagonal cursor; Move and None both keep the plain arrow.
Qt::CursorShape BandCursor(FrameBand band)
{
    switch (band) {
    case FrameBand::TopLeft:
    case FrameBand::BottomRight:
        return Qt::SizeFDiagCursor;
    case FrameBand::TopRight:
    case FrameBand::BottomLeft:
        return Qt::SizeBDiagCursor;
    case FrameBand::Top:
    case FrameBand::Bottom:
        return Qt::SizeVerCursor;
    case FrameBand::Left:
    case FrameBand::Right:
        return Qt::SizeHorCursor;
    default:
        return Qt::ArrowCursor;
    }
}

Qt::Edges BandEdges(FrameBand band)
{
    switch (band) {
    case FrameBand::Left: return Qt::LeftEdge;
    case FrameBand::Right: return Qt::RightEdge;
    case FrameBand::Top: return Qt::TopEdge;
    case FrameBand::Bottom: return Qt::BottomEdge;
    case FrameBand::TopLeft: return Qt::TopEdge | Qt::LeftEdge;
    case FrameBand::TopRight: return Qt::TopEdge | Qt::RightEdge;
    case FrameBand::BottomLeft: return Qt::BottomEdge | Qt::LeftEdge;
    case FrameBand::BottomRight: return Qt::BottomEdge | Qt::RightEdge;
    default: return {};
    }
}

TFrm_std::TFrm_std(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFrm_std"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    panel1 = new QWidget(this);
    panel1->setObjectName(QStringLiteral("panel1"));
    auto* title = new QHBoxLayout(panel1);
    LB_title = new QLabel(panel1);
    LB_title->setObjectName(QStringLiteral("LB_title"));
    img_close = new QLabel(QStringLiteral("×"), panel1);
    img_close->setObjectName(QStringLiteral("img_close"));
    title->addWidget(LB_title, 1);
    title->addWidget(img_close);
    // Hidden explicitly, because a child that is not hidden would appear together with the dialog.
    // The strip takes no layout space until someone shows it.
    panel1->hide();
    lay->addWidget(panel1);

    Pnl_std = new QWidget(this);
    Pnl_std->setObjectName(QStringLiteral("Pnl_std"));
    // A plain child widget paints its palette's Window colour only with this switched on; without
    // it the colour set below would not show.
    Pnl_std->setAutoFillBackground(true);
    QPalette pal = Pnl_std->palette();
    pal.setColor(QPalette::Window, QColor(0xE6, 0xF0, 0xFB));
    Pnl_std->setPalette(pal);
    Pnl_std->setMouseTracking(true);
    lay->addWidget(Pnl_std, 1);

    // The grip is in no layout, so it floats over the panel's contents and showEvent has to place
    // it. Its cursor is fixed here because the hover branch of eventFilter leaves it out.
    Image2 = new QLabel(Pnl_std);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setFixedSize(12, 12);
    Image2->setCursor(Qt::SizeFDiagCursor);
    Image2->installEventFilter(this);
    img_close->installEventFilter(this);
    AttachEdgeHandling(Pnl_std);
}

// The title is copied at show time, so a caption set after construction still reaches LB_title.
void TFrm_std::showEvent(QShowEvent* e)
{
    LB_title->setText(windowTitle());
    Image2->move(Pnl_std->width() - Image2->width(), Pnl_std->height() - Image2->height());
    QDialog::showEvent(e);
}

void TFrm_std::AttachEdgeHandling(QWidget* panel)
{
    // Without tracking, move events arrive only while a button is held, and the cursor would not
    // change on hovering.
    panel->setMouseTracking(true);
    panel->installEventFilter(this);
}

FrameBand TFrm_std::Pnl_stdMouseDown(int x, int y, int w, int h)
{
    const FrameBand band = BandAt(x, y, w, h, false);
    // windowHandle() is null until the dialog has a native window. The band is still worked out
    // and returned then, but no system command starts.
    if (QWindow* win = windowHandle()) {
        if (band == FrameBand::Move)
            win->startSystemMove();
        else if (band != FrameBand::None)
            win->startSystemResize(BandEdges(band));
    }
    return band;
}

// The grip and the close image are handled first and their events end here. Events of the other
// watched panels are only looked at and then passed on, so those panels still get their normal
// handling.
bool TFrm_std::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (watched == Image2 && event->type() == QEvent::MouseButtonPress) {
        if (QWindow* win = windowHandle())
            win->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
        return true;
    }
    // Closing waits for the release; the dialog ends as rejected.
    if (watched == img_close && event->type() == QEvent::MouseButtonRelease) {
        reject();
        return true;
    }
    if (w && w != Image2 && w != img_close) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton) {
                // The position is relative to the watched panel, so it must be paired with that
                // panel's own width and height, not the dialog's.
                const QPoint p = me->position().toPoint();
                Pnl_stdMouseDown(p.x(), p.y(), w->width(), w->height());
            }
        } else if (event->type() == QEvent::MouseMove) {
            const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
            w->setCursor(BandCursor(BandAt(p.x(), p.y(), w->width(), w->height(), true)));
        }
    }
    return QDialog::eventFilter(watched, event);
}
