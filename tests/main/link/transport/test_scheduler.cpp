// The scheduler tick over serial and TCP: what goes out when, the repeat of an
// unanswered frame, the time-out after 51 silent ticks and the recovery of each wire.
#include "link_test_support.h"

#include <QThread>
#include <cmath>
#include <limits>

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

// A wire on a clock of its own (ms), with the events of its controller: the
// scheduler runs on it until a time, ticking every `tickMs`, woken when it asks, and
// the wire's events (the next at NextEventMs, served by Event) in the order of their
// time.
class ClockedWire : public LinkScheduler::Wire {
public:
    ClockedWire(FLinkRuntime& rt, int baud, int tickMs) : rt_(rt), tickMs_(tickMs) { policy_.baudRate = baud; }

    ControllerTransport::Policy policy() const override { return policy_; }
    bool ready() const override { return true; }
    int tickMs() const override { return tickMs_; }
    void timedOut() override { ++timeOuts; }
    qint64 nowUs() const override { return qint64(std::ceil(now * 1000)); }
    void wakeAt(qint64 us) override { wake = double(us) / 1000; }

    void RunUntil(LinkScheduler& s, double endMs)
    {
        double nextTick = 0;
        while (true) {
            const double at = std::min({nextTick, NextEventMs(), wake >= 0 ? wake : nextTick});
            if (at >= endMs)
                return;
            now = std::max(now, at);
            if (NextEventMs() <= now) {
                Event(s);
                continue;
            }
            if (wake >= 0 && wake <= now) {
                wake = -1;
                s.Wake(*this);
                continue;
            }
            s.tick(*this);
            nextTick += tickMs_;
        }
    }

    int requests = 0, replies = 0, timeOuts = 0;
    double now = 0, wake = -1;

protected:
    // When the controller's next event (a byte, an answer) comes; infinity: none.
    virtual double NextEventMs() const = 0;
    virtual void Event(LinkScheduler& s) = 0;

    FLinkRuntime& rt_;
    ControllerTransport::Policy policy_;
    int tickMs_;
};

// A controller on a serial line: a request crosses the line (10 bits a byte) and the
// silence of 3.5 characters that ends it, the controller turns round, and its answer
// crosses the line with its own silence, its bytes heard as they come. One answer can
// be made late. Requests that come while the line is busy are answered after it (on a
// real line they would collide: that is what `crossed` counts). The answers go through
// the scheduler as the receive path hands them over, and its wake-ups are kept, on the
// line's own clock.
class LineWire : public ClockedWire {
public:
    LineWire(FLinkRuntime& rt, int baud, int tickMs) : ClockedWire(rt, baud, tickMs) {}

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
        pending.push_back({busyUntil - answer, busyUntil - 3.5 * charMs, charMs});
        ++requests;
    }

    struct Answer {
        double nextByte, end, charMs;
    };
    int crossed = 0;
    double busyUntil = 0;
    double turnaroundMs = 2;
    int lateAnswer = -1; // the request whose answer comes `lateMs` late
    double lateMs = 0;
    std::vector<Answer> pending;

protected:
    // The bytes of an answer as they come, its end.
    double NextEventMs() const override
    {
        return pending.empty() ? std::numeric_limits<double>::infinity() : pending.front().nextByte;
    }
    void Event(LinkScheduler& s) override
    {
        Answer& a = pending.front();
        s.Heard(*this, 1);
        a.nextByte += a.charMs;
        if (a.nextByte > a.end + 1e-9) {
            pending.erase(pending.begin());
            ++replies;
            s.AnswerArrived(*this);
        }
        s.Parsed(*this);
    }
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

// An answer late by tens of milliseconds is waited for, and so is one whose bytes are
// on the line by the end of the frame's window. One that has not begun by then is
// crossed by each repeat sent before it begins: the controller answers them all, and
// the next frame waits for their answers instead of crossing them in its turn, so no
// pile-up follows. Throughout, the line is kept busy: at most a tick lost per exchange.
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
                      LateCase{"late_by_150ms_9600_10ms", 9600, 10, 150, 0},
                      LateCase{"late_by_250ms_9600_10ms", 9600, 10, 250, 1},
                      LateCase{"late_by_300ms_19200_10ms", 19200, 10, 300, 2},
                      LateCase{"late_by_300ms_9600_100ms", 9600, 100, 300, 1}),
    [](const ::testing::TestParamInfo<LateCase>& i) { return i.param.name; });

