// The link guard: a small process of its own that holds a copy of the controller
// link's descriptor and, should the program end without saying goodbye (killed,
// ended by a library's exit(), gone with its display), writes the stop prepared for
// that moment to the controller. Whatever ends the program closes its end of the
// guard's socket, so the guard learns it even where no code of the program runs any
// more (SIGKILL, the out-of-memory killer).
//
// The guard writes nothing while the program lives: it acts only on the end of its
// socket (or, as a backup, on the parent-death signal with its parent gone), never
// after a goodbye, and it gives its copy of the descriptor back whenever the program
// closes or replaces the wire, so a closed connection is closed for the peer too.
//
// Plain POSIX, no Qt: the guard program is built from this unit alone.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace plat {

// How the guard writes to the descriptor it holds.
enum class GuardWire : unsigned char {
    // A byte stream (serial line, TCP): each write goes out once the line has been
    // quiet, and is written again until its answer is heard.
    Stream = 0,
    // A device taking whole reports (hidraw): each write is one report, no answer read.
    Reports = 1,
};

struct GuardWrite {
    std::string bytes;
    std::string answer; // the bytes that confirm it (Stream); empty: none awaited
    bool operator==(const GuardWrite&) const = default;
};

// The program's side. Only a release and a goodbye wait for the guard's answer, a
// second at most, and no send blocks on a guard that has stopped reading. A guard
// holds the link only once it has answered its arm; a guard that stops answering is
// kept (it still holds its copy, and may run again) until a replacement has answered,
// and a missing or failing guard is started again at most once a second. A guard just
// started is given the time a loaded computer takes to start a process before it is
// taken for one that does not answer.
class LinkGuard {
public:
    // `program`: the guard's executable (xovguard beside the main program).
    explicit LinkGuard(std::string program);
    ~LinkGuard(); // says goodbye
    LinkGuard(const LinkGuard&) = delete;
    LinkGuard& operator=(const LinkGuard&) = delete;

    // Hands the guard a copy of `fd` with the writes it makes once the program has
    // gone without goodbye (replacing what it held). `redial` ("host:port"), when
    // given, is where a TCP link reaches the controller: the guard connects there
    // anew when it holds no live connection (the link is being re-made; `fd` is -1
    // then) or the one it holds has gone. Starts the guard when none runs and the last
    // start was at least a second ago. True once sent to a running guard (Holds()
    // follows its answer); false, with a reason in error(), when no guard runs.
    bool Arm(int fd, GuardWire wire, const std::vector<GuardWrite>& writes, const std::string& redial = {});
    // The guard closes its copy of the descriptor and forgets its writes, and has done
    // so on return (a serial port reopened at once, or a connection the peer must see
    // closed).
    void Release();
    // The link's connection has gone and is being re-made: the guard closes its copy
    // but keeps its writes and the address, and has done so on return.
    void Loosen();
    // The program ends in order: the guard closes its copy, writes nothing, ends.
    void Goodbye();
    // The program ends in order, but the controller has not confirmed its stop: the
    // guard writes what it holds as if the program had gone, and goes on trying until
    // the controller confirms it. Nothing is waited for.
    void Deliver();

    // Looks after the guard without waiting on it; cheap enough for every tick of the
    // link. It takes the guard's answers, asks for a sign of life once a second, and
    // sets aside a guard that has gone, that has answered before and leaves a sign of
    // life unanswered for a second (stopped, frozen, held by a debugger), or that has
    // not answered at all within kFirstAnswerMs of its start: Holds() is false then,
    // and the next arm starts its replacement. The one set aside is ended once the
    // replacement has answered.
    void Check();
    // Waits up to `ms` for a guard just armed to answer, and no longer than the time
    // it is given for its first answer; true when it holds.
    bool AwaitHold(int ms);

    bool Holds() const { return cur_.answered && cur_.armed; }
    // An arm has gone to the running guard (its answer may still be on its way).
    bool Armed() const { return cur_.sock >= 0 && cur_.armed; }
    // A guard set aside (it stopped answering) still holds its copy: should it run
    // again, it acts on the program's end.
    bool Kept() const { return aside_.sock >= 0; }
    pid_t Pid() const { return cur_.pid; }
    const std::string& Program() const { return program_; }
    const std::string& error() const { return error_; }
    // Told of each replacement of a guard, with its reason (one line each).
    void SetReport(std::function<void(const std::string&)> report) { report_ = std::move(report); }

