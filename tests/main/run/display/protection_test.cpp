// Which protection code stops the specimen, and the capacity check's boundaries.
#include <gtest/gtest.h>

#include "main/run/protection.h"

namespace {

// One row pairs the controller state given to ProtectionFor with the stop expected from it. The
// loop below builds a ProtectionContext from the row, asks for the stop and compares presence,
// text and the extensometer flag. A second table does the same for OverCapacity.
struct Case {
    // Fractional on purpose in two rows: 101.4 and 100.6 both round to code 101, while -68 keeps
    // its sign and matches nothing.
    Single reg32;
    int manual, runState, calib;
    bool exten;
    // Extensometer codes 70, 86, 102 and 118 stop here only with exten true and phase 1; phases 0,
    // 2 and 3 give no stop.
    int extPhase;
    Single loadCode;
    const char* message; // nullptr: no stop
    // Compared only when a stop is expected, so its value in a nullptr row has no effect.
    bool removesExtn;
};

} // namespace

TEST(Protection, CodesActOnlyWhenTheirConditionHolds)
{
    const Case cases[] = {
        {68, 0, 4, 0, false, -1, 0, "力值速率超限！", false},
        {68, 0, 6, 0, false, -1, 0, nullptr, false},          // step 3 runs
        {68, 1, 4, 0, false, -1, 0, nullptr, false},          // manual mode
        {68, 0, 4, 1, false, -1, 0, "力值速率超限！", false},  // load calibration
        {68, 0, 4, 2, false, -1, 0, nullptr, false},
        {69, 0, 6, 2, false, -1, 0, "位移速率超限！", false},
        {69, 0, 4, 1, false, -1, 0, nullptr, false},
        {69, 2, 4, 0, false, -1, 0, nullptr, false},
        {70, 0, 4, 0, true, 1, 0, "引伸计速率超限！", true},
        {70, 0, 4, 0, true, 3, 0, nullptr, false},
        {70, 0, 4, 0, false, 1, 0, nullptr, false},
        {84, 1, 0, 0, false, -1, 0, "力值AD值超限！", false},
        {84, 0, 0, 1, false, -1, 0, nullptr, false},
        {85, 0, 0, 0, false, -1, 0, "位移AD值超限！", false},
        {86, 0, 4, 0, true, 1, 0, "引伸计AD值超限！", true},
        {86, 0, 4, 2, true, 1, 0, nullptr, false},
        {101, 0, 0, 0, false, -1, 0, "位移最大值超限！", false},
        {101, 0, 0, 2, false, -1, 0, nullptr, false},
        {102, 0, 5, 0, true, 1, 0, "引伸计最大值超限！", true},
        {102, 0, 5, 0, true, 0, 0, nullptr, false},            // not mounted
        {116, 0, 4, 2, false, -1, 5000, "力值传感器死锁！", false},
        {116, 0, 4, 0, false, -1, 1234567, nullptr, false},
        {118, 1, 4, 2, true, 1, 0, "引伸计传感器死锁！", true},
        {118, 0, 4, 0, true, 2, 0, nullptr, false},
        {101.4f, 0, 0, 0, false, -1, 0, "位移最大值超限！", false}, // rounded to its code
        {100.6f, 0, 0, 0, false, -1, 0, "位移最大值超限！", false},
        {7, 0, 4, 0, true, 1, 0, nullptr, false},               // unknown code
        {0, 0, 4, 0, true, 1, 0, nullptr, false},
        {-68, 0, 4, 0, true, 1, 0, nullptr, false},
    };
    for (const Case& c : cases) {
        // Filled by position: most members are plain ints, so a changed member order would still
        // compile and test the wrong state.
        ProtectionContext ctx{c.manual, c.runState, c.calib, c.exten, c.extPhase, c.loadCode};
        const auto stop = ProtectionFor(c.reg32, ctx);
        SCOPED_TRACE(testing::Message() << "code " << c.reg32 << " run " << c.runState << " calib " << c.calib);
        if (!c.message) {
            EXPECT_FALSE(stop.has_value());
            continue;
        }
        // ASSERT, not EXPECT, because the next lines dereference the result, which must hold a
        // value.
        ASSERT_TRUE(stop.has_value());
        EXPECT_EQ(stop->message, QString::fromUtf8(c.message));
        EXPECT_EQ(stop->removesExtensometer, c.removesExtn);
    }
}

TEST(Protection, CapacityStopsOnlyAboveAKnownCapacityWhileArmed)
{
    struct C {
        // Load is in N and capacity in kN: 100 kN is 100000 N, so 100001 stops and 100000 does
        // not.
        Single loadN, capKN;
        bool armed;
        int calib;
        bool stops;
    } cases[] = {
        {100001, 100, true, 0, true}, {100000, 100, true, 0, false}, // exactly the capacity
        {500000, 0, true, 0, false},                                 // capacity not read yet
        {500000, 100, false, 0, false},                              // disarmed after a stop
        {500000, 100, true, 1, false},                               // calibration run
    };
    for (const C& c : cases)
        EXPECT_EQ(OverCapacity(c.loadN, c.capKN, c.armed, c.calib), c.stops) << c.loadN << " " << c.capKN;
}
