/*
 * Checks that the controls of a window can be seen and pressed within a given work area, and
 * reports in text what fails. UnreachableParts tests the window's frame, then passes each visible
 * control to UnreachableControl, which clips it against its ancestors; an empty list means nothing
 * was found. RoomAskedFor is separate: it prints an indented tree of the minimum sizes that make a
 * window large.
 */
#include "e2e/screens/fit_checks.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QWidget>

namespace {

QString Rect(const QRect& r)
{
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

QString Name(const QWidget* w)
{
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (!text.isEmpty())
        name += QStringLiteral(" \"%1\"").arg(text.trimmed());
    // An unnamed widget is told apart by its parent, recursively up to the first named widget or
    // the window.
    if (w->objectName().isEmpty() && w->parentWidget() && !w->isWindow())
        name += QStringLiteral(" in ") + Name(w->parentWidget());
    return name;
}

bool IsControl(const QWidget* w)
{
    const QWidget* parent = w->parentWidget();
    if (!parent || qobject_cast<const QTabBar*>(parent))
        return false; // a tab bar's own scroll arrows come and go with its room
    // The editor inside a combo or spin box is left out, since the box around it is checked
    // itself.
    if (qobject_cast<const QLineEdit*>(w))
        return !qobject_cast<const QComboBox*>(parent) && !qobject_cast<const QAbstractSpinBox*>(parent);
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w);
}

// The room a layout cannot take from the widget.
QSize Asked(const QWidget* w)
{
    // An invalid hint of -1 counts as 0. As in Qt's layouts, an explicit minimum replaces the hint
    // even when smaller, and an Ignored policy drops the hint.
    QSize m = w->minimumSizeHint().expandedTo(QSize(0, 0));
    if (w->minimumWidth() > 0)
        m.setWidth(w->minimumWidth());
    if (w->minimumHeight() > 0)
        m.setHeight(w->minimumHeight());
    if (w->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
        m.setWidth(w->minimumWidth());
    if (w->sizePolicy().verticalPolicy() == QSizePolicy::Ignored)
        m.setHeight(w->minimumHeight());
    return m;
}

void Room(const QWidget* w, const QSize& limit, int depth, QStringList& out)
{
    if (depth > 14 || out.size() > 80)
        return;
    const QSize m = Asked(w);
    out << QString(depth * 2, QLatin1Char(' ')) + Name(w) + QStringLiteral(" asks %1x%2").arg(m.width()).arg(m.height());
    for (const QObject* o : w->children()) {
        const auto* c = qobject_cast<const QWidget*>(o);
        if (!c || c->isWindow() || c->isHidden())
            continue;
        const QSize cm = Asked(c);
        // Follows only children asking over a third of the area in either direction: for 1200x900,
        // one of 401x20 is listed, one of 400x300 is not.
        if (cm.width() > limit.width() / 3 || cm.height() > limit.height() / 3)
            Room(c, limit, depth + 1, out);
    }
}

} // namespace

QString UnreachableControl(QWidget* control, const QRect& area)
{
    QWidget* window = control->window();
    QRect rect(control->mapTo(window, QPoint(0, 0)), control->size());
    QRect visible = rect;
    for (QWidget* p = control->parentWidget(); p; p = p->parentWidget()) {
        auto* view = qobject_cast<QAbstractScrollArea*>(p->parentWidget());
        if (view && view->viewport() == p) {
            // A scrolled view brings what it holds into sight: from here on the view
            // itself has to be in sight.
            rect = visible = QRect(view->mapTo(window, QPoint(0, 0)), view->size());
            // Continues above the view; clipping the view to its own viewport would report it as
            // cut off by its frame or scroll bars.
            p = view;
        }
        visible &= QRect(p == window ? QPoint(0, 0) : p->mapTo(window, QPoint(0, 0)), p->size());
        if (p == window)
            break;
    }
    const QRect onScreen = rect.translated(window->geometry().topLeft());
    // A button 100 wide at x 350 in a window 400 wide keeps 50 in sight and is reported here,
    // before its screen position is considered.
    if (visible != rect)
        return QStringLiteral("%1 is cut off: %2 of it in sight, %3 wanted").arg(Name(control), Rect(visible), Rect(rect));
    if (!area.contains(onScreen))
        return QStringLiteral("%1 at %2 on the screen, beyond the work area %3").arg(Name(control), Rect(onScreen), Rect(area));
    return {};
}

QStringList UnreachableParts(QWidget* window, const QRect& frame, const QRect& area)
{
    QStringList out;
    if (!area.contains(frame))
        out << QStringLiteral("the window %1 is %2, beyond the work area %3").arg(Name(window), Rect(frame), Rect(area));
    // The search also finds children of nested dialogs, hence the window comparison; isVisibleTo
    // leaves out controls on hidden pages.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // (A control of no size is a focus holder, nothing to see or press.)
        if (w->window() != window || !w->isVisibleTo(window) || !IsControl(w) || w->size().isEmpty())
            continue;
        const QString problem = UnreachableControl(w, area);
        if (!problem.isEmpty())
            out << problem;
    }
    return out;
}

QString RoomAskedFor(QWidget* window, const QRect& area)
{
    QStringList out;
    Room(window, area.size(), 0, out);
    return out.join(QLatin1Char('\n'));
}
