// The link guard (the real xovguard process) and the dying program's own last gasp.
// A socket pair stands for the wire: the "program" holds one end as it would hold a
// serial port or a TCP connection, the test reads the other end as the controller.
// The program is a child process, so that it can die as a program dies.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <termios.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/end_signals.h"
#include "platform/link_guard.h"

namespace {

const char* const kGuard = XOV_HOME_DIR "/xovguard";

// The write of 221 (position stop) to register 28 and the controller's echo of it.
const std::string kStop("\x01\x10\x00\x1C\x00\x02\x04\x43\x5D\x00\x00\x76\xA0", 13);
const std::string kStopEcho("\x01\x10\x00\x1C\x00\x02\x80\x0E", 8);
// The cylinder pause (603) and its echo.
const std::string kPause("\x01\x10\x00\x1C\x00\x02\x04\x44\x16\xC0\x00\x57\xC2", 13);
const std::string kPauseEcho = kStopEcho;

struct Wire {
    int program = -1, controller = -1;
    Wire(int type = SOCK_STREAM)
    {
        int sv[2];
        if (socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, sv) == 0) {
            program = sv[0];
            controller = sv[1];
        }
    }
    ~Wire()
    {
        if (program >= 0)
            close(program);
        if (controller >= 0)
            close(controller);
    }
    void CloseProgramEnd()
    {
        close(program);
        program = -1;
    }
    void CloseControllerEnd()
    {
        close(controller);
        controller = -1;
    }
};

struct Heard {
    std::string bytes;
    bool closed = false; // every holder of the other end has let go
};

// What comes on `fd` within `ms`, ending early when `enough` bytes have come.
Heard Listen(int fd, int ms, size_t enough = std::string::npos)
{
    Heard h;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (h.bytes.size() < enough) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0)
            break;
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf); // a socket or a pseudo-terminal
        if (n <= 0) {
            h.closed = true;
            break;
        }
        h.bytes.append(buf, size_t(n));
    }
    return h;
}

// The state of process `pid` as /proc tells it ('R', 'S', 'T', 'Z', …); 0 when gone.
char StateOf(pid_t pid)
{
    if (pid <= 0)
        return 0;
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f)
        return 0;
    char buf[512] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    const char* close = std::strrchr(buf, ')');
    return n > 0 && close && close[1] == ' ' ? close[2] : 0;
}

// The process runs (or is stopped): not gone, and not a zombie waiting to be reaped.
bool Alive(pid_t pid)
{
    const char state = StateOf(pid);
    return state != 0 && state != 'Z' && state != 'X';
}

// Waits (at most `ms`) until `done` holds, checking every 10 ms.
template <typename F>
bool WaitUntil(F done, int ms = 5000)
{
    for (int i = 0; i < ms / 10; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// The parent's side of a program forked with a pipe `ready` on which it sends its
// guard's pid: that pid (-1 when none came), the program's end of the wire closed.
pid_t ProgramStarted(pid_t child, int ready[2], Wire& wire, pid_t& guardPid)
{
    close(ready[1]);
    guardPid = -1;
    (void)!read(ready[0], &guardPid, sizeof guardPid);
    close(ready[0]);
    wire.CloseProgramEnd();
    return child;
}

// A program in a child process: it arms a guard with its end of `wire` and the given
// writes, tells the test the guard's pid through `ready`, then ends as `end` says
// (LeftToGuard: an orderly end whose stop the controller did not confirm; the program
// lives on until the test ends it).
enum class End { Killed, Exited, SaidGoodbye, LeftToGuard };

pid_t StartProgram(Wire& wire, const std::vector<plat::GuardWrite>& writes, End end, pid_t& guardPid)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        close(wire.controller);
        plat::LinkGuard guard(kGuard);
        pid_t pid = guard.Arm(wire.program, plat::GuardWire::Stream, writes) ? guard.Pid() : -1;
        (void)!write(ready[1], &pid, sizeof pid);
        // The program's link lets its descriptor go with the process.
        switch (end) {
        case End::Killed:
            raise(SIGKILL);
            break;
        case End::Exited:
            _exit(0);
        case End::SaidGoodbye:
            guard.Goodbye();
            _exit(0);
        case End::LeftToGuard:
            guard.Deliver();
            close(wire.program); // the link closes its wire, the guard's copy stays
            pause();
            _exit(0);
        }
        _exit(1);
    }
    return ProgramStarted(child, ready, wire, guardPid);
}

