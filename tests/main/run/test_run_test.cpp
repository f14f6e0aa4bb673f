// The start, the operator's stop and the cylinder controls on a fresh starter
// installation with a new tensile group.
#include "support/starter_home.h"
#include "main/link/transport/link_test_support.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QApplication>
#include <QTest>
#include <QThread>

#include "main/core/datapoints.h"
#include "main/core/exptype.h"
#include "main/core/neighbour_services.h"
#include "main/core/state.h"
#include "main/core/workbench_model.h"
#include "main/link/commands.h"
#include "main/link/linkruntime.h"
#include "main/link/protocol.h"
#include "main/link/calib.h"
#include "main/link/readback_check.h"
#include "main/link/regimage.h"
#include "main/link/regmap.h"
#include "main/link/reply_apply.h"
#include "main/run/run_sink.h"
#include "main/run/run_values.h"
#include "main/run/test_run.h"
#include "main/run/zeroing.h"
#include "main/testtypes/install.h"
#include "main/testtypes/new_group.h"
#include "main/testtypes/run_params.h"

void LinkValueOverride();

namespace {

struct BenchHost : NewGroupHost {
    GridModel* SeriesGrid() override { return &Workbench().seriesGrid; }
    GridModel* PreTestGrid() override { return &Workbench().prevGrid; }
    GridModel* PostTestGrid() override { return &Workbench().lastGrid; }
    void BuildSpecimenTree(const QString&, int count) override { Workbench().BuildTree("G-1", count, {}); }
};

// The points a run stores, and an end of specimen that computes nothing.
struct StoredPoints : RunSink {
    std::vector<RunPoint> stored;
    void StorePoint(const RunPoint& p) override { stored.push_back(p); }
    void PhaseChanged(int) override {}
    void ChartPoint(int, double, double) override {}
    void HighlightStep(int) override {}
};
struct NoEnd : EndOfSpecimen {
    void FinishSample() override {}
};

QString W(int reg, Single v)
{
    return BuildWriteFloatFrame(quint16(reg), v);
}

class TestRunTest : public StarterHomeTest {
public:
    void SetUp() override
    {
        StarterHomeTest::SetUp();
        RunParams = TRunParams();
        InstallTestTypeServices();
        ResetLinkState();
        ResetRunValues();
        Neighbours.QueueRegisterWrite = [](int reg, float v) { CommandQueue << W(reg, v); };
        ASSERT_NO_FATAL_FAILURE(OpenGroup(kRebarID));
        SetGridParam(&Workbench().prevGrid, "原始标距", "100");
        SetRegValue(174, 12);
        SetRegValue(182, 15);
        SetRegValue(186, 1.5f);
        TestRun::TakeControllerThresholds();
        run = std::make_unique<TestRun>();
        run->Hooks.LinkLabelText = [this] { return label; };
        CommandQueue.clear();
    }
    void TearDown() override
    {
        run.reset();
        Neighbours.QueueRegisterWrite = nullptr;
        StarterHomeTest::TearDown();
    }
    // The type `expID` opened with a new group G-1 of two specimens, specimen 1 selected.
    void OpenGroup(const char* expID)
    {
        OpenType(expID);
        Workbench().ResetGrids();
        BenchHost host;
        NewGroupForm f = InitNewGroupForm();
        f.series = "G-1";
        f.count = "2";
        ASSERT_EQ(CreateTestGroup(f, host), NewGroupResult::Created);
        Workbench().ReadCtrlSteps(CurExpParamIniPath(), CurExpType.TypeSign1);
        Workbench().SelectNode(1);
    }
    // Calibration points that read a code as that many newtons and millimetres.
    static void ReadCodesAsNewtonsAndMm()
    {
        for (int channel : {CalibLoad, CalibPosi}) {
            SetRegValue(CalibSetRegister(channel, 2), 1);
            SetRegValue(CalibCodeRegister(channel, 2), channel == CalibLoad ? 1000 : 1);
        }
        ZeroMode = 2;
        LoadDiffValue = 0;
    }
    // A status reply (registers 10 to 39) as the link receives it.
    static void Reply(long N, float mm)
    {
        std::vector<float> regs(15, 0.0f);
        regs[3] = float(N); // register 16
        regs[5] = mm;       // register 20
        ASSERT_TRUE(ApplyReadReply(Reg::StatusFirst, linktest::ReadReply(regs)).accepted);
        NewDataFlag = true;
    }
    int SampleRows(const QString& db)
    {
        return Count(db, "select count(*) from sampleInfo where SampleID = ?", {CurSeries.SampleID});
    }

