// However the program ends while a specimen is being pulled, the machine does not go
// on driving: the quit word of the remote-control record, the signals of a session or
// a system shutdown, an error that kills the program, a SIGKILL (serial and TCP), the
// display server going away (the display plugin ends the program with exit()), and
// the operator closing the main window. The program runs as it ships (its own process,
// its link guard beside it) against xovsim, and what counts is what the simulator
// does after the program is gone. The guard says nothing while the program lives or
// after it ended in order, and a program started again against a machine that a
// program killed together with its guard left driving stops it before anything else.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <utility>
#include <unistd.h>

#include "e2e/steel_bench.h"
#include "main/app/ui/ut_main.h"
#include "main/core/remote_record_layout.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/run/remote_record.h"
#include "platform/codec.h"
#include "platform/link_guard.h"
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

QList<QByteArray> LogLines(const QString& log)
{
    QFile f(log);
    return f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QList<QByteArray>{};
}

int FramesIn(const QString& log)
{
    int n = 0;
    for (const QByteArray& l : LogLines(log))
        n += l.startsWith("IN ");
    return n;
}

// The frames the simulator took from log line `from` on, as bytes.
QList<QByteArray> FramesFrom(const QString& log, int from)
{
    QList<QByteArray> out;
    const QList<QByteArray> lines = LogLines(log);
    for (int i = from; i < lines.size(); ++i)
        if (lines[i].startsWith("IN ") && !lines[i].contains("silenced"))
            out << QByteArray::fromHex(lines[i].mid(3).replace(' ', ""));
    return out;
}

// The command word a frame writes to register 28; 0 for any other frame.
int CommandWord(const QByteArray& f)
{
    if (f.size() != 13 || quint8(f[1]) != 0x10 || quint8(f[2]) != 0 || quint8(f[3]) != 28)
        return 0;
    const quint32 bits = quint32(quint8(f[7])) << 24 | quint32(quint8(f[8])) << 16 | quint32(quint8(f[9])) << 8
        | quint8(f[10]);
    float v;
    std::memcpy(&v, &bits, 4);
    return int(v);
}

bool IsStopWord(int w)
{
    return w == 121 || w == 221 || w == 321 || w == 264 || w == 603;
}

// The line after the simulator's last "EVENT tcp connected": where the newest
// connection begins.
int LastConnection(const QString& log)
{
    const QList<QByteArray> lines = LogLines(log);
    int at = 0;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith("EVENT tcp connected"))
            at = i + 1;
    return at;
}

// The link guard the program `pid` started and that has not ended (0: none).
qint64 GuardOf(qint64 pid)
{
    for (const QString& e : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(e));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = stat.readAll();
        const int close = s.lastIndexOf(')');
        if (close < 0 || !s.contains("(xovguard)"))
            continue;
        const QList<QByteArray> f = s.mid(close + 2).split(' ');
        if (f.size() > 1 && f[0] != "Z" && f[1].toLongLong() == pid)
            return e.toLongLong();
    }
    return 0;
}

QString ReadText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Every line of the communication logs in `home` (one file a day, "2026_12_17.ini").
QString CommLog(const QString& home)
{
    QString all;
    for (const QString& f : QDir(home).entryList({QStringLiteral("20*_*_*.ini")}, QDir::Files))
        all += ReadText(home + '/' + f);
    return all;
}

