// The link with its guard (the real xovguard): the guard's copy of the connection is
// given back whenever the link closes or reconnects, so the controller sees the
// connection close; it holds the stop of the motion last written; a guard that cannot
// be started is told and tried again about once a second, one slow to start is waited
// for; and a controller found driving when a link comes up gets the stop first unless
// the program itself drives it.
#include "link_test_support.h"
#include "sim_process.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "main/link/calib.h"
#include "main/link/commands.h"
#include "main/link/linkruntime.h"
#include "main/link/link_settings.h"
#include "main/link/protocol.h"
#include "main/link/regmap.h"

using namespace linktest;

namespace {

const QString kGuard = QStringLiteral(XOV_HOME_DIR "/xovguard");

QString Drive(const QString& status)
{
    return status.section(QStringLiteral(" drive="), 1).section(' ', 0, 0);
}

QList<QByteArray> LogLines(const QString& log)
{
    QFile f(log);
    return f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QList<QByteArray>{};
}

// The writes of the command word (register 28) the simulator took from log line
// `from` on, from a guard: a guard writes each again until its answer comes, and on a
// busy computer the answer may come after the guard has written it again. Each write
// is one word here, however often it went out.
std::vector<int> GuardWritesFrom(const QString& log, int from)
{
    std::vector<int> words;
    const QList<QByteArray> lines = LogLines(log);
    for (int i = from; i < lines.size(); ++i) {
        if (!lines[i].startsWith("IN ") || lines[i].contains("silenced"))
            continue;
        const QString frame = QString::fromLatin1(lines[i].mid(3)).remove(' ');
        const std::optional<Single> w = FloatWrittenTo(frame, Reg::Command);
        if (w && (words.empty() || words.back() != int(*w)))
            words.push_back(int(*w));
    }
    return words;
}

class GuardedLink : public LinkHome {
protected:
    void TearDown() override
    {
        link.reset();
        sim.Stop();
        LinkHome::TearDown();
    }

    void UseTcp(quint16 port)
    {
        WriteLinkSet({{QStringLiteral("LinkType"), QStringLiteral("2")},
                      {QStringLiteral("EQIP"), QStringLiteral("127.0.0.1")},
                      {QStringLiteral("EQPort"), QString::number(port)},
                      {QStringLiteral("ms"), QStringLiteral("10")}});
        UpDateLinkParam();
    }

    // The simulator with no specimen on TCP and the link pointed at it, plus `more`
    // of its options.
    void StartSimOnTcp(const QStringList& more = {})
    {
        ASSERT_TRUE(sim.Start(QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--home"),
                                          dir.path(), QStringLiteral("--specimen"), QStringLiteral("none")} +
                              more))
            << sim.errorText().toStdString();
        UseTcp(sim.TcpPort());
    }

    // StartSimOnTcp() with the simulator's log, whose path comes back.
    QString StartLoggingSim()
    {
        const QString log = dir.path() + QStringLiteral("/sim.log");
        StartSimOnTcp({QStringLiteral("--log"), log});
        return log;
    }

    // A new link as the program makes one at its start: its state fresh, the read-back
    // queued first.
    void NewLink(const QString& guard = kGuard)
    {
        link.reset();
        ResetLinkState();
        CommandQueue.clear();
        ReadCtrlBiaoDing();
        link = std::make_unique<ControllerLink>(std::make_unique<FakeHidBackend>());
        link->setTimings({100, 50, 50});
        link->SetGuardProgram(guard);
        sent.clear();
        QObject::connect(link.get(), &ControllerLink::FrameSent, [this](const QString& f) { sent << CompactFrameText(f); });
    }

