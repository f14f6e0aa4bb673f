// One display tick after another on the program-wide state: the protection stop with
// its single message and the clear of register 32 after it closes, the capacity
// check, the dead band and the value frames.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "main/core/scripted_prompt.h"
#include "main/core/unattended_prompt.h"
#include "main/link/calib.h"
#include "main/link/regmap.h"
#include "main/link/reply_apply.h"
#include "main/link/transport/link_test_support.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/link/commands.h"
#include "main/link/linkruntime.h"
#include "main/link/protocol.h"
#include "main/link/regimage.h"
#include "main/run/live_display.h"
#include "main/run/run_values.h"
#include "main/testtypes/run_params.h"
#include "platform/ini.h"

namespace {

// The capacity stop asks for the control kind of the running step.
struct BenchSteps : StepSettingsSource {
    bool UsesExtensometer() const override { return Workbench().useExtensometer; }
    int StepControlKind(int step) const override { return Workbench().steps[size_t(step - 1)].mode; }
};

class LiveDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ResetLinkState();
        ResetRunValues();
        RunParams = TRunParams();
        RunParams.ZeroValue = 50;
        Workbench().steps[0] = {StepForce, "2", "kN/s"};
        Workbench().useExtensometer = false;
        CurSeries = FSeriesInfo();
        CurSeries.area = 100;
        CurSeries.WYQXZ_PosiV = -1;
        UIValueLoad.iCntXS = 1000;
        UIValuePosi.iCntXS = 1;
        UIValueExtn1.iCntXS = 1;
        PostConnectDone = true;
        LoadCapacity = 0;
        ZeroMode = 0;
        SetPromptService(&prompt);
        SetStepSettingsSource(&steps);
        UIParamList = {QStringLiteral("Uimaxload=1{|}最大力值{|}kN{|}2{|}0{|}1000"),
                       QStringLiteral("Uiyali=2{|}力值{|}kN{|}2{|}0{|}1000"),
                       QStringLiteral("Uiyingli=3{|}应力{|}MPa{|}1{|}0{|}1"),
                       QStringLiteral("uimaxload=4{|}最大力值{|}kN{|}2{|}0{|}1000")};
        texts = QStringList(UIParamList.size(), QStringLiteral("0.00"));
        DisplayHooks& h = display.Hooks;
        h.FrameText = [this](int i) { return texts.value(i); };
        h.SetFrameText = [this](int i, const QString& t) { texts[i] = t; };
        h.StopSampling = [this] { ++stops; };
        h.SetIdleButtons = [this] { ++idles; };
        h.QueueRegisterWrite = [](int reg, float v) { CommandQueue << BuildWriteFloatFrame(quint16(reg), v); };
    }
    void TearDown() override
    {
        SetPromptService(nullptr);
        SetStepSettingsSource(nullptr);
    }
    int Writes(int reg, float v) const { return int(CommandQueue.count(BuildWriteFloatFrame(quint16(reg), v))); }

    ScriptedPrompt prompt;
    BenchSteps steps;
    LiveDisplay display;
    QStringList texts;
    int stops = 0, idles = 0;
};

} // namespace

TEST_F(LiveDisplayTest, ProtectionCodeStopsTheRunWithOneMessageAndClearsRegister32AfterIt)
{
    RunState = 5;
    SetRegValue(32, 85);
    int ticksUnderBox = 0;
    prompt.SetWhileOpen([&](const PromptRecord&) {
        // The controller still reports the code while the box is open: the ticks that
        // run under it stop again silently, and nothing is cleared yet.
        EXPECT_EQ(Writes(32, 0), 0);
        SetRegValue(32, 85);
        RunState = 4;
        display.TM_updateTimer();
        ++ticksUnderBox;
        EXPECT_EQ(RunState, 0);
    });
    display.TM_updateTimer();
    ASSERT_EQ(prompt.Shown().size(), 1u);
    EXPECT_EQ(prompt.Shown()[0].caption, QStringLiteral("严重错误"));
    EXPECT_EQ(prompt.Shown()[0].text, QStringLiteral("位移AD值超限！"));
    EXPECT_EQ(ticksUnderBox, 1);
    EXPECT_EQ(RunState, 0);
    EXPECT_EQ(Writes(32, 0), 1);
    EXPECT_EQ(RegValue(32), 0);
    EXPECT_GE(stops, 2);
    EXPECT_GE(idles, 1);
    EXPECT_TRUE(display.TM_protect1.isActive());
    // The controller stopped the piston; the stop command puts its control mode to rest.
    EXPECT_GE(Writes(28, 121) + Writes(28, 221) + Writes(28, 321), 1);

    // Within the re-arming window a second fault stops again without a box.
    prompt.SetWhileOpen({});
    RunState = 4;
    SetRegValue(32, 69);
    display.TM_updateTimer();
    EXPECT_EQ(RunState, 0);
    EXPECT_EQ(prompt.Shown().size(), 1u);
    // Once TM_protect1 has armed it again, the message comes back.
    SetRegValue(170, 300);
    display.TM_protect1Timer();
    EXPECT_FLOAT_EQ(LoadCapacity, 300);
    EXPECT_FALSE(display.TM_protect1.isActive());
    SetRegValue(32, 69);
    display.TM_updateTimer();
    ASSERT_EQ(prompt.Shown().size(), 2u);
    EXPECT_EQ(prompt.Shown()[1].text, QStringLiteral("位移速率超限！"));
}

