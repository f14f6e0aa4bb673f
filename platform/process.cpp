// The process table, read from /proc.
#include "platform/system.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <vector>

namespace plat {

namespace {

QString StripExe(QString name)
{
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

bool SameProgram(const QString& a, const QString& b)
{
    return StripExe(a).compare(StripExe(b), Qt::CaseInsensitive) == 0;
}

QString BaseName(const QByteArray& path)
{
    const QString s = QString::fromLocal8Bit(path);
    return s.mid(s.lastIndexOf(u'/') + 1);
}

QString ProcPath(pid_t pid, const char* entry)
{
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(entry));
}

// File name of the executable the process runs; empty when the link cannot be read
// (a process of another user, a kernel thread, a process that has ended).
QString ExeName(pid_t pid)
{
    QByteArray target = QFile::encodeName(QFile::symLinkTarget(ProcPath(pid, "exe")));
    if (target.isEmpty())
        return QString();
    // A program whose file was replaced while it runs shows " (deleted)".
    if (target.endsWith(" (deleted)"))
        target.chop(10);
    return BaseName(target);
}

QByteArray ReadProcFile(pid_t pid, const char* entry)
{
    QFile f(ProcPath(pid, entry));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// For counting only: the name under which the process is best known when its
// executable link cannot be read.
QString DisplayName(pid_t pid)
{
    const QString exe = ExeName(pid);
    if (!exe.isEmpty())
        return exe;
    const QByteArray cmdline = ReadProcFile(pid, "cmdline");
    const qsizetype nul = cmdline.indexOf('\0');
    const QByteArray first = nul < 0 ? cmdline : cmdline.left(nul);
    if (!first.isEmpty())
        return BaseName(first);
    return QString::fromLocal8Bit(ReadProcFile(pid, "comm")).trimmed();
}

std::vector<pid_t> AllPids()
{
    std::vector<pid_t> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
        bool ok = false;
        const int pid = e.toInt(&ok);
        if (ok && pid > 0)
            pids.push_back(pid);
    }
    return pids;
}

// Real user id of the process, or -1.
long long RealUid(pid_t pid)
{
    const QByteArray status = ReadProcFile(pid, "status");
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith("Uid:")) {
            const QList<QByteArray> f = line.mid(4).simplified().split(' ');
            bool ok = false;
            const long long uid = f.value(0).toLongLong(&ok);
            return ok ? uid : -1;
        }
    }
    return -1;
}

// The fields of /proc/PID/stat after the command name, which may itself hold spaces
// and parentheses: [0] is the state, [6] the kernel's flags. Empty once the process
// is gone.
QList<QByteArray> StatFields(pid_t pid)
{
    const QByteArray stat = ReadProcFile(pid, "stat");
    const qsizetype paren = stat.lastIndexOf(')');
    if (paren < 0)
        return {};
    return stat.mid(paren + 2).split(' ');
}

// Ended, though its parent has not yet collected it: a zombie (Z), a process being
// taken down (X), or one whose exit has begun (the kernel's PF_EXITING flag: its
// threads are being torn down and it runs none of its own code any more).
bool Ending(const QList<QByteArray>& fields)
{
    constexpr unsigned long kPfExiting = 0x4;
    if (fields.isEmpty())
        return true;
    const char state = fields[0].isEmpty() ? '?' : fields[0][0];
    if (state == 'Z' || state == 'X' || state == 'x')
        return true;
    bool ok = false;
    const unsigned long flags = fields.value(6).toULong(&ok);
    return ok && (flags & kPfExiting) != 0;
}

bool MayEnd(pid_t pid, const QString& exeName)
{
    return pid != getpid() && RealUid(pid) == static_cast<long long>(getuid())
        && SameProgram(ExeName(pid), exeName);
}

int PidfdOpen(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

bool PidfdSignal(int fd, int sig)
{
#ifdef SYS_pidfd_send_signal
    return syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0) == 0;
#else
    (void)fd;
    (void)sig;
    return false;
#endif
}

