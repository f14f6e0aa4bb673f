// The control commands: which frames they queue for each control kind and variant,
// when a hold starts and how often it repeats, and which stop fits the running step.
#include "link_state_fixture.h"

#include <cstring>
#include <limits>

#include "main/link/commands.h"
#include "main/link/regimage.h"

namespace {

// One float written to one register. Equality is exact, with no rounding allowance, so it suits
// register codes and values a float holds exactly; computed rates need a float comparison instead.
struct Write {
    int reg;
    float value;
    bool operator==(const Write& o) const { return reg == o.reg && value == o.value; }
};
// GoogleTest picks this up to print a Write, alone or inside a vector, as 28:=101 instead of as
// raw bytes.
std::ostream& operator<<(std::ostream& os, const Write& w)
{
    return os << w.reg << ":=" << w.value;
}

// Decodes the queued write frames here, independently of the program's decoder.
std::vector<Write> QueuedWrites()
{
    std::vector<Write> out;
    for (const QString& text : CommandQueue) {
        const QByteArray b = QByteArray::fromHex(CompactFrameText(text).toLatin1());
        // A float write is 13 bytes: address, function 16, two for the register, two for the
        // register count, a byte count, four of data and two of CRC. Anything else becomes
        // register -1, which no expected list contains, so a stray frame fails the comparison
        // instead of vanishing. The size is tested first because b[1] needs at least two bytes.
        if (b.size() != 13 || quint8(b[1]) != 16) {
            out.push_back({-1, 0});
            continue;
        }
        // The data come high byte first: 42 CA 00 00 is 101. Without the quint8 casts a byte of
        // 0x80 or more could be sign-extended and overwrite the bits above it.
        const quint32 bits = (quint32(quint8(b[7])) << 24) | (quint32(quint8(b[8])) << 16)
                             | (quint32(quint8(b[9])) << 8) | quint32(quint8(b[10]));
        float v;
        std::memcpy(&v, &bits, 4);
        out.push_back({(quint8(b[2]) << 8) | quint8(b[3]), v});
    }
    return out;
}

// Step settings a test can change between calls. Steps count from 1, so step 1 reads kinds[0], and
// a step outside 1 to 3 gives -1, meaning no control kind.
class FakeSteps : public StepSettingsSource {
public:
    bool UsesExtensometer() const override { return usesExtn; }
    int StepControlKind(int step) const override { return step >= 1 && step <= 3 ? kinds[step - 1] : -1; }
    bool usesExtn = false;
    int kinds[3] = {-1, -1, -1};
};

class CommandsTest : public LinkStateTest {
protected:
    void SetUp() override
    {
        LinkStateTest::SetUp();
        SetStepSettingsSource(&steps);
    }
    void TearDown() override
    {
        // The registered pointer refers to a member of this fixture, so it has to be withdrawn
        // before the fixture is destroyed.
        SetStepSettingsSource(nullptr);
        LinkStateTest::TearDown();
    }
    int Count107() const
    {
        int n = 0;
        for (const Write& w : QueuedWrites())
            n += (w == Write{28, 107});
        return n;
    }
    FakeSteps steps;
};

TEST_F(CommandsTest, RateCommandsQueueTheRateThenTheCommand)
{
    // The expected code is the variant plus 100 for force and stress, 200 for displacement and 300
    // for the extensometer. A variant without a command for its kind, such as force with 2 or
    // displacement with 7, still queues the rate. Conversions: 10 MPa/s on an area of 78.5 is 10 *
    // 78.5 / 1000 = 0.785 kN/s; 12 mm/min is 12 / 60 = 0.2 mm/s; a strain rate of 0.00025 gives
    // 0.05 over the parallel length 200 and 0.025 over the Le1 of 100.
    struct Case {
        const char* kind;
        int variant;
        float rate;
        float area, parallel, le1;
        bool usesExtn;
        int extnState;
        bool result;
        std::vector<Write> writes;
    } cases[] = {
        {"力值(kN/s)", 1, 0.5f, 0, 0, 0, false, 0, true, {{52, 0.5f}, {28, 101}}},
        {"力值(kN/s)", 7, 2, 0, 0, 0, false, 0, true, {{52, 2}, {28, 107}}},
        {"力值(kN/s)", 34, 2, 0, 0, 0, false, 0, true, {{52, 2}, {28, 134}}},
        {"力值(kN/s)", 2, 1, 0, 0, 0, false, 0, true, {{52, 1}}},
        {"应力(MPa/s)", 1, 10, 78.5f, 0, 0, false, 0, true, {{52, 0.785f}, {28, 101}}},
        {"应力(MPa/s)", 4, 10, 314, 0, 0, false, 0, true, {{52, 3.14f}, {28, 104}}},
        {"位移(mm/min)", 4, 12, 0, 0, 0, false, 0, true, {{54, 0.2f}, {28, 204}}},
        {"位移(mm/min)", 7, 12, 0, 0, 0, false, 0, true, {{54, 0.2f}}},
        {"引伸计(mm/min)", 1, 3, 0, 0, 0, true, 1, true, {{58, 0.05f}, {28, 301}}},
        {"引伸计(mm/min)", 34, 3, 0, 0, 0, true, 1, true, {{58, 0.05f}}},
        // A strain rate runs on the extensometer only while one is mounted.
        {"应变(/s)", 1, 0.00025f, 0, 200, 100, false, 1, true, {{54, 0.05f}, {28, 201}}},
        {"应变(/s)", 4, 0.00025f, 0, 200, 100, true, 1, true, {{58, 0.025f}, {28, 304}}},
        {"应变(/s)", 1, 0.00025f, 0, 200, 100, true, 3, true, {{54, 0.05f}, {28, 201}}},
        // Every word in the text queues its own pair.
        {"力值/位移", 1, 6, 0, 0, 0, false, 0, true, {{52, 6}, {28, 101}, {54, 0.1f}, {28, 201}}},
        {"", 1, 1, 0, 0, 0, false, 0, false, {}},
        {"   ", 1, 1, 0, 0, 0, false, 0, false, {}},
        {"扭矩(N·m/s)", 1, 1, 0, 0, 0, false, 0, false, {}},
    };
    for (const auto& c : cases) {
        // The cases share one fixture, so the queue is emptied and each input set again; otherwise
        // a case would see its predecessor's frames.
        CommandQueue.clear();
        CurSeries.area = c.area;
        CurSeries.parallel = c.parallel;
        CurSeries.Le1 = c.le1;
        steps.usesExtn = c.usesExtn;
        ExtnState = c.extnState;
        EXPECT_EQ(SendRateCommand(QString::fromUtf8(c.kind), c.variant, c.rate), c.result) << c.kind << c.variant;
        const std::vector<Write> got = QueuedWrites();
        // The sizes must agree before the loop below indexes c.writes. A mismatch ends the whole
        // test, so later cases do not run.
        ASSERT_EQ(got.size(), c.writes.size()) << c.kind << c.variant;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].reg, c.writes[i].reg) << c.kind << c.variant << " #" << i;
            // Rates come out of float arithmetic and may differ in the last bits, hence the
            // tolerant comparison; the register must match exactly.
            EXPECT_FLOAT_EQ(got[i].value, c.writes[i].value) << c.kind << c.variant << " #" << i;
        }
    }
}