    // The real guard run through a script of the guard's name, `delay` seconds late
    // (a computer too busy to start it at once), with its standard error in a file:
    // what it says it did once the program had gone is read by GuardSaid().
    QString GuardScript(const QString& delay = {})
    {
        const QString script = dir.path() + QStringLiteral("/guard/xovguard");
        QDir(dir.path()).mkpath(QStringLiteral("guard"));
        QFile f(script);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\n");
        if (!delay.isEmpty())
            f.write("sleep " + delay.toLatin1() + "\n");
        f.write("exec '" + QFile::encodeName(kGuard) + "' \"$@\" 2>>'" + QFile::encodeName(GuardSaidFile()) + "'\n");
        f.close();
        EXPECT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        return script;
    }
    QString GuardSaidFile() const { return dir.path() + QStringLiteral("/guard-said.txt"); }
    // After the link left its stop to a guard run by GuardScript(): the guard says (its
    // line after the first `said`) that it wrote the stop and had it confirmed, and the
    // simulator took `words` from it (from its log line `from` on).
    void ExpectTheGuardsStop(qsizetype said, const QString& simLog, int from, const std::vector<int>& words)
    {
        ASSERT_TRUE(WaitFor([&] { return GuardSaid().size() > said; })) << "the guard said nothing";
        EXPECT_EQ(GuardSaid().value(said).toStdString(),
                  QStringLiteral("xovguard: program %1 ended with its stop not confirmed: the stop was written to the "
                                 "controller (confirmed)")
                      .arg(QCoreApplication::applicationPid())
                      .toStdString());
        EXPECT_EQ(GuardWritesFrom(simLog, from), words) << LogLines(simLog).mid(from).join('\n').toStdString();
    }
    // What the guards run by GuardScript() said, one line each time.
    QStringList GuardSaid() const
    {
        QFile f(GuardSaidFile());
        QStringList said;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (line.startsWith("xovguard: "))
                    said << QString::fromUtf8(line);
        return said;
    }

    SimProcess sim;
    std::unique_ptr<ControllerLink> link;
    QStringList sent;
};

// Control kinds of the steps, as the workbench would give them.
struct Steps : StepSettingsSource {
    std::vector<int> kinds;
    bool UsesExtensometer() const override { return false; }
    int StepControlKind(int step) const override { return step >= 1 && step <= int(kinds.size()) ? kinds[size_t(step - 1)] : -1; }
};

// A process that has ended and waits to be reaped.
bool Zombie(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = stat.readAll();
    const int close = s.lastIndexOf(')');
    return close >= 0 && s.mid(close + 2, 1) == "Z";
}

bool Closed(QTcpSocket* s)
{
    return s->state() == QAbstractSocket::UnconnectedState || !s->isValid();
}

TEST_F(GuardedLink, TheGuardLetsGoWhenTheLinkReconnectsOrCloses)
{
    QTcpServer controller;
    ASSERT_TRUE(controller.listen(QHostAddress::LocalHost, 0));
    UseTcp(controller.serverPort());
    NewLink();
    ASSERT_TRUE(link->OpenLink());
    ASSERT_TRUE(WaitFor([&] { return controller.hasPendingConnections(); }));
    QTcpSocket* first = controller.nextPendingConnection();
    ASSERT_TRUE(WaitFor([&] { return link->GuardHolds(); })) << "the guard was not armed";
    const qint64 guard = link->GuardPid();
    ASSERT_GT(guard, 0);

    link->InitialLanLink(); // the reconnect after a silent controller
    EXPECT_TRUE(WaitFor([&] { return Closed(first); }, 3000)) << "the old connection stays open for the controller";
    ASSERT_TRUE(WaitFor([&] { return controller.hasPendingConnections(); }));
    QTcpSocket* second = controller.nextPendingConnection();
    ASSERT_TRUE(WaitFor([&] { return link->GuardHolds(); }));
    EXPECT_EQ(link->GuardPid(), guard) << "one guard serves the link";

    link->CloseAll();
    EXPECT_TRUE(WaitFor([&] { return Closed(second); }, 3000)) << "the closed link stays open for the controller";
    EXPECT_FALSE(link->GuardHolds());
    // Nothing was written while the link lived but the link's own frames: no stop.
    const QByteArray stop = WriteRequest(Reg::Command, 121);
    EXPECT_FALSE(first->readAll().contains(stop));
    EXPECT_FALSE(second->readAll().contains(stop));
    link.reset(); // goodbye
    EXPECT_TRUE(WaitFor([&] { return ::kill(pid_t(guard), 0) != 0; }, 3000)) << "the guard outlives its link";
}

