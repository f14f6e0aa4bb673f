// The extensometer on the tensile stage machine: mounting pause, removal at tickOut
// with the extension continued from the position travel, removal at strengthening,
// the protection range handed to the data module's TM_tickout, and the type-3 removal
// after the maximum load of the SaveDataExtnKind machines.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "main/core/dm_timers.h"
#include "main/core/scripted_prompt.h"
#include "main/core/state.h"
#include "main/core/workbench_model.h"
#include "main/link/linkruntime.h"
#include "main/link/protocol.h"
#include "main/link/regimage.h"
#include "main/run/extensometer.h"
#include "main/run/run_sink.h"
#include "main/run/run_values.h"
#include "main/run/tensile_stages.h"
#include "main/testtypes/run_params.h"

namespace {

// The timers of this binary need an application object.
class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_run_display";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            app_ = new QCoreApplication(argc, argv);
    }
    void TearDown() override { delete app_; }

private:
    QCoreApplication* app_ = nullptr;
};
[[maybe_unused]] const auto* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

struct Recorder : RunSink, EndOfSpecimen {
    std::vector<RunPoint> points;
    int chartPoints = 0;
    void StorePoint(const RunPoint& p) override { points.push_back(p); }
    void PhaseChanged(int) override {}
    void ChartPoint(int, double, double) override { ++chartPoints; }
    void HighlightStep(int) override {}
    void FinishSample() override {}
};

class ExtensometerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ResetLinkState();
        ResetRunValues();
        RunParams = TRunParams();
        RunParams.CurveValue = 8000;
        RunParams.IsExten = true;
        RunParams.tickOut = 2;
        RunParams.YsjProt = 5;
        RunParams.TickoutType = 1;
        Workbench().steps[0] = {StepForce, "2", "kN/s"};
        Workbench().useExtensometer = true;
        CurExpType = FExpTypeInfo();
        CurExpType.TypeSign1 = 1;
        CurSeries = FSeriesInfo();
        CurSeries.area = 100;
        CurSeries.Le1 = 50;
        CurSeries.parallel = 100;
        CurSeries.WYQXZ_PosiV = 0;
        ZeroLockLoad = 1e9f; // stay in phase 3: no break watch
        BreakFloor = 0;
        RunVals.PosToExtFactor = CurSeries.parallel / CurSeries.Le1; // 2 mm of travel per mm
        TimerRun = FTimerRunState();
        TimerRun.TickTime = 1000;
        SetPromptService(&prompt);
        prompt.ClearShown();
        rec = Recorder();
        tickouts = 0;
        sampling = true;
        steps.clear();
        extn.Hooks.TickMs = [this] { return tick; };
        extn.Hooks.StopSampling = [this] { sampling = false; };
        extn.Hooks.StartSampling = [this] { sampling = true; };
        extn.Hooks.StartTickout = [this] { ++tickouts; };
        extn.Hooks.QueueRegisterWrite = [](int reg, float v) { CommandQueue << BuildWriteFloatFrame(quint16(reg), v); };
        extn.Hooks.SendStep = [this](int step, int kind) { steps.push_back(step * 10 + kind); };
        extn.Bind(stages);
        stages.Hooks.TickMs = [this] { return tick; };
        RunState = 1;
        ExtnState = 1;
        RunVals.ExtnProtState = 1;
        Sample(100, 0, 0);
        Sample(9000, 0, 0); // the curve starts
    }
    void TearDown() override { SetPromptService(nullptr); }
    void Sample(Single load, Single posi, Single e)
    {
        tick += 100;
        NewDataFlag = true;
        stages.ProcessMode0(load, posi, e);
    }
    int Writes(int reg, float v) const { return int(CommandQueue.count(BuildWriteFloatFrame(quint16(reg), v))); }
    // A sample through the type-3 form of mode 0 or 23.
    void SampleAfterMax(Single load, Single posi, Single e, bool mode23 = false)
    {
        tick += 100;
        NewDataFlag = true;
        if (mode23)
            stages.SaveDataExtnKind23(load, posi, e);
        else
            stages.SaveDataExtnKind0(load, posi, e);
    }
    // The specimen in its strengthening phase with the extensometer measuring, type 3.
    void EnterStrengthening()
    {
        RunParams.TickoutType = 3;
        RunParams.TickOut_ZDLZC_Cnt = 10;
        RunParams.YsjProt = 100;
        ResetExtnStopDetect();
        RunState = 6;
        CommandQueue.clear();
    }

    ScriptedPrompt prompt;
    Recorder rec;
    TensileStages stages{rec, rec};
    Extensometer extn;
    uint64_t tick = 1000;
    bool sampling = true;
    int tickouts = 0;
    std::vector<int> steps;
};

} // namespace

