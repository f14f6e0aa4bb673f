#include "platform/end_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <QSocketNotifier>
#include <QtGlobal>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace plat {

namespace {

int endPipe[2] = {-1, -1};
const int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnEndSignal(int signo)
{
    const int saved = errno;
    const char b = char(signo);
    (void)!::write(endPipe[1], &b, 1);
    errno = saved;
}

// The last gasp's bytes. Written as a whole by the user-interface thread while the
// length is 0, so a handler never sees half an update.
struct Gasp {
    std::atomic<int> fd{-1};
    std::atomic<int> length{0};
    char bytes[64] = {};
};
Gasp gasp;
std::atomic<bool> gaspDone{false};
bool gaspInstalled = false;
std::terminate_handler previousTerminate = nullptr;
const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void WriteGasp()
{
    if (gaspDone.exchange(true))
        return;
    const int fd = gasp.fd.load();
    const int n = gasp.length.load();
    if (fd < 0 || n <= 0)
        return;
    int off = 0;
    while (off < n) {
        const ssize_t w = ::write(fd, gasp.bytes + off, size_t(n - off));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        off += int(w);
    }
    // A moment for the bytes to leave before the kernel closes the descriptor.
    const timespec pause{0, 100 * 1000 * 1000};
    nanosleep(&pause, nullptr);
}

void OnFatalSignal(int signo)
{
    WriteGasp();
    // Die of the same signal, as without this handler.
    std::signal(signo, SIG_DFL);
    ::raise(signo);
}

// exit() or quick_exit() called where the program did not expect it (a library that
// gives up, such as the display plugin when its X server goes): the program's own
// shutdown, which disarms first, does not come.
void OnUnplannedExit()
{
    WriteGasp();
}

std::function<void()> displayLostHandler;
std::thread::id displayLostThread;
QtMessageHandler previousMessageHandler = nullptr;
bool messageHandlerInstalled = false;

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (previousMessageHandler)
        previousMessageHandler(type, context, text);
    else
        qt_message_output(type, context, text);
    // The xcb plugin's words when its connection is gone; it calls exit() next.
    if (type == QtWarningMsg && displayLostHandler && std::this_thread::get_id() == displayLostThread
        && text.startsWith(QLatin1String("The X11 connection broke")))
        std::exchange(displayLostHandler, nullptr)();
}

void OnTerminate()
{
    WriteGasp();
    if (previousTerminate)
        previousTerminate();
    std::abort();
}

} // namespace

EndSignals::EndSignals(QObject* parent)
    : QObject(parent)
{
    if (endPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, endPipe) != 0)
        return;
    ::fcntl(endPipe[1], F_SETFL, ::fcntl(endPipe[1], F_GETFL) | O_NONBLOCK);
    notifier_ = new QSocketNotifier(endPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { onReadable(); });
    struct sigaction sa {};
    sa.sa_handler = OnEndSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : kEndSignals)
        sigaction(s, &sa, nullptr);
}

EndSignals::~EndSignals()
{
    for (int s : kEndSignals)
        std::signal(s, SIG_DFL);
}

void EndSignals::onReadable()
{
    char b = 0;
    if (::read(endPipe[0], &b, 1) != 1)
        return;
    if (told_)
        return;
    told_ = true;
    emit endRequested(int(static_cast<unsigned char>(b)));
}

void ArmLastGasp(int fd, const char* bytes, int length)
{
    if (!gaspInstalled) {
        gaspInstalled = true;
        struct sigaction sa {};
        sa.sa_handler = OnFatalSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;
        for (int s : kFatalSignals)
            sigaction(s, &sa, nullptr);
        previousTerminate = std::set_terminate(OnTerminate);
        std::atexit(OnUnplannedExit);
        std::at_quick_exit(OnUnplannedExit);
    }
    gasp.length.store(0);
    if (fd < 0 || !bytes || length <= 0 || length > int(sizeof gasp.bytes)) {
        gasp.fd.store(-1);
        return;
    }
    std::memcpy(gasp.bytes, bytes, size_t(length));
    gasp.fd.store(fd);
    gasp.length.store(length);
}

void DisarmLastGasp()
{
    gasp.length.store(0);
    gasp.fd.store(-1);
}

void WriteLastGasp()
{
    WriteGasp();
}

void SetDisplayLostHandler(std::function<void()> handler)
{
    displayLostThread = std::this_thread::get_id();
    displayLostHandler = std::move(handler);
    if (displayLostHandler && !messageHandlerInstalled) {
        messageHandlerInstalled = true;
        previousMessageHandler = qInstallMessageHandler(OnMessage);
    }
}

} // namespace plat
