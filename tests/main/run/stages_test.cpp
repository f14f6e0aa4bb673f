// The tensile stage machines, driven sample by sample on a stepped clock, with the
// points, phases and the end recorded instead of stored.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <QCoreApplication>

#include "main/core/state.h"
#include "main/core/workbench_model.h"
#include "main/link/linkruntime.h"
#include "main/link/protocol.h"
#include "main/link/regimage.h"
#include "main/run/run_sink.h"
#include "main/run/run_values.h"
#include "main/run/start_rules.h"
#include "main/run/tensile_stages.h"
#include "main/testtypes/run_params.h"

namespace {

// Feeds made-up load and position samples to the tensile stage machine and checks the phases,
// points, controller commands and end it produces. Sample steps the clock, raises the new-data
// flag and calls the mode 0 or mode 23 routine, which compares the load with thresholds held in
// globals and moves RunState from 1 through 2 to 6 and back to 0 at the break. Recorder takes the
// results as both sink and end handler. Other tests call the slope window, the drop threshold and
// the start rules directly. As the globals outlast a test, SetUp has to restore them first.
struct Recorder : RunSink, EndOfSpecimen {
    std::vector<RunPoint> points;
    std::vector<int> phases;
    std::vector<int> highlights;
    int charts = 0;
    int ends = 0;
    void StorePoint(const RunPoint& p) override { points.push_back(p); }
    void PhaseChanged(int s) override { phases.push_back(s); }
    void ChartPoint(int, double, double) override { ++charts; }
    void HighlightStep(int s) override { highlights.push_back(s); }
    void FinishSample() override { ++ends; }
};

class StagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ResetLinkState();
        ResetRunValues();
        RunParams = TRunParams();
        // The thresholds are in newtons and ordered so that short load series can cross them one
        // at a time: ZeroValue 50, CurveValue 8000, then ZeroLockLoad 15000 for phase 4.
        RunParams.ZeroValue = 50;
        RunParams.CurveValue = 8000;
        RunParams.WYQX = 2000;
        RunParams.ValidLoad = 60;
        // The rate of step 1 gives the curve its time offset; those of steps 2 and 3 are sent to
        // the controller on entering phases 5 and 6.
        Workbench().steps[0] = {StepForce, "2", "kN/s"};
        Workbench().steps[1] = {StepDisplacement, "10", "mm/min"};
        Workbench().steps[2] = {StepDisplacement, "25", "mm/min"};
        Workbench().useExtensometer = false;
        CurExpType.TypeSign1 = 1;
        CurSeries = FSeriesInfo();
        CurSeries.area = 314;
        CurSeries.parallel = 200;
        CurSeries.WYQXZ_PosiV = -1;
        ZeroLockLoad = 15000;
        BreakFloor = 1500;
        RunVals.Yield = FYieldSettings();
        ExtnState = -1;
        RunState = 1;
        // The machine reads its time from this member, so time passes only when a test adds to it.
        stages.Hooks.TickMs = [this] { return tick; };
    }
    // One sample `ms` after the previous one.
    void Sample(Single load, Single posi = 0, bool mode23 = false, uint64_t ms = 100)
    {
        tick += ms;
        // Has to be raised for each sample, because a handled sample clears it; the breaking
        // sample leaves it set.
        NewDataFlag = true;
        if (mode23)
            stages.ProcessMode23(load, posi, 0);
        else
            stages.ProcessMode0(load, posi, 0);
    }
    // Counts the frames that write this command code to register 28; the rate that goes with a
    // step change is a separate frame to register 54.
    int CommandFrames(int command) const
    {
        return int(CommandQueue.count(BuildWriteFloatFrame(28, Single(command))));
    }

    Recorder rec;
    TensileStages stages{rec, rec};
    uint64_t tick = 1000;
};

TEST_F(StagesTest, LoadBetweenZeroAndCurveStartStoresOnlyTheFirstPoint)
{
    // Only 20 N lies under ZeroValue 50, and 7999 N is just short of CurveValue 8000. The fall
    // back to 100 N must not end the specimen.
    for (Single load : {20.0f, 60.0f, 3000.0f, 7999.0f, 100.0f})
        Sample(load);
    ASSERT_EQ(rec.points.size(), 1u);
    EXPECT_EQ(rec.points[0].DataNo, 0);
    EXPECT_FLOAT_EQ(rec.points[0].TickCount, 0.2f);
    // The first point is stored with load 0, not with the load measured.
    EXPECT_EQ(rec.points[0].LoadValue, 0);
    EXPECT_EQ(RunState, 2);
    EXPECT_EQ(RunVals.PointNo, 1);
    EXPECT_FALSE(NewDataFlag);
}

