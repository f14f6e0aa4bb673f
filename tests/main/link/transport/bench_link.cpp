// Cost of the controller link against the simulator over TCP (a figure, not a test):
//  - cpu_percent: CPU time of this process per wall time while polling at the
//    default tick of 100 ms (the goal: under 1 % of one core);
//  - polls_per_s: complete status polls per second with [LinkSet] ms = 10 (the goal:
//    at least 90), with the link guard running beside the link, missing (its file
//    absent), and ending as soon as it starts (/bin/true in its place): a guard that
//    cannot hold is started again about once a second, not at every tick.
// Run: link_bench [--benchmark_filter=...]; each case runs a few seconds once.
#include <ctime>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "main/core/state.h"
#include "main/link/controller_link.h"
#include "main/link/linkruntime.h"
#include "main/link/regmap.h"
#include "sim_process.h"

namespace {

double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Run {
    double seconds = 0;
    double cpu = 0;
    int polls = 0;
    bool online = false;
};

// The guard beside the link in a case.
enum class Guard { None, Running, Missing, EndsAtOnce };

QString GuardProgram(Guard g)
{
    switch (g) {
    case Guard::Running:
        return QStringLiteral(XOV_HOME_DIR "/xovguard");
    case Guard::Missing:
        return QStringLiteral("/nonexistent/xovguard");
    case Guard::EndsAtOnce:
        return QStringLiteral("/bin/true");
    case Guard::None:
        break;
    }
    return {};
}

// Opens the link to a fresh simulator with tick `ms` and lets it run `seconds`
// once the read-back is done.
Run RunLink(int ms, double seconds, Guard guard = Guard::None)
{
    Run r;
    QTemporaryDir home;
    if (!CopyStarterSettings(QStringLiteral(XOV_HOME_DIR), home.path()))
        return r;
    SimProcess sim;
    if (!sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--home"), home.path(),
                    QStringLiteral("--specimen"), QStringLiteral("none")}))
        return r;
    UseLinkSettings(home.path(), {{QStringLiteral("LinkType"), QStringLiteral("2")},
                                  {QStringLiteral("EQIP"), QStringLiteral("127.0.0.1")},
                                  {QStringLiteral("EQPort"), QString::number(sim.TcpPort())},
                                  {QStringLiteral("ms"), QString::number(ms)}});

    ControllerLink link;
    link.SetGuardProgram(GuardProgram(guard));
    int polls = 0;
    QObject::connect(&link, &ControllerLink::ReadReplyApplied, [&](int start, int) {
        if (start == Reg::StatusFirst)
            ++polls;
    });
    link.OpenLink();
    QElapsedTimer t;
    t.start();
    while (!link.IsOnline() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    r.online = link.IsOnline();

    polls = 0;
    const double cpu0 = CpuSeconds();
    t.restart();
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    r.seconds = double(t.elapsed()) / 1000.0;
    r.cpu = CpuSeconds() - cpu0;
    r.polls = polls;
    link.CloseAll();
    return r;
}

void BM_PollingCostAt100ms(benchmark::State& state)
{
    Run r;
    for (auto _ : state)
        r = RunLink(100, 5.0);
    state.counters["online"] = r.online;
    state.counters["cpu_percent"] = r.seconds > 0 ? 100.0 * r.cpu / r.seconds : -1;
    state.counters["polls_per_s"] = r.seconds > 0 ? r.polls / r.seconds : 0;
}
BENCHMARK(BM_PollingCostAt100ms)->Iterations(1)->Unit(benchmark::kSecond);

// Argument: 0 no guard, 1 the guard running, 2 the guard missing, 3 a guard that ends
// as soon as it starts.
void BM_PollRateAt10ms(benchmark::State& state)
{
    Run r;
    for (auto _ : state)
        r = RunLink(10, 5.0, Guard(state.range(0)));
    state.counters["online"] = r.online;
    state.counters["polls_per_s"] = r.seconds > 0 ? r.polls / r.seconds : 0;
    state.counters["cpu_percent"] = r.seconds > 0 ? 100.0 * r.cpu / r.seconds : -1;
}
BENCHMARK(BM_PollRateAt10ms)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