TEST_F(ExtensometerTest, MountingPausesAndItsTimeLeavesNoGapInTheCurve)
{
    ExtnState = 0;
    RunParams.tickIn = 10;
    const size_t before = rec.points.size();
    Sample(10000, 1, 0); // reaches tickIn
    EXPECT_EQ(rec.points.size(), before); // the sample ends at the pause
    EXPECT_FALSE(sampling);
    EXPECT_EQ(Writes(28, 134), 1);
    EXPECT_EQ(prompt.ShownTexts(), QStringList{QStringLiteral("请先装载好引伸计后再按【确定】键。")});
    EXPECT_EQ(steps, std::vector<int>{14}); // step 1 again, kind 4
    EXPECT_TRUE(extn.TM_TickIn.isActive());
    tick += 3000; // the operator took 3 s
    extn.TM_TickInTimer();
    EXPECT_TRUE(sampling);
    EXPECT_EQ(ExtnState, 1);
    EXPECT_EQ(RunVals.ExtnProtState, 1);
    EXPECT_FLOAT_EQ(RunVals.PauseTime, 3.0f);
    const Single lastT = rec.points.back().TickCount;
    Sample(10100, 1.1f, 0.1f);
    EXPECT_NEAR(rec.points.back().TickCount, lastT + 0.2f, 0.002f); // the paused sample and 3 s of pause leave no gap
}

TEST_F(ExtensometerTest, TypeOneRemovesAtTickOutAndContinuesFromThePosition)
{
    Sample(10000, 1.0f, 1.5f);
    EXPECT_EQ(ExtnState, 1);
    Sample(11000, 1.2f, 2.0f); // 2 mm: removal with this sample
    EXPECT_EQ(ExtnState, 2);
    EXPECT_EQ(tickouts, 1);
    EXPECT_FALSE(sampling);
    EXPECT_EQ(Writes(686, 0), 1);
    EXPECT_FLOAT_EQ(RunVals.RemovalPosi, 1.2f);
    EXPECT_FLOAT_EQ(RunVals.RemovalExtn, 2.0f);
    EXPECT_FLOAT_EQ(TimerRun.ExtnTriggerLoad, 11000);
    EXPECT_FLOAT_EQ(RunVals.RemovalLoadkN, 11);
    EXPECT_FLOAT_EQ(rec.points.back().ExtnValue, 2.0f);
    const Single removalT = rec.points.back().TickCount;

    // The data module's TM_tickout: hold, prompt, phase 3, then sampling again.
    DataModuleTimers dm;
    dm.SetTimeScale(1000);
    dm.Hooks.QueueRegisterWrite = extn.Hooks.QueueRegisterWrite;
    dm.Hooks.Sleep = [](int) {};
    dm.Hooks.TickoutType = [] { return 1; };
    dm.Hooks.StartSampling = [this] {
        extn.Resume();
        sampling = true;
    };
    tick += 5000;
    dm.TM_tickoutTimer();
    EXPECT_EQ(ExtnState, 3);
    EXPECT_TRUE(sampling);
    EXPECT_EQ(Writes(62, 11), 1);
    EXPECT_EQ(RunVals.RemovalTick, tick);

    Sample(12000, 5.2f, 0); // 4 mm more travel: 2 mm more extension
    EXPECT_FLOAT_EQ(rec.points.back().ExtnValue, 4.0f);
    EXPECT_FLOAT_EQ(rec.points.back().ExpdValue, 4.0f / 50 * 100);
    EXPECT_NEAR(rec.points.back().TickCount, removalT + 0.1f, 0.002f);
}

