#include "platform/link_guard.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plat {

namespace {

// The guard's end of the socket in the guard process.
constexpr int kGuardSocket = 3;
constexpr char kArm = 'A', kRelease = 'R', kLoosen = 'L', kBye = 'B', kPing = 'P', kDeliver = 'D';
constexpr size_t kMaxMessage = 2048;
constexpr const char* kReadsNothing = "guard: it reads nothing";

// A byte stream is written to once it has been quiet this long (a reply to the
// program's last frame may still be on its way: on a two-wire serial line a frame
// sent into it would collide), but never waits longer than the drain limit.
constexpr int kQuietMs = 20;
constexpr int kDrainLimitMs = 200;
// How long an answer is waited for.
constexpr int kAnswerMs = 300;
constexpr int kReportGapMs = 30;
// How long the program waits for the guard to confirm a release or a goodbye, and
// how long a sign of life may take from a guard that has answered before: one that
// stops running (stopped, frozen, held by a debugger) is replaced that soon, and a
// wire closed or reopened is let go of that soon. A guard just started has longer
// (LinkGuard::kFirstAnswerMs).
constexpr int kAckMs = 1000;
// How often the program asks the guard for a sign of life.
constexpr int kPingEveryMs = 1000;
// How often the guard tries again to reach a controller that refused its connection.
constexpr int kRedialEveryMs = 200;
// How often the guard looks at its socket while nothing comes: each look that finds
// the program's end of it still open dates the program's last sign of life.
constexpr int kBeatMs = 200;

// The boot clock: unlike the process's own CPU time it goes on while the process is
// stopped, and unlike the monotonic clock it goes on across a suspend.
long long NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The same clock in microseconds: a spacing of whole milliseconds measured on the
// millisecond clock can be up to a millisecond short.
long long NowUs()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void SleepMs(int ms)
{
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// Waits up to `ms` for `events` on `fd`; the revents, 0 on time-out.
short PollFor(int fd, short events, int ms)
{
    pollfd p{fd, events, 0};
    const long long until = NowMs() + ms;
    for (;;) {
        const long long left = until - NowMs();
        const int r = poll(&p, 1, left > 0 ? int(left) : 0);
        if (r > 0)
            return p.revents;
        if (r == 0 || errno != EINTR)
            return 0;
    }
}

// Reads what has come; false when the wire is gone (end or error).
bool ReadSome(int fd, std::string& into)
{
    char buf[256];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
        // Only the tail matters for finding an answer.
        into.append(buf, size_t(n));
        if (into.size() > 1024)
            into.erase(0, into.size() - 1024);
        return true;
    }
    return n < 0 && (errno == EAGAIN || errno == EINTR);
}

// Waits until nothing has come for kQuietMs (at most kDrainLimitMs); what came is dropped.
void Drain(int fd)
{
    const long long until = NowMs() + kDrainLimitMs;
    std::string dropped;
    while (NowMs() < until) {
        const short ev = PollFor(fd, POLLIN, kQuietMs);
        if (!(ev & POLLIN) || !ReadSome(fd, dropped))
            return;
        dropped.clear();
    }
}

// False when not all went out in time, or the wire has gone (`gone` set).
bool WriteAll(int fd, const std::string& bytes, bool& gone)
{
    size_t off = 0;
    const long long until = NowMs() + kAnswerMs;
    while (off < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + off, bytes.size() - off);
        if (n > 0) {
            off += size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            gone = true;
            return false;
        }
        if (NowMs() >= until || !(PollFor(fd, POLLOUT, int(until - NowMs())) & POLLOUT))
            return false;
    }
    return true;
}

