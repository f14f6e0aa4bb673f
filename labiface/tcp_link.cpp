/*
 * An IPv4 TCP client on a non-blocking socket, in which Connect, Send and Read each turn their
 * time limit into one deadline on the steady clock. They try the system call first and wait in
 * WaitFor when it would block, so interruptions and partial transfers do not restart the limit.
 * fd_ holds the connection and is -1 when there is none; Connect, Connected and Close change it.
 * LocalIPAddress stands apart and asks the system for this machine's own address.
 */
#include "labiface/tcp_link.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace vo {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Never negative, because poll takes a negative time as "wait for ever". Less than a whole
// millisecond counts as 0.
int RemainingMs(SteadyClock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on `fd` until the deadline; the events that came, 0 on time-out.
short WaitFor(int fd, short events, SteadyClock::time_point deadline)
{
    // A signal ends poll early with EINTR; the next round waits just for the time still left.
    // Another failure is reported as POLLERR, so callers handle it like a socket error.
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, RemainingMs(deadline));
        if (r > 0)
            return p.revents;
        if (r == 0)
            return 0;
        if (errno != EINTR)
            return POLLERR;
    }
}

bool IsLoopback(in_addr a) { return (ntohl(a.s_addr) >> 24) == 127; }

std::string Dotted(in_addr a)
{
    char buf[INET_ADDRSTRLEN] = {};
    return ::inet_ntop(AF_INET, &a, buf, sizeof buf) ? std::string(buf) : std::string();
}

// IPv4 addresses of `host` in the resolver's order, looked up within the deadline
// (an unreachable name server must not stretch the connection's time limit).
std::vector<in_addr> Resolve(const std::string& host, SteadyClock::time_point deadline, std::string* reason)
{
    std::vector<in_addr> out;
    // A dotted address needs no resolver and is returned at once.
    in_addr literal{};
    if (::inet_pton(AF_INET, host.c_str(), &literal) == 1)
        return {literal};
    // The lookup runs on the resolver's own thread and writes into this block, so
    // a lookup that outlives the deadline and cannot be cancelled keeps it.
    struct Lookup {
        std::string name;
        addrinfo hints{};
        gaicb request{};
    };
    auto* lookup = new Lookup;
    lookup->name = host;
    lookup->hints.ai_family = AF_INET;
    lookup->hints.ai_socktype = SOCK_STREAM;
    // The request points to the name and the hints inside the same block, so both live exactly as
    // long as the lookup.
    lookup->request.ar_name = lookup->name.c_str();
    lookup->request.ar_request = &lookup->hints;
    gaicb* list[1] = {&lookup->request};
    if (::getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) {
        delete lookup;
        if (reason)
            *reason = "name lookup could not start";
        return out;
    }
    while (::gai_error(&lookup->request) == EAI_INPROGRESS) {
        const int left = RemainingMs(deadline);
        if (left == 0) {
            // The result decides who owns the block. When cancelled, it is freed here; when the
            // lookup has finished meanwhile, the loop ends and the answer is used; otherwise the
            // resolver may still write to it, so it is left allocated.
            const int c = ::gai_cancel(&lookup->request);
            if (c == EAI_CANCELED) {
                delete lookup;
            } else if (c == EAI_ALLDONE) {
                break;
            }
            if (reason)
                *reason = "name lookup timed out";
            return out;
        }
        // 1500 ms become 1 s and 500000000 ns. The result of the wait is ignored, since the loop
        // asks for the state again whether it ended by an answer, a signal or the time.
        timespec ts{left / 1000, (left % 1000) * 1000000L};
        ::gai_suspend(list, 1, &ts);
    }
    // Reached once the lookup is over, so the block can be freed on both outcomes below.
    const int err = ::gai_error(&lookup->request);
    if (err == 0) {
        for (addrinfo* a = lookup->request.ar_result; a; a = a->ai_next)
            if (a->ai_family == AF_INET)
                out.push_back(reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr);
        ::freeaddrinfo(lookup->request.ar_result);
    } else if (reason) {
        *reason = ::gai_strerror(err);
    }
    delete lookup;
    return out;
}

} // namespace

TcpLink::~TcpLink() { Close(); }

void TcpLink::Close()
{
    // Resetting fd_ makes a second Close harmless; without it the same number could be closed
    // again after the system had given it to another file.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool TcpLink::Connect(const std::string& host, int port, int timeoutMs, std::string* reason)
{
    // An existing connection is dropped first, even if the new attempt then fails.
    Close();
    // One deadline covers the lookup and all addresses together. With 3000 ms, a lookup of 1000 ms
    // leaves 2000 ms for connecting, and a first address that stays silent can use up all of it.
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    if (port <= 0 || port > 65535) {
        if (reason)
            *reason = "no valid port";
        return false;
    }
    const std::vector<in_addr> addresses = Resolve(host, deadline, reason);
    if (addresses.empty()) {
        if (reason && reason->empty())
            *reason = "host not found";
        return false;
    }
    for (const in_addr& address : addresses) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port));
        sa.sin_addr = address;
        int r = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        // A non-blocking connect normally reports EINPROGRESS. The socket becomes writable on
        // success and on failure alike, so the real outcome is fetched with SO_ERROR.
        if (r != 0 && errno == EINPROGRESS) {
            const short ev = WaitFor(fd, POLLOUT, deadline);
            int err = 0;
            socklen_t len = sizeof err;
            if (ev == 0) {
                err = ETIMEDOUT;
            } else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) {
                err = errno;
            }
            r = err == 0 ? 0 : -1;
            // Puts the outcome where a connect that failed at once leaves it, so the message below
            // serves both cases.
            errno = err;
        }
        if (r == 0) {
            fd_ = fd;
            return true;
        }
        // Taken before close, which may change errno. Each failed address overwrites the text, so
        // the caller sees the last one.
        if (reason)
            *reason = std::strerror(errno);
        ::close(fd);
        if (RemainingMs(deadline) == 0)
            break;
    }
    return false;
}