// A controller left driving (a link that closed without a stop) is found by the first
// status read of the next link; the stop of that motion is the first command, unless
// the program itself is what drives. Until a status reply has come, nothing but the
// status poll goes out (and a stop already heading the queue, as it is): not the
// read-back, nor a queued command, also when the first replies are lost or refused.
TEST_F(GuardedLink, AControllerFoundDrivingAtLinkUpGetsTheStopFirst)
{
    if (!CopyStarterSettings(QStringLiteral(XOV_HOME_DIR), dir.path()))
        GTEST_SKIP() << "the starter installation is not built";
    StartSimOnTcp();
    ASSERT_FALSE(HasFatalFailure());
    const QString poll = CompactFrameText(ControllerTransport::Policy{}.statusPoll);
    const QString rise = HexText(WriteRequest(Reg::Command, 201));
    const QString stop = HexText(WriteRequest(Reg::Command, 221));

    const struct {
        bool programDrives;
        const char* fault; // on the simulator as the new link comes up
        int queuedStop;    // a stop heading the queue at the start (0: none)
    } cases[] = {
        {true, nullptr, 0},
        {false, nullptr, 0},
        {false, "badcrc 2", 0},    // the first status replies refused
        {false, "silence 300", 0}, // the first polls unanswered
        {false, nullptr, 121},     // (the simulator takes any stop for the motion's)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.programDrives << " " << (c.fault ? c.fault : "") << " " << c.queuedStop);
        // The piston set rising in displacement control, and the link closed under it.
        // (A motion left from before is stopped by this link first: the rise is the
        // link's own once its frame has gone out.)
        NewLink();
        ASSERT_TRUE(link->OpenLink());
        ASSERT_TRUE(WaitFor([&] { return link->IsOnline(); }));
        CommandQueue << BuildWriteFloatFrame(Reg::PosiRateSet, 0.05f) << BuildWriteFloatFrame(Reg::Command, 201);
        ASSERT_TRUE(WaitFor([&] {
            return sent.contains(rise) && Drive(sim.Command(QStringLiteral("status"))) == QLatin1String("displacement");
        }));
        link.reset();

        NewLink();
        link->SetProgramDrivesCheck([&c] { return c.programDrives; });
        if (c.fault)
            ASSERT_TRUE(sim.Command(QString::fromLatin1(c.fault)).startsWith(QLatin1String("ok")));
        const QString head = c.queuedStop ? HexText(WriteRequest(Reg::Command, float(c.queuedStop))) : poll;
        if (c.queuedStop)
            CommandQueue.prepend(BuildWriteFloatFrame(Reg::Command, Single(c.queuedStop)));
        ASSERT_TRUE(link->OpenLink());
        // The first frame that is neither the status poll nor the stop heading the queue.
        const auto firstOther = [&] {
            for (const QString& f : std::as_const(sent))
                if (f != poll && f != head)
                    return f;
            return QString();
        };
        ASSERT_TRUE(WaitFor([&] { return !firstOther().isEmpty(); })) << sent.join(' ').toStdString();
        EXPECT_EQ(sent.first(), head) << "the first frame of a new link reads the status";
        if (c.queuedStop) {
            // Any stop halts the simulator: the status read after it finds nothing to stop.
            EXPECT_EQ(sent.value(1).toStdString(), poll.toStdString()) << sent.join(' ').toStdString();
            EXPECT_NE(firstOther(), stop);
            EXPECT_EQ(Drive(sim.Command(QStringLiteral("status"))), QStringLiteral("idle"));
        } else if (c.programDrives) {
            EXPECT_NE(firstOther(), stop);
            EXPECT_EQ(Drive(sim.Command(QStringLiteral("status"))), QStringLiteral("displacement"));
        } else {
            EXPECT_EQ(firstOther(), stop) << sent.join(' ').toStdString();
            EXPECT_TRUE(WaitFor([&] { return Drive(sim.Command(QStringLiteral("status"))) == QLatin1String("idle"); }))
                << sim.Command(QStringLiteral("status")).toStdString();
        }
    }
}

