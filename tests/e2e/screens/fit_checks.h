// What an operator can see and reach of a window on a screen: the window's frame
// inside the screen's work area, and each control either wholly in view or inside a
// scrolled view that is.
#pragma once

#include <QRect>
#include <QStringList>

class QWidget;

// The window's frame (`frame`, its outer rectangle as the window manager draws it)
// against `area`, then every visible control (button, edit, list box, spin box, check
// box) of it that is cut off by its parents or lies beyond `area`; empty when
// everything fits. Each entry names what does not fit and where it is.
QStringList UnreachableParts(QWidget* window, const QRect& frame, const QRect& area);

// The same for one control of the window: empty when it lies wholly in view and
// inside `area`.
QString UnreachableControl(QWidget* control, const QRect& area);

// The widgets of `window` that ask for more room than `area` has, outermost first, with
// the room they ask for: where to look when a window does not fit.
QString RoomAskedFor(QWidget* window, const QRect& area);
