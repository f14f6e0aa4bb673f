// The hold, cyclic and special process modes on a fresh starter installation: each
// code's type opened, a group made from its template, the specimen started through
// the run's start button and fed samples through the sampling dispatch on a stepped
// clock, with the frames, the stored points and the results checked.
#include "support/starter_home.h"

#include <optional>

#include <QApplication>
#include <QThread>

#include "main/core/datapoints.h"
#include "main/core/exptype.h"
#include "main/core/grid_model.h"
#include "main/core/grids.h"
#include "main/core/neighbour_services.h"
#include "main/core/state.h"
#include "main/core/workbench_model.h"
#include "main/link/calib.h"
#include "main/link/commands.h"
#include "main/link/linkruntime.h"
#include "main/link/protocol.h"
#include "main/link/regimage.h"
#include "main/link/regmap.h"
#include "main/link/reply_apply.h"
#include "main/link/transport/link_test_support.h"
#include "main/results/group_stats.h"
#include "main/modes/mode_presets.h"
#include "main/records/pick_lists.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "main/modes/process_modes.h"
#include "main/results/finish_sample.h"
#include "main/run/extensometer.h"
#include "main/run/run_values.h"
#include "main/run/test_run.h"
#include "main/testtypes/install.h"
#include "main/testtypes/new_group.h"
#include "main/testtypes/run_params.h"

namespace {

QString W(int reg, Single v)
{
    return BuildWriteFloatFrame(quint16(reg), v);
}

struct BenchHost : NewGroupHost {
    GridModel* SeriesGrid() override { return &Workbench().seriesGrid; }
    GridModel* PreTestGrid() override { return &Workbench().prevGrid; }
    GridModel* PostTestGrid() override { return &Workbench().lastGrid; }
    void BuildSpecimenTree(const QString& name, int count) override { Workbench().BuildTree(name, count, {}); }
};

// The storing sink, with every point and phase noted.
struct PointLog : StoringRunSink {
    std::vector<RunPoint> points;
    std::vector<int> phases;
    void StorePoint(const RunPoint& p) override
    {
        StoringRunSink::StorePoint(p);
        points.push_back(p);
    }
    void PhaseChanged(int s) override { phases.push_back(s); }
};

class ModesTest : public StarterHomeTest {
public:
    void SetUp() override
    {
        StarterHomeTest::SetUp();
        RunParams = TRunParams();
        InstallTestTypeServices();
        ResetLinkState();
        ResetReceiveState();
        ResetRunValues();
        ZeroMode = 1;
        Neighbours.QueueRegisterWrite = [](int reg, float v) { CommandQueue << W(reg, v); };
        SetRegValue(174, 12);
        SetRegValue(182, 15);
        SetRegValue(186, 1.5f);
        TestRun::TakeControllerThresholds();
        run = std::make_unique<TestRun>();
        run->Hooks.LinkLabelText = [] { return QStringLiteral("联机状态"); };
        run->Hooks.ZeroAllChannels = [] {};
        run->Hooks.StartHoldPause = [this] { ++pausesStarted; };
        run->SetSink(&log);
        run->SetEnd(&end);
        run->Stages().Hooks.TickMs = [this] { return tick; };
        run->SilenceClockNs = [this] { return realNs; };
        run->Hooks.FunctionLog = [this](const QString& line) { functionLog << line; };
        modes = std::make_unique<ProcessModes>(*run, &end);
        modes->Clock = [this] { return tick; };
    }
    void TearDown() override
    {
        modes.reset();
        run.reset();
        Neighbours.QueueRegisterWrite = nullptr;
        StarterHomeTest::TearDown();
    }

    // The type of `code` opened and a group of `count` made from its template, with
    // the group rows of `params` set and specimen 1 selected.
    void OpenGroup(int code, std::initializer_list<std::pair<const char*, const char*>> params = {}, int count = 2)
    {
        OpenType(Value(TypeListDbPath(), "select ExpID from ExpTypeList where reserve1 = ?", {QString::number(code)})
                     .toLatin1()
                     .constData());
        ASSERT_EQ(CurExpType.TypeSign1, code);
        Workbench().ResetGrids();
        BenchHost host;
        NewGroupForm f = InitNewGroupForm();
        f.series = QStringLiteral("M-%1-%2").arg(code).arg(++groups);
        f.count = QString::number(count);
        ASSERT_EQ(CreateTestGroup(f, host), NewGroupResult::Created);
        Workbench().ReadCtrlSteps(CurExpParamIniPath(), code);
        Workbench().SelectNode(1);
        for (const auto& [name, value] : params)
            SetGridParam(&Workbench().seriesGrid, QString::fromUtf8(name), QString::fromUtf8(value));
        CommandQueue.clear();
    }
    // A group of one low-carbon steel bar of 78.54 mm² over 20 mm in compression, to
    // `maxStrain` %, with or without the extensometer.
    void OpenMetalBar(const char* maxStrain, bool extensometer)
    {
        OpenGroup(150, {}, 1);
        for (auto [name, value] : {std::pair{"原始标距L0", "20"}, std::pair{"原始横截面积S0", "78.54"},
                                   std::pair{"最大应变", maxStrain}})
            SetGridParam(&Workbench().prevGrid, QString::fromUtf8(name), QString::fromUtf8(value));
        Workbench().useExtensometer = extensometer;
    }
    bool Start()
    {
        const bool began = run->Btn_start1Click();
        if (!began && prompt_.Last())
            ADD_FAILURE() << prompt_.Last()->text.toStdString();
        return began;
    }
    // The run and its clock `pace` times faster than the computer's.
    void SetPace(double p)
    {
        pace = p;
        run->SetTimeScale(p);
    }
    // One new sample from the controller, `ms` after the last.
    void Sample(double kN, uint64_t ms = 100)
    {
        Pass(ms);
        tick += ms;
        LoadValue = Single(kN * 1000);
        NewDataFlag = true;
        run->tm_savedata1Timer();
    }
    // Samples from `from` to `to` kN in steps of `step`.
    void Ramp(double from, double to, double step)
    {
        const int n = int(std::ceil(std::fabs(to - from) / step));
        for (int i = 0; i <= n; ++i)
            Sample(from + (to - from) * i / std::max(n, 1));
    }
    // A status reply of the controller as the link takes it (load `kN`, position `mm`,
    // the protection word `protection`), `ms` after the last, and the sampling tick
    // that takes it. The channels read codes as newtons and millimetres.
    void Reply(double kN, double mm = 0, int protection = 0, uint64_t ms = 100)
    {
        if (!repliesCalibrated) {
            for (int channel : {CalibLoad, CalibPosi}) {
                SetRegValue(CalibSetRegister(channel, 2), 1);
                SetRegValue(CalibCodeRegister(channel, 2), channel == CalibLoad ? 1000 : 1);
            }
            LoadDiffValue = 0;
            repliesCalibrated = true;
        }
        std::vector<float> regs(15, 0.0f);
        regs[3] = float(kN * 1000); // register 16
        regs[5] = float(mm);        // register 20
        regs[11] = float(protection); // register 32
        ASSERT_TRUE(ApplyReadReply(Reg::StatusFirst, linktest::ReadReply(regs)).accepted);
        Pass(ms);
        tick += ms;
        NewDataFlag = true;
        run->tm_savedata1Timer();
    }
    // A joint of the slip test's group loaded to a tenth of its design load (100 kN)
    // on real replies, held its time and reloading.
    void LoadJointToItsReload()
    {
        for (double kN = 10; kN < 100; kN += 5)
            Reply(kN, kN / 100);
        for (int i = 0; i < 23; ++i)
            Reply(100, 1);
        tick += 100;
        modes->TM_DHCXSJTimer();
        Reply(100, 1);
        ASSERT_EQ(RunVals.HoldPhase, 5) << "reloading";
    }
    // A status reply as the link takes it, read by no sampling tick yet (the reply that
    // shows a stop, say).
    void ReplyUnsampled(double kN, double mm)
    {
        std::vector<float> regs(15, 0.0f);
        regs[3] = float(kN * 1000);
        regs[5] = float(mm);
        ASSERT_TRUE(ApplyReadReply(Reg::StatusFirst, linktest::ReadReply(regs)).accepted);
        NewDataFlag = true;
    }
    // `ms` of the run's clock pass on the computer's.
    void Pass(double ms) { realNs += qint64(ms / pace * 1e6); }
    // A sampling tick (100 ms of the run's clock) that finds no new reply.
    void SilentTick()
    {
        Pass(100);
        tick += 100;
        NewDataFlag = false;
        run->tm_savedata1Timer();
    }
    int Frames(const QString& f) const { return int(CommandQueue.count(f)); }
    std::vector<DataPoint> Stored() const { return LoadDataPoints(TypeDb.Series, CurSeries.SampleID); }
    QString Status(const QString& id) const
    {
        return const_cast<ModesTest*>(this)->Value(TypeDb.ExpsList, "select status from sampleInfo where SampleID = ?",
                                                   {id});
    }
    QString Result(const QString& id, const char* name)
    {
        return Value(TypeDb.Series,
                     "select ParamValue from sampleParam where sampleID = ? and ParamName = ? and ParamType = '基本参数'",
                     {id, QString::fromUtf8(name)});
    }

