// The simulated controller on the wire, in process: replies over TCP and a
// pseudo-terminal, every fault it can be told to commit, the frame log and the
// control commands.
#include "qt_app_env.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include "sim/simfaults.h"
#include "sim/simframes.h"
#include "sim/simserver.h"

namespace xovsim {
namespace {

const auto* const kQtEnv = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

const QByteArray kPoll = QByteArray::fromHex("0103000A001EE5C0");
constexpr int kPollReplySize = 5 + 60;

// The float a reply to kPoll carries for register `reg` (10 to 38), as the program reads it.
double PolledRegister(const QByteArray& reply, int reg)
{
    const int at = 3 + (reg - 10) * 2;
    const quint32 bits = (quint32(quint8(reply[at])) << 24) | (quint32(quint8(reply[at + 1])) << 16)
        | (quint32(quint8(reply[at + 2])) << 8) | quint8(reply[at + 3]);
    float f;
    std::memcpy(&f, &bits, 4);
    return double(f);
}

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QString error;
        ASSERT_TRUE(server.SetLogFile(dir.filePath(QStringLiteral("frames.log")), &error));
        ASSERT_TRUE(server.ListenTcp(QStringLiteral("127.0.0.1"), 0, &error)) << error.toStdString();
        // Fast model time, so a silence of seconds passes in milliseconds.
        server.SetTimeScale(200);
        server.Start();
        Connect();
    }
    void Connect()
    {
        client = std::make_unique<QTcpSocket>();
        QObject::connect(client.get(), &QTcpSocket::readyRead, [this] { received += client->readAll(); });
        client->connectToHost(QStringLiteral("127.0.0.1"), server.TcpPort());
        ASSERT_TRUE(SpinUntil([this] { return client->state() == QAbstractSocket::ConnectedState; }));
    }
    // Sends a request and waits for `size` reply bytes.
    QByteArray Ask(const QByteArray& request, int size)
    {
        received.clear();
        client->write(request);
        SpinUntil([&] { return received.size() >= size; });
        return received;
    }
    QStringList LogLines() const
    {
        QFile f(dir.filePath(QStringLiteral("frames.log")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    bool Logged(const QString& line) const { return LogLines().contains(line); }

    QTemporaryDir dir;
    SimServer server;
    std::unique_ptr<QTcpSocket> client;
    QByteArray received;
};

TEST_F(ServerTest, AnswersAStatusPollAndLogsBothFrames)
{
    const QByteArray reply = Ask(kPoll, kPollReplySize);
    ASSERT_EQ(reply.size(), kPollReplySize);
    EXPECT_EQ(reply.left(3), QByteArray::fromHex("01033C"));
    EXPECT_TRUE(HasGoodCrc(reply));
    const QStringList log = LogLines();
    EXPECT_TRUE(log.contains(QStringLiteral("IN 01 03 00 0A 00 1E E5 C0")));
    EXPECT_TRUE(log.contains(QStringLiteral("OUT ") + HexText(reply)));
}

// Every read reply that holds the load is logged as a sample: what its load, position
// and both extensometers' codes stand for through the calibration points in the registers,
// as the program reads them. Each specimen put in is logged before its samples.
TEST_F(ServerTest, LogsTheSamplesItServesAndTheSpecimensPutIn)
{
    QString error;
    ASSERT_TRUE(server.ChooseSpecimen(QStringLiteral("cube:30:150*150*150"), &error)) << error.toStdString();
    ASSERT_EQ(server.Execute(QStringLiteral("set 20 5000")), QStringLiteral("ok")); // a zeroed position code
    const QByteArray reply = Ask(kPoll, kPollReplySize);
    ASSERT_EQ(reply.size(), kPollReplySize);
    auto code = [&](int reg) { return PolledRegister(reply, reg); };
    auto reg = [&](int r) { return server.Execute(QStringLiteral("get %1").arg(r)).mid(3).toDouble(); };
    // The codes lie on the first segment of their channel's calibration.
    auto value = [&](double c, int setReg, int codeReg) {
        return reg(setReg) + (c - reg(codeReg)) * (reg(setReg + 2) - reg(setReg)) / (reg(codeReg + 2) - reg(codeReg));
    };
    const QStringList log = LogLines();
    const int in = int(log.indexOf(QStringLiteral("EVENT specimen cube in")));
    ASSERT_GE(in, 0);
    QString sample;
    for (int i = in; i < log.size() && sample.isEmpty(); ++i)
        if (log[i].startsWith(QLatin1String("SAMPLE ")))
            sample = log[i];
    ASSERT_FALSE(sample.isEmpty()) << log.join('\n').toStdString();
    const QStringList f = sample.split(QLatin1Char(' '));
    ASSERT_EQ(f.size(), 6);
    EXPECT_TRUE(f[1].startsWith(QLatin1String("t=")));
    EXPECT_EQ(f[2], QStringLiteral("load=") + QString::number(value(code(16), 72, 102), 'f', 6));
    EXPECT_EQ(f[3], QStringLiteral("posi=") + QString::number(value(code(20), 194, 224), 'f', 6));
    EXPECT_NEAR(f[3].mid(5).toDouble(), 2.5, 0.01) << "5000 counts at about 2000 a millimetre";
    EXPECT_EQ(f[4], QStringLiteral("extn=") + QString::number(value(code(24), 438, 468), 'f', 6));
    EXPECT_EQ(f[5], QStringLiteral("extn2=") + QString::number(value(code(36), 560, 590), 'f', 6));
    // A write is not a sample.
    const int samples = int(LogLines().filter(QRegularExpression("^SAMPLE ")).size());
    Ask(QByteArray::fromHex("011000340002043F000000FD5C"), 8);
    EXPECT_EQ(LogLines().filter(QRegularExpression("^SAMPLE ")).size(), samples);
}

TEST_F(ServerTest, GarbageBeforeAReply)
{
    ASSERT_EQ(server.Execute(QStringLiteral("garbage 5")), QStringLiteral("ok"));
    const QByteArray reply = Ask(kPoll, 5 + kPollReplySize);
    ASSERT_EQ(reply.size(), 5 + kPollReplySize);
    EXPECT_FALSE(reply.left(5).contains(char(1)));
    EXPECT_TRUE(HasGoodCrc(reply.mid(5)));
    EXPECT_TRUE(Logged(QStringLiteral("OUT ") + HexText(reply) + QStringLiteral(" # garbage 5")));
    // Once: the next reply is clean.
    EXPECT_EQ(Ask(kPoll, kPollReplySize).size(), kPollReplySize);
}

TEST_F(ServerTest, BadCrcForAGivenNumberOfReplies)
{
    ASSERT_EQ(server.Execute(QStringLiteral("badcrc 2")), QStringLiteral("ok"));
    for (int i = 0; i < 2; ++i) {
        const QByteArray reply = Ask(kPoll, kPollReplySize);
        ASSERT_EQ(reply.size(), kPollReplySize);
        EXPECT_FALSE(HasGoodCrc(reply)) << i;
    }
    EXPECT_TRUE(HasGoodCrc(Ask(kPoll, kPollReplySize)));
}

TEST_F(ServerTest, SplitReplyArrivesWhole)
{
    ASSERT_EQ(server.Execute(QStringLiteral("split 3 1 10")), QStringLiteral("ok"));
    const QByteArray reply = Ask(kPoll, kPollReplySize);
    ASSERT_EQ(reply.size(), kPollReplySize);
    EXPECT_TRUE(HasGoodCrc(reply));
    EXPECT_TRUE(Logged(QStringLiteral("OUT ") + HexText(reply) + QStringLiteral(" # split 3")));
}

// A gateway that hands replies on late: the first 150 ms late and the one asked right
// after it behind it, in order; then every reply 60 ms late until "late 0".
TEST_F(ServerTest, LateRepliesComeLateAndInOrder)
{
    const QByteArray other = WithCrc(QByteArray::fromHex("010300480002"));
    ASSERT_EQ(server.Execute(QStringLiteral("late 150 1")), QStringLiteral("ok"));
    received.clear();
    QElapsedTimer t;
    t.start();
    client->write(kPoll + other);
    ASSERT_TRUE(SpinUntil([&] { return !received.isEmpty(); }));
    EXPECT_GE(t.elapsed(), 145);
    ASSERT_TRUE(SpinUntil([&] { return received.size() >= kPollReplySize + 9; }));
    EXPECT_TRUE(HasGoodCrc(received.left(kPollReplySize)));
    EXPECT_EQ(quint8(received[kPollReplySize + 2]), 4) << "the second reply overtook the late one";
    EXPECT_TRUE(Logged(QStringLiteral("OUT ") + HexText(received.left(kPollReplySize)) + QStringLiteral(" # late 150")));

    ASSERT_EQ(server.Execute(QStringLiteral("late 60")), QStringLiteral("ok"));
    for (int i = 0; i < 3; ++i) {
        t.restart();
        EXPECT_EQ(Ask(kPoll, kPollReplySize).size(), kPollReplySize);
        EXPECT_GE(t.elapsed(), 55) << i;
    }
    ASSERT_EQ(server.Execute(QStringLiteral("late 0")), QStringLiteral("ok"));
    EXPECT_TRUE(server.Execute(QStringLiteral("status")).endsWith(QLatin1String("faults=none")));
}

// A line that never falls quiet: a stray byte every 2 ms, none of them the slave's
// address, and a reply given meanwhile collides with them (its CRC fails). Then the
// line is quiet again.
TEST_F(ServerTest, LineNoiseCarriesStrayBytesAndGarblesReplies)
{
    ASSERT_EQ(server.Execute(QStringLiteral("linenoise 300 2")), QStringLiteral("ok"));
    received.clear();
    ASSERT_TRUE(SpinUntil([&] { return received.size() >= 20; }, 2000)) << "no noise";
    EXPECT_FALSE(received.contains(char(1)));
    client->write(kPoll);
    ASSERT_TRUE(SpinUntil([&] { return received.contains(QByteArray::fromHex("01033C")); }));
    ASSERT_TRUE(SpinUntil([&] { return !LogLines().filter(QStringLiteral("EVENT line noise over")).isEmpty(); }, 3000));
    const int at = int(received.indexOf(QByteArray::fromHex("01033C")));
    EXPECT_FALSE(HasGoodCrc(received.mid(at, kPollReplySize))) << "a reply in the noise came through whole";
    EXPECT_TRUE(HasGoodCrc(Ask(kPoll, kPollReplySize).right(kPollReplySize)));
}

// One reply reads the position 50 mm beyond the piston; the piston stays where it is
// and the next reply reads it there again.
TEST_F(ServerTest, AWildPositionReadingForOneReply)
{
    QString error;
    ASSERT_TRUE(server.ChooseSpecimen(QStringLiteral("steel"), &error)) << error.toStdString();
    ASSERT_EQ(server.Execute(QStringLiteral("noise 0")).left(2), QStringLiteral("ok"));
    auto posi = [&](const QByteArray& reply) { return PolledRegister(reply, 20); };
    auto reg = [&](int r) { return server.Execute(QStringLiteral("get %1").arg(r)).mid(3).toDouble(); };
    const double countsPerMm = (reg(226) - reg(224)) / (reg(196) - reg(194));
    const double before = posi(Ask(kPoll, kPollReplySize));
    ASSERT_EQ(server.Execute(QStringLiteral("wildposi 50")), QStringLiteral("ok"));
    const QByteArray wild = Ask(kPoll, kPollReplySize);
    ASSERT_TRUE(HasGoodCrc(wild));
    EXPECT_NEAR((posi(wild) - before) / countsPerMm, 50, 0.01);
    EXPECT_TRUE(LogLines().filter(QRegularExpression("^EVENT wild position ")).size() == 1);
    EXPECT_NEAR(posi(Ask(kPoll, kPollReplySize)), before, 2) << "the piston has not moved";
}

TEST_F(ServerTest, SilenceSwallowsRequestsUntilItEnds)
{
    // 200 s of the model: a clock tick moves the model 10 s at most, however long the
    // computer kept the test from running, and the request is read within a few ticks.
    ASSERT_EQ(server.Execute(QStringLiteral("silence 200000")), QStringLiteral("ok"));
    const double end = server.GetMachine().Time() + 200.0;
    received.clear();
    client->write(kPoll);
    ASSERT_TRUE(SpinUntil([&] { return Logged(QStringLiteral("IN 01 03 00 0A 00 1E E5 C0 # silenced")); }));
    EXPECT_TRUE(received.isEmpty());
    ASSERT_TRUE(SpinUntil([&] { return server.GetMachine().Time() > end; }));
    EXPECT_TRUE(HasGoodCrc(Ask(kPoll, kPollReplySize)));
}

// The model's time where the log line `line` puts it ("t=12.345"), as logged.
QString LoggedTime(const QString& line)
{
    const qsizetype at = line.indexOf(QLatin1String("t="));
    return at < 0 ? QString() : line.mid(at + 2).section(QLatin1Char(' '), 0, 0);
}

// What the log says of the lead from line `from` on: where the machine waited for the
// program and where it ran on, up to the next request's sample, and that request's time.
struct LeadLog {
    QStringList waits; // times of "EVENT waiting for the program"
    QStringList ranOn; // times of "EVENT no request for 2 s"
    QString asked;     // the time of the next sample ("" when none came)
};

LeadLog ReadLeadLog(const QStringList& log, int from)
{
    LeadLog out;
    for (int i = from; i < log.size() && out.asked.isEmpty(); ++i) {
        if (log[i].startsWith(QLatin1String("EVENT waiting for the program at ")))
            out.waits << LoggedTime(log[i]);
        else if (log[i].startsWith(QLatin1String("EVENT no request for 2 s")))
            out.ranOn << LoggedTime(log[i]);
        else if (log[i].startsWith(QLatin1String("SAMPLE ")))
            out.asked = LoggedTime(log[i]);
    }
    return out;
}

class WithAMaximumLead : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        server.SetMaxLead(0.5);
    }
    // Polls; the time of the request as the log has it, and the log line after its
    // sample: where what the machine did after it begins.
    int AskLogged(QString* asked)
    {
        const int from = int(LogLines().size());
        Ask(kPoll, kPollReplySize);
        const QStringList log = LogLines();
        for (int i = from; i < log.size(); ++i) {
            if (log[i].startsWith(QLatin1String("SAMPLE "))) {
                *asked = LoggedTime(log[i]);
                return i + 1;
            }
        }
        ADD_FAILURE() << "no sample logged";
        return int(log.size());
    }
    bool WaitsAfter(int from)
    {
        return SpinUntil([&] { return !ReadLeadLog(LogLines(), from).waits.isEmpty(); });
    }
};

// A program held up finds the machine where it left it: with a lead of 0.5 s the
// model's time stops 0.5 s past the last request answered however long the next one
// takes, and each request lets it run on by the lead again. Judged from the frame log,
// the model's time at each request and where it waited: a time read after the reply
// has moved on with the event loop that carried the reply.
TEST_F(WithAMaximumLead, TheMachineWaitsForTheNextRequest)
{
    const double step = Machine::kStep;
    QString asked;
    int after = AskLogged(&asked);
    QElapsedTimer sinceAsked;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(WaitsAfter(after));
        // 300 ms more are a minute of the model at this scale.
        SpinUntil([] { return false; }, 300);
        const int from = after;
        sinceAsked.start();
        QString next;
        after = AskLogged(&next);
        const LeadLog lead = ReadLeadLog(LogLines(), from);
        ASSERT_EQ(lead.asked.toStdString(), next.toStdString());
        EXPECT_NEAR(lead.waits.first().toDouble(), asked.toDouble() + 0.5, step) << "asked at " << asked.toStdString();
        EXPECT_EQ(next.toStdString(), lead.waits.last().toStdString()) << "the request found the machine where it waited";
        EXPECT_TRUE(lead.ranOn.isEmpty()) << lead.ranOn.join(' ').toStdString();
        asked = next;
    }

