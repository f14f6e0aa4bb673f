// The link guard (the real xovguard process) and the dying program's own last gasp.
// A socket pair stands for the wire: the "program" holds one end as it would hold a
// serial port or a TCP connection, the test reads the other end as the controller.
// The program is a child process, so that it can die as a program dies.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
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
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            h.closed = true;
            break;
        }
        h.bytes.append(buf, size_t(n));
    }
    return h;
}

bool Alive(pid_t pid)
{
    return pid > 0 && kill(pid, 0) == 0;
}

// A program in a child process: it arms a guard with its end of `wire` and the given
// writes, tells the test the guard's pid through `ready`, then ends as `end` says.
enum class End { Killed, Exited, SaidGoodbye };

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
        }
        _exit(1);
    }
    close(ready[1]);
    guardPid = -1;
    (void)!read(ready[0], &guardPid, sizeof guardPid);
    close(ready[0]);
    wire.CloseProgramEnd();
    return child;
}

// The guard, once the program has gone without goodbye, writes the prepared stop and
// waits for the controller's echo; unanswered, it tries three times.
TEST(LinkGuard, AProgramGoneWithoutGoodbyeGetsItsStopWritten)
{
    const struct {
        End end;
        bool answered;
        size_t writes;
    } cases[] = {
        {End::Killed, true, 1},
        {End::Exited, true, 1},
        {End::Killed, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.end) * 10 + c.answered);
        Wire wire;
        pid_t guard = -1;
        const pid_t program = StartProgram(wire, {{kStop, kStopEcho}}, c.end, guard);
        ASSERT_GT(program, 0);
        ASSERT_GT(guard, 0) << "the guard did not start";
        int status = 0;
        ASSERT_EQ(waitpid(program, &status, 0), program);
        Heard h = Listen(wire.controller, 2000, kStop.size());
        ASSERT_EQ(h.bytes, kStop);
        if (c.answered) {
            ASSERT_EQ(send(wire.controller, kStopEcho.data(), kStopEcho.size(), 0), ssize_t(kStopEcho.size()));
        }
        const Heard rest = Listen(wire.controller, 3000);
        EXPECT_TRUE(rest.closed) << "the guard keeps the wire after its writes";
        std::string all = h.bytes + rest.bytes;
        std::string expected;
        for (size_t i = 0; i < c.writes; ++i)
            expected += kStop;
        EXPECT_EQ(all, expected);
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

// A guard killed on its own is seen gone and replaced by the next arm.
TEST(LinkGuard, AGuardThatWasKilledIsStartedAgain)
{
    plat::LinkGuard guard(kGuard);
    Wire wire;
    ASSERT_TRUE(guard.Arm(wire.program, plat::GuardWire::Stream, {{kStop, kStopEcho}}));
    EXPECT_FALSE(guard.Gone());
    const pid_t first = guard.Pid();
    kill(first, SIGKILL);
    for (int i = 0; i < 200 && !guard.Gone(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(guard.Gone());
    ASSERT_TRUE(guard.Arm(wire.program, plat::GuardWire::Stream, {{kStop, kStopEcho}})) << guard.error();
    EXPECT_NE(guard.Pid(), first);
    EXPECT_TRUE(Alive(guard.Pid()));
}

TEST(LinkGuard, AMissingGuardProgramIsReported)
{
    plat::LinkGuard guard("/nonexistent/xovguard");
    Wire wire;
    EXPECT_FALSE(guard.Arm(wire.program, plat::GuardWire::Stream, {{kStop, kStopEcho}}));
    EXPECT_NE(guard.error().find("/nonexistent/xovguard"), std::string::npos) << guard.error();
}

// A device that takes whole reports (hidraw): each write is one report, in order.
TEST(LinkGuard, ReportsGoOutWholeAndInOrder)
{
    Wire device(SOCK_SEQPACKET);
    const std::string a(65, '\x01'), b(65, '\x02');
    EXPECT_TRUE(plat::DeliverGuardWrites(device.program, plat::GuardWire::Reports, {{a, {}}, {b, {}}}));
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
