// What the benchmarks that hold the program against an anchor share: the anchor
// (the same work done bare: raw sqlite3, a bare chart, the line's own limit) is
// measured in the same run, alternating with the product, and the medians are
// compared; a loaded machine is made by spinning processes, one per processor.
#pragma once

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// CPU time this thread has used, in ms: unlike wall time, not stretched by what else
// the machine runs while the thread waits for a processor.
inline double ThreadCpuMillis()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Busy processes that keep every processor (or `count` of them) loaded while they live.
class CpuLoad {
public:
    explicit CpuLoad(int count = -1)
    {
        if (count < 0)
            count = int(sysconf(_SC_NPROCESSORS_ONLN));
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                volatile unsigned long x = 0;
                for (;;)
                    x = x + 1;
            }
            if (pid > 0)
                pids_.push_back(pid);
        }
    }
    ~CpuLoad()
    {
        for (pid_t p : pids_)
            kill(p, SIGKILL);
        for (pid_t p : pids_)
            waitpid(p, nullptr, 0);
    }
    CpuLoad(const CpuLoad&) = delete;
    CpuLoad& operator=(const CpuLoad&) = delete;

private:
    std::vector<pid_t> pids_;
};

struct Comparison {
    double product = 0, anchor = 0;
    double Ratio() const { return anchor != 0 ? product / anchor : 0; }
};

// `rounds` measurements of each, product and anchor taking turns.
inline Comparison Alternate(int rounds, const std::function<double()>& product, const std::function<double()>& anchor)
{
    std::vector<double> p, a;
    for (int i = 0; i < rounds; ++i) {
        p.push_back(product());
        a.push_back(anchor());
    }
    return {Median(p), Median(a)};
}

// One line: what, product, anchor, their ratio and the goal it is held to.
inline void Print(const std::string& what, const std::string& unit, const Comparison& c, const std::string& goal)
{
    std::printf("%-48s product %10.2f %-10s anchor %10.2f %-10s ratio %.3f  (goal: %s)\n", what.c_str(), c.product,
                unit.c_str(), c.anchor, unit.c_str(), c.Ratio(), goal.c_str());
    std::fflush(stdout);
}

} // namespace bench
