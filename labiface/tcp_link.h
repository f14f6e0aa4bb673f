// One TCP client connection with time limits on every step, in place of the
// blocking socket component: a receiving software that never answers costs the
// caller a bounded wait, never a frozen program. Plain POSIX sockets, so the
// library's exchanges work in any host, with or without a Qt event loop.
#pragma once

#include <cstddef>
#include <string>

namespace vo {

enum class IoResult { Ok, Timeout, Closed, Error };

class TcpLink {
public:
    TcpLink() = default;
    ~TcpLink();
    TcpLink(const TcpLink&) = delete;
    TcpLink& operator=(const TcpLink&) = delete;

    // Resolves `host` (IPv4) and connects, both within `timeoutMs`. A connection
    // still open is closed first. `reason` says what failed.
    bool Connect(const std::string& host, int port, int timeoutMs, std::string* reason = nullptr);
    // Open, and the peer has not closed its end.
    bool Connected();
    // Bytes have arrived that no read has taken yet (checked without waiting).
    bool HasUnread();
    void Close();

    // All `n` bytes within `timeoutMs`.
    IoResult Send(const void* data, size_t n, int timeoutMs);
    // Exactly `n` bytes within `timeoutMs`.
    IoResult Read(void* data, size_t n, int timeoutMs);

private:
    int fd_ = -1;
};

// The workstation's IPv4 address as dotted text: the last address that its own host
// name resolves to that is not a loopback address; when the name gives none (a
// name kept on 127.0.1.1), the last such address of an interface that is up. Empty
// when there is none.
std::string LocalIPAddress();

} // namespace vo