TEST_F(ExtensometerTest, ProtectionRangeAsksAndGoesOnOrStops)
{
    for (int answer : {6, 7}) {
        SetUp();
        RunParams.TickoutType = 2; // no removal at tickOut
        Sample(10000, 1, 4.9f);
        EXPECT_EQ(RunVals.ExtnProtState, 1);
        Sample(10500, 1.1f, 5.0f);
        EXPECT_EQ(RunVals.ExtnProtState, 2);
        EXPECT_EQ(ExtnState, 1); // still measuring
        EXPECT_EQ(tickouts, 1);

        int stopped = 0;
        DataModuleTimers dm;
        dm.SetTimeScale(1000);
        dm.Hooks.Sleep = [](int) {};
        dm.Hooks.StopTest = [&] { ++stopped; };
        dm.Hooks.StartSampling = [this] {
            extn.Resume();
            sampling = true;
        };
        prompt.AnswerBox(answer);
        dm.TM_tickoutTimer();
        ASSERT_EQ(prompt.Shown().size(), 1u);
        EXPECT_EQ(prompt.Shown()[0].caption, QStringLiteral("引伸计保护提示"));
        if (answer == 6) {
            EXPECT_EQ(stopped, 0);
            EXPECT_EQ(RunVals.ExtnProtState, 3);
            EXPECT_TRUE(sampling);
            Sample(11000, 1.2f, 5.5f); // goes on measuring, asks no more
            EXPECT_FLOAT_EQ(rec.points.back().ExtnValue, 5.5f);
            EXPECT_EQ(tickouts, 1);
        } else {
            EXPECT_EQ(stopped, 1);
            EXPECT_EQ(TimerRun.ExtnProtectState, 0);
            EXPECT_FALSE(sampling);
        }
    }
}

TEST_F(ExtensometerTest, AfterMaxRemovesAtTheTwelfthSampleBelowThePeakAndANewPeakRestartsTheCount)
{
    EnterStrengthening();
    SampleAfterMax(20000, 10.0f, 3.0f); // the peak
    for (int i = 0; i < 8; ++i)
        SampleAfterMax(19900, 10.1f, 3.1f);
    SampleAfterMax(20000, 10.2f, 3.2f); // equal to the peak: the count starts again
    for (int i = 1; i <= 11; ++i) {
        SampleAfterMax(19800, 10.2f + 0.1f * i, 3.2f + 0.05f * i);
        ASSERT_EQ(ExtnState, 1) << "sample " << i << " below the peak";
    }
    EXPECT_TRUE(prompt.Shown().empty());
    const uint64_t removalTick = tick + 100;
    SampleAfterMax(19700, 11.4f, 3.8f); // the twelfth in a row
    EXPECT_EQ(ExtnState, 3);
    EXPECT_EQ(RunVals.HoldPhase, 3);
    ASSERT_EQ(prompt.Shown().size(), 1u);
    EXPECT_EQ(prompt.Shown()[0].caption, QStringLiteral("提  示"));
    EXPECT_EQ(prompt.Shown()[0].text, QStringLiteral("请先摘除引伸计后再按【确定】键。"));
    EXPECT_TRUE(sampling);   // back on at once
    EXPECT_EQ(tickouts, 0);  // the data module's TM_tickout plays no part
    EXPECT_EQ(RunVals.RemovalTick, removalTick);
    EXPECT_FLOAT_EQ(TimerRun.ExtnTriggerLoad, 19700);
    EXPECT_FLOAT_EQ(RunVals.RemovalPosi, 11.4f);
    EXPECT_FLOAT_EQ(RunVals.RemovalExtn, 3.8f);
    EXPECT_FLOAT_EQ(RunVals.RemovalLoadkN, 19.7f);
    EXPECT_FLOAT_EQ(RunVals.RemovalPosiRun, 11.4f);
    EXPECT_FLOAT_EQ(RegValue(686), 0);

    // The removal sample keeps its measured extension; the next ones go on from the
    // position travel (2 mm of travel per mm), the curve time from the removal.
    const RunPoint removal = rec.points.back();
    EXPECT_FLOAT_EQ(removal.ExtnValue, 3.8f);
    SampleAfterMax(19500, 12.4f, 0);
    EXPECT_FLOAT_EQ(rec.points.back().ExtnValue, 4.3f);
    EXPECT_NEAR(rec.points.back().TickCount, removal.TickCount + 0.1f, 0.002f);
    EXPECT_EQ(prompt.Shown().size(), 1u); // asked once
}