// One process chosen to be ended. A pidfd pins the very process that was checked,
// so a number reused in between cannot send the signal to another program.
struct Target {
    pid_t pid = 0;
    int fd = -1;
    bool gone = false;
};

bool Exited(const Target& t)
{
    if (t.fd >= 0) {
        pollfd p{t.fd, POLLIN, 0};
        return poll(&p, 1, 0) > 0;
    }
    // Without pidfds: gone, or a zombie waiting for its parent.
    return Ending(StatFields(t.pid));
}

bool Signal(const Target& t, int sig)
{
    if (t.fd >= 0)
        return PidfdSignal(t.fd, sig);
    return kill(t.pid, sig) == 0;
}

// Waits until every target has ended or the grace time is over.
void AwaitExit(std::vector<Target>& targets, int graceMs)
{
    const uint64_t deadline = TickMs() + static_cast<uint64_t>(std::max(graceMs, 0));
    for (;;) {
        bool all = true;
        for (Target& t : targets) {
            if (!t.gone)
                t.gone = Exited(t);
            all = all && t.gone;
        }
        if (all || TickMs() >= deadline)
            return;
        usleep(10 * 1000);
    }
}

} // namespace

int CountProcesses(const QString& exeName)
{
    if (StripExe(exeName.trimmed()).isEmpty())
        return 0;
    // A copy that has ended but is not yet collected by its parent still has its
    // name (its command name) under /proc; it is no copy that runs.
    int n = 0;
    for (const pid_t pid : AllPids())
        if (SameProgram(DisplayName(pid), exeName.trimmed()) && !Ending(StatFields(pid)))
            ++n;
    return n;
}

namespace {

// Full path of the executable the process runs; empty when it cannot be read.
QString ExePath(pid_t pid)
{
    QByteArray target = QFile::encodeName(QFile::symLinkTarget(ProcPath(pid, "exe")));
    if (target.endsWith(" (deleted)"))
        target.chop(10);
    return QString::fromLocal8Bit(target);
}

bool OwnOther(pid_t pid)
{
    return pid != getpid() && RealUid(pid) == static_cast<long long>(getuid());
}

QString CanonicalProgram(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

template <class Pred>
int EndMatching(Pred mayEnd, int graceMs)
{
    std::vector<Target> targets;
    for (const pid_t pid : AllPids()) {
        if (!mayEnd(pid))
            continue;
        Target t;
        t.pid = pid;
        t.fd = PidfdOpen(pid);
        // Checked again now that the process is pinned.
        if (!mayEnd(pid)) {
            if (t.fd >= 0)
                close(t.fd);
            continue;
        }
        if (Signal(t, SIGTERM))
            targets.push_back(t);
        else if (t.fd >= 0)
            close(t.fd);
    }
    if (targets.empty())
        return 0;

    // A program that does not end on request within the grace time is ended by force.
    AwaitExit(targets, graceMs);
    bool forced = false;
    for (Target& t : targets)
        if (!t.gone && Signal(t, SIGKILL))
            forced = true;
    if (forced)
        AwaitExit(targets, 1000);

    int ended = 0;
    for (Target& t : targets) {
        if (t.gone)
            ++ended;
        if (t.fd >= 0)
            close(t.fd);
    }
    return ended;
}

} // namespace

int KillProcesses(const QString& exeName, int graceMs)
{
    const QString name = exeName.trimmed();
    if (StripExe(name).isEmpty())
        return 0;
    return EndMatching([&](pid_t pid) { return MayEnd(pid, name); }, graceMs);
}

int CountProgramsAt(const QString& exePath)
{
    if (exePath.trimmed().isEmpty())
        return 0;
    const QString wanted = CanonicalProgram(exePath);
    int n = 0;
    for (const pid_t pid : AllPids())
        if (OwnOther(pid) && ExePath(pid) == wanted)
            ++n;
    return n;
}

int EndProgramsAt(const QString& exePath, int graceMs)
{
    if (exePath.trimmed().isEmpty())
        return 0;
    const QString wanted = CanonicalProgram(exePath);
    return EndMatching([&](pid_t pid) { return OwnOther(pid) && ExePath(pid) == wanted; }, graceMs);
}

} // namespace plat
