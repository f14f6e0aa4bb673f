// Start-up of the program: from the data module's creation to the main window shown
// with a user logged in (login scripted, link to the simulator), and the resident
// memory of the idle program afterwards. Run by hand; goals: under 2 s, under 150 MB.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "e2e/e2e_support.h"
#include "main/app/kalmora_app.h"
#include "main/core/login.h"
#include "main/core/prompt.h"
#include "main/core/scripted_prompt.h"
#include "main/core/ui/shell_fixture.h"
#include "main/app/ui/ut_main.h"

namespace {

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
        app.Shutdown();
        state.ResumeTiming();
    }
    state.counters["resident_MB"] = rss;
}
BENCHMARK(BM_StartupToMainWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