// Every text the record's result text held, in turn, as the other program sees it:
// read from the shared memory every fifth of a millisecond on a thread of its own,
// far more often than the program's event loop turns.
class ResultTextWatch {
public:
    explicit ResultTextWatch(void* record) : rec_(record), thread_([this] { Run(); }) {}
    ~ResultTextWatch() { Stop(); }
    void Stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    QStringList Seen()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    void Run()
    {
        QByteArray last;
        while (!stop_) {
            const QByteArray now = rec_.ResultBytes();
            if (now != last) {
                last = now;
                if (!now.isEmpty()) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    seen_ << plat::DecodeGbk(now);
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    RemoteRecord rec_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    QStringList seen_;
    std::thread thread_; // last: it starts once the rest is in place
};

// The installation (made once, in remote-control mode with a rebar group of several
// bars taken up at the program's start) and the machine in real time.
// The running guard `guard` stopped and its replacement refused (the guard's file at
// `file` not executable) for as long as this lives; both undone at its end.
struct GuardSetAside {
    GuardSetAside(QString f, qint64 g) : file(std::move(f)), guard(g)
    {
        EXPECT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        ::kill(pid_t(guard), SIGSTOP);
    }
    ~GuardSetAside()
    {
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ::kill(pid_t(guard), SIGCONT);
    }
    QString file;
    qint64 guard;
};

class ProgramEndE2e : public ::testing::Test {
protected:
    enum class Wire { Tcp, Serial };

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
        // The communication log on: what the link says about its guard is read there.
        plat::IniFile(bench_->Home() + QStringLiteral("/SystemSet/setup.ini")).writeString(
            QStringLiteral("System"), QStringLiteral("OutputComm"), QStringLiteral("1"));
    }
    static void TearDownTestSuite()
    {
        delete bench_;
        bench_ = nullptr;
    }

    void SetUp() override { home = bench_->Home(); }
    void TearDown() override
    {
        EndProgram();
        shm.close();
        sim.Stop();
        if (xvfb.state() != QProcess::NotRunning) {
            xvfb.kill();
            xvfb.waitForFinished(5000);
        }
    }

    void EndProgram()
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }

    // A machine of its own holding a fresh bar, the program's link pointed at it, on
    // the time scale `scale` (1: real speed, where a bar must come to its result).
    void StartMachine(Wire wire, double scale = 5)
    {
        sim.Stop();
        ++machines;
        log = home + QStringLiteral("/sim-%1.log").arg(machines);
        tty = home + QStringLiteral("/xovsim-tty-%1").arg(machines);
        QStringList args = wire == Wire::Tcp ? QStringList{"--tcp", "127.0.0.1:0"} : QStringList{"--pty", tty};
        args << "--home" << home << "--specimen" << "steel" << "--time-scale" << QString::number(scale) << "--log"
             << log;
        ASSERT_TRUE(sim.Start(args)) << sim.errorText().toStdString();
        if (wire == Wire::Tcp)
            PointLinkAt(home, sim.TcpPort());
        else
            PointLinkAtSerial(home, tty);
    }

    // The program in its own process (its standard error, where its guard speaks too,
    // in a file), up to its live values in the record and its link serving. Its
    // guard's file is made not executable when `guardRefused`.
    void StartProgram(const QProcessEnvironment& display = {}, bool guardRefused = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KALMORA_HOME"), home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const QString& k : display.keys())
            env.insert(k, display.value(k));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        errors = home + QStringLiteral("/program-%1.err").arg(machines);
        QFile::remove(errors);
        program.setStandardErrorFile(errors);
        const int framesBefore = FramesIn(log);
        const QString copy = ProgramCopy(home, QStringLiteral("KalmoraProgramEndE2e"));
        ASSERT_FALSE(copy.isEmpty());
        if (guardRefused)
            ASSERT_TRUE(QFile::setPermissions(GuardFile(), QFile::ReadOwner | QFile::WriteOwner));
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
    }

    // A bar pulled through the record, step 1 in control mode `mode`, every step at
    // `rate` (displacement: mm/min; force: kN/s), until the machine drives as `drive`
    // says.
    void Pull(float rate = 60, int mode = 2, const QString& drive = QStringLiteral("displacement"))
    {
        RemoteRecord rec(shm.data());
        rec.SetInt(remote::StepMode, mode);
        for (int i = 0; i < 3; ++i)
            rec.SetFloat(remote::StepSpeed + 4 * i, rate);
        rec.SetFloat(remote::Area, 314.16f);
        // A display tick takes the presets after the command it serves: the start waits
        // until a whole tick has passed since they were written (each tick writes the
        // live load first).
        ASSERT_EQ(AwaitDisplayTicks(rec), "");
        rec.SetInt(remote::Command, remote::Start);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rec.Int(remote::Command) == 0; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Drive(sim.Command("status")) == drive; }, 10000))
            << sim.Command("status").toStdString();
        QTest::qWait(1000);
    }
    // A bar loaded under force control, 2 kN/s.
    void PullUnderForce() { Pull(2, 1, QStringLiteral("load")); }

    QString GuardFile() const { return home + QStringLiteral("/xovguard"); }

    // A force-controlled bar, the program killed under it: the guard writes the force
    // stop (the simulator takes it), and the machine stands.
    void KillUnderForceAndExpectTheGuardsStop()
    {
        PullUnderForce();
        if (HasFatalFailure())
            return;
        KillAndExpectTheGuardsForceStop();
    }
    void KillAndExpectTheGuardsForceStop(const std::function<void()>& afterKill = {})
    {
        const int from = LogLines(log).size() - 1; // the line the simulator writes next
        ::kill(pid_t(program.processId()), SIGKILL);
        if (afterKill)
            afterKill();
        ExpectMachineAtRest();
        EXPECT_TRUE(GuardSaid().contains(QStringLiteral("the stop was written to the controller (confirmed)")))
            << ReadText(errors).toStdString();
        const QList<int> words = CommandWordsFrom(from);
        ASSERT_FALSE(words.isEmpty());
        EXPECT_EQ(words.last(), 121) << "the guard's stop is the force stop";
    }

    // The command words the simulator took from log line `from` on.
    QList<int> CommandWordsFrom(int from) const
    {
        QList<int> words;
        for (const QByteArray& f : FramesFrom(log, from))
            if (const int w = CommandWord(f))
                words << w;
        return words;
    }

    void StartPulling(Wire wire = Wire::Tcp)
    {
        StartMachine(wire);
        ASSERT_FALSE(HasFatalFailure());
        StartProgram();
        ASSERT_FALSE(HasFatalFailure());
        Pull();
    }

    // After the program has gone: the machine stands and stays standing. (A stop the
    // guard writes comes a moment after the program's end, or once a deaf controller
    // listens again.)
    void ExpectMachineAtRest(int idleWithinMs = 3000)
    {
        ASSERT_TRUE(program.waitForFinished(20000)) << "the program did not end";
        QTest::qWaitFor([&] { return Drive(sim.Command("status")) == QStringLiteral("idle"); }, idleWithinMs);
        const QString first = sim.Command("status");
        QTest::qWait(1500);
        const QString later = sim.Command("status");
        EXPECT_EQ(Drive(later), QStringLiteral("idle")) << later.toStdString();
        EXPECT_NEAR(StatusValue(later, "position"), StatusValue(first, "position"), 0.001)
            << first.toStdString() << "\n" << later.toStdString();
    }

    // For each signal: a bar pulled, the signal, the machine at rest after the program,
    // which ended as `how` says.
    void EndBySignals(std::initializer_list<int> signos, QProcess::ExitStatus how, Wire wire = Wire::Tcp)
    {
        for (int signo : signos) {
            SCOPED_TRACE(signo);
            StartPulling(wire);
            if (HasFatalFailure())
                return;
            ::kill(pid_t(program.processId()), signo);
            ExpectMachineAtRest();
            EXPECT_EQ(program.exitStatus(), how);
            shm.close();
        }
    }

    // What the guard said once the program had gone (it has finished by then).
    QString GuardSaid()
    {
        QTest::qWait(1500);
        QString said;
        for (const QString& line : ReadText(errors).split('\n'))
            if (line.startsWith(QStringLiteral("xovguard:")))
                said += line + '\n';
        return said;
    }

    static SteelBench* bench_;
    static QString group_, index_, series_; // the group's database, the type's index, the group
    int machines = 0;
    QString home, log, errors, tty;
    SimProcess sim;
    QProcess program;
    QProcess xvfb;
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