// Replies asked before the clear reached the controller still carry the word: read
// again after the box, between specimens, it is the protection already acted on and
// leaves the return the operator has pressed since on its way. Another code stops.
TEST_F(LiveDisplayTest, AProtectionReadAgainBeforeItsClearLeavesTheOperatorsReturnQueued)
{
    SetRegValue(32, 68);
    display.TM_updateTimer();
    ASSERT_EQ(prompt.Shown().size(), 1u);
    const int stopsAfterBox = Writes(28, 121);
    ASSERT_GE(stopsAfterBox, 1);
    const QString back = BuildWriteFloatFrame(quint16(28), 604);
    CommandQueue << back;
    SetRegValue(32, 68);
    display.TM_updateTimer();
    EXPECT_TRUE(CommandQueue.contains(back));
    EXPECT_EQ(Writes(28, 121), stopsAfterBox);
    EXPECT_EQ(RegValue(32), 0);
    EXPECT_EQ(prompt.Shown().size(), 1u);

    SetRegValue(32, 69);
    display.TM_updateTimer();
    EXPECT_FALSE(CommandQueue.contains(back));
    EXPECT_EQ(Writes(28, 121), stopsAfterBox + 1);
}

// With nobody at the screen (remote control) no box opens, and a specimen a protection
// stop ends is told why also within the re-arming window: a start again at the top of
// the stroke, where the position limit is raised at once, would otherwise end without
// a word, and the other program would wait for its result text for ever. Raised again
// between specimens, it is not told again.
TEST_F(LiveDisplayTest, UnattendedASpecimenEndedWithinTheReArmingWindowIsToldWhy)
{
    QStringList told;
    UnattendedPrompt nobody([&](const QString&, const QString& text) { told << text; }, nullptr);
    SetPromptService(&nobody);
    RunState = 5;
    SetRegValue(32, 101);
    display.TM_updateTimer();
    EXPECT_EQ(RunState, 0);
    EXPECT_EQ(told, QStringList{QStringLiteral("位移最大值超限！")});
    RunState = 4;
    SetRegValue(32, 101);
    display.TM_updateTimer();
    EXPECT_EQ(RunState, 0);
    EXPECT_EQ(told.size(), 2);
    SetRegValue(32, 101);
    display.TM_updateTimer();
    EXPECT_EQ(told.size(), 2) << told.join('|').toStdString();
    EXPECT_TRUE(prompt.Shown().empty());
}

TEST_F(LiveDisplayTest, IgnoredCodeLeavesTheRunGoing)
{
    RunState = 6;
    SetRegValue(32, 68); // load rate during step 3
    display.TM_updateTimer();
    EXPECT_EQ(RunState, 6);
    EXPECT_TRUE(prompt.Shown().empty());
    EXPECT_EQ(RegValue(32), 68);
}

TEST_F(LiveDisplayTest, CapacityCheckQueuesTheStopAndRespectsTheDeadBand)
{
    LoadCapacity = 100;
    RunState = 4;
    LoadValue = 100000; // exactly the capacity
    display.TM_updateTimer();
    EXPECT_EQ(RunState, 4);
    LoadValue = 100001;
    display.TM_updateTimer();
    EXPECT_EQ(RunState, 0);
    ASSERT_EQ(prompt.Shown().size(), 1u);
    EXPECT_EQ(prompt.Shown()[0].text, QStringLiteral("力值超限！"));
    EXPECT_EQ(Writes(28, 121), 1);

    // 49.9 N lies in the dead band: no stop even with a tiny capacity.
    SetUp();
    LoadCapacity = 0.01f;
    RunState = 4;
    LoadValue = 49.9f;
    display.TM_updateTimer();
    EXPECT_EQ(RunState, 4);
    EXPECT_EQ(display.Last().L, 0);
    EXPECT_EQ(texts[1], QStringLiteral("0.00"));
    EXPECT_EQ(texts[2], QStringLiteral("0.0"));
}

