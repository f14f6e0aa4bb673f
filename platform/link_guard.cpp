#include "platform/link_guard.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plat {

namespace {

// The guard's end of the socket in the guard process.
constexpr int kGuardSocket = 3;
constexpr char kArm = 'A', kRelease = 'R', kBye = 'B', kPing = 'P', kDeliver = 'D';
constexpr size_t kMaxMessage = 2048;

// A byte stream is written to once it has been quiet this long (a reply to the
// program's last frame may still be on its way: on a two-wire serial line a frame
// sent into it would collide), but never waits longer than the drain limit.
constexpr int kQuietMs = 20;
constexpr int kDrainLimitMs = 200;
// How long an answer is waited for.
constexpr int kAnswerMs = 300;
constexpr int kReportGapMs = 30;
// How long the program waits for the guard to confirm a release or a goodbye, and
// how long a sign of life may take.
constexpr int kAckMs = 1000;
// How often the program asks the guard for a sign of life.
constexpr int kPingEveryMs = 1000;

long long NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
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

// The message of an arm: kind, count, then each write and its answer with 16-bit lengths.
std::string EncodeArm(GuardWire wire, const std::vector<GuardWrite>& writes)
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
    return m;
}

bool DecodeArm(const std::string& m, GuardWire& wire, std::vector<GuardWrite>& writes)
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
    return at == m.size();
}

void OnParentDeath(int) {}

} // namespace

bool DeliverGuardWrites(int fd, GuardWire wire, const std::vector<GuardWrite>& writes, int limitMs)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    bool all = true;
    bool gone = false;
    if (wire == GuardWire::Reports) {
        for (const GuardWrite& w : writes) {
            all = WriteAll(fd, w.bytes, gone) && all;
            SleepMs(kReportGapMs);
        }
        return all;
    }
    // A controller deaf for a moment (busy, its line disturbed) takes the stop once it
    // listens again: each write is tried until its answer comes, while time is left.
    const long long until = NowMs() + limitMs;
    for (const GuardWrite& w : writes) {
        bool done = false;
        for (int t = 0; !done && !gone && (t == 0 || NowMs() < until); ++t) {
            Drain(fd);
            done = WriteAll(fd, w.bytes, gone) && (w.answer.empty() || AwaitAnswer(fd, w.answer, gone));
        }
        all = done && all;
    }
    return all;
}

// ---------------------------------------------------------------- the program's side

LinkGuard::LinkGuard(std::string program) : program_(std::move(program)) {}

LinkGuard::~LinkGuard()
{
    Goodbye();
}

bool LinkGuard::Start()
{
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
        return false;
    }
    sock_ = sv[0];
    pid_ = pid;
    holds_ = false;
    lastHeardMs_ = NowMs();
    pingSentMs_ = -1;
    error_.clear();
    return true;
}

bool LinkGuard::Send(const std::string& msg, int fd)
{
    if (sock_ < 0)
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
        if (sendmsg(sock_, &mh, MSG_NOSIGNAL | MSG_DONTWAIT) == ssize_t(msg.size()))
            return true;
        if (errno != EINTR) {
            error_ = errno == EAGAIN || errno == EWOULDBLOCK ? std::string("guard: it reads nothing")
                                                             : std::string("guard: ") + std::strerror(errno);
            return false;
        }
    }
}

bool LinkGuard::Await(char ack, int ms)
{
    const long long until = NowMs() + ms;
    while (sock_ >= 0) {
        const long long left = until - NowMs();
        if (left <= 0 || !(PollFor(sock_, POLLIN, int(left)) & (POLLIN | POLLHUP)))
            return false;
        char b = 0;
        const ssize_t n = recv(sock_, &b, 1, MSG_DONTWAIT);
        if (n == 1) {
            Heard(b);
            if (b == ack)
                return true;
        }
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return false;
    }
    return false;
}

void LinkGuard::Heard(char b)
{
    lastHeardMs_ = NowMs();
    if (b == char(kPing + 32))
        pingSentMs_ = -1;
}