// Whatever asks for a rate (an edit, the remote-control record, a cross-section or
// length gone wrong), one that no machine runs at reaches the controller neither as a
// rate nor as the command that would start control at it. A rate at the bound, and a
// negative one of the cycles' unloading, still go.
TEST_F(CommandsTest, RatesNoMachineRunsAtAreNotSent)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The bound applies to the converted rate: 601 mm/min is just over 10 mm/s and is dropped,
    // while 600 is exactly 10 and goes. Each word in the text is judged separately, so 1000 for
    // force and displacement together keeps the force pair and drops the displacement pair, whose
    // rate would be about 16.7 mm/s.
    struct Case {
        const char* kind;
        int variant;
        float rate;
        float area, parallel;
        std::vector<Write> writes;
    } cases[] = {
        // The fault as seen: 3.4e38 mm/min became 5.67e36 mm/s.
        {"位移(mm/min)", 1, 3.4e38f, 0, 0, {}},
        {"位移(mm/min)", 4, inf, 0, 0, {}},
        {"引伸计(mm/min)", 1, nan, 0, 0, {}},
        {"引伸计(mm/min)", 1, 601, 0, 0, {}},
        {"力值(kN/s)", 1, 2001, 0, 0, {}},
        {"力值(kN/s)", 4, -1e30f, 0, 0, {}},
        // Each within bounds, together 1,350,000 kN/s and 200 mm/s.
        {"应力(MPa/s)", 1, 1500, 900000, 0, {}},
        {"应变(/s)", 1, 1, 0, 200, {}},
        {"位移(mm/min)", 1, 600, 0, 0, {{54, 10}, {28, 201}}},
        {"力值(kN/s)", 4, -2000, 0, 0, {{52, -2000}, {28, 104}}},
        {"力值/位移", 1, 1000, 0, 0, {{52, 1000}, {28, 101}}},
    };
    for (const auto& c : cases) {
        CommandQueue.clear();
        CurSeries.area = c.area;
        CurSeries.parallel = c.parallel;
        // A dropped rate still returns true, because the kind was recognised. Only the queue shows
        // that nothing was sent.
        EXPECT_TRUE(SendRateCommand(QString::fromUtf8(c.kind), c.variant, c.rate)) << c.kind << " " << c.rate;
        EXPECT_EQ(QueuedWrites(), c.writes) << c.kind << " " << c.rate;
    }
}