// A serial-device server in front of the controller, reached over TCP: every answer
// comes `lateMs` after its request, an answer never before the one asked before it
// (one line behind it). One request of them (`odd`) gets no answer at all, or one
// `oddMs` late. The frames are reads of distinct registers, all answered alike by
// size: an answer that arrives while another frame is awaited is taken for that
// frame's (`misTaken`), as the link's receive path would take it.
class GatewayWire : public ClockedWire {
public:
    GatewayWire(FLinkRuntime& rt, int tickMs) : ClockedWire(rt, 0, tickMs) {}

    void sendFrame(const QString& text) override
    {
        rt_.LastFrame = text;
        ++requests;
        if (requests == odd && oddMs < 0)
            return;
        const double at = std::max(now + (requests == odd ? oddMs : lateMs), lastAnswer + 0.5);
        lastAnswer = at;
        pending.push_back({at, text});
    }

    double lateMs = 0;
    int odd = -1;
    double oddMs = -1;
    int misTaken = 0;
    double lastAnswer = 0;
    std::vector<std::pair<double, QString>> pending;

protected:
    // An answer, whole.
    double NextEventMs() const override
    {
        return pending.empty() ? std::numeric_limits<double>::infinity() : pending.front().first;
    }
    void Event(LinkScheduler& s) override
    {
        if (pending.front().second != rt_.LastFrame)
            ++misTaken;
        pending.erase(pending.begin());
        ++replies;
        s.Heard(*this, 61);
        s.AnswerArrived(*this);
        s.Parsed(*this);
    }
};

struct GatewayCase {
    std::string name;
    int tickMs;
    double lateMs;
    double oddMs; // the 20th request: answered this late, or not at all (-1)
    bool repeats; // a frame is sent again on the way
};

std::ostream& operator<<(std::ostream& os, const GatewayCase& c)
{
    return os << c.name;
}

// Frames queued for the scheduler: reads of distinct registers, more than go out in
// the test's 20 s.
class Gateway : public ::testing::TestWithParam<GatewayCase> {
protected:
    Gateway()
    {
        for (int i = 0; i < frames; ++i)
            queue << BuildReadRegsFrame(quint16(72 + 2 * i), 28);
    }

    static constexpr int frames = 25000;
    FLinkRuntime rt;
    QStringList queue;
    LinkScheduler s{rt, queue};
};