// The guard, once the program has gone without goodbye or has left its unconfirmed stop
// to it, writes the prepared stop and waits for the controller's echo; a controller
// deaf for a moment gets it again until it answers, and a wire that has gone gets
// nothing more.
TEST(LinkGuard, AProgramGoneWithoutGoodbyeGetsItsStopWritten)
{
    const struct {
        End end;
        int answeredWrite; // the write the controller answers (0: it closes the wire instead)
    } cases[] = {
        {End::Killed, 1},
        {End::Exited, 1},
        {End::LeftToGuard, 1},
        {End::Killed, 3},
        {End::LeftToGuard, 2},
        {End::Killed, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.end) * 10 + c.answeredWrite);
        Wire wire;
        pid_t guard = -1;
        const pid_t program = StartProgram(wire, {{kStop, kStopEcho}}, c.end, guard);
        ASSERT_GT(program, 0);
        ASSERT_GT(guard, 0) << "the guard did not start";
        if (c.end != End::LeftToGuard)
            ASSERT_EQ(waitpid(program, nullptr, 0), program);
        const int writes = std::max(c.answeredWrite, 1);
        for (int i = 1; i <= writes; ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(Listen(wire.controller, 3000, kStop.size()).bytes, kStop);
            if (i == c.answeredWrite)
                ASSERT_EQ(send(wire.controller, kStopEcho.data(), kStopEcho.size(), 0), ssize_t(kStopEcho.size()));
        }
        if (c.answeredWrite == 0)
            wire.CloseControllerEnd();
        else {
            const Heard rest = Listen(wire.controller, 3000);
            EXPECT_TRUE(rest.closed) << "the guard keeps the wire after its writes";
            EXPECT_EQ(rest.bytes, "") << "written again after the answer";
        }
        // The guard has ended (a wire gone is not tried again until the time is up).
        for (int i = 0; i < 300 && Alive(guard); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(Alive(guard));
        if (c.end == End::LeftToGuard) {
            kill(program, SIGKILL);
            waitpid(program, nullptr, 0);
        }
    }
}

// Two writes (a cylinder set moving is paused, then the step stopped): each in turn,
// each after the echo of the one before.
TEST(LinkGuard, WritesGoOutInTurnEachAfterItsAnswer)
{
    Wire wire;
    pid_t guard = -1;
    const pid_t program = StartProgram(wire, {{kPause, kPauseEcho}, {kStop, kStopEcho}}, End::Killed, guard);
    ASSERT_GT(guard, 0);
    ASSERT_EQ(waitpid(program, nullptr, 0), program);
    EXPECT_EQ(Listen(wire.controller, 2000, kPause.size()).bytes, kPause);
    // Nothing more before the answer.
    EXPECT_EQ(Listen(wire.controller, 100).bytes, "");
    send(wire.controller, kPauseEcho.data(), kPauseEcho.size(), 0);
    EXPECT_EQ(Listen(wire.controller, 2000, kStop.size()).bytes, kStop);
    send(wire.controller, kStopEcho.data(), kStopEcho.size(), 0);
    const Heard rest = Listen(wire.controller, 3000);
    EXPECT_TRUE(rest.closed);
    EXPECT_EQ(rest.bytes, "");
}

TEST(LinkGuard, AfterGoodbyeNothingIsWritten)
{
    Wire wire;
    pid_t guard = -1;
    const pid_t program = StartProgram(wire, {{kStop, kStopEcho}}, End::SaidGoodbye, guard);
    ASSERT_GT(guard, 0);
    ASSERT_EQ(waitpid(program, nullptr, 0), program);
    const Heard h = Listen(wire.controller, 1500);
    EXPECT_EQ(h.bytes, "");
    EXPECT_TRUE(h.closed);
}

