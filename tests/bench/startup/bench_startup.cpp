// Start-up of the program: from the data module's creation to the main window shown
// with a user logged in (login scripted, link to the simulator), and the resident
// memory of the idle program afterwards, against the anchor: a bare Qt main window
// with Chinese captions (the same libraries, platform and CJK fonts) in a process of
// its own. Run by hand; goals: under 1.2 s, under 80 MB.
// After the runs, where the time of the last start went (its steps) and where the
// resident memory is: the mappings holding most of it, by file (libraries, fonts) or
// kind (heap, anonymous).
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <chrono>
#include <map>
#include <unistd.h>
#include <sys/wait.h>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>

#include "bench/anchor_bench.h"
#include "e2e/e2e_support.h"
#include "main/app/kalmora_app.h"
#include "main/core/login.h"
#include "main/core/prompt.h"
#include "main/core/startup.h"
#include "main/core/ui/font_fallback.h"
#include "main/core/scripted_prompt.h"
#include "main/core/ui/shell_fixture.h"
#include "main/app/ui/ut_main.h"

namespace {

QStringList trace;
QList<qint64> traceMs;
std::vector<double> startMs;
double productMB = 0;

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

        const auto t0 = std::chrono::steady_clock::now();
        KalmoraApp app(o);
        const bool up = app.Start() && app.MainWindow()->isVisible();
        startMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());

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
    productMB = rss;
}
BENCHMARK(BM_StartupToMainWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

// Resident kB of each mapping of this process, summed by file or kind.
void PrintResidentByMapping()
{
    QFile f(QStringLiteral("/proc/self/smaps"));
    if (!f.open(QIODevice::ReadOnly))
        return;
    std::map<QString, long> kb;
    long dirty = 0; // written pages of this process alone: what it really costs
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
        else if (line.startsWith("Private_Dirty:"))
            dirty += parts.value(1).toLong();
    }
    std::vector<std::pair<long, QString>> sorted;
    long total = 0;
    for (const auto& [name, k] : kb) {
        sorted.emplace_back(k, name);
        total += k;
    }
    std::sort(sorted.rbegin(), sorted.rend());
    long fonts = 0;
    for (const auto& [name, k] : kb)
        if (name.startsWith(QStringLiteral("/usr/share/fonts/")))
            fonts += k;
    // Font and library pages are clean pages of files, shared with every program
    // that maps them and dropped first when memory runs short.
    std::printf("resident %.1f MB: %.1f MB written by this process, %.1f MB of font files; the largest parts:\n",
                total / 1024.0, dirty / 1024.0, fonts / 1024.0);
    for (size_t i = 0; i < sorted.size() && i < 20; ++i)
        std::printf("  %8.1f MB  %s\n", sorted[i].first / 1024.0, qPrintable(sorted[i].second));
}

// The anchor, in a child forked before this process makes any Qt object: a main window
// with a menu, a Chinese caption in the program's fonts and a status line, from its
// creation to shown (median of 3), and the resident memory after the same moment of
// idle running. Writes {ms, MB} to `out`.
void RunBareWindow(int argc, char** argv, int out)
{
    QApplication app(argc, argv);
    InstallFontFallback();
    std::vector<double> ms;
    for (int r = 0; r < 3; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        auto* w = new QMainWindow;
        w->menuBar()->addMenu(QStringLiteral("试验(&T)"));
        w->menuBar()->addMenu(QStringLiteral("系统设置(&S)"));
        auto* caption = new QLabel(QStringLiteral("万能试验机 试验曲线 力值 位移 变形"));
        caption->setFont(QFont(kSongTi, 12));
        w->setCentralWidget(caption);
        w->statusBar()->showMessage(QStringLiteral("联机状态"));
        w->resize(1024, 768);
        w->show();
        QApplication::processEvents();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        if (r < 2)
            delete w;
    }
    const double result[2] = {bench::Median(ms), ResidentMB()};
    (void)!write(out, result, sizeof result);
}

bool MeasureBareWindow(int argc, char** argv, double& ms, double& mb)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        RunBareWindow(argc, argv, fds[1]);
        _exit(0);
    }
    close(fds[1]);
    double result[2] = {0, 0};
    const bool ok = pid > 0 && read(fds[0], result, sizeof result) == sizeof result;
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    ms = result[0];
    mb = result[1];
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    double anchorMs = 0, anchorMB = 0;
    const bool anchored = MeasureBareWindow(argc, argv, anchorMs, anchorMB);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (anchored && !startMs.empty()) {
        bench::Print("start-up to the main window", "ms", {bench::Median(startMs), anchorMs}, "product < 1200 ms");
        bench::Print("resident memory, idle", "MB", {productMB, anchorMB}, "product < 80 MB");
    } else {
        std::printf("the bare window (anchor) could not be measured\n");
    }
    std::printf("the last start, ms after its first step (a step's time runs to the next):\n");
    for (int i = 0; i < trace.size() && i < traceMs.size(); ++i)
        std::printf("  %6lld  %s\n", static_cast<long long>(traceMs[i]), qPrintable(trace[i]));
    PrintResidentByMapping();
    return 0;
}