// An answer is taken only for the frame it answers. Answers late by 130 or 250 ms,
// as a slow gateway gives them at the link's tick of 100 ms, are never asked for
// again: a TCP frame is repeated at the repeat tick before any answer time was
// measured, and at twice the slowest measured after. A frame asked again (its answer
// lost, or later still) holds the next frame until both answers are in, or until the
// line has stayed quiet for the answer window after the one that came.
TEST_P(Gateway, EachAnswerIsTakenForTheFrameItAnswers)
{
    const GatewayCase& c = GetParam();
    GatewayWire wire(rt, c.tickMs);
    wire.lateMs = c.lateMs;
    wire.odd = 20;
    wire.oddMs = c.oddMs;
    wire.RunUntil(s, 20000);
    SCOPED_TRACE(testing::Message() << wire.requests << " requests, " << wire.replies << " replies");
    EXPECT_EQ(wire.misTaken, 0);
    EXPECT_EQ(wire.timeOuts, 0);
    ASSERT_FALSE(queue.isEmpty());
    const int sentFrames = frames - int(queue.size());
    if (c.repeats)
        EXPECT_GT(wire.requests, sentFrames);
    else
        EXPECT_EQ(wire.requests, sentFrames) << "a frame whose answer was only late was sent again";
    // The next read as soon as the answer is in: the answers keep coming at the pace
    // they can, the odd frame costing a second at most.
    EXPECT_GE(sentFrames, int((20000 - 1000) / (c.lateMs + 1)) - 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Gateway,
    ::testing::Values(GatewayCase{"late_130ms_tick_100ms", 100, 130, 130, false},
                      GatewayCase{"late_250ms_tick_100ms", 100, 250, 250, false},
                      GatewayCase{"late_250ms_tick_200ms", 200, 250, 250, false},
                      GatewayCase{"late_90ms_one_lost", 100, 90, -1, true},
                      GatewayCase{"late_130ms_one_700ms_late", 100, 130, 700, true},
                      GatewayCase{"at_once_one_lost_tick_20ms", 20, 1, -1, true},
                      GatewayCase{"at_once_one_400ms_late_tick_20ms", 20, 1, 400, true}),
    [](const ::testing::TestParamInfo<GatewayCase>& i) { return i.param.name; });

// ---------------------------------------------------------------- the line's timing

// A wire on a stepped clock: the frames the scheduler sent and when, and the wake-up
// it asked for last. Nothing happens between two steps of the test.
class StepWire : public LinkScheduler::Wire {
public:
    StepWire(FLinkRuntime& rt, int baud) : rt_(rt) { policy_.baudRate = baud; }

    ControllerTransport::Policy policy() const override { return policy_; }
    bool ready() const override { return true; }
    int tickMs() const override { return 100; }
    void timedOut() override { ++timeOuts; }
    qint64 nowUs() const override { return now; }
    void wakeAt(qint64 us) override { wake = us; }
    void sendFrame(const QString& text) override
    {
        rt_.LastFrame = text;
        sent.push_back({now, CompactFrameText(text)});
    }

    qint64 now = 0;
    qint64 wake = -1;
    int timeOuts = 0;
    std::vector<std::pair<qint64, QString>> sent;

private:
    FLinkRuntime& rt_;
    ControllerTransport::Policy policy_;
};

// A scheduler of its own over a stepped wire of `Baud` (0: TCP).
template <int Baud>
class OnStepWire : public ::testing::Test {
protected:
    FLinkRuntime rt;
    QStringList queue;
    LinkScheduler s{rt, queue};
    StepWire wire{rt, Baud};
};
using LineTimingSerial = OnStepWire<9600>;
using LineTimingTcp = OnStepWire<0>;

struct WireCase {
    std::string name;
    int baud; // 0: TCP
};

void PrintTo(const WireCase& c, std::ostream* os)
{
    *os << c.name;
}

// The scheduler as the link drives it, over a serial line of 9600 baud and over TCP,
// with the link's tick of 100 ms.
class LineTiming : public ::testing::TestWithParam<WireCase> {
protected:
    LineTiming() : wire(rt, GetParam().baud) {}

    bool Serial() const { return GetParam().baud > 0; }
    qint64 Gap() const { return LinkScheduler::FrameGapUs(GetParam().baud); }
    qint64 CharUs() const { return Serial() ? (10000000 + GetParam().baud - 1) / GetParam().baud : 0; }
    qint64 WindowUs() const { return LinkScheduler::AnswerWindowMs(GetParam().baud, Poll) * 1000; }

    void Tick(qint64 us)
    {
        wire.now = us;
        s.tick(wire);
    }
    // A chunk of `bytes` bytes heard at `us`, as the receive path hands it over.
    void Bytes(qint64 us, int bytes)
    {
        wire.now = us;
        s.Heard(wire, bytes);
        s.Parsed(wire);
    }
    // ... ending a good reply (returns what AnswerArrived said) or one refused with
    // `owed` of its bytes still to come.
    bool Good(qint64 us, int bytes = 65, bool echo = false)
    {
        wire.now = us;
        s.Heard(wire, bytes);
        const bool free = s.AnswerArrived(wire, echo);
        s.Parsed(wire);
        return free;
    }
    void Refused(qint64 us, int bytes = 65, int owed = 0)
    {
        wire.now = us;
        s.Heard(wire, bytes);
        s.AnswerRefused(wire, owed);
        s.Parsed(wire);
    }
    // The wake-up asked for runs at its time; false when none is pending.
    bool WakeUp()
    {
        if (wire.wake < 0)
            return false;
        wire.now = std::max(wire.now, wire.wake);
        wire.wake = -1;
        s.Wake(wire);
        return true;
    }
    int Sent() const { return int(wire.sent.size()); }

    FLinkRuntime rt;
    QStringList queue;
    LinkScheduler s{rt, queue};
    StepWire wire;
};

// Garbled replies in a row: each is asked for again once the line has been quiet for
// the frame's silence after its last byte (over TCP at once), never within it, up to
// QuickRepeats of them, and beyond them only while the answer can still come within a
// tick of the first (answers 85 ms apart cannot); a controller whose replies stay
// garbled is then asked at the ticks.
TEST_P(LineTiming, ARefusedReplyIsAskedAgainOnceTheLineIsQuiet)
{
    Tick(0);
    ASSERT_EQ(Sent(), 1);
    qint64 at = 85000;
    for (int n = 1; n <= LinkScheduler::QuickRepeats; ++n) {
        SCOPED_TRACE(n);
        Refused(at);
        EXPECT_EQ(wire.wake, at + Gap());
        if (Serial()) {
            wire.now = at + Gap() - 1;
            s.Wake(wire);
            EXPECT_EQ(Sent(), n) << "a frame within the silence after the refused reply";
        }
        ASSERT_TRUE(WakeUp());
        ASSERT_EQ(Sent(), n + 1);
        EXPECT_EQ(wire.sent.back().first, at + Gap());
        EXPECT_EQ(wire.sent.back().second, CompactFrameText(Poll));
        at += Gap() + 85000;
    }
    Refused(at);
    wire.now = at + 50000;
    s.Wake(wire);
    EXPECT_EQ(Sent(), LinkScheduler::QuickRepeats + 1) << "asked again at once beyond the burst";
    Tick(at + 60000);
    ASSERT_EQ(Sent(), LinkScheduler::QuickRepeats + 2) << "not asked again at the tick";
    // A good reply ends the burst: the next refused one is asked for at once again.
    at += 60000 + 85000;
    EXPECT_TRUE(Good(at));
    Tick(at + 15000);
    ASSERT_EQ(Sent(), LinkScheduler::QuickRepeats + 3);
    Refused(at + 15000 + 85000);
    ASSERT_TRUE(WakeUp());
    EXPECT_EQ(Sent(), LinkScheduler::QuickRepeats + 4);
}

// A late answer of another size (a 9-byte reply while the poll's 65 bytes are awaited)
// is refused on its header: the poll is asked for again only once the rest of that
// answer has passed and the line is quiet after it, so the repeat does not collide with
// it on the pair. Over TCP, where nothing collides, once the rest has come.
TEST_P(LineTiming, AReplyRefusedOnItsHeaderIsAskedAgainOnlyOnceTheLineIsQuiet)
{
    Tick(0);
    Refused(30000, 4, 5); // the head: address, function, byte count and one byte more
    if (Serial()) {
        EXPECT_EQ(wire.wake, 30000 + Gap() + 5 * CharUs());
        wire.now = 30000 + Gap() + 1000; // the silence after the head has passed
        s.Wake(wire);
    } else {
        wire.now = 30000;
        s.Wake(wire);
    }
    EXPECT_EQ(Sent(), 1) << "asked again before the rest of the answer passed";
    Bytes(33000, 3);
    if (Serial()) {
        EXPECT_EQ(wire.wake, 33000 + Gap() + 2 * CharUs());
    }
    s.Wake(wire);
    EXPECT_EQ(Sent(), 1);
    Bytes(35000, 2);
    EXPECT_EQ(wire.wake, 35000 + Gap());
    ASSERT_TRUE(WakeUp());
    ASSERT_EQ(Sent(), 2);
    EXPECT_EQ(wire.sent.back().first, 35000 + Gap());
}

// A poll the controller never answered is asked for again once its answer window has
// passed (184 ms at 9600 baud; over TCP, where answers came in 2 ms, 100 ms), not at
// the sixth tick. The repeat's answer is the answer, but the first poll's may merely
// be late and still come: the next frame waits until the line has stayed quiet after
// that answer for as long as another could take (on the pair the controller's
// turnaround; over TCP the answer window, and as long after the repeat as the answer
// came after the first poll), so it cannot be taken for the next frame's.
TEST_P(LineTiming, ALostReplyIsAskedAgainAfterItsWindowAndTheRepeatsAnswerIsTheAnswer)
{
    Tick(0);
    Good(Serial() ? 85000 : 2000);
    const qint64 t0 = 200000;
    Tick(t0);
    const QString rate = BuildWriteFloatFrame(54, 1);
    queue << rate;
    EXPECT_EQ(wire.wake, t0 + WindowUs());
    wire.now = t0 + WindowUs() - 1000;
    s.Wake(wire);
    Tick(t0 + WindowUs() - 1000);
    EXPECT_EQ(Sent(), 2) << "repeated within the answer window";
    ASSERT_TRUE(WakeUp());
    ASSERT_EQ(Sent(), 3);
    EXPECT_EQ(wire.sent[2], std::make_pair(t0 + WindowUs(), CompactFrameText(Poll)));

    const qint64 answered = t0 + WindowUs() + (Serial() ? 85000 : 1000);
    EXPECT_FALSE(Good(answered));
    // Over TCP the repeat has had as long for its answer as the first poll had (and a
    // margin), in case the answer that came was the first poll's.
    const qint64 settled = Serial() ? answered + Gap() + LinkScheduler::TurnaroundMs * 1000
                                    : std::max(answered + WindowUs(), t0 + WindowUs() + (answered - t0)
                                                                          + LinkScheduler::LateReplyMarginMs * 1000);
    Tick(settled - 1000);
    EXPECT_EQ(Sent(), 3) << "sent while the first poll's answer could still come";
    EXPECT_EQ(wire.wake, settled);
    ASSERT_TRUE(WakeUp());
    ASSERT_EQ(Sent(), 4) << "the next frame waited for the answer to a poll the controller never heard";
    EXPECT_EQ(wire.sent[3].second, CompactFrameText(rate));
    EXPECT_EQ(rt.AwaitedReplies, 1);
}

// On the pair, the first poll's answer came late, after its repeat went out, and the
// controller answers the repeat too: its answer begins within the turnaround, and the
// next frame waits for it.
TEST_F(LineTimingSerial, ARepeatsAnswerThatFollowsALateOneIsWaitedFor)
{
    s.tick(wire);
    const qint64 window = LinkScheduler::AnswerWindowMs(9600, Poll) * 1000;
    wire.now = window;
    s.Wake(wire);
    ASSERT_EQ(wire.sent.size(), 2u);
    const auto reply = [&](qint64 us, int bytes, bool last) {
        wire.now = us;
        s.Heard(wire, bytes);
        if (last)
            s.AnswerArrived(wire);
        s.Parsed(wire);
    };
    const qint64 gap = LinkScheduler::FrameGapUs(9600);
    reply(window + 30000, 65, true); // the first poll's answer, late
    const qint64 begun = window + 30000 + gap + 5000;
    for (int piece = 0; piece < 3; ++piece) { // the repeat's, in three pieces
        reply(begun + piece * 20000, piece < 2 ? 20 : 25, piece == 2);
        if (piece < 2) {
            wire.now = begun + piece * 20000 + 15000;
            s.tick(wire);
            s.Wake(wire);
            EXPECT_EQ(wire.sent.size(), 2u) << "a frame crossed the repeat's answer";
        }
    }
    wire.now = begun + 40000 + gap;
    s.tick(wire);
    EXPECT_EQ(wire.sent.size(), 3u);
}

// A stop heading the queue does not wait for the line's quiet after a repeat's answer:
// it goes once the frame's silence has passed, ahead of what the run had queued.
TEST_P(LineTiming, AStopStillGoesFirst)
{
    Tick(0);
    ASSERT_TRUE(WakeUp()); // the poll's repeat
    ASSERT_EQ(Sent(), 2);
    const QString stop = BuildWriteFloatFrame(28, 121);
    queue << stop << BuildWriteFloatFrame(28, 104);
    const qint64 answered = WindowUs() + (Serial() ? 85000 : 1000);
    Good(answered);
    EXPECT_EQ(wire.wake, answered + Gap());
    ASSERT_TRUE(WakeUp());
    ASSERT_EQ(Sent(), 3);
    EXPECT_EQ(wire.sent[2], std::make_pair(answered + Gap(), CompactFrameText(stop)));
}

// A controller that answers in 2 ms garbles a burst of replies: each is asked for
// again as soon as the line is quiet after it, the fourth and those after it too as
// long as the answer can still come within a tick of the first refused one, so the
// burst costs no sample. A controller whose replies all come garbled is asked at the
// ticks' pace after that tick, and is found offline by its ticks (51 without a good
// reply), not by the frames sent between them.
TEST_P(LineTiming, ABurstOfRefusedRepliesIsAskedAgainWithinTheTickAndGarbageOnlyIsOfflineInItsTicks)
{
    const qint64 answerUs = 2000;
    Tick(0);
    Good(answerUs);
    Tick(100000);
    qint64 at = 100000 + answerUs;
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        Refused(at);
        ASSERT_TRUE(WakeUp());
        ASSERT_EQ(Sent(), 2 + n) << "a refused reply of the burst waited";
        EXPECT_EQ(wire.sent.back().first, at + Gap());
        at += Gap() + answerUs;
    }
    EXPECT_TRUE(Good(at));
    const int burst = Sent();

    // Garbage only, from the next tick on.
    qint64 tick = 200000;
    Tick(tick);
    at = tick + answerUs;
    int ticks = 1;
    while (wire.timeOuts == 0 && ticks < 200) {
        Refused(at);
        if (wire.wake >= 0 && wire.wake < tick + 100000) {
            WakeUp();
            at = wire.now + answerUs;
            continue;
        }
        tick += 100000;
        wire.wake = -1;
        Tick(tick);
        ++ticks;
        at = tick + answerUs;
    }
    EXPECT_EQ(ticks, 52) << "51 ticks without a good reply, then the time-out";
    // At once within the first tick (a frame each 2 ms or so), at the ticks after it.
    EXPECT_LE(Sent() - burst, 60 + 100000 / (answerUs + Gap()));
}

