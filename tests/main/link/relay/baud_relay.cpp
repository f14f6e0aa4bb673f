// baud_relay: a serial line of a fixed rate between the program and the simulated
// controller, both on pseudo-terminals (which by themselves pass bytes at any speed).
//
//   baud_relay --baud B --controller PATH --link PATH --log FILE
//
// It opens the controller's terminal at PATH, makes a terminal of its own for the
// program, linked at --link, and passes bytes between them as one RS-485 pair would:
// one direction at a time, each byte taking 10 bits of time, and the controller's
// answer starting no sooner than the 3.5 characters of silence after the request (how
// an RTU slave finds the end of a frame). Bytes sent while the line is busy queue
// behind it (on a real line they would collide).
//
// A line is hardware: the relay asks for real-time scheduling where the system
// allows it, and says when it was kept from running all the same (then it read the
// program's frames late, and its record of when they came is late too).
//
// The log has one line per event, times in microseconds of CLOCK_MONOTONIC:
//   S baud byteUs gapUs realtime
//   R arrive awaitedBefore oldest    a request frame from the program; awaitedBefore
//                                    is the number of earlier requests whose answers
//                                    had not been delivered yet (above 0: it crossed
//                                    an outstanding reply), oldest the arrival of the
//                                    first of them
//   G from to                        the relay did not run in between
//   X reqStart reqEnd ready repStart repEnd   a request on the line, the controller's
//                                    answer ready, the answer on the line and its last
//                                    byte delivered
// It ends on SIGTERM or SIGINT and writes the log then.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

volatile sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

long long NowUs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

bool Raw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Length of the Modbus frame at the start of `b`, or 0 while more bytes are needed.
// Requests (the program's): read 3 and single write 6 are 8 bytes, a multiple write 16
// is 9 + its byte count. Answers: a read answer is 5 + its byte count, a write echo 8,
// an exception 5.
size_t FrameLength(const std::vector<unsigned char>& b, bool request)
{
    if (b.size() < 2)
        return 0;
    const unsigned func = b[1];
    size_t n = 0;
    if (func & 0x80)
        n = 5;
    else if (func == 3)
        n = request ? 8 : (b.size() < 3 ? 0 : 5 + b[2]);
    else if (func == 6)
        n = 8;
    else if (func == 16)
        n = request ? (b.size() < 7 ? 0 : 9 + b[6]) : 8;
    else
        n = b.size(); // not Modbus as this line knows it: taken as it came
    return n && b.size() >= n ? n : 0;
}

struct Timed {
    unsigned char byte;
    long long due; // the byte has crossed the line at this time
};

struct Request {
    long long arrive = 0, start = 0, end = 0;
};

} // namespace