    uint64_t tick = 1000000;
    bool repliesCalibrated = false;
    double pace = 1;
    qint64 realNs = 5'000'000'000'000;
    QStringList functionLog;
    int groups = 0;
    int pausesStarted = 0;
    PointLog log;
    ResultsEndOfSpecimen end;
    std::unique_ptr<TestRun> run;
    std::unique_ptr<ProcessModes> modes;
};

void ExpectIncreasingNumbers(const std::vector<DataPoint>& pts)
{
    ASSERT_FALSE(pts.empty());
    EXPECT_EQ(pts.front().DataNo, 0);
    EXPECT_FLOAT_EQ(pts.front().TickCount, 0.2f);
    for (size_t i = 1; i < pts.size(); ++i)
        EXPECT_EQ(pts[i].DataNo, int(i)) << "point " << i;
}

} // namespace

TEST_F(ModesTest, ProofLoadHoldsThenTheCountdownStopsWithTheMaximumStored)
{
    OpenGroup(53, {{"保证载荷(N)", "100000"}, {"持荷时间(s)", "3"}, {"试验速率", "5"}});
    ASSERT_TRUE(Start());
    EXPECT_EQ(ProcessMode, 4);
    EXPECT_EQ(CommandQueue.mid(CommandQueue.size() - 3), QStringList({W(62, 100), W(52, 5), W(28, 101)}));
    CommandQueue.clear();
    Sample(5); // below the curve start: nothing
    EXPECT_TRUE(log.points.empty());
    Ramp(10, 101, 1);
    // The rate cut once at 92 % (to a fifth of the rate), then the hold.
    EXPECT_EQ(Frames(W(52, 1)), 1);
    EXPECT_EQ(Frames(W(62, 100)), 1);
    EXPECT_EQ(Frames(W(28, 134)), 1);
    EXPECT_TRUE(modes->CountdownVisible());
    EXPECT_EQ(RunVals.HoldPhase, 3);
    // Ticks without a new reply store nothing.
    const size_t before = log.points.size();
    for (int i = 0; i < 10; ++i)
        run->tm_savedata1Timer();
    EXPECT_EQ(log.points.size(), before);
    Sample(101.5);
    Sample(100.8);
    const QString id = CurSeries.SampleID;
    // The hold of 3 s (from the sample at 100 kN, 0.3 s ago) is timed by the clock: a
    // tick before its end counts down, and the next tick, late on a busy computer
    // that skipped one, finds it over. The bolt is finished by the first sample read
    // after that, which shows the proof load still held.
    tick += 900;
    modes->TM_DHCXSJTimer();
    EXPECT_EQ(RunState, 1);
    EXPECT_EQ(modes->CountdownText(), "定荷倒计时(s)：2");
    tick += 1900;
    modes->TM_DHCXSJTimer();
    EXPECT_EQ(RunState, 1) << "over on the clock, not yet seen in a sample";
    EXPECT_EQ(modes->CountdownText(), "定荷倒计时(s)：0");
    Sample(100.2);
    EXPECT_EQ(RunState, 0);
    EXPECT_FALSE(run->tm_savedata1.isActive());
    EXPECT_FALSE(modes->CountdownVisible());
    EXPECT_TRUE(CommandQueue.contains(W(28, 121)));
    EXPECT_EQ(Status(id), "2");
    // The maximum force is tracked and stored with the end state (kN), and as the
    // specimen's "最大力", marked at its point.
    EXPECT_DOUBLE_EQ(Value(TypeDb.ExpsList, "select maxload from sampleInfo where SampleID = ?", {id}).toDouble(), 101.5);
    EXPECT_EQ(Result(id, "最大力"), "101.50");
    const std::vector<DataPoint> stored = Stored();
    const int mark = Value(TypeDb.Series,
                           "select ParamSubvalue1 from sampleParam where sampleID = ? and ParamName = '最大力' and "
                           "ParamType = '基本参数'",
                           {id})
                         .toInt();
    ASSERT_LT(size_t(mark), stored.size());
    EXPECT_FLOAT_EQ(stored[size_t(mark)].LoadValue, 101500);
    EXPECT_EQ(Value(TypeDb.Series,
                    "select ParamValue from sampleParam where sampleID = ? and ParamName = '最大力' and ParamType = "
                    "'结果参数'",
                    {id}),
              "101.50");
    ExpectIncreasingNumbers(Stored());
    EXPECT_EQ(CurSeries.SampleIndex, 2) << "the next specimen is selected";
}

// The link polls the controller every 100 ms of the computer's time whatever the pace
// of the run: at ten times the pace nine sampling ticks in ten find no new reply, and
// a step's commands take a few polls' places. That is no gap. A second and a half of
// the controller's silence is one: told once it has lasted a second (ten link ticks),
// and with its length in the computer's seconds once the replies are back; the note
// goes when the link has been sound for five seconds, or when the specimen ends. The
// function log keeps what was told.
TEST_F(ModesTest, AtTenTimesThePaceOnlyTheControllersRealSilenceIsAGap)
{
    OpenGroup(53, {{"保证载荷(N)", "100000"}, {"持荷时间(s)", "3"}, {"试验速率", "5"}});
    LinkStatus.ms = QStringLiteral("100");
    SetPace(10);
    ASSERT_TRUE(Start());
    double kN = 10;
    // A reply every link tick; every tenth reply comes after four polls of commands.
    auto sound = [&](int polls) {
        for (int poll = 1; poll <= polls; ++poll) {
            for (int i = 0; i < (poll % 10 == 0 ? 39 : 9); ++i)
                SilentTick();
            Sample(kN += 0.25);
        }
    };
    sound(60);
    EXPECT_TRUE(RunVals.StatusNote.isEmpty()) << RunVals.StatusNote.toStdString();
    EXPECT_TRUE(functionLog.filter("控制器").isEmpty()) << functionLog.join('|').toStdString();

    for (int i = 0; i < 90; ++i)
        SilentTick();
    EXPECT_TRUE(RunVals.StatusNote.isEmpty()) << "0.9 s is no gap yet";
    for (int i = 0; i < 60; ++i)
        SilentTick();
    EXPECT_EQ(RunVals.StatusNote, "控制器无数据，试验点中断");
    Sample(kN += 0.25);
    const QString told = QStringLiteral("控制器数据中断约1.5秒，其间无试验点");
    EXPECT_EQ(RunVals.StatusNote, told);
    sound(30); // 3.9 s
    EXPECT_EQ(RunVals.StatusNote, told) << "read for a while";
    sound(15); // 5.7 s
    EXPECT_TRUE(RunVals.StatusNote.isEmpty()) << RunVals.StatusNote.toStdString();
    EXPECT_EQ(functionLog.filter("控制器"), QStringList({"控制器无数据，试验点中断", told}));

    // Another gap, and the operator's stop ends the specimen at once.
    for (int i = 0; i < 120; ++i)
        SilentTick();
    Sample(kN += 0.25);
    EXPECT_EQ(RunVals.StatusNote, "控制器数据中断约1.2秒，其间无试验点");
    run->btn_stopClick();
    EXPECT_EQ(RunState, 0);
    EXPECT_TRUE(RunVals.StatusNote.isEmpty()) << RunVals.StatusNote.toStdString();
    EXPECT_EQ(functionLog.filter("控制器").size(), 4);
}

TEST_F(ModesTest, SlipLoadIsTheFirstMaximumAfterTheHoldAndReloading)
{
    OpenGroup(54, {{"设计载荷值(kN)", "1000"}, {"持荷时间(s)", "2"}, {"试验速率", "5"}});
    ASSERT_TRUE(Start());
    EXPECT_EQ(ProcessMode, 5);
    CommandQueue.clear();
    Ramp(10, 100, 2);
    // A tenth of the design load: the cut to rate ÷ 10 and the hold.
    EXPECT_EQ(Frames(W(52, 0.5f)), 1);
    EXPECT_EQ(Frames(W(28, 134)), 1);
    for (int i = 0; i < 3; ++i) {
        tick += 1000;
        modes->TM_DHCXSJTimer();
    }
    EXPECT_EQ(RunVals.HoldPhase, 3) << "the hold ends with the first sample read after its time";
    EXPECT_EQ(RunState, 1);
    CommandQueue.clear();
    Sample(100);
    EXPECT_EQ(RunVals.HoldPhase, 5) << "the countdown of the slip test ends the hold only";
    EXPECT_EQ(CommandQueue, QStringList({W(52, 5), W(28, 104)}));
    Ramp(100, 120, 2);
    Ramp(118, 102, 4);
    Ramp(103, 110, 1);
    const QString id = CurSeries.SampleID;
    const int peak = int(std::find_if(log.points.begin(), log.points.end(),
                                      [](const RunPoint& p) { return p.LoadValue >= 119999; })
                         - log.points.begin());
    run->btn_stopClick();
    EXPECT_EQ(GetGridParam(&Workbench().seriesGrid, "试件1滑移载荷(kN)"), "120.00");
    EXPECT_EQ(Result(id, "滑移载荷"), "120.00");
    EXPECT_EQ(Value(TypeDb.Series, "select ParamSubvalue1 from sampleParam where sampleID = ? and ParamName = '滑移载荷'",
                    {id}),
              QString::number(peak)) << "index of the first maximum";
    EXPECT_EQ(Value(TypeDb.Series, "select pValue from seriesParam where pName = '试件1滑移载荷(kN)'"), "120.00");
    EXPECT_EQ(CurSeries.IsSGEdit, 0) << "the first result locks the group";
    EXPECT_EQ(Status(id), "2");
}