// A line that never falls quiet (a byte every 2 ms: another device on the pair, a
// floating line, the wrong port) holds every frame, but each tick it holds counts as
// one without a reply: 51 of them and the link is found lost. A stop then heading the
// queue (a lost link's) goes out a frame's gap after the tick that finds it due,
// whatever the line carries.
TEST_F(LineTimingSerial, ALineThatNeverFallsQuietIsLostInItsTicksAndAStopGoesThroughIt)
{
    const qint64 gap = LinkScheduler::FrameGapUs(9600);
    qint64 lostAt = -1;
    for (qint64 us = 0; us <= 8000000; us += 1000) {
        wire.now = us;
        if (us % 2000 == 1000) {
            s.Heard(wire, 1);
            s.Parsed(wire);
        }
        if (wire.wake >= 0 && wire.wake <= us) {
            wire.wake = -1;
            s.Wake(wire);
        }
        if (us % 100000 == 0)
            s.tick(wire);
        if (wire.timeOuts == 1 && lostAt < 0) {
            lostAt = us;
            // As the link (its count) and the run (the stop ahead) do when it is lost.
            rt.NoReplyTicks = 0;
            queue.prepend(BuildWriteFloatFrame(28, 121));
            rt.ReplyDone = true;
        }
    }
    EXPECT_EQ(lostAt, 5100000) << "the 52nd tick finds 51 without a reply";
    EXPECT_EQ(wire.timeOuts, 1) << "found lost again before 51 more ticks";
    ASSERT_GE(wire.sent.size(), 2u);
    EXPECT_EQ(wire.sent[0].first, 0) << "the first poll, before the noise";
    EXPECT_EQ(wire.sent[1].second, CompactFrameText(BuildWriteFloatFrame(28, 121)));
    EXPECT_GT(wire.sent[1].first, lostAt);
    EXPECT_LE(wire.sent[1].first, lostAt + 100000 + gap + 1000) << "the stop waited for the noise";
}