// The stop the guard holds is that of the motion the link last handed to the
// controller, whatever step the run is in; a cylinder gets its pause first. Read from
// what the simulator took from the guard once the link left its stop to it and the
// guard said it had written it.
TEST_F(GuardedLink, TheGuardHoldsTheStopOfTheMotionLastWritten)
{
    if (!CopyStarterSettings(QStringLiteral(XOV_HOME_DIR), dir.path()))
        GTEST_SKIP() << "the starter installation is not built";
    const QString log = StartLoggingSim();
    ASSERT_FALSE(HasFatalFailure());
    Steps steps;
    SetStepSettingsSource(&steps);

    const struct {
        const char* what;
        int runState;
        std::vector<int> kinds; // control kind of steps 1, 2, 3
        std::vector<int> words; // the command words written, in order
        std::vector<int> guard; // what the guard writes
    } cases[] = {
        {"nothing moved yet, at rest", 0, {KindForce}, {}, {121}},
        {"nothing moved yet, displacement step", 3, {KindPosi}, {}, {221}},
        {"force step", 3, {KindForce}, {101}, {121}},
        {"displacement step", 3, {KindPosi}, {201}, {221}},
        {"extensometer step 2", 5, {KindForce, KindExtn}, {301}, {321}},
        {"force hold while step 1 is displacement", 3, {KindPosi}, {201, 134}, {121}},
        {"displacement hold at rest", 0, {KindForce}, {231}, {221}},
        {"force hold after the step's stop", 0, {KindPosi}, {201, 221, 134}, {121}},
        {"cylinder up at rest", 0, {KindForce}, {601}, {603, 121}},
        {"cylinder up during a displacement step", 3, {KindPosi}, {201, 601}, {603, 221}},
        {"cylinder paused after a displacement step", 3, {KindPosi}, {201, 601, 603}, {221}},
    };
    const QString guardScript = GuardScript();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NewLink(guardScript);
        RunState = c.runState;
        steps.kinds = c.kinds;
        ASSERT_TRUE(link->OpenLink());
        ASSERT_TRUE(WaitFor([&] { return link->IsOnline() && link->GuardHolds(); }));
        for (int w : c.words)
            CommandQueue << BuildWriteFloatFrame(Reg::Command, Single(w));
        // Every word taken by the controller: whatever it takes from now on is the guard's.
        ASSERT_TRUE(WaitFor([&] {
            return CommandQueue.isEmpty() && (c.words.empty() || sim.Command(QStringLiteral("get 28")) ==
                                                                     QStringLiteral("ok %1").arg(c.words.back()));
        }));
        const int from = LogLines(log).size() - 1; // the line the simulator writes next
        const qsizetype said = GuardSaid().size();
        link->LeaveStopToGuard();
        ExpectTheGuardsStop(said, log, from, c.guard);
        link.reset();
        RunState = 0;
    }
    SetStepSettingsSource(nullptr);
}

