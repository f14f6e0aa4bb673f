/*
 * Brings up Xvfb and then openbox as child processes, and reads over short-lived xcb connections
 * what the window manager publishes on the root and client windows. Start depends on its order:
 * the display number must be known before openbox can be pointed at it, and openbox must run
 * before a work area appears. Each reading opens its own connection and gives an empty or false
 * result when that fails. Both children append to one log in the temporary folder, whose text goes
 * into the error when either does not come up.
 */
#include "e2e/screens/virtual_screen.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <xcb/xcb.h>

namespace {

// A child that ends with the test process, however that ends: a server left behind
// would hold its display number.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
            const std::string& log, int keepFd = -1)
{
    // The parent returns here with the child's pid, or with -1 when fork fails, which End later
    // skips. Everything below the test runs in the child alone.
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int devnull = ::open("/dev/null", O_RDWR);
    // Appending matters because the server and the manager share this log: neither overwrites what
    // the other has said.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::dup2(devnull, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    // The descriptor was opened close-on-exec. Clearing the flag in the child alone lets the new
    // program inherit this one end of the pipe and nothing else of it.
    if (keepFd >= 0)
        ::fcntl(keepFd, F_SETFD, 0);
    for (const auto& [name, value] : env)
        ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // execvp reads the arguments up to this null pointer. It returns only on failure, and then the
    // child must leave at once without running the test's own exit handlers.
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

void End(pid_t& pid)
{
    // A pid of 0 or -1 would make kill signal the whole process group or every process the user
    // may signal.
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    int status = 0;
    // Waits up to 100 times 20 ms, about two seconds, for the child to end by itself. Once this
    // loop has reaped it, the next waitpid returns -1 instead of 0, so SIGKILL goes only to a
    // child that is still running.
    for (int i = 0; i < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
        QThread::msleep(20);
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    // Marks the child as gone, so a second Stop, such as the destructor's after an explicit one,
    // does nothing.
    pid = -1;
}

struct Connection {
    explicit Connection(const QString& display) : c(xcb_connect(display.toLatin1().constData(), nullptr)) {}
    ~Connection() { xcb_disconnect(c); }
    // xcb_connect hands back an object even when it cannot connect, so the error state has to be
    // asked for. Root() needs this to be true first, as a failed connection has no setup to read.
    bool Ok() const { return c && !xcb_connection_has_error(c); }
    xcb_window_t Root() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }
    xcb_atom_t Atom(const char* name) const
    {
        // The 1 asks for the atom only if it already exists: a name no client has used yet gives
        // XCB_ATOM_NONE, and reading that property then comes back empty.
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = r ? r->atom : XCB_ATOM_NONE;
        std::free(r);
        return atom;
    }
    // The 32-bit values of a property (CARDINAL or WINDOW), empty when it is missing.
    std::vector<uint32_t> Values(xcb_window_t w, xcb_atom_t property, xcb_atom_t type) const
    {
        std::vector<uint32_t> out;
        // The length is counted in 32-bit units, so at most 4096 values are read.
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 4096), nullptr);
        if (r && r->format == 32) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
            // The value length is in bytes, four to a value. A property of another type has length
            // 0 and leaves the list empty.
            out.assign(v, v + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
        return out;
    }
    xcb_connection_t* c;
};

// The widths of the frame the window manager published for `window`; false while it
// has published none.
bool ReadFrameExtents(const Connection& x, xcb_window_t window, QMargins& extents)
{
    const std::vector<uint32_t> e = x.Values(window, x.Atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (e.size() < 4)
        return false;
    // QMargins takes left, top, right, bottom, hence the swapped indices: published 1, 1, 20, 5
    // becomes left 1, top 20, right 1, bottom 5.
    extents = QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3])); // published as left, right, top, bottom
    return true;
}

} // namespace

