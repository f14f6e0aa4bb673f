// A program held while the bar it pulls breaks (a debugger, a suspended computer,
// SIGSTOP) reads the bar that broke meanwhile as one that carries nothing: it
// must not take that for the break. The run ends unfinished, no result is stored or
// told, the machine is stopped, and the operator or the other program is told that
// the program missed the course of the test. Against xovsim at time scale 20 holding
// the 20 mm steel bar (Rm 610 MPa over π × 10² mm²: it breaks at 191.6 kN), which runs
// on through the hold.
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <csignal>

#include "e2e/steel_bench.h"
#include "main/core/remote_record_layout.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/run/remote_record.h"
#include "main/run/test_run.h"
#include "platform/codec.h"
#include "platform/shm.h"

namespace {

constexpr double kScale = 20;
const QString kMissed = QStringLiteral("程序未能跟踪试验过程");

// Until the machine's load reaches `kN`, while the program runs.
bool LoadReaches(SimProcess& sim, double kN)
{
    return QTest::qWaitFor([&] { return SimLoadKN(sim.Command(QStringLiteral("status"))) >= kN; }, 60000);
}

// The bar broke at its Rm, 610 MPa × 314.16 mm² = 191.6 kN, after the hold began.
void ExpectBrokeInTheHold(double heldAtKN, const QString& broken)
{
    ASSERT_TRUE(broken.contains(QLatin1String(" broken=1 "))) << broken.toStdString();
    EXPECT_NEAR(SimMaxLoadKN(broken), 191.6, 191.6 * 0.05) << broken.toStdString();
    EXPECT_LT(heldAtKN, SimMaxLoadKN(broken) - 50) << "held well before the top of the bar";
}

// While the program does not run: until the simulator's bar has broken, and for the
// 3 s of a debugger's or a suspended machine's hold at least. The status of the
// broken machine comes back.
QString UntilBrokenAndHeld(SimProcess& sim)
{
    QElapsedTimer held;
    held.start();
    QString status;
    do {
        QThread::msleep(20);
        status = sim.Command(QStringLiteral("status"));
    } while ((!status.contains(QLatin1String(" broken=1 ")) || held.elapsed() < 3000) && held.elapsed() < 120000);
    return status;
}

// The program in the test's own process, its thread held as a debugger holds it: no
// event of it runs while the machine pulls the bar to its break.
TEST(HeldProgramE2e, TheOperatorIsToldAndNoResultIsStored)
{
    SteelBench bench;
    // The machine keeps its own time and does not wait for the program.
    bench.realSpeedSampling = true;
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error, QStringLiteral("steel"), kScale)) << error.toStdString();
    ASSERT_TRUE(bench.NewRebarGroup("H-1", 2, error)) << error.toStdString();
    bench.Run()->SetTimeScale(kScale);
    const QString index = TypeDb.ExpsList, group = TypeDb.Series, seriesID = CurSeries.SeriesID;
    ASSERT_TRUE(bench.StartSpecimen(error)) << error.toStdString();
    ASSERT_TRUE(LoadReaches(bench.sim, 60)) << bench.sim.Command(QStringLiteral("status")).toStdString();
    ASSERT_GE(RunState, 3);
    const double heldAt = SimLoadKN(bench.sim.Command(QStringLiteral("status")));

    const QString broken = UntilBrokenAndHeld(bench.sim);
    ASSERT_NO_FATAL_FAILURE(ExpectBrokeInTheHold(heldAt, broken));

    ASSERT_TRUE(bench.WaitIdle(30000)) << "phase " << RunState;
    // Told once the stop has gone out.
    QTest::qWaitFor([&] { return !bench.prompt.ShownTexts().filter(kMissed).isEmpty(); }, 10000);
    const QStringList shown = bench.prompt.ShownTexts();
    ASSERT_FALSE(shown.filter(kMissed).isEmpty()) << shown.join('|').toStdString();
    EXPECT_TRUE(shown.filter(kMissed).first().contains(QStringLiteral("该试件未完成，没有试验结果")))
        << shown.filter(kMissed).first().toStdString();
    EXPECT_TRUE(bench.WaitMachineAtRest(10000)) << bench.sim.Command(QStringLiteral("status")).toStdString();
    ExpectNoResultStored(index, group, seriesID);
    bench.Stop();
}

// The real program in a process of its own, driven through the record, stopped by
// SIGSTOP and continued after the break: the other program reads 失败 and why.
TEST(HeldProgramE2e, TheOtherProgramIsToldItFailed)
{
    SteelBench bench;
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::RemoteControl, error)) << error.toStdString();
    ASSERT_TRUE(bench.NewRebarGroup("H-2", 2, error)) << error.toStdString();
    const QString index = TypeDb.ExpsList, group = TypeDb.Series, seriesID = CurSeries.SeriesID;
    const QString home = bench.Home();
    bench.Stop();

    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--tcp", "127.0.0.1:0", "--home", home, "--specimen", "steel", "--time-scale",
                           QString::number(kScale), "--log", home + QStringLiteral("/held-sim.log")}))
        << sim.errorText().toStdString();
    PointLinkAt(home, sim.TcpPort());
    QProcess program;
    ASSERT_TRUE(StartProgramCopy(program, home, QStringLiteral("KalmoraHeldE2e")));
    auto end = qScopeGuard([&] {
        ::kill(pid_t(program.processId()), SIGCONT);
        program.kill();
        program.waitForFinished(10000);
    });

    plat::SharedMemory shm;
    ASSERT_TRUE(QTest::qWaitFor([&] { return shm.open(RemoteRecordName(), kRemoteRecordSize); }, 30000)) << "no record";
    RemoteRecord rec(shm.data());
    // Force control at 2 kN/s: 60 kN in half a minute of the machine's, a second and a
    // half of the program's.
    rec.SetInt(remote::StepMode, 1);
    for (int i = 0; i < 3; ++i)
        rec.SetFloat(remote::StepSpeed + 4 * i, 2);
    rec.SetFloat(remote::Area, 314.16f);
    ASSERT_EQ(AwaitLinkAndDisplayTicks(rec), "");
    rec.SetInt(remote::Command, remote::Start);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rec.Int(remote::Command) == 0; }, 10000));
    ASSERT_TRUE(LoadReaches(sim, 60)) << sim.Command(QStringLiteral("status")).toStdString();

    ::kill(pid_t(program.processId()), SIGSTOP);
    const double heldAt = SimLoadKN(sim.Command(QStringLiteral("status")));
    const QString broken = UntilBrokenAndHeld(sim);
    ::kill(pid_t(program.processId()), SIGCONT);
    ASSERT_NO_FATAL_FAILURE(ExpectBrokeInTheHold(heldAt, broken));

    auto told = [&] { return QJsonDocument::fromJson(plat::DecodeGbk(rec.ResultBytes()).toUtf8()).object(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return told().value("message").toString().contains(kMissed); }, 30000))
        << plat::DecodeGbk(rec.ResultBytes()).toStdString();
    EXPECT_EQ(told().value("results").toString().toStdString(), "失败");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.Command(QStringLiteral("status")).contains(" drive=idle "); }, 10000))
        << sim.Command(QStringLiteral("status")).toStdString();
    ExpectNoResultStored(index, group, seriesID);
}

} // namespace