// Over a serial line the guard writes on the line as the link had set it up: the
// port's close (which puts back the settings it found) leaves the link's rate.
TEST_F(GuardedLink, AStopLeftToTheGuardGoesOutAtTheLinksRate)
{
    if (!CopyStarterSettings(QStringLiteral(XOV_HOME_DIR), dir.path()))
        GTEST_SKIP() << "the starter installation is not built";
    const QString log = dir.path() + QStringLiteral("/sim.log");
    const QString tty = dir.path() + QStringLiteral("/tty");
    ASSERT_TRUE(sim.Start({QStringLiteral("--pty"), tty, QStringLiteral("--home"), dir.path(),
                           QStringLiteral("--specimen"), QStringLiteral("none"), QStringLiteral("--log"), log}))
        << sim.errorText().toStdString();
    WriteLinkSet({{QStringLiteral("LinkType"), QStringLiteral("1")},
                  {QStringLiteral("ComPort"), tty},
                  {QStringLiteral("BaudRate"), QStringLiteral("19200")},
                  {QStringLiteral("ms"), QStringLiteral("10")}});
    UpDateLinkParam();
    const int before = [&] {
        const int fd = ::open(QFile::encodeName(tty).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t{};
        const int speed = fd >= 0 && tcgetattr(fd, &t) == 0 ? int(cfgetospeed(&t)) : -1;
        if (fd >= 0)
            ::close(fd);
        return speed;
    }();
    ASSERT_NE(before, B19200) << "the line should start at another rate";
    NewLink(GuardScript());
    ASSERT_TRUE(link->OpenLink());
    ASSERT_TRUE(WaitFor([&] { return link->IsOnline() && link->GuardHolds(); }));
    CommandQueue << BuildWriteFloatFrame(Reg::Command, 201);
    ASSERT_TRUE(WaitFor([&] { return CommandQueue.isEmpty() && sim.Command(QStringLiteral("get 28")) == "ok 201"; }));
    const int from = LogLines(log).size() - 1;
    // The guard's copy keeps the line open: the settings are the line's own as long as it does.
    link->LeaveStopToGuard();
    const int fd = ::open(QFile::encodeName(tty).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    ::close(fd);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    ExpectTheGuardsStop(0, log, from, {221});
}

// The guard's program cannot be started (here: not executable): said once, and held
// in LinkRuntime.Unguarded while it lasts; every tick tries again, and the first tick
// after it can be started has a guard holding the link.
TEST_F(GuardedLink, AGuardThatCannotBeStartedIsToldAndTriedAgain)
{
    if (!CopyStarterSettings(QStringLiteral(XOV_HOME_DIR), dir.path()))
        GTEST_SKIP() << "the starter installation is not built";
    StartSimOnTcp();
    ASSERT_FALSE(HasFatalFailure());
    const QString copy = dir.path() + QStringLiteral("/xovguard");
    ASSERT_TRUE(QFile::copy(kGuard, copy));
    ASSERT_TRUE(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner));
    NewLink();
    link->SetGuardProgram(copy);
    QStringList told;
    QObject::connect(link.get(), &ControllerLink::GuardMissing, [&told](const QString& why) { told << why; });
    ASSERT_TRUE(link->OpenLink());
    ASSERT_TRUE(WaitFor([&] { return link->IsOnline() && !told.isEmpty(); }));
    EXPECT_TRUE(told.first().contains(copy)) << told.first().toStdString();
    EXPECT_EQ(LinkRuntime.Unguarded, told.first());
    EXPECT_TRUE(log.lines().join('\n').contains(ControllerLink::UnguardedMessage(told.first())));
    // Many ticks later: still unguarded, told once.
    const int before = sent.size();
    ASSERT_TRUE(WaitFor([&] { return sent.size() > before + 20; }));
    EXPECT_FALSE(link->GuardHolds());
    EXPECT_EQ(told.size(), 1);
    EXPECT_FALSE(LinkRuntime.Unguarded.isEmpty());

    // Tried again about once a second: the guard holds once it has answered.
    ASSERT_TRUE(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_TRUE(WaitFor([&] { return link->GuardHolds(); }));
    EXPECT_GT(link->GuardPid(), 0);
    EXPECT_TRUE(LinkRuntime.Unguarded.isEmpty());
}

// A guard slow to start (a computer whose cores are all busy; here it runs 2 s late)
// is given its time: the link does not take it for one that does not answer, so it is
// not replaced, the link is not said to be unguarded, and the guard started holds once
// it has answered. An orderly end whose stop the controller did not confirm leaves the
// stop to such a guard, which writes it once it runs.
TEST_F(GuardedLink, AGuardSlowToStartIsWaitedForNotReplaced)
{
    if (!CopyStarterSettings(QStringLiteral(XOV_HOME_DIR), dir.path()))
        GTEST_SKIP() << "the starter installation is not built";
    const QString simLog = StartLoggingSim();
    ASSERT_FALSE(HasFatalFailure());
    const QString slow = GuardScript(QStringLiteral("2"));
    // What the communication log says of the guard (a replacement, an unguarded link,
    // a stop left to it).
    const auto saidOfGuard = [this] {
        QStringList said;
        for (const QString& line : log.lines().filter(QStringLiteral("链路守护程序")))
            said << line.section(QLatin1Char('_'), 1);
        return said.join('\n').toStdString();
    };
    for (const bool leftAtOnce : {false, true}) {
        SCOPED_TRACE(leftAtOnce);
        NewLink(slow);
        QStringList told;
        QObject::connect(link.get(), &ControllerLink::GuardMissing, [&told](const QString& why) { told << why; });
        QSet<qint64> guards; // every guard the link started
        const auto note = [&] {
            if (link->GuardPid() > 0)
                guards << link->GuardPid();
            return true;
        };
        ASSERT_TRUE(link->OpenLink());
        if (!leftAtOnce) {
            ASSERT_TRUE(WaitFor([&] { return note() && link->IsOnline() && link->GuardHolds(); }));
            EXPECT_EQ(guards.size(), 1);
            EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
            EXPECT_TRUE(LinkRuntime.Unguarded.isEmpty()) << LinkRuntime.Unguarded.toStdString();
            EXPECT_EQ(saidOfGuard(), "");
            continue;
        }
        // Left to the guard as soon as the controller has answered, most likely before
        // the guard has.
        ASSERT_TRUE(WaitFor([&] { return note() && link->IsOnline(); }));
        const int from = LogLines(simLog).size() - 1;
        const qsizetype said = GuardSaid().size();
        link->LeaveStopToGuard();
        EXPECT_EQ(guards.size(), 1);
        EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
        EXPECT_EQ(saidOfGuard(), "程序退出：停止命令交由链路守护程序发送");
        ExpectTheGuardsStop(said, simLog, from, {121});
    }
}

// A guard that stops answering is replaced while the link runs: the replacement
// holds once it has answered, the silent one is ended only then, and the
// communication log has one line of the replacement and its reason.
TEST_F(GuardedLink, AGuardReplacedIsOneLineOfTheLogWithItsReason)
{
    if (!CopyStarterSettings(QStringLiteral(XOV_HOME_DIR), dir.path()))
        GTEST_SKIP() << "the starter installation is not built";
    StartSimOnTcp();
    ASSERT_FALSE(HasFatalFailure());
    NewLink();
    ASSERT_TRUE(link->OpenLink());
    ASSERT_TRUE(WaitFor([&] { return link->IsOnline() && link->GuardHolds(); }));
    const qint64 first = link->GuardPid();
    ::kill(pid_t(first), SIGSTOP);
    ASSERT_TRUE(WaitFor([&] { return link->GuardHolds() && link->GuardPid() != first; }));
    const qint64 second = link->GuardPid();
    const QStringList lines = log.lines().filter(QStringLiteral("链路守护程序更换"));
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("guard %1: it does not answer; guard %2 started in its place")
                                      .arg(first)
                                      .arg(second)))
        << lines[0].toStdString();
    EXPECT_TRUE(LinkRuntime.Unguarded.isEmpty()) << LinkRuntime.Unguarded.toStdString();
    EXPECT_TRUE(WaitFor([&] { return ::kill(pid_t(first), 0) != 0 || Zombie(first); })) << "the silent guard lives on";
}

} // namespace