// False when the answer did not come in time, or the wire has gone (`gone` set).
bool AwaitAnswer(int fd, const std::string& answer, bool& gone)
{
    std::string heard;
    const long long until = NowMs() + kAnswerMs;
    while (NowMs() < until) {
        const short ev = PollFor(fd, POLLIN, int(until - NowMs()));
        if (ev & (POLLERR | POLLNVAL) || (ev & POLLHUP && !(ev & POLLIN))) {
            gone = true;
            return false;
        }
        if (!(ev & POLLIN))
            return false;
        if (!ReadSome(fd, heard)) {
            gone = true;
            return false;
        }
        if (heard.find(answer) != std::string::npos)
            return true;
    }
    return false;
}

// The message of an arm: kind, count, then each write and its answer with 16-bit
// lengths, and last the address to redial (empty: none).
std::string EncodeArm(GuardWire wire, const std::vector<GuardWrite>& writes, const std::string& redial)
{
    std::string m;
    m += kArm;
    m += char(wire);
    m += char(writes.size());
    const auto put = [&m](const std::string& s) {
        m += char(s.size() >> 8);
        m += char(s.size() & 0xFF);
        m += s;
    };
    for (const GuardWrite& w : writes) {
        put(w.bytes);
        put(w.answer);
    }
    put(redial);
    return m;
}

bool DecodeArm(const std::string& m, GuardWire& wire, std::vector<GuardWrite>& writes, std::string& redial)
{
    if (m.size() < 3 || m[0] != kArm || (m[1] != char(GuardWire::Stream) && m[1] != char(GuardWire::Reports)))
        return false;
    wire = GuardWire(m[1]);
    const size_t count = static_cast<unsigned char>(m[2]);
    size_t at = 3;
    const auto take = [&](std::string& s) {
        if (at + 2 > m.size())
            return false;
        const size_t n = size_t(static_cast<unsigned char>(m[at])) << 8 | static_cast<unsigned char>(m[at + 1]);
        at += 2;
        if (at + n > m.size())
            return false;
        s.assign(m, at, n);
        at += n;
        return true;
    };
    writes.clear();
    for (size_t i = 0; i < count; ++i) {
        GuardWrite w;
        if (!take(w.bytes) || !take(w.answer))
            return false;
        writes.push_back(std::move(w));
    }
    return take(redial) && at == m.size();
}

void OnParentDeath(int) {}

} // namespace

long long GuardClockMs()
{
    return NowMs();
}

bool DeliverGuardWrites(int fd, GuardWire wire, const std::vector<GuardWrite>& writes, long long untilMs,
                        bool* wentAway, int* written)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    bool all = true;
    bool gone = false;
    int count = 0;
    if (wire == GuardWire::Reports) {
        for (const GuardWrite& w : writes) {
            if (NowMs() >= untilMs) {
                all = false;
                break;
            }
            all = WriteAll(fd, w.bytes, gone) && all;
            ++count;
            SleepMs(kReportGapMs);
        }
    } else {
        // A controller deaf for a moment (busy, its line disturbed) takes the stop once
        // it listens again: each write is tried until its answer comes, while time is
        // left. The time is looked at right before each write: a guard stopped on the
        // way (while the line was drained, or an answer awaited) writes nothing more
        // once its time has run out.
        for (const GuardWrite& w : writes) {
            bool done = false;
            while (!done && !gone) {
                Drain(fd);
                if (NowMs() >= untilMs)
                    break;
                ++count;
                done = WriteAll(fd, w.bytes, gone) && (w.answer.empty() || AwaitAnswer(fd, w.answer, gone));
            }
            all = done && all;
            if (!done)
                break; // the next write only after this one's answer
        }
    }
    if (wentAway)
        *wentAway = gone;
    if (written)
        *written = count;
    return all;
}

