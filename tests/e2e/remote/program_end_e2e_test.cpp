// However the program ends while a specimen is being pulled, the machine does not go
// on driving: the quit word of the remote-control record, the signals of a session or
// a system shutdown, an error that kills the program, and the operator closing the
// main window. The program runs as it ships (its own process) against xovsim, and
// what counts is what the simulator does after the program is gone.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>
#include <csignal>

#include "e2e/steel_bench.h"
#include "main/app/ui/ut_main.h"
#include "main/core/remote_record_layout.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/run/remote_record.h"
#include "platform/shm.h"

namespace {

// One value of the simulator's status line ("position=12.3400").
double StatusValue(const QString& status, const QString& key)
{
    const QRegularExpressionMatch m = QRegularExpression(key + QStringLiteral("=(\\S+)")).match(status);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

QString Drive(const QString& status)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("drive=(\\S+)")).match(status);
    return m.hasMatch() ? m.captured(1) : QString();
}

int FramesIn(const QString& log)
{
    QFile f(log);
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count("\nIN ")) : 0;
}

// The installation (made once, in remote-control mode with a rebar group of several
// bars taken up at the program's start) and the machine in real time.
class ProgramEndE2e : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        bench_ = new SteelBench;
        QString error;
        ASSERT_TRUE(bench_->Start(SteelBench::Mode::RemoteControl, error)) << error.toStdString();
        ASSERT_TRUE(bench_->NewRebarGroup("Q-1", 9, error)) << error.toStdString();
        group_ = TypeDb.Series;
        index_ = TypeDb.ExpsList;
        series_ = CurSeries.SeriesID;
        bench_->Stop();
    }
    static void TearDownTestSuite()
    {
        delete bench_;
        bench_ = nullptr;
    }

    void SetUp() override { home = bench_->Home(); }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
        shm.close();
        sim.Stop();
    }

    // The program in its own process against a machine of its own holding a fresh
    // bar, up to the bar being pulled in displacement control.
    void StartPulling()
    {
        sim.Stop();
        log = home + QStringLiteral("/sim-%1.log").arg(++machines);
        ASSERT_TRUE(sim.Start({"--tcp", "127.0.0.1:0", "--home", home, "--specimen", "steel", "--time-scale", "5",
                               "--log", log}))
            << sim.errorText().toStdString();
        PointLinkAt(home, sim.TcpPort());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KALMORA_HOME"), home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        const int framesBefore = FramesIn(log);
        const QString copy = ProgramCopy(home, QStringLiteral("KalmoraProgramEndE2e"));
        ASSERT_FALSE(copy.isEmpty());
        program.start(copy, {});
        ASSERT_TRUE(program.waitForStarted(10000));
        // A program killed before leaves its record behind: the new program's live
        // values show that it has taken the record over.
        ASSERT_TRUE(QTest::qWaitFor([&] { return shm.open(RemoteRecordName(), kRemoteRecordSize); }, 30000))
            << "no record";
        RemoteRecord rec(shm.data());
        rec.SetFloat(remote::Load, -999);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rec.Float(remote::Load) != -999; }, 30000)) << "no live values";
        ASSERT_TRUE(QTest::qWaitFor([&] { return FramesIn(log) > framesBefore + 100; }, 30000)) << "no link";
        rec.SetInt(remote::StepMode, 2); // displacement, 60 mm/min, throughout
        rec.SetFloat(remote::StepSpeed, 60);
        rec.SetFloat(remote::StepSpeed + 4, 60);
        rec.SetFloat(remote::StepSpeed + 8, 60);
        rec.SetFloat(remote::Area, 314.16f);
        QTest::qWait(500);
        rec.SetInt(remote::Command, remote::Start);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rec.Int(remote::Command) == 0; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Drive(sim.Command("status")) == QStringLiteral("displacement"); },
                                    10000))
            << sim.Command("status").toStdString();
        QTest::qWait(1000);
    }

    // After the program has gone: the machine stands and stays standing.
    void ExpectMachineAtRest()
    {
        ASSERT_TRUE(program.waitForFinished(20000)) << "the program did not end";
        const QString first = sim.Command("status");
        QTest::qWait(1500);
        const QString later = sim.Command("status");
        EXPECT_EQ(Drive(later), QStringLiteral("idle")) << later.toStdString();
        EXPECT_NEAR(StatusValue(later, "position"), StatusValue(first, "position"), 0.001)
            << first.toStdString() << "\n" << later.toStdString();
    }

    // For each signal: a bar pulled, the signal, the machine at rest after the program,
    // which ended as `how` says.
    void EndBySignals(std::initializer_list<int> signos, QProcess::ExitStatus how)
    {
        for (int signo : signos) {
            SCOPED_TRACE(signo);
            StartPulling();
            if (HasFatalFailure())
                return;
            ::kill(pid_t(program.processId()), signo);
            ExpectMachineAtRest();
            EXPECT_EQ(program.exitStatus(), how);
            shm.close();
        }
    }

    static SteelBench* bench_;
    static QString group_, index_, series_; // the group's database, the type's index, the group
    int machines = 0;
    QString home, log;
    SimProcess sim;
    QProcess program;
    plat::SharedMemory shm;
};

