// Zeroing of one channel, all channels and the quick zero, with the load zero by
// calibration point 1 (ZeroMode 1) or by the software offset (ZeroMode 2).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "main/core/scripted_prompt.h"
#include "main/core/setup_files.h"
#include "main/core/state.h"
#include "main/link/calib.h"
#include "main/link/linkruntime.h"
#include "main/link/protocol.h"
#include "main/link/regimage.h"
#include "main/run/zeroing.h"
#include "main/testtypes/run_params.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

// Drives the Zeroing class through its single-channel, zero-all and quick-zero entry points and
// checks what each leaves behind. A call reads the seeded register image and the global load
// values, then either shows a refusal through the scripted prompt or changes the image, queues
// controller frames and writes the setup file. Hooks stand in for the window: one supplies the
// link label, one turns register writes into frames on CommandQueue, one counts resets of the
// maxima. The state lives in globals, so SetUp must run before each scenario.
class ZeroingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ResetLinkState();
        RunParams = TRunParams();
        PathInfo.sSysPath = home.path() + QLatin1Char('/');
        SetPromptService(&prompt);
        zero.Hooks.LinkLabelText = [this] { return label; };
        zero.Hooks.QueueRegisterWrite = [](int reg, float v) { CommandQueue << BuildWriteFloatFrame(quint16(reg), v); };
        zero.Hooks.ShowMaxFramesZero = [this] { ++maxReset; };
        ZeroRefused = false;
        ZeroClickCount = 0;
        // Sets the limit for the load zero: a LoadValue of 12400 N (12.40 kN) exceeds these 10 kN
        // and is refused, 500 N passes.
        SetRegValue(74, 10.0f);   // load calibration point 2: 10 kN
        SetRegValue(16, 4321.0f); // load code
        SetRegValue(224, 77.0f);  // position point-1 code
    }
    // The prompt service points at a member of this fixture, so it is detached before that member
    // is destroyed.
    void TearDown() override { SetPromptService(nullptr); }
    // Counts frames equal to the one this register and value would build; a write of another value
    // to the same register does not count.
    int Writes(int reg, float v) const { return int(CommandQueue.count(BuildWriteFloatFrame(quint16(reg), v))); }
    QString Setup(const char* section, const char* key) const
    {
        return plat::IniFile(SetupIniPath()).readString(QString::fromLatin1(section), QString::fromLatin1(key));
    }

    QTemporaryDir home;
    ScriptedPrompt prompt;
    Zeroing zero;
    QString label = QStringLiteral("联机状态");
    int maxReset = 0;
};

// The two refusals differ only in how the limit is printed: 10.0 kN for a single channel, 10 kN
// for zero-all and the quick zero.
const QString kRefusedSingle = QStringLiteral(
    "无效的力值清零操作！\r原因：当前力值(12.40 kN)大于第2力值标定设定值(10.0 kN)。");
const QString kRefusedAll = QStringLiteral(
    "无效的力值清零操作！\r原因：当前力值(12.40 kN)大于第2力值标定设定值(10 kN)。");

} // namespace

TEST_F(ZeroingTest, LoadZeroAboveCalibrationPointTwoIsRefused)
{
    ZeroMode = 1;
    LoadValue = 12400;
    zero.UIZeroClick(QStringLiteral("Uiyali"));
    zero.ZeroAll();
    ASSERT_EQ(prompt.Shown().size(), 2u);
    EXPECT_EQ(prompt.Shown()[0].text, kRefusedSingle);
    EXPECT_EQ(prompt.Shown()[1].text, kRefusedAll);
    EXPECT_TRUE(ZeroRefused); // only zero-all tells the hold start
    // A refusal has to come before any change, so neither the queue nor the setup file may hold
    // the new point.
    EXPECT_EQ(Writes(102, 4321), 0);
    EXPECT_TRUE(Setup("LoadADPoint", "1").isEmpty());
}

TEST_F(ZeroingTest, LoadZeroMovesCalibrationPointOneOrKeepsTheSoftwareOffset)
{
    ZeroMode = 1;
    LoadValue = 500;
    zero.UIZeroClick(QStringLiteral("Uiyali"));
    // One accepted zero has to carry the load code 4321 from register 16 to four places: register
    // image, command queue, setup file and calibration table.
    EXPECT_EQ(RegValue(102), 4321);
    EXPECT_EQ(Writes(102, 4321), 1);
    EXPECT_EQ(Setup("LoadADPoint", "1"), QStringLiteral("4321"));
    EXPECT_EQ(CalibTable.Point(CalibLoad, 1).Code, 4321);
    EXPECT_TRUE(prompt.Shown().empty());

    // ZeroMode 2 is never refused and persists the offset.
    ZeroMode = 2;
    LoadValue = 99999;
    zero.UIZeroClick(QStringLiteral("Uiyali"));
    // The offset is worked out from the code in register 16, not from the 99999 in LoadValue.
    EXPECT_EQ(LoadDiffValue, LoadCodeToValue(4321));
    EXPECT_EQ(Setup("System", "LoadDiffValue"), plat::SingleToStr(LoadDiffValue));
    EXPECT_TRUE(prompt.Shown().empty());
}

