// When the controller's silence is a gap in the samples: sampling ticks at the pace of
// the run against the link's tick, in real time; a program held up is no silence of
// the controller's.
#include <gtest/gtest.h>

#include "main/run/data_silence.h"

namespace {

constexpr qint64 kMs = 1'000'000;
using Kind = DataSilence::Change::Kind;

TEST(DataSilence, WhenASilenceIsAGap)
{
    // `ticks` sampling ticks of `samplingMs` each without a reply (the last of them
    // `lateMs` late: the program was held up), then a reply.
    struct Case {
        const char* what;
        int samplingMs, linkMs, ticks, lateMs;
        bool gap;
    } cases[] = {
        {"pace 1, link 100 ms: 0.9 s", 100, 100, 9, 0, false},
        {"pace 1, link 100 ms: 1 s", 100, 100, 10, 0, true},
        {"pace 10, link 100 ms: a step's commands in four polls", 10, 100, 39, 0, false},
        {"pace 10, link 100 ms: 0.9 s", 10, 100, 90, 0, false},
        {"pace 10, link 100 ms: 1 s", 10, 100, 100, 0, true},
        {"pace 10, link 10 ms: 0.1 s", 10, 10, 10, 0, true},
        {"pace 10, link 20 ms: 0.15 s", 10, 20, 15, 0, false},
        {"pace 1, link 500 ms: 2 s", 100, 500, 20, 0, false},
        {"pace 10, link 100 ms: the program held 0.8 s, 1 s in all", 10, 100, 21, 800, false},
        {"pace 10, link 100 ms: the program held 0.8 s, 1.6 s in all", 10, 100, 81, 800, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataSilence s;
        qint64 now = 1000 * kMs;
        s.Restart(now);
        int began = 0;
        for (int i = 1; i <= c.ticks; ++i) {
            now += (c.samplingMs + (i == c.ticks ? c.lateMs : 0)) * kMs;
            began += s.Tick(now, false, c.samplingMs, c.linkMs).kind == Kind::Began;
        }
        EXPECT_EQ(began, c.gap ? 1 : 0);
        now += c.samplingMs * kMs;
        const DataSilence::Change back = s.Tick(now, true, c.samplingMs, c.linkMs);
        EXPECT_EQ(back.kind, c.gap ? Kind::Ended : Kind::None);
        if (c.gap) {
            EXPECT_DOUBLE_EQ(back.seconds, double((c.ticks + 1) * c.samplingMs + c.lateMs) / 1000)
                << "the time from reply to reply";
        }
    }
}

TEST(DataSilence, AToldGapIsOverAfterFiveSecondsOfASoundLinkOrAtANewSpecimen)
{
    DataSilence s;
    qint64 now = 1000 * kMs;
    s.Restart(now);
    auto silent = [&](int ms) {
        for (int t = 0; t < ms; t += 100)
            if (s.Tick(now += 100 * kMs, false, 100, 100).kind != Kind::None)
                return true;
        return false;
    };
    ASSERT_TRUE(silent(1500));
    EXPECT_EQ(s.Tick(now += 100 * kMs, true, 100, 100).kind, Kind::Ended);
    // A short silence in the sound link changes nothing.
    for (int i = 0; i < 49; ++i)
        ASSERT_EQ(s.Tick(now += 100 * kMs, i % 7 != 3, 100, 100).kind, Kind::None) << i;
    EXPECT_EQ(s.Tick(now += 100 * kMs, true, 100, 100).kind, Kind::Over);
    EXPECT_EQ(s.Tick(now += 100 * kMs, true, 100, 100).kind, Kind::None) << "once";

    // A gap going on when the sampling pauses is over five seconds into the next.
    ASSERT_TRUE(silent(1500));
    s.Restart(now += 3000 * kMs);
    for (int i = 0; i < 49; ++i)
        ASSERT_EQ(s.Tick(now += 100 * kMs, true, 100, 100).kind, Kind::None) << i;
    EXPECT_EQ(s.Tick(now += 100 * kMs, true, 100, 100).kind, Kind::Over);

    // A new specimen tells nothing of a gap of the one before.
    ASSERT_TRUE(silent(1500));
    s.Forget();
    s.Restart(now);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(s.Tick(now += 100 * kMs, true, 100, 100).kind, Kind::None) << i;
}

} // namespace
