// What a good read reply sets going besides RegImage: the converted and filtered
// load, the repetition of an armed hold, and the start of the post-connect checks
// after the read-back.
#include "link_test_support.h"

#include "main/link/calib.h"
#include "main/link/commands.h"
#include "main/link/protocol.h"
#include "main/link/regimage.h"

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

TEST_F(LinkHome, ReplyTo686AfterReadBackStartsThePostConnectChecksOnceOnline)
{
    ControllerLink link(std::make_unique<FakeHidBackend>());
    link.setTimings({1000, 20, 0});
    LinkStatus.LinkType = 1;
    int checks = 0;
    link.SetPostConnectCheck([&] { ++checks; });
    ReadCtrlBiaoDing();
    ASSERT_EQ(LinkRuntime.CalibWait, 2);
    CommandQueue = QStringList{BuildReadRegsFrame(686, 2)};
    link.Tm_com1Timer();
    link.ReceiveChunk(ReadReply({1.0f}));
    EXPECT_FLOAT_EQ(RegValue(686), 1.0f);
    EXPECT_EQ(LinkRuntime.CalibWait, 0);
    EXPECT_TRUE(link.TM_after().isActive());
    EXPECT_EQ(link.TM_after().interval(), 20);
    EXPECT_EQ(LogCount(QStringLiteral(".............tm_after.Open")), 1);

    link.TM_afterTimer();
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(PostConnectDone);
    EXPECT_FALSE(StartupPending);
    EXPECT_FALSE(link.TM_after().isActive());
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