// Over TCP a read answer of another size than the one asked is another frame's, late
// (a TCP connection loses none): it is read past, and the frame's own answer, still
// awaited, is the answer. No repeat goes out, so no second answer of this frame comes
// to be taken for the next one's. (On the pair: AReplyRefusedOnItsHeader...)
TEST_F(LineTimingTcp, ALateAnswerOfAnotherSizeIsReadPast)
{
    s.tick(wire);
    wire.now = 3000;
    s.Heard(wire, 9);
    s.AnswerRefused(wire, 0, true);
    s.Parsed(wire);
    wire.now = 4000;
    s.Wake(wire);
    EXPECT_EQ(wire.sent.size(), 1u) << "asked again for an answer still on its way";
    EXPECT_EQ(rt.AwaitedReplies, 1);
    wire.now = 5000;
    s.Heard(wire, 65);
    EXPECT_TRUE(s.AnswerArrived(wire));
    s.Parsed(wire);
}

INSTANTIATE_TEST_SUITE_P(Wires, LineTiming, ::testing::Values(WireCase{"serial_9600", 9600}, WireCase{"tcp", 0}),
                         [](const ::testing::TestParamInfo<WireCase>& i) { return i.param.name; });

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

// After a silence the controller answers the last repeat of the poll and none of the
// frames sent into the silence. Over TCP the stop of a specimen ended there goes at the
// next tick, ahead of what the run had queued (a late answer to a poll cannot pass for
// a write's echo); any other frame waits until the line has stayed quiet for the
// answer window after that answer (100 ms here: the poll before the silence was
// answered at once), in case the first poll's answer was merely late and comes
// still: it would be taken for that frame's answer. Not connected: frames are only
// prepared. (On a serial line: LineTiming.)
TEST_F(LinkHome, AfterASilenceTheRepeatsAnswerIsTheAnswer)
{
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop);
        ResetLinkState();
        CommandQueue.clear();
        ControllerLink link(std::make_unique<FakeHidBackend>());
        LinkStatus.LinkType = 2;
        link.Tm_com1().setInterval(60000); // the test's own ticks; the link's wake-ups run
        link.Tm_com1().start();
        QStringList sent;
        QObject::connect(&link, &ControllerLink::FrameSent, [&](const QString& f) { sent << f; });
        link.Tm_com1Timer();
        link.ReceiveChunk(StatusReply());
        for (int i = 0; i < 7; ++i) // the poll, and its repeat at the sixth tick after
            link.Tm_com1Timer();
        ASSERT_EQ(sent, QStringList({Poll, Poll, Poll}));
        link.ReceiveChunk(StatusReply()); // the repeat's answer; the first poll's never comes
        QElapsedTimer quiet;
        quiet.start();
        const QString head = stop ? BuildWriteFloatFrame(28, 121) : BuildWriteFloatFrame(54, 1);
        CommandQueue << BuildWriteFloatFrame(52, 1) << BuildWriteFloatFrame(28, 104);
        if (stop)
            StopAheadOfRun(121);
        else
            CommandQueue.prepend(head);
        link.Tm_com1Timer();
        if (stop) {
            ASSERT_EQ(sent.size(), 4) << "the stop waited for an answer that may never come";
            EXPECT_TRUE(CommandQueue.isEmpty()) << "the run's next course is dropped";
        } else {
            EXPECT_EQ(sent.size(), 3) << "sent while the first poll's answer could still come";
            ASSERT_TRUE(WaitFor([&] { return sent.size() == 4; }, 3000));
            EXPECT_GE(quiet.elapsed(), 95);
        }
        EXPECT_EQ(CompactFrameText(sent[3]), CompactFrameText(head));
        link.Tm_com1().stop();
    }
}