    // How often a guard is started at most.
    static constexpr int kRestartEveryMs = 1000;
    // How long a guard just started has for its first answer. A guard that has not
    // answered yet has not been seen to run: on a computer whose cores are all busy a
    // new process may wait seconds for its first turn. Its arm waits in its socket
    // meanwhile and is served once it runs, even when the program has gone by then; a
    // replacement would be a new process on the same busy cores, no quicker to start,
    // and would only add a start, a guard set aside and one taken back. One that never
    // runs (its program hangs, it was stopped at its start) is replaced after this.
    static constexpr int kFirstAnswerMs = 10000;

private:
    struct Guard {
        int sock = -1;
        pid_t pid = -1;
        bool armed = false;    // an arm is in place (not released)
        bool answered = false; // it has answered since it was started
        long long startedMs = 0;
        long long lastHeardMs = 0;
        long long pingSentMs = -1; // -1: no sign of life asked for
    };
    enum class Heard { Nothing, Something, Gone };

    bool Start();
    bool Send(Guard& g, const std::string& msg, int fd);
    bool Await(char ack, int ms);
    Heard Take(Guard& g);
    // Ends `g` (it is not trusted any more) and forgets it.
    void End(Guard& g, const std::string& why);
    // Sets the running guard aside (it does not answer): kept until a replacement answers.
    void SetAside(const std::string& why);
    void Tell(const std::string& line);
    void ReapEnded();

    std::string program_;
    Guard cur_;
    Guard aside_;
    long long lastStartUs_ = -1;
    std::string replacing_; // why the next start replaces a guard; empty: no replacement
    std::vector<pid_t> ended_; // guards ended and not yet reaped
    std::string error_;
    std::function<void(const std::string&)> report_;
};

// The guard's side: serves the socket `sock` of the program `parent` until the
// program ends; returns the process's exit code.
int RunLinkGuard(int sock, pid_t parent);

// The clock of the guard's time limits, in ms: it counts the time a process was
// stopped (SIGSTOP, a frozen cgroup, a debugger) and a suspend of the computer, so a
// guard that runs again late knows it is late.
long long GuardClockMs();

// What the guard does once the program has gone: the writes to `fd` (public for tests).
// A byte stream's write is tried again until its answer is heard, and not at all once
// the wire has gone. Nothing is written once `untilMs` (of GuardClockMs) has passed:
// it is checked before every write. True when every awaited answer was heard.
// `gone` (when given) tells whether the wire went away on the way, `written` how many
// writes went out.
bool DeliverGuardWrites(int fd, GuardWire wire, const std::vector<GuardWrite>& writes, long long untilMs,
                        bool* gone = nullptr, int* written = nullptr);
// A new TCP connection to `hostPort` ("host:port"), tried until `untilMs` (of
// GuardClockMs); -1 when none could be made.
int DialController(const std::string& hostPort, long long untilMs);
// A serial port is claimed by a lock on its open file, which the guard's copy of the
// descriptor shares: the port stays claimed after the program has closed it, for as
// long as the guard still writes its stop there. A program that opens the port waits
// while it is claimed (frames of two writers would interleave on the line).
bool ClaimPort(int fd);
// Whether the port at `device` is claimed through another open file now.
bool PortClaimed(const std::string& device);
// Who claims the port at `device`, as far as this user can see.
enum class PortClaimant {
    Nobody,
    // A link guard writing its stop: a process running the guard's executable (named
    // `guardName`) holds the port, and the lock was not taken by a live process of
    // any other program.
    Guard,
    // Any other program (its lock says nothing about a guard's stop).
    Other,
};
PortClaimant WhoClaimsPort(const std::string& device, const std::string& guardName);

// How long after its program's end the guard goes on trying to have its stop
// confirmed. A guard that was not running when that time ran out (stopped, frozen)
// leaves without writing: the machine may have another program's specimen by then.
inline constexpr int kGuardDeliverLimitMs = 10000;

} // namespace plat