    QString label = QStringLiteral("联机状态");
    std::unique_ptr<TestRun> run;
};

TEST_F(TestRunTest, StartRefusalsInTheirOrder)
{
    // Each case breaks one check and keeps every earlier one passing.
    struct Case {
        const char* what;
        std::function<void(TestRunTest&)> arrange;
        QString message;
    } cases[] = {
        {"pre-test", [](TestRunTest&) { SetGridParam(&Workbench().prevGrid, "原始标距", "0"); },
         "试验前参数中【原始标距】输入错误。\r提示：试件如果打点，则请在原始标距中输入打点的长度，如果未打点，请输入夹具间距离。"},
        {"group", [](TestRunTest&) { CurSeries.SeriesID = " "; },
         "试验编号不能为空，请先点击“新建试验编号”按钮创建试验组！"},
        {"offline", [](TestRunTest& t) { t.label = "脱机状态"; }, "软件与万能机控制器连接异常，请确认！"},
        {"read-back unconfirmed", [](TestRunTest&) { LinkRuntime.ReadBackUnconfirmed = true; },
         ReadBackCheck::UnconfirmedText()},
        {"initial load", [](TestRunTest&) { LinkValueOverride(); }, "初始力值过大！"},
        {"no specimen", [](TestRunTest&) { Workbench().SelectNode(0); }, "请先选择试件序号！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString keepId = CurSeries.SeriesID;
        const QString keepLabel = label;
        prompt_.ClearShown();
        c.arrange(*this);
        run->Btn_start1Click();
        ASSERT_NE(prompt_.Last(), nullptr);
        EXPECT_EQ(prompt_.Last()->text, c.message.trimmed());
        EXPECT_EQ(RunState, 0);
        EXPECT_FALSE(run->tm_savedata1.isActive());
        EXPECT_FALSE(CommandQueue.contains(W(28, 101))) << "no control step after a refusal";
        EXPECT_EQ(Count(TypeDb.ExpsList, "select count(*) from sampleInfo"), 0);
        // Put the case back.
        SetGridParam(&Workbench().prevGrid, "原始标距", "100");
        CurSeries.SeriesID = keepId;
        label = keepLabel;
        LinkRuntime.ReadBackUnconfirmed = false;
        ZeroMode = 2;
        LoadDiffValue = 0;
        Workbench().SelectNode(1);
    }
}

TEST_F(TestRunTest, TensileStartQueuesZeroingAndStepOne)
{
    run->Btn_start1Click();
    ASSERT_EQ(RunState, 1) << (prompt_.Last() ? prompt_.Last()->text.toStdString() : "");
    EXPECT_EQ(ProcessMode, 0);
    EXPECT_TRUE(run->tm_savedata1.isActive());
    EXPECT_FALSE(run->Buttons.start1);
    EXPECT_TRUE(run->Buttons.stop);
    // Starter rebar type: step 1 force 1.88 kN/s.
    EXPECT_EQ(CommandQueue, QStringList({W(224, 0), W(20, 0), W(686, 0), W(188, 2), W(52, 1.88f), W(28, 101)}));
    EXPECT_EQ(SampleRows(TypeDb.ExpsList), 1);
    EXPECT_EQ(SampleRows(TypeDb.Series), 1);
    EXPECT_EQ(CurSeries.SampleIndex, 1);
    EXPECT_EQ(CurSeries.WYQXZ_PosiV, -1);
}

TEST_F(TestRunTest, OperatorStopDiscardsTheUnfinishedSpecimen)
{
    run->Btn_start1Click();
    ASSERT_EQ(RunState, 1);
    const QString id = CurSeries.SampleID;
    ASSERT_GT(Count(TypeDb.Series, "select count(*) from sampleParam where sampleID = ?", {id}), 0);
    // Points of the run, and of another run of the group that stays.
    for (int i = 0; i < 3; ++i) {
        InsertDataPoint(id, i, 0.2f * float(i + 1), 0, 1000, 0, 0, 0, 0, 3, 0, 0);
        InsertDataPoint("OTHER-RUN", i, 0.2f * float(i + 1), 0, 1000, 0, 0, 0, 0, 3, 0, 0);
    }
    CommandQueue.clear();
    run->btn_stopClick();
    EXPECT_EQ(CommandQueue, QStringList({W(28, 121)})) << "force control step stops with 121";
    EXPECT_EQ(RunState, 0);
    EXPECT_TRUE(RunVals.OperatorEnded);
    EXPECT_FALSE(run->tm_savedata1.isActive());
    EXPECT_TRUE(run->Buttons.start1);
    EXPECT_EQ(SampleRows(TypeDb.ExpsList), 0);
    EXPECT_EQ(SampleRows(TypeDb.Series), 0);
    EXPECT_EQ(Count(TypeDb.Series, "select count(*) from sampleParam where sampleID = ?", {id}), 0);
    // No curve points are left without their specimen.
    EXPECT_EQ(Count(TypeDb.Series, "select count(*) from DataList where SampleID = ?", {id}), 0);
    EXPECT_EQ(Count(TypeDb.Series, "select count(*) from DataList where SampleID = 'OTHER-RUN'"), 3);
    // The specimen starts again without the "already tested" question.
    prompt_.ClearShown();
    run->Btn_start1Click();
    EXPECT_EQ(RunState, 1);
    EXPECT_TRUE(prompt_.Shown().empty());
}

TEST_F(TestRunTest, StopWhileIdleOnlyStopsAndResets)
{
    run->btn_stopClick();
    EXPECT_EQ(CommandQueue, QStringList({W(28, 121)}));
    EXPECT_EQ(RunState, 0);
    EXPECT_TRUE(run->Buttons.start1);
}

TEST_F(TestRunTest, RetestAsksAndCancelRefuses)
{
    run->Btn_start1Click();
    ASSERT_EQ(RunState, 1);
    RunState = 0;
    SaveSampleEnd(); // the end state of a finished specimen
    run->SetExpBtn(false);
    prompt_.AnswerBox(7);
    run->Btn_start1Click();
    EXPECT_EQ(RunState, 0);
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_EQ(prompt_.Last()->text,
              "试件序号【1】已经采集过，如果再次采集，则原试验数据将丢失，请确认是否要继续采集？");
}

// A run that never ended (the program gone mid-run) is no result: the next start of
// its specimen asks nothing, and its rows give way to the new run's.
TEST_F(TestRunTest, ARunThatNeverEndedGivesWayWithoutAQuestion)
{
    run->Btn_start1Click();
    ASSERT_EQ(RunState, 1);
    const QString left = CurSeries.SampleID;
    RunState = 0;
    run->SetExpBtn(false);
    prompt_.ClearShown();
    run->Btn_start1Click();
    EXPECT_EQ(RunState, 1);
    EXPECT_TRUE(prompt_.Shown().empty()) << prompt_.Last()->text.toStdString();
    EXPECT_NE(CurSeries.SampleID, left);
    for (const QString& db : {TypeDb.ExpsList, TypeDb.Series}) {
        EXPECT_EQ(Count(db, "select count(*) from sampleInfo where SampleNo = 1"), 1) << db.toStdString();
        EXPECT_EQ(Count(db, "select count(*) from sampleInfo where SampleID = ?", {left}), 0) << db.toStdString();
    }
    EXPECT_EQ(Count(TypeDb.Series, "select count(*) from sampleParam where sampleID = ?", {left}), 0);
    EXPECT_GT(Count(TypeDb.Series, "select count(*) from sampleParam where sampleID = ?", {CurSeries.SampleID}), 0);
}

TEST_F(TestRunTest, CylinderButtonsFollowLinkAndRun)
{
    struct Case {
        void (TestRun::*click)();
        int code;
        const char* offline;
        const char* running;
    } cases[] = {
        {&TestRun::Btn_Exp_upClick, 601, "当前软件与控制器连接异常，油缸无法正常上升！", "试验中不能手动上升油缸，请先停止试验。"},
        {&TestRun::Btn_Exp_downClick, 602, "当前软件与控制器连接异常，油缸无法正常下降！", "试验中不能手动下降油缸，请先停止试验。"},
        {&TestRun::Btn_Exp_pauseClick, 603, "当前软件与控制器连接异常，油缸无法正常暂停！", "试验中不能暂停油缸，请先停止试验。"},
        {&TestRun::Btn_Exp_return1Click, 604, "当前软件与控制器连接异常，油缸无法正常返回！", "试验中不能操作油缸返回，请先停止试验。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CommandQueue.clear();
        run->Buttons.pressedCylinder = 0;
        label = "脱机状态";
        (run.get()->*c.click)();
        EXPECT_EQ(prompt_.Last()->text, c.offline);
        EXPECT_TRUE(CommandQueue.isEmpty());
        EXPECT_EQ(run->Buttons.pressedCylinder, 0);
        label = "联机状态";
        RunState = 3;
        (run.get()->*c.click)();
        EXPECT_EQ(prompt_.Last()->text, c.running);
        EXPECT_TRUE(CommandQueue.isEmpty());
        RunState = 0;
        // Manual mode, requested or in force: the link would hold the command back.
        for (int mode : {2, 1}) {
            LinkRuntime.ManualMode = mode;
            (run.get()->*c.click)();
            EXPECT_EQ(prompt_.Last()->text, "手动模式下不能操作油缸，请先切换到自动模式。");
            EXPECT_TRUE(CommandQueue.isEmpty());
            EXPECT_EQ(run->Buttons.pressedCylinder, 0);
        }
        LinkRuntime.ManualMode = 0;
        run->Buttons.start1 = false;
        (run.get()->*c.click)();
        EXPECT_EQ(CommandQueue, QStringList({W(28, Single(c.code))}));
        EXPECT_EQ(run->Buttons.pressedCylinder, c.code);
        EXPECT_EQ(run->Buttons.start1, c.code == 604) << "only the return enables the start";
    }
}

TEST_F(TestRunTest, ButtonStatesFollowTheRun)
{
    CurUser.Power = 9;
    run->Btn_start1Click();
    ASSERT_EQ(RunState, 1);
    EXPECT_FALSE(run->Buttons.start1);
    EXPECT_FALSE(run->Buttons.workbench);
    EXPECT_FALSE(run->Buttons.calib);
    EXPECT_TRUE(run->Buttons.stop);
    run->Buttons.pressedCylinder = 601;
    CommandQueue.clear();
    run->Btn_mnjs1Click();
    EXPECT_EQ(CommandQueue, QStringList({W(28, 121)}));
    EXPECT_TRUE(RunVals.OperatorEnded);
    EXPECT_TRUE(run->tm_savedata1.isActive()) << "the simulated end keeps sampling";
    EXPECT_EQ(run->Buttons.pressedCylinder, 0);
    run->btn_stopClick();
    EXPECT_TRUE(run->Buttons.start1);
    EXPECT_TRUE(run->Buttons.workbench);
    EXPECT_TRUE(run->Buttons.calib);
}

// A compression start raises the piston and waits for the piston-rise prompt. Only 确定
// on a start that is still armed zeroes the channels and starts step 1; the prompt
// closed otherwise, the watch's abort, a stop while the prompt was open and a zeroing
// refused for a high load all leave the test stopped: the controller told to stop, the
// specimen's rows gone, sampling and the watch off, the buttons idle.
TEST_F(TestRunTest, PistonRiseAnswerDecidesTheStart)
{
    ASSERT_NO_FATAL_FAILURE(OpenGroup(kConcreteID));
    ASSERT_EQ(CurExpType.TypeSign1, 61);
    struct Case {
        const char* what;
        std::function<int(TestRun&)> answer; // while the prompt is open
        bool zeroRefused;
        bool starts;
    } cases[] = {
        {"确定", [](TestRun&) { return 1; }, false, true},
        {"closed without 确定", [](TestRun&) { return 0; }, false, false},
        {"watch", [](TestRun& r) {
             LoadDiffValue = -13000; // the load reads 13 kN, above the start-control force
             r.TM_IniMotorUpTimer();
             LoadDiffValue = 0;
             return 99;
         }, false, false},
        {"stopped while open", [](TestRun& r) { r.btn_stopClick(); return 1; }, false, false},
        {"zeroing refused", [](TestRun&) { return 1; }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool watched = false;
        int zeroings = 0;
        run->Hooks.MotorUpPrompt = [&](const QString& text, int result) {
            EXPECT_EQ(text, QStringLiteral("看到活塞上升请按确定，软件将自动清零！"));
            EXPECT_EQ(result, 1);
            watched = run->TM_IniMotorUp.isActive() && RunVals.MotorUpWatch == 1;
            return c.answer(*run);
        };
        run->Hooks.ZeroAllChannels = [&] {
            ++zeroings;
            EXPECT_FALSE(run->TM_IniMotorUp.isActive()) << "the watch runs on under the zeroing";
            ZeroRefused = c.zeroRefused;
        };
        CommandQueue.clear();
        const QString before = CurSeries.SampleID;
        EXPECT_EQ(run->Btn_start1Click(), c.starts);
        EXPECT_NE(CurSeries.SampleID, before);
        EXPECT_TRUE(watched);
        // (No link sends here: a rise still queued when the test stops is dropped by
        // the stop, which goes first.)
        EXPECT_EQ(CommandQueue.contains(W(28, 601)), c.starts);
        EXPECT_EQ(zeroings, c.starts || c.zeroRefused ? 1 : 0);
        EXPECT_EQ(CommandQueue.contains(W(28, 101)), c.starts);
        EXPECT_EQ(RunState, c.starts ? 1 : 0);
        EXPECT_EQ(run->tm_savedata1.isActive(), c.starts);
        EXPECT_FALSE(run->TM_IniMotorUp.isActive());
        EXPECT_NE(RunVals.MotorUpWatch, 1);
        if (!c.starts) {
            EXPECT_EQ(CommandQueue.count(W(28, 121)), 1) << "the rise is stopped once";
            EXPECT_EQ(SampleRows(TypeDb.ExpsList) + SampleRows(TypeDb.Series), 0);
            EXPECT_TRUE(run->Buttons.start1);
        }
        run->btn_stopClick();
        ZeroRefused = false;
    }
}

TEST_F(TestRunTest, ForcedNextPhaseResendsTheStep)
{
    RunState = 6;
    run->BitBtn9Click();
    EXPECT_EQ(RunState, 6);
    EXPECT_EQ(CommandQueue, QStringList({W(54, Single(25.0 / 60)), W(28, 204)}));
}

} // namespace

// Breaks the initial-load check: a software zero far below the present load.
// A point that cannot be stored (the disk is full, or the group database fails
// otherwise): the specimen stops at the first one, with the stop command of the
// running step; the operator is told once what happened and what was kept; sampling
// ends and no end of specimen (no result) follows.
// The link polls faster than a late sampling tick comes: a tick finds several replies
// and takes the newest. A reply among them that held a new highest load goes to the
// curve before it, at its own time; the maximum and the stored curve keep it.
TEST_F(TestRunTest, ASamplingTickThatTakesTwoRepliesKeepsThePeak)
{
    StoredPoints sink;
    NoEnd end;
    run->SetSink(&sink);
    run->SetEnd(&end);
    ReadCodesAsNewtonsAndMm();
    auto reply = [this](long N, float mm) { Reply(N, mm); };
    // The bar of the specimen before peaked at 90 kN: that reply is none of this one's.
    reply(90000, 9);
    reply(0, 0);
    ASSERT_TRUE(run->Btn_start1Click());
    run->tm_savedata1.start(1000000); // the ticks come from the test
    struct Tick {
        std::vector<std::pair<long, float>> replies; // N, mm
        std::vector<long> stored;                    // N of the points the tick stores
    } ticks[] = {
        {{{20000, 1}}, {0, 20000}}, // the curve's first point, then the sample
        {{{40000, 2}}, {40000}},
        {{{80000, 3.2f}, {79000, 3.3f}}, {80000, 79000}}, // the peak came between: it goes first
        {{{78500, 3.4f}, {78800, 3.5f}}, {78800}},        // the newest is the highest: one point
        {{{79500, 3.6f}, {79200, 3.7f}}, {79200}},        // below the peak: the newest alone
    };
    for (const Tick& t : ticks) {
        SCOPED_TRACE(t.replies.front().first);
        const size_t before = sink.stored.size();
        for (const auto& [N, mm] : t.replies)
            ASSERT_NO_FATAL_FAILURE(reply(N, mm));
        run->tm_savedata1Timer();
        std::vector<long> got;
        for (size_t i = before; i < sink.stored.size(); ++i)
            got.push_back(std::lround(sink.stored[i].LoadValue));
        EXPECT_EQ(got, t.stored);
    }
    ASSERT_GE(RunState, 4) << "the bar is still pulled";
    EXPECT_EQ(CurSeries.MaxLoad, 80000);
    // The peak is a point of its own: its position, and a time between its neighbours'.
    const auto peak = std::find_if(sink.stored.begin(), sink.stored.end(),
                                   [](const RunPoint& p) { return p.LoadValue == 80000; });
    ASSERT_NE(peak, sink.stored.end());
    EXPECT_FLOAT_EQ(peak->PosiValue, 2.2f); // from where the load first passed WYQX (2 kN) at 1 mm
    EXPECT_LE((peak - 1)->TickCount, peak->TickCount);
    EXPECT_LE(peak->TickCount, (peak + 1)->TickCount);
    for (size_t i = 1; i < sink.stored.size(); ++i)
        EXPECT_EQ(sink.stored[i].DataNo, sink.stored[i - 1].DataNo + 1);
    run->btn_stopClick();
    run->SetSink(nullptr);
    run->SetEnd(nullptr);
}

// The piston read farther between two samples than the machine moves (the computer
// was suspended, its clock stood still with it): the bar may have broken meanwhile, so
// the specimen ends unfinished, the machine stopped, no result claimed, and the
// operator told what the program missed.
TEST_F(TestRunTest, APistonJumpBetweenTwoSamplesEndsTheSpecimenWithoutAResult)
{
    struct CountingEnd : EndOfSpecimen {
        int calls = 0;
        void FinishSample() override { ++calls; }
    } end;
    run->SetEnd(&end);
    ReadCodesAsNewtonsAndMm();
    ASSERT_NO_FATAL_FAILURE(Reply(0, 0));
    ASSERT_TRUE(run->Btn_start1Click());
    run->tm_savedata1.start(1000000); // the ticks come from the test
    for (const auto& [N, mm] : {std::pair{20000L, 0.10f}, std::pair{60000L, 0.19f}}) {
        ASSERT_NO_FATAL_FAILURE(Reply(N, mm));
        run->tm_savedata1Timer();
    }
    ASSERT_GE(RunState, 3) << "the bar is pulled";
    CommandQueue.clear();
    prompt_.ClearShown();
    // The start's zeroing of the position was seconds ago, as it is when a bar breaks.
    RunVals.PosiZeroedNs -= 2 * SampleWatch::kZeroSettleNs;
    ASSERT_NO_FATAL_FAILURE(Reply(0, 89.6f)); // broken, the piston run on
    run->tm_savedata1Timer();
    EXPECT_GE(RunState, 3) << "one reading of a jump is held until the next confirms it";
    EXPECT_TRUE(CommandQueue.isEmpty());
    run->tm_savedata1Timer();
    EXPECT_GE(RunState, 3) << "the held reply is not read again as its confirmation";
    ASSERT_NO_FATAL_FAILURE(Reply(0, 89.7f)); // still there
    run->tm_savedata1Timer();

    EXPECT_EQ(RunState, 0);
    EXPECT_FALSE(run->tm_savedata1.isActive());
    EXPECT_EQ(end.calls, 0) << "no result is claimed";
    ASSERT_EQ(CommandQueue.size(), 1);
    EXPECT_TRUE(QStringList({W(28, 121), W(28, 221), W(28, 321)}).contains(CommandQueue.first()))
        << CommandQueue.first().toStdString();
    ASSERT_EQ(prompt_.Shown().size(), 1u);
    const QString text = prompt_.Last()->text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("程序未能跟踪试验过程（两个采样之间位移由0.19 mm跳到89.60 mm）")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("该试件未完成，没有试验结果。"))) << text.toStdString();
    EXPECT_EQ(RunVals.StatusNote, QStringLiteral("程序未能跟踪试验过程，试验已停止"));
    EXPECT_EQ(Count(TypeDb.ExpsList, "select count(*) from sampleInfo where SampleID = ? and status = 1",
                    {CurSeries.SampleID}),
              1);
    run->SetEnd(nullptr);
}

// One wild reading of the position sensor, back where the piston is at the next
// sample: the reading is dropped (no point, no peak of it) and the bar goes on.
TEST_F(TestRunTest, AWildPositionReadingIsDroppedAndTheBarGoesOn)
{
    StoredPoints sink;
    NoEnd end;
    run->SetSink(&sink);
    run->SetEnd(&end);
    ReadCodesAsNewtonsAndMm();
    ASSERT_NO_FATAL_FAILURE(Reply(0, 0));
    ASSERT_TRUE(run->Btn_start1Click());
    run->tm_savedata1.start(1000000); // the ticks come from the test
    RunVals.PosiZeroedNs -= 2 * SampleWatch::kZeroSettleNs;
    prompt_.ClearShown();
    for (const auto& [N, mm] : {std::pair{20000L, 0.10f}, std::pair{40000L, 0.15f}, std::pair{90000L, 95.0f},
                                std::pair{60000L, 0.19f}, std::pair{61000L, 0.20f}}) {
        ASSERT_NO_FATAL_FAILURE(Reply(N, mm));
        run->tm_savedata1Timer();
    }
    EXPECT_GE(RunState, 3) << "the bar is still pulled";
    EXPECT_TRUE(run->tm_savedata1.isActive());
    EXPECT_EQ(prompt_.Shown().size(), 0u) << prompt_.ShownTexts().join('|').toStdString();
    std::vector<long> loads;
    for (const RunPoint& p : sink.stored)
        loads.push_back(std::lround(p.LoadValue));
    EXPECT_EQ(loads, (std::vector<long>{0, 20000, 40000, 60000, 61000}));
    EXPECT_EQ(CurSeries.MaxLoad, 61000) << "nothing of the dropped reading";
    run->btn_stopClick();
    run->SetSink(nullptr);
    run->SetEnd(nullptr);
}

// The replies stopped for over a second while the bar was pulled: the points next to
// that hole are its edges, and a result read at one ends the specimen without a result,
// the machine stopped as at its end.
TEST_F(TestRunTest, AHoleInTheRepliesIsRecordedAndAResultAtItsEdgeIsNone)
{
    NoEnd end;
    run->SetEnd(&end);
    ReadCodesAsNewtonsAndMm();
    ASSERT_NO_FATAL_FAILURE(Reply(0, 0));
    ASSERT_TRUE(run->Btn_start1Click());
    run->tm_savedata1.start(1000000); // the ticks come from the test
    RunVals.PosiZeroedNs -= 2 * SampleWatch::kZeroSettleNs;
    prompt_.ClearShown();
    auto tick = [&](long N, float mm) {
        Reply(N, mm);
        run->tm_savedata1Timer();
    };
    tick(20000, 0.10f); // DataNo 0 (the curve's first point) and 1
    tick(40000, 0.12f); // 2
    ASSERT_TRUE(run->SampleHoles().empty());
    QThread::msleep(1100);
    tick(60000, 0.15f); // 3
    tick(61000, 0.16f); // 4
    const std::vector<SampleHole> holes = run->SampleHoles();
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_EQ(holes[0].first, 2);
    EXPECT_EQ(holes[0].last, 3);
    EXPECT_GE(holes[0].seconds, 1.1);
    EXPECT_FALSE(holes[0].atEnd);
    ASSERT_GE(RunState, 3);
    CommandQueue.clear();
    run->ResultAtHole(holes[0], QStringLiteral("最大力"));
    EXPECT_EQ(RunState, 0);
    EXPECT_FALSE(run->tm_savedata1.isActive());
    EXPECT_EQ(CommandQueue, QStringList({W(28, CurExpType.TypeSign1 <= 60 ? 603 : 121)}))
        << "the stop of the specimen's end";
    ASSERT_EQ(prompt_.Shown().size(), 1u);
    const QString text = prompt_.Last()->text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("程序未能跟踪试验过程（最大力处采样中断约1.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("该试件未完成，没有试验结果。"))) << text.toStdString();
    EXPECT_EQ(Count(TypeDb.ExpsList, "select count(*) from sampleInfo where SampleID = ? and status = 1",
                    {CurSeries.SampleID}),
              1);
    run->SetEnd(nullptr);
}

// The start sets the position to zero here and has the controller do it: a reply the
// controller sent before it took the zero still reads where the piston stood (after a
// bar that ran on past its break, 32.29 mm), which is no jump of the piston.
TEST_F(TestRunTest, AReplyFromBeforeTheStartsZeroingIsNoPistonJump)
{
    ReadCodesAsNewtonsAndMm();
    ASSERT_NO_FATAL_FAILURE(Reply(0, 32.29f));
    ASSERT_TRUE(run->Btn_start1Click());
    run->tm_savedata1.start(1000000); // the ticks come from the test
    prompt_.ClearShown();
    NewDataFlag = true;
    run->tm_savedata1Timer(); // the position as zeroed here
    for (const auto& [N, mm] : {std::pair{1000L, 32.29f}, std::pair{2000L, 0.01f}, std::pair{3000L, 0.02f}}) {
        ASSERT_NO_FATAL_FAILURE(Reply(N, mm));
        run->tm_savedata1Timer();
    }
    EXPECT_GE(RunState, 1);
    EXPECT_TRUE(run->tm_savedata1.isActive());
    EXPECT_EQ(prompt_.Shown().size(), 0u) << prompt_.ShownTexts().join('|').toStdString();
    run->btn_stopClick();
}

// A stop the controller took from elsewhere ends the specimen unfinished whatever the
// type: a proof-load bolt (53) and a slip joint (54), whose own end is the stop, are
// not evaluated; the next step the run had queued does not go out, the running step's
// stop heads the queue, and the operator is told once, after the link's reply.
TEST_F(TestRunTest, AStopTheProgramDidNotSendEndsAnyTypeUnfinished)
{
    const struct {
        const char* expID;
        int code;
    } cases[] = {{kRebarID, 1}, {"A74878FD-9C03-5BCD-AFEF-5E5D62477062", 53}, {"53D99576-94F8-52E5-B84D-E0B9EB7302F9", 54}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        if (c.code != 1) // the rebar group is open
            ASSERT_NO_FATAL_FAILURE(OpenGroup(c.expID));
        ASSERT_EQ(CurExpType.TypeSign1, c.code);
        int ownEnds = 0;
        const auto ownEnd = [&]() -> std::optional<HoleRead> {
            ++ownEnds;
            return std::nullopt;
        };
        run->Hooks.ProofLoadStop = ownEnd;
        run->Hooks.SlipStop = ownEnd;
        ASSERT_TRUE(run->Btn_start1Click()) << (prompt_.Last() ? prompt_.Last()->text.toStdString() : "");
        const int stop = StopCommandCode();
        ASSERT_NE(stop, 0);
        // The next step, queued as the foreign stop arrived; and a zeroing that moves nothing.
        CommandQueue = QStringList{W(54, 1), W(28, 204), W(686, 0)};
        prompt_.ClearShown();
        run->StoppedByOther(121);
        EXPECT_EQ(ownEnds, 0) << "the type's own end ran";
        EXPECT_EQ(RunState, 0);
        EXPECT_FALSE(run->SpecimenDrives());
        EXPECT_TRUE(run->Buttons.start1);
        EXPECT_EQ(CommandQueue, QStringList({W(28, stop), W(686, 0)}));
        EXPECT_TRUE(prompt_.Shown().empty()) << "told inside the link's reply";
        QCoreApplication::processEvents();
        ASSERT_EQ(prompt_.Shown().size(), 1u);
        EXPECT_EQ(prompt_.Last()->text,
                  QStringLiteral("试验机被不是本程序发送的停止命令（121）停止，该试件未完成，没有试验结果。"));
        for (const QString& db : {TypeDb.ExpsList, TypeDb.Series})
            EXPECT_EQ(Count(db, "select count(*) from sampleInfo where SampleID = ? and status = 1", {CurSeries.SampleID}),
                      1)
                << "kept unfinished in " << db.toStdString();
        // Said again once nothing drives: nothing more happens.
        CommandQueue.clear();
        run->StoppedByOther(121);
        QCoreApplication::processEvents();
        EXPECT_TRUE(CommandQueue.isEmpty());
        EXPECT_EQ(prompt_.Shown().size(), 1u);
        run->Hooks.ProofLoadStop = nullptr;
        run->Hooks.SlipStop = nullptr;
    }
}

// Every end goes through one door, which asks the type whether its own end stands in
// what was measured. A proof-load bolt (53) or a slip joint (54) is finished by the
// operator's stop, its normal end, and a type that runs to the operator's stop (88) by
// its end of specimen; by any other cause only once its own end was seen (a joint's
// slip). Before that, a protection, a stop the program did not send, a lost link or a
// hole end it unfinished as they end a rebar (its run kept with its curve, status 1),
// and the program's end gives it up as it gives up any specimen (its rows gone). Every
// such stop heads the queue, the step's word queued before it dropped.
TEST_F(TestRunTest, OnlyTheOwnEndOfASpecimenFinishesIt)
{
    using Cause = SpecimenEnd::Cause;
    const struct {
        int code;
        const char* expID;
    } types[] = {{1, kRebarID},
                 {88, kRebarID},
                 {53, "A74878FD-9C03-5BCD-AFEF-5E5D62477062"},
                 {54, "53D99576-94F8-52E5-B84D-E0B9EB7302F9"}};
    const Cause causes[] = {Cause::OperatorStop, Cause::MachineStop, Cause::ForeignStop, Cause::LinkLost,
                            Cause::ProgramEnd};
    struct CountingEnd : EndOfSpecimen {
        int calls = 0;
        void FinishSample() override { ++calls; }
    } finished;
    for (const auto& t : types) {
        if (t.code == 88) {
            // No starter type runs to the operator's stop: the rebar's, with that code.
            CurExpType.TypeSign1 = 88;
        } else if (t.code != 1) { // the rebar group is open
            ASSERT_NO_FATAL_FAILURE(OpenGroup(t.expID));
        }
        ASSERT_EQ(CurExpType.TypeSign1, t.code);
        run->SetEnd(&finished);
        for (const Cause cause : causes)
            for (const bool seen : {false, true}) {
                SCOPED_TRACE(testing::Message() << "code " << t.code << " cause " << int(cause) << " own end seen "
                                                << seen);
                int ownEnds = 0;
                finished.calls = 0;
                run->Hooks.ProofLoadStop = run->Hooks.SlipStop = [&]() -> std::optional<HoleRead> {
                    ++ownEnds;
                    return std::nullopt;
                };
                run->Hooks.OwnEndSeen = [&] { return seen; };
                ASSERT_TRUE(run->Btn_start1Click()) << (prompt_.Last() ? prompt_.Last()->text.toStdString() : "");
                const QString id = CurSeries.SampleID;
                const int stop = StopCommandCode();
                CommandQueue = QStringList{W(54, 1), W(28, 204)};
                switch (cause) {
                case Cause::OperatorStop:
                    run->btn_stopClick();
                    break;
                case Cause::MachineStop: // as the display's limit check does
                    SendStopCommand();
                    run->EndAtMachineStop();
                    break;
                case Cause::ForeignStop:
                    run->StoppedByOther(121);
                    break;
                case Cause::LinkLost:
                    run->LinkLost();
                    break;
                default:
                    run->StopForProgramEnd();
                    break;
                }
                const bool special = t.code == 53 || t.code == 54;
                const bool own = (cause == Cause::OperatorStop && t.code != 1) || (special && seen);
                EXPECT_EQ(ownEnds + finished.calls, own ? 1 : 0);
                EXPECT_EQ(ownEnds, own && special ? 1 : 0);
                EXPECT_EQ(CommandQueue.value(0), W(28, stop));
                EXPECT_FALSE(CommandQueue.contains(W(28, 204))) << "the step's word after the stop";
                EXPECT_EQ(RunState, 0);
                EXPECT_FALSE(run->SpecimenDrives());
                if (!own) {
                    // Given up by the stop or the program's end; every other cause keeps the run unfinished.
                    const int kept = cause == Cause::OperatorStop || cause == Cause::ProgramEnd ? 0 : 1;
                    for (const QString& db : {TypeDb.ExpsList, TypeDb.Series})
                        EXPECT_EQ(Count(db, "select count(*) from sampleInfo where SampleID = ? and status = 1", {id}),
                                  kept)
                            << db.toStdString();
                }
                CommandQueue.clear();
                QCoreApplication::processEvents();
                run->Buttons.start1 = true; // the link is back
            }
        run->Hooks.ProofLoadStop = nullptr;
        run->Hooks.SlipStop = nullptr;
        run->Hooks.OwnEndSeen = nullptr;
        run->SetEnd(nullptr);
    }
}

// What an unfinished specimen is told about testing it again comes from what was
// measured, taken before its end resets anything: "该试件可重新试验。" only where nothing
// read shows it spent (yielded, broken, or what its type names, asked while its run
// state still stands), and nothing where the controller's silence runs to the end.
TEST_F(TestRunTest, TheReTestWordsComeFromWhatWasMeasured)
{
    // The end of specimen of a bar that broke, which finds a result read at a hole.
    struct HoleAtTheYield : EndOfSpecimen {
        TestRun* run = nullptr;
        void FinishSample() override
        {
            SampleHole h;
            h.seconds = 1.2;
            run->ResultAtHole(h, QStringLiteral("上屈服力"));
        }
    } holeAtYield;
    holeAtYield.run = run.get();
    NoEnd none;
    const QString lost = QStringLiteral("与控制器的连接中断");
    const struct Case {
        const char* what;
        int stage;           // the run state the samples took the bar to (5: past its yield)
        bool breaks;         // it breaks (its end finds a result at a hole), else the link is lost
        bool silent;         // the controller silent at the end
        bool typeSpent;      // the type's words, while the run state stands
        const char* tail;    // the text ends so
    } cases[] = {
        {"elastic, the link lost", 4, false, false, false, "该试件可重新试验。"},
        {"past its yield, the link lost", 5, false, false, false, "读到的最大力为61.00 kN，试件已屈服。"},
        {"broken, a result at a hole", 5, true, false, false, "读到的最大力为61.00 kN，试件已断裂或破坏。"},
        {"elastic, the controller silent to the end", 4, false, true, false, "该试件未完成，没有试验结果。"},
        {"the type's words", 4, false, false, true, "类型所述"},
    };
    ReadCodesAsNewtonsAndMm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run->SetEnd(c.breaks ? static_cast<EndOfSpecimen*>(&holeAtYield) : &none);
        run->Hooks.MeasuredSpent = [&c] { return c.typeSpent && RunState > 0 ? QStringLiteral("类型所述") : QString(); };
        ASSERT_NO_FATAL_FAILURE(Reply(0, 0));
        ASSERT_TRUE(run->Btn_start1Click());
        run->tm_savedata1.start(1000000); // the ticks come from the test
        RunVals.PosiZeroedNs -= 2 * SampleWatch::kZeroSettleNs;
        for (const auto& [N, mm] : {std::pair{20000L, 0.10f}, std::pair{40000L, 0.12f}, std::pair{60000L, 0.14f}}) {
            ASSERT_NO_FATAL_FAILURE(Reply(N, mm));
            run->tm_savedata1Timer();
        }
        ASSERT_EQ(RunState, 4);
        while (RunState < c.stage)
            run->BitBtn9Click(); // the service panel's next phase
        ASSERT_NO_FATAL_FAILURE(Reply(61000, 0.16f));
        run->tm_savedata1Timer();
        prompt_.ClearShown();
        if (c.breaks) {
            ASSERT_NO_FATAL_FAILURE(Reply(500, 0.2f));
            run->tm_savedata1Timer();
        } else {
            if (c.silent)
                QThread::msleep(600);
            run->LinkLost();
            label = QStringLiteral("联机状态");
            run->Buttons.start1 = true; // the link is back
        }
        EXPECT_EQ(RunState, 0);
        ASSERT_EQ(prompt_.Shown().size(), 1u);
        const QString text = prompt_.Last()->text;
        EXPECT_TRUE(text.contains(c.breaks ? QStringLiteral("上屈服力处采样中断约1.2秒") : lost)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QString::fromUtf8(c.tail))) << text.toStdString();
        EXPECT_EQ(Count(TypeDb.ExpsList, "select count(*) from sampleInfo where SampleID = ? and status = 1",
                        {CurSeries.SampleID}),
                  1);
    }
    run->Hooks.MeasuredSpent = nullptr;
    run->SetEnd(nullptr);
}