// The controller drops the connection mid-bar and the program is ended 0.2 s later,
// before its own reconnect (1 s on): an orderly end (SIGTERM, the quit word) makes the
// link again at once and writes the stop first on it, itself; after a SIGKILL the
// guard, which kept the address of the dropped connection, connects anew and writes
// it. Either way the first command the controller takes after the drop is the stop.
TEST_F(ProgramEndE2e, AnEndWhileTheLinkIsBeingRemadeStillStopsTheMachine)
{
    for (const int how : {SIGTERM, int(remote::Quit), SIGKILL}) {
        SCOPED_TRACE(how);
        StartMachine(Wire::Tcp);
        ASSERT_FALSE(HasFatalFailure());
        StartProgram();
        ASSERT_FALSE(HasFatalFailure());
        Pull(3); // slowly: the bar is still whole when the machine is read
        if (HasFatalFailure())
            return;
        const int from = LogLines(log).size() - 1;
        ASSERT_TRUE(sim.Command("drop now").startsWith(QStringLiteral("ok")));
        QTest::qWait(200);
        if (how == remote::Quit)
            RemoteRecord(shm.data()).SetInt(remote::Command, remote::Quit);
        else
            ::kill(pid_t(program.processId()), how);
        ExpectMachineAtRest(5000);
        EXPECT_EQ(program.exitStatus(), how == SIGKILL ? QProcess::CrashExit : QProcess::NormalExit);
        const QList<int> words = CommandWordsFrom(from);
        ASSERT_FALSE(words.isEmpty()) << "nothing reached the controller";
        EXPECT_EQ(words.first(), 221) << "the first command after the drop is the position stop";
        const QString said = GuardSaid();
        if (how == SIGKILL) {
            EXPECT_TRUE(said.contains(QStringLiteral("the stop was written to the controller (confirmed over a new "
                                                     "connection)")))
                << ReadText(errors).toStdString();
        } else {
            EXPECT_EQ(said, QString()) << "the program left its stop to the guard";
        }
        shm.close();
    }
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

// No code of the program runs after a SIGKILL (nor after the out-of-memory killer's):
// its link guard writes the stop, on either wire.
TEST_F(ProgramEndE2e, AKilledProgramStillStopsTheMachine)
{
    for (Wire wire : {Wire::Tcp, Wire::Serial}) {
        SCOPED_TRACE(wire == Wire::Tcp ? "tcp" : "serial");
        EndBySignals({SIGKILL}, QProcess::CrashExit, wire);
        EXPECT_TRUE(GuardSaid().contains(QStringLiteral("the stop was written to the controller (confirmed)")))
            << ReadText(errors).toStdString();
    }
}

// A guard that stops running (SIGSTOP, as a frozen cgroup or a debugger would hold
// it) is found out and replaced while the program lives; a SIGKILL of the program
// under a force-controlled bar afterwards gets the force stop from the new one.
TEST_F(ProgramEndE2e, AGuardThatStopsRunningIsReplacedAndStillStopsTheMachine)
{
    StartMachine(Wire::Tcp);
    ASSERT_FALSE(HasFatalFailure());
    StartProgram();
    ASSERT_FALSE(HasFatalFailure());
    const qint64 first = GuardOf(program.processId());
    ASSERT_NE(first, 0);
    ::kill(pid_t(first), SIGSTOP);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const qint64 now = GuardOf(program.processId());
        return now != 0 && now != first;
    }, 20000)) << "the stopped guard was not replaced";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(first)); }, 10000))
        << "the stopped guard lives on, or was not reaped";
    KillUnderForceAndExpectTheGuardsStop();
}