// A hold counts as far as it was measured. The clock ends a bolt's hold of its proof
// load; the bolt is finished only by a sample read after that which shows the load
// still held and no protection raised. A hole in the samples inside the hold (the
// controller silent half a second) ends it unfinished, the hole named, whatever the
// clock says meanwhile. A hold with a sample off its band (the bolt gave way, or was
// held above its proof load) ends unfinished at that first sample after its time,
// the reading named: holding on would not make it a hold of the proof load.
TEST_F(ModesTest, AProofLoadHoldCountsAsFarAsItWasMeasured)
{
    struct Case {
        const char* what;
        double afterKN;      // the load of the sample after the hold's end (0: none)
        int protection;      // register 32 in that sample
        int silentMs;        // a silence of the controller 1 s into the hold
        const char* status;  // of the specimen's run afterwards
        int runState;
        double heldKN = 48.9; // the load the samples in the hold read
    } cases[] = {
        {"held", 48.9, 0, 0, "2", 0},
        {"no sample after the end", 0, 0, 0, "1", 1},
        {"a protection raised", 48.9, 116, 0, "1", 1},
        {"the bolt gave way", 30, 0, 0, "1", 0},
        {"a hole in the hold", 48.9, 0, 600, "1", 0},
        // The rate cut read too late at a fast pace: held a fifth above the proof load.
        {"held above the band", 58.7, 0, 0, "1", 0, 58.7},
        {"back within the band only at the end", 48.9, 0, 0, "1", 0, 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetReceiveState();
        LoadValue = 0; // the next bolt in, unloaded
        OpenGroup(53, {{"保证载荷(N)", "48900"}, {"持荷时间(s)", "3"}, {"试验速率", "5"}});
        ASSERT_TRUE(Start());
        const QString id = CurSeries.SampleID;
        for (double kN = 10; kN < 48.9; kN += 1.5)
            Reply(kN);
        Reply(48.95);
        ASSERT_EQ(RunVals.HoldPhase, 3);
        prompt_.ClearShown();
        for (int i = 0; i < 10; ++i)
            Reply(c.heldKN);
        if (c.silentMs > 0)
            QThread::msleep(unsigned(c.silentMs));
        for (int i = 0; i < 20 && RunState != 0; ++i)
            Reply(c.heldKN);
        if (RunState != 0) {
            tick += 100;
            modes->TM_DHCXSJTimer();
            EXPECT_EQ(RunState, 1) << "the clock alone ends no hold";
            if (c.afterKN > 0)
                Reply(c.afterKN, 0, c.protection);
        }
        EXPECT_EQ(RunState, c.runState);
        EXPECT_EQ(Status(id), c.status);
        if (c.runState == 0 && c.silentMs == 0 && std::string(c.status) == "1") {
            // Told once, the reading off the band named; the machine stopped as at the
            // hold's end; loaded to its proof load, it is not offered for another test.
            ASSERT_EQ(prompt_.Shown().size(), 1u);
            const QString text = prompt_.Last()->text;
            EXPECT_TRUE(text.contains(QStringLiteral("偏离设定值48.90超过5%，不计为持荷，试验已停止"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("没有试验结果"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("可重新试验"))) << text.toStdString();
        }
        if (c.silentMs > 0) {
            ASSERT_EQ(prompt_.Shown().size(), 1u);
            EXPECT_TRUE(prompt_.Last()->text.contains(QStringLiteral("持荷处采样中断约0.")))
                << prompt_.Last()->text.toStdString();
            // The bolt was loaded to its proof load: it is not offered for another test.
            EXPECT_FALSE(prompt_.Last()->text.contains(QStringLiteral("可重新试验"))) << prompt_.Last()->text.toStdString();
            EXPECT_TRUE(prompt_.Last()->text.contains(QStringLiteral("超过保证载荷48.90 kN")))
                << prompt_.Last()->text.toStdString();
        }
        if (RunState != 0) {
            // What ends it now is the protection, which is no end of its own.
            SendStopCommand();
            run->EndAtMachineStop();
            EXPECT_EQ(Status(id), "1");
        }
        SetRegValue(32, 0);
    }
}

// A slip joint's own end is its slip, seen in what was measured: the load falling back
// from its highest by a clear step, or the piston jumping far beyond the reload's
// pace, and the next reading confirming it (the piston stays where it jumped, the load
// stays fallen). A noisy reload or one that flattens out is no slip, nor is one wild
// position reading back in place at the next sample, 1 mm or 0.3 mm off. Before the
// slip a protection leaves the joint unfinished; after it, the protection keeps the
// highest load before the slip as its slip load, whatever the load did after it. The
// reply that shows the stop is the next reading too.
TEST_F(ModesTest, AJointsSlipIsSeenInWhatWasMeasured)
{
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> reload; // (kN, mm) after the hold
        const char* slipLoad;                            // "" : no slip seen
        std::optional<std::pair<double, double>> atStop; // the reply that shows the stop, unsampled
    };
    // 100 to 100 + n kN in steps of 1 kN, 0.01 mm apart.
    auto rise = [](int from, int to) {
        std::vector<std::pair<double, double>> r;
        for (int i = from; i <= to; ++i)
            r.push_back({100 + i, 1 + i * 0.01});
        return r;
    };
    auto join = [](std::vector<std::pair<double, double>> a, std::initializer_list<std::pair<double, double>> b) {
        a.insert(a.end(), b);
        return a;
    };
    std::vector<Case> cases;
    {
        Case fall{"the load falls back", {}, "120.00"};
        for (int i = 0; i <= 20; ++i)
            fall.reload.push_back({100 + i, 1 + i * 0.01});
        for (double kN : {112.0, 103.0, 104.0, 121.5}) // bearing may pass it afterwards
            fall.reload.push_back({kN, fall.reload.back().second + 0.05});
        cases.push_back(fall);
        Case noisy{"a noisy reload", {}, ""};
        for (int i = 0; i <= 40; ++i)
            noisy.reload.push_back({100 + i * 0.5 + (i % 2 ? 1.0 : -1.0), 1 + i * 0.005});
        cases.push_back(noisy);
        Case jump{"the piston jumps", {}, "115.00"};
        for (int i = 0; i <= 15; ++i)
            jump.reload.push_back({100 + i, 1 + i * 0.005});
        jump.reload.push_back({115, 1.5});
        jump.reload.push_back({115.2, 2.2});
        cases.push_back(jump);
        Case flat{"a reload that flattens", {}, ""};
        for (int i = 0; i <= 30; ++i)
            flat.reload.push_back({100 + std::min(i, 15) * 0.8, 1 + i * 0.005});
        cases.push_back(flat);
    }
    cases.push_back({"one wild position reading 1 mm off, then the slip",
                     join(rise(0, 12), {{112.5, 2.13}, {113, 1.14}}), "120.00"});
    for (int i = 14; i <= 20; ++i)
        cases.back().reload.push_back({100 + i, 1 + i * 0.01});
    cases.back().reload.push_back({112, 1.25});
    cases.back().reload.push_back({103, 1.3});
    cases.push_back({"one wild position reading 0.3 mm off, then the stop",
                     join(rise(0, 12), {{112.5, 1.42}, {113, 1.14}, {114, 1.15}}), ""});
    cases.push_back({"a wild reading last, the stop's reply back in place", join(rise(0, 12), {{112.5, 2.13}}), "",
                     std::pair{112.6, 1.14}});
    cases.push_back({"the jump last, the stop's reply still there", join(rise(0, 12), {{113, 1.5}}), "112.00",
                     std::pair{113.1, 2.3}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetReceiveState();
        LoadValue = 0; // the next joint in, unloaded
        OpenGroup(54, {{"设计载荷值(kN)", "1000"}, {"持荷时间(s)", "2"}, {"试验速率", "5"}});
        ASSERT_TRUE(Start());
        const QString id = CurSeries.SampleID;
        ASSERT_NO_FATAL_FAILURE(LoadJointToItsReload());
        for (const auto& [kN, mm] : c.reload)
            Reply(kN, mm);
        EXPECT_EQ(RunState, 1);
        if (c.atStop)
            ReplyUnsampled(c.atStop->first, c.atStop->second);
        // The position limit (101) stops it.
        SendStopCommand();
        run->EndAtMachineStop();
        EXPECT_EQ(RunState, 0);
        const bool slipped = *c.slipLoad != 0;
        EXPECT_EQ(Status(id), slipped ? "2" : "1");
        if (slipped)
            EXPECT_EQ(Result(id, "滑移载荷"), QString::fromLatin1(c.slipLoad));
        else
            EXPECT_FALSE(Result(id, "滑移载荷").toDouble() > 0) << "a slip load stored";
    }
}

// The operator's stop is a bolt's and a joint's own end, but not while the controller
// is silent: the machine gets the stop only when it answers again and may load on
// meanwhile, so the highest load is not known and the specimen has no result, the
// silence named at the value it keeps; and nothing read tells whether the specimen can
// be tested again. A joint whose slip was seen before the silence keeps its slip load.
TEST_F(ModesTest, AStopInTheControllersSilenceFinishesNoBoltOrJoint)
{
    struct Case {
        const char* what;
        int code;
        double toKN;        // loaded (and reloaded) to this, then silent
        bool slipFirst;     // the joint slipped before the silence
        const char* status;
        const char* told;   // the hole named; "" when finished
    } cases[] = {
        {"a bolt loading", 53, 30, false, "1", "（最大力处采样中断约"},
        {"a joint reloading", 54, 108, false, "1", "（滑移载荷处采样中断约"},
        {"a joint that slipped", 54, 120, true, "2", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetReceiveState();
        LoadValue = 0;
        if (c.code == 53)
            OpenGroup(53, {{"保证载荷(N)", "48900"}, {"持荷时间(s)", "15"}, {"试验速率", "5"}});
        else
            OpenGroup(54, {{"设计载荷值(kN)", "1000"}, {"持荷时间(s)", "2"}, {"试验速率", "5"}});
        ASSERT_TRUE(Start());
        const QString id = CurSeries.SampleID;
        if (c.code == 53) {
            for (double kN = 10; kN <= c.toKN; kN += 1)
                Reply(kN);
        } else {
            ASSERT_NO_FATAL_FAILURE(LoadJointToItsReload());
            for (int i = 0; 100 + i <= c.toKN; ++i)
                Reply(100 + i, 1 + i * 0.01);
            if (c.slipFirst) {
                Reply(112, 1.25);
                Reply(103, 1.3);
                ASSERT_EQ(ModeVals.SlipFallPoint >= 0, true) << "slipped";
            }
        }
        prompt_.ClearShown();
        QThread::msleep(600); // the controller silent
        run->btn_stopClick();
        EXPECT_EQ(RunState, 0);
        EXPECT_EQ(Status(id), c.status);
        if (*c.told) {
            ASSERT_EQ(prompt_.Shown().size(), 1u);
            const QString text = prompt_.Last()->text;
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.told))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("该试件未完成，没有试验结果。"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("可重新试验"))) << text.toStdString();
            EXPECT_FALSE(Result(id, c.code == 53 ? "最大力" : "滑移载荷").toDouble() > 0) << "a result stored";
        } else {
            EXPECT_EQ(Result(id, "滑移载荷"), "120.00");
        }
    }
}

TEST_F(ModesTest, Code120CyclesThroughItsLevelsWithHoldsThenLoadsToFailure)
{
    OpenGroup(120, {{"低定载荷(kN)", "5"}, {"高定载荷(kN)", "60"}, {"载荷速度(kN/s)", "6"},
                    {"对中定荷时间(s)", "60"}, {"预压定荷时间(s)", "30"}});
    ASSERT_TRUE(Start());
    EXPECT_EQ(ProcessMode, 2);
    EXPECT_EQ(CommandQueue.mid(CommandQueue.size() - 2), QStringList({W(52, 6), W(28, 101)}));
    CommandQueue.clear();
    // Each level, then the end of its hold.
    std::vector<int> holds;
    auto level = [&](double from, double to) {
        Ramp(from, to, 1);
        EXPECT_TRUE(modes->TM_TXML.isActive()) << "hold at " << to;
        holds.push_back(modes->TM_TXML.interval());
        modes->TM_TXMLTimer();
    };
    level(2, 5);   // F0, hold A
    level(5, 60);  // FA, hold A
    level(60, 5);  // F0, hold B
    level(5, 60);  // FA, hold B
    level(60, 5);
    level(5, 60);
    level(60, 5);
    level(5, 60);  // hold A
    EXPECT_EQ(RunVals.CycleStep, 17);
    EXPECT_EQ(holds, std::vector<int>({60000, 60000, 30000, 30000, 30000, 30000, 60000, 60000}));
    EXPECT_EQ(Frames(W(28, 134)), 8);
    const QString id = CurSeries.SampleID;
    Ramp(60, 200, 5);
    Sample(150);
    Sample(0); // the break: the load falls to nothing between two samples
    EXPECT_EQ(RunVals.CycleStep, 0);
    EXPECT_EQ(Status(id), "2");
    const auto pts = LoadDataPoints(TypeDb.Series, id);
    for (size_t i = 1; i < pts.size(); ++i)
        ASSERT_GT(pts[i].DataNo, pts[i - 1].DataNo) << "every point its own number";
    for (size_t i = 1; i < pts.size(); ++i)
        ASSERT_GE(pts[i].TickCount, pts[i - 1].TickCount);
}

// A low level the unloading passes between two samples is reached, also where the
// load has fallen to the curve start (1 kN) or below it, and a low level below the
// curve start is reached at all: the machine holds there, it does not unload to the
// piston's end while the programme waits.
TEST_F(ModesTest, Code120ReachesALowLevelTheLoadFellPast)
{
    for (const char* low : {"5", "0.5"}) {
        SCOPED_TRACE(low);
        OpenGroup(120, {{"低定载荷(kN)", low}, {"高定载荷(kN)", "60"}, {"载荷速度(kN/s)", "6"},
                        {"对中定荷时间(s)", "60"}, {"预压定荷时间(s)", "30"}});
        ASSERT_TRUE(Start());
        Ramp(2, 5, 1);
        ASSERT_EQ(RunVals.CycleStep, 2);
        modes->TM_TXMLTimer();
        Ramp(5, 60, 1);
        ASSERT_EQ(RunVals.CycleStep, 4);
        modes->TM_TXMLTimer();
        CommandQueue.clear();
        const size_t stored = log.points.size();
        Sample(20);
        Sample(0.3); // below the level and the curve start in one step
        EXPECT_EQ(RunVals.CycleStep, 6);
        EXPECT_TRUE(CommandQueue.contains(W(62, plat::StrToFloatDef(low, 0))));
        EXPECT_TRUE(CommandQueue.contains(W(28, 134)));
        EXPECT_EQ(log.points.size(), stored + 1) << "the curve keeps the loads above its start only";
        run->btn_stopClick();
    }
}

TEST_F(ModesTest, Code158RunsExactlyFiveCyclesBeforeLoadingToFailure)
{
    OpenGroup(158, {{"起始载荷(kN)", "2"}, {"初载荷(kN)", "10"}, {"终载荷(kN)", "60"}, {"载荷速度(kN/s)", "5"},
                    {"定荷时间(s)", "30"}});
    ASSERT_TRUE(Start());
    EXPECT_EQ(ProcessMode, 158);
    CommandQueue.clear();
    int cycles = 0;
    Sample(1.5);
    while (RunVals.Cycle158Step < 31 && cycles < 10) {
        for (auto [from, to] : {std::pair{2.0, 10.0}, {10.0, 60.0}, {60.0, 2.0}}) {
            Ramp(from, to, 1);
            ASSERT_TRUE(modes->TM_TXML.isActive()) << "cycle " << cycles << " at " << to;
            modes->TM_TXMLTimer();
        }
        ++cycles;
    }
    EXPECT_EQ(cycles, 5);
    EXPECT_EQ(RunVals.Cycle158Step, 31);
    EXPECT_EQ(Frames(W(28, 134)), 15);
    // The rate is cut once per approach to P2 and to P0.
    EXPECT_EQ(Frames(W(52, 0.5f)), 5);
    EXPECT_EQ(Frames(W(52, -0.5f)), 5);
    const QString id = CurSeries.SampleID;
    Ramp(2, 170, 4);
    EXPECT_EQ(RunVals.Cycle158Step, 32);
    Sample(30);
    EXPECT_EQ(Status(id), "2");
}

// Low-carbon steel in compression with an extensometer of 10 mm: it is on from the
// start (no mounting pause), comes off where its extension reaches the protection
// range, the run waits for the operator, and the strain goes on from the platen
// travel over the specimen's 20 mm until the maximum strain ends the specimen.
TEST_F(ModesTest, MetalCompressionTakesTheExtensometerOffAtItsProtectionRange)
{
    OpenMetalBar("8", true);
    SetGridParam(&Workbench().prevGrid, QStringLiteral("引伸计标距"), QStringLiteral("10"));
    ASSERT_GT(RunParams.tickIn, 0);
    RunParams.YsjProt = 0.5; // mm: 5 % of the gauge length
    Extensometer extn;
    int tickouts = 0;
    extn.Hooks.StopSampling = [this] { run->tm_savedata1.stop(); };
    extn.Hooks.StartSampling = [this] { run->tm_savedata1.start(); };
    extn.Hooks.QueueRegisterWrite = [](int reg, float v) { CommandQueue << W(reg, v); };
    extn.Hooks.TickMs = [this] { return tick; };
    extn.Hooks.StartTickout = [&] { ++tickouts; };
    extn.Bind(run->Stages());
    ASSERT_TRUE(Start());
    ASSERT_EQ(ProcessMode, 150);
    EXPECT_EQ(ExtnState, 1) << "measuring from the start";
    ASSERT_TRUE(run->tm_savedata1.isActive());
    const QString id = CurSeries.SampleID;
    CommandQueue.clear();
    // Strain e (%): 200 GPa to 300 MPa (23.56 kN) at 0.15 %, then the plateau. The
    // extension is e % of 10 mm, the platens travel e % of 20 mm plus 0.4 mm of the
    // machine per 10 kN, from 2 kN (where the travel is zeroed) on.
    auto sample = [&](double e, double extension) {
        const double kN = std::min(e, 0.15) / 100 * 200000 * 78.54 / 1000;
        tick += 100;
        NewDataFlag = true;
        modes->CompressionSaveData(Single(extension), Single(e / 100 * 20 + 0.04 * kN), Single(kN * 1000));
    };
    double e = 0;
    for (; ExtnState == 1 && e < 7; e += 0.05)
        sample(e, e / 100 * 10);
    // Removed where the extension first reached 0.5 mm (e = 5 %).
    EXPECT_EQ(ExtnState, 2);
    EXPECT_NEAR(e - 0.05, 5.0, 1e-6);
    EXPECT_EQ(tickouts, 1);
    EXPECT_FALSE(run->tm_savedata1.isActive()) << "sampling waits for the operator";
    EXPECT_TRUE(CommandQueue.contains(W(686, 0)));
    EXPECT_EQ(plat::IniFile(CurExpParamIniPath()).readString("extnCtrlParam", "引伸计使用标志", ""), "0");
    EXPECT_NEAR(RunVals.RemovalExtn, 0.5, 1e-6);
    const size_t before = Stored().size();
    // The operator confirmed (TM_tickout): sampling resumes, the extensometer reads 0.
    ExtnState = 3;
    extn.Resume();
    run->tm_savedata1.start();
    for (; RunState != 0 && e < 12; e += 0.05)
        sample(e, 0);
    EXPECT_EQ(Status(id), "2") << "ended at the maximum strain, from the platen travel";
    const auto pts = LoadDataPoints(TypeDb.Series, id);
    ASSERT_GT(pts.size(), before + 10);
    // Across the removal the strain goes on by the travel: 0.05 % of 20 mm per sample.
    const DataPoint& last = pts[before - 1];
    const DataPoint& next = pts[before];
    EXPECT_NEAR(next.ExpdValue - last.ExpdValue, 0.05, 1e-3);
    EXPECT_GE(next.TickCount, last.TickCount);
    EXPECT_NEAR(pts.back().ExpdValue, 8, 0.06);
}

// Low-carbon steel hardening to the maximum strain: the sample that reaches it is the
// highest of the run; it ends the curve, and the end state and the results hold that
// one maximum, 40 kN on 78.54 mm² (509.3 MPa, stored to 1 MPa).
TEST_F(ModesTest, MetalCompressionEndingAtTheStrainLimitKeepsOneMaximum)
{
    OpenMetalBar("5", false);
    ASSERT_TRUE(Start());
    ASSERT_EQ(ProcessMode, 150);
    const QString id = CurSeries.SampleID;
    // Strain e % of 20 mm, the load 20 kN + 4 kN per per cent, rising to the end.
    for (int i = 0; i <= 200 && RunState != 0; ++i) {
        const double e = i * 0.05;
        tick += 100;
        NewDataFlag = true;
        modes->CompressionSaveData(0, Single(e / 100 * 20), Single((20 + 4 * e) * 1000));
    }
    ASSERT_EQ(Status(id), "2");
    const auto pts = Stored();
    ASSERT_FALSE(pts.empty());
    EXPECT_FLOAT_EQ(pts.back().LoadValue, 40000) << "the sample at the strain limit is stored";
    EXPECT_NEAR(pts.back().ExpdValue, 5, 1e-4);
    EXPECT_DOUBLE_EQ(Value(TypeDb.ExpsList, "select maxload from sampleInfo where SampleID = ?", {id}).toDouble(), 40);
    EXPECT_EQ(Result(id, "最大压缩力"), "40.00");
    EXPECT_EQ(Result(id, "最大抗压强度"), "509");
}

// A bar of 78.54 mm² over 20 mm, elastic at 200 000 MPa to 300 MPa and hardening
// at 2 000 MPa beyond, pressed at a constant platen rate and sampled every 100 ms
// to 2 % strain. By hand, with the starter's window of 20 % to 50 % of the peak
// (337 MPa): Ec = 200 000 MPa; the 0.2 % offset line 200 000 × (ε − 0.002) meets
// 300 + 2 000 × (ε − 0.0015) at ε = 0.0035202, Rpc0.2 = 304.04 MPa; at 0.5 % total
// strain Rtc0.5 = 307 MPa. Rpc0.2 is where the offset line crosses the curve, between
// the two samples that bracket it, at every rate (stored to 1 MPa: 304); Rtc0.5 is
// the sample next to 0.5 %, one sample apart on the hardening line at most (rate ÷ 6
// MPa). From 10 mm/min on the window holds a single point of the elastic rise, so
// these values cannot be determined: they are stored and shown empty, never as a
// measured 0. The curve rises on without a fall or a plateau: at no rate does it
// show a yield point, and the four yield values are not determined.
TEST_F(ModesTest, MetalCompressionModulusAndProofStrengthAtEachPlatenRate)
{
    struct Case {
        double mmPerMin;
        bool determined;
    };
    for (const Case c : {Case{1, true}, Case{2, true}, Case{5, true}, Case{10, false}, Case{20, false}}) {
        SCOPED_TRACE(testing::Message() << c.mmPerMin << " mm/min");
        OpenMetalBar("2", false);
        ASSERT_TRUE(Start());
        const QString id = CurSeries.SampleID;
        auto stress = [](double e) { return e <= 0.0015 ? 200000 * e : 300 + 2000 * (e - 0.0015); };
        for (int n = 0; n <= 10000 && RunState != 0; ++n) {
            const double mm = n * c.mmPerMin / 600;
            tick += 100;
            NewDataFlag = true;
            modes->CompressionSaveData(0, Single(mm), Single(stress(mm / 20) * 78.54));
        }
        ASSERT_EQ(Status(id), "2");
        GridModel shown;
        ShowResultParams(shown, id, CurSeries.shape, 2);
        auto shownValue = [&](const char* name) {
            const int row = FindGridRow(&shown, QString::fromUtf8(name));
            return row > 0 ? shown.cell(2, row) : QStringLiteral("(no row)");
        };
        if (c.determined) {
            EXPECT_NEAR(Result(id, "压缩弹性模量").toDouble(), 200000, 200) << Result(id, "压缩弹性模量").toStdString();
            EXPECT_EQ(Result(id, "规定非比例压缩强度"), "304");
            EXPECT_NEAR(Result(id, "规定非比例压缩力").toDouble(), 304.04 * 78.54 / 1000, 0.006)
                << Result(id, "规定非比例压缩力").toStdString();
            // 0.5 % on the hardening line: 300 + 2000 × 0.0035 = 307, wherever the samples fall.
            EXPECT_EQ(Result(id, "规定总压缩强度"), "307.00");
            EXPECT_EQ(shownValue("压缩弹性模量"), "200000");
            EXPECT_EQ(shownValue("规定非比例压缩强度"), Result(id, "规定非比例压缩强度"));
        } else {
            for (const char* name : {"压缩弹性模量", "规定非比例压缩强度", "规定非比例压缩力", "规定总压缩强度", "规定总压缩力"})
                EXPECT_EQ(Result(id, name), "") << name;
            EXPECT_EQ(shownValue("压缩弹性模量"), "");
            EXPECT_EQ(shownValue("规定非比例压缩强度"), "");
        }
        for (const char* name : {"上屈服压缩力", "上压缩屈服强度", "下屈服压缩力", "下压缩屈服强度"})
            EXPECT_EQ(Result(id, name), "") << name;
        EXPECT_EQ(shownValue("上压缩屈服强度"), "");
        EXPECT_EQ(shownValue("下压缩屈服强度"), "");
    }
}

// Holes in the samples of a low-carbon steel bar in compression (78.54 mm² over
// 20 mm at 1 mm/min, a sample every 100 ms, to 2 % strain): elastic at 200 000 MPa
// to its upper yield of 300 MPa, a drop to 285 MPa within 0.04 % strain, a plateau
// rising by 100 MPa per unit strain to 1 %, then hardening at 2 000 MPa. By hand:
// the upper yield is the sample at 0.15 % strain; the 0.2 % offset line meets the
// plateau at 0.3426 % strain, between the samples on either side of it. A hole next
// to either ends the specimen without a result; one on the hardening at 1.5 %, away
// from every value read, leaves the results standing.
TEST_F(ModesTest, MetalCompressionValueAtTheEdgeOfAHoleIsNone)
{
    auto stress = [](double e) {
        if (e <= 0.0015)
            return 200000 * e;
        if (e <= 0.0019)
            return 300 - 15 * (e - 0.0015) / 0.0004;
        if (e <= 0.01)
            return 285 + 100 * (e - 0.0019);
        return 285 + 100 * 0.0081 + 2000 * (e - 0.01);
    };
    struct Case {
        const char* what;
        double holeAtStrain; // %: the hole follows the last stored point below it
        QStringList endedAt; // empty: the results stand
    } cases[] = {
        {"after the upper yield", 0.151, {"上屈服压缩力"}},
        {"across the Rpc0.2 crossing", 0.3426, {"规定非比例压缩强度", "规定非比例压缩力"}},
        {"on the hardening", 1.5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenMetalBar("2", false);
        ASSERT_TRUE(Start());
        const QString id = CurSeries.SampleID;
        QString endedAt;
        end.Hooks.SampleHoles = [&] {
            // The hole after the last point stored below the strain, and the point after it.
            SampleHole h;
            h.seconds = 1.5;
            for (const DataPoint& p : Stored())
                if (p.ExpdValue < c.holeAtStrain)
                    h.first = p.DataNo;
            h.last = h.first + 1;
            return std::vector<SampleHole>{h};
        };
        end.Hooks.ResultAtHole = [&](const SampleHole&, const QString& what) {
            endedAt = what;
            RunState = 0; // the run ends the specimen unfinished
        };
        for (int n = 0; n <= 10000 && RunState != 0; ++n) {
            const double mm = n / 600.0;
            tick += 100;
            NewDataFlag = true;
            modes->CompressionSaveData(0, Single(mm), Single(stress(mm / 20) * 78.54));
        }
        end.Hooks.SampleHoles = nullptr;
        end.Hooks.ResultAtHole = nullptr;
        if (c.endedAt.isEmpty()) {
            EXPECT_EQ(endedAt, "");
            EXPECT_EQ(Status(id), "2");
            EXPECT_EQ(Result(id, "上屈服压缩力"), "23.56");
            EXPECT_EQ(Result(id, "规定非比例压缩强度"), "285");
        } else {
            EXPECT_TRUE(c.endedAt.contains(endedAt)) << endedAt.toStdString();
            EXPECT_NE(Status(id), "2");
            EXPECT_FALSE(Result(id, "上屈服压缩力").toDouble() > 0) << "nothing stored";
        }
        RunState = 0;
    }
}

TEST_F(ModesTest, Code130MeasuresTheResidualSetAndEndsAfterItsHold)
{
    OpenGroup(130, {{"试验荷载(kN)", "240"}, {"载荷速度(kN/s)", "5"}}, 1);
    ASSERT_TRUE(Start());
    EXPECT_EQ(ProcessMode, 3);
    EXPECT_EQ(CommandQueue.mid(CommandQueue.size() - 3), QStringList({W(62, 240), W(52, 5), W(28, 101)}));
    CommandQueue.clear();
    // A piece that sets: 200 kN/mm to 100 kN, 50 kN/mm beyond, unloading at 200 kN/mm.
    double reached = 0, setMm = 0;
    auto posi = [&](double kN) {
        const double envelope = kN <= 100 ? kN / 200 : 0.5 + (kN - 100) / 50;
        if (envelope >= reached) {
            reached = envelope;
            setMm = reached - kN / 200;
            return envelope;
        }
        return setMm + kN / 200;
    };
    auto feed = [&](double from, double to) {
        const int n = std::max(1, int(std::fabs(to - from)));
        for (int i = 0; i <= n; ++i) {
            const double kN = from + (to - from) * i / n;
            tick += 100;
            NewDataFlag = true;
            modes->ProcessMode3(Single(kN * 1000), Single(posi(kN)));
        }
    };
    feed(0, 160);
    for (int c = 0; c < 4; ++c) {
        feed(160, 15);
        feed(15, 160);
    }
    feed(160, 15);
    EXPECT_EQ(RunVals.Cycle130Step, 11);
    // The set after the first loading to 160 kN: (160 − 100) × (1/50 − 1/200) mm.
    EXPECT_EQ(GetGridParam(&Workbench().seriesGrid, "试件1残留变形(mm)"), "0.90");
    EXPECT_EQ(Result(CurSeries.SampleID, "残留变形"), "0.90");
    feed(15, 240);
    EXPECT_EQ(RunVals.Cycle130Step, 12);
    EXPECT_EQ(modes->TM_TXML.interval(), 300000);
    const QString id = CurSeries.SampleID;
    feed(240, 240);
    modes->TM_TXMLTimer();
    EXPECT_EQ(RunVals.Cycle130Step, 0);
    EXPECT_EQ(RunState, 0);
    const auto pts = Stored();
    for (size_t i = 1; i < pts.size(); ++i)
        ASSERT_GT(pts[i].DataNo, pts[i - 1].DataNo);
    (void)id;
}

// The same piece sampled coarsely, 25 kN a sample: the first sample at the low load
// (15 kN, the break watch) lies well up the loading line, and the fifth unloading jumps
// past the low load to a piston that has already left the piece. Each reading is the
// position at the low load itself on its own branch, so the set is still 0.90 mm.
TEST_F(ModesTest, Code130ReadsTheSetAtTheLowLoadHoweverCoarseTheSamples)
{
    OpenGroup(130, {{"试验荷载(kN)", "240"}, {"载荷速度(kN/s)", "5"}}, 1);
    ASSERT_TRUE(Start());
    ASSERT_FLOAT_EQ(ModeVals.Cycle130Low, 15);
    double setMm = 0;
    auto sample = [&](double kN, double mm) {
        tick += 100;
        NewDataFlag = true;
        modes->ProcessMode3(Single(kN * 1000), Single(mm));
    };
    auto load = [&](double kN) { // on the loading line: the envelope, or back along the unloading one
        const double envelope = kN <= 100 ? kN / 200 : 0.5 + (kN - 100) / 50;
        if (envelope - kN / 200 > setMm)
            setMm = envelope - kN / 200;
        sample(kN, setMm + kN / 200 > envelope ? setMm + kN / 200 : envelope);
    };
    for (int c = 0; c < 5; ++c) {
        for (double kN : {10.0, 35.0, 60.0, 85.0, 110.0, 135.0, 160.0})
            load(kN);
        for (double kN : {135.0, 110.0, 85.0, 60.0, 35.0})
            sample(kN, setMm + kN / 200);
        sample(0.02, 0.12); // off the piece: the piston on its way down
    }
    EXPECT_EQ(RunVals.Cycle130Step, 11);
    EXPECT_EQ(GetGridParam(&Workbench().seriesGrid, "试件1残留变形(mm)"), "0.90");
    run->btn_stopClick();
}

TEST_F(ModesTest, ConstantLoadHoldEndsWithTheMeasuredMaximumAsResult)
{
    OpenGroup(152, {{"定荷控制方式", "力值定荷(kN/s)"}, {"定荷总载荷(kN)", "100"}, {"定荷加载速率", "5"},
                    {"定荷稳压时间(s)", "2"}});
    // A stale point counter from an earlier specimen does not carry over.
    RunVals.PointNo = 57;
    RunState = 1; // as a remote start sets it before pressing the button
    ASSERT_TRUE(run->Btn_start1Click());
    EXPECT_EQ(RunState, 0) << "a constant-load hold runs with the run state 0";
    EXPECT_EQ(ProcessMode, 152);
    EXPECT_EQ(RunState, 0);
    EXPECT_TRUE(run->tm_savedata1.isActive());
    EXPECT_EQ(CommandQueue, QStringList({W(62, 100), W(52, 5), W(28, 101)}));
    CommandQueue.clear();
    const QString id = CurSeries.SampleID;
    Ramp(2, 101, 1);
    EXPECT_TRUE(run->tm_savedata1.isActive()) << "sampling goes on at run state 0";
    EXPECT_EQ(Frames(W(52, 1)), 1);
    EXPECT_EQ(Frames(W(28, 134)), 1);
    EXPECT_EQ(RunVals.HoldPhase, 3);
    for (int i = 0; i < 25 && RunVals.HoldPhase == 3; ++i)
        Sample(99.6);
    EXPECT_EQ(RunVals.HoldPhase, 0);
    EXPECT_FALSE(run->tm_savedata1.isActive());
    EXPECT_EQ(Status(id), "2");
    // The load passed the total (101 kN measured): the specimen's force is what was
    // measured; the total stays the group's.
    EXPECT_EQ(GetGridParam(&Workbench().seriesGrid, "试件1力值(kN)"), "101.00");
    EXPECT_EQ(Result(id, "最大力"), "101.00");
    EXPECT_EQ(GetGridParam(&Workbench().seriesGrid, "定荷总载荷(kN)"), "100");
    const auto pts = Stored();
    ExpectIncreasingNumbers(pts);
    EXPECT_GT(pts.size(), 100u) << "the end of the hold keeps the specimen's rows";

    // The program ends in the next specimen's hold: given up as any running specimen
    // is, its rows and its curve gone.
    LoadValue = 0; // the next piece in, unloaded
    ASSERT_TRUE(run->Btn_start1Click());
    const QString next = CurSeries.SampleID;
    ASSERT_NE(next, id);
    Ramp(2, 100, 2);
    ASSERT_EQ(RunVals.HoldPhase, 3);
    Sample(100);
    run->StopForProgramEnd();
    EXPECT_FALSE(run->SpecimenDrives());
    for (const QString& db : {TypeDb.ExpsList, TypeDb.Series})
        EXPECT_EQ(Count(db, "select count(*) from sampleInfo where SampleID = ?", {next}), 0) << db.toStdString();
    EXPECT_EQ(Count(TypeDb.Series, "select count(*) from DataList where SampleID = ?", {next}), 0);
    EXPECT_EQ(Status(id), "2") << "the specimen before stays";
}

TEST_F(ModesTest, ConstantLoadStartChecksInTheirOrder)
{
    OpenGroup(152);
    struct Case {
        std::initializer_list<std::pair<const char*, const char*>> rows;
        const char* message;
    } cases[] = {
        {{{"定荷控制方式", ""}}, "请先选择定荷控制方式。"},
        {{{"定荷控制方式", "力值定荷(kN/s)"}, {"定荷总载荷(kN)", ""}}, "请先设置定荷总载荷值。"},
        {{{"定荷总载荷(kN)", "abc"}}, "定荷总载荷值设置错误。"},
        {{{"定荷总载荷(kN)", "50"}, {"定荷加载速率", ""}}, "请先设置定荷加载速率。"},
        {{{"定荷加载速率", "x"}}, "定荷加载速率设置错误。"},
        {{{"定荷加载速率", "2"}, {"定荷稳压时间(s)", "2.5"}}, "定荷稳压时间设置错误。"},
    };
    for (const Case& c : cases) {
        for (const auto& [n, v] : c.rows)
            SetGridParam(&Workbench().seriesGrid, QString::fromUtf8(n), QString::fromUtf8(v));
        run->Btn_start1Click();
        ASSERT_NE(prompt_.Last(), nullptr);
        EXPECT_EQ(prompt_.Last()->text, QString::fromUtf8(c.message));
        EXPECT_EQ(prompt_.Last()->caption, "参数错误");
        EXPECT_FALSE(run->tm_savedata1.isActive());
    }
    // The total and the time give the rate, the rate gives the time.
    GridModel& g = Workbench().seriesGrid;
    SetGridParam(&g, "定荷总载荷(kN)", "10");
    SetGridParam(&g, "定荷加载时间(s)", "20");
    ProcessModes::ConstLoadCalcLoadTime(&g, "定荷加载时间(s)");
    EXPECT_EQ(GetGridParam(&g, "定荷加载速率"), "0.50");
    SetGridParam(&g, "定荷加载速率", "0.25");
    ProcessModes::ConstLoadCalcLoadTime(&g, "定荷加载速率");
    EXPECT_EQ(GetGridParam(&g, "定荷加载时间(s)"), "40");
    ProcessModes::ConstLoadSwitchTarget(&g, "位移定荷(mm/s)");
    EXPECT_EQ(GetGridParam(&g, "定荷总位移(mm)"), "10");
}

// The pause is held by the controller at the target: a start without one the curve
// reaches (its start load is 8 kN) would unload the bar and wait, so it is refused.
TEST_F(ModesTest, Code22StartIsRefusedWithoutAPauseTargetAboveTheCurveStart)
{
    OpenGroup(22);
    SetGridParam(&Workbench().prevGrid, "原始标距", "100");
    struct Case {
        const char *target, *message;
    } cases[] = {
        {"", "试验前参数中【目标力值】不能为空，请确认！"},
        {"七十五", "试验前参数中【目标力值】必须为数字，请确认！"},
        {"5", "试验前参数中【目标力值】必须大于曲线起始力值8kN，请确认！"},
        {"8", "试验前参数中【目标力值】必须大于曲线起始力值8kN，请确认！"},
    };
    for (const Case& c : cases) {
        SetGridParam(&Workbench().prevGrid, "目标力值", QString::fromUtf8(c.target));
        CommandQueue.clear();
        EXPECT_FALSE(run->Btn_start1Click()) << c.target;
        ASSERT_NE(prompt_.Last(), nullptr);
        EXPECT_EQ(prompt_.Last()->text, QString::fromUtf8(c.message));
        EXPECT_EQ(RunState, 0);
        EXPECT_FALSE(CommandQueue.contains(W(28, 101))) << "nothing driven";
    }
    SetGridParam(&Workbench().prevGrid, "目标力值", "8.5");
    EXPECT_TRUE(Start());
}

TEST_F(ModesTest, Code22PausesAtTheTargetAndTheCurveTimeLeavesThePauseOut)
{
    OpenGroup(22);
    SetGridParam(&Workbench().prevGrid, "原始标距", "100");
    SetGridParam(&Workbench().prevGrid, "目标力值", "30");
    ASSERT_TRUE(Start());
    EXPECT_EQ(ProcessMode, 6);
    EXPECT_TRUE(CommandQueue.contains(W(62, 30)));
    CommandQueue.clear();
    SetRegValue(18, 1880); // the controller's load rate, N/s
    Ramp(1, 29.5, 0.5);
    const Single before = log.points.back().TickCount;
    Sample(30.2);
    EXPECT_EQ(prompt_.Last()->text, "暂停状态，按【确定】键后继续试验。");
    EXPECT_FALSE(run->tm_savedata1.isActive());
    EXPECT_EQ(Frames(W(28, 134)), 1);
    EXPECT_EQ(pausesStarted, 1);
    // The machine holds until sampling goes on: no step command at the confirmation.
    EXPECT_EQ(Frames(W(28, 104)), 0);
    // Ten seconds of pause; the load rose 0.94 kN meanwhile (half a second at 1.88 kN/s).
    tick += 10000;
    run->Stages().Hooks.TickMs = [this] { return tick; };
    LoadValue = 31140;
    run->TargetPauseEnded();
    EXPECT_NEAR(RunVals.TargetPauseSecs, 10.0, 0.001);
    // Step 1 goes on with the sampling.
    EXPECT_EQ(CommandQueue.mid(CommandQueue.size() - 2), QStringList({W(52, 1.88f), W(28, 104)}));
    Sample(31.2);
    // 0.2 s of sampling on either side of the pause, and the half second the load
    // gained while held.
    EXPECT_NEAR(log.points.back().TickCount, before + 0.2 + 0.5, 0.002) << "the pause is not in the curve time";
    Ramp(31.5, 40, 0.5);
    EXPECT_EQ(pausesStarted, 1) << "once per specimen";
}

TEST_F(ModesTest, Code156RecordsTheDisplacementAtBothMeasurementLoads)
{
    OpenGroup(156, {{"测定载荷1(kN)", "50"}, {"测定载荷2(kN)", "100"}});
    ASSERT_TRUE(Start());
    EXPECT_EQ(ProcessMode, 156);
    const QString id = CurSeries.SampleID;
    for (int kN = 1; kN <= 100 && RunState != 0; ++kN) {
        tick += 100;
        NewDataFlag = true;
        modes->FastenerSlip_DoSample(0, Single(kN / 100.0), Single(kN * 1000));
    }
    EXPECT_EQ(RunState, 0);
    EXPECT_EQ(GetGridParam(&Workbench().seriesGrid, "试件1位移值1(mm)"), "0.48");
    EXPECT_EQ(GetGridParam(&Workbench().seriesGrid, "试件1位移值2(mm)"), "0.98");
    EXPECT_EQ(Status(id), "2");
}

TEST_F(ModesTest, Code157HoldsFromTheButtonAndStoresTheHighestLoad)
{
    OpenGroup(157, {{"持荷时间(s)", "3"}});
    ASSERT_TRUE(Start());
    EXPECT_EQ(ProcessMode, 157);
    EXPECT_FALSE(modes->HoldButtonEnabled());
    Ramp(1, 80, 1);
    EXPECT_TRUE(modes->HoldButtonEnabled());
    const QString id = CurSeries.SampleID;
    CommandQueue.clear();
    modes->Btn_EXP_WYClick();
    // The load held where it stands, under force control (not the piston stopped).
    EXPECT_EQ(CommandQueue, QStringList({W(62, 80), W(52, 0), W(28, 134)}));
    EXPECT_FALSE(modes->HoldButtonEnabled());
    CommandQueue.clear();
    for (int i = 0; i < 40 && RunState != 0; ++i)
        Sample(80 - i * 0.02);
    EXPECT_EQ(RunState, 0);
    EXPECT_EQ(GetGridParam(&Workbench().seriesGrid, "试件1力值(kN)"), "80.00");
    EXPECT_EQ(Status(id), "2");
    // The end stops the force hold (not the displacement step of the loading).
    EXPECT_TRUE(CommandQueue.contains(W(28, 121)));
    EXPECT_FALSE(CommandQueue.contains(W(28, 221)));
    // So does every other stop of a held specimen: the operator's, the program's end.
    LoadValue = 0; // the next piece in, unloaded
    ASSERT_TRUE(Start());
    Ramp(1, 60, 1);
    modes->Btn_EXP_WYClick();
    EXPECT_EQ(StopCommandCode(), 121);
    CommandQueue.clear();
    run->btn_stopClick();
    EXPECT_EQ(CommandQueue.mid(0, 1), QStringList({W(28, 121)}));
    EXPECT_FALSE(CommandQueue.contains(W(28, 221)));
    EXPECT_FALSE(ForceHoldRunning);
}

// The hold dialog: its checks, then a force hold reached with the rate cut, held
// for its time and stopped by the countdown, storing nothing; and a position hold.
TEST_F(ModesTest, HoldDialogForceAndPositionHolds)
{
    OpenGroup(152);
    using H = ProcessModes::HoldStart;
    struct Case {
        const char *value, *rate, *seconds, *message;
    } refusals[] = {
        {"", "2.4", "3", "定荷的力值不能为空，请输入！"},
        {"1..0", "2.4", "3", "定荷的力值必须为有效的数值，请确认！"},
        {"100", "2.4", "", "定荷的时间不能为空，请输入！"},
        {"100", "2.4", "2.5", "定荷的时间必须为有效的数值，请确认！"},
        {"100", "", "3", "定荷的速率不能为空，请输入！"},
    };
    for (const Case& c : refusals) {
        EXPECT_EQ(modes->StartHold(true, c.value, c.rate, c.seconds), H::Stay);
        EXPECT_EQ(prompt_.Last()->text, QString::fromUtf8(c.message));
        EXPECT_EQ(prompt_.Last()->caption, "参数错误");
    }
    CommandQueue.clear();
    ASSERT_EQ(modes->StartHold(true, "100", "2.4", "3"), H::Started);
    EXPECT_EQ(ProcessMode, 1);
    EXPECT_EQ(RunState, 0);
    EXPECT_EQ(CommandQueue, QStringList({W(62, 100), W(52, 2.4f), W(28, 101), W(188, 2)}));
    CommandQueue.clear();
    Ramp(2, 100.5, 0.5);
    EXPECT_EQ(Frames(W(52, 2.4f / 5)), 1) << "the cut to a fifth at 98.5 kN, once";
    EXPECT_EQ(Frames(W(28, 134)), 1);
    EXPECT_TRUE(modes->CountdownVisible());
    EXPECT_TRUE(log.points.empty()) << "a hold of the dialog only draws";
    for (int i = 0; i < 3; ++i) {
        tick += 1000;
        modes->TM_DHCXSJTimer();
    }
    EXPECT_EQ(RunVals.HoldPhase, 3) << "over on the clock, not yet seen in a sample";
    CommandQueue.clear();
    Sample(100.1);
    EXPECT_EQ(RunVals.HoldPhase, 0);
    EXPECT_EQ(CommandQueue.value(0), W(28, 121)) << "the hold's stop";
    EXPECT_FALSE(run->tm_savedata1.isActive());
    EXPECT_TRUE(run->Buttons.start1);

    // A hold starts only from a load below the start-control force.
    EXPECT_EQ(modes->StartHold(false, "5", "0.1", "2"), H::Stay);
    EXPECT_EQ(prompt_.Last()->text, "初始力值过大！");
    LoadValue = 0;
    CommandQueue.clear();
    ASSERT_EQ(modes->StartHold(false, "5", "0.1", "2"), H::Started);
    EXPECT_EQ(ProcessMode, 10);
    EXPECT_EQ(CommandQueue, QStringList({W(64, 5), W(54, 0.1f), W(28, 231), W(188, 2)}));
    CommandQueue.clear();
    for (double p = 0.5; p <= 5.01; p += 0.25) {
        tick += 100;
        NewDataFlag = true;
        modes->ProcessMode10(1000, Single(p), 0);
    }
    EXPECT_EQ(CommandQueue, QStringList({W(54, 0.1f / 10), W(28, 233), W(28, 603)}));
    EXPECT_EQ(RunVals.HoldPhase, 3);
}

// The proof-load group: its rows pick from the type's own sections, and the kind and
// rate rows set the three control steps (empty rows get their defaults), the stress
// area row the specimen area.
TEST_F(ModesTest, ProofLoadGroupPicksAndPresetsTheControlSteps)
{
    OpenGroup(53);
    GridModel& g = Workbench().seriesGrid;
    CurSeries.IsSGEdit = 1;
    const PickListOffer thread = OfferPickList(g, 2, FindGridRow(&g, "螺纹规格"));
    EXPECT_EQ(thread.items, QStringList({"M8", "M10", "M12", "M16", "M20"}));
    EXPECT_EQ(thread.selected, 2);
    EXPECT_EQ(OfferPickList(g, 2, FindGridRow(&g, "控制类型")).items,
              QStringList({"力值控制(kN/s)", "位移控制(mm/min)"}));
    EXPECT_TRUE(OfferPickList(g, 2, FindGridRow(&g, "保证载荷(N)")).items.isEmpty());

    SetGridParam(&g, "控制类型", "");
    ModeSeriesParamChanged(g, "控制类型", "");
    EXPECT_EQ(GetGridParam(&g, "控制类型"), "位移控制(mm/min)");
    EXPECT_EQ(Workbench().steps[2].mode, int(StepDisplacement));
    EXPECT_EQ(Workbench().steps[0].rate, "5");
    EXPECT_EQ(plat::IniFile(CurExpParamIniPath()).readString("CtrlParam", "threemode"), "2");
    SetGridParam(&g, "控制类型", "力值控制(kN/s)");
    SetGridParam(&g, "试验速率", "");
    ModeSeriesParamChanged(g, "试验速率", "");
    EXPECT_EQ(GetGridParam(&g, "试验速率"), "2");
    EXPECT_EQ(Workbench().steps[1].mode, int(StepForce));
    EXPECT_EQ(Workbench().steps[1].rate, "2");
    SetGridParam(&g, "控制类型", "其它");
    SetGridParam(&g, "试验速率", "9");
    ModeSeriesParamChanged(g, "试验速率", "9");
    EXPECT_EQ(Workbench().steps[1].rate, "2") << "an unknown kind leaves the steps";
    SetGridParam(&g, "公称应力截面积(mm^2)", "");
    ModeSeriesParamChanged(g, "公称应力截面积(mm^2)", "");
    EXPECT_EQ(GetGridParam(&g, "公称应力截面积(mm^2)"), "5.03");
    EXPECT_FLOAT_EQ(CurSeries.area, 5.03f);
}

TEST_F(ModesTest, ProgrammeParametersAreCheckedBeforeTheStart)
{
    struct Case {
        int code;
        const char* row;
        const char* value;
        const char* message;
    } cases[] = {
        {120, "对中定荷时间(s)", "30.5", "对中定荷时间(s)必须为整数，请确认！"},
        {120, "低定载荷(kN)", "", "低定载荷(kN)不能为空，请确认！"},
        {158, "终载荷(kN)", "abc", "终载荷(kN)必须为数字，请确认！"},
        {53, "保证载荷(N)", "", "保证载荷(N)不能为空，请确认！"},
        {54, "设计载荷值(kN)", "", "设计载荷值(kN)不能为空，请确认！"},
        {130, "试验荷载(kN)", "x", "试验荷载(kN)必须为数字，请确认！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        OpenGroup(c.code, {{c.row, c.value}});
        prompt_.ClearShown();
        EXPECT_FALSE(run->Btn_start1Click());
        ASSERT_NE(prompt_.Last(), nullptr);
        EXPECT_EQ(prompt_.Last()->text, QString::fromUtf8(c.message));
        EXPECT_EQ(RunState, 0);
    }
}

TEST_F(ModesTest, GroupStatisticsOfCodes200And201)
{
    OpenGroup(157);
    GridModel g(3, 1);
    for (const char* row : {"平均值(MPa)", "标准差(MPa)", "变异系数(%)", "标准值(MPa)"})
        g.appendRow({"", row, ""});
    const QStringList strengths{"1=20.0", "2=22.0", "3=24.0"};
    Code200CalcStatistics(&g, {}, strengths);
    EXPECT_EQ(GetGridParam(&g, "平均值(MPa)"), "22.00");
    EXPECT_EQ(GetGridParam(&g, "标准差(MPa)"), "2.00");
    EXPECT_EQ(GetGridParam(&g, "变异系数(%)"), "9.09");
    Code201CalcStatistics(&g, {}, strengths);
    EXPECT_EQ(GetGridParam(&g, "标准值(MPa)"), "18.34");
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