// A reply with a wrong CRC (common on a serial line) or a write echo that is garbled:
// the controller has answered and the line is free, so the frame goes again as soon as
// the line is quiet, without waiting for a tick: a burst of garbled replies costs a
// few reply times, not a tick each, and leaves no hole in a running specimen's
// samples. Serial (port closed: frames only prepared) and TCP; no regular tick runs.
TEST_F(LinkHome, ARefusedAnswerIsAskedForAgainOnceTheLineIsQuiet)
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
        link.Tm_com1().setInterval(60000);
        link.Tm_com1().start();
        link.Tm_com1Timer();
        for (int n = 1; n <= LinkScheduler::QuickRepeats; ++n) {
            link.ReceiveChunk(garbled(StatusReply()));
            ASSERT_TRUE(WaitFor([&] { return sent.size() == n + 1; }, 2000)) << "refused reply " << n;
            EXPECT_EQ(sent.last(), CompactFrameText(Poll));
        }
        link.ReceiveChunk(StatusReply());
        EXPECT_TRUE(LinkRuntime.ReplyDone) << "its answer was the one awaited";

        // A write whose echo comes garbled is written again.
        const QString rate = BuildWriteFloatFrame(54, 2);
        CommandQueue << rate;
        link.Tm_com1Timer(); // on a serial line held for the silence after the reply
        ASSERT_TRUE(WaitFor([&] { return sent.last() == CompactFrameText(rate); }, 2000));
        const int before = int(sent.size());
        link.ReceiveChunk(garbled(WriteEcho(54)));
        ASSERT_TRUE(WaitFor([&] { return sent.size() == before + 1; }, 2000));
        EXPECT_EQ(sent.last(), CompactFrameText(rate));
        link.ReceiveChunk(WriteEcho(54));
        EXPECT_TRUE(LinkRuntime.ReplyDone);
        link.Tm_com1().stop();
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
