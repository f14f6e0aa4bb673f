// The machine behind the simulated controller, stepped on its model clock: the
// steel bar and the concrete cube, every kind of control the command register
// offers, and the protections it raises by itself.
#include <gtest/gtest.h>
#include <cmath>

#include "sim/simcalib.h"
#include "sim/simcontroller.h"

namespace xovsim {
namespace {

class MachineTest : public ::testing::Test {
protected:
    // A register write as a Modbus write would make it.
    void Write(int reg, float value)
    {
        sim.Registers().SetFloat(reg, value);
        m().OnWritten(reg, 2);
    }
    void Command(int code) { Write(regs::Command, float(code)); }
    Machine& m() { return sim.GetMachine(); }
    void Install(const char* kind) { m().SetSpecimen(MakeSpecimen(QLatin1String(kind))); }

    SimController sim;
};

// Load curve of a steel bar pulled at a constant displacement rate, sampled
// every 0.1 s as the program does.
struct Curve {
    std::vector<double> load;
    std::vector<double> pos;
};

TEST_F(MachineTest, SteelBarUnderDisplacementControlYieldsHardensAndBreaks)
{
    Install("steel");
    const auto* bar = dynamic_cast<const SteelBar*>(m().GetSpecimen());
    ASSERT_NE(bar, nullptr);
    const double area = bar->Area();
    Write(regs::PosiRateSet, 0.2f);
    Command(201);
    Curve c;
    for (int i = 0; i < 3000 && !m().Broken(); ++i) {
        m().Advance(0.1);
        c.load.push_back(m().Load());
        c.pos.push_back(m().Position());
    }
    ASSERT_TRUE(m().Broken());
    EXPECT_EQ(m().Load(), 0.0);
    EXPECT_NEAR(c.pos.back(), bar->Shape().breakStrain * bar->Shape().freeLength, 0.05);

    // Upper yield: the first peak; then the load drops to the lower yield.
    size_t upper = 1;
    while (upper + 1 < c.load.size() && c.load[upper + 1] >= c.load[upper])
        ++upper;
    EXPECT_NEAR(c.load[upper] / area, bar->Shape().upperYield, 3);
    const size_t plateauEnd = size_t(bar->Shape().plateauEndStrain * bar->Shape().freeLength / 0.02);
    const double lower = *std::min_element(c.load.begin() + upper, c.load.begin() + plateauEnd);
    EXPECT_NEAR(lower / area, bar->Shape().lowerYield, 1);

    // Maximum load at the tensile strength, reached before necking brings it down.
    const auto peak = std::max_element(c.load.begin(), c.load.end());
    EXPECT_NEAR(*peak / area, bar->Shape().tensileStrength, 1);
    EXPECT_NEAR(m().MaxLoad(), *peak, 200);
    const double beforeBreak = c.load[c.load.size() - 2];
    EXPECT_LT(beforeBreak, 0.85 * *peak);
    EXPECT_GT(beforeBreak, 0.75 * *peak);
    // The break is what the program looks for: a load that was high falls to nothing.
    EXPECT_LT(c.load.back(), 1000);

    // Measured rates follow the piston.
    EXPECT_NEAR(sim.Registers().Float(regs::PosiRate), 0.2, 0.01);
}

TEST(MachineNoise, MeasuredChannelsCarrySeededNoiseOfTheSetSize)
{
    // Three machines pull the same bar: one without noise, two with the default noise
    // and the same seed. The model stays the same; only the published codes differ,
    // by at most the set size, and the same seed repeats the same noise.
    SimController clean, a, b;
    clean.GetMachine().SetNoise({0, 0, 0, 1});
    for (SimController* s : {&clean, &a, &b}) {
        s->GetMachine().SetSpecimen(MakeSpecimen(QStringLiteral("steel")));
        s->Registers().SetFloat(regs::PosiRateSet, 0.2f);
        s->GetMachine().OnWritten(regs::PosiRateSet, 2);
        s->Registers().SetFloat(regs::Command, 201);
        s->GetMachine().OnWritten(regs::Command, 2);
    }
    const MeasurementNoise noise = a.GetMachine().Noise();
    ASSERT_GT(noise.load, 0);
    double largest = 0;
    for (int i = 0; i < 200; ++i) {
        for (SimController* s : {&clean, &a, &b})
            s->GetMachine().Advance(0.1);
        ASSERT_EQ(a.GetMachine().Load(), clean.GetMachine().Load());
        const double codeClean = clean.Registers().Float(regs::LoadCode);
        const double codeA = a.Registers().Float(regs::LoadCode);
        EXPECT_EQ(codeA, b.Registers().Float(regs::LoadCode));
        EXPECT_EQ(a.Registers().Float(regs::PosiCode), b.Registers().Float(regs::PosiCode));
        if (clean.GetMachine().Load() > 10000) {
            // The load code is proportional to the load: the code's deviation in N.
            const double deviation = std::fabs(codeA - codeClean) / codeClean * clean.GetMachine().Load();
            EXPECT_LE(deviation, noise.load * 1.001 + 1);
            largest = std::max(largest, deviation);
        }
    }
    EXPECT_GT(largest, noise.load / 2) << "the load code carries noise";
}

TEST_F(MachineTest, SteelBarUnloadsAlongTheElasticLine)
{
    Install("steel");
    Write(regs::PosiRateSet, 1);
    Command(201);
    m().Advance(3); // 3 mm: well past the yield
    const double loaded = m().Load();
    Write(regs::PosiRateSet, -1);
    Command(204);
    m().Advance(0.2);
    const double unloaded = m().Load();
    const auto* bar = dynamic_cast<const SteelBar*>(m().GetSpecimen());
    const double stiffness = bar->Shape().modulus * bar->Area() / bar->Shape().freeLength;
    EXPECT_NEAR(loaded - unloaded, stiffness * 0.2, stiffness * 0.01);
    m().Advance(3); // fully unloaded: a plastic elongation remains, the bar is slack
    EXPECT_EQ(m().Load(), 0.0);
    EXPECT_FALSE(m().Broken());
}

TEST_F(MachineTest, LoadControlRampsHoldsAndStops)
{
    Install("steel");
    Write(regs::LoadRateSet, 5); // kN/s
    Command(101);
    m().Advance(10);
    EXPECT_NEAR(m().Load(), 50000, 1000);
    EXPECT_NEAR(sim.Registers().Float(regs::LoadRate), 5000, 250);
    EXPECT_EQ(sim.Registers().Float(regs::Command), 101.0f);

    // Change of rate keeps the load where it is and goes on at the new rate.
    Write(regs::LoadRateSet, 2);
    Command(104);
    m().Advance(5);
    EXPECT_NEAR(m().Load(), 60000, 1000);

    // The hold keeps the load; repeating it does not move the target.
    Command(107);
    const double held = m().Load();
    for (int i = 0; i < 10; ++i) {
        m().Advance(1);
        Command(107);
    }
    EXPECT_NEAR(m().Load(), held, 200);
    EXPECT_EQ(m().CurrentDrive(), Drive::LoadHold);

    Command(121);
    const double pos = m().Position();
    m().Advance(5);
    EXPECT_EQ(m().Position(), pos);
    EXPECT_EQ(m().CurrentDrive(), Drive::Idle);
}

TEST_F(MachineTest, HoldAtAGivenLoad)
{
    Install("steel");
    Write(regs::HoldLoad, 80); // kN
    Write(regs::LoadRateSet, 10);
    Command(134);
    m().Advance(20);
    EXPECT_NEAR(m().Load(), 80000, 300);
    m().Advance(20);
    EXPECT_NEAR(m().Load(), 80000, 300);
}

TEST_F(MachineTest, ConcreteCubeCrushesNearItsStrength)
{
    Install("cube");
    const auto* cube = dynamic_cast<const CompressionBlock*>(m().GetSpecimen());
    Write(regs::LoadRateSet, 5);
    Command(101);
    for (int i = 0; i < 2000 && !m().Broken(); ++i)
        m().Advance(0.1);
    ASSERT_TRUE(m().Broken());
    EXPECT_NEAR(m().MaxLoad(), cube->MaxForce(), 0.02 * cube->MaxForce());
    EXPECT_EQ(m().Load(), 0.0);
}

TEST_F(MachineTest, ExtensometerControlFollowsItsRate)
{
    Install("steel");
    Write(regs::ExtnInUse, 1);
    Write(regs::ExtnRateSet, 0.01f); // mm/s
    Command(301);
    m().Advance(10);
    EXPECT_NEAR(m().Extension(), 0.1, 0.002);
    EXPECT_NEAR(sim.Registers().Float(regs::ExtnRate), 0.01, 0.001);
    // The extensometer reads from where it was put on.
    Write(regs::ExtnInUse, 0);
    EXPECT_EQ(m().Extension(), 0.0);
    Write(regs::ExtnInUse, 1);
    EXPECT_NEAR(m().Extension(), 0.0, 1e-9);
}

TEST_F(MachineTest, CylinderButtonsAndPositionTargets)
{
    Install("none");
    constexpr double mm = 1 / Machine::kJogSpeed; // seconds of jogging per mm
    struct Step {
        int command;
        double seconds;
        double position; // mm after the step
    } steps[] = {
        {601, 5 * mm, 5},                          // up at the jog speed
        {603, 5, 5},                               // pause
        {602, 2 * mm, 3},                          // down
        {604, 10, 0},                              // return to the bottom and stop
        {601, 2 * mm, 2},
    };
    for (const Step& s : steps) {
        Command(s.command);
        m().Advance(s.seconds);
        EXPECT_NEAR(m().Position(), s.position, 1e-6) << s.command;
    }
    EXPECT_EQ(sim.Registers().Float(regs::Motor), 1.0f);
    Command(604);
    m().Advance(10);
    EXPECT_EQ(m().CurrentDrive(), Drive::Idle);
    EXPECT_EQ(sim.Registers().Float(regs::Motor), 0.0f);

    Write(regs::HoldPosi, 10);
    Write(regs::PosiRateSet, 0.5f);
    Command(231);
    m().Advance(30);
    EXPECT_NEAR(m().Position(), 10, 0.01);
    EXPECT_EQ(m().CurrentDrive(), Drive::Idle);
}

TEST_F(MachineTest, ZeroingTheRegisterShiftsThePositionCode)
{
    Install("none");
    Command(601);
    m().Advance(4 / Machine::kJogSpeed);
    Command(603);
    Write(regs::PosiCode, 0);
    EXPECT_EQ(sim.Registers().Float(regs::PosiCode), 0.0f);
    Command(601);
    m().Advance(1 / Machine::kJogSpeed);
    // The starter calibration has about 2000 counts per mm.
    EXPECT_NEAR(sim.Registers().Float(regs::PosiCode), 2000, 5);
}

TEST_F(MachineTest, ProtectionsStopThePistonUntilCleared)
{
    Install("none");
    Write(regs::PosiLimit, 5);
    Command(601);
    m().Advance(6 / Machine::kJogSpeed);
    EXPECT_EQ(sim.Registers().Float(regs::Protection), float(kProtectPosiMax));
    EXPECT_NEAR(m().Position(), 5, 0.01);
    EXPECT_EQ(m().CurrentDrive(), Drive::Idle);

    Write(regs::Protection, 0);
    Command(602);
    m().Advance(1);
    EXPECT_EQ(sim.Registers().Float(regs::Protection), 0.0f);

    // The extensometer limit acts only while the extensometer is in use.
    Install("steel");
    Write(regs::PosiLimit, 0);
    Write(regs::ExtnLimit, 0.5f);
    Write(regs::PosiRateSet, 1);
    Command(201);
    m().Advance(2);
    EXPECT_EQ(sim.Registers().Float(regs::Protection), 0.0f);
    Write(regs::ExtnInUse, 1);
    m().Advance(2);
    EXPECT_EQ(sim.Registers().Float(regs::Protection), float(kProtectExtnMax));
    EXPECT_NEAR(m().Extension(), 0.5, 0.01);
}


// Compression and flexural specimens under load control from an open gap, as the
// program starts them after the piston-rise prompt: the piston closes the gap with
// no load and no wound-up set point, the load then follows its rate to a peak near
// the specimen's strength and drops to nothing at the break.
TEST_F(MachineTest, BrittleSpecimensCloseTheGapThenPeakAndBreak)
{
    struct Case {
        const char* kind;
        double peak;  // N
        float rate;   // kN/s
    };
    for (const Case& c : {Case{"cube", 250000, 50}, Case{"mortar", 64000, 20}, Case{"beam", 33750, 10}}) {
        SCOPED_TRACE(c.kind);
        Install(c.kind);
        Write(regs::LoadRateSet, c.rate);
        Command(101);
        double firstLoad = 0, maxSeen = 0;
        int steps = 0;
        for (; steps < 600 && !m().Broken(); ++steps) {
            m().Advance(0.1);
            if (firstLoad == 0 && m().Load() > 0)
                firstLoad = m().Load();
            maxSeen = std::max(maxSeen, m().Load());
        }
        ASSERT_TRUE(m().Broken());
        EXPECT_GT(steps, 20); // the gap took its time: no contact before the piston got there
        // Contact without a jump: the set point led the load by half a second of ramp
        // at most, so the first loaded sample holds little more than that.
        EXPECT_LT(firstLoad, (0.5 + 0.2) * c.rate * 1000 + 1000);
        EXPECT_NEAR(maxSeen, c.peak, 0.05 * c.peak);
        EXPECT_GT(maxSeen, 2 * sim.Registers().Float(182) * 1000); // well past the break watch
        EXPECT_EQ(m().Load(), 0.0);
        Command(121);
    }
}

// The program writes the control-mode word once at the start of every specimen: the
// machine then holds a fresh specimen from the supply, also when the one in was
// loaded by a start that was given up (it is not tested again), mounted where the
// piston stands; without a supply, a fresh one of the kind in the machine. Each one
// put in is told to the event log.
TEST_F(MachineTest, EachStartHoldsAFreshSpecimen)
{
    QStringList events;
    m().SetEventLog([&](const QString& line) { events << line; });
    QString wanted = QStringLiteral("cube:30:150*150*150");
    m().SetSpecimenSupply([&] { return wanted; });
    Write(188, 2);
    ASSERT_NE(m().GetSpecimen(), nullptr);
    EXPECT_EQ(m().GetSpecimen()->Kind(), QStringLiteral("cube"));
    EXPECT_EQ(events, QStringList{QStringLiteral("specimen cube in")});

    // A start given up after the cube took load: the next start gets a new cube.
    Write(regs::LoadRateSet, 50);
    Command(101);
    for (int i = 0; i < 600 && m().Load() < 300000; ++i)
        m().Advance(0.1);
    ASSERT_GT(m().Load(), 300000);
    Command(121);
    const Specimen* loaded = m().GetSpecimen();
    const double piston = m().Position();
    Write(188, 2);
    EXPECT_NE(m().GetSpecimen(), loaded);
    EXPECT_EQ(m().Load(), 0.0) << "the fresh cube sits below the platen";
    EXPECT_EQ(m().MaxLoad(), 0.0);
    // It is mounted where the piston stands: 8 mm of travel before it takes load.
    Command(601);
    m().Advance(7.5 / Machine::kJogSpeed);
    EXPECT_EQ(m().Load(), 0.0);
    m().Advance(1 / Machine::kJogSpeed);
    EXPECT_GT(m().Load(), 0.0);
    EXPECT_NEAR(m().Position(), piston + 8.5, 1e-6);
    Command(603);

    wanted = QStringLiteral("none");
    Write(188, 2);
    EXPECT_EQ(m().GetSpecimen(), nullptr);
    EXPECT_EQ(events.size(), 3);

    m().SetSpecimenSupply({});
    Install("steel");
    Write(regs::PosiRateSet, 2.0f);
    Command(201);
    for (int i = 0; i < 400 && !m().Broken(); ++i)
        m().Advance(0.1);
    ASSERT_TRUE(m().Broken());
    Command(221);
    Write(188, 2);
    ASSERT_NE(m().GetSpecimen(), nullptr);
    EXPECT_FALSE(m().Broken());
    EXPECT_EQ(m().GetSpecimen()->Kind(), QStringLiteral("steel"));
    EXPECT_EQ(m().Load(), 0.0);
}

// The piston ends its stroke at 300 mm: driven on up there, the controller raises the
// position limit and the piston stops, as a machine's end-of-stroke switch stops it;
// it does not stand at the top under load with nothing said. After the limit is
// cleared the return brings it down.
TEST_F(MachineTest, TheEndOfTheStrokeRaisesThePositionLimit)
{
    Install("none");
    // The program zeroes the position at every start, so the controller's own limit
    // counts from there (290 mm); here it is off.
    Write(regs::PosiLimit, 0);
    Write(regs::PosiRateSet, 2.0f);
    Command(201);
    m().Advance(149);
    EXPECT_EQ(sim.Registers().Float(regs::Protection), 0.0f);
    m().Advance(2);
    EXPECT_EQ(sim.Registers().Float(regs::Protection), float(kProtectPosiMax));
    EXPECT_EQ(m().Position(), Machine::kStroke);
    EXPECT_EQ(m().CurrentDrive(), Drive::Idle);

    Write(regs::Protection, 0);
    Command(604);
    m().Advance(200);
    EXPECT_EQ(m().Position(), 0.0);
    EXPECT_EQ(sim.Registers().Float(regs::Protection), 0.0f);

    // Bars of 200 mm pulled to their break one after the other with no return in
    // between use the stroke up: nine break, the tenth meets the end of the stroke.
    m().SetSpecimenSupply([] { return QStringLiteral("steel"); });
    int broken = 0;
    Write(regs::PosiLimit, 290);
    for (int n = 1; n <= 10 && sim.Registers().Float(regs::Protection) == 0; ++n) {
        Write(188, 2);
        Write(regs::PosiCode, 0);
        Command(201);
        for (int i = 0; i < 400 && !m().Broken() && sim.Registers().Float(regs::Protection) == 0; ++i)
            m().Advance(0.1);
        broken += m().Broken() ? 1 : 0;
        Command(221);
    }
    EXPECT_EQ(broken, 9);
    EXPECT_EQ(sim.Registers().Float(regs::Protection), float(kProtectPosiMax));
}


// The calibration mode: the sensor reads the set error high, the ramp stops at each
// reference point, a lower rate there does not release it, the rate again does, and
// the hold command never stops the ramp.
TEST_F(MachineTest, CalibrationModeReportsTheSensorErrorAndStopsAtReferencePoints)
{
    ASSERT_EQ(ApplyCalibrationCommand({"calib", "load", "0.5", "10,20"}, m()), "ok");
    m().SetNoise({0, 0, 0, 1});
    auto code = [&] { return double(sim.Registers().Float(regs::LoadCode)); };
    const double zeroCode = code();
    Write(regs::LoadRateSet, 5);
    Command(101);
    Command(107); // the hold command does not stop the ramp
    for (int i = 0; i < 100; ++i)
        m().Advance(0.1);
    EXPECT_EQ(m().CurrentDrive(), Drive::LoadHold);
    EXPECT_NEAR(m().Load(), 10000, 1);
    // The published code stands for 0.5 % more than the true load (the starter's
    // points are linear from 0 to 30 kN).
    const double reported = code() - zeroCode;
    m().Calibration().on = false;
    m().Refresh();
    const double truth = code() - zeroCode;
    m().Calibration().on = true;
    EXPECT_NEAR(reported / truth, 1.005, 0.0002);

    Write(regs::LoadRateSet, 1); // the slow rate at the point
    m().Advance(1);
    EXPECT_NEAR(m().Load(), 10000, 1);
    Write(regs::LoadRateSet, 5);
    for (int i = 0; i < 100; ++i)
        m().Advance(0.1);
    EXPECT_NEAR(m().Load(), 20000, 1);
    EXPECT_EQ(ApplyCalibrationCommand({"calib", "off"}, m()), "ok");
    EXPECT_FALSE(m().Calibration().on);
}

// The ring is put in like a compression specimen: the piston rises 8 mm through the
// gap without load (the piston-rise prompt is answered meanwhile), then meets it.
TEST_F(MachineTest, TheProvingRingSitsBelowThePlaten)
{
    ASSERT_EQ(ApplyCalibrationCommand({"calib", "load", "0.5"}, m()), "ok");
    const double start = m().Position();
    Command(601);
    m().Advance(7.9 / Machine::kJogSpeed);
    EXPECT_NEAR(m().Position() - start, 7.9, 1e-6);
    EXPECT_EQ(m().Load(), 0);
    m().Advance(0.2 / Machine::kJogSpeed);
    EXPECT_GT(m().Load(), 0);
    Command(603);
}

} // namespace
} // namespace xovsim