// The ramp tolerance smooths what the charts show; the stored curve, which the
// results are computed from, keeps every measured load.
TEST_F(StagesTest, RampToleranceSmoothsTheChartsButNotTheStoredLoad)
{
    struct Chart : Recorder {
        std::vector<double> shown;
        void ChartPoint(int n, double, double y) override
        {
            if (n == 1)
                shown.push_back(y);
        }
    } chart;
    // A machine of its own is needed, since the fixture's one reports to rec; the clock hook has
    // to be set again for it.
    TensileStages s{chart, chart};
    s.Hooks.TickMs = [this] { return tick; };
    ChartAxisList = QStringList{"CT1_BParam=TickCount", "CT1_LParam=LoadValue", "CT1_Bratio=1", "CT1_Lratio=1"};
    RunParams.XZXS = 500;
    for (Single load : {100.0f, 9000.0f, 9700.0f, 10600.0f}) {
        tick += 100;
        NewDataFlag = true;
        s.ProcessMode0(load, 0, 0);
    }
    ChartAxisList.clear();
    ASSERT_EQ(chart.points.size(), 4u);
    EXPECT_FLOAT_EQ(chart.points[2].LoadValue, 9700);
    EXPECT_FLOAT_EQ(chart.points[3].LoadValue, 10600);
    // Point 0 is stored but not drawn on chart 1, so shown[1] belongs to points[2] and shown[2] to
    // points[3].
    ASSERT_EQ(chart.shown.size(), 3u);
    // 2 kN/s from the offset 4.7 s: 9.6 kN expected at 4.8 s, within 500 N of 9.7.
    EXPECT_NEAR(chart.shown[1], 9600, 1);
    // 10 kN expected at 4.9 s: 600 N off, moved 500 N towards it.
    EXPECT_NEAR(chart.shown[2], 10100, 1);
}

TEST_F(StagesTest, CurveStartsAtTheTimeOffsetOfStepOne)
{
    // The offset is the time step 1 needs to reach the load, plus 0.2 s. At 2 kN/s, 9 kN gives 4.5
    // + 0.2 = 4.7 s; at 10 MPa/s, 9420 N on 314 mm² is 30 MPa and gives 3.2 s. A rate of 0 must
    // not be divided by and leaves 0.2 s.
    struct Case {
        int mode;
        const char* rate;
        Single load, posi, expected;
    } cases[] = {
        {StepForce, "2", 9000, 0, 9000.0f / 1000 / 2 + 0.2f},
        {StepForce, "0", 9000, 0, 0.2f},
        {StepStress, "10", 9420, 0, 9420.0f / 314 / 10 + 0.2f},
        {StepDisplacement, "5", 9000, 1.5f, 0.2f}, // the position counts from WYQX: 0 here
    };
    for (const Case& c : cases) {
        SetUp();
        Workbench().steps[0].mode = c.mode;
        Workbench().steps[0].rate = c.rate;
        // The load is at least 9000 N, above CurveValue, so a single sample stores both the first
        // point and the start of the curve.
        Sample(9000 < c.load ? c.load : 9000, c.posi);
        ASSERT_EQ(rec.points.size(), 2u) << c.rate;
        EXPECT_EQ(rec.points[1].DataNo, 1);
        EXPECT_NEAR(rec.points[1].TickCount, c.expected, 0.0006) << "mode " << c.mode;
        // SetUp does not touch the recorder. Assigning an empty one clears its lists while stages
        // goes on reporting to the same object.
        rec = Recorder();
    }
}

