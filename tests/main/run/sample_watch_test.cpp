// The signs that the sampling missed the course of the test: a tick much later than
// its interval, or a piston that moved between two samples faster than the machine can
// (and was still there at the next); a wild reading that came back is dropped; holes
// in the controller's replies and the points at their edges.
#include <gtest/gtest.h>

#include "main/run/sample_watch.h"

namespace {

constexpr qint64 kMs = 1'000'000;

TEST(SampleWatch, LateTickTable)
{
    // Idle: from the end of one tick to the beginning of the next, real time.
    struct Case {
        const char* what;
        qint64 intervalMs, idleMs;
        bool trips;
    } cases[] = {
        {"the tick at time scale 20", 5, 5, false},
        {"a loaded computer starves the program", 5, 600, false},
        {"starved almost 2 s at real speed", 100, 2000, false},
        {"held 3 s at time scale 20 (SIGSTOP)", 5, 3000, true},
        {"held 3 s at real speed", 100, 3000, true},
        {"a tick of its own long interval is on time", 60000, 60010, false},
        {"and late by seconds beyond it", 60000, 63000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleWatch w;
        const qint64 t0 = 1000 * kMs;
        w.TickEnded(t0);
        const std::optional<SampleGap> gap = w.TickBegins(t0 + c.idleMs * kMs, c.intervalMs * kMs);
        ASSERT_EQ(gap.has_value(), c.trips);
        if (gap) {
            EXPECT_EQ(gap->kind, SampleGap::Kind::Clock);
            EXPECT_DOUBLE_EQ(gap->seconds, double(c.idleMs) / 1000);
        }
    }
}

using Act = SampleWatch::Verdict::Act;

TEST(SampleWatch, TravelTable)
{
    // The fastest piston is 600 mm/min, 10 mm/s; half a second is added for jitter:
    // in one tick of 0.1 s of the machine it reaches 6 mm at most. A jump beyond that
    // is held; the reading after it, one tick later still where the jump went, says
    // the machine went there.
    struct Case {
        const char* what;
        double scale;
        qint64 realMs; // between the two samples (and again to the confirming one)
        double fromMm, toMm;
        bool trips;
    } cases[] = {
        {"a bar stretching at 60 mm/min, one tick at time scale 20", 20, 5, 10.0, 10.1, false},
        {"the fastest return for 0.3 s at real speed", 1, 300, 20.0, 23.0, false},
        {"the run-off after a break read in one tick", 20, 5, 0.19, 89.6, true},
        {"the same with the program's clock stood still (a paused virtual machine)", 20, 0, 0.19, 89.6, true},
        {"backwards further than the machine goes", 1, 100, 50.0, 30.0, true},
        {"the same run-off over 60 s of the machine: the clock's to catch", 20, 3000, 0.19, 89.6, false},
        {"the channel zeroed", 1, 100, 45.0, 0.02, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleWatch w;
        w.SetScale(c.scale);
        const qint64 t0 = 1000 * kMs;
        EXPECT_EQ(w.Sample(t0, c.fromMm).act, Act::Take) << "nothing to compare the first sample with";
        const SampleWatch::Verdict jump = w.Sample(t0 + c.realMs * kMs, c.toMm);
        EXPECT_FALSE(jump.gap);
        ASSERT_EQ(jump.act, c.trips ? Act::Hold : Act::Take);
        if (!c.trips)
            continue;
        const SampleWatch::Verdict confirmed = w.Sample(t0 + 2 * c.realMs * kMs, c.toMm + 0.01);
        ASSERT_EQ(confirmed.act, Act::Missed);
        ASSERT_TRUE(confirmed.gap);
        EXPECT_EQ(confirmed.gap->kind, SampleGap::Kind::Travel);
        EXPECT_EQ(confirmed.gap->Text(), QStringLiteral("两个采样之间位移由%1 mm跳到%2 mm")
                                             .arg(c.fromMm, 0, 'f', 2)
                                             .arg(c.toMm, 0, 'f', 2));
    }
}

TEST(SampleWatch, AWildReadingIsDroppedWhenTheNextComesBack)
{
    // A bar at 20 mm/min (0.033 mm per tick at real speed) whose position sensor reads
    // one wild value. What the reading after the wild one says of it.
    struct Case {
        const char* what;
        double wildMm;
        double nextMm;     // 0.1 s after the wild one
        Act next;
        bool dropped;
    } cases[] = {
        {"back where the bar is", 95.0, 12.07, Act::Take, true},
        {"back, below the bar", -40.0, 12.07, Act::Take, true},
        {"back within the machine's reach of the last taken", 95.0, 17.0, Act::Take, true},
        {"still there: the machine went there", 95.0, 95.02, Act::Missed, false},
        {"neither there nor back: not where the machine can be", 95.0, 50.0, Act::Missed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleWatch w;
        const qint64 t0 = 1000 * kMs;
        EXPECT_EQ(w.Sample(t0, 12.0).act, Act::Take);
        EXPECT_EQ(w.Sample(t0 + 100 * kMs, 12.03).act, Act::Take);
        EXPECT_EQ(w.Sample(t0 + 200 * kMs, c.wildMm).act, Act::Hold);
        const SampleWatch::Verdict v = w.Sample(t0 + 300 * kMs, c.nextMm);
        EXPECT_EQ(v.act, c.next);
        EXPECT_EQ(v.gap.has_value(), c.next == Act::Missed);
        ASSERT_EQ(v.droppedMm.has_value(), c.dropped);
        if (c.dropped) {
            EXPECT_DOUBLE_EQ(*v.droppedMm, c.wildMm);
            // The run goes on from the reading taken: a second wild reading is held again.
            EXPECT_EQ(w.Sample(t0 + 400 * kMs, c.nextMm + 0.03).act, Act::Take);
            EXPECT_EQ(w.Sample(t0 + 500 * kMs, c.wildMm).act, Act::Hold);
        }
    }
}

TEST(SampleWatch, HolesInTheRepliesTable)
{
    // Ticks taking one point each from DataNo 10 on; the tick of the gap and what it
    // took. At the link's tick of a new installation (100 ms), one or two late replies
    // of a loaded computer leave gaps of two or three ticks; more than four ticks is a
    // hole, half a second held at a result among them. A tick shorter than the
    // sampling's 100 ms counts as 100 ms; a longer one (a slow serial line) lets
    // replies come as far apart as four of its own.
    struct Case {
        const char* what;
        int tickMs;
        qint64 gapMs;
        int pointsOfTheTick; // points the tick after the gap stored
        bool hole;
        int first, last;
    } cases[] = {
        {"the link's own pace", 100, 100, 1, false, 0, 0},
        {"one late reply", 100, 200, 1, false, 0, 0},
        {"two late replies", 100, 300, 1, false, 0, 0},
        {"four ticks", 100, 400, 1, false, 0, 0},
        {"a little over four ticks", 100, 401, 1, true, 10, 11},
        {"held 0.5 s", 100, 560, 1, true, 10, 11},
        {"held 1.5 s, the peak between the ticks taken first", 100, 1500, 2, true, 10, 12},
        {"a silent controller, then a tick that stored nothing", 100, 1800, 0, true, 10, 10},
        {"a 20 ms link, the program's own pause", 20, 250, 1, false, 0, 0},
        {"a 20 ms link, held 0.5 s", 20, 520, 1, true, 10, 11},
        {"a 3 ms link, held 0.5 s", 3, 503, 1, true, 10, 11},
        {"a 250 ms link, one late reply", 250, 600, 1, false, 0, 0},
        {"a 250 ms link, four ticks", 250, 1000, 1, false, 0, 0},
        {"a 250 ms link, five ticks", 250, 1250, 1, true, 10, 11},
        {"no tick set: 100 ms", 0, 450, 1, true, 10, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleWatch w;
        if (c.tickMs != 0)
            w.SetLinkTick(c.tickMs);
        w.TickSamples(10 * kMs, 10);
        w.TickSampled(11);
        w.TickSamples(c.gapMs * kMs, 11);
        w.TickSampled(11 + c.pointsOfTheTick);
        w.TickSamples(10 * kMs, 11 + c.pointsOfTheTick);
        w.TickSampled(12 + c.pointsOfTheTick);
        const std::vector<SampleHole> holes = w.Holes(12 + c.pointsOfTheTick);
        ASSERT_EQ(holes.size(), c.hole ? 1u : 0u);
        if (!c.hole)
            continue;
        EXPECT_DOUBLE_EQ(holes[0].seconds, double(c.gapMs) / 1000);
        EXPECT_EQ(holes[0].first, c.first);
        EXPECT_EQ(holes[0].last, c.last);
        EXPECT_FALSE(holes[0].atEnd);
        EXPECT_TRUE(holes[0].Touches(c.last, c.last + 5));
        EXPECT_FALSE(holes[0].Touches(c.last + 1, c.last + 5));
        EXPECT_FALSE(holes[0].Touches(0, c.first - 1));
    }
}

// A value read at the first sample at or past a set load: the crossing lies between
// that sample and the one before, and it was not measured only where a hole may lie
// between those two (the hole of the tick that takes the sample). A crossing between
// two samples taken after a hole was measured: the constant-load test held 0.5 s at
// 99.2 kN of its 100 kN, which read 99.97 kN after the silence and 100.07 kN a tick
// later. The crossings are kept for the end of the specimen and forgotten with its holes.
TEST(SampleWatch, AValueReadAtACrossingIsJudgedByTheHoleItMayLieIn)
{
    SampleWatch w;
    w.TickSamples(100 * kMs, 10);
    w.TickSampled(11);
    EXPECT_FALSE(w.ReadAtCrossing(QStringLiteral("位移值1"), 11)) << "replies a tick apart";
    w.TickSamples(1500 * kMs, 11);
    const std::optional<SampleHole> at = w.ReadAtCrossing(QStringLiteral("位移值2"), 11);
    ASSERT_TRUE(at) << "read at the first sample after a silence";
    EXPECT_DOUBLE_EQ(at->seconds, 1.5);
    w.TickSampled(12);
    w.TickSamples(100 * kMs, 12);
    EXPECT_FALSE(w.ReadAtCrossing(QStringLiteral("定荷总载荷"), 12))
        << "between the first sample after the hole and the next one";
    w.TickSampled(13);
    // A tick that takes two samples after a hole (a reply with a higher load before the
    // newest): the silence may lie between those two as well.
    w.TickSamples(600 * kMs, 13);
    w.TickSampled(15);
    w.TickSamples(100 * kMs, 15);
    EXPECT_FALSE(w.ReadAtCrossing(QStringLiteral("残留变形"), 15)) << "two measured samples beside it";
    EXPECT_TRUE(w.ReadAtCrossing(QStringLiteral("残留变形"), 14)) << "the two samples of the hole's tick";
    ASSERT_EQ(w.Crossings().size(), 5u);
    EXPECT_EQ(w.Crossings()[1].what, QStringLiteral("位移值2"));
    EXPECT_EQ(w.Crossings()[1].point, 11);
    w.ForgetHoles();
    EXPECT_TRUE(w.Crossings().empty());
    EXPECT_TRUE(w.Holes(16).empty());
}

TEST(SampleWatch, AHoleTheSpecimenEndsInIsAtItsEnd)
{
    SampleWatch w;
    w.TickSamples(10 * kMs, 50);
    w.TickSampled(51);
    w.TickSamples(1800 * kMs, 51);
    // The break read in this tick, after one point was stored.
    std::vector<SampleHole> holes = w.Holes(52);
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_TRUE(holes[0].atEnd);
    EXPECT_EQ(holes[0].first, 50);
    EXPECT_EQ(holes[0].last, 51);
    w.TickSampled(52);
    EXPECT_FALSE(w.Holes(52)[0].atEnd) << "a later end is not read at it";
    // A pause of the run's own keeps the specimen's holes; a new specimen has none.
    w.Restart();
    EXPECT_EQ(w.Holes(52).size(), 1u);
    w.ForgetHoles();
    EXPECT_TRUE(w.Holes(1).empty());
    const SampleGap gap{SampleGap::Kind::Hole, 1.5, 0, 0, QStringLiteral("上屈服力")};
    EXPECT_EQ(gap.Text(), QStringLiteral("上屈服力处采样中断约1.5秒"));
}

TEST(SampleWatch, AZeroingIsNoMovement)
{
    // The program sets the channel to zero at once and asks the controller to; replies
    // sent before the controller took it still read the old 32.29 mm.
    const qint64 zeroed = 1000 * kMs;
    struct Case {
        const char* what;
        qint64 zeroBackMs;  // after the zeroing, when a reply reads the zero (0: none)
        qint64 afterZeroMs; // then the reply of 32.29 mm
        bool trips;
    } cases[] = {
        {"a reply still on its way", 0, 40, false},
        {"the last moment it may take", 0, 999, false},
        {"long after the zeroing", 0, 1500, true},
        {"long after, the controller's zero read before", 20, 1500, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleWatch w;
        EXPECT_EQ(w.Sample(zeroed - 100 * kMs, 32.2, zeroed).act, Act::Take);
        EXPECT_EQ(w.Sample(zeroed - 50 * kMs, 0.0, zeroed).act, Act::Take) << "the zero set here";
        if (c.zeroBackMs)
            EXPECT_EQ(w.Sample(zeroed + c.zeroBackMs * kMs, 0.01, zeroed).act, Act::Take);
        EXPECT_EQ(w.Sample(zeroed + c.afterZeroMs * kMs, 32.29, zeroed).act, c.trips ? Act::Hold : Act::Take);
    }
}

TEST(SampleWatch, ARestartComparesNothingBeforeIt)
{
    // A pause of the run's own (a hold, the target-load pause) stops the sampling and
    // starts it again: its length and what the piston did meanwhile are no gap.
    SampleWatch w;
    w.TickEnded(0);
    EXPECT_EQ(w.Sample(0, 1.0).act, Act::Take);
    w.Restart();
    EXPECT_FALSE(w.TickBegins(30'000 * kMs, 5 * kMs));
    EXPECT_EQ(w.Sample(30'000 * kMs, 80.0).act, Act::Take);
    // After the restart the watch is on again.
    w.TickEnded(30'001 * kMs);
    EXPECT_TRUE(w.TickBegins(34'000 * kMs, 5 * kMs));
    EXPECT_EQ(w.Sample(30'002 * kMs, 1.0).act, Act::Take) << "landing at the zero: zeroed";
    EXPECT_EQ(w.Sample(30'003 * kMs, 40.0).act, Act::Hold);
    w.Restart();
    EXPECT_EQ(w.Sample(30'004 * kMs, 40.0).act, Act::Take) << "a reading held at a pause is dropped with it";
}

} // namespace