TEST_F(ZeroingTest, SingleChannelsZeroTheirOwnValue)
{
    SetRegValue(24, 250.0f);
    SetRegValue(36, 350.0f);
    zero.UIZeroClick(QStringLiteral("Uiweiyi"));
    // The position zero copies the current code, 77 in register 224, into register 20, both
    // locally and for the controller.
    EXPECT_EQ(RegValue(20), 77);
    EXPECT_EQ(Writes(20, 77), 1);
    zero.UIZeroClick(QStringLiteral("Uiyinshen"));
    EXPECT_EQ(ExtnZero1, ExtnCodeToValue(250));
    EXPECT_EQ(Writes(66, ExtnZero1), 1);
    const int before = int(CommandQueue.size());
    zero.UIZeroClick(QStringLiteral("Uiyinshen2"));
    EXPECT_EQ(ExtnZero2, Extn2CodeToValue(350));
    EXPECT_EQ(int(CommandQueue.size()), before); // no controller write for extensometer 2
}

TEST_F(ZeroingTest, OfflineRefusesSingleAndAllZero)
{
    // The label hook reads this member at each call, so changing it here is enough to take the
    // link offline.
    label = QStringLiteral("脱机状态");
    int saves = 0;
    zero.Hooks.SaveSGParam = [&] { ++saves; };
    zero.UIZeroClick(QStringLiteral("Uiweiyi"));
    zero.ZeroAll();
    EXPECT_EQ(prompt.ShownTexts(), QStringList(2, QStringLiteral("脱机状态无法清零，请先连接好控制器。")));
    EXPECT_EQ(saves, 1); // the grid edits are saved first all the same
    EXPECT_TRUE(CommandQueue.isEmpty());
    EXPECT_EQ(maxReset, 0);
}

TEST_F(ZeroingTest, ZeroAllZeroesPositionExtensometersAndMaxima)
{
    ZeroMode = 2;
    RunParams.IsExten = true;
    RunParams.IsExten2 = true;
    SetRegValue(24, 250.0f);
    SetRegValue(36, 350.0f);
    zero.ZeroAll();
    EXPECT_EQ(Writes(224, 0), 1);
    EXPECT_EQ(Writes(20, 0), 1);
    // Zero-all queues 0 for registers 224 and 20, yet the local image of 20 takes the old code 77;
    // the single position zero queues the 77 itself.
    EXPECT_EQ(RegValue(20), 77);
    EXPECT_EQ(Writes(66, ExtnCodeToValue(250)), 1);
    EXPECT_EQ(ExtnZero2, Extn2CodeToValue(350));
    EXPECT_EQ(maxReset, 1);
}

TEST_F(ZeroingTest, QuickZeroNeedsThreeReleasesWithinNineTicks)
{
    struct Case {
        std::vector<int> releaseTicks; // tick numbers at which the button is released
        bool zeroes;
    } cases[] = {
        {{0, 1}, false},
        {{0, 4, 8}, true},
        {{0, 5, 10}, false},
        {{0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        // Resets the globals between cases, but prompt and zero stay the same objects, which is
        // why the shown messages are cleared at the end of a zeroing case.
        SetUp();
        ZeroMode = 2;
        LoadDiffValue = 55;
        LoadValue = 100;
        // Releases come before the tick's ZeroClearing call. With releases at 0, 4 and 8 the third
        // falls in the ninth tick and counts; at 0, 5 and 10 it comes too late. Running on to 40
        // ticks would reveal a late or second zeroing.
        for (int t = 0; t < 40; ++t) {
            for (int r : c.releaseTicks)
                if (r == t)
                    zero.PauseMouseUp();
            zero.ZeroClearing();
        }
        SCOPED_TRACE(c.releaseTicks.size());
        if (!c.zeroes) {
            EXPECT_TRUE(prompt.Shown().empty());
            EXPECT_EQ(LoadDiffValue, 55);
            continue;
        }
        ASSERT_EQ(prompt.Shown().size(), 1u);
        EXPECT_EQ(prompt.Shown()[0].caption, QStringLiteral("提示"));
        EXPECT_EQ(prompt.Shown()[0].text, QStringLiteral("初始化完成"));
        // Calibration point 1 moves whatever ZeroMode says; the offset goes in memory only.
        EXPECT_EQ(Writes(102, 4321), 1);
        EXPECT_EQ(LoadDiffValue, 0);
        EXPECT_TRUE(Setup("System", "LoadDiffValue").isEmpty());
        prompt.ClearShown();
    }
}

TEST_F(ZeroingTest, QuickZeroIsRefusedAboveThePointAndSkippedWhileRunning)
{
    LoadValue = 12400;
    for (int i = 0; i < 3; ++i)
        zero.PauseMouseUp();
    zero.ZeroClearing();
    ASSERT_EQ(prompt.Shown().size(), 1u);
    EXPECT_EQ(prompt.Shown()[0].text, kRefusedAll);
    EXPECT_TRUE(ZeroRefused);

    prompt.ClearShown();
    // 100 N is well under the 10 kN limit, so only the running state can hold back this quick
    // zero.
    LoadValue = 100;
    RunState = 4;
    for (int i = 0; i < 3; ++i)
        zero.PauseMouseUp();
    zero.ZeroClearing();
    EXPECT_TRUE(prompt.Shown().empty());
    EXPECT_EQ(ZeroClickCount, 0); // the count is used up all the same
}