// The guard's start refused at link-up (its file not executable: a start may be
// refused as well under memory pressure): the program says so on standard error and
// in the record's result text, and tries again at every tick; once the guard can be
// started it holds the link, and a SIGKILL mid-bar stops the machine. Over serial.
TEST_F(ProgramEndE2e, AGuardRefusedAtTheStartHoldsTheLinkOnceItCanBeStarted)
{
    StartMachine(Wire::Serial);
    ASSERT_FALSE(HasFatalFailure());
    StartProgram({}, true);
    ASSERT_FALSE(HasFatalFailure());
    const QString said = QStringLiteral("Kalmora: the link guard could not be started");
    EXPECT_TRUE(QTest::qWaitFor([&] { return ReadText(errors).contains(said); }, 10000)) << ReadText(errors).toStdString();
    RemoteRecord rec(shm.data());
    const QString told = plat::DecodeGbk(rec.ResultBytes());
    EXPECT_TRUE(told.contains(QStringLiteral("链路守护程序未能启动"))) << told.toStdString();
    EXPECT_EQ(GuardOf(program.processId()), 0);
    // A while later: still without a guard, said once.
    const int frames = FramesIn(log);
    ASSERT_TRUE(QTest::qWaitFor([&] { return FramesIn(log) > frames + 20; }, 10000));
    EXPECT_EQ(ReadText(errors).count(said), 1);
    EXPECT_EQ(GuardOf(program.processId()), 0);

    ASSERT_TRUE(QFile::setPermissions(GuardFile(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_TRUE(QTest::qWaitFor([&] { return GuardOf(program.processId()) != 0; }, 10000)) << "no guard took over";
    KillUnderForceAndExpectTheGuardsStop();
}

// The controller deaf for a moment when the program ends in order mid-bar (SIGTERM):
// the program waits its 2 s for the stop's confirmation and ends, leaving the stop to
// its guard, which writes it until the controller listens again.
TEST_F(ProgramEndE2e, AStopNotConfirmedAtAnOrderlyEndIsLeftToTheGuard)
{
    StartPulling();
    if (HasFatalFailure())
        return;
    // 5 s of the wall clock on the simulator's time scale of 5: longer than the
    // program's wait, whenever the signal is served.
    ASSERT_TRUE(sim.Command("silence 25000").startsWith(QStringLiteral("ok")));
    const QString unconfirmed = QStringLiteral("程序退出：控制器未在 2000 ms 内确认停止命令");
    const QString leftToGuard = QStringLiteral("程序退出：停止命令交由链路守护程序发送");
    const int before = CommLog(home).count(unconfirmed), leftBefore = CommLog(home).count(leftToGuard);
    ::kill(pid_t(program.processId()), SIGTERM);
    ExpectMachineAtRest(15000);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(GuardSaid().contains(QStringLiteral(
        "ended with its stop not confirmed: the stop was written to the controller (confirmed)")))
        << ReadText(errors).toStdString();
    // Both lines of the end are in the communication log, the one as close to the other
    // as the program writes them.
    EXPECT_EQ(CommLog(home).count(unconfirmed), before + 1);
    EXPECT_EQ(CommLog(home).count(leftToGuard), leftBefore + 1);
}

// A guard that is stopped mid-bar and whose replacement is refused (its file no longer
// executable, as a start may be refused under memory pressure) is kept: it still
// holds the wire, and the machine is told unguarded meanwhile. Should it run again
// after a SIGKILL of the program, it writes the stop.
TEST_F(ProgramEndE2e, AStoppedGuardIsKeptWhileItsReplacementIsRefused)
{
    StartMachine(Wire::Tcp);
    ASSERT_FALSE(HasFatalFailure());
    StartProgram();
    ASSERT_FALSE(HasFatalFailure());
    PullUnderForce();
    if (HasFatalFailure())
        return;
    const qint64 first = GuardOf(program.processId());
    ASSERT_NE(first, 0);
    const GuardSetAside setAside(GuardFile(), first);
    const QString said = QStringLiteral("Kalmora: the link guard could not be started");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadText(errors).contains(said); }, 20000))
        << ReadText(errors).toStdString();
    EXPECT_EQ(GuardOf(program.processId()), first) << "the stopped guard was let go with no replacement";
    KillAndExpectTheGuardsForceStop([first] { ::kill(pid_t(first), SIGCONT); });
}

// A guard that ends as soon as it starts (any program of its name that exits: here a
// script standing in for it, noting each start) never holds the link: the program
// says so as for a missing guard, and starts it again about once a second, not at
// every tick of the link.
TEST_F(ProgramEndE2e, AGuardThatEndsAtOnceIsToldAndStartedAboutOnceASecond)
{
    const QString starts = home + QStringLiteral("/guard-starts");
    QFile::remove(starts);
    QFile::remove(GuardFile());
    // The real guard is put beside the program again by the next start.
    struct Restore {
        QString file;
        ~Restore() { QFile::remove(file); }
    } restore{GuardFile()};
    {
        QFile script(GuardFile());
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\ndate +%s.%N >> '" + QFile::encodeName(starts) + "'\nexit 0\n");
    }
    ASSERT_TRUE(QFile::setPermissions(GuardFile(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    StartMachine(Wire::Tcp);
    ASSERT_FALSE(HasFatalFailure());
    StartProgram();
    ASSERT_FALSE(HasFatalFailure());
    const QString said = QStringLiteral("Kalmora: the link guard could not be started (guard: it ended before it answered)");
    EXPECT_TRUE(QTest::qWaitFor([&] { return ReadText(errors).contains(said); }, 10000)) << ReadText(errors).toStdString();
    const QString told = plat::DecodeGbk(RemoteRecord(shm.data()).ResultBytes());
    EXPECT_TRUE(told.contains(QStringLiteral("链路守护程序未能启动"))) << told.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadText(starts).count('\n') >= 4; }, 20000)) << "not started again";
    const QStringList times = ReadText(starts).split('\n', Qt::SkipEmptyParts);
    for (int i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i].toDouble() - times[i - 1].toDouble(), 0.5) << "start " << i;
    EXPECT_EQ(ReadText(errors).count(QStringLiteral("Kalmora: the link guard could not be started")), 1);
}

