// A steel bar pulled to the break: Kalmora offscreen on the starter rebar type, its
// link over TCP to xovsim, program and simulator on the same time scale.
#include <QFile>
#include <QSqlQuery>
#include <QTest>

#include "e2e/e2e_support.h"
#include "main/core/datapoints.h"
#include "main/core/entry/kalmora_app.h"
#include "main/core/exptype.h"
#include "main/core/login.h"
#include "main/core/scripted_prompt.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/ui/shell_fixture.h"
#include "main/core/ui/ut_main.h"
#include "main/core/workbench_model.h"
#include "main/link/protocol.h"
#include "main/run/run_values.h"
#include "main/run/test_run.h"
#include "main/testtypes/new_group.h"

namespace {

constexpr double kScale = 20;
const char* kRebarID = "AA0A87CA-AB7E-459A-BB50-53EA32DB8459";

struct BenchHost : NewGroupHost {
    GridModel* SeriesGrid() override { return &Workbench().seriesGrid; }
    GridModel* PreTestGrid() override { return &Workbench().prevGrid; }
    GridModel* PostTestGrid() override { return &Workbench().lastGrid; }
    void BuildSpecimenTree(const QString&, int count) override { Workbench().BuildTree("E-1", count, {}); }
};

// The storing sink, with the phases noted on the way.
struct PhaseLog : StoringRunSink {
    std::vector<int> phases;
    void PhaseChanged(int s) override
    {
            if (phases.empty() || phases.back() != s)
                phases.push_back(s);
    }
};

// The frames the simulator received ("IN ..." lines), compacted.
QStringList ReceivedFrames(const QString& logPath)
{
    QFile f(logPath);
    QStringList out;
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("IN "))
            out << CompactFrameText(QString::fromLatin1(line.mid(3)));
    return out;
}

TEST(RunE2e, SteelBarRunsThroughItsPhasesToTheBreak)
{
    ShellApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MakeInstallation(dir.path());
    const QString log = dir.path() + "/sim.log";
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--tcp", "127.0.0.1:0", "--home", dir.path(), "--specimen", "steel", "--time-scale",
                           QString::number(kScale), "--log", log}))
        << sim.errorText().toStdString();
    PointLinkAt(dir.path(), sim.TcpPort());
    qputenv("KALMORA_HOME", dir.path().toUtf8());
    ScriptedPrompt prompt;
    PromptScope scope(&prompt);
    MemoryKeyring keyring;
    KalmoraOptions o;
    o.home = dir.path();
    o.singleInstance = false;
    o.installPrompt = false;
    o.keyring = &keyring;
    o.linkTimings.reconnectMs = 200;
    o.linkTimings.postConnectMs = 50;
    ScriptedLogin login("admin", "999999");
    KalmoraApp app(o);
    ASSERT_TRUE(app.Start());
    TFrm_main* w = app.MainWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->LinkLabelText() == QStringLiteral("联机状态") && PostConnectDone; },
                                10000));

    // The rebar type with a new group of two specimens, specimen 1 selected.
    MarkExpTypeUsed(kRebarID);
    OpenExpType();
    ASSERT_EQ(CurExpType.TypeSign1, 1);
    BenchHost host;
    NewGroupForm form = InitNewGroupForm();
    form.series = "E-1";
    form.count = "2";
    ASSERT_EQ(CreateTestGroup(form, host), NewGroupResult::Created);
    Workbench().ReadCtrlSteps(CurExpParamIniPath(), 1);
    Workbench().SelectNode(1);
    SetGridParam(&Workbench().prevGrid, "原始标距", "100");
    CurSeries.area = 314.16f;
    CurSeries.parallel = 200;

    TestRun* run = app.Run();
    ASSERT_NE(run, nullptr);
    PhaseLog phases;
    run->SetSink(&phases);
    run->SetTimeScale(kScale);
    const int framesBefore = ReceivedFrames(log).size();
    run->Btn_start1Click();
    ASSERT_EQ(RunState, 1) << (prompt.Last() ? prompt.Last()->text.toStdString() : "");
    const QString sampleID = CurSeries.SampleID;

    ASSERT_TRUE(QTest::qWaitFor([&] { return RunState == 0; }, 60000)) << "phase " << RunState;
    EXPECT_EQ(phases.phases, (std::vector<int>{1, 2, 3, 4, 5, 6, 0}));
    EXPECT_FALSE(run->tm_savedata1.isActive());
    EXPECT_TRUE(run->Buttons.start1);

    // The frames of the start, then the step changes and the stop at the break, in order.
    QTest::qWait(300);
    const QStringList frames = ReceivedFrames(log).mid(framesBefore);
    auto W = [](int reg, Single v) { return CompactFrameText(BuildWriteFloatFrame(quint16(reg), v)); };
    const QStringList expected = {W(224, 0), W(20, 0),         W(686, 0),         W(188, 2),
                                  W(52, 1.88f), W(28, 101),    W(54, Single(10.0 / 60)), W(28, 204),
                                  W(54, Single(25.0 / 60)), W(28, 204), W(28, 603)};
    int at = 0;
    for (const QString& f : frames)
        if (at < expected.size() && f == expected[at])
            ++at;
    EXPECT_EQ(at, expected.size()) << "frames seen in order: " << at;

    // Curve points: numbered in order, at most ten per second of curve time.
    const std::vector<DataPoint> pts = LoadDataPoints(TypeDb.Series, sampleID);
    ASSERT_GT(pts.size(), 20u);
    EXPECT_EQ(pts[0].DataNo, 0);
    EXPECT_FLOAT_EQ(pts[0].TickCount, 0.2f);
    for (size_t i = 1; i < pts.size(); ++i) {
        EXPECT_EQ(pts[i].DataNo, pts[i - 1].DataNo + 1);
        EXPECT_GE(pts[i].TickCount - pts[i - 1].TickCount, 0.099f) << "point " << i;
    }
    EXPECT_GT(CurSeries.MaxLoad, 150000.0f);

    // The end state of the specimen and its group.
    {
    QSqlQuery q = RunSql(TypeDb.ExpsList, "select status, SaveTotal, MaxLoad, EndDate from sampleInfo where SampleID = ?",
                         {sampleID});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_NEAR(q.value(2).toDouble(), CurSeries.MaxLoad / 1000, 0.01);
    EXPECT_FALSE(q.value(3).toString().isEmpty());
    QSqlQuery g = RunSql(TypeDb.Series, "select status, SaveTotal from seriesInfo where SeriesID = ?",
                         {CurSeries.SeriesID});
    ASSERT_TRUE(g.next());
    EXPECT_EQ(g.value(0).toInt(), 2);
    }

    run->SetSink(nullptr);
    app.Shutdown();
    sim.Stop();
    qunsetenv("KALMORA_HOME");
}

} // namespace
