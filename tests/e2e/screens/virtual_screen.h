// A real X server of a laboratory PC's screen for the tests that measure windows: Xvfb
// of a given size on a display number it picks itself, and a small window manager
// (openbox) that keeps a strip at the bottom free as a desktop panel does, so that the
// screen's work area is smaller than the screen. Both end with the test process.
#pragma once

#include <sys/types.h>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <vector>

class VirtualScreen {
public:
    VirtualScreen() = default;
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;
    ~VirtualScreen() { Stop(); }

    // The server with one screen of `size` pixels and the window manager keeping
    // `panel` pixels free at the bottom; returns once the manager has published the
    // work area. False with a reason in `error`.
    bool Start(QSize size, int panel, QString& error);
    void Stop();

    // ":N", for DISPLAY.
    QString Display() const { return QStringLiteral(":%1").arg(display_); }
    // The work area the window manager publishes, in screen pixels.
    QRect WorkArea() const { return workArea_; }

    // The managed windows as the window manager lists them: the process each belongs
    // to and its outer rectangle (the manager's frame included), in screen pixels.
    struct Frame {
        pid_t pid = 0;
        QRect rect;
        QString title;
    };
    std::vector<Frame> Frames() const;

    // The widths of the frame the window manager put around the client window
    // `window` (left, top, right, bottom, in screen pixels) as it publishes them;
    // false while it has published none for that window.
    bool FrameExtents(unsigned long window, QMargins& extents) const;

private:
    QRect ReadWorkArea() const;

    QTemporaryDir dir_;
    int display_ = -1;
    pid_t server_ = -1;
    pid_t manager_ = -1;
    QRect workArea_;
};