int DialController(const std::string& hostPort, long long untilMs)
{
    const size_t colon = hostPort.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return -1;
    const std::string host = hostPort.substr(0, colon), port = hostPort.substr(colon + 1);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    for (;;) {
        addrinfo* found = nullptr;
        if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) == 0) {
            for (addrinfo* a = found; a; a = a->ai_next) {
                const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
                if (fd < 0)
                    continue;
                int ok = connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 1 : 0;
                if (!ok && errno == EINPROGRESS) {
                    const long long left = std::min(untilMs - NowMs(), 1000LL);
                    int err = -1;
                    socklen_t len = sizeof err;
                    ok = left > 0 && (PollFor(fd, POLLOUT, int(left)) & POLLOUT)
                        && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
                }
                if (ok) {
                    freeaddrinfo(found);
                    const int one = 1;
                    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    return fd;
                }
                close(fd);
            }
            freeaddrinfo(found);
        }
        // A controller that refuses for a moment (restarting its listener) is asked again.
        if (NowMs() + kRedialEveryMs >= untilMs)
            return -1;
        SleepMs(kRedialEveryMs);
    }
}

bool ClaimPort(int fd)
{
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool PortClaimed(const std::string& device)
{
    // Opened without becoming its controlling terminal and without waiting for a
    // modem line; nothing is written, and the lock taken to look is let go at once.
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool claimed = !ClaimPort(fd) && errno == EWOULDBLOCK;
    close(fd);
    return claimed;
}

namespace {

// The file name of the executable process `pid` runs; empty when it cannot be read
// (gone, or another user's).
std::string ExecutableName(const std::string& pid)
{
    char buf[4096];
    const ssize_t n = readlink(("/proc/" + pid + "/exe").c_str(), buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    std::string path(buf, size_t(n));
    const std::string deleted = " (deleted)"; // replaced by a new build while it runs
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return path.substr(path.rfind('/') + 1);
}

// Whether process `pid` holds a descriptor of the character device `rdev`.
bool HoldsDevice(const std::string& pid, dev_t rdev)
{
    const std::string dir = "/proc/" + pid + "/fd";
    DIR* d = opendir(dir.c_str());
    if (!d)
        return false;
    bool holds = false;
    while (const dirent* e = readdir(d)) {
        struct stat st {};
        if (e->d_name[0] != '.' && stat((dir + '/' + e->d_name).c_str(), &st) == 0 && S_ISCHR(st.st_mode)
            && st.st_rdev == rdev) {
            holds = true;
            break;
        }
    }
    closedir(d);
    return holds;
}

// The process that took the whole-file lock of the node `node` (/proc/locks), or -1.
// A lock stays with its open file, so the process named may have ended since.
long LockTaker(const struct stat& node)
{
    FILE* f = std::fopen("/proc/locks", "r");
    if (!f)
        return -1;
    long taker = -1;
    char line[256];
    while (taker < 0 && std::fgets(line, sizeof line, f)) {
        // "1: FLOCK  ADVISORY  WRITE 1234 00:05:87 0 EOF"; waiters are marked "->".
        char kind[16], mode[16], rw[16];
        long pid = 0;
        unsigned maj = 0, min = 0;
        unsigned long ino = 0;
        const char* at = std::strchr(line, ':');
        if (!at || std::strstr(line, "->"))
            continue;
        if (std::sscanf(at + 1, "%15s %15s %15s %ld %x:%x:%lu", kind, mode, rw, &pid, &maj, &min, &ino) == 7
            && std::strcmp(kind, "FLOCK") == 0 && maj == major(node.st_dev) && min == minor(node.st_dev)
            && ino == node.st_ino)
            taker = pid;
    }
    std::fclose(f);
    return taker;
}

} // namespace

PortClaimant WhoClaimsPort(const std::string& device, const std::string& guardName)
{
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return PortClaimant::Nobody;
    struct stat node {};
    const bool claimed = !ClaimPort(fd) && errno == EWOULDBLOCK;
    const bool known = fstat(fd, &node) == 0 && S_ISCHR(node.st_mode);
    close(fd);
    if (!claimed)
        return PortClaimant::Nobody;
    if (!known)
        return PortClaimant::Other;
    // The program that took the lock ends before its guard writes; a lock taken by a
    // process that still runs something else than a guard is that program's own.
    const long taker = LockTaker(node);
    if (taker > 0 && taker != long(getpid())) {
        const std::string name = ExecutableName(std::to_string(taker));
        if (!name.empty() && name != guardName)
            return PortClaimant::Other;
    }
    // A guard of this user holds the port: only the guard's copy keeps the lock now.
    DIR* proc = opendir("/proc");
    if (!proc)
        return PortClaimant::Other;
    bool guard = false;
    const std::string self = std::to_string(getpid());
    while (const dirent* e = readdir(proc)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9' || e->d_name == self)
            continue;
        if (ExecutableName(e->d_name) == guardName && HoldsDevice(e->d_name, node.st_rdev)) {
            guard = true;
            break;
        }
    }
    closedir(proc);
    return guard ? PortClaimant::Guard : PortClaimant::Other;
}

// ---------------------------------------------------------------- the program's side

LinkGuard::LinkGuard(std::string program) : program_(std::move(program)) {}

LinkGuard::~LinkGuard()
{
    Goodbye();
}

bool LinkGuard::Start()
{
    // A guard that cannot be started, or that does not stay up, is not started again
    // at every tick: each start holds the program for a few milliseconds.
    const long long now = NowUs();
    if (lastStartUs_ >= 0 && now - lastStartUs_ < kRestartEveryMs * 1000LL)
        return false; // error() still says why none runs
    lastStartUs_ = now;
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) {
        error_ = std::string("socketpair: ") + std::strerror(errno);
        return false;
    }
    // Placed on descriptor 3 in the guard; a copy above it, so the placing always
    // clears close-on-exec (a copy onto itself would not).
    const int child = fcntl(sv[1], F_DUPFD_CLOEXEC, 10);
    close(sv[1]);
    if (child < 0) {
        error_ = std::string("fcntl: ") + std::strerror(errno);
        close(sv[0]);
        return false;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, child, kGuardSocket);
    posix_spawnattr_t at;
    posix_spawnattr_init(&at);
    sigset_t none, deflt;
    sigemptyset(&none);
    sigemptyset(&deflt);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1, SIGCHLD, SIGQUIT})
        sigaddset(&deflt, s);
    posix_spawnattr_setsigmask(&at, &none);
    posix_spawnattr_setsigdefault(&at, &deflt);
    // A session of its own: a terminal's Ctrl+C or hang-up reaches the program, which
    // then stops the machine itself, not the guard.
    posix_spawnattr_setflags(&at, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const std::string parent = std::to_string(getpid());
    char* argv[] = {const_cast<char*>(program_.c_str()), const_cast<char*>(parent.c_str()), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program_.c_str(), &fa, &at, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&at);
    close(child);
    if (rc != 0) {
        error_ = program_ + ": " + std::strerror(rc);
        close(sv[0]);
        if (!replacing_.empty())
            Tell(replacing_ + "; no replacement could be started (" + error_ + ")");
        replacing_.clear();
        return false;
    }
    cur_ = Guard{};
    cur_.sock = sv[0];
    cur_.pid = pid;
    cur_.startedMs = cur_.lastHeardMs = now / 1000;
    if (!replacing_.empty())
        Tell(replacing_ + "; guard " + std::to_string(pid) + " started in its place");
    replacing_.clear();
    // error() keeps saying why no guard holds until this one has answered.
    return true;
}