// A program ended in order on a serial link while its controller is deaf leaves its
// stop to the guard; a program started again meanwhile waits for the port until the
// guard has had its stop confirmed (saying so), so their frames never mix on the
// line and the guard reads only the controller's answer to its own stop.
TEST_F(ProgramEndE2e, AProgramStartedWhileTheGuardWritesOnTheSerialPortWaitsForIt)
{
    StartPulling(Wire::Serial);
    if (HasFatalFailure())
        return;
    // 8 s of the wall clock on the simulator's time scale of 5: past the program's 2 s
    // wait and its start again, within the guard's 10 s.
    ASSERT_TRUE(sim.Command("silence 40000").startsWith(QStringLiteral("ok")));
    const QString unconfirmed = QStringLiteral("程序退出：控制器未在 2000 ms 内确认停止命令");
    const int before = CommLog(home).count(unconfirmed);
    const int waitsBefore = CommLog(home).count(QStringLiteral("正由链路守护程序发送停止命令，等待其完成"));
    const int opensBefore = CommLog(home).count(QRegularExpression(QStringLiteral("串口 \\S+ 等待 \\d+ ms 后打开")));
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(20000));
    shm.close();
    // The guard goes on writing to the first program's standard error.
    const QString firstErrors = errors + QStringLiteral(".first");
    QFile::remove(firstErrors);
    ASSERT_TRUE(QFile::rename(errors, firstErrors));
    const int from = LogLines(log).size() - 1;
    StartProgram();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(ReadText(errors).contains(QStringLiteral("is held by a link guard writing its stop: waiting for it")))
        << ReadText(errors).toStdString();
    EXPECT_TRUE(ReadText(firstErrors).contains(QStringLiteral(
        "ended with its stop not confirmed: the stop was written to the controller (confirmed)")))
        << ReadText(firstErrors).toStdString();
    for (const QByteArray& line : LogLines(log).mid(from))
        EXPECT_FALSE(line.startsWith("DROP ")) << "frames mixed on the line: " << line.toStdString();
    const QString status = sim.Command("status");
    EXPECT_EQ(Drive(status), QStringLiteral("idle")) << status.toStdString();
    // The communication log has the first program's unconfirmed end and the second
    // one's wait, its beginning and its end.
    const QString comm = CommLog(home);
    EXPECT_EQ(comm.count(unconfirmed), before + 1) << comm.right(3000).toStdString();
    EXPECT_EQ(comm.count(QStringLiteral("正由链路守护程序发送停止命令，等待其完成")), waitsBefore + 1)
        << comm.right(3000).toStdString();
    EXPECT_EQ(comm.count(QRegularExpression(QStringLiteral("串口 \\S+ 等待 \\d+ ms 后打开"))), opensBefore + 1)
        << comm.right(3000).toStdString();
}

// A serial port locked by a program that is no link guard (here the test itself holds
// the lock, as a terminal program might): the program does not wait for it as for a
// guard writing its stop, says whose the port is, and opens it as a port another
// program holds.
TEST_F(ProgramEndE2e, ASerialPortLockedByAnotherProgramIsNotWaitedFor)
{
    StartMachine(Wire::Serial);
    ASSERT_FALSE(HasFatalFailure());
    const int locked = ::open(QFile::encodeName(tty).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(locked, 0);
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } close{locked};
    ASSERT_EQ(::flock(locked, LOCK_EX | LOCK_NB), 0);
    const QString waits = QStringLiteral("正由链路守护程序发送停止命令"), other = QStringLiteral("已被其他程序锁定");
    const int waitsBefore = CommLog(home).count(waits), otherBefore = CommLog(home).count(other);
    StartProgram();
    ASSERT_FALSE(HasFatalFailure());
    const QString said = ReadText(errors);
    EXPECT_FALSE(said.contains(QStringLiteral("waiting for it"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("is locked by another program"))) << said.toStdString();
    const QString comm = CommLog(home);
    EXPECT_EQ(comm.count(other), otherBefore + 1) << comm.right(2000).toStdString();
    EXPECT_EQ(comm.count(waits), waitsBefore) << comm.right(2000).toStdString();
}

// A guard that dies (SIGKILL) and then its replacement stopping (SIGSTOP) in the
// middle of a bar pulled at real speed: each is replaced while the bar loads on. The
// other program, watching the result text all along, reads nothing until the bar has
// ended and then, once, 成功 with what was stored.
TEST_F(ProgramEndE2e, AGuardsTroubleMidBarIsNoResult)
{
    StartMachine(Wire::Tcp, 1);
    ASSERT_FALSE(HasFatalFailure());
    StartProgram();
    ASSERT_FALSE(HasFatalFailure());
    const auto finished = [] {
        QStringList ids;
        QSqlQuery q = RunSql(index_, QStringLiteral("select SampleID from SampleInfo where SeriesID = ? and status = 2"),
                             {series_});
        while (q.next())
            ids << q.value(0).toString();
        return ids;
    };
    const QStringList before = finished();
    ResultTextWatch watch(shm.data());
    Pull(100);
    ASSERT_FALSE(HasFatalFailure());
    const qint64 pid = program.processId();
    const qint64 first = GuardOf(pid);
    ASSERT_NE(first, 0);
    ::kill(pid_t(first), SIGKILL);
    qint64 second = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        second = GuardOf(pid);
        return second != 0 && second != first;
    }, 10000)) << "the killed guard was not replaced";
    QTest::qWait(1000);
    ::kill(pid_t(second), SIGSTOP);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const qint64 now = GuardOf(pid);
        return now != 0 && now != second && !QFile::exists(QStringLiteral("/proc/%1").arg(second));
    }, 10000)) << "the stopped guard was not replaced";
    // Both faults came while the bar was loaded and whole.
    const QString midway = sim.Command("status");
    ASSERT_TRUE(midway.contains(QLatin1String(" broken=0 ")) && Drive(midway) == QStringLiteral("displacement"))
        << midway.toStdString();
    EXPECT_TRUE(ReadText(errors).contains(QStringLiteral("Kalmora: the link guard could not be started")))
        << "the program did not see the guard go: " << ReadText(errors).toStdString();

    RemoteRecord rec(shm.data());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rec.ResultBytes().isEmpty() && Drive(sim.Command("status")) == "idle"; },
                                120000))
        << sim.Command("status").toStdString();
    QTest::qWait(500);
    watch.Stop();
    const QStringList seen = watch.Seen();
    const std::string all = seen.join(QStringLiteral(" | ")).toStdString();
    ASSERT_EQ(seen.size(), 1) << all;
    const QJsonObject told = QJsonDocument::fromJson(seen.first().toUtf8()).object();
    EXPECT_EQ(told.value("results").toString().toStdString(), "成功") << all;
    QStringList stored = finished();
    for (const QString& id : before)
        stored.removeAll(id);
    ASSERT_EQ(stored.size(), 1) << "stored as ended: " << stored.join(' ').toStdString();
    QSqlQuery fm = RunSql(group_, QStringLiteral("select ParamValue from sampleParam where sampleID = ? and ParamType = ? "
                                                 "and ParamName = ?"),
                          {stored.first(), QStringLiteral("基本参数"), QStringLiteral("最大力")});
    ASSERT_TRUE(fm.next()) << "no maximum force stored";
    EXPECT_EQ(told.value("Fm").toString(), fm.value(0).toString().trimmed()) << all;
    EXPECT_GT(fm.value(0).toDouble(), 150) << "the bar's maximum force";
}

