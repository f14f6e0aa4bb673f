// The machine behind the simulated controller, stepped on its model clock: the
// steel bar and the concrete cube, every kind of control the command register
// offers, and the protections it raises by itself.
#include <gtest/gtest.h>
#include <cmath>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "sim/simcalib.h"
#include "sim/simcontroller.h"
#include "sim/simtype.h"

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
    struct Step {
        int command;
        double seconds;
        double position; // mm after the step
    } steps[] = {
        {601, 5, 5},                               // up at the jog speed
        {603, 5, 5},                               // pause
        {602, 2, 3},                               // down
        {604, 10, 0},                              // return to the bottom and stop
        {601, 2, 2},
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
    m().Advance(4);
    Command(603);
    Write(regs::PosiCode, 0);
    EXPECT_EQ(sim.Registers().Float(regs::PosiCode), 0.0f);
    Command(601);
    m().Advance(1);
    // The starter calibration has about 2000 counts per mm.
    EXPECT_NEAR(sim.Registers().Float(regs::PosiCode), 2000, 5);
}

TEST_F(MachineTest, ProtectionsStopThePistonUntilCleared)
{
    Install("none");
    Write(regs::PosiLimit, 5);
    Command(601);
    m().Advance(10);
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
// machine then holds a fresh specimen of the supplied kind, keeps an unbroken one of
// that kind, and without a supply replaces a broken specimen by one of its own kind.
TEST_F(MachineTest, EachStartHoldsAFreshSpecimenOfTheKindAskedFor)
{
    QString wanted = QStringLiteral("beam");
    m().SetSpecimenSupply([&] { return wanted; });
    Write(188, 2);
    ASSERT_NE(m().GetSpecimen(), nullptr);
    EXPECT_EQ(m().GetSpecimen()->Kind(), QStringLiteral("beam"));
    const Specimen* first = m().GetSpecimen();
    Write(188, 2);
    EXPECT_EQ(m().GetSpecimen(), first); // unbroken and of the kind: kept

    wanted = QStringLiteral("cube");
    Write(188, 2);
    EXPECT_EQ(m().GetSpecimen()->Kind(), QStringLiteral("cube"));
    wanted = QStringLiteral("none");
    Write(188, 2);
    EXPECT_EQ(m().GetSpecimen(), nullptr);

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

// The type in use of an installation: the newest use among the active types, the
// first active type before any use, steel without a catalogue.
TEST(TypeFollower, ReadsTheTypeInUseOfTheInstallation)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const TypeFollower follower(home.path());
    EXPECT_EQ(follower.Kind(), QStringLiteral("steel"));
    ASSERT_TRUE(QDir(home.path()).mkpath("DataBase"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "follower-test");
        db.setDatabaseName(home.path() + "/DataBase/expInfo.mdb");
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("create table ExpTypeList (ExpID text, TypeName text, IsActive integer, reserve1 text, "
                           "deletesign integer, showOrder integer)"));
        ASSERT_TRUE(q.exec("create table ExpsList (ExpID text, ExpDate text)"));
        ASSERT_TRUE(q.exec("insert into ExpTypeList values ('A', '抗折试验', 1, '81', 0, 2), "
                           "('B', '抗压试验', 1, '62', 0, 1), ('C', '拉伸试验', 0, '1', 0, 3)"));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("follower-test");
    EXPECT_EQ(follower.Kind(), QStringLiteral("mortar")); // nothing used yet: showOrder 1
    auto use = [&](const char* id, const char* date) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "follower-use");
            db.setDatabaseName(home.path() + "/DataBase/expInfo.mdb");
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            q.prepare("insert into ExpsList values (?, ?)");
            q.addBindValue(QString::fromLatin1(id));
            q.addBindValue(QString::fromLatin1(date));
            ASSERT_TRUE(q.exec());
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase("follower-use");
    };
    use("A", "2026-03-05 10:00:00");
    EXPECT_EQ(follower.Kind(), QStringLiteral("beam"));
    use("C", "2026-03-05 11:00:00"); // inactive: not the type in use
    EXPECT_EQ(follower.Kind(), QStringLiteral("beam"));
    use("B", "2026-03-05 12:00:00");
    EXPECT_EQ(follower.Kind(), QStringLiteral("mortar"));
}

TEST(SpecimenForType, FollowsTheKindAndTheMortarCodes)
{
    struct Case {
        int code;
        const char* kind;
        const char* specimen;
    };
    const Case cases[] = {
        {1, "拉伸试验", "steel"},   {61, "抗压试验", "cube"},  {62, "抗压试验", "mortar"},
        {63, "抗压试验", "mortar"}, {64, "抗压试验", "cube"},  {81, "抗折试验", "beam"},
        {82, "抗折试验", "beam"},   {82, "", "beam"},          {0, "", "steel"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpecimenForType(c.code, QString::fromUtf8(c.kind)), QLatin1String(c.specimen)) << c.code << c.kind;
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
    m().Advance(7.9);
    EXPECT_NEAR(m().Position() - start, 7.9, 1e-6);
    EXPECT_EQ(m().Load(), 0);
    m().Advance(0.2);
    EXPECT_GT(m().Load(), 0);
    Command(603);
}

} // namespace
} // namespace xovsim
