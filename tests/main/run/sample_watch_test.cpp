// The signs that the sampling missed the course of the test: a tick much later than
// its interval, or a piston that moved between two samples faster than the machine can.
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

TEST(SampleWatch, TravelTable)
{
    // The fastest piston is 600 mm/min, 10 mm/s; half a second is added for jitter:
    // in one tick of 0.1 s of the machine it reaches 6 mm at most.
    struct Case {
        const char* what;
        double scale;
        qint64 realMs; // between the two samples
        double fromMm, toMm;
        bool trips;
    } cases[] = {
        {"a bar stretching at 60 mm/min, one tick at time scale 20", 20, 5, 10.0, 10.1, false},
        {"the fastest return for 0.3 s at real speed", 1, 300, 20.0, 23.0, false},
        {"the run-off after a break read in one tick", 20, 5, 0.19, 89.6, true},
        {"the same with the program's clock stood still (a suspended machine)", 20, 0, 0.19, 89.6, true},
        {"backwards further than the machine goes", 1, 100, 50.0, 30.0, true},
        {"the same run-off over 60 s of the machine: the clock's to catch", 20, 3000, 0.19, 89.6, false},
        {"the channel zeroed", 1, 100, 45.0, 0.02, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleWatch w;
        w.SetScale(c.scale);
        const qint64 t0 = 1000 * kMs;
        EXPECT_FALSE(w.Sample(t0, c.fromMm)) << "nothing to compare the first sample with";
        const std::optional<SampleGap> gap = w.Sample(t0 + c.realMs * kMs, c.toMm);
        ASSERT_EQ(gap.has_value(), c.trips);
        if (gap) {
            EXPECT_EQ(gap->kind, SampleGap::Kind::Travel);
            EXPECT_EQ(gap->Text(), QStringLiteral("两个采样之间位移由%1 mm跳到%2 mm")
                                       .arg(c.fromMm, 0, 'f', 2)
                                       .arg(c.toMm, 0, 'f', 2));
        }
    }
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
        EXPECT_FALSE(w.Sample(zeroed - 100 * kMs, 32.2, zeroed));
        EXPECT_FALSE(w.Sample(zeroed - 50 * kMs, 0.0, zeroed)) << "the zero set here";
        if (c.zeroBackMs)
            EXPECT_FALSE(w.Sample(zeroed + c.zeroBackMs * kMs, 0.01, zeroed));
        EXPECT_EQ(w.Sample(zeroed + c.afterZeroMs * kMs, 32.29, zeroed).has_value(), c.trips);
    }
}

TEST(SampleWatch, ARestartComparesNothingBeforeIt)
{
    // A pause of the run's own (a hold, the target-load pause) stops the sampling and
    // starts it again: its length and what the piston did meanwhile are no gap.
    SampleWatch w;
    w.TickEnded(0);
    EXPECT_TRUE(w.Sample(0, 1.0) == std::nullopt);
    w.Restart();
    EXPECT_FALSE(w.TickBegins(30'000 * kMs, 5 * kMs));
    EXPECT_FALSE(w.Sample(30'000 * kMs, 80.0));
    // After the restart the watch is on again.
    w.TickEnded(30'001 * kMs);
    EXPECT_TRUE(w.TickBegins(34'000 * kMs, 5 * kMs));
    EXPECT_TRUE(w.Sample(30'002 * kMs, 1.0) == std::nullopt) << "landing at the zero: zeroed";
    EXPECT_TRUE(w.Sample(30'003 * kMs, 40.0));
}

} // namespace
