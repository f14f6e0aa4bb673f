// What a good read reply sets going besides RegImage: the converted and filtered
// load, the repetition of an armed hold, and the start of the post-connect checks
// after the read-back.
#include "link_test_support.h"

#include "main/link/calib.h"
#include "main/link/commands.h"
#include "main/link/protocol.h"
#include "main/link/readback_check.h"
#include "main/link/regimage.h"
#include "main/link/regmap.h"

using namespace linktest;

namespace {

const QString Poll = QStringLiteral("01 03 00 0A 00 1E E5 C0");

// Load points that turn a code into the same number of newtons.
void IdentityLoadPoints()
{
    SetRegValue(CalibSetRegister(CalibLoad, 1), 0);
    SetRegValue(CalibCodeRegister(CalibLoad, 1), 0);
    SetRegValue(CalibSetRegister(CalibLoad, 2), 1); // 1 kN
    SetRegValue(CalibCodeRegister(CalibLoad, 2), 1000);
}

// One status poll and its reply with `loadCode` in register 16.
void PollWithLoad(ControllerLink& link, float loadCode)
{
    LinkRuntime.ReplyDone = true;
    link.Tm_com1Timer();
    std::vector<float> v(15, 0.0f);
    v[3] = loadCode; // register 16
    link.ReceiveChunk(ReadReply(v));
}

struct FilterCase {
    int count;
    int remove;
    float expected; // LoadValue after the sixth load
};

class LoadFilterOnReplies : public LinkHome, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(LoadFilterOnReplies, TrimmedMeanOfTheLoadsBeforeTheNewest)
{
    const FilterCase& c = GetParam();
    ControllerLink link(std::make_unique<FakeHidBackend>());
    LinkStatus.LinkType = 1;
    IdentityLoadPoints();
    LoadFilterOn = true;
    FilterCount = c.count;
    FilterRemoveCount = c.remove;
    for (float code : {10.0f, 50.0f, 20.0f, 40.0f, 30.0f, 99.0f})
        PollWithLoad(link, code);
    EXPECT_FLOAT_EQ(LoadRaw, 99.0f);
    EXPECT_FLOAT_EQ(LoadValue, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Counts, LoadFilterOnReplies,
                         ::testing::Values(FilterCase{5, 2, 30.0f},    // the middle of 10 50 20 40 30
                                           FilterCase{5, 1, 30.0f},    // mean of 20 30 40
                                           FilterCase{4, 1, 35.0f},    // mean of 30 40 out of 50 20 40 30
                                           FilterCase{5, 3, 99.0f},    // 5 - 6 <= 0: no filtering
                                           FilterCase{5, 0, 30.0f},    // mean of all five
                                           FilterCase{40, 2, 60.0f / 27})); // clamped to 31: 26 zeros and the five loads, 2 + 2 dropped

TEST_F(LinkHome, FilterOffLeavesTheConvertedLoad)
{
    ControllerLink link(std::make_unique<FakeHidBackend>());
    LinkStatus.LinkType = 1;
    IdentityLoadPoints();
    PollWithLoad(link, 1234.0f);
    EXPECT_FLOAT_EQ(LoadRaw, 1234.0f);
    EXPECT_FLOAT_EQ(LoadValue, 1234.0f);
}

class HoldRepetition : public LinkHome, public ::testing::WithParamInterface<int> {};

TEST_P(HoldRepetition, ArmedHoldIsQueuedAgainCountPlusOneTimes)
{
    const int count = GetParam();
    ControllerLink link(std::make_unique<FakeHidBackend>());
    LinkStatus.LinkType = 1;
    LinkRuntime.ManualMode = 1; // status polls only: the queued holds stay visible
    HoldRepeatArmed = true;
    HoldRepeatCount = count;
    const QString hold = BuildWriteFloatFrame(28, 107);
    for (int i = 0; i < count + 4; ++i)
        PollWithLoad(link, 0);
    EXPECT_EQ(CommandQueue.count(hold), count + 1);
    EXPECT_EQ(CommandQueue.size(), count + 1);
    EXPECT_FALSE(HoldRepeatArmed);
}

INSTANTIATE_TEST_SUITE_P(Counts, HoldRepetition, ::testing::Values(0, 2, 5));

// A TCP link (not connected: frames are only prepared) with the read-back queued, its
// post-connect checks counted.
class ReadBackLink : public LinkHome {
protected:
    void SetUp() override
    {
        LinkHome::SetUp();
        link = std::make_unique<ControllerLink>(std::make_unique<FakeHidBackend>());
        link->setTimings({1000, 20, 0});
        LinkStatus.LinkType = 2;
        link->SetPostConnectCheck([this] { ++checks; });
        ReadCtrlBiaoDing();
    }
    void TearDown() override
    {
        link.reset();
        LinkHome::TearDown();
    }