// While the program lives the guard writes nothing; a release gives its copy back at
// once, so the wire the program closes is closed for the other side.
TEST(LinkGuard, WhileTheProgramLivesItOnlyHoldsAndLetsGo)
{
    plat::LinkGuard guard(kGuard);
    Wire wire;
    ASSERT_TRUE(guard.Arm(wire.program, plat::GuardWire::Stream, {{kStop, kStopEcho}})) << guard.error();
    const pid_t pid = guard.Pid();
    EXPECT_TRUE(Alive(pid));
    // The program closes its end: the guard's copy still holds the wire open.
    wire.CloseProgramEnd();
    Heard h = Listen(wire.controller, 500);
    EXPECT_EQ(h.bytes, "");
    EXPECT_FALSE(h.closed);
    guard.Release();
    h = Listen(wire.controller, 1000);
    EXPECT_TRUE(h.closed) << "the guard still holds the wire";
    EXPECT_EQ(h.bytes, "");

    // Armed again, then told goodbye: it ends without a word.
    Wire next;
    ASSERT_TRUE(guard.Arm(next.program, plat::GuardWire::Stream, {{kStop, kStopEcho}}));
    next.CloseProgramEnd();
    guard.Goodbye();
    h = Listen(next.controller, 1000);
    EXPECT_TRUE(h.closed);
    EXPECT_EQ(h.bytes, "");
    EXPECT_FALSE(Alive(pid));
}

// A guard killed on its own is found out by the checks of the link's ticks; its
// replacement is started no sooner than a second after the last start (each start
// holds the program a few milliseconds). One that stopped running (SIGSTOP, a frozen
// cgroup, a debugger holding it) is replaced at once but kept, still holding its
// copy, until the replacement has answered; then it is ended. Each replacement is
// told with its reason.
TEST(LinkGuard, AGuardThatIsGoneOrDoesNotAnswerIsReplaced)
{
    for (int signo : {SIGKILL, SIGSTOP}) {
        SCOPED_TRACE(signo);
        plat::LinkGuard guard(kGuard);
        std::vector<std::string> told;
        guard.SetReport([&told](const std::string& line) { told.push_back(line); });
        Wire wire;
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(guard.Arm(wire.program, plat::GuardWire::Stream, {{kStop, kStopEcho}}));
        ASSERT_TRUE(guard.AwaitHold(5000)) << guard.error();
        const pid_t first = guard.Pid();
        // A live guard answers the checks (a sign of life asked each second) and goes
        // on holding.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(signo == SIGSTOP ? 2500 : 0);
        while (std::chrono::steady_clock::now() < until) {
            guard.Check();
            ASSERT_TRUE(guard.Holds());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(first, signo);
        EXPECT_TRUE(WaitUntil([&] {
            guard.Check();
            return !guard.Holds();
        })) << "the guard was not found out";
        // The link arms at every tick while no guard runs.
        // Taken once the replacement is started, as `started` was before the first one:
        // the span between them is never shorter than the one between the two starts.
        std::chrono::steady_clock::time_point replaced;
        ASSERT_TRUE(WaitUntil([&] {
            guard.Check();
            const bool armed = guard.Arm(wire.program, plat::GuardWire::Stream, {{kStop, kStopEcho}});
            replaced = std::chrono::steady_clock::now();
            return armed;
        })) << guard.error();
        EXPECT_NE(guard.Pid(), first);
        if (signo == SIGKILL)
            EXPECT_GE(replaced - started, std::chrono::milliseconds(plat::LinkGuard::kRestartEveryMs));
        else
            EXPECT_TRUE(Alive(first)) << "ended before its replacement answered";
        EXPECT_TRUE(WaitUntil([&] {
            guard.Check(); // ends the one set aside once the new one holds, and reaps
            return guard.Holds() && !Alive(first);
        })) << "the old guard lives on";
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find("guard " + std::to_string(first) + ": "
                               + (signo == SIGKILL ? "it has ended" : "it does not answer")),
                  std::string::npos)
            << told[0];
        EXPECT_NE(told[0].find("guard " + std::to_string(guard.Pid()) + " started in its place"), std::string::npos)
            << told[0];
    }
}