TEST_F(StagesTest, PhasesAdvanceThroughPlateauAndStrengtheningToTheBreak)
{
    Sample(100);
    Sample(10000);  // curve start
    Sample(16000);  // above ZeroLockLoad: phase 4
    EXPECT_EQ(RunState, 4);
    for (Single l = 20000; l <= 140000; l += 20000)
        Sample(l);
    // The plateau: two falling samples, each at least the drop threshold below the peak.
    Sample(139000);
    EXPECT_EQ(RunState, 4) << "one falling point is not yet a plateau";
    Sample(138000);
    EXPECT_EQ(RunState, 5);
    EXPECT_EQ(CommandFrames(204), 1) << "step 2 is a displacement rate change";
    // Rates are set in mm/min but sent in mm/s: 10 mm/min goes out as 10 / 60, about 0.167.
    EXPECT_TRUE(CommandQueue.contains(BuildWriteFloatFrame(54, Single(10.0 / 60))));
    // The limit is 140 kN × 1.05 = 147 kN, so 146 kN stays in phase 5 and 148 kN moves on to phase
    // 6.
    Sample(146000);
    EXPECT_EQ(RunState, 5) << "not yet 5 % above the yield reference 140 kN";
    Sample(148000);
    EXPECT_EQ(RunState, 6);
    EXPECT_TRUE(CommandQueue.contains(BuildWriteFloatFrame(54, Single(25.0 / 60))));
    Sample(190000);
    const size_t stored = rec.points.size();
    // 40 % of 190 kN is 76 kN: 76.5 kN is still stored as a point, 75 kN is the break.
    Sample(76500); // above 40 % of the peak
    EXPECT_EQ(rec.ends, 0);
    Sample(75000); // below 40 % of 190 kN
    EXPECT_EQ(rec.ends, 1);
    EXPECT_EQ(RunState, 0);
    EXPECT_EQ(rec.points.size(), stored + 1) << "the breaking sample stores nothing";
    EXPECT_TRUE(NewDataFlag) << "the break leaves the sample flag set";
    EXPECT_EQ(rec.phases, (std::vector<int>{2, 3, 4, 5, 6, 0}));
    for (size_t i = 1; i < rec.points.size(); ++i) {
        EXPECT_EQ(rec.points[i].DataNo, int(i));
        EXPECT_GT(rec.points[i].TickCount, rec.points[i - 1].TickCount);
    }
    EXPECT_EQ(CurSeries.MaxLoad, 190000);
}

TEST_F(StagesTest, NoisyLoadEntersYieldingOnceAtThePlateau)
{
    // A slow rise of 200 N a sample under uniform noise of ±1 kN: dips of more than
    // the 1 kN drop threshold below the running peak are common on the way up, yet
    // only the plateau after the upper yield at 140 kN (troughs near 134 kN) is one.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> noise(-1000, 1000);
    auto noisy = [&](double l) { return Single(l + noise(rng)); };
    std::vector<int> phaseAt; // sample number of each phase change
    auto sample = [&](double l) {
        const size_t before = rec.phases.size();
        Sample(noisy(l));
        if (rec.phases.size() != before)
            phaseAt.push_back(int(rec.points.size()));
    };
    // Bypasses the lambda, so the change to phase 2 is not in phaseAt. Its five entries are phases
    // 3, 4, 5, 6 and 0, and phaseAt[2] is the start of yielding.
    Sample(100);
    for (double l = 9000; l <= 140000; l += 200)
        sample(l);
    const int peak = int(rec.points.size());
    // The crests stay below 139 kN even with noise, short of the roughly 147 kN that would start
    // strengthening, so the ripple must not leave phase 5.
    for (int k = 1; k <= 80; ++k) // the plateau, with a ripple of ±2 kN
        sample(136000 + 2000 * std::sin(k * 0.3));
    for (double l = 136000; l <= 190000; l += 200)
        sample(l);
    // Runs on to 60 kN, well under 40 % of the peak, so samples still arrive after the end and
    // must not add a second 0 to the phases.
    for (double l = 190000; l >= 60000; l -= 5000)
        sample(l);
    EXPECT_EQ(rec.phases, (std::vector<int>{2, 3, 4, 5, 6, 0}));
    ASSERT_EQ(phaseAt.size(), 5u);
    EXPECT_GT(phaseAt[2], peak) << "yielding entered on the rise, at sample " << phaseAt[2];
    EXPECT_LT(phaseAt[2], peak + 10) << "the plateau was missed";
    EXPECT_GT(RunVals.LoadNoiseBand, 2000) << "the band covers the noise's peak-to-peak width";
}

