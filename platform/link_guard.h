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
// second at most, and no send blocks on a guard that has stopped reading: a guard
// that does not answer is ended, and the next arm starts a new one.
class LinkGuard {
public:
    // `program`: the guard's executable (xovguard beside the main program).
    explicit LinkGuard(std::string program);
    ~LinkGuard(); // says goodbye
    LinkGuard(const LinkGuard&) = delete;
    LinkGuard& operator=(const LinkGuard&) = delete;

    // Hands the guard a copy of `fd` with the writes it makes once the program has
    // gone without goodbye (replacing what it held). Starts the guard when none runs.
    // False, with a reason in error(), when the guard cannot be started or reached.
    bool Arm(int fd, GuardWire wire, const std::vector<GuardWrite>& writes);
    // The guard closes its copy of the descriptor, and has done so on return (a
    // serial port reopened at once, or a connection the peer must see closed).
    void Release();
    // The program ends in order: the guard closes its copy, writes nothing, ends.
    void Goodbye();
    // The program ends in order, but the controller has not confirmed its stop: the
    // guard writes what it holds as if the program had gone, and goes on trying until
    // the controller confirms it. Nothing is waited for.
    void Deliver();

    // Looks after the guard without waiting on it; cheap enough for every tick of the
    // link. It takes the guard's answers, asks for a sign of life once a second, and
    // ends a guard that has gone or has not answered within a second (stopped, frozen,
    // held by a debugger): Holds() is false then, and the next arm starts a new one.
    void Check();

    bool Holds() const { return holds_; }
    pid_t Pid() const { return pid_; }
    const std::string& error() const { return error_; }

private:
    bool Start();
    bool Send(const std::string& msg, int fd);
    bool Await(char ack, int ms);
    void Heard(char b);
    // Ends the guard that runs (it is not trusted any more) and forgets it.
    void End(const std::string& why);
    void ReapEnded();

    std::string program_;
    int sock_ = -1;
    pid_t pid_ = -1;
    bool holds_ = false;
    long long lastHeardMs_ = 0;
    long long pingSentMs_ = -1; // -1: no sign of life asked for
    std::vector<pid_t> ended_;  // guards ended and not yet reaped
    std::string error_;
};

// The guard's side: serves the socket `sock` of the program `parent` until the
// program ends; returns the process's exit code.
int RunLinkGuard(int sock, pid_t parent);

// What the guard does once the program has gone: the writes to `fd` (public for tests).
// A byte stream's write is tried again until its answer is heard, for up to
// `limitMs` in all (the controller may be deaf for a moment), and not at all once the
// wire has gone. True when every awaited answer was heard.
bool DeliverGuardWrites(int fd, GuardWire wire, const std::vector<GuardWrite>& writes, int limitMs);
// How long the guard goes on trying to have its stop confirmed.
inline constexpr int kGuardDeliverLimitMs = 10000;

} // namespace plat
