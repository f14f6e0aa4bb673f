#include "serial_line_run.h"

#include <algorithm>
#include <vector>
#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "main/core/state.h"
#include "main/link/controller_link.h"
#include "main/link/linkruntime.h"
#include "main/link/transport/sim_process.h"

namespace {

long long MonotonicUs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

template <typename F>
bool WaitFor(F done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Counts the relay's log lines that fall into [from, to]. A poll that crossed an
// outstanding answer is the link's fault unless that answer was later than the
// window a link must wait for it (counted from when the relay saw the request: the
// link cannot have sent it later), or the relay itself was kept from running within the window
// before the poll (then it saw the requests late, and their times say nothing).
void Count(const QByteArray& log, long long from, long long to, long long windowUs, SerialLineRun& r)
{
    double gapUs = 0;
    std::vector<std::pair<long long, long long>> stalls;
    for (const QByteArray& line : log.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.value(0) == "S" && f.size() >= 5) {
            gapUs = f[3].toDouble();
            r.realtimeRelay = f[4].toInt() != 0;
        } else if (f.value(0) == "G" && f.size() >= 3) {
            stalls.push_back({f[1].toLongLong(), f[2].toLongLong()});
        }
    }
    for (const QByteArray& line : log.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.value(0) == "R" && f.size() >= 4) {
            const long long at = f[1].toLongLong();
            if (at < from || at > to)
                continue;
            ++r.polls;
            if (f[2].toInt() == 0)
                continue;
            const long long oldest = f[3].toLongLong();
            const bool stalled = std::any_of(stalls.begin(), stalls.end(), [&](const auto& g) {
                return g.second >= at - windowUs && g.first <= at;
            });
            if (at - oldest >= windowUs || stalled)
                ++r.excused;
            else
                ++r.crossed;
        } else if (f.value(0) == "X" && f.size() >= 6) {
            const long long start = f[1].toLongLong(), end = f[5].toLongLong();
            if (end < from || end > to || start <= 0)
                continue;
            if (r.exchanges++ == 0)
                r.firstEndMs = double(end - from) / 1000.0;
            r.lastEndMs = double(end - from) / 1000.0;
            r.busyMs += (double(end - start) + gapUs) / 1000.0;
        }
    }
}

} // namespace

double SerialLineRun::WireLimit() const
{
    if (tickMs <= 0 || exchanges <= 0 || busyMs <= 0)
        return 0;
    return std::min(1000.0 / tickMs, exchanges / (busyMs / 1000.0));
}

QString SerialLineRun::Describe() const
{
    return QStringLiteral("%1 baud, tick %2 ms: %3 answers/s, wire limit %4/s, ratio %5; %6 of %7 polls crossed an "
                          "answer in time, %8 crossed a late one or followed a stalled line%9")
        .arg(baud)
        .arg(tickMs)
        .arg(Rate(), 0, 'f', 2)
        .arg(WireLimit(), 0, 'f', 2)
        .arg(Ratio(), 0, 'f', 3)
        .arg(crossed)
        .arg(polls)
        .arg(excused)
        .arg(realtimeRelay ? QString() : QStringLiteral(" (line relay without real-time priority)"));
}

SerialLineRun RunSerialLine(int baud, int tickMs, double seconds)
{
    SerialLineRun r;
    r.baud = baud;
    r.tickMs = tickMs;
    QTemporaryDir home;
    if (!CopyStarterSettings(QStringLiteral(XOV_HOME_DIR), home.path())) {
        r.error = QStringLiteral("no starter settings");
        return r;
    }
    const QString ctrlTty = home.path() + QStringLiteral("/controller-tty");
    const QString linkTty = home.path() + QStringLiteral("/line-tty");
    const QString logPath = home.path() + QStringLiteral("/line.log");
    SimProcess sim;
    if (!sim.Start({QStringLiteral("--pty"), ctrlTty, QStringLiteral("--home"), home.path(), QStringLiteral("--specimen"),
                    QStringLiteral("none")})) {
        r.error = sim.errorText();
        return r;
    }
    QProcess relay;
    relay.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    relay.start(QStringLiteral(BAUD_RELAY_PATH), {QStringLiteral("--baud"), QString::number(baud),
                                                 QStringLiteral("--controller"), ctrlTty, QStringLiteral("--link"),
                                                 linkTty, QStringLiteral("--log"), logPath});
    if (!relay.waitForReadyRead(5000) || !relay.readAllStandardOutput().contains("ready")) {
        r.error = QStringLiteral("the relay did not start");
        return r;
    }

    UseLinkSettings(home.path(), {{QStringLiteral("LinkType"), QStringLiteral("1")},
                                  {QStringLiteral("ComPort"), linkTty},
                                  {QStringLiteral("BaudRate"), QString::number(baud)},
                                  {QStringLiteral("ms"), QString::number(tickMs)}});

    long long from = 0, to = 0;
    {
        ControllerLink link;
        if (!link.OpenLink()) {
            r.error = QStringLiteral("the link did not open");
            return r;
        }
        // Online, and the read-back after connecting has gone out and come back.
        if (!WaitFor([&] { return link.IsOnline() && LinkRuntime.CalibWait != 2 && CommandQueue.isEmpty(); }, 20000)) {
            r.error = QStringLiteral("the link did not come online");
            return r;
        }
        from = MonotonicUs();
        QEventLoop loop;
        QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        to = MonotonicUs();
        link.CloseAll();
    }
    relay.terminate();
    relay.waitForFinished(5000);
    sim.Stop();
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly)) {
        r.error = QStringLiteral("the relay wrote no log");
        return r;
    }
    r.seconds = double(to - from) / 1e6;
    const QByteArray text = log.readAll();
    if (qEnvironmentVariableIsSet("SERIAL_LINE_LOG")) {
        QFile keep(qEnvironmentVariable("SERIAL_LINE_LOG"));
        if (keep.open(QIODevice::WriteOnly))
            keep.write(text + QByteArray("W ") + QByteArray::number(from) + ' ' + QByteArray::number(to) + '\n');
    }
    // The status poll (8 bytes) and its answer (65 bytes) on the line with the silence
    // after each, and a hundred milliseconds for the controller's turnaround and a
    // busy computer: an answer later than that may be crossed by a repeat.
    const long long windowUs = (8 + 65 + 7) * 10LL * 1000000 / baud + 100000;
    Count(text, from, to, windowUs, r);
    return r;
}