int main(int argc, char** argv)
{
    int baud = 9600;
    std::string controller, link, logPath;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i];
        if (k == "--baud")
            baud = std::atoi(argv[i + 1]);
        else if (k == "--controller")
            controller = argv[i + 1];
        else if (k == "--link")
            link = argv[i + 1];
        else if (k == "--log")
            logPath = argv[i + 1];
    }
    if (baud <= 0 || controller.empty() || link.empty() || logPath.empty()) {
        std::fprintf(stderr, "usage: baud_relay --baud B --controller PATH --link PATH --log FILE\n");
        return 2;
    }
    const double byteUs = 10.0 * 1e6 / baud;
    const double gapUs = 3.5 * byteUs;

    const int ctrl = open(controller.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (ctrl < 0 || !Raw(ctrl)) {
        std::fprintf(stderr, "baud_relay: cannot open %s: %s\n", controller.c_str(), std::strerror(errno));
        return 1;
    }
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::fprintf(stderr, "baud_relay: no pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    const char* slaveName = ptsname(master);
    // The slave stays open here, so the program closing its end does not hang the line up.
    const int slave = slaveName ? open(slaveName, O_RDWR | O_NOCTTY) : -1;
    if (slave < 0 || !Raw(slave)) {
        std::fprintf(stderr, "baud_relay: cannot open the terminal: %s\n", std::strerror(errno));
        return 1;
    }
    unlink(link.c_str());
    if (symlink(slaveName, link.c_str()) != 0) {
        std::fprintf(stderr, "baud_relay: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
        return 1;
    }
    sched_param rt{};
    rt.sched_priority = 10;
    const bool realtime = sched_setscheduler(0, SCHED_FIFO, &rt) == 0;
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);

    std::string log;
    char line[256];
    std::snprintf(line, sizeof line, "S %d %.3f %.3f %d\n", baud, byteUs, gapUs, realtime ? 1 : 0);
    log += line;
    std::printf("baud_relay: ready\n");
    std::fflush(stdout);

    std::deque<Timed> toCtrl, toProg;
    std::vector<unsigned char> reqBuf, repBuf;
    std::deque<Request> awaited; // requests on their way or answered, answer not delivered
    long long lineFree = 0;      // the line is busy until then
    long long lastReqEnd = 0;
    long long repReady = 0, repStart = 0;
    std::deque<long long> replyEnds; // due times of the last byte of each answer on the line
    std::deque<std::pair<long long, long long>> replyMeta; // ready, start of each
    unsigned char buf[512];
    // The loop wakes at least every few milliseconds; a longer pause is a stall.
    constexpr long long kWakeUs = 5000, kStallUs = 20000;
    long long lastIteration = NowUs();

    while (!g_stop) {
        long long now = NowUs();
        if (now - lastIteration > kWakeUs + kStallUs) {
            std::snprintf(line, sizeof line, "G %lld %lld\n", lastIteration, now);
            log += line;
        }
        // Bytes whose time has come are passed on, a run at a time.
        auto flush = [&](std::deque<Timed>& q, int fd) {
            unsigned char out[512];
            size_t n = 0;
            while (!q.empty() && q.front().due <= now && n < sizeof out)
                out[n++] = q.front().byte, q.pop_front();
            if (n > 0 && write(fd, out, n) < 0 && errno != EAGAIN)
                g_stop = 1;
            return n;
        };
        flush(toCtrl, ctrl);
        const size_t delivered = flush(toProg, master);
        if (delivered > 0) {
            const long long at = NowUs();
            while (!replyEnds.empty() && replyEnds.front() <= now) {
                const Request r = awaited.empty() ? Request{} : awaited.front();
                if (!awaited.empty())
                    awaited.pop_front();
                std::snprintf(line, sizeof line, "X %lld %lld %lld %lld %lld\n", r.start, r.end,
                              replyMeta.front().first, replyMeta.front().second, at);
                log += line;
                replyEnds.pop_front();
                replyMeta.pop_front();
            }
        }

        long long next = -1;
        if (!toCtrl.empty())
            next = toCtrl.front().due;
        if (!toProg.empty() && (next < 0 || toProg.front().due < next))
            next = toProg.front().due;
        pollfd fds[2] = {{master, POLLIN, 0}, {ctrl, POLLIN, 0}};
        timespec wait{};
        timespec* waitp = nullptr;
        const long long d = next >= 0 ? std::clamp(next - NowUs(), 0LL, kWakeUs) : kWakeUs;
        wait.tv_sec = d / 1000000;
        wait.tv_nsec = (d % 1000000) * 1000;
        waitp = &wait;
        lastIteration = NowUs();
        if (ppoll(fds, 2, waitp, nullptr) < 0 && errno != EINTR)
            break;
        now = NowUs();
        if (now - lastIteration > d + kStallUs) {
            std::snprintf(line, sizeof line, "G %lld %lld\n", lastIteration + d, now);
            log += line;
        }
        lastIteration = now;

        if (fds[0].revents & POLLIN) {
            const ssize_t n = read(master, buf, sizeof buf);
            for (ssize_t i = 0; i < n; ++i) {
                if (reqBuf.empty()) {
                    // A new request: did it come while an answer was outstanding?
                    std::snprintf(line, sizeof line, "R %lld %zu %lld\n", now, awaited.size(),
                                  awaited.empty() ? 0LL : awaited.front().arrive);
                    log += line;
                }
                reqBuf.push_back(buf[i]);
                const long long due = std::max<long long>(now, lineFree) + static_cast<long long>(byteUs);
                toCtrl.push_back({buf[i], due});
                lineFree = due;
                const size_t len = FrameLength(reqBuf, true);
                if (len > 0) {
                    Request r;
                    r.arrive = now;
                    r.end = due;
                    r.start = due - static_cast<long long>(byteUs * double(len));
                    awaited.push_back(r);
                    lastReqEnd = due;
                    reqBuf.erase(reqBuf.begin(), reqBuf.begin() + long(len));
                }
            }
        }
        if (fds[1].revents & POLLIN) {
            const ssize_t n = read(ctrl, buf, sizeof buf);
            for (ssize_t i = 0; i < n; ++i) {
                if (repBuf.empty()) {
                    repReady = now;
                    // The controller answers only after the silence that ends the request.
                    repStart = std::max({now, lastReqEnd + static_cast<long long>(gapUs), lineFree});
                    lineFree = repStart;
                }
                repBuf.push_back(buf[i]);
                const long long due = lineFree + static_cast<long long>(byteUs);
                toProg.push_back({buf[i], due});
                lineFree = due;
                const size_t len = FrameLength(repBuf, false);
                if (len > 0) {
                    replyEnds.push_back(due);
                    replyMeta.push_back({repReady, repStart});
                    repBuf.erase(repBuf.begin(), repBuf.begin() + long(len));
                }
            }
        }
        if ((fds[0].revents | fds[1].revents) & (POLLERR | POLLNVAL))
            break;
    }
    unlink(link.c_str());
    FILE* f = std::fopen(logPath.c_str(), "w");
    if (!f)
        return 1;
    std::fwrite(log.data(), 1, log.size(), f);
    std::fclose(f);
    return 0;
}