// A stop while the tare question is open: the start does not go on once the question
// is answered (the machine would move after the stop).
TEST_F(TestRunTest, AStopWhileTheTareQuestionIsOpenEndsTheStart)
{
    RunParams.QMZ = 1;
    ASSERT_TRUE(run->Btn_start1Click());
    ASSERT_TRUE(run->TM_QMZ.isActive());
    CommandQueue.clear();
    prompt_.AnswerBox([&] {
        run->btn_stopClick();
        return 6;
    });
    run->TM_QMZTimer();
    EXPECT_EQ(RunState, 0);
    EXPECT_FALSE(run->tm_savedata1.isActive());
    for (const QString& f : CommandQueue)
        EXPECT_FALSE(f == W(28, 101) || f == W(28, 201) || f == W(28, 301)) << "a step started after the stop";
    RunParams.QMZ = 0;
}

// A bar that breaks in the sample that changed its step: the step's rate and word are
// queued, and the end's stop goes out before them, which are dropped (at a faster
// pace the word reached the controller after the break and set the machine moving).
TEST_F(TestRunTest, TheStopOfASpecimensEndIsTheFirstWordAfterIt)
{
    ASSERT_TRUE(run->Btn_start1Click());
    CommandQueue = QStringList{W(54, 1), W(28, 204), W(686, 0)};
    run->End().FinishSample();
    EXPECT_EQ(CommandQueue, QStringList({W(28, 603), W(686, 0)}));
}

