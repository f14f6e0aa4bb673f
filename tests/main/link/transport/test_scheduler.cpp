// The scheduler tick over serial and TCP: what goes out when, the repeat of an
// unanswered frame, the time-out after 51 silent ticks and the recovery of each wire.
#include "link_test_support.h"

#include <QThread>

#include "main/link/calib.h"
#include "main/link/commands.h"
#include "main/link/protocol.h"

using namespace linktest;

namespace {

const QString Poll = QStringLiteral("01 03 00 0A 00 1E E5 C0");
const QString A = QStringLiteral("0103002000020000");

struct TickCase {
    std::string name;
    QStringList queue;
    int manual;
    QString sent;        // frame text handed to the wire (blank-separated)
    QStringList queueAfter;
    int manualAfter;
};

void PrintTo(const TickCase& c, std::ostream* os)
{
    *os << c.name;
}


class FirstTick : public LinkHome, public ::testing::WithParamInterface<TickCase> {};

TEST_P(FirstTick, SendsTheHeadOrThePoll)
{
    const TickCase& c = GetParam();
    ControllerLink link(std::make_unique<FakeHidBackend>());
    LinkStatus.LinkType = 1;
    QStringList sent;
    QObject::connect(&link, &ControllerLink::FrameSent, [&](const QString& f) { sent << f; });
    CommandQueue = c.queue;
    LinkRuntime.ManualMode = c.manual;
    link.Tm_com1Timer();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first(), c.sent);
    EXPECT_EQ(CommandQueue, c.queueAfter);
    EXPECT_EQ(LinkRuntime.ManualMode, c.manualAfter);
    EXPECT_FALSE(LinkRuntime.ReplyDone);
    EXPECT_EQ(LinkRuntime.NoReplyTicks, 1);
    EXPECT_EQ(int(LinkRuntime.ExpectStartReg), FrameStartRegister(c.sent));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstTick,
    ::testing::Values(TickCase{"head_leaves_the_queue", {A, Poll}, 0, QStringLiteral("01 03 00 20 00 02 00 00"), {Poll}, 0},
                      TickCase{"empty_queue_polls", {}, 0, Poll, {}, 0},
                      TickCase{"manual_requested_and_drained", {}, 2, Poll, {}, 1},
                      TickCase{"manual_requested_still_drains", {A}, 2, QStringLiteral("01 03 00 20 00 02 00 00"), {}, 2},
                      TickCase{"manual_holds_the_queue", {A}, 1, Poll, {A}, 1},
                      TickCase{"head_is_trimmed", {QStringLiteral("  0103000A001EE5C0 ")}, 0, Poll, {}, 0}),
    [](const ::testing::TestParamInfo<TickCase>& i) { return i.param.name; });

TEST_F(LinkHome, NotHexadecimalHeadIsDroppedWithoutSending)
{
    ControllerLink link(std::make_unique<FakeHidBackend>());
    LinkStatus.LinkType = 1;
    int sent = 0;
    QObject::connect(&link, &ControllerLink::FrameSent, [&] { ++sent; });
    CommandQueue = QStringList{QStringLiteral("01 03 ZZ"), QStringLiteral("0103")};
    link.Tm_com1Timer();
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(CommandQueue.size(), 1);
}

// Ticks a silent link and returns the frames sent before the label went offline.
QStringList TickUntilOffline(ControllerLink& link, int* ticks)
{
    QStringList sent;
    auto c = QObject::connect(&link, &ControllerLink::FrameSent, [&](const QString& f) { sent << f; });
    *ticks = 0;
    while (link.LinkLabel() != ControllerLink::OfflineText && *ticks < 200) {
        link.Tm_com1Timer();
        ++*ticks;
    }
    QObject::disconnect(c);
    return sent;
}

TEST_F(LinkHome, SilentControllerGetsARepeatEverySixthTickAndIsOfflineAfter51)
{
    ControllerLink link(std::make_unique<FakeHidBackend>());
    LinkStatus.LinkType = 1;
    LinkStatus.ComIdx = QStringLiteral("/nonexistent/tty");
    CommandQueue = QStringList{A};
    int ticks = 0;
    const QStringList sent = TickUntilOffline(link, &ticks);
    EXPECT_EQ(ticks, 52); // 51 ticks counted without a reply, the 52nd declares it
    // The first send and the repeats at 6, 12, ... 48 ticks; nothing in the last tick.
    ASSERT_EQ(sent.size(), 9);
    for (const QString& f : sent)
        EXPECT_EQ(f, QStringLiteral("01 03 00 20 00 02 00 00"));
    EXPECT_EQ(LinkRuntime.NoReplyTicks, 0);
}

