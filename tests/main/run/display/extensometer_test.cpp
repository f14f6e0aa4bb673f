// The extensometer on the tensile stage machine: mounting pause, removal at tickOut
// with the extension continued from the position travel, removal at strengthening,
// and the protection range handed to the data module's TM_tickout.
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
    void StorePoint(const RunPoint& p) override { points.push_back(p); }
    void PhaseChanged(int) override {}
    void ChartPoint(int, double, double) override {}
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