TEST_F(CommandsTest, RateFramesAreTheDocumentedBytesAndAreLogged)
{
    EXPECT_TRUE(SendRateCommand(QStringLiteral("力值(kN/s)"), 1, 0.5f));
    // Register 0x34 is 52 and 3F 00 00 00 is 0.5; register 0x1C is 28 and 42 CA 00 00 is 101. The
    // last two bytes are the CRC.
    EXPECT_EQ(QueuedFrames(), (QStringList{Hex("01 10 00 34 00 02 04 3F 00 00 00 FD 5C"),
                                           Hex("01 10 00 1C 00 02 04 42 CA 00 00 C6 B0")}));
    EXPECT_TRUE(feedback.log.contains(QStringLiteral("——>力值速率kN/s:--->0.500")));
    // The rate's line may stand anywhere in the log, but the command code has to be the last line.
    EXPECT_EQ(feedback.log.last(), QStringLiteral("——>：101"));

    CommandQueue.clear();
    feedback.log.clear();
    EXPECT_TRUE(SendRateCommand(QStringLiteral("位移(mm/min)"), 4, 12));
    EXPECT_EQ(QueuedFrames(), (QStringList{Hex("01 10 00 36 00 02 04 3E 4C CC CD 28 3B"),
                                           Hex("01 10 00 1C 00 02 04 43 4C 00 00 26 A5")}));
    EXPECT_TRUE(feedback.log.contains(QStringLiteral("——>位移速率mm/s:--->12.000")));
    EXPECT_EQ(feedback.log.last(), QStringLiteral("——>：204"));

    CommandQueue.clear();
    CurSeries.area = 78.5f;
    EXPECT_TRUE(SendRateCommand(QStringLiteral("应力(MPa/s)"), 1, 10));
    EXPECT_EQ(QueuedFrames().first(), Hex("01 10 00 34 00 02 04 3F 48 F5 C3 7A 4B"));
    EXPECT_TRUE(feedback.log.contains(QStringLiteral("——>应力转换为力值速率kN/s:-->10.000")));

    CommandQueue.clear();
    // The fake's usesExtn is false here, yet the frames go to register 58 with code 301: a rate
    // given for the extensometer by name is not rerouted as a strain rate is.
    EXPECT_TRUE(SendRateCommand(QStringLiteral("引伸计(mm/min)"), 1, 12));
    EXPECT_EQ(QueuedFrames(), (QStringList{Hex("01 10 00 3A 00 02 04 3E 4C CC CD 28 6E"),
                                           Hex("01 10 00 1C 00 02 04 43 96 80 00 66 9E")}));
}

TEST_F(CommandsTest, HoldStartsOnlyWhenRegister162Allows)
{
    // The expectations follow the whole part of the register being odd: 21.9 counts as 21 and
    // starts, 51000 does not. The case of -13 matters because in C++ -13 % 2 is -1, so a
    // comparison with 1 would miss it.
    struct Case {
        float gate;
        bool starts;
    } cases[] = {{21, true}, {23, true}, {20, false}, {22, false}, {8500103, true},
                 {51000, false}, {21.9f, true}, {0, false}, {-13, true}};
    for (const Case& c : cases) {
        CommandQueue.clear();
        // A start leaves the flag set, so without this reset a later case that must not start
        // would appear to have started.
        HoldRepeatArmed = false;
        SetRegValue(162, c.gate);
        SendHoldCommand(1);
        EXPECT_EQ(HoldRepeatArmed, c.starts) << c.gate;
        EXPECT_EQ(Count107(), c.starts ? 1 : 0) << c.gate;
    }
}