// A program that goes on handing its stops to a guard that reads nothing is never
// held by it (a full socket would block it for good); a replacement takes over, the
// stopped one goes once it has answered, and a SIGKILL afterwards still gets the stop
// written, by the guard that took over.
TEST(LinkGuard, AStoppedGuardNeverHoldsTheProgramAndIsReplaced)
{
    Wire wire;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t program = fork();
    if (program == 0) {
        close(ready[0]);
        close(wire.controller);
        plat::LinkGuard guard(kGuard);
        pid_t pids[2] = {-1, -1};
        if (guard.Arm(wire.program, plat::GuardWire::Stream, {{kStop, kStopEcho}}) && guard.AwaitHold(5000)) {
            pids[0] = guard.Pid();
            kill(pids[0], SIGSTOP);
            // Two hand-overs a bar: far more than the socket holds.
            for (int i = 0; i < 2000; ++i)
                if (!guard.Arm(wire.program, plat::GuardWire::Stream, {{kStop, kStopEcho}}))
                    _exit(1);
            for (int i = 0; i < 500 && !guard.Holds(); ++i) {
                guard.Check();
                usleep(10000);
            }
            guard.Check();
            pids[1] = guard.Holds() ? guard.Pid() : -1;
        }
        (void)!write(ready[1], pids, sizeof pids);
        raise(SIGKILL);
    }
    close(ready[1]);
    pid_t pids[2] = {-1, -1};
    ASSERT_EQ(read(ready[0], pids, sizeof pids), ssize_t(sizeof pids)) << "the program was held";
    close(ready[0]);
    wire.CloseProgramEnd();
    int status = 0;
    ASSERT_EQ(waitpid(program, &status, 0), program);
    EXPECT_TRUE(WIFSIGNALED(status)) << "an arm failed";
    ASSERT_GT(pids[0], 0);
    ASSERT_GT(pids[1], 0) << "no replacement holds";
    EXPECT_NE(pids[1], pids[0]) << "the stopped guard was kept";
    EXPECT_TRUE(WaitUntil([&] { return !Alive(pids[0]); })) << "the stopped guard lives on";
    ASSERT_EQ(Listen(wire.controller, 3000, kStop.size()).bytes, kStop);
    send(wire.controller, kStopEcho.data(), kStopEcho.size(), 0);
    EXPECT_TRUE(Listen(wire.controller, 3000).closed);
}

// A guard that cannot be started (its program missing, not executable) is reported,
// and tried again no sooner than a second later: once the program can be started, it
// is, and it holds once it has answered.
TEST(LinkGuard, AGuardThatCannotBeStartedIsReportedAndTriedAgain)
{
    plat::LinkGuard missing("/nonexistent/xovguard");
    Wire wire;
    EXPECT_FALSE(missing.Arm(wire.program, plat::GuardWire::Stream, {{kStop, kStopEcho}}));
    EXPECT_NE(missing.error().find("/nonexistent/xovguard"), std::string::npos) << missing.error();

    char dir[] = "/tmp/xovguard-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string copy = std::string(dir) + "/xovguard";
    ASSERT_EQ(std::system(("cp " + std::string(kGuard) + " " + copy + " && chmod 600 " + copy).c_str()), 0);
    plat::LinkGuard refused(copy);
    const auto tried = std::chrono::steady_clock::now();
    EXPECT_FALSE(refused.Arm(wire.program, plat::GuardWire::Stream, {{kStop, kStopEcho}}));
    EXPECT_FALSE(refused.Holds());
    EXPECT_NE(refused.error().find(copy), std::string::npos) << refused.error();
    ASSERT_EQ(chmod(copy.c_str(), 0700), 0);
    // Armed at every tick of 10 ms, as the link does.
    ASSERT_TRUE(WaitUntil([&] { return refused.Arm(wire.program, plat::GuardWire::Stream, {{kStop, kStopEcho}}); }))
        << refused.error();
    EXPECT_GE(std::chrono::steady_clock::now() - tried, std::chrono::milliseconds(plat::LinkGuard::kRestartEveryMs));
    EXPECT_TRUE(refused.AwaitHold(5000));
    EXPECT_TRUE(refused.error().empty()) << refused.error();
    EXPECT_TRUE(Alive(refused.Pid()));
    refused.Goodbye();
    std::remove(copy.c_str());
    rmdir(dir);
}