// The guard's trouble told to the other program as a message alone (no "results"),
// as it reads the record now.
bool ToldGuardsTrouble(const RemoteRecord& rec)
{
    const QJsonObject o = QJsonDocument::fromJson(plat::DecodeGbk(rec.ResultBytes()).toUtf8()).object();
    return !o.contains(QStringLiteral("results"))
        && o.value(QStringLiteral("message")).toString().startsWith(QStringLiteral("链路守护程序未能启动"));
}

// A guard set aside (stopped, its replacement refused) the moment a bar at real speed
// breaks: the program learns of it only after the bar's end. The other program reads
// one text for the bar, its results, which stand as they were told: the guard's
// trouble is no second text of the bar. Once the other program has emptied the text,
// the trouble, which lasts, is told as a message alone.
TEST_F(ProgramEndE2e, AGuardsTroubleAfterABarsEndLeavesItsTextAlone)
{
    StartMachine(Wire::Tcp, 1);
    ASSERT_FALSE(HasFatalFailure());
    StartProgram();
    ASSERT_FALSE(HasFatalFailure());
    RemoteRecord rec(shm.data());
    ResultTextWatch watch(shm.data());
    Pull(100);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.Command("status").contains(QLatin1String(" broken=1 ")); }, 120000))
        << sim.Command("status").toStdString();
    const qint64 guard = GuardOf(program.processId());
    ASSERT_NE(guard, 0);
    const GuardSetAside setAside(GuardFile(), guard);
    const QString said = QStringLiteral("Kalmora: the link guard could not be started");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadText(errors).contains(said); }, 20000)) << ReadText(errors).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rec.ResultBytes().isEmpty(); }, 20000)) << "no text for the bar";
    ASSERT_EQ(AwaitDisplayTicks(rec), "");
    watch.Stop();
    const QStringList seen = watch.Seen();
    const std::string all = seen.join(QStringLiteral(" | ")).toStdString();
    ASSERT_EQ(seen.size(), 1) << all;
    const QJsonObject bar = QJsonDocument::fromJson(seen.first().toUtf8()).object();
    EXPECT_EQ(bar.value("results").toString().toStdString(), "成功") << all;
    EXPECT_EQ(QJsonDocument::fromJson(plat::DecodeGbk(rec.ResultBytes()).toUtf8()).object(), bar)
        << "the bar's text was written again";
    if (bar.contains("message")) {
        // A loaded computer ended the bar after it had learnt of the trouble: told with
        // the results, in their one text.
        EXPECT_TRUE(bar.value("message").toString().startsWith(QStringLiteral("链路守护程序未能启动"))) << all;
        return;
    }
    rec.SetResultBytes({});
    EXPECT_TRUE(QTest::qWaitFor([&] { return ToldGuardsTrouble(rec); }, 10000))
        << "told: " << plat::DecodeGbk(rec.ResultBytes()).toStdString();
}

// A bar ended and its text read and emptied by the other program: a guard lost then,
// while no specimen runs, is told at once as a message, not at the next bar's end.
TEST_F(ProgramEndE2e, AGuardLostBetweenBarsIsToldAtOnce)
{
    StartMachine(Wire::Tcp);
    ASSERT_FALSE(HasFatalFailure());
    StartProgram();
    ASSERT_FALSE(HasFatalFailure());
    RemoteRecord rec(shm.data());
    Pull();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rec.ResultBytes().isEmpty(); }, 120000))
        << sim.Command("status").toStdString();
    rec.SetResultBytes({});
    ASSERT_EQ(AwaitDisplayTicks(rec), "");
    ASSERT_TRUE(rec.ResultBytes().isEmpty()) << plat::DecodeGbk(rec.ResultBytes()).toStdString();
    const qint64 guard = GuardOf(program.processId());
    ASSERT_NE(guard, 0);
    const GuardSetAside setAside(GuardFile(), guard);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadText(errors).contains(QStringLiteral("Kalmora: the link guard could not be started")); },
                                20000))
        << ReadText(errors).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ToldGuardsTrouble(rec); }, 10000))
        << "told: " << plat::DecodeGbk(rec.ResultBytes()).toStdString();
}