TEST_F(CommandsTest, HoldRepeatsWhileTheCountLasts)
{
    // With a base of 5, the totals equal 2 plus the whole part of the count: 2 + 5 = 7 in full, 2
    // + 5/2 = 4 and 2 + 5/4 = 3. The divisor counts only below 80 kN, and zero leaves the base
    // undivided.
    struct Case {
        const char* what;
        float loadN;
        float divisor;
        int total;
    } cases[] = {
        {"100 kN: the full base", 100000, 2, 7},
        {"exactly 80 kN", 80000, 2, 7},
        {"below 80 kN, divisor 2", 50000, 2, 4},
        {"below 80 kN, divisor 4", 50000, 4, 3},
        {"divisor 0 repeats in full", 50000, 0, 7},
    };
    // An odd value opens the gate for all the cases; with an even one no hold would start and
    // every total would be 0.
    SetRegValue(162, 21);
    for (const Case& c : cases) {
        CommandQueue.clear();
        HoldRepeatBase = 5;
        LoadRaw = c.loadN;
        SendHoldCommand(c.divisor);
        // The reply parsers call this after every good read reply.
        for (int reply = 0; reply < 20; ++reply)
            ContinueHoldRepeat();
        // The total includes the 107 queued by the start itself. Twenty replies exceed the longest
        // run, so this also shows that the repeats end.
        EXPECT_EQ(Count107(), c.total) << c.what;
        EXPECT_FALSE(HoldRepeatArmed) << c.what;
    }
}

TEST_F(CommandsTest, StopFitsTheRunningStep)
{
    // Step 1 runs on displacement, step 2 on strain, step 3 on the extensometer.
    steps.kinds[0] = KindPosi;
    steps.kinds[1] = KindStrain;
    steps.kinds[2] = KindExtn;
    // Run states 4, 5 and 6 stand for steps 1, 2 and 3, and 7 leads to a step without a kind, so
    // nothing is queued. States 0 and 1 have fixed codes. The strain step stops with 321 while
    // ExtnState is 1 and with 221 at 3, although the fake's usesExtn stays false throughout.
    struct Case {
        int runState;
        int extnState;
        int code; // 0: nothing queued
    } cases[] = {
        {0, 0, 121}, {1, 0, 221}, {4, 1, 221}, {5, 1, 321}, {5, 3, 221},
        {6, 0, 321}, {7, 0, 0},   {-1, 0, 0},
    };
    for (const Case& c : cases) {
        CommandQueue.clear();
        RunState = c.runState;
        ExtnState = c.extnState;
        SendStopCommand();
        const std::vector<Write> got = QueuedWrites();
        if (c.code == 0) {
            EXPECT_TRUE(got.empty()) << c.runState;
        } else {
            ASSERT_EQ(got.size(), 1u) << c.runState;
            EXPECT_EQ(got[0], (Write{28, float(c.code)})) << c.runState;
        }
    }

    struct KindCase {
        int kind;
        int code;
    } kinds[] = {{KindStress, 121}, {KindForce, 121}, {KindPosi, 221}, {KindExtn, 321}, {-1, 0}};
    // Run state 2 also takes its kind from step 1, so changing kinds[0] alone changes the code.
    // Stress and force share 121.
    RunState = 2;
    ExtnState = 0;
    for (const KindCase& k : kinds) {
        CommandQueue.clear();
        steps.kinds[0] = k.kind;
        SendStopCommand();
        EXPECT_EQ(QueuedWrites().size(), k.code ? 1u : 0u) << k.kind;
        if (k.code) {
            EXPECT_EQ(QueuedWrites()[0], (Write{28, float(k.code)})) << k.kind;
        }
    }
}

TEST_F(CommandsTest, WithoutStepSettingsARunningStopQueuesNothing)
{
    SetStepSettingsSource(nullptr);
    RunState = 4;
    SendStopCommand();
    EXPECT_TRUE(CommandQueue.isEmpty());
    // Run state 0 needs no step settings: its stop is 121 (42 F2 00 00) even with no source set.
    RunState = 0;
    SendStopCommand();
    EXPECT_EQ(QueuedFrames(), QStringList{Hex("01 10 00 1C 00 02 04 42 F2 00 00 47 7D")});
}

TEST_F(CommandsTest, ReleasingTheCylinderButtonsSendsNothing)
{
    // The call has to reach the main window's feedback once and leave the line alone.
    ReleaseCylinderButtons();
    EXPECT_EQ(feedback.releases, 1);
    EXPECT_TRUE(CommandQueue.isEmpty());
}

} // namespace
