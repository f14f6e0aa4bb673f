// Start-up of the program: from the data module's creation to the main window shown
// with a user logged in (login scripted, link to the simulator), and the resident
// memory of the idle program afterwards. Run by hand; goals: under 1.2 s, under 80 MB.
// After the runs, where the time of the last start went (its steps) and where the
// resident memory is: the mappings holding most of it, by file (libraries, fonts) or
// kind (heap, anonymous).
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "e2e/e2e_support.h"
#include "main/app/kalmora_app.h"
#include "main/core/login.h"
#include "main/core/prompt.h"
#include "main/core/startup.h"
#include "main/core/scripted_prompt.h"
#include "main/core/ui/shell_fixture.h"
#include "main/app/ui/ut_main.h"

namespace {

double ResidentMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

QStringList trace;
QList<qint64> traceMs;

void BM_StartupToMainWindow(benchmark::State& state)
{
    ShellApp();
    double rss = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        SimProcess sim;
        MakeInstallation(dir.path());
        if (!sim.Start({"--tcp", "127.0.0.1:0", "--home", dir.path()})) {
            state.SkipWithError("xovsim did not start");
            return;
        }
        PointLinkAt(dir.path(), sim.TcpPort());
        ScriptedPrompt prompt;
        PromptScope scope(&prompt);
        MemoryKeyring keyring;
        const KalmoraOptions o = TestAppOptions(dir.path(), &keyring);
        ScriptedLogin login("admin", "999999");
        state.ResumeTiming();

        KalmoraApp app(o);
        const bool up = app.Start() && app.MainWindow()->isVisible();

        state.PauseTiming();
        if (!up)
            state.SkipWithError("the main window did not come up");
        for (int i = 0; i < 20; ++i) // a moment of idle running
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        rss = ResidentMB();
        trace = StartupTrace;
        traceMs = StartupTraceMs;
        app.Shutdown();
        state.ResumeTiming();
    }
    state.counters["resident_MB"] = rss;
}
BENCHMARK(BM_StartupToMainWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

// Resident kB of each mapping of this process, summed by file or kind.
void PrintResidentByMapping()
{
    QFile f(QStringLiteral("/proc/self/smaps"));
    if (!f.open(QIODevice::ReadOnly))
        return;
    std::map<QString, long> kb;
    QString current;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QByteArray line = raw.simplified();
        const QList<QByteArray> parts = line.split(' ');
        // A mapping's header: address range, perms, offset, dev, inode [, path].
        if (parts.size() >= 5 && parts[0].contains('-') && !parts[0].endsWith(':')) {
            current = parts.size() >= 6 ? QString::fromUtf8(parts.mid(5).join(' ')) : QStringLiteral("[anonymous]");
            continue;
        }
        if (line.startsWith("Rss:"))
            kb[current] += parts.value(1).toLong();
    }
    std::vector<std::pair<long, QString>> sorted;
    long total = 0;
    for (const auto& [name, k] : kb) {
        sorted.emplace_back(k, name);
        total += k;
    }
    std::sort(sorted.rbegin(), sorted.rend());
    std::printf("resident %.1f MB, the largest parts:\n", total / 1024.0);
    for (size_t i = 0; i < sorted.size() && i < 20; ++i)
        std::printf("  %8.1f MB  %s\n", sorted[i].first / 1024.0, qPrintable(sorted[i].second));
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("the last start, ms after its first step (a step's time runs to the next):\n");
    for (int i = 0; i < trace.size() && i < traceMs.size(); ++i)
        std::printf("  %6lld  %s\n", static_cast<long long>(traceMs[i]), qPrintable(trace[i]));
    PrintResidentByMapping();
    return 0;
}