bool VirtualScreen::Start(QSize size, int panel, QString& error)
{
    if (!dir_.isValid()) {
        error = QStringLiteral("no temporary folder");
        return false;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = QStringLiteral("no pipe");
        return false;
    }
    // The server picks a free display number and writes it to the pipe.
    const std::string screen = QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()).toStdString();
    const QString log = dir_.filePath(QStringLiteral("x.log"));
    server_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"}, {},
                    log.toStdString(), fds[1]);
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The number may come in pieces, and the newline marks its end. Each wait lasts up to 20
    // seconds, but a server that exits ends the loop early: the parent has closed its copy of the
    // write end, so read returns 0.
    while (number.find('\n') == std::string::npos && ::poll(&p, 1, 20000) > 0) {
        char buf[16];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        number.append(buf, size_t(n));
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        QFile said(log);
        said.open(QIODevice::ReadOnly);
        error = QStringLiteral("Xvfb did not start (is the package xvfb installed?): ") +
                QString::fromLocal8Bit(said.readAll());
        Stop();
        return false;
    }
    display_ = std::atoi(number.c_str());

    // The panel's strip is the window manager's margin: it leaves it out of the work
    // area it publishes and out of a maximised window.
    const QString config = dir_.filePath(QStringLiteral("rc.xml"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot write the window manager's settings");
        Stop();
        return false;
    }
    f.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                           "  <margins><top>0</top><bottom>%1</bottom><left>0</left><right>0</right></margins>\n"
                           "</openbox_config>\n")
                .arg(panel)
                .toUtf8());
    f.close();
    // The server has said its number once it listens; it may still be setting up.
    for (int i = 0; i < 500 && !Connection(Display()).Ok(); ++i)
        QThread::msleep(20);
    const std::string home = dir_.path().toStdString();
    // The home folders point into the temporary folder, which keeps the user's own openbox files
    // out of the test.
    auto manager = [&] {
        return Spawn({"openbox", "--config-file", config.toStdString()},
                     {{"DISPLAY", Display().toStdString()},
                      {"XDG_CONFIG_HOME", home},
                      {"XDG_CACHE_HOME", home},
                      {"XDG_DATA_HOME", home}},
                     log.toStdString());
    };
    manager_ = manager();
    // With a screen of 1280x1024 and a panel of 40 this is 1280x984 at the origin. Start succeeds
    // only on an exact match.
    const QRect want(0, 0, size.width(), size.height() - panel);
    int starts = 1;
    // A busy computer may take many seconds to start the manager: a minute is its
    // limit, read on the clock.
    QElapsedTimer waited;
    waited.start();
    while (workArea_ != want && waited.elapsed() < 60000) {
        QThread::msleep(20);
        workArea_ = ReadWorkArea();
        int status = 0;
        // A manager that could not take the display yet is started again.
        if (::waitpid(manager_, &status, WNOHANG) == manager_) {
            // The count is 1 after the first launch, so openbox is launched at most five times.
            // The ended process has been reaped, and -1 keeps Stop from signalling a pid that may
            // since belong to another.
            manager_ = starts++ < 5 ? manager() : -1;
            if (manager_ < 0)
                break;
        }
    }
    if (workArea_ != want) {
        QFile said(log);
        said.open(QIODevice::ReadOnly);
        // The three texts are filled in by one arg call, so a percent sign with a digit in the log
        // is not taken for a place marker.
        error = QStringLiteral("the window manager did not publish the work area %1 but %2 (is the package openbox "
                               "installed?); the servers said:\n%3")
                    .arg(QStringLiteral("%1x%2").arg(want.width()).arg(want.height()),
                         QStringLiteral("%1x%2").arg(workArea_.width()).arg(workArea_.height()),
                         QString::fromLocal8Bit(said.readAll()));
        Stop();
        return false;
    }
    return true;
}

void VirtualScreen::Stop()
{
    // The manager is a client of the server, so it is ended while its display still exists.
    End(manager_);
    End(server_);
}

QRect VirtualScreen::ReadWorkArea() const
{
    Connection x(Display());
    if (!x.Ok())
        return {};
    // The property holds four numbers per desktop, and the first desktop's are used. Until it is
    // published the result is an empty rectangle, which keeps Start waiting.
    const std::vector<uint32_t> v = x.Values(x.Root(), x.Atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL);
    return v.size() >= 4 ? QRect(int(v[0]), int(v[1]), int(v[2]), int(v[3])) : QRect();
}

bool VirtualScreen::FrameExtents(unsigned long window, QMargins& extents) const
{
    Connection x(Display());
    return x.Ok() && ReadFrameExtents(x, xcb_window_t(window), extents);
}

std::vector<VirtualScreen::Frame> VirtualScreen::Frames() const
{
    std::vector<Frame> out;
    Connection x(Display());
    if (!x.Ok())
        return out;
    const xcb_window_t root = x.Root();
    const xcb_atom_t pidAtom = x.Atom("_NET_WM_PID");
    const xcb_atom_t nameAtom = x.Atom("_NET_WM_NAME");
    const xcb_atom_t utf8 = x.Atom("UTF8_STRING");
    for (uint32_t w : x.Values(root, x.Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
        Frame f;
        const std::vector<uint32_t> owner = x.Values(w, pidAtom, XCB_ATOM_CARDINAL);
        f.pid = owner.empty() ? 0 : pid_t(owner[0]);
        // The title is 8-bit text, which Values would drop because it takes only 32-bit
        // properties. 1024 units allow 4096 bytes.
        xcb_get_property_reply_t* name =
            xcb_get_property_reply(x.c, xcb_get_property(x.c, 0, w, nameAtom, utf8, 0, 1024), nullptr);
        if (name)
            f.title = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name)),
                                        xcb_get_property_value_length(name));
        std::free(name);
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, w), nullptr);
        // A window inside a manager's frame has its position relative to that frame, so its corner
        // is translated to the root window to get screen pixels.
        xcb_translate_coordinates_reply_t* t =
            xcb_translate_coordinates_reply(x.c, xcb_translate_coordinates(x.c, w, root, 0, 0), nullptr);
        // A window may close after the list was read. Its replies are then null and it is left
        // out.
        if (g && t) {
            QMargins e; // none published: no frame
            ReadFrameExtents(x, w, e);
            // A client of 800x600 at (100, 120) with margins 1, 20, 1, 5 gives 802x625 at (99,
            // 100).
            f.rect = QRect(t->dst_x, t->dst_y, g->width, g->height).marginsAdded(e);
            out.push_back(f);
        }
        std::free(g);
        std::free(t);
    }
    return out;
}