TEST_F(StagesTest, TestCodeRulesOnStepsAndBreak)
{
    struct Case {
        int code;
        bool mode23;
        bool commands; // step changes reach the controller
        bool breaks;
    } cases[] = {
        {1, false, true, true},
        {61, false, false, true},  // codes 61 to 119 in mode 0 change phases silently
        {61, true, true, true},    // mode 23 sends for every code
        {88, false, false, false}, // ends through the stop only
        {155, false, false, false},
    };
    for (const Case& c : cases) {
        SetUp();
        CommandQueue.clear();
        CurExpType.TypeSign1 = c.code;
        RunParams.Module2 = 1; // yield at VaildL (20 kN)
        // Mode 0 yields here by load, 30 kN against 20 kN. Mode 23 is given YieldFound beforehand,
        // the flag the slope window raises in a later test.
        RunVals.YieldFound = c.mode23;
        Sample(100, 0, c.mode23);
        Sample(10000, 0, c.mode23);
        Sample(16000, 0, c.mode23);
        Sample(30000, 0, c.mode23);
        // Has to be read before the last sample, because a break sets RunState back to 0.
        const bool yielded = RunState >= 5;
        EXPECT_EQ(yielded, c.code != 88 && c.code != 155) << c.code;
        EXPECT_EQ(CommandFrames(204) >= 1, c.commands) << c.code;
        // 100 N is under both BreakFloor and 40 % of the 30 kN peak, so a code that does not end
        // here ignores the break altogether.
        Sample(100, 0, c.mode23);
        EXPECT_EQ(rec.ends == 1, c.breaks) << c.code;
        rec = Recorder();
    }
}

TEST_F(StagesTest, Module2YieldsExactlyAboveVaildL)
{
    RunParams.Module2 = 1;
    Sample(100);
    Sample(10000);
    Sample(16000);
    Sample(20000);
    EXPECT_EQ(RunState, 4) << "20 kN is not above VaildL 20";
    Sample(20001);
    EXPECT_EQ(RunState, 5);
    // The reference is the VaildL setting in newtons, not the 20001 N that triggered the yield.
    EXPECT_FLOAT_EQ(RunVals.PlateauRef, 20000);
}

TEST_F(StagesTest, StrengtheningByKilonewtons)
{
    RunVals.Yield.QHMode = 2;
    RunVals.Yield.kn = 5;
    RunParams.Module2 = 1;
    Sample(100);
    Sample(10000);
    Sample(16000);
    Sample(21000); // yield, reference 20 kN
    ASSERT_EQ(RunState, 5);
    // The limit is 20 + 5 = 25 kN and must be exceeded. Counted from the 21 kN sample instead, it
    // would be 26 kN and 25001 N would not pass.
    Sample(25000);
    EXPECT_EQ(RunState, 5);
    Sample(25001);
    EXPECT_EQ(RunState, 6);
}

TEST_F(StagesTest, BreakFloorEndsTheSpecimenAfterPhaseFour)
{
    Sample(100);
    Sample(10000);
    Sample(9000);
    EXPECT_EQ(rec.ends, 0) << "no break watch before phase 4";
    Sample(16000);
    Sample(1400);
    EXPECT_EQ(rec.ends, 1);
}