void LinkGuard::End(const std::string& why)
{
    // Killed before its socket closes, so that the closing socket is not taken for the
    // program's end: once kill() returns, the guard runs no code of its own any more.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        ended_.push_back(pid_);
    }
    if (sock_ >= 0)
        close(sock_);
    sock_ = -1;
    pid_ = -1;
    holds_ = false;
    pingSentMs_ = -1;
    error_ = why;
    ReapEnded();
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
    if (sock_ < 0)
        return;
    for (;;) {
        char b = 0;
        const ssize_t n = recv(sock_, &b, 1, MSG_DONTWAIT);
        if (n == 1) {
            Heard(b);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        End("guard: it has ended"); // killed on its own: its socket has closed
        return;
    }
    const long long now = NowMs();
    if (pingSentMs_ >= 0) {
        if (now - pingSentMs_ >= kAckMs)
            End("guard: it does not answer");
        return;
    }
    if (now - lastHeardMs_ < kPingEveryMs)
        return;
    if (Send(std::string(1, kPing), -1))
        pingSentMs_ = now;
    else
        End(error_);
}

bool LinkGuard::Arm(int fd, GuardWire wire, const std::vector<GuardWrite>& writes)
{
    const std::string msg = EncodeArm(wire, writes);
    if (fd < 0 || writes.empty() || msg.size() > kMaxMessage) {
        error_ = "nothing to arm";
        return false;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (sock_ < 0 && !Start())
            return false;
        if (Send(msg, fd)) {
            holds_ = true;
            return true;
        }
        // The guard has gone (killed on its own), or reads nothing: a new one takes over.
        End(error_);
    }
    return false;
}

void LinkGuard::Release()
{
    if (!holds_)
        return;
    holds_ = false;
    // A guard that does not answer cannot be trusted to let go: it is ended, and its
    // copy of the descriptor with it. The next arm starts a new one.
    if (!Send(std::string(1, kRelease), -1))
        End(error_);
    else if (!Await(char(kRelease + 32), kAckMs))
        End("guard: it did not let go");
}

void LinkGuard::Goodbye()
{
    ReapEnded();
    if (sock_ < 0)
        return;
    const bool said = Send(std::string(1, kBye), -1) && Await(char(kBye + 32), kAckMs);
    if (!said) {
        End(error_);
        return;
    }
    close(sock_);
    sock_ = -1;
    holds_ = false;
    // It ends on its own now; a moment is given for that, so that it is gone with the
    // program (and left to end with its socket should it take longer).
    const long long until = NowMs() + kAckMs;
    for (;;) {
        const pid_t r = waitpid(pid_, nullptr, WNOHANG);
        if (r == pid_ || (r < 0 && errno != EINTR)) {
            pid_ = -1;
            return;
        }
        if (NowMs() >= until)
            return;
        SleepMs(5);
    }
}

void LinkGuard::Deliver()
{
    ReapEnded();
    if (sock_ < 0)
        return;
    // Said so that the guard tells what it did; its socket's end is what it acts on.
    Send(std::string(1, kDeliver), -1);
    close(sock_);
    sock_ = -1;
    holds_ = false;
    if (pid_ > 0)
        ended_.push_back(pid_); // reaped should the program live on
    pid_ = -1;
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
    const auto drop = [&held] {
        if (held >= 0)
            close(held);
        held = -1;
    };
    for (;;) {
        pollfd p{sock, POLLIN, 0};
        const int r = poll(&p, 1, parentGone ? 0 : -1);
        if (r < 0 && errno != EINTR)
            break;
        if (r <= 0) {
            // Woken by the parent-death signal (or nothing left to read once the
            // parent is gone): the socket's end normally tells first.
            if (parentGone)
                break;
            parentGone = getppid() != parent;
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
        if (n < 0 && errno == EINTR)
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
            if (passed >= 0 && DecodeArm(msg, w, ws)) {
                drop();
                held = passed;
                wire = w;
                writes = std::move(ws);
            } else if (passed >= 0) {
                close(passed);
            }
        } else {
            if (passed >= 0)
                close(passed);
            if (msg[0] == kDeliver)
                handedOver = true;
            if (msg[0] == kRelease || msg[0] == kBye || msg[0] == kPing) {
                if (msg[0] != kPing)
                    drop();
                const char ack = char(msg[0] + 32);
                send(sock, &ack, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (msg[0] == kBye)
                    return 0;
            }
        }
    }
    // The program has gone without goodbye.
    if (held < 0)
        return 0;
    const bool answered = DeliverGuardWrites(held, wire, writes, kGuardDeliverLimitMs);
    close(held);
    // Said on the program's standard error (its log): the machine was stopped by the
    // guard, not by the program.
    dprintf(2, "xovguard: program %d %s: the stop was written to the controller (%s)\n", int(parent),
            handedOver ? "ended with its stop not confirmed" : "ended without its shutdown",
            wire == GuardWire::Reports ? "not read back" : answered ? "confirmed" : "not confirmed");
    return 0;
}

} // namespace plat