TEST_F(LinkHome, RepeatWithNothingSentYetIsTheStatusPoll)
{
    ControllerLink link(std::make_unique<FakeHidBackend>());
    LinkStatus.LinkType = 2;
    LinkRuntime.ReplyDone = false;
    QStringList sent;
    QObject::connect(&link, &ControllerLink::FrameSent, [&](const QString& f) { sent << f; });
    link.Tm_com1Timer();
    EXPECT_EQ(sent, QStringList{Poll});
}

TEST_F(LinkHome, SerialTimeOutReopensStopsTheRunAndQueuesOneReadBack)
{
    ControllerLink link(std::make_unique<FakeHidBackend>());
    LinkStatus.LinkType = 1;
    LinkStatus.ComIdx = QStringLiteral("/nonexistent/tty");
    LinkStatus.BaudRate = 9600;
    LinkStatus.IsChangeBaud = true;
    RunState = 3;
    int lost = 0;
    int phaseSeen = -1;
    link.SetLinkLostHandler([&] {
        ++lost;
        phaseSeen = RunState;
    });
    int ticks = 0;
    TickUntilOffline(link, &ticks);

    const QString last = BuildReadRegsFrame(686, 2);
    EXPECT_EQ(CommandQueue.count(last), 1);
    EXPECT_EQ(CommandQueue.size(), CalibReadBackFrames().size());
    EXPECT_EQ(LinkRuntime.CalibWait, 2);
    EXPECT_EQ(phaseSeen, 3) << "the run learns of the loss while it still knows its step";
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(LinkStatus.BaudRate, 19200);
    EXPECT_TRUE(link.Tm_com1().isActive()); // the port did not open; the scheduler retries
    link.Tm_com1().stop();
}

TEST_F(LinkHome, ReadBackIsNotQueuedAgainWhileOneIsWaiting)
{
    // With a calibration screen open the read-back does not mark itself outstanding,
    // so every time-out and every chunk heard while offline would queue it again.
    ControllerLink link(std::make_unique<FakeHidBackend>());
    LinkStatus.LinkType = 1;
    LinkStatus.ComIdx = QStringLiteral("/nonexistent/tty");
    CalibScreenOpen = 1;
    const QString last = BuildReadRegsFrame(686, 2);
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 52; ++i)
            link.Tm_com1Timer();
    ASSERT_EQ(link.LinkLabel(), ControllerLink::OfflineText);
    EXPECT_NE(LinkRuntime.CalibWait, 2);
    EXPECT_EQ(CommandQueue.count(last), 1);
    for (int i = 0; i < 3; ++i)
        link.ReceiveChunk(Hex("00 00 00 00"));
    EXPECT_EQ(CommandQueue.count(last), 1);
    EXPECT_EQ(CommandQueue.size(), CalibReadBackFrames().size());

    // Once it has gone out, the next sign of the controller asks for it again.
    CommandQueue.clear();
    link.ReceiveChunk(Hex("00"));
    EXPECT_EQ(CommandQueue.count(last), 1);
}

TEST_F(LinkHome, NetworkTimeOutArmsTheReconnectAndTheNextBytesCancelIt)
{
    plat::IniFile(SetupIni()).writeString(QStringLiteral("LoadSetPoint"), QStringLiteral("2"), QStringLiteral("100"));
    ControllerLink link(std::make_unique<FakeHidBackend>());
    link.setTimings({300, 1000, 0});
    LinkStatus.LinkType = 2;
    int ticks = 0;
    TickUntilOffline(link, &ticks);
    EXPECT_EQ(ticks, 52);
    EXPECT_TRUE(link.TM_socket().isActive());
    EXPECT_EQ(link.TM_socket().interval(), 300);
    EXPECT_TRUE(CommandQueue.isEmpty());

    // The controller speaks again: no reconnect, and its points are read back.
    link.ReceiveChunk(Hex("00"));
    EXPECT_FALSE(link.TM_socket().isActive());
    EXPECT_EQ(CommandQueue.size(), CalibReadBackFrames().size());
    EXPECT_EQ(LinkRuntime.CalibWait, 2);
    EXPECT_FLOAT_EQ(CalibTable.Point(CalibLoad, 2).SetValue, 100.0f);
    link.Tm_com1().stop();
}