class StoreFailure : public TestRunTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StoreFailure, FirstPointThatCannotBeStoredStopsTheSpecimen)
{
    struct FailingSink : StoringRunSink {
        bool diskFull = true;
        int tries = 0;
        void StorePoint(const RunPoint&) override
        {
            ++tries;
            throw PointStoreError(QStringLiteral("database or disk is full"), diskFull);
        }
    };
    struct CountingEnd : EndOfSpecimen {
        int calls = 0;
        void FinishSample() override { ++calls; }
    };
    const bool diskFull = GetParam();
    FailingSink sink;
    sink.diskFull = diskFull;
    CountingEnd end;
    run->SetSink(&sink);
    run->SetEnd(&end);
    prompt_.ClearShown();
    run->Btn_start1Click();
    ASSERT_EQ(RunState, 1);
    CommandQueue.clear();
    LoadDiffValue = -20000; // 20 kN: the first point is due
    NewDataFlag = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return RunState == 0; }, 3000));
    QTest::qWait(250); // no further sample is tried
    EXPECT_EQ(sink.tries, 1);
    EXPECT_FALSE(run->tm_savedata1.isActive());
    EXPECT_EQ(end.calls, 0) << "no result is claimed";
    EXPECT_EQ(CommandQueue, QStringList({W(28, 121)})) << "the force step stops with 121";
    EXPECT_TRUE(run->Buttons.start1);
    ASSERT_EQ(prompt_.Shown().size(), 1u);
    const QString text = prompt_.Last()->text;
    EXPECT_TRUE(text.startsWith(diskFull ? QStringLiteral("磁盘空间已满") : QStringLiteral("试验数据无法保存（database or disk is full）")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("已保存：试验组 G-1 试件 1 的 0 个曲线点；该试件未完成，没有试验结果。")))
        << text.toStdString();
    // What was kept stays: the specimen's record, unfinished.
    EXPECT_EQ(Count(TypeDb.ExpsList, "select count(*) from sampleInfo where SampleID = ? and status = 1",
                    {CurSeries.SampleID}),
              1);
    run->SetSink(nullptr);
    run->SetEnd(nullptr);
    LoadDiffValue = 0;
}

INSTANTIATE_TEST_SUITE_P(Faults, StoreFailure, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "disk_full" : "other_fault"; });

void LinkValueOverride()
{
    LoadDiffValue = -20000;
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