// A guard that starts but does not stay up (any program of its name that ends at
// once: here a script that notes each start) never holds the link, says why, and is
// started about once a second, not at every tick.
TEST(LinkGuard, AGuardThatEndsAtOnceNeverHoldsAndIsStartedOnceASecond)
{
    char dir[] = "/tmp/xovguard-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string script = std::string(dir) + "/xovguard", starts = std::string(dir) + "/starts";
    {
        FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "#!/bin/sh\necho $$ >> %s\nexit 0\n", starts.c_str());
        std::fclose(f);
        ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    }
    const auto count = [&starts] {
        FILE* f = std::fopen(starts.c_str(), "r");
        int n = 0;
        for (int c; f && (c = std::fgetc(f)) != EOF;)
            n += c == '\n';
        if (f)
            std::fclose(f);
        return n;
    };
    plat::LinkGuard guard(script);
    Wire wire;
    const auto first = std::chrono::steady_clock::now();
    bool everHeld = false;
    ASSERT_TRUE(WaitUntil([&] {
        guard.Check();
        guard.Arm(wire.program, plat::GuardWire::Stream, {{kStop, kStopEcho}});
        everHeld = everHeld || guard.Holds();
        return count() >= 3;
    }, 20000));
    const auto third = std::chrono::steady_clock::now();
    EXPECT_FALSE(everHeld);
    EXPECT_GE(third - first, std::chrono::milliseconds(2 * plat::LinkGuard::kRestartEveryMs - 100))
        << "started more often than once a second";
    EXPECT_NE(guard.error().find("ended before it answered"), std::string::npos) << guard.error();
    std::system(("rm -rf " + std::string(dir)).c_str());
}

// A program that ends while its guard's last answer is still unread (its end of the
// guard's socket is reset as it closes) has its guard act on what it sent last: the
// stop it armed last, handed over as unconfirmed. The guard is stopped meanwhile so
// that all of it waits unread when the program's end closes.
TEST(LinkGuard, WhatTheProgramSentLastIsActedOnThoughAnAnswerWentUnread)
{
    Wire first, wire;
    plat::LinkGuard guard(kGuard);
    ASSERT_TRUE(guard.Arm(first.program, plat::GuardWire::Stream, {{kPause, kPauseEcho}}));
    ASSERT_TRUE(guard.AwaitHold(5000)) << guard.error();
    const pid_t pid = guard.Pid();
    first.CloseProgramEnd();
    // Armed on another wire; its answer is left unread. The guard has taken the arm
    // once it has let go of the first wire, and has answered once it waits again: it
    // waits for nothing else on the way.
    ASSERT_TRUE(guard.Arm(wire.program, plat::GuardWire::Stream, {{kPause, kPauseEcho}}));
    EXPECT_TRUE(Listen(first.controller, 3000).closed);
    EXPECT_TRUE(WaitUntil([&] { return StateOf(pid) == 'S'; }));
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    ASSERT_TRUE(guard.Arm(wire.program, plat::GuardWire::Stream, {{kStop, kStopEcho}}));
    guard.Deliver();
    wire.CloseProgramEnd();
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    EXPECT_EQ(Listen(wire.controller, 3000, kStop.size()).bytes, kStop) << "not the stop armed last";
    send(wire.controller, kStopEcho.data(), kStopEcho.size(), 0);
    EXPECT_TRUE(Listen(wire.controller, 3000).closed);
}

// A guard started that never answers (here a program of its name that only sleeps:
// one that hangs, or was stopped as it started) is given the time a busy computer
// takes to start a guard, not less, and is then taken for one that does not answer:
// set aside, said why, and replaced at the next arm. Waiting for it ends with that time.
TEST(LinkGuard, AGuardThatNeverAnswersIsReplacedOnceItsTimeIsUp)
{
    char dir[] = "/tmp/xovguard-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string script = std::string(dir) + "/xovguard";
    {
        FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "#!/bin/sh\nexec sleep 600\n");
        std::fclose(f);
        ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    }
    plat::LinkGuard guard(script);
    Wire wire;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(guard.Arm(wire.program, plat::GuardWire::Stream, {{kStop, kStopEcho}})) << guard.error();
    const pid_t first = guard.Pid();
    // The link's ticks, past the second that a sign of life may take: not given up.
    while (std::chrono::steady_clock::now() - started < std::chrono::milliseconds(2000)) {
        guard.Check();
        ASSERT_TRUE(guard.Armed()) << "given up before its time: " << guard.error();
        EXPECT_EQ(guard.error(), "");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(guard.AwaitHold(60000));
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(plat::LinkGuard::kFirstAnswerMs));
    EXPECT_LT(waited, std::chrono::milliseconds(60000)) << "waited past the guard's time";
    guard.Check();
    EXPECT_FALSE(guard.Armed());
    EXPECT_TRUE(guard.Kept()) << "set aside: it still holds its copy";
    EXPECT_EQ(guard.error(), "guard: it does not answer");
    ASSERT_TRUE(guard.Arm(wire.program, plat::GuardWire::Stream, {{kStop, kStopEcho}})) << guard.error();
    EXPECT_NE(guard.Pid(), first);
    guard.Goodbye();
    EXPECT_TRUE(WaitUntil([&] { return !Alive(first); }));
    std::system(("rm -rf " + std::string(dir)).c_str());
}