TEST_F(StagesTest, SlopeWindowFirstSlopeAtTheFifthPoint)
{
    XLJG = 5;
    RunState = 4;
    RunVals.Yield.StartE = 0;
    RunVals.Yield.VaildE = -1e9f;
    // The last rise is smaller, so the slope tells which pair was used: fifth and second give
    // about 867, fifth and first 900, fifth and fourth 600.
    const Single pts[][2] = {{100, 0.1f}, {200, 0.2f}, {300, 0.3f}, {400, 0.4f}, {460, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        TensileStages::SlopeWindowTest(pts[i][0], pts[i][1], 30000);
        EXPECT_EQ(RunVals.SlopeNow, 0) << "no slope before the fifth point";
    }
    TensileStages::SlopeWindowTest(pts[4][0], pts[4][1], 30000);
    // Between the fifth point and the second (three samples earlier).
    EXPECT_NEAR(RunVals.SlopeNow, (460 - 200) / (0.5 - 0.2), 0.01);
    // The oldest point leaves once a slope has been taken, so four remain, ready for the next
    // sample.
    EXPECT_EQ(SlopeWindowPoints.size(), 4);
}

TEST_F(StagesTest, SlopeWindowFindsTheYieldByFallingSlopes)
{
    XLJG = 3;
    RunState = 4;
    RunVals.Yield.StartE = 0;
    RunVals.Yield.VaildE = 0;
    RunVals.Yield.BaseE = 2;
    RunVals.Yield.DownE = 10;
    Single stress = 0, strain = 0;
    auto step = [&](Single ds) {
        stress += ds;
        strain += 0.1f;
        TensileStages::SlopeWindowTest(stress, strain, 30000);
    };
    // Six equal steps have a slope of 100 / 0.1 = 1000 each and must not count as yield; the next
    // three fall to 500, 200 and 200.
    for (int i = 0; i < 6; ++i)
        step(100);
    EXPECT_FALSE(RunVals.YieldFound);
    step(50);
    step(20);
    step(20);
    EXPECT_TRUE(RunVals.YieldFound);
}

TEST_F(StagesTest, YieldDropThresholdIsLimited)
{
    RunVals.Yield.downR = 1;
    RunVals.Yield.Lower = 0.1f;
    RunVals.Yield.Upper = 1;
    // downR is a percentage, the limits are in kN. 1 % of 50 kN is 500 N and stands; 1 % of 5 kN
    // is 50 N, raised to 100; 1 % of 500 kN is 5000 N, cut to 1000.
    EXPECT_FLOAT_EQ(TensileStages::YieldDropThreshold(50000), 500);
    EXPECT_FLOAT_EQ(TensileStages::YieldDropThreshold(5000), 100);
    EXPECT_FLOAT_EQ(TensileStages::YieldDropThreshold(500000), 1000);
}

TEST_F(StagesTest, PositionCountsFromTheWyqxLoad)
{
    Sample(100, 1.0f);
    Sample(10000, 2.0f); // WYQX 2000 N reached: the position zero is taken here
    Sample(12000, 2.5f);
    ASSERT_EQ(rec.points.size(), 3u);
    EXPECT_EQ(rec.points[1].PosiValue, 0);
    EXPECT_FLOAT_EQ(rec.points[2].PosiValue, 0.5f);
    // Position 2.5 less the zero of 2.0 is 0.5 mm, which over the parallel length of 200 mm makes
    // 0.25 % strain.
    EXPECT_FLOAT_EQ(rec.points[2].ExpdValue, 0.5f / 200 * 100);
    EXPECT_FLOAT_EQ(rec.points[2].PressValue, 12000.0f / 314);
}

TEST(StartRules, ProcessModeByTestCode)
{
    // The flag turns codes 1 and 21 from mode 0 to mode 23, while 53 and 151 keep modes of their
    // own even with it set.
    struct Case {
        int code;
        bool qfbmx;
        int mode;
    } cases[] = {{1, false, 0}, {1, true, 23},   {21, false, 0},   {21, true, 23},   {22, false, 6},
                 {23, false, 23}, {53, true, 4},  {54, false, 5},   {120, false, 2},  {130, false, 3},
                 {150, false, 150}, {151, true, 151}, {156, false, 156}, {157, false, 157}, {158, false, 158},
                 {61, false, 0},  {88, true, 23}};
    for (const Case& c : cases)
        EXPECT_EQ(ProcessModeForCode(c.code, c.qfbmx), c.mode) << c.code << " " << c.qfbmx;
}

TEST(StartRules, YieldSettingsDefaultsAndConversions)
{
    CtrlCriteria c;
    c.VaildE = "x";
    c.BaseE = "2.5";
    c.DownE = "abc";
    c.StartE = "30";
    c.StartVaild = " ";
    c.Ratio = "";
    c.SelType = 2;
    const FYieldSettings y = ReadYieldSettings(c);
    EXPECT_EQ(y.VaildE, 20);
    EXPECT_EQ(y.BaseE, 5);
    EXPECT_EQ(y.DownE, 2);
    EXPECT_EQ(y.StartE, 30);
    EXPECT_EQ(y.VaildL, 20);
    EXPECT_EQ(y.QHRatio, 5);
    EXPECT_EQ(y.QHMode, 2);

    CtrlCriteria bad;
    // Text that is no number, such as the abc above, falls back to the default, whereas a number
    // of the wrong kind throws.
    bad.DownE = "2.5"; // a real number read as an integer
    EXPECT_ANY_THROW(ReadYieldSettings(bad));
    // Starts from fresh criteria so that the second throw can come only from BaseCount, which has
    // no fallback for plain text.
    bad = CtrlCriteria();
    bad.BaseCount = "two";
    EXPECT_ANY_THROW(ReadYieldSettings(bad));
}

} // namespace