SteelBench* ProgramEndE2e::bench_ = nullptr;
QString ProgramEndE2e::group_, ProgramEndE2e::index_, ProgramEndE2e::series_;

TEST_F(ProgramEndE2e, QuitWordStopsTheMachineFirst)
{
    StartPulling();
    if (HasFatalFailure())
        return;
    RemoteRecord(shm.data()).SetInt(remote::Command, remote::Quit);
    ExpectMachineAtRest();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
}

TEST_F(ProgramEndE2e, SignalsOfASessionEndStopTheMachineFirst)
{
    EndBySignals({SIGTERM, SIGINT, SIGHUP}, QProcess::NormalExit);
}

// An error that kills the program still gets the stop to the wire.
TEST_F(ProgramEndE2e, AFatalErrorStillStopsTheMachine)
{
    EndBySignals({SIGABRT, SIGSEGV}, QProcess::CrashExit);
}

// The orderly ends give the bar up as the operator's stop does: the run's rows go, and
// its curve points with them (read in the group's database after the program is gone).
TEST_F(ProgramEndE2e, AnOrderlyEndMidBarLeavesNoCurvePointsWithoutTheirSpecimen)
{
    for (const int how : {int(remote::Quit), SIGTERM}) {
        SCOPED_TRACE(how);
        StartPulling();
        if (HasFatalFailure())
            return;
        QString id;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            QSqlQuery q = RunSql(index_, QStringLiteral("select SampleID from SampleInfo where status = 1"));
            id = q.next() ? q.value(0).toString() : QString();
            return !id.isEmpty()
                && QueryInt(group_, QStringLiteral("select count(*) from DataList where SampleID = ?"), {id}) >= 20;
        }, 20000)) << "no curve stored";
        if (how == remote::Quit)
            RemoteRecord(shm.data()).SetInt(remote::Command, remote::Quit);
        else
            ::kill(pid_t(program.processId()), SIGTERM);
        ExpectMachineAtRest();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(QueryInt(group_, QStringLiteral("select count(*) from DataList")), 0) << "left of " << id.toStdString();
        EXPECT_EQ(OrphanCurvePoints(group_), 0);
        for (const QString& db : {index_, group_})
            EXPECT_EQ(StoredRunMarks(db, series_), "") << db.toStdString();
        shm.close();
    }
}

// The operator closes the main window while a bar is pulled and confirms the question.
TEST(ProgramEndWindowE2e, ClosingTheWindowMidRunStopsTheMachineBeforeTheLinkCloses)
{
    SteelBench bench;
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
    ASSERT_TRUE(bench.NewRebarGroup("W-1", 2, error)) << error.toStdString();
    ASSERT_TRUE(bench.StartSpecimen(error)) << error.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([] { return RunState >= 3; }, 30000)) << "phase " << RunState;
    ASSERT_NE(Drive(bench.sim.Command("status")), QStringLiteral("idle"));
    bench.prompt.AnswerBox(6); // "试验进行中，是否确定要退出系统？"
    bench.app->MainWindow()->close();
    EXPECT_TRUE(bench.prompt.ShownTexts().contains(QStringLiteral("试验进行中，是否确定要退出系统？")))
        << bench.prompt.ShownTexts().join('|').toStdString();
    bench.app->Shutdown();
    const QString first = bench.sim.Command("status");
    QTest::qWait(1000);
    const QString later = bench.sim.Command("status");
    EXPECT_EQ(Drive(later), QStringLiteral("idle")) << later.toStdString();
    EXPECT_NEAR(StatusValue(later, "position"), StatusValue(first, "position"), 0.001);
    bench.Stop();
}

} // namespace