// ---------------------------------------------------------------- repeat and wire time

struct RepeatCase {
    std::string name;
    int baud;   // 0: a wire whose speed does not limit the answer (TCP)
    int tickMs;
    QString frame;
    int ticks;
};

void PrintTo(const RepeatCase& c, std::ostream* os)
{
    *os << c.name;
}

class RepeatInterval : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(RepeatInterval, IsNeverShorterThanTheFrameAndItsReplyOnTheWire)
{
    const RepeatCase& c = GetParam();
    ControllerTransport::Policy p;
    p.baudRate = c.baud;
    EXPECT_EQ(LinkScheduler::RepeatTicks(p, c.frame, c.tickMs), c.ticks);
}

// The status poll (8 bytes) asks for 30 registers (65 bytes): 730 bits, 76.0 ms at
// 9600 baud, 83.3 ms with the 3.5-character silence after each frame; with 100 ms for
// the turnaround and a late reply its window is 184 ms. A float write (13 bytes) and
// its 8-byte echo: 21.9 + 7.3 + 100 ms.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepeatInterval,
    ::testing::Values(RepeatCase{"poll_9600_10ms", 9600, 10, Poll, 19},
                      RepeatCase{"poll_9600_5ms", 9600, 5, Poll, 37},
                      RepeatCase{"poll_9600_100ms", 9600, 100, Poll, 6},
                      RepeatCase{"poll_19200_10ms", 19200, 10, Poll, 15},
                      RepeatCase{"poll_19200_5ms", 19200, 5, Poll, 29},
                      RepeatCase{"write_9600_2ms", 9600, 2, BuildWriteFloatFrame(28, 603), 65},
                      RepeatCase{"tcp_10ms", 0, 10, Poll, 6}),
    [](const ::testing::TestParamInfo<RepeatCase>& i) { return i.param.name; });

// A controller on a serial line: a request crosses the line (10 bits a byte) and the
// silence of 3.5 characters that ends it, the controller turns round, and its answer
// crosses the line with its own silence. One answer can be made late. Requests that
// come while the line is busy are answered after it (on a real line they would
// collide: that is what `crossed` counts). The answers go through the scheduler as
// the receive path hands them over.
class LineWire : public LinkScheduler::Wire {
public:
    LineWire(FLinkRuntime& rt, int baud, int tickMs) : rt_(rt), tickMs_(tickMs) { policy_.baudRate = baud; }

    ControllerTransport::Policy policy() const override { return policy_; }
    bool ready() const override { return true; }
    int tickMs() const override { return tickMs_; }
    void timedOut() override { ++timeOuts; }
    void sendFrame(const QString& text) override
    {
        if (now < busyUntil)
            ++crossed;
        rt_.LastFrame = text;
        const double charMs = 10 * 1000.0 / policy_.baudRate;
        const double request = FrameTextToBytes(text)->size() * charMs + 3.5 * charMs;
        const double answer = ExpectedReplyLength(text) * charMs + 3.5 * charMs;
        const double late = requests == lateAnswer ? lateMs : 0;
        busyUntil = std::max(now, busyUntil) + request + turnaroundMs + late + answer;
        pending.push_back(busyUntil);
        ++requests;
    }
    // Answers that have arrived by each tick are taken, then the tick runs.
    void RunUntil(LinkScheduler& s, double endMs)
    {
        for (now = 0; now < endMs; now += tickMs_) {
            while (!pending.empty() && pending.front() <= now) {
                pending.erase(pending.begin());
                ++replies;
                s.AnswerArrived();
            }
            s.tick(*this);
        }
    }

    int requests = 0, replies = 0, crossed = 0, timeOuts = 0;
    double now = 0, busyUntil = 0;
    double turnaroundMs = 2;
    int lateAnswer = -1; // the request whose answer comes `lateMs` late
    double lateMs = 0;
    std::vector<double> pending;

private:
    FLinkRuntime& rt_;
    ControllerTransport::Policy policy_;
    int tickMs_;
};