    // A program that asks nothing for two seconds has stopped or gone: the machine
    // runs on as a real one would, from where it waited. (The simulator counts the
    // seconds it ran to see: on a computer that hardly lets the test run, longer.)
    ASSERT_TRUE(SpinUntil([&] { return !ReadLeadLog(LogLines(), after).ranOn.isEmpty(); }, 60000));
    // (Read on the simulator's clock, started before the request was sent.)
    EXPECT_GE(sinceAsked.nsecsElapsed(), 2'000'000'000) << "it ran on before two seconds had passed";
    const LeadLog quiet = ReadLeadLog(LogLines(), after);
    ASSERT_FALSE(quiet.waits.isEmpty());
    EXPECT_EQ(quiet.ranOn.first().toStdString(), quiet.waits.last().toStdString());
    EXPECT_TRUE(SpinUntil([&] { return server.GetMachine().Time() > quiet.ranOn.first().toDouble() + 1.0; }));

    // A controller that keeps silent leaves the program waiting, not the other way
    // round: its time runs on past the lead.
    after = AskLogged(&asked);
    ASSERT_EQ(server.Execute(QStringLiteral("silence 2000")), QStringLiteral("ok"));
    client->write(kPoll);
    ASSERT_TRUE(SpinUntil([&] { return Logged(QStringLiteral("IN 01 03 00 0A 00 1E E5 C0 # silenced")); }));
    EXPECT_TRUE(SpinUntil([&] { return server.GetMachine().Time() > asked.toDouble() + 0.5 + 1.0; }));
    EXPECT_TRUE(ReadLeadLog(LogLines(), after).ranOn.isEmpty()) << "the silence let it run on, not the two seconds";
}

// The simulator held up itself (a starved or stopped process) saw no silence of the
// program: a request sent meanwhile is answered where the machine waited, however long
// the hold, not from a machine that ran on meanwhile.
TEST_F(WithAMaximumLead, AHoldOfTheSimulatorIsNoSilenceOfTheProgram)
{
    QString asked;
    const int after = AskLogged(&asked);
    ASSERT_TRUE(WaitsAfter(after));
    received.clear();
    client->write(kPoll);
    ASSERT_TRUE(client->flush());
    QThread::msleep(2300); // the whole process, the simulator with it
    ASSERT_TRUE(SpinUntil([&] { return received.size() >= kPollReplySize; }));
    const LeadLog lead = ReadLeadLog(LogLines(), after);
    ASSERT_FALSE(lead.asked.isEmpty());
    EXPECT_EQ(lead.asked.toStdString(), lead.waits.last().toStdString());
    EXPECT_TRUE(lead.ranOn.isEmpty()) << lead.ranOn.join(' ').toStdString();
}

TEST_F(ServerTest, DropOnTheNextRequestAndRightAway)
{
    ASSERT_EQ(server.Execute(QStringLiteral("drop")), QStringLiteral("ok"));
    EXPECT_EQ(client->state(), QAbstractSocket::ConnectedState);
    client->write(kPoll);
    ASSERT_TRUE(SpinUntil([&] { return client->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(received.isEmpty());
    EXPECT_TRUE(Logged(QStringLiteral("EVENT connection dropped")));

    // The controller listens on: a new connection is answered.
    Connect();
    EXPECT_TRUE(HasGoodCrc(Ask(kPoll, kPollReplySize)));
    ASSERT_EQ(server.Execute(QStringLiteral("drop now")), QStringLiteral("ok"));
    EXPECT_TRUE(SpinUntil([&] { return client->state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(ServerTest, RequestsInOneChunkAreAnsweredInOrder)
{
    const QByteArray write = QByteArray::fromHex("011000340002043F000000FD5C"); // 52 := 0.5
    const QByteArray reply = Ask(QByteArray::fromHex("A5") + write + kPoll, 8 + kPollReplySize);
    ASSERT_EQ(reply.size(), 8 + kPollReplySize);
    EXPECT_EQ(reply.left(8), QByteArray::fromHex("0110003400020006"));
    EXPECT_TRUE(Logged(QStringLiteral("DROP A5")));
    EXPECT_EQ(server.Execute(QStringLiteral("get 52")), QStringLiteral("ok 0.5"));
}

// Another client's stop reaches the controller right after the program's next write of
// the register named, once: the write is answered first, and the machine stands.
TEST_F(ServerTest, AnotherClientsStopFollowsTheWriteOfTheRegisterNamed)
{
    const auto write = [&](int reg) {
        const QByteArray f = WithCrc(QByteArray::fromHex("0110") + char(reg >> 8) + char(reg & 0xFF)
                                     + QByteArray::fromHex("0002043F000000"));
        return Ask(f, 8).left(6) == f.left(6);
    };
    ASSERT_EQ(server.Execute(QStringLiteral("set 28 201")), QStringLiteral("ok"));
    ASSERT_EQ(server.Execute(QStringLiteral("stopafter 54 221")), QStringLiteral("ok"));
    EXPECT_TRUE(server.Execute(QStringLiteral("status")).contains(QStringLiteral(" faults=stopafter 54:221")));
    ASSERT_TRUE(write(52));
    EXPECT_EQ(server.Execute(QStringLiteral("get 28")), QStringLiteral("ok 201"));
    ASSERT_TRUE(write(54));
    EXPECT_EQ(server.Execute(QStringLiteral("get 28")), QStringLiteral("ok 221"));
    EXPECT_TRUE(server.Execute(QStringLiteral("status")).contains(QStringLiteral(" drive=idle ")));
    EXPECT_TRUE(Logged(QStringLiteral("EVENT another client's stop 221")));
    ASSERT_EQ(server.Execute(QStringLiteral("set 28 201")), QStringLiteral("ok"));
    ASSERT_TRUE(write(54));
    EXPECT_EQ(server.Execute(QStringLiteral("get 28")), QStringLiteral("ok 201")) << "a second stop";
}

TEST(SimFaults, CommandsAndTheirMistakes)
{
    struct Case {
        const char* command;
        bool ok;
    } cases[] = {
        {"silence 100", true}, {"silence", false},     {"silence -5", false}, {"garbage 3", true},
        {"garbage 0", false},  {"garbage 3 2", true},   {"badcrc", true},      {"badcrc 0", false},
        {"split 2", true},     {"split 1", false},      {"split 4 2 50", true}, {"drop", true},
        {"drop now", true},    {"drop later", false},   {"clear", true},       {"explode", false},
        {"wildposi 50", true}, {"wildposi -40 2", true}, {"wildposi", false},   {"wildposi 0", false},
        {"wildposi x", false}, {"wildposi 5 0", false}, {"stopafter 54 221", true}, {"stopafter 54", false},
        {"stopafter x 221", false}, {"stopafter 54 0", false}, {"late 130", true}, {"late 130 1 100", true},
        {"late", false},       {"late -1", false},     {"late 130 1 100 5", false}, {"late 130 x", false},
        {"linenoise 2000", true}, {"linenoise 2000 5", true}, {"linenoise", false}, {"linenoise 2000 0", false},
    };
    for (const Case& c : cases) {
        FaultPlan plan;
        bool now = false;
        const QString err =
            ApplyFaultCommand(QString::fromLatin1(c.command).split(QLatin1Char(' ')), 0, &plan, &now);
        EXPECT_EQ(err.isEmpty(), c.ok) << c.command;
    }
    FaultPlan plan;
    ApplyFaultCommand({QStringLiteral("garbage"), QStringLiteral("4"), QStringLiteral("3")}, 0, &plan, nullptr);
    EXPECT_EQ(plan.garbageBytes, 4);
    EXPECT_EQ(plan.garbageLeft, 3);
    ApplyFaultCommand({QStringLiteral("clear")}, 0, &plan, nullptr);
    EXPECT_EQ(plan.garbageLeft, 0);
    EXPECT_FALSE(GarbageBytes(50).contains(char(1)));
}

TEST_F(ServerTest, ControlCommands)
{
    struct Case {
        const char* command;
        const char* reply; // prefix
    } cases[] = {
        {"get 102", "ok 1000"},        {"set 54 0.5", "ok"},       {"get 54", "ok 0.5"},
        {"get 708", "error"},          {"set 54 x", "error"},      {"specimen cube", "ok"},
        {"specimen wood", "error"},    {"timescale 0", "error"},   {"timescale 101", "error"}, {"timescale 1e-9", "error"},
        {"timescale 50", "ok"},
        {"protect 68", "ok"},          {"get 32", "ok 68"},        {"status", "ok t="},
        {"sensor position frozen", "ok"}, {"sensor position", "error"}, {"sensor load frozen", "error"},
        {"noise 10,0.01,0", "ok"}, {"noise 0", "ok"}, {"noise 5", "error"}, {"noise 1,2", "error"},
        {"noise -1,0,0", "error"}, {"bogus", "error"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(server.Execute(QString::fromLatin1(c.command)).startsWith(QLatin1String(c.reply))) << c.command;
    EXPECT_EQ(server.TimeScale(), 50.0);
    EXPECT_EQ(server.GetMachine().GetSpecimen()->Kind(), QStringLiteral("cube"));
    EXPECT_EQ(server.GetMachine().Noise().load, 0.0);
    EXPECT_TRUE(server.GetMachine().PositionSensorFrozen());
    EXPECT_TRUE(server.Execute(QStringLiteral("sensor position live")).startsWith(QLatin1String("ok")));
    EXPECT_FALSE(server.GetMachine().PositionSensorFrozen());

    // The same over the loopback control port; no other address is offered.
    QString error;
    EXPECT_FALSE(server.ListenControl(QStringLiteral("0.0.0.0"), 0, &error));
    ASSERT_TRUE(server.ListenControl(QStringLiteral("127.0.0.1"), 0, &error));
    QTcpSocket control;
    QByteArray lines;
    QObject::connect(&control, &QTcpSocket::readyRead, [&] { lines += control.readAll(); });
    control.connectToHost(QStringLiteral("127.0.0.1"), server.ControlPort());
    control.write("get 102\nget 32\n");
    ASSERT_TRUE(SpinUntil([&] { return lines.count('\n') >= 2; }));
    EXPECT_EQ(lines, QByteArray("ok 1000\nok 68\n"));
}

class PtyTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override
    {
        if (fd >= 0)
            ::close(fd);
    }
    int OpenLink(const QString& path)
    {
        const int f = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (f >= 0) {
            termios tio;
            ::tcgetattr(f, &tio);
            ::cfmakeraw(&tio);
            ::tcsetattr(f, TCSANOW, &tio);
        }
        return f;
    }
    QByteArray Ask(int f, const QByteArray& request, int size)
    {
        EXPECT_EQ(::write(f, request.constData(), size_t(request.size())), request.size());
        QByteArray got;
        SpinUntil([&] {
            char buf[256];
            const ssize_t n = ::read(f, buf, sizeof buf);
            if (n > 0)
                got.append(buf, int(n));
            return got.size() >= size;
        });
        return got;
    }

    QTemporaryDir dir;
    SimServer server;
    int fd = -1;
};

TEST_F(PtyTest, AnswersOnThePseudoTerminalAndReopensWhenDropped)
{
    const QString link = dir.filePath(QStringLiteral("ttyXOV"));
    QString error;
    ASSERT_TRUE(server.OpenPty(link, &error)) << error.toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), server.PtyDevice());
    fd = OpenLink(link);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(HasGoodCrc(Ask(fd, kPoll, kPollReplySize)));

    const QString before = server.PtyDevice();
    ASSERT_EQ(server.Execute(QStringLiteral("drop now")), QStringLiteral("ok"));
    ::close(fd);
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), server.PtyDevice());
    fd = OpenLink(link);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(HasGoodCrc(Ask(fd, kPoll, kPollReplySize))) << before.toStdString();
}

TEST_F(PtyTest, LeavesAnOrdinaryFileAtTheLinkPathAlone)
{
    const QString path = dir.filePath(QStringLiteral("notalink"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me");
    f.close();
    QString error;
    EXPECT_FALSE(server.OpenPty(path, &error));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
}

} // namespace
} // namespace xovsim