// The controller takes a stop the program did not send while a bar is pulled (written
// to it from outside, as a guard of a program that ended before, another program or
// the controller's panel would): the machine stands under the specimen. The program
// reads the stop in the controller's status, ends the specimen unfinished (nothing is
// stored) and tells the other program so in the result text.
TEST_F(ProgramEndE2e, AStopTheProgramDidNotSendEndsTheSpecimenAndIsTold)
{
    StartMachine(Wire::Tcp);
    ASSERT_FALSE(HasFatalFailure());
    StartProgram();
    ASSERT_FALSE(HasFatalFailure());
    const auto count = [] {
        return QueryInt(index_, QStringLiteral("select count(*) from SampleInfo where SeriesID = ? and status = 2"),
                        {series_});
    };
    const int finished = count();
    Pull(3);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(sim.Command("set 28 221").startsWith(QStringLiteral("ok")));
    RemoteRecord rec(shm.data());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rec.ResultBytes().isEmpty(); }, 10000)) << "nothing told";
    const QJsonObject told = QJsonDocument::fromJson(plat::DecodeGbk(rec.ResultBytes()).toUtf8()).object();
    EXPECT_EQ(told.value("results").toString().toStdString(), "失败");
    EXPECT_TRUE(told.value("message").toString().contains(QStringLiteral("不是本程序发送的停止命令（221）")))
        << told.value("message").toString().toStdString();
    EXPECT_TRUE(ReadText(errors).contains(QStringLiteral("the controller took a stop (221) this program did not send")))
        << ReadText(errors).toStdString();
    EXPECT_EQ(Drive(sim.Command("status")), QStringLiteral("idle"));
    EXPECT_EQ(count(), finished) << "a specimen stopped from outside was stored as ended";
}

// A guard stopped mid-bar whose replacement is refused is kept; the program is killed
// and another one started on the same controller pulls its own bar. The old guard,
// let go past its time after its program's end, leaves without writing: the second
// program's bar is not stopped.
TEST_F(ProgramEndE2e, AGuardLetGoPastItsTimeLeavesTheNextProgramsBarAlone)
{
    StartMachine(Wire::Tcp);
    ASSERT_FALSE(HasFatalFailure());
    StartProgram();
    ASSERT_FALSE(HasFatalFailure());
    Pull(3);
    if (HasFatalFailure())
        return;
    const qint64 old = GuardOf(program.processId());
    ASSERT_NE(old, 0);
    const GuardSetAside setAside(GuardFile(), old);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ReadText(errors).contains(QStringLiteral("Kalmora: the link guard could not be started")); }, 20000))
        << ReadText(errors).toStdString();
    ASSERT_EQ(GuardOf(program.processId()), old) << "the stopped guard was not kept";
    ::kill(pid_t(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(10000));
    QElapsedTimer sinceEnd;
    sinceEnd.start();
    shm.close();
    const QString firstErrors = errors + QStringLiteral(".first");
    QFile::remove(firstErrors);
    ASSERT_TRUE(QFile::rename(errors, firstErrors));
    ASSERT_TRUE(QFile::setPermissions(GuardFile(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // The next program stops the bar it finds driving, and pulls a fresh one.
    StartProgram();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(sim.Command("specimen steel").startsWith(QStringLiteral("ok")));
    Pull(3);
    if (HasFatalFailure())
        return;
    // Let go once its time after its program's end is over, the second bar running.
    QTest::qWait(int(std::max<qint64>(0, plat::kGuardDeliverLimitMs + 500 - sinceEnd.elapsed())));
    const int from = LogLines(log).size() - 1;
    ::kill(pid_t(old), SIGCONT);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(old)); }, 5000))
        << "the old guard lives on";
    QTest::qWait(1000);
    const QString status = sim.Command("status");
    EXPECT_EQ(Drive(status), QStringLiteral("displacement")) << "the second program's bar was stopped: "
                                                             << status.toStdString();
    for (const int w : CommandWordsFrom(from))
        EXPECT_FALSE(IsStopWord(w)) << "a stop reached the controller: " << w;
    EXPECT_TRUE(ReadText(firstErrors).contains(QStringLiteral("the guard did not run meanwhile): the stop was not written")))
        << ReadText(firstErrors).toStdString();
}