struct LateCase {
    std::string name;
    int baud, tickMs;
    double lateMs;  // the 20th answer comes this late
    int crossings;  // requests sent over an answer on its way
};

void PrintTo(const LateCase& c, std::ostream* os)
{
    *os << c.name;
}

class LineScheduler : public ::testing::TestWithParam<LateCase> {};

// An answer late by tens of milliseconds is waited for. One later than the frame's
// window is crossed by each repeat sent before it comes: the controller answers them
// all, and the next frame waits for their answers instead of crossing them in its
// turn, so no pile-up follows. Throughout, the line is kept busy: at most a tick lost per exchange.
TEST_P(LineScheduler, LateAnswerIsWaitedForAndNeverStartsAPileUp)
{
    const LateCase& c = GetParam();
    FLinkRuntime rt;
    QStringList queue;
    LinkScheduler scheduler(rt, queue);
    LineWire wire(rt, c.baud, c.tickMs);
    wire.lateAnswer = 20;
    wire.lateMs = c.lateMs;
    wire.RunUntil(scheduler, 10000);
    EXPECT_EQ(wire.crossed, c.crossings);
    EXPECT_EQ(wire.timeOuts, 0);
    EXPECT_LE(wire.requests - wire.replies, 1); // only the last one may still be on its way
    const double exchangeMs = (8 + 65 + 7) * 10 * 1000.0 / c.baud + wire.turnaroundMs;
    EXPECT_GE(wire.replies, int((10000 - 2 * (c.lateMs + 200)) / (exchangeMs + c.tickMs)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineScheduler,
    ::testing::Values(LateCase{"all_in_time_9600_10ms", 9600, 10, 0, 0},
                      LateCase{"all_in_time_9600_5ms", 9600, 5, 0, 0},
                      LateCase{"all_in_time_19200_10ms", 19200, 10, 0, 0},
                      LateCase{"all_in_time_9600_100ms", 9600, 100, 0, 0},
                      LateCase{"late_by_60ms_9600_10ms", 9600, 10, 60, 0},
                      LateCase{"late_by_90ms_19200_10ms", 19200, 10, 90, 0},
                      LateCase{"late_by_150ms_9600_10ms", 9600, 10, 150, 1},
                      LateCase{"late_by_300ms_19200_10ms", 19200, 10, 300, 2},
                      LateCase{"late_by_300ms_9600_100ms", 9600, 100, 300, 0}),
    [](const ::testing::TestParamInfo<LateCase>& i) { return i.param.name; });

// Commands queued together (a step's rate and its command word, at the yield) go out
// as their echoes and replies come, and the status poll follows the last echo at
// once: the run reads the machine as it changes course, not a tick per command later.
// The word that sets the machine on its new course goes right after a status reply of
// its own, so that a stop another client gave meanwhile is read before the word could
// overwrite it. A poll's reply waits for the next tick, whose pace the polls keep.
// Serial (its port closed: frames are only prepared) and TCP (not connected).
class WriteBurst : public LinkHome, public ::testing::WithParamInterface<int> {};

TEST_P(WriteBurst, ThePollFollowsTheLastEchoAtOnce)
{
    ControllerLink link(std::make_unique<FakeHidBackend>());
    LinkStatus.LinkType = GetParam();
    QStringList sent;
    QObject::connect(&link, &ControllerLink::FrameSent, [&](const QString& f) { sent << f; });
    CommandQueue = QStringList{BuildWriteFloatFrame(54, 1.0f / 3), BuildWriteFloatFrame(28, 204)};
    LinkRuntime.ReplyDone = true;
    link.Tm_com1().setInterval(60000); // no regular tick while the test runs
    link.Tm_com1().start();
    link.Tm_com1Timer();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(FrameStartRegister(sent[0]), 54);

    link.ReceiveChunk(WriteEcho(54));
    ASSERT_TRUE(WaitFor([&] { return sent.size() == 2; }, 2000)) << sent.join('|').toStdString();
    EXPECT_EQ(sent[1], Poll) << "the word waits for a status read";
    link.ReceiveChunk(StatusReply());
    ASSERT_TRUE(WaitFor([&] { return sent.size() == 3; }, 2000)) << sent.join('|').toStdString();
    EXPECT_EQ(FrameStartRegister(sent[2]), 28);
    link.ReceiveChunk(WriteEcho(28));
    ASSERT_TRUE(WaitFor([&] { return sent.size() == 4; }, 2000)) << sent.join('|').toStdString();
    EXPECT_EQ(sent[3], Poll);
    EXPECT_TRUE(CommandQueue.isEmpty());

    link.ReceiveChunk(StatusReply());
    EXPECT_FALSE(WaitFor([&] { return sent.size() > 4; }, 200)) << sent.join('|').toStdString();
    EXPECT_TRUE(LinkRuntime.ReplyDone);
}

INSTANTIATE_TEST_SUITE_P(Wires, WriteBurst, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param == 1 ? "serial" : "tcp"; });

// The status reply of a controller whose last command (register 28) is `word`, no
// protection code raised.
QByteArray StatusWithCommand(float word)
{
    std::vector<float> v(15, 0.0f);
    v[9] = word;
    return ReadReply(v);
}

// After a silence the controller answers the last repeat of the poll and never the
// ones sent into the silence: the next frame waits out their window (a late answer
// would cross it), but the stop of a specimen ended there goes at once, ahead of
// what the run had queued (TCP, not connected: frames are only prepared).
TEST_F(LinkHome, AStopAfterASilenceDoesNotWaitForTheRepeatsItLeftUnanswered)
{
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop);
        ResetLinkState();
        CommandQueue.clear();
        ControllerLink link(std::make_unique<FakeHidBackend>());
        LinkStatus.LinkType = 2;
        QStringList sent;
        QObject::connect(&link, &ControllerLink::FrameSent, [&](const QString& f) { sent << f; });
        for (int i = 0; i < 7; ++i) // the poll, and its repeat at the sixth tick after
            link.Tm_com1Timer();
        ASSERT_EQ(sent, QStringList({Poll, Poll}));
        link.ReceiveChunk(StatusReply()); // the repeat's answer; the first poll's never comes
        const QString head = stop ? BuildWriteFloatFrame(28, 121) : BuildWriteFloatFrame(54, 1);
        CommandQueue << BuildWriteFloatFrame(52, 1) << BuildWriteFloatFrame(28, 104);
        if (stop)
            StopAheadOfRun(121);
        else
            CommandQueue.prepend(head);
        link.Tm_com1Timer();
        if (stop) {
            ASSERT_EQ(sent.size(), 3);
            EXPECT_EQ(CompactFrameText(sent[2]), CompactFrameText(head));
            EXPECT_TRUE(CommandQueue.isEmpty()) << "the run's next course is dropped";
        } else {
            EXPECT_EQ(sent.size(), 2) << "a frame crossed the answer still due";
        }
    }
}