bool TcpLink::Connected()
{
    if (fd_ < 0)
        return false;
    // A time of 0 makes this a look at the present state without waiting. POLLRDHUP reports that
    // the peer has shut down its sending side.
    pollfd p{fd_, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, 0) < 0)
        return true;
    // This query can close the link: once the peer has hung up, the socket is closed here, and
    // bytes not yet read go with it.
    if (p.revents & (POLLERR | POLLHUP | POLLRDHUP | POLLNVAL)) {
        Close();
        return false;
    }
    if (p.revents & POLLIN) {
        char c;
        // Readable with 0 bytes means the peer ended the stream. MSG_PEEK leaves a real byte in
        // place for Read.
        if (::recv(fd_, &c, 1, MSG_PEEK) == 0) {
            Close();
            return false;
        }
    }
    return true;
}

bool TcpLink::HasUnread()
{
    if (fd_ < 0)
        return false;
    char c;
    for (;;) {
        // Looks without taking the byte. End of stream and errors both give false, and unlike
        // Connected this leaves the socket open.
        const ssize_t r = ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        if (r > 0)
            return true;
        if (r < 0 && errno == EINTR)
            continue;
        return false;
    }
}

IoResult TcpLink::Send(const void* data, size_t n, int timeoutMs)
{
    if (fd_ < 0)
        return IoResult::Error;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    const auto* p = static_cast<const char*>(data);
    // Send may accept part of the data, so p and n move on until nothing is left. After a time-out
    // or error, part of it may already be on its way, and the caller is not told how much.
    while (n > 0) {
        // MSG_NOSIGNAL: a peer that has gone must not end the host with SIGPIPE.
        const ssize_t w = ::send(fd_, p, n, MSG_NOSIGNAL);
        if (w > 0) {
            p += w;
            n -= size_t(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The deadline is consulted when the send buffer is full; data the system takes at
            // once goes out even with a limit of 0.
            const short ev = WaitFor(fd_, POLLOUT, deadline);
            if (ev == 0)
                return IoResult::Timeout;
            if (ev & (POLLERR | POLLNVAL))
                return IoResult::Error;
            continue;
        }
        return errno == EPIPE || errno == ECONNRESET ? IoResult::Closed : IoResult::Error;
    }
    return IoResult::Ok;
}

IoResult TcpLink::Read(void* data, size_t n, int timeoutMs)
{
    if (fd_ < 0)
        return IoResult::Error;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    auto* p = static_cast<char*>(data);
    // Returns Ok only when all n bytes have arrived, since TCP may deliver a record in pieces. On
    // another result, bytes received so far are in `data` and gone from the stream.
    while (n > 0) {
        const ssize_t r = ::recv(fd_, p, n, 0);
        if (r > 0) {
            p += r;
            n -= size_t(r);
            continue;
        }
        if (r == 0)
            return IoResult::Closed;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            const short ev = WaitFor(fd_, POLLIN, deadline);
            if (ev == 0)
                return IoResult::Timeout;
            // An error together with readable data is not final yet: the loop goes on to recv,
            // which delivers the data or names the error.
            if ((ev & (POLLERR | POLLNVAL)) && !(ev & POLLIN))
                return IoResult::Error;
            continue;
        }
        return errno == ECONNRESET ? IoResult::Closed : IoResult::Error;
    }
    return IoResult::Ok;
}

std::string LocalIPAddress()
{
    // One byte is held back in the call below, so the name stays terminated even if it is cut.
    char name[256] = {};
    in_addr last{};
    bool found = false;
    if (::gethostname(name, sizeof name - 1) == 0) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* res = nullptr;
        if (::getaddrinfo(name, nullptr, &hints, &res) == 0) {
            for (addrinfo* a = res; a; a = a->ai_next) {
                const in_addr ip = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr;
                // There is no early exit, so the last address that is not loopback wins.
                if (!IsLoopback(ip)) {
                    last = ip;
                    found = true;
                }
            }
            ::freeaddrinfo(res);
        }
    }
    // Some hosts map their own name to loopback alone, or to nothing. The addresses of the
    // interfaces that are up are used then, again keeping the last.
    if (!found) {
        ifaddrs* list = nullptr;
        if (::getifaddrs(&list) == 0) {
            for (ifaddrs* i = list; i; i = i->ifa_next) {
                // An interface without an address has a null ifa_addr, so that test must come
                // before the family is read.
                if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP))
                    continue;
                const in_addr ip = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr;
                if (!IsLoopback(ip)) {
                    last = ip;
                    found = true;
                }
            }
            ::freeifaddrs(list);
        }
    }
    return found ? Dotted(last) : std::string();
}

} // namespace vo