TEST_F(ExtensometerTest, AfterMaxRemovalHoldsTheMachineAsCrackTestingRequires)
{
    auto W = [](int reg, float v) { return BuildWriteFloatFrame(quint16(reg), v); };
    struct Case {
        int crack;
        QString pauseFunc;
        QStringList frames;
        std::vector<int> steps;
    };
    const Case cases[] = {
        {0, "264", {W(686, 0), W(28, 221), W(28, 603), W(686, 0)}, {}},
        {1, "264", {W(686, 0), W(28, 264), W(686, 0)}, {34}}, // step 3 again
        {1, " 301 ", {W(686, 0), W(28, 301), W(686, 0)}, {34}},
        {1, "2.5", {W(686, 0), W(28, 603), W(686, 0)}, {34}},
        {1, "", {W(686, 0), W(28, 603), W(686, 0)}, {34}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pauseFunc.toStdString() + " crack " + std::to_string(c.crack));
        SetUp();
        EnterStrengthening();
        RunParams.TickOut_ZDLZC_Cnt = 0;
        RunParams.iCrackAfterMaxLoad = c.crack;
        extn.Et_PauseFunc = c.pauseFunc;
        SampleAfterMax(20000, 10, 3);
        SampleAfterMax(19000, 10.1f, 3.1f);
        EXPECT_TRUE(CommandQueue.isEmpty());
        SampleAfterMax(18000, 10.2f, 3.2f); // the second in a row below the peak
        EXPECT_EQ(ExtnState, 3);
        EXPECT_EQ(CommandQueue, c.frames);
        EXPECT_EQ(steps, c.steps);
    }
}

TEST_F(ExtensometerTest, AfterMaxMachinesKeepTheExtensometerOnUntilAfterTheMaximum)
{
    // Mounting: the step is sent again even for the codes whose mode 0 skips it, and
    // the controller's extensometer is switched on.
    CurExpType.TypeSign1 = 61;
    RunParams.TickoutType = 3;
    RunParams.tickIn = 10;
    ExtnState = 0;
    SampleAfterMax(10000, 1, 0);
    EXPECT_EQ(steps, std::vector<int>{14});
    EXPECT_EQ(Writes(686, 1), 1);
    EXPECT_FLOAT_EQ(RegValue(686), 1);
    extn.TM_TickInTimer();
    EXPECT_EQ(ExtnState, 1);

    // Neither tickOut nor the strengthening takes it off: the phase moves on to 6.
    CurExpType.TypeSign1 = 1;
    RunParams.YsjProt = 100;
    RunState = 5;
    RunVals.PlateauRef = 10000;
    SampleAfterMax(12000, 3, 2.5f); // beyond tickOut and 5 % above the yield
    EXPECT_EQ(RunState, 6);
    EXPECT_EQ(ExtnState, 1);
    EXPECT_EQ(tickouts, 0);
    EXPECT_FLOAT_EQ(rec.points.back().ExtnValue, 2.5f);
}

TEST_F(ExtensometerTest, AfterMaxModeTwentyThreeStoresButNoLongerPlotsOnceRemoved)
{
    ChartAxisList = {QStringLiteral("CT1_BParam=ExtnValue"), QStringLiteral("CT1_LParam=LoadValue")};
    EnterStrengthening();
    RunParams.TickOut_ZDLZC_Cnt = 0;
    SampleAfterMax(20000, 10, 3, true);
    SampleAfterMax(19000, 10.1f, 3.1f, true);
    EXPECT_EQ(rec.chartPoints, 8); // four charts per sample
    SampleAfterMax(18000, 10.2f, 3.2f, true); // removal
    SampleAfterMax(17000, 10.4f, 0, true);
    EXPECT_EQ(ExtnState, 3);
    EXPECT_EQ(rec.chartPoints, 8);
    EXPECT_FLOAT_EQ(rec.points.back().ExtnValue, 3.3f);
    ChartAxisList.clear();
}