// A TCP controller reached anew: the connection the guard held has gone (the
// controller dropped it), or the program's link was being re-made and the guard held
// only the address. Either way it connects again to the same address, writes the
// stop there and has it confirmed.
TEST(LinkGuard, AGoneTcpConnectionIsMadeAnewToDeliverTheStop)
{
    for (const bool heldOne : {true, false}) {
        SCOPED_TRACE(heldOne);
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(listener, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), len), 0);
        ASSERT_EQ(listen(listener, 4), 0);
        ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
        const std::string where = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));

        const int link = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(connect(link, reinterpret_cast<sockaddr*>(&addr), len), 0);
        const int first = accept(listener, nullptr, nullptr);
        ASSERT_GE(first, 0);

        const pid_t program = fork();
        if (program == 0) {
            plat::LinkGuard guard(kGuard);
            if (!guard.Arm(link, plat::GuardWire::Stream, {{kStop, kStopEcho}}, where) || !guard.AwaitHold(5000))
                _exit(1);
            if (!heldOne) {
                guard.Loosen(); // the connection went; the link re-makes it
                if (!guard.Arm(-1, plat::GuardWire::Stream, {{kStop, kStopEcho}}, where))
                    _exit(1);
            }
            usleep(100000);
            raise(SIGKILL);
        }
        close(link);
        if (heldOne)
            close(first); // the controller drops the connection under the guard's copy
        ASSERT_EQ(waitpid(program, nullptr, 0), program);
        if (!heldOne)
            EXPECT_TRUE(Listen(first, 2000).closed) << "the guard kept the gone connection";
        pollfd p{listener, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 5000), 1) << "no new connection";
        const int again = accept(listener, nullptr, nullptr);
        ASSERT_GE(again, 0);
        EXPECT_EQ(Listen(again, 3000, kStop.size()).bytes, kStop);
        send(again, kStopEcho.data(), kStopEcho.size(), MSG_NOSIGNAL);
        EXPECT_TRUE(Listen(again, 3000).closed);
        close(again);
        if (!heldOne)
            close(first);
        close(listener);
    }
}

// A serial port left to the guard stays claimed while the guard writes its stop: a
// program opening it meanwhile finds it claimed, until the guard has had its stop
// confirmed and let the port go.
TEST(LinkGuard, ASerialPortStaysClaimedWhileTheGuardDelivers)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string port = ptsname(master);
    const int slave = open(port.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    termios raw{};
    ASSERT_EQ(tcgetattr(slave, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
    EXPECT_FALSE(plat::PortClaimed(port));

    const pid_t program = fork();
    if (program == 0) {
        if (!plat::ClaimPort(slave))
            _exit(1);
        plat::LinkGuard guard(kGuard);
        if (!guard.Arm(slave, plat::GuardWire::Stream, {{kStop, kStopEcho}}) || !guard.AwaitHold(5000))
            _exit(1);
        guard.Deliver(); // its stop not confirmed: left to the guard
        _exit(0);
    }
    close(slave);
    int status = 0;
    ASSERT_EQ(waitpid(program, &status, 0), program);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The controller is deaf for the first writes.
    EXPECT_EQ(Listen(master, 3000, kStop.size()).bytes, kStop);
    EXPECT_TRUE(plat::PortClaimed(port)) << "another program could open the port now";
    EXPECT_EQ(Listen(master, 3000, kStop.size()).bytes, kStop);
    ASSERT_EQ(write(master, kStopEcho.data(), kStopEcho.size()), ssize_t(kStopEcho.size()));
    EXPECT_TRUE(WaitUntil([&] { return !plat::PortClaimed(port); })) << "the guard keeps the port";
    close(master);
}

// A program whose guard holds the wire and is stopped (SIGSTOP: a frozen cgroup, a
// debugger) before the program is killed; the guard's pid comes back.
pid_t StartProgramWithStoppedGuard(Wire& wire, pid_t& guardPid)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        close(wire.controller);
        plat::LinkGuard guard(kGuard);
        pid_t pid = -1;
        if (guard.Arm(wire.program, plat::GuardWire::Stream, {{kStop, kStopEcho}}) && guard.AwaitHold(5000)) {
            pid = guard.Pid();
            kill(pid, SIGSTOP);
        }
        (void)!write(ready[1], &pid, sizeof pid);
        raise(SIGKILL);
    }
    return ProgramStarted(child, ready, wire, guardPid);
}