void LinkGuard::Tell(const std::string& line)
{
    if (report_)
        report_(line);
}

bool LinkGuard::Send(Guard& g, const std::string& msg, int fd)
{
    if (g.sock < 0)
        return false;
    iovec iov{const_cast<char*>(msg.data()), msg.size()};
    msghdr mh{};
    mh.msg_iov = &iov;
    mh.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (fd >= 0) {
        mh.msg_control = control;
        mh.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&mh);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    // Never a blocking send: a guard that reads nothing (stopped, frozen) would hold
    // the program once the socket is full.
    for (;;) {
        if (sendmsg(g.sock, &mh, MSG_NOSIGNAL | MSG_DONTWAIT) == ssize_t(msg.size()))
            return true;
        if (errno != EINTR) {
            error_ = errno == EAGAIN || errno == EWOULDBLOCK ? std::string(kReadsNothing)
                                                             : std::string("guard: ") + std::strerror(errno);
            return false;
        }
    }
}

LinkGuard::Heard LinkGuard::Take(Guard& g)
{
    Heard heard = Heard::Nothing;
    for (;;) {
        char b = 0;
        const ssize_t n = recv(g.sock, &b, 1, MSG_DONTWAIT);
        if (n == 1) {
            heard = Heard::Something;
            g.lastHeardMs = NowMs();
            g.answered = true;
            if (b == char(kPing + 32))
                g.pingSentMs = -1;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return heard;
        return Heard::Gone; // it has ended: its socket has closed
    }
}

bool LinkGuard::Await(char ack, int ms)
{
    const long long until = NowMs() + ms;
    while (cur_.sock >= 0) {
        const long long left = until - NowMs();
        if (left <= 0 || !(PollFor(cur_.sock, POLLIN, int(left)) & (POLLIN | POLLHUP)))
            return false;
        char b = 0;
        const ssize_t n = recv(cur_.sock, &b, 1, MSG_DONTWAIT);
        if (n == 1) {
            cur_.lastHeardMs = NowMs();
            cur_.answered = true;
            if (b == char(kPing + 32))
                cur_.pingSentMs = -1;
            if (b == ack)
                return true;
        }
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return false;
    }
    return false;
}

bool LinkGuard::AwaitHold(int ms)
{
    if (!Armed() || Holds())
        return Holds();
    // Only a guard that has never answered is waited for here: past its time it is
    // taken for one that does not answer.
    Await(char(kArm + 32), int(std::clamp(cur_.startedMs + kFirstAnswerMs - NowMs(), 0LL, (long long)ms)));
    if (Holds())
        error_.clear();
    return Holds();
}

void LinkGuard::End(Guard& g, const std::string& why)
{
    // Killed before its socket closes, so that the closing socket is not taken for the
    // program's end: once kill() returns, the guard runs no code of its own any more.
    if (g.pid > 0) {
        kill(g.pid, SIGKILL);
        ended_.push_back(g.pid);
    }
    if (g.sock >= 0)
        close(g.sock);
    g = Guard{};
    if (&g == &cur_)
        error_ = why;
    ReapEnded();
}

void LinkGuard::SetAside(const std::string& why)
{
    // Not killed: it still holds its copy of the wire and runs again should it only
    // have been held up; it goes once a replacement has answered. Of two set aside,
    // the one silent longer goes.
    if (aside_.sock >= 0)
        End(aside_, why);
    if (cur_.answered)
        replacing_ = "guard " + std::to_string(cur_.pid) + ": " + why.substr(why.find(':') + 2);
    aside_ = cur_;
    cur_ = Guard{};
    error_ = why;
    // Its replacement is started at once, whatever the last start.
    lastStartUs_ = -1;
}

void LinkGuard::ReapEnded()
{
    // Never waited for: a guard frozen in its cgroup ends only when it is thawed.
    std::erase_if(ended_, [](pid_t p) {
        const pid_t r = waitpid(p, nullptr, WNOHANG);
        return r == p || (r < 0 && errno == ECHILD);
    });
}

void LinkGuard::Check()
{
    ReapEnded();
    if (aside_.sock >= 0) {
        const Heard h = Take(aside_);
        if (h == Heard::Gone) {
            End(aside_, error_);
        } else if (h == Heard::Something && !Holds()) {
            // It runs again before its replacement answered: it takes its place back.
            if (cur_.sock >= 0)
                End(cur_, error_);
            Tell("guard " + std::to_string(aside_.pid) + " answers again and goes on holding");
            cur_ = aside_;
            cur_.pingSentMs = -1;
            aside_ = Guard{};
            replacing_.clear();
            error_.clear();
        }
    }
    if (cur_.sock < 0)
        return;
    if (Take(cur_) == Heard::Gone) {
        const char* why = cur_.answered ? "it has ended" : "it ended before it answered";
        if (cur_.answered) // one that never held is told as a missing guard, once
            replacing_ = "guard " + std::to_string(cur_.pid) + ": " + why;
        End(cur_, std::string("guard: ") + why);
        return;
    }
    if (Holds()) {
        error_.clear();
        if (aside_.sock >= 0)
            End(aside_, error_);
    }
    const long long now = NowMs();
    if (!cur_.answered) {
        if (cur_.armed && now - cur_.startedMs >= kFirstAnswerMs)
            SetAside("guard: it does not answer");
        return;
    }
    if (cur_.pingSentMs >= 0) {
        if (now - cur_.pingSentMs >= kAckMs)
            SetAside("guard: it does not answer");
        return;
    }
    if (now - cur_.lastHeardMs < kPingEveryMs)
        return;
    if (Send(cur_, std::string(1, kPing), -1))
        cur_.pingSentMs = now;
    else
        SetAside(error_);
}

bool LinkGuard::Arm(int fd, GuardWire wire, const std::vector<GuardWrite>& writes, const std::string& redial)
{
    const std::string msg = EncodeArm(wire, writes, redial);
    if ((fd < 0 && redial.empty()) || writes.empty() || msg.size() > kMaxMessage) {
        error_ = "nothing to arm";
        return false;
    }
    // A guard set aside gets the arm too, as far as its socket takes it: should it run
    // again, it holds the stop of what runs now.
    if (aside_.sock >= 0) {
        const std::string why = error_;
        Send(aside_, msg, fd);
        error_ = why;
    }
    if (cur_.sock < 0 && !Start())
        return false;
    if (Send(cur_, msg, fd)) {
        cur_.armed = true;
        return true;
    }
    // It reads nothing: set aside, a new one takes over at once. It has gone: a new
    // one is started (at most once a second).
    if (Take(cur_) != Heard::Gone && error_ == kReadsNothing) {
        SetAside(error_);
    } else {
        const char* why = cur_.answered ? "it has ended" : "it ended before it answered";
        if (cur_.answered) // one that never held is told as a missing guard, once
            replacing_ = "guard " + std::to_string(cur_.pid) + ": " + why;
        End(cur_, std::string("guard: ") + why);
    }
    if (!Start())
        return false;
    if (Send(cur_, msg, fd)) {
        cur_.armed = true;
        return true;
    }
    End(cur_, error_);
    return false;
}

void LinkGuard::Release()
{
    // A guard set aside cannot be trusted to let go: it is ended, and its copy of the
    // descriptor with it.
    if (aside_.sock >= 0)
        End(aside_, error_);
    if (!cur_.armed)
        return;
    cur_.armed = false;
    // A guard that does not answer cannot be trusted to let go either; the next arm
    // starts a new one.
    if (!Send(cur_, std::string(1, kRelease), -1))
        End(cur_, error_);
    else if (!Await(char(kRelease + 32), kAckMs))
        End(cur_, "guard: it did not let go");
}

void LinkGuard::Loosen()
{
    if (!cur_.armed)
        return;
    if (!Send(cur_, std::string(1, kLoosen), -1))
        End(cur_, error_);
    else if (!Await(char(kLoosen + 32), kAckMs))
        End(cur_, "guard: it did not let go");
}

void LinkGuard::Goodbye()
{
    ReapEnded();
    if (aside_.sock >= 0)
        End(aside_, error_);
    if (cur_.sock < 0)
        return;
    const bool said = Send(cur_, std::string(1, kBye), -1) && Await(char(kBye + 32), kAckMs);
    if (!said) {
        End(cur_, error_);
        return;
    }
    close(cur_.sock);
    const pid_t pid = cur_.pid;
    cur_ = Guard{};
    // It ends on its own now; a moment is given for that, so that it is gone with the
    // program (and left to end with its socket should it take longer).
    const long long until = NowMs() + kAckMs;
    for (;;) {
        const pid_t r = waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR))
            return;
        if (NowMs() >= until) {
            ended_.push_back(pid);
            return;
        }
        SleepMs(5);
    }
}

