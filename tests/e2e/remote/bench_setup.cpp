/*
 * Sets up a temporary installation, starts the simulator on it and runs the program in this
 * process against that simulator. Start has to succeed before NewRebarGroup, which works on the
 * program's global state such as CurExpType, Workbench() and CurSeries. Both return false with a
 * reason in error when a step fails, and Stop takes down whatever was started.
 */
#include "e2e/remote/bench_setup.h"

#include <QTest>

#include "e2e/e2e_support.h"
#include "main/core/exptype.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/ui/ut_main.h"
#include "main/core/workbench_model.h"
#include "main/testtypes/new_group.h"

namespace {

const char* kRebarID = "AA0A87CA-AB7E-459A-BB50-53EA32DB8459";

// Gives group creation the workbench's own grids, so the values set later in prevGrid land in the
// grid it was given.
struct BenchHost : NewGroupHost {
    GridModel* SeriesGrid() override { return &Workbench().seriesGrid; }
    GridModel* PreTestGrid() override { return &Workbench().prevGrid; }
    GridModel* PostTestGrid() override { return &Workbench().lastGrid; }
    void BuildSpecimenTree(const QString&, int count) override { Workbench().BuildTree("E-1", count, {}); }
};

} // namespace

bool SteelBench::Start(bool remote, QString& error)
{
    ShellApp();
    if (!dir.isValid()) {
        error = "no temporary folder";
        return false;
    }
    MakeInstallation(dir.path());
    simLog = dir.path() + "/sim.log";
    // Port 0 lets the system pick a free port, so the link can be pointed at the simulator only
    // after it has started.
    if (!sim.Start({"--tcp", "127.0.0.1:0", "--home", dir.path(), "--specimen", "steel", "--time-scale",
                    QString::number(kBenchScale), "--log", simLog})) {
        error = sim.errorText();
        return false;
    }
    PointLinkAt(dir.path(), sim.TcpPort());
    if (remote)
        SetExchange(dir.path(), 1, 10);
    qputenv("KALMORA_HOME", dir.path().toUtf8());
    scope = std::make_unique<PromptScope>(&prompt);
    KalmoraOptions o;
    o.home = dir.path();
    o.singleInstance = false;
    o.installPrompt = false;
    o.keyring = &keyring;
    o.linkTimings.reconnectMs = 200;
    o.linkTimings.postConnectMs = 50;
    if (!remote)
        login = std::make_unique<ScriptedLogin>("admin", "999999");
    app = std::make_unique<KalmoraApp>(o);
    if (!app->Start()) {
        error = "the program did not start";
        return false;
    }
    TFrm_main* w = app->MainWindow();
    // Waits on both conditions while events keep running; the label alone could show the link
    // before the post-connect work is done.
    if (!QTest::qWaitFor([&] { return w->LinkLabelText() == QStringLiteral("联机状态") && PostConnectDone; }, 10000)) {
        error = "no link to the simulator";
        return false;
    }
    return true;
}

bool SteelBench::NewRebarGroup(QString& error)
{
    MarkExpTypeUsed(kRebarID);
    OpenExpType();
    if (CurExpType.TypeSign1 != 1) {
        error = "the rebar type did not open";
        return false;
    }
    BenchHost host;
    NewGroupForm form = InitNewGroupForm();
    form.series = "E-1";
    form.count = "2";
    if (CreateTestGroup(form, host) != NewGroupResult::Created) {
        error = "no group";
        return false;
    }
    Workbench().ReadCtrlSteps(CurExpParamIniPath(), 1);
    Workbench().SelectNode(1);
    SetGridParam(&Workbench().prevGrid, "原始标距", "100");
    // Cross-section of a 20 mm bar: pi x 10 x 10 = 314.16.
    CurSeries.area = 314.16f;
    CurSeries.parallel = 200;
    return true;
}

void SteelBench::Stop()
{
    // app is null when Start failed early. The program goes down before the simulator it is linked
    // to, and the prompt scope outlasts both.
    if (app)
        app->Shutdown();
    app.reset();
    sim.Stop();
    scope.reset();
    qunsetenv("KALMORA_HOME");
}
