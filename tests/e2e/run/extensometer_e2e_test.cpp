// A steel bar with the clip-on extensometer: Kalmora offscreen on the starter rebar
// type against xovsim, program and simulator on the same time scale. The first
// specimen mounts the extensometer at tickIn and takes it off at tickOut (type 1);
// the second keeps it on to the maximum load and takes it off once the load has
// fallen (type 3). After either removal the extension goes on from the position.
#include <algorithm>
#include <cmath>
#include <QTest>

#include "e2e/steel_bench.h"
#include "main/core/datapoints.h"
#include "main/core/dm_timers.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/link/protocol.h"
#include "main/run/run_values.h"
#include "main/run/test_run.h"
#include "main/run/ui/live_display_binding.h"
#include "main/testtypes/run_params.h"
#include "platform/ini.h"

namespace {

const QString kMount = QStringLiteral("请先装载好引伸计后再按【确定】键。");
const QString kRemoveType1 = QStringLiteral("请先摘除引伸计后再按【确定】键！");
const QString kRemoveType3 = QStringLiteral("请先摘除引伸计后再按【确定】键。");

// The extensometer settings of the type, read again as opening the type does.
void SetExtensometerKind(int tickoutType, int crackAfterMax)
{
    plat::IniFile ini(CurExpParamIniPath());
    ini.writeString("BaseParam", "IsExten", "1");
    ini.writeString("BaseParam", "TickIn", "20");
    ini.writeString("BaseParam", "Tickout", "2");
    ini.writeString("BaseParam", "YsjProt", "50");
    ini.writeString("BaseParam", "TickoutType", QString::number(tickoutType));
    ini.writeString("BaseParam", "TickOut_ZDLZC_Cnt", "3");
    ini.writeString("ExpParam", "iCrackAfterMaxLoad", QString::number(crackAfterMax));
    LoadRuntimeParams();
    Workbench().ReadCtrlSteps(CurExpParamIniPath(), 1);
}

// Runs specimen `node` to its break; false when it did not start or end.
bool RunSpecimen(SteelBench& bench, int node, QString& sampleID)
{
    Workbench().SelectNode(node);
    bench.SetSpecimen();
    bench.prompt.ClearShown();
    QString error;
    if (!bench.StartSpecimen(error)) {
        ADD_FAILURE() << "not started: " << error.toStdString();
        return false;
    }
    sampleID = CurSeries.SampleID;
    if (!bench.WaitIdle(60000)) {
        ADD_FAILURE() << "no break, phase " << RunState << " extensometer " << ExtnState << " sampling "
                      << bench.Run()->tm_savedata1.isActive() << " max " << CurSeries.MaxLoad << " yield ref "
                      << RunVals.PlateauRef << " points " << RunVals.PointNo << " prompts "
                      << bench.prompt.ShownTexts().join('|').toStdString();
        return false;
    }
    return true;
}

// Index of the removal sample: the point with the removal's position and extension.
size_t RemovalIndex(const std::vector<DataPoint>& pts)
{
    for (size_t i = 0; i < pts.size(); ++i)
        if (std::fabs(pts[i].PosiValue - RunVals.RemovalPosi) < 1e-4f
            && std::fabs(pts[i].ExtnValue - RunVals.RemovalExtn) < 1e-4f)
            return i;
    return pts.size();
}

// From the removal on the extension follows the position travel without a jump.
void ExpectExtensionContinues(const std::vector<DataPoint>& pts, size_t removal)
{
    ASSERT_LT(removal + 5, pts.size());
    for (size_t i = removal + 1; i < pts.size(); ++i) {
        EXPECT_GE(pts[i].ExtnValue, pts[i - 1].ExtnValue - 1e-4f) << "point " << i;
        EXPECT_NEAR(pts[i].ExtnValue,
                    (pts[i].PosiValue - RunVals.RemovalPosi) / RunVals.PosToExtFactor + RunVals.RemovalExtn, 1e-3f)
            << "point " << i;
    }
    EXPECT_LT(pts[removal + 1].ExtnValue - pts[removal].ExtnValue, 0.5f);
    // Sampling went on: the curve time keeps rising after the removal.
    EXPECT_GT(pts.back().TickCount, pts[removal].TickCount + 1.0f);
}

TEST(ExtensometerE2e, SteelBarMountsTheExtensometerAndTakesItOffAtTickOutOrAfterTheMaximum)
{
    SteelBench bench;
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
    ASSERT_TRUE(bench.NewRebarGroup("E-1", 2, error)) << error.toStdString();
    TestRun* run = bench.Run();
    ASSERT_NE(run, nullptr);
    // The mounting pause and the waits after a removal on the bench's time scale too.
    auto* binding = run->findChild<LiveDisplayBinding*>();
    ASSERT_NE(binding, nullptr);
    binding->SetTimeScale(SteelBench::kScale);
    bench.App().Timers()->SetTimeScale(SteelBench::kScale);

    // ---- type 1: mounted at 20 kN, off at 2 mm.
    SetExtensometerKind(1, 0);
    ASSERT_TRUE(Workbench().useExtensometer);
    QString sampleID;
    ASSERT_TRUE(RunSpecimen(bench, 1, sampleID));
    const QStringList shown1 = bench.prompt.ShownTexts();
    EXPECT_EQ(shown1.count(kMount), 1);
    EXPECT_EQ(shown1.count(kRemoveType1), 1);
    EXPECT_LT(shown1.indexOf(kMount), shown1.indexOf(kRemoveType1));
    EXPECT_GT(RunVals.PauseTime, 0.0f);
    EXPECT_GE(RunVals.RemovalExtn, 2.0f);
    EXPECT_LT(RunVals.RemovalExtn, 2.5f);
    ASSERT_GT(CurSeries.Le1, 0.0f);
    EXPECT_FLOAT_EQ(RunVals.PosToExtFactor, CurSeries.parallel / CurSeries.Le1);
    {
        const std::vector<DataPoint> pts = LoadDataPoints(TypeDb.Series, sampleID);
        const size_t removal = RemovalIndex(pts);
        ASSERT_LT(removal, pts.size());
        // Before the removal the simulator's extensometer was read: from 0 at the
        // mounting, rising to tickOut.
        const auto measured = std::count_if(pts.begin(), pts.begin() + removal, [](const DataPoint& p) {
            return p.ExtnValue > 0.05f && p.ExtnValue < 2.0f;
        });
        EXPECT_GT(measured, 3);
        for (size_t i = 2; i < removal; ++i)
            EXPECT_GE(pts[i].ExtnValue, pts[i - 1].ExtnValue - 0.01f) << "point " << i;
        ExpectExtensionContinues(pts, removal);
        for (size_t i = 1; i < pts.size(); ++i)
            EXPECT_GE(pts[i].TickCount - pts[i - 1].TickCount, 0.099f) << "point " << i;
    }

    // ---- type 3: on through the maximum, off after the load has fallen; the machine
    // waits on the crack command, then the third step goes on to the break.
    SetExtensometerKind(3, 1);
    // The broken bar comes out and a new one goes in once the crosshead has stopped.
    ASSERT_TRUE(bench.WaitMachineAtRest(10000)) << bench.sim.Command("status").toStdString();
    ASSERT_TRUE(bench.sim.Command("specimen steel").startsWith("ok"));
    const int framesBefore = bench.ReceivedFrames().size();
    ASSERT_TRUE(RunSpecimen(bench, 2, sampleID));
    const QStringList shown3 = bench.prompt.ShownTexts();
    EXPECT_EQ(shown3.count(kMount), 1);
    EXPECT_EQ(shown3.count(kRemoveType3), 1);
    EXPECT_EQ(shown3.count(kRemoveType1), 0);
    EXPECT_EQ(ExtnState, 3);
    EXPECT_LT(RunVals.RemovalLoadkN, CurSeries.MaxLoad / 1000);
    EXPECT_GT(RunVals.RemovalLoadkN, CurSeries.MaxLoad / 1000 * 0.9f);
    EXPECT_GT(RunVals.RemovalExtn, 5.0f); // well beyond any tickOut
    {
        const std::vector<DataPoint> pts = LoadDataPoints(TypeDb.Series, sampleID);
        const size_t removal = RemovalIndex(pts);
        ASSERT_LT(removal, pts.size());
        // It came off once the load had stayed below its peak so far for more than
        // TickOut_ZDLZC_Cnt samples. (Near the maximum the curve is flat: a later
        // sample may still top that peak by the load's noise.)
        const int drops = RunParams.TickOut_ZDLZC_Cnt + 1;
        ASSERT_GT(removal, size_t(drops));
        float peak = 0;
        for (size_t i = 0; i + drops < removal; ++i)
            peak = std::max(peak, pts[i].LoadValue);
        for (size_t i = removal - drops; i <= removal; ++i)
            EXPECT_LT(pts[i].LoadValue, peak) << "point " << i;
        ExpectExtensionContinues(pts, removal);
    }
    // The stop after the break is the last frame looked for.
    ASSERT_TRUE(bench.WaitMachineAtRest(10000)) << bench.sim.Command("status").toStdString();
    const QStringList frames = bench.ReceivedFrames().mid(framesBefore);
    auto W = [](int reg, Single v) { return CompactFrameText(BuildWriteFloatFrame(quint16(reg), v)); };
    const QStringList expected = {W(686, 1), W(686, 0), W(28, 264), W(686, 0), W(28, 204), W(28, 603)};
    int at = 0;
    for (const QString& f : frames)
        if (at < expected.size() && f == expected[at])
            ++at;
    EXPECT_EQ(at, expected.size()) << "frames seen in order: " << at;
}

} // namespace