    std::unique_ptr<ControllerLink> link;
    int checks = 0;
};

// The read of 686 ends the read-back once confirmed: read again, and answered alike.
TEST_F(ReadBackLink, ReplyTo686AfterReadBackStartsThePostConnectChecksOnceOnline)
{
    ASSERT_EQ(LinkRuntime.CalibWait, 2);
    CommandQueue = QStringList{BuildReadRegsFrame(686, 2)};
    link->Tm_com1Timer();
    link->ReceiveChunk(ReadReply({1.0f}));
    EXPECT_FLOAT_EQ(RegValue(686), 1.0f);
    EXPECT_EQ(CommandQueue, QStringList{BuildReadRegsFrame(686, 2)}) << "not read again";
    EXPECT_FALSE(link->TM_after().isActive());
    link->Tm_com1Timer();
    link->ReceiveChunk(ReadReply({1.0f}));
    EXPECT_EQ(LinkRuntime.CalibWait, 0);
    EXPECT_TRUE(link->TM_after().isActive());
    EXPECT_EQ(link->TM_after().interval(), 20);
    EXPECT_EQ(LogCount(QStringLiteral(".............tm_after.Open")), 1);

    link->TM_afterTimer();
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(PostConnectDone);
    EXPECT_FALSE(StartupPending);
    EXPECT_FALSE(link->TM_after().isActive());
}

// The controller's registers as a test reads them: register r holds r + 0.25.
float Held(int reg)
{
    return float(reg) + 0.25f;
}

// The answer of a controller holding Held to a read of `count` registers from
// `start`, each value moved by `offset`.
QByteArray HeldReply(int start, int count, float offset = 0)
{
    std::vector<float> v;
    for (int r = start; r < start + count; r += 2)
        v.push_back(Held(r) + offset);
    return ReadReply(v);
}

// Serves the read-back queued on a TCP link (not connected: frames are only
// prepared), answering each read the link sends with `answer(start, count, n)`, n
// the reads from that start so far. The reads sent, by start register.
QList<int> ServeReadBack(ControllerLink& link, const std::function<QByteArray(int, int, int)>& answer)
{
    QList<int> reads;
    QHash<int, int> times;
    QString sent;
    const auto c = QObject::connect(&link, &ControllerLink::FrameSent, [&](const QString& f) { sent = f; });
    for (int i = 0; i < 500 && !CommandQueue.isEmpty(); ++i) {
        sent.clear();
        link.Tm_com1Timer();
        if (sent.isEmpty())
            continue;
        const QByteArray b = *FrameTextToBytes(sent);
        const int start = (quint8(b[2]) << 8) | quint8(b[3]);
        const int count = (quint8(b[4]) << 8) | quint8(b[5]);
        reads << start;
        link.ReceiveChunk(answer(start, count, times[start]++));
    }
    QObject::disconnect(c);
    return reads;
}

// The first answer to each read of the points comes as that of the read before it of
// the same size would (a late answer taken for the next read): read again, the
// wrong block does not stand, and each block ends with its own points.
TEST_F(ReadBackLink, AReadBackAnswerTakenForTheWrongReadIsReadPast)
{
    const QList<int> reads = ServeReadBack(*link, [](int start, int count, int n) {
        const bool block = start >= 100 && count == 28 && start != 194 && start != 316 && start != 438 && start != 560;
        return n == 0 && block ? HeldReply(start - 28, count) : HeldReply(start, count);
    });
    EXPECT_EQ(reads.count(100), 3) << "a wrong answer, then two alike";
    EXPECT_EQ(reads.count(72), 2);
    EXPECT_EQ(reads.count(686), 2);
    EXPECT_EQ(reads.count(Reg::StatusFirst), 2) << "the status reads among them are read once each";
    for (int reg = 40; reg < Reg::End - 20; reg += 2) {
        if ((reg >= 192 && reg < 194) || (reg >= 682 && reg < 686))
            continue; // no read covers them
        ASSERT_FLOAT_EQ(RegValue(reg), Held(reg)) << "register " << reg;
    }
    EXPECT_FALSE(LinkRuntime.ReadBackUnconfirmed);
    ASSERT_TRUE(link->TM_after().isActive());
    link->TM_afterTimer();
    EXPECT_EQ(checks, 1);
}

// Answers to one read that never agree twice in a row: after five reads the
// read-back is given up as unconfirmed, said once, and no post-connect checks
// follow; the rest of it is not read. The next read-back that is confirmed lifts it.
TEST_F(ReadBackLink, AReadBackThatCannotBeConfirmedIsSaidAndStartsNoChecks)
{
    QList<int> said;
    QObject::connect(link.get(), &ControllerLink::ReadBackUnconfirmed, [&](int start) { said << start; });
    const QList<int> reads = ServeReadBack(
        *link, [](int start, int count, int n) { return HeldReply(start, count, start == 222 ? float(n) : 0.0f); });
    EXPECT_EQ(said, QList<int>{222});
    EXPECT_EQ(reads.count(222), ReadBackCheck::MaxReads);
    EXPECT_FALSE(reads.contains(686)) << "the read-back went on";
    EXPECT_TRUE(LinkRuntime.ReadBackUnconfirmed);
    EXPECT_EQ(LinkRuntime.CalibWait, 0);
    EXPECT_FALSE(link->TM_after().isActive());
    EXPECT_EQ(checks, 0);

    ReadCtrlBiaoDing();
    ServeReadBack(*link, [](int start, int count, int) { return HeldReply(start, count); });
    EXPECT_FALSE(LinkRuntime.ReadBackUnconfirmed);
    EXPECT_TRUE(link->TM_after().isActive());
    EXPECT_EQ(said.size(), 1);
    link->TM_after().stop();
}

TEST_F(LinkHome, PostConnectChecksWaitWhileOffline)
{
    ControllerLink link(std::make_unique<FakeHidBackend>());
    LinkStatus.LinkType = 1;
    LinkStatus.ComIdx = QStringLiteral("/nonexistent/tty");
    int checks = 0;
    link.SetPostConnectCheck([&] { ++checks; });
    // Silent controller: the label goes offline after 51 ticks.
    for (int i = 0; i < 52; ++i)
        link.Tm_com1Timer();
    ASSERT_EQ(link.LinkLabel(), ControllerLink::OfflineText);
    link.TM_after().start(1000);
    link.TM_afterTimer();
    EXPECT_EQ(checks, 0);
    EXPECT_FALSE(PostConnectDone);
    EXPECT_TRUE(link.TM_after().isActive());
    link.TM_after().stop();
}

TEST_F(LinkHome, A686ReplyWithoutReadBackOutstandingStartsNothing)
{
    ControllerLink link(std::make_unique<FakeHidBackend>());
    LinkStatus.LinkType = 1;
    LinkRuntime.CalibWait = 0;
    CommandQueue = QStringList{BuildReadRegsFrame(686, 2)};
    link.Tm_com1Timer();
    link.ReceiveChunk(ReadReply({1.0f}));
    EXPECT_FALSE(link.TM_after().isActive());
}

} // namespace