// A reply with a wrong CRC (common on a serial line) or a write echo that is garbled:
// the controller has answered and the line is free, so the frame goes again at the
// next tick, not six ticks later, which would leave a hole in a running specimen's
// samples. A refused late answer to a frame already repeated frees nothing: the
// repeat's answer is still due. Serial (port closed: frames only prepared) and TCP.
TEST_F(LinkHome, ARefusedAnswerIsAskedForAgainAtTheNextTick)
{
    auto garbled = [](QByteArray frame) {
        frame[frame.size() - 1] = char(frame[frame.size() - 1] ^ 0x5A);
        return frame;
    };
    for (const int type : {1, 2}) {
        SCOPED_TRACE(type);
        ResetLinkState();
        CommandQueue.clear();
        ControllerLink link(std::make_unique<FakeHidBackend>());
        LinkStatus.LinkType = type;
        QStringList sent;
        QObject::connect(&link, &ControllerLink::FrameSent, [&](const QString& f) { sent << CompactFrameText(f); });
        // On a serial line no frame starts within the silence that ends the one heard.
        const auto tickAfterReply = [&] {
            if (type == 1)
                QThread::usleep(unsigned(4 * LinkScheduler::FrameGapUs(std::max(1200, LinkStatus.BaudRate))));
            link.Tm_com1Timer();
        };
        link.Tm_com1Timer();
        link.ReceiveChunk(garbled(StatusReply()));
        tickAfterReply();
        ASSERT_EQ(sent.size(), 2) << "the poll asked for again at once";
        EXPECT_EQ(sent[1], CompactFrameText(Poll));
        link.ReceiveChunk(StatusReply());
        EXPECT_TRUE(LinkRuntime.ReplyDone) << "its answer was the one awaited";

        // A write whose echo comes garbled is written again at the next tick.
        const QString rate = BuildWriteFloatFrame(54, 2);
        CommandQueue << rate;
        tickAfterReply();
        ASSERT_EQ(sent.size(), 3);
        link.ReceiveChunk(garbled(WriteEcho(54)));
        tickAfterReply();
        ASSERT_EQ(sent.size(), 4);
        EXPECT_EQ(sent[3], CompactFrameText(rate));
        link.ReceiveChunk(WriteEcho(54));
        EXPECT_TRUE(LinkRuntime.ReplyDone);

        // A poll left unanswered is repeated at its sixth tick; the first answer then
        // comes, refused: the repeat's answer is still on its way and is waited for.
        const int before = int(sent.size());
        for (int i = 0; i < 7; ++i)
            tickAfterReply();
        ASSERT_EQ(int(sent.size()), before + 2);
        link.ReceiveChunk(garbled(StatusReply()));
        tickAfterReply();
        EXPECT_EQ(int(sent.size()), before + 2) << "a frame crossed the answer still due";
        EXPECT_EQ(link.LinkLabel(), ControllerLink::OnlineText);
    }
}