// The display server dies under the program (a private Xvfb, ended mid-bar): the
// display plugin says so and calls exit() inside the library, past the program's own
// shutdown. The stop still reaches the machine first, written by the program itself,
// which waits for its confirmation before it goes, and tells its guard the end was
// orderly: the guard writes nothing and says nothing. A controller deaf through the
// program's 2 s wait gets the stop from the guard, told it was left to it, as at any
// orderly end.
TEST_F(ProgramEndE2e, TheDisplayGoingAwayStopsTheMachine)
{
    const QString unconfirmed = QStringLiteral("程序退出：控制器未在 2000 ms 内确认停止命令");
    const QString leftToGuard = QStringLiteral("程序退出：停止命令交由链路守护程序发送");
    for (const bool deaf : {false, true}) {
        SCOPED_TRACE(deaf ? "the controller deaf" : "the controller answering");
        xvfb.setProgram(QStringLiteral("Xvfb"));
        xvfb.setArguments({"-displayfd", "1", "-screen", "0", "1366x768x24", "-nolisten", "tcp"});
        xvfb.start();
        ASSERT_TRUE(xvfb.waitForStarted(10000)) << "Xvfb is not installed (scripts/install-deps)";
        ASSERT_TRUE(QTest::qWaitFor([&] { return xvfb.canReadLine(); }, 20000)) << "Xvfb gave no display";
        const QString display = QLatin1Char(':') + QString::fromLatin1(xvfb.readLine()).trimmed();
        QProcessEnvironment env;
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("XAUTHORITY"), QStringLiteral("/dev/null"));

        StartMachine(Wire::Tcp);
        ASSERT_FALSE(HasFatalFailure());
        StartProgram(env);
        ASSERT_FALSE(HasFatalFailure());
        Pull();
        ASSERT_FALSE(HasFatalFailure());
        const int from = LogLines(log).size() - 1;
        // 5 s of the wall clock on the simulator's time scale of 5: longer than the
        // program's wait.
        if (deaf)
            ASSERT_TRUE(sim.Command("silence 25000").startsWith(QStringLiteral("ok")));
        const int unconfirmedBefore = CommLog(home).count(unconfirmed), leftBefore = CommLog(home).count(leftToGuard);
        xvfb.kill();
        ExpectMachineAtRest(deaf ? 15000 : 3000);
        const QString errorsText = ReadText(errors);
        EXPECT_TRUE(errorsText.contains(QStringLiteral("The X11 connection broke"))) << errorsText.toStdString();
        const QList<int> words = CommandWordsFrom(from);
        ASSERT_FALSE(words.isEmpty()) << "no stop reached the controller";
        for (int w : words)
            EXPECT_TRUE(IsStopWord(w)) << "written after the display went: " << w;
        const QString said = GuardSaid();
        if (!deaf) {
            EXPECT_EQ(said.toStdString(), "") << errorsText.toStdString();
            EXPECT_EQ(CommLog(home).count(leftToGuard), leftBefore);
        } else {
            EXPECT_TRUE(said.contains(QStringLiteral(
                "ended with its stop not confirmed: the stop was written to the controller (confirmed)")))
                << errorsText.toStdString();
            EXPECT_EQ(CommLog(home).count(unconfirmed), unconfirmedBefore + 1);
            EXPECT_EQ(CommLog(home).count(leftToGuard), leftBefore + 1);
        }
        xvfb.waitForFinished(5000);
        shm.close();
        if (HasFatalFailure())
            return;
    }
}

// A long pull with the guard up: the frames the machine gets are the program's (no
// stop while it drives), and an orderly end leaves the guard nothing to say.
TEST_F(ProgramEndE2e, TheGuardIsSilentWhileTheProgramLivesAndAfterAnOrderlyEnd)
{
    StartMachine(Wire::Tcp);
    ASSERT_FALSE(HasFatalFailure());
    StartProgram();
    ASSERT_FALSE(HasFatalFailure());
    Pull(3); // slowly: the bar is still whole at the end of the watch
    if (HasFatalFailure())
        return;
    const qint64 guard = GuardOf(program.processId());
    ASSERT_NE(guard, 0) << "no link guard beside the program";
    const int from = LastConnection(log);
    for (int i = 0; i < 8; ++i) {
        QTest::qWait(1000);
        const QString status = sim.Command("status");
        ASSERT_EQ(Drive(status).toStdString(), "displacement") << "second " << i << ": " << status.toStdString();
    }
    for (const QByteArray& f : FramesFrom(log, from))
        EXPECT_FALSE(IsStopWord(CommandWord(f))) << f.toHex(' ').toStdString();

    RemoteRecord(shm.data()).SetInt(remote::Command, remote::Quit);
    ExpectMachineAtRest();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(GuardSaid(), QString());
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1/stat").arg(guard))
                 && ReadText(QStringLiteral("/proc/%1/stat").arg(guard)).contains(QStringLiteral("(xovguard)")))
        << "the guard outlived the program";
}

// The program and its guard killed together (say, their whole session): the machine
// pulls on. The program started again finds the controller driving with no specimen
// of its own running, and the first command it gets is the stop, after nothing but
// the one status read that found it driving.
TEST_F(ProgramEndE2e, AProgramStartedAgainStopsAMachineLeftDriving)
{
    StartPulling();
    if (HasFatalFailure())
        return;
    const qint64 guard = GuardOf(program.processId());
    ASSERT_NE(guard, 0);
    ::kill(pid_t(guard), SIGKILL);
    ::kill(pid_t(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(10000));
    shm.close();
    QTest::qWait(1000);
    ASSERT_EQ(Drive(sim.Command("status")), QStringLiteral("displacement")) << "the machine should pull on";

    StartProgram();
    ASSERT_FALSE(HasFatalFailure());
    const QList<QByteArray> frames = FramesFrom(log, LastConnection(log));
    int firstWrite = -1;
    for (int i = 0; i < frames.size() && firstWrite < 0; ++i)
        if (frames[i].size() > 1 && quint8(frames[i][1]) == 0x10)
            firstWrite = i;
    ASSERT_GE(firstWrite, 0);
    EXPECT_EQ(CommandWord(frames[firstWrite]), 221) << frames[firstWrite].toHex(' ').toStdString();
    // Before it only the status read (repeated when its reply was late).
    for (int i = 0; i < firstWrite; ++i)
        EXPECT_EQ(frames[i].toHex(' ').toStdString(), "01 03 00 0a 00 1e e5 c0") << "frame " << i;
    const QString status = sim.Command("status");
    EXPECT_EQ(Drive(status), QStringLiteral("idle")) << status.toStdString();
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