TEST_F(LiveDisplayTest, FramesShowLoadStressAndMaximaInListOrder)
{
    RunState = 4;
    LoadValue = 12350;
    display.TM_updateTimer();
    EXPECT_EQ(texts[1], QStringLiteral("12.35"));  // kN: divided by the unit divisor
    EXPECT_EQ(texts[2], QStringLiteral("123.5"));  // N / mm²
    EXPECT_EQ(texts[0], QStringLiteral("0.00"));   // before the load frame: never rises
    EXPECT_EQ(texts[3], QStringLiteral("12.35"));
    LoadValue = 8000;
    display.TM_updateTimer();
    EXPECT_EQ(texts[1], QStringLiteral("8.00"));
    EXPECT_EQ(texts[3], QStringLiteral("12.35")); // kept
    // Without the post-connect checks the load frame is left alone.
    PostConnectDone = false;
    LoadValue = 20000;
    display.TM_updateTimer();
    EXPECT_EQ(texts[1], QStringLiteral("8.00"));
}

// The link polls more often than the display ticks: the maxima hold a peak served
// between two ticks, which the curve and the maximum force keep as well.
TEST_F(LiveDisplayTest, MaximaHoldAPeakServedBetweenTwoTicks)
{
    RunState = 4;
    SetRegValue(CalibSetRegister(CalibLoad, 2), 1); // a code of 1000 reads 1 kN
    SetRegValue(CalibCodeRegister(CalibLoad, 2), 1000);
    LoadDiffValue = 0;
    ZeroMode = 2;
    UIParamList.append(QStringLiteral("uimaxyl=5{|}最大应力{|}MPa{|}1{|}0{|}1"));
    texts.append(QStringLiteral("0.0"));
    auto reply = [](float N) {
        std::vector<float> regs(15, 0.0f);
        regs[3] = N; // register 16
        ASSERT_TRUE(ApplyReadReply(Reg::StatusFirst, linktest::ReadReply(regs)).accepted);
    };
    reply(12000);
    display.TM_updateTimer();
    EXPECT_EQ(texts[3], QStringLiteral("12.00"));
    reply(19870);
    reply(19420);
    display.TM_updateTimer();
    EXPECT_EQ(texts[1], QStringLiteral("19.42")); // the load frame shows the newest
    EXPECT_EQ(texts[3], QStringLiteral("19.87"));
    EXPECT_EQ(texts[4], QStringLiteral("198.7"));
    // Taken once: the next tick starts from what came since.
    reply(15000);
    display.TM_updateTimer();
    EXPECT_EQ(texts[1], QStringLiteral("15.00"));
    EXPECT_EQ(texts[3], QStringLiteral("19.87"));
    // The bar peaks and breaks between two ticks: the load reads zero, the maximum
    // is the peak.
    reply(20410);
    reply(20);
    display.TM_updateTimer();
    EXPECT_EQ(texts[1], QStringLiteral("0.00"));
    EXPECT_EQ(texts[3], QStringLiteral("20.41"));
    EXPECT_EQ(texts[4], QStringLiteral("204.1"));
}

TEST_F(LiveDisplayTest, ExtensometerCodeRemovesTheExtensometer)
{
    QTemporaryDir home;
    PathInfo.sExpPath = home.path() + QStringLiteral("/Experiments/");
    CurExpType.DirName = QStringLiteral("拉伸");
    QDir().mkpath(QFileInfo(CurExpParamIniPath()).path());
    plat::IniFile(CurExpParamIniPath()).writeString(QStringLiteral("extnCtrlParam"), QStringLiteral("引伸计使用标志"),
                                                    QStringLiteral("1"));
    RunParams.IsExten = true;
    RunState = 4;
    ExtnState = 0; // not mounted: code 102 does nothing
    SetRegValue(32, 102);
    display.TM_updateTimer();
    EXPECT_EQ(RunState, 4);
    ExtnState = 1;
    SetRegValue(686, 1);
    display.TM_updateTimer();
    EXPECT_EQ(RunState, 0);
    EXPECT_EQ(ExtnState, 0);
    EXPECT_EQ(RegValue(686), 0);
    EXPECT_EQ(Writes(686, 0), 1);
    EXPECT_EQ(plat::IniFile(CurExpParamIniPath())
                  .readString(QStringLiteral("extnCtrlParam"), QStringLiteral("引伸计使用标志")),
              QStringLiteral("0"));
}