void LinkGuard::Deliver()
{
    ReapEnded();
    // Both a guard set aside and the running one are left to it: whichever runs
    // writes the stop (twice is no harm), and each acts on its socket's end.
    for (Guard* g : {&aside_, &cur_}) {
        if (g->sock < 0)
            continue;
        // Said so that the guard tells what it did; its socket's end is what it acts on.
        Send(*g, std::string(1, kDeliver), -1);
        close(g->sock);
        if (g->pid > 0)
            ended_.push_back(g->pid); // reaped should the program live on
        *g = Guard{};
    }
}

// ---------------------------------------------------------------- the guard's side

int RunLinkGuard(int sock, pid_t parent)
{
    int type = 0;
    socklen_t len = sizeof type;
    if (getsockopt(sock, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_SEQPACKET)
        return 2;
    // Only what the program hands over is held: nothing else it left open.
    close_range(unsigned(sock) + 1, ~0U, 0);
    // The ends of a session, a terminal or a shutdown are the program's to handle;
    // the guard stays until the program has gone.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT})
        signal(s, SIG_IGN);
    struct sigaction sa {};
    sa.sa_handler = OnParentDeath;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGUSR1, &sa, nullptr); // no SA_RESTART: the wait below wakes
    prctl(PR_SET_PDEATHSIG, SIGUSR1);
    // The program may have gone before the guard was up: what it handed over is
    // still in the socket, and is served before the program's end is acted on.
    bool parentGone = getppid() != parent;

    int held = -1;
    bool handedOver = false; // the program left an unconfirmed stop to the guard
    GuardWire wire = GuardWire::Stream;
    std::vector<GuardWrite> writes;
    std::string redial; // where a TCP controller is reached anew
    const auto drop = [&held] {
        if (held >= 0)
            close(held);
        held = -1;
    };
    const auto answer = [sock](char kind) {
        const char ack = char(kind + 32);
        send(sock, &ack, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    };
    // The latest moment the program is known to have lived: its stop is due only
    // within the guard's time after that. A guard that did not run when the program
    // ended (stopped, frozen) cannot know when that was; what it last saw is the bound,
    // and a guard let go long after finds it too old and writes nothing, where by then
    // another program may be running its own specimen on the machine.
    long long aliveAt = NowMs();
    for (;;) {
        pollfd p{sock, POLLIN, 0};
        const long long lookedAt = NowMs();
        int r = poll(&p, 1, 0);
        if (r == 0 && !parentGone) {
            // Nothing waits on the socket, not even its end, and the parent is the
            // program: it still lived when the guard looked.
            parentGone = getppid() != parent;
            if (parentGone)
                continue;
            aliveAt = lookedAt;
            // Woken at the latest after a beat, to date the program's life again.
            r = poll(&p, 1, kBeatMs);
        }
        if (r < 0 && errno != EINTR)
            break;
        if (r <= 0) {
            // Nothing left to read once the parent is gone: the socket's end normally
            // tells first. Woken by the parent-death signal or the beat: looked at again.
            if (parentGone)
                break;
            continue;
        }
        char buf[kMaxMessage];
        iovec iov{buf, sizeof buf};
        msghdr mh{};
        mh.msg_iov = &iov;
        mh.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] = {};
        mh.msg_control = control;
        mh.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(sock, &mh, MSG_CMSG_CLOEXEC);
        // A program gone with answers of the guard still unread in its end leaves the
        // socket reset: that is said once, ahead of what the program sent last (its
        // newest arm, its hand-over), which is still there to be read and acted on.
        if (n < 0 && (errno == EINTR || errno == ECONNRESET))
            continue;
        if (n <= 0)
            break; // the program's end of the socket has closed: it has gone
        int passed = -1;
        for (cmsghdr* c = CMSG_FIRSTHDR(&mh); c; c = CMSG_NXTHDR(&mh, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
                continue;
            const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int fd = -1;
                std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                if (passed < 0)
                    passed = fd;
                else
                    close(fd);
            }
        }
        const std::string msg(buf, size_t(n));
        if (msg[0] == kArm) {
            GuardWire w;
            std::vector<GuardWrite> ws;
            std::string to;
            if (DecodeArm(msg, w, ws, to) && (passed >= 0 || !to.empty())) {
                // An arm without a descriptor comes while a TCP link is being re-made:
                // the copy of the gone connection is of no use.
                drop();
                held = passed;
                wire = w;
                writes = std::move(ws);
                redial = std::move(to);
                answer(kArm);
            } else if (passed >= 0) {
                close(passed);
            }
        } else {
            if (passed >= 0)
                close(passed);
            if (msg[0] == kDeliver)
                handedOver = true;
            if (msg[0] == kRelease || msg[0] == kLoosen || msg[0] == kBye || msg[0] == kPing) {
                if (msg[0] != kPing)
                    drop();
                if (msg[0] == kRelease) {
                    writes.clear();
                    redial.clear();
                }
                answer(msg[0]);
                if (msg[0] == kBye)
                    return 0;
            }
        }
    }
    // The program has gone without goodbye.
    if (writes.empty() || (held < 0 && redial.empty()))
        return 0;
    const char* end = handedOver ? "ended with its stop not confirmed" : "ended without its shutdown";
    const long long until = aliveAt + kGuardDeliverLimitMs;
    const auto late = [&] {
        dprintf(2,
                "xovguard: program %d %s; last seen alive %.1f s ago, past the guard's %d s (the guard did not "
                "run meanwhile): the stop was not written\n",
                int(parent), end, double(NowMs() - aliveAt) / 1000.0, kGuardDeliverLimitMs / 1000);
    };
    if (NowMs() >= until) {
        if (held >= 0)
            close(held);
        late();
        return 0;
    }
    bool gone = held < 0;
    bool answered = false;
    int written = 0;
    if (held >= 0) {
        answered = DeliverGuardWrites(held, wire, writes, until, &gone, &written);
        close(held);
    }
    // The connection the program had has gone (or was being re-made): the controller
    // is reached over a new one, for what is left of the time.
    bool redialled = false;
    if (!answered && gone && !redial.empty()) {
        const int fd = DialController(redial, until);
        if (fd >= 0) {
            redialled = true;
            int more = 0;
            answered = DeliverGuardWrites(fd, wire, writes, until, nullptr, &more);
            written += more;
            close(fd);
        }
    }
    if (written == 0 && !answered && (!gone || redialled) && NowMs() >= until) {
        late();
        return 0;
    }
    // Said on the program's standard error (its log): the machine was stopped by the
    // guard, not by the program.
    if (gone && !redialled && !answered) {
        dprintf(2, "xovguard: program %d %s: the controller could not be reached, the stop was not written\n",
                int(parent), end);
        return 0;
    }
    const char* how = wire == GuardWire::Reports ? "not read back"
        : answered                               ? (redialled ? "confirmed over a new connection" : "confirmed")
                                                 : "not confirmed";
    dprintf(2, "xovguard: program %d %s: the stop was written to the controller (%s)\n", int(parent), end, how);
    return 0;
}

} // namespace plat
