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
    // quiet, and is written again (up to three times) until its answer is heard.
    Stream = 0,
    // A device taking whole reports (hidraw): each write is one report, no answer read.
    Reports = 1,
};

struct GuardWrite {
    std::string bytes;
    std::string answer; // the bytes that confirm it (Stream); empty: none awaited
    bool operator==(const GuardWrite&) const = default;
};

// The program's side.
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

    bool Holds() const { return holds_; }
    // The guard has ended on its own (killed): the next arm starts a new one. Cheap
    // enough to ask at every tick of the link.
    bool Gone();
    pid_t Pid() const { return pid_; }
    const std::string& error() const { return error_; }

private:
    bool Start();
    bool Send(const std::string& msg, int fd);
    bool Await(char ack, int ms);
    void Reap(int ms);

    std::string program_;
    int sock_ = -1;
    pid_t pid_ = -1;
    bool holds_ = false;
    std::string error_;
};

// The guard's side: serves the socket `sock` of the program `parent` until the
// program ends; returns the process's exit code.
int RunLinkGuard(int sock, pid_t parent);

// What the guard does once the program has gone: the writes to `fd` (public for tests).
// True when every awaited answer was heard.
bool DeliverGuardWrites(int fd, GuardWire wire, const std::vector<GuardWrite>& writes);

} // namespace plat
