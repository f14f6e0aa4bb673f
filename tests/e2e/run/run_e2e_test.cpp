// A steel bar pulled to the break: Kalmora offscreen on the starter rebar type, its
// link over TCP to xovsim, program and simulator on the same time scale.
#include <cmath>
#include <QSqlQuery>
#include <QTest>

#include "e2e/served_samples.h"
#include "e2e/steel_bench.h"
#include "main/core/datapoints.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/link/protocol.h"
#include "main/run/run_values.h"
#include "main/run/test_run.h"
#include "main/core/dm_timers.h"

namespace {

// The rebar type with a new group of two specimens, specimen 1 selected.
using RunE2e = SteelGroupTest;

TEST_F(RunE2e, SteelBarRunsThroughItsPhasesToTheBreak)
{
    TestRun* run = bench.Run();
    ASSERT_NE(run, nullptr);
    PhaseLog phases;
    run->SetSink(&phases);
    QString error;
    const int framesBefore = bench.ReceivedFrames().size();
    ASSERT_TRUE(bench.StartSpecimen(error)) << error.toStdString();
    const QString sampleID = CurSeries.SampleID;

    ASSERT_TRUE(bench.WaitIdle(60000)) << "phase " << RunState;
    // The simulator's load carries its measurement noise: yielding (5) is entered
    // once, and only after the load has fallen from the upper yield.
    EXPECT_EQ(phases.phases, (std::vector<int>{1, 2, 3, 4, 5, 6, 0}));
    const ServedYield served = ServedTensileMarks(bench.LastServed(), bench.LoadZero(), 1);
    if (phases.loads.size() == 7) {
        // The peak before yielding is the largest load served before the load fell:
        // the same sample (to float precision).
        const auto [peak, at] = phases.loads[4];
        EXPECT_NEAR(peak / 1000, served.upper, 1e-4) << "the peak before yielding is the upper yield";
        EXPECT_LT(at, peak) << "yielding is entered on the fall from the peak";
    }
    EXPECT_FALSE(run->tm_savedata1.isActive());
    EXPECT_TRUE(run->Buttons.start1);

    // The frames of the start, then the step changes and the stop at the break, in order.
    QTest::qWait(300);
    const QStringList frames = bench.ReceivedFrames().mid(framesBefore);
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
        // The list keeps the maximum force: the largest load served, rounded.
        EXPECT_TRUE(RoundsTo(q.value(2).toString(), served.top, 0.01))
            << q.value(2).toString().toStdString() << " kN, served " << served.top;
        EXPECT_FALSE(q.value(3).toString().isEmpty());
        QSqlQuery g = RunSql(TypeDb.Series, "select status, SaveTotal from seriesInfo where SeriesID = ?",
                             {CurSeries.SeriesID});
        ASSERT_TRUE(g.next());
        EXPECT_EQ(g.value(0).toInt(), 2);
    }

    run->SetSink(nullptr);
    bench.Stop();
}


// A position sensor that stops answering during a run under displacement control:
// the data module's watchdog compares the position with the one it armed with and
// stops the specimen.
TEST_F(RunE2e, FrozenPositionSensorStopsTheRun)
{
    bench.App().Timers()->SetTimeScale(SteelBench::kScale);
    Workbench().steps[0] = {StepDisplacement, "10", "mm/min"};
    ASSERT_TRUE(bench.sim.Command("sensor position frozen").startsWith("ok"));
    QString error;
    ASSERT_TRUE(bench.StartSpecimen(error)) << error.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([] { return RunState >= 4; }, 30000)) << "phase " << RunState;
    ASSERT_TRUE(bench.WaitIdle(10000)) << "the run went on, phase " << RunState;
    const QString text = QStringLiteral("位移数据异常！请检查位移传感器连接是否正常。停止试验中。。。！");
    EXPECT_TRUE(bench.prompt.ShownTexts().contains(text)) << bench.prompt.ShownTexts().join('|').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bench.sim.Command("status").contains("drive=idle"); }, 5000))
        << bench.sim.Command("status").toStdString();
    bench.Stop();
}

} // namespace