// A guard's stop is due only within its time after the program's end, by a clock that
// goes on while the guard is stopped. Let go 2 s after the program was killed, it
// writes its stop; let go past its 10 s, it leaves without writing, whether it was
// stopped before the program ended or on the way while a deaf controller kept it
// writing: by then another program may run a specimen on the machine.
TEST(LinkGuard, AGuardLetGoPastItsTimeLeavesWithoutWriting)
{
    Wire early, late, writing;
    pid_t earlyGuard = -1, lateGuard = -1, writingGuard = -1;
    const pid_t p1 = StartProgramWithStoppedGuard(early, earlyGuard);
    const pid_t p2 = StartProgramWithStoppedGuard(late, lateGuard);
    const pid_t p3 = StartProgram(writing, {{kStop, kStopEcho}}, End::Killed, writingGuard);
    for (pid_t p : {p1, p2, p3}) {
        ASSERT_GT(p, 0);
        ASSERT_EQ(waitpid(p, nullptr, 0), p);
    }
    const auto ended = std::chrono::steady_clock::now();
    ASSERT_GT(earlyGuard, 0);
    ASSERT_GT(lateGuard, 0);
    ASSERT_GT(writingGuard, 0);
    struct Continue {
        std::vector<pid_t> pids;
        ~Continue()
        {
            for (pid_t p : pids)
                kill(p, SIGCONT);
        }
    } cont{{earlyGuard, lateGuard, writingGuard}};
    // The controller is deaf to the running guard's first write; the guard is stopped
    // while it waits for the answer.
    ASSERT_EQ(Listen(writing.controller, 3000, kStop.size()).bytes, kStop);
    kill(writingGuard, SIGSTOP);

    std::this_thread::sleep_until(ended + std::chrono::seconds(2));
    kill(earlyGuard, SIGCONT);
    EXPECT_EQ(Listen(early.controller, 3000, kStop.size()).bytes, kStop) << "let go in time, it writes";

    std::this_thread::sleep_until(ended + std::chrono::milliseconds(plat::kGuardDeliverLimitMs + 500));
    kill(lateGuard, SIGCONT);
    kill(writingGuard, SIGCONT);
    for (Wire* w : {&late, &writing}) {
        const Heard h = Listen(w->controller, 2000);
        EXPECT_EQ(h.bytes, "") << "written past the guard's time";
        EXPECT_TRUE(h.closed) << "the guard keeps the wire";
    }
    EXPECT_TRUE(WaitUntil([&] { return !Alive(lateGuard) && !Alive(writingGuard); }));
}