// While a specimen drives the machine (its word 201 echoed), the controller's status
// shows a stop the program did not send. From that reply on the program's commands
// wait, its next step's rate and word included, and the next reply that shows it too
// says so once; the run then drops that step and stops the machine itself. A single
// reply that showed a stop (read before the program's word reached the controller)
// holds the commands for one poll only.
TEST_F(LinkHome, AStopTheProgramDidNotSendHoldsItsCommandsUntilConfirmed)
{
    for (const bool confirmed : {true, false}) {
        SCOPED_TRACE(confirmed);
        ResetLinkState();
        CommandQueue.clear();
        ControllerLink link(std::make_unique<FakeHidBackend>());
        LinkStatus.LinkType = 2;
        bool drives = true;
        link.SetProgramDrivesCheck([&] { return drives; });
        QStringList sent;
        QObject::connect(&link, &ControllerLink::FrameSent, [&](const QString& f) { sent << CompactFrameText(f); });
        QList<int> told;
        QObject::connect(&link, &ControllerLink::StoppedByOther, [&](int word) {
            told << word;
            StopAheadOfRun(221); // as the run does
            drives = false;
        });
        const auto exchange = [&](const QByteArray& reply) {
            link.Tm_com1Timer();
            link.ReceiveChunk(reply);
        };
        const QString rise = CompactFrameText(BuildWriteFloatFrame(28, 201));
        CommandQueue << BuildWriteFloatFrame(28, 201);
        exchange(StatusWithCommand(603)); // the word waits for a status read of its own
        exchange(WriteEcho(28));
        ASSERT_EQ(sent.value(1), rise);
        exchange(StatusWithCommand(201));
        exchange(StatusWithCommand(221));
        const QStringList step = {BuildWriteFloatFrame(54, 1), BuildWriteFloatFrame(28, 204)};
        CommandQueue << step;
        exchange(StatusWithCommand(confirmed ? 221 : 201));
        const QString poll = CompactFrameText(Poll);
        EXPECT_EQ(sent.mid(3), QStringList({poll, poll})) << "a command went out meanwhile";
        if (confirmed) {
            EXPECT_EQ(told, QList<int>{221});
            link.Tm_com1Timer();
            EXPECT_EQ(sent.last(), CompactFrameText(BuildWriteFloatFrame(28, 221)));
            EXPECT_TRUE(CommandQueue.isEmpty());
            link.ReceiveChunk(WriteEcho(28));
            exchange(StatusWithCommand(221));
            EXPECT_EQ(told.size(), 1);
        } else {
            EXPECT_TRUE(told.isEmpty());
            link.Tm_com1Timer();
            EXPECT_EQ(sent.last(), CompactFrameText(step[0])) << "the step goes on";
        }
    }
}

} // namespace