// A serial port claimed by a program that is no guard (any program may lock a port) is
// told apart from one a guard holds while it writes its stop.
TEST(LinkGuard, APortLockedByAnotherProgramIsNotTakenForAGuards)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string port = ptsname(master);
    EXPECT_EQ(plat::WhoClaimsPort(port, "xovguard"), plat::PortClaimant::Nobody);

    // Another program (a child of the test's own executable) locks it.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t other = fork();
    if (other == 0) {
        close(ready[0]);
        const int fd = open(port.c_str(), O_RDWR | O_NOCTTY);
        const char ok = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
        (void)!write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    ASSERT_EQ(ok, 1);
    EXPECT_TRUE(plat::PortClaimed(port));
    EXPECT_EQ(plat::WhoClaimsPort(port, "xovguard"), plat::PortClaimant::Other);
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    EXPECT_EQ(plat::WhoClaimsPort(port, "xovguard"), plat::PortClaimant::Nobody);

    // A program claims it and leaves its unconfirmed stop to its guard: the guard's.
    const int slave = open(port.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    termios raw{};
    ASSERT_EQ(tcgetattr(slave, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
    const pid_t program = fork();
    if (program == 0) {
        if (!plat::ClaimPort(slave))
            _exit(1);
        plat::LinkGuard guard(kGuard);
        if (!guard.Arm(slave, plat::GuardWire::Stream, {{kStop, kStopEcho}}) || !guard.AwaitHold(5000))
            _exit(1);
        guard.Deliver();
        _exit(0);
    }
    close(slave);
    int status = 0;
    ASSERT_EQ(waitpid(program, &status, 0), program);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Listen(master, 3000, kStop.size()).bytes, kStop);
    EXPECT_EQ(plat::WhoClaimsPort(port, "xovguard"), plat::PortClaimant::Guard);
    // Known by its executable's name: a guard of another name is another program.
    EXPECT_EQ(plat::WhoClaimsPort(port, "someguard"), plat::PortClaimant::Other);
    ASSERT_EQ(write(master, kStopEcho.data(), kStopEcho.size()), ssize_t(kStopEcho.size()));
    EXPECT_TRUE(WaitUntil([&] { return plat::WhoClaimsPort(port, "xovguard") == plat::PortClaimant::Nobody; }));
    close(master);
}

// A device that takes whole reports (hidraw): each write is one report, in order.
TEST(LinkGuard, ReportsGoOutWholeAndInOrder)
{
    Wire device(SOCK_SEQPACKET);
    const std::string a(65, '\x01'), b(65, '\x02');
    EXPECT_TRUE(
        plat::DeliverGuardWrites(device.program, plat::GuardWire::Reports, {{a, {}}, {b, {}}}, plat::GuardClockMs() + 1000));
    char buf[128];
    EXPECT_EQ(recv(device.controller, buf, sizeof buf, MSG_DONTWAIT), 65);
    EXPECT_EQ(std::string(buf, 65), a);
    EXPECT_EQ(recv(device.controller, buf, sizeof buf, MSG_DONTWAIT), 65);
    EXPECT_EQ(std::string(buf, 65), b);
}

// exit() or quick_exit() called where the program did not plan its end (a library
// giving up), or an exception nobody catches: the dying program writes its last gasp
// itself.
TEST(LastGasp, AnUnplannedEndWritesTheStop)
{
    for (bool quick : {false, true}) {
        SCOPED_TRACE(quick);
        Wire wire;
        const pid_t child = fork();
        if (child == 0) {
            plat::ArmLastGasp(wire.program, kStop.data(), int(kStop.size()));
            if (quick)
                std::quick_exit(1);
            std::exit(1);
        }
        wire.CloseProgramEnd();
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
        const Heard h = Listen(wire.controller, 1000);
        EXPECT_EQ(h.bytes, kStop);
    }
    // An exception nobody catches, on a thread of its own.
    {
        Wire wire;
        const pid_t child = fork();
        if (child == 0) {
            plat::ArmLastGasp(wire.program, kStop.data(), int(kStop.size()));
            std::thread([] { throw std::runtime_error("lost"); }).join();
            _exit(0);
        }
        wire.CloseProgramEnd();
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
        EXPECT_EQ(Listen(wire.controller, 1000).bytes, kStop);
    }
    // Disarmed (the program's own shutdown), an exit writes nothing.
    Wire wire;
    const pid_t child = fork();
    if (child == 0) {
        plat::ArmLastGasp(wire.program, kStop.data(), int(kStop.size()));
        plat::DisarmLastGasp();
        std::exit(0);
    }
    wire.CloseProgramEnd();
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    EXPECT_EQ(Listen(wire.controller, 500).bytes, "");
}

} // namespace
