// The hold, cyclic and special process modes from the main window against xovsim,
// whose specimen follows the type in use: the type chosen in the test chooser, a new
// group through the new-group dialog, its programme values on the group grid, the
// start button pressed and the frames, the stored curve and the results checked.
#include <algorithm>
#include <cmath>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "e2e/e2e_support.h"
#include "e2e/served_samples.h"
#include "e2e/steel_bench.h"
#include "e2e/type_group_test.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/datapoints.h"
#include "main/core/dm_timers.h"
#include "main/core/grid_model.h"
#include "main/core/rounding/rounding.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/setup_files.h"
#include "main/core/workbench_model.h"
#include "main/link/calib.h"
#include "main/link/protocol.h"
#include "main/link/regimage.h"
#include "main/link/regmap.h"
#include "main/modes/process_modes.h"
#include "main/run/run_values.h"
#include "main/run/test_run.h"
#include "main/testtypes/run_params.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "sim/simmodepieces.h"

namespace {

QString W(int reg, Single v)
{
    return CompactFrameText(BuildWriteFloatFrame(quint16(reg), v));
}

QString GridValue(QTableWidget* t, const QString& name)
{
    for (int r = 0; t && r < t->rowCount(); ++r)
        if (t->item(r, 1) && t->item(r, 1)->text().trimmed() == name)
            return t->item(r, 2) ? t->item(r, 2)->text() : QString();
    return QStringLiteral("<no row>");
}

class ModesE2e : public TypeGroupTest {
protected:
    // A slip group `name` with a hold of 5 s, its first joint started and run until it
    // has slipped: reloaded after the hold, the simulator's highest load past, the
    // load dropped.
    void SlipJoint(const char* name)
    {
        OpenGroup("抗滑移系数试验", 54, QString::fromUtf8(name));
        SetGroup("持荷时间(s)", "5");
        PressStart();
        ASSERT_FALSE(sampleID.isEmpty());
        ASSERT_TRUE(QTest::qWaitFor([] { return RunVals.HoldPhase == 5; }, 30000)) << "no reloading";
        ASSERT_TRUE(QTest::qWaitFor([&] { return SimMaxLoad() > 119000 && LoadValue < 110000; }, 30000))
            << bench.sim.Command("status").toStdString();
    }
    // How many of `expected` the frames show in that order.
    int InOrder(const QStringList& expected) const
    {
        int at = 0;
        for (const QString& f : Frames())
            if (at < expected.size() && f == expected[at])
                ++at;
        return at;
    }
    double SimMaxLoad()
    {
        const QString s = bench.sim.Command("status");
        const int i = s.indexOf(" maxload=");
        return i < 0 ? 0 : s.mid(i + 9).section(QLatin1Char(' '), 0, 0).toDouble();
    }
    QTableWidget* SeriesGrid() const { return Child<QTableWidget>(main, "SG_Exp_series1"); }
    // Between specimens the operator lowers the piston (油缸下降) until the piece in the
    // machine carries no load, then stops it (油缸暂停).
    void ReleaseLoad()
    {
        Child<QPushButton>(main, "Btn_Exp_down")->click();
        ASSERT_TRUE(QTest::qWaitFor([] { return LoadValue < 200; }, 30000)) << bench.sim.Command("status").toStdString();
        Child<QPushButton>(main, "Btn_Exp_pause")->click();
        QTest::qWait(300);
    }
    // A stored result ("基本参数") of the specimen.
    QString Result(const char* name) const
    {
        QSqlQuery q = RunSql(TypeDb.Series,
                             "select ParamValue from sampleParam where sampleID = ? and ParamName = ? and ParamType = "
                             "'基本参数'",
                             {sampleID, QString::fromUtf8(name)});
        return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
    }
};

void ExpectOrderedCurve(const std::vector<DataPoint>& pts)
{
    ASSERT_GT(pts.size(), 10u);
    // The zero row (DataNo 0) where the routine stores one, else from 1.
    EXPECT_LE(pts[0].DataNo, 1);
    for (size_t i = 1; i < pts.size(); ++i) {
        ASSERT_EQ(pts[i].DataNo, pts[i - 1].DataNo + 1) << "point " << i;
        ASSERT_GE(pts[i].TickCount, pts[i - 1].TickCount) << "point " << i;
    }
}

} // namespace

// Proof load of M12 bolts of class 8.8 by the starter template: GB/T 3098.1 gives
// 48 900 N (84.3 mm² at 580 MPa), held 15 s. Loading at 5 kN/s, the cut at 92 %, the
// hold; the countdown presses stop. Both bolts of the group store the largest load the
// run measured as their "最大力", the same as their end state and their curve hold.
TEST_F(ModesE2e, ProofLoadHoldsTheStandardsLoadItsTimeThenTheCountdownStops)
{
    OpenGroup("保证载荷试验", 53, "P-53");
    EXPECT_EQ(GridValue(SeriesGrid(), "保证载荷(N)"), "48900");
    EXPECT_EQ(GridValue(SeriesGrid(), "持荷时间(s)"), "15");
    ASSERT_EQ(CurSeries.SampleCount, 2);
    auto* countdown = Child<QLabel>(main, "LB_DH");
    ASSERT_NE(countdown, nullptr);
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(Workbench().SelectedSpecimen(), n);
        PressStart();
        ASSERT_FALSE(sampleID.isEmpty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return countdown->isVisible(); }, 30000)) << "no hold";
        EXPECT_TRUE(countdown->text().startsWith("定荷倒计时(s)：")) << countdown->text().toStdString();
        ASSERT_TRUE(bench.WaitIdle(30000)) << "the countdown did not stop the specimen";
        EXPECT_FALSE(countdown->isVisible());
        QTest::qWait(300);
        EXPECT_EQ(InOrder({W(62, 48.9f), W(52, 5), W(28, 101), W(62, 48.9f), W(52, 1), W(28, 104), W(52, 0),
                           W(28, 134), W(28, 121)}),
                  9)
            << Frames().join(' ').toStdString();
        EXPECT_EQ(Status(), "2");
        const double served = bench.LargestServedLoad();
        QSqlQuery q = RunSql(TypeDb.ExpsList, "select MaxLoad from sampleInfo where SampleID = ?", {sampleID});
        ASSERT_TRUE(q.next());
        // The hold command reaches the controller a sample or two after the load
        // passed the proof load: at the cut rate and the tests' time scale a sample
        // spans 1 kN.
        EXPECT_GE(q.value(0).toDouble(), 48.85) << "the maximum force of the hold";
        EXPECT_LE(q.value(0).toDouble(), 52.0) << "the maximum force of the hold";
        EXPECT_TRUE(RoundsTo(q.value(0).toString(), served, 0.01))
            << q.value(0).toString().toStdString() << " kN, served " << served;
        const QString fm = Result("最大力");
        EXPECT_TRUE(RoundsTo(fm, served, 0.01)) << fm.toStdString() << " kN, served " << served;
        EXPECT_EQ(plat::StrToFloatDef(fm, -1), q.value(0).toDouble()) << "one maximum for the specimen";
        EXPECT_EQ(StoredSampleParam(sampleID, "结果参数", "最大力"), fm);
        const std::vector<DataPoint> pts = LoadDataPoints(TypeDb.Series, sampleID);
        ExpectOrderedCurve(pts);
        // The hold: from the first point at the proof load to the last about 15 s.
        const auto reached =
            std::find_if(pts.begin(), pts.end(), [](const DataPoint& p) { return p.LoadValue >= 48700; });
        ASSERT_NE(reached, pts.end());
        EXPECT_NEAR(pts.back().TickCount - reached->TickCount, 15, 1.5);
        if (n == 1)
            ReleaseLoad();
    }
}

// The link goes silent in the proof-load hold: nothing is stored while no sample
// arrives, the status panel says so while it lasts and the function log keeps it. The
// hold was not measured whole: the bolt ends unfinished once the replies come back,
// the hole named, and the status row then speaks of the end, no longer of the silence.
TEST_F(ModesE2e, ASilentLinkDuringAHoldStoresNoPointsAndIsReported)
{
    OpenGroup("保证载荷试验", 53, "P-L");
    auto* countdown = Child<QLabel>(main, "LB_DH");
    PressStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return countdown->isVisible(); }, 30000)) << "no hold";
    QTest::qWait(200);
    ASSERT_TRUE(bench.sim.Command("silence 4000").startsWith("ok"));
    ASSERT_TRUE(QTest::qWaitFor([] { return !RunVals.StatusNote.isEmpty(); }, 5000)) << "no report";
    EXPECT_TRUE(Child<QLabel>(main, "Pnl_TestState")->text().contains("控制器无数据")
                || Child<QLabel>(main, "Pnl_TestState")->text().contains("控制器数据中断"));
    ASSERT_TRUE(bench.WaitIdle(30000));
    EXPECT_TRUE(main->MM_func->toPlainText().contains("控制器数据中断约")) << main->MM_func->toPlainText().toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QString row = Child<QLabel>(main, "Pnl_TestState")->text();
            return !row.contains("控制器数据中断") && !row.contains("控制器无数据");
        },
        5000))
        << Child<QLabel>(main, "Pnl_TestState")->text().toStdString();
    // Told once the stop has gone out.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return bench.prompt.ShownTexts().join('|').contains(QStringLiteral("持荷处采样中断约")); }, 5000))
        << bench.prompt.ShownTexts().join('|').toStdString();
    const std::vector<DataPoint> pts = LoadDataPoints(TypeDb.Series, sampleID);
    ExpectOrderedCurve(pts);
    double gap = 0;
    for (size_t i = 1; i < pts.size(); ++i)
        gap = std::max(gap, double(pts[i].TickCount - pts[i - 1].TickCount));
    EXPECT_GT(gap, 3.0) << "the silence is a gap in the curve, not stale points";
    EXPECT_EQ(Status(), "1") << "a hold with a hole in it is no proof";
}

// Slip of a friction joint: the hold at a tenth of the design load, reloading, the
// slip at 120 kN; the operator's stop evaluates the first maximum.
TEST_F(ModesE2e, SlipLoadIsTheFirstMaximumOfTheJoint)
{
    ASSERT_NO_FATAL_FAILURE(SlipJoint("S-54"));
    QTest::qWait(300);
    Child<QPushButton>(main, "Btn_stop")->click();
    EXPECT_EQ(RunState, 0);
    const double slip = GridValue(SeriesGrid(), "试件1滑移载荷(kN)").toDouble();
    // The joint slips at 120 kN and bears less after: the slip load is the largest
    // load it was served, however the samples fell about its peak.
    EXPECT_TRUE(RoundsTo(GridValue(SeriesGrid(), "试件1滑移载荷(kN)"), bench.LargestServedLoad(), 0.01))
        << slip << " kN, served " << bench.LargestServedLoad();
    const std::vector<DataPoint> pts = LoadDataPoints(TypeDb.Series, sampleID);
    Single top = 0;
    for (const DataPoint& p : pts)
        top = std::max(top, p.LoadValue);
    EXPECT_NEAR(slip, top / 1000, 0.005);
    EXPECT_EQ(Status(), "2");
    EXPECT_TRUE(InOrder({W(62, 100), W(28, 101), W(52, 0.5f), W(28, 104), W(28, 134), W(52, 5), W(28, 104)}) == 7)
        << Frames().join(' ').toStdString();
}

// A constant-load group of creeping pieces: 100 kN held for 15 s, then the end of
// each specimen with the load the run measured as its force (a loaded machine may pass
// the total by a little before the hold takes); the total stays the group's own value.
// The run state stays 0 throughout. The hold is long enough for the machine to bring
// the load back to the total. Loaded at 1 kN/s: at the tests' time scale a computer
// held up for a few tenths of a second before the rate cut still leaves the load
// within the hold's 5 % of the total, as a machine at real speed at 5 kN/s does.
TEST_F(ModesE2e, ConstantLoadStoresTheLoadTheRunMeasured)
{
    OpenGroup("定荷试验", 152, "D-152");
    SetGroup("定荷稳压时间(s)", "15");
    GridModel& group = Workbench().seriesGrid;
    int rateRow = -1;
    for (int r = 1; r < group.rowCount(); ++r)
        if (group.cell(1, r).contains(QStringLiteral("定荷加载速率")))
            rateRow = r;
    ASSERT_GT(rateRow, 0) << "no loading rate row";
    group.setCell(2, rateRow, QStringLiteral("1"));
    ASSERT_EQ(CurSeries.SampleCount, 2);
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(Workbench().SelectedSpecimen(), n);
        // The constant-load start writes no control-mode word, at which the simulator
        // would mount the type's specimen: the operator puts it in.
        ASSERT_TRUE(bench.sim.Command("specimen creep").startsWith("ok"));
        PressStart();
        ASSERT_TRUE(bench.Run()->tm_savedata1.isActive())
            << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
        EXPECT_EQ(RunState, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Status() == "2"; }, 60000))
            << bench.sim.Command("status").toStdString() << " phase " << RunVals.HoldPhase << " mode " << ProcessMode
            << " points " << LoadDataPoints(TypeDb.Series, sampleID).size() << " " << Frames().join(' ').toStdString();
        EXPECT_FALSE(bench.Run()->tm_savedata1.isActive());
        QTest::qWait(50);
        const double served = bench.LargestServedLoad();
        const QString force = GridValue(SeriesGrid(), QStringLiteral("试件%1力值(kN)").arg(n));
        EXPECT_TRUE(RoundsTo(force, served, 0.01)) << force.toStdString() << " kN, served " << served;
        EXPECT_EQ(Result("最大力"), force);
        const std::vector<DataPoint> pts = LoadDataPoints(TypeDb.Series, sampleID);
        ExpectOrderedCurve(pts);
        EXPECT_NEAR(pts.back().LoadValue, 100000, 1500) << "held at the total";
        EXPECT_TRUE(InOrder({W(62, 100), W(52, 1), W(28, 101), W(52, 0.2f), W(28, 104), W(52, 0), W(28, 134)}) == 7)
            << Frames().join(' ').toStdString();
        if (n == 1)
            ReleaseLoad();
    }
    EXPECT_EQ(GridValue(SeriesGrid(), "定荷总载荷(kN)"), "100");
    QSqlQuery q = RunSql(TypeDb.Series, "select pValue from SeriesParam where pName = '试件2力值(kN)'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), GridValue(SeriesGrid(), "试件2力值(kN)")) << "stored with the group";
}

// Code 22 on a steel bar, a group made from the starter template: the start is
// refused while its pause target is empty (the controller would hold the bar at no
// load). With the target of JGJ 107's loading scheme, 0.6 f_yk × A_s (0.6 × 400 MPa ×
// 314.16 mm² = 75.4 kN), the run pauses there once (the prompt, the hold command and
// TickTime, set to 20 s), the machine holding until sampling goes on, and runs on to
// the break. The curve has no gap at the pause and its time leaves the pause out, so the
// specified total extension strength (GB/T 228.1, at 0.5 % total extension) lies on
// the bar's yield plateau, between the lower and upper yield of the same run (the
// model's 435 and 455 MPa), not at the pause's 240 MPa.
TEST_F(ModesE2e, Code22RefusesAnEmptyPauseTargetAndTakesItsResultsFromAnUnbrokenCurve)
{
    // A pause far longer than the time between two samples, also on a loaded
    // computer, so that the curve's time shows whether it holds the pause.
    plat::IniFile(SetupIniPath()).writeInteger("TXMLParam", "TickTime", 20000);
    OpenGroup("接头单向拉伸", 22, "J-22");
    ASSERT_EQ(GetGridParam(&Workbench().prevGrid, "目标力值"), "") << "the starter template leaves it to the operator";
    PressStart();
    EXPECT_EQ(RunState, 0);
    ASSERT_NE(bench.prompt.Last(), nullptr);
    EXPECT_EQ(bench.prompt.Last()->text, "试验前参数中【目标力值】不能为空，请确认！");
    QTest::qWait(300);
    EXPECT_FALSE(Frames().contains(W(28, 101))) << Frames().join(' ').toStdString();

    SetGridParam(&Workbench().prevGrid, "目标力值", "75.4");
    PressStart();
    ASSERT_EQ(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
    ASSERT_TRUE(bench.WaitIdle(60000)) << "phase " << RunState;
    int pauses = 0;
    for (const QString& t : bench.prompt.ShownTexts())
        pauses += t == QStringLiteral("暂停状态，按【确定】键后继续试验。");
    EXPECT_EQ(pauses, 1);
    EXPECT_GT(RunVals.TargetPauseSecs, 19.5) << "TickTime of 20 s";
    // Held at the target from the hold command until step 1 goes on again.
    const QStringList frames = Frames();
    const int hold = frames.indexOf(W(28, 134)), resume = frames.indexOf(W(28, 104));
    ASSERT_GE(hold, 0);
    EXPECT_GT(resume, hold);
    EXPECT_EQ(InOrder({W(62, 75.4f), W(52, 1.88f), W(28, 101), W(28, 134), W(52, 1.88f), W(28, 104)}), 6)
        << frames.join(' ').toStdString();
    const std::vector<DataPoint> pts = LoadDataPoints(TypeDb.Series, sampleID);
    ExpectOrderedCurve(pts);
    // Across the pause: the load held, and of the pause's 20 s not even half in the
    // curve's time (the two samples on either side of it lie as far apart as the
    // computer's load lets the samples come).
    const auto after = std::find_if(pts.begin(), pts.end(), [](const DataPoint& p) { return p.LoadValue >= 75400; });
    ASSERT_TRUE(after != pts.end() && after != pts.begin());
    const DataPoint& a = *(after - 1);
    const DataPoint& b = *after;
    EXPECT_LT(b.LoadValue - a.LoadValue, 3000) << a.LoadValue << "@" << a.TickCount << " " << b.LoadValue << "@" << b.TickCount;
    EXPECT_LT(b.TickCount - a.TickCount, RunVals.TargetPauseSecs / 2) << "the pause's length is not in the curve time";
    auto stored = [&](const char* name) { return StoredSampleParam(sampleID, "基本参数", QString::fromUtf8(name)); };
    const double rt = stored("规定总延伸强度").toDouble(), reL = stored("下屈服强度").toDouble(),
                 reH = stored("上屈服强度").toDouble();
    EXPECT_GE(rt, reL - 2.5) << stored("规定总延伸强度").toStdString();
    EXPECT_LE(rt, reH + 2.5) << stored("规定总延伸强度").toStdString();
    // The lower yield is the lowest load the bar was served on its plateau, rounded to
    // 5 MPa: the plateau ripples between the model's 435 and 439 MPa, so which of 435
    // and 440 it is depends on where the samples fell.
    // The samples from 100 kN on (318 MPa, past the pause and short of the upper yield):
    // the load settling at the pause is no fall from a yield.
    ServedSpecimen bar = bench.LastServed();
    const auto rise = std::find_if(bar.samples.begin(), bar.samples.end(),
                                   [&](const ServedSample& p) { return p.load - bench.LoadZero() >= 100; });
    bar.samples.erase(bar.samples.begin(), rise);
    const ServedYield y = ServedTensileMarks(bar, bench.LoadZero(), 1);
    ASSERT_TRUE(y.found) << "no yield in what the bar was served";
    const double area = M_PI * 100;
    EXPECT_TRUE(LowerYieldRoundsTo(stored("下屈服强度"), y, 1000 / area, 5, kServedLoadNoise * 1000 / area))
        << reL << " MPa, served " << y.lower * 1000 / area << " (past the first trough "
        << y.lowerPastFirstTrough * 1000 / area << ")";
    EXPECT_TRUE(reL == 435 || reL == 440) << reL;
    EXPECT_EQ(Status(), "2");
}

// Code 158 on a concrete cylinder: exactly five P1-P2-P0 cycles with their holds,
// then loading to failure.
TEST_F(ModesE2e, Code158RunsFiveCyclesThenLoadsToFailure)
{
    OpenGroup("圆柱体弹性模量试验", 158, "C-158");
    SetGroup("定荷时间(s)", "2");
    SetGroup("载荷速度(kN/s)", "10");
    PressStart();
    ASSERT_EQ(RunState, 1);
    ASSERT_TRUE(bench.WaitIdle(120000)) << "step " << RunVals.Cycle158Step;
    QTest::qWait(300);
    EXPECT_EQ(Frames().count(W(28, 134)), 15);
    EXPECT_EQ(Status(), "2");
    const std::vector<DataPoint> pts = LoadDataPoints(TypeDb.Series, sampleID);
    ExpectOrderedCurve(pts);
    EXPECT_GT(SimMaxLoad(), 150000);
    // Its group keeps the force in N, its results the force in kN and the strength on
    // the Φ150 circle (17671.46 mm²), from the highest stored point.
    Single top = 0;
    for (const DataPoint& p : pts)
        top = std::max(top, p.LoadValue);
    const QString kN = Result("最大力");
    EXPECT_EQ(kN, RoundByRule(plat::SingleToStr(top / 1000), "(~)0.01"));
    EXPECT_EQ(GridValue(SeriesGrid(), "试件1力值(N)"), plat::FormatFixed(kN.toDouble() * 1000, 0));
    EXPECT_EQ(Result("抗压强度"), RoundByRule(plat::SingleToStr(Single(top / 17671.459)), "(~)0.1"));
    EXPECT_EQ(GridValue(SeriesGrid(), "试件1力值(kN)"), "<no row>");
}

// Code 130 on a cover that sets (200 kN/mm to 100 kN, 50 kN/mm beyond, unloading at
// 200 kN/mm): five cycles to two thirds of the template's test load, the set measured
// at the low load, the hold at the test load (300 s), and the end with the crack
// question answered "有". At 20 kN/s a sample comes every 4 kN: the first one at the
// low load (1 kN, the break watch) lies up the loading line and the fifth unloading
// passes the low load to a piston that has left the cover, yet the set is the model's
// for the peak the cycles reached.
TEST_F(ModesE2e, Code130MeasuresTheResidualSetHoldsFiveMinutesAndStoresItsResults)
{
    OpenGroup("铸铁检查井盖试验", 130, "W-130");
    SetGroup("载荷速度(kN/s)", "20");
    const double testLoad = GridValue(SeriesGrid(), "试验荷载(kN)").toDouble() * 1000; // the template's
    ASSERT_GT(testLoad, 150000);
    // The cover cracked; the operator takes a minute (of the test's clock) to say so.
    bench.prompt.AnswerBox([] {
        QTest::qWait(int(60000 / SteelBench::kScale));
        return 6;
    });
    PressStart();
    ASSERT_EQ(RunState, 1);
    ASSERT_TRUE(QTest::qWaitFor([] { return RunVals.Cycle130Step == 11; }, 60000)) << "step " << RunVals.Cycle130Step;
    // The simulator's largest load so far is the peak of the cycles while the load
    // has not yet climbed past it again towards the test load.
    const QString status = bench.sim.Command("status");
    auto field = [&](const char* name) {
        const int i = status.indexOf(QStringLiteral(" %1=").arg(QString::fromUtf8(name)));
        return i < 0 ? -1.0 : status.mid(i + int(strlen(name)) + 2).section(QLatin1Char(' '), 0, 0).toDouble();
    };
    const double peak = field("maxload"), now = field("load");
    ASSERT_TRUE(QTest::qWaitFor([] { return RunVals.Cycle130Step == 12; }, 60000)) << "step " << RunVals.Cycle130Step;
    QTest::qWait(100);
    const QString residual = GridValue(SeriesGrid(), "试件1残留变形(mm)");
    EXPECT_GT(peak, testLoad * 2 / 3) << "two thirds of the test load";
    if (now < peak - 5000)
        EXPECT_TRUE(RoundsTo(residual, xovsim::CoverResidualSet(peak), 0.01, 0.005))
            << residual.toStdString() << " mm, the model's set after " << peak / 1000 << " kN: "
            << xovsim::CoverResidualSet(peak);
    EXPECT_EQ(Result("残留变形"), residual);
    ASSERT_TRUE(bench.WaitIdle(60000)) << "the hold did not end";
    QTest::qWait(100);
    const std::vector<DataPoint> pts = LoadDataPoints(TypeDb.Series, sampleID);
    ExpectOrderedCurve(pts);
    const auto top = std::find_if(pts.begin(), pts.end(), [&](const DataPoint& p) { return p.LoadValue >= testLoad - 1000; });
    ASSERT_NE(top, pts.end());
    // The hold is timed by the programme timer, the curve by the run's clock (a timer
    // of a loaded machine fires late); the curve ends with the hold, not with the answer.
    EXPECT_GT(pts.back().TickCount - top->TickCount, 290) << top->TickCount << " " << pts.back().TickCount;
    EXPECT_LT(pts.back().TickCount - top->TickCount, 320) << top->TickCount << " " << pts.back().TickCount;
    // One maximum: the largest load the run was served, as the result, the end state
    // and the highest stored point.
    const QString maxLoad = Result("最大力");
    EXPECT_TRUE(RoundsTo(maxLoad, bench.LargestServedLoad(), 0.01))
        << maxLoad.toStdString() << " kN, served " << bench.LargestServedLoad();
    Single highest = 0;
    for (const DataPoint& p : pts)
        highest = std::max(highest, p.LoadValue);
    EXPECT_EQ(maxLoad, RoundByRule(plat::SingleToStr(highest / 1000), "(~)0.01"));
    QSqlQuery q = RunSql(TypeDb.ExpsList, "select MaxLoad, status from sampleInfo where SampleID = ?", {sampleID});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toDouble(), maxLoad.toDouble()) << "a number column: 246.80 reads 246.8";
    EXPECT_EQ(q.value(1).toString(), "2");
    // The operator's crack answer is kept with the specimen and its group.
    EXPECT_TRUE(bench.prompt.ShownTexts().contains("井盖、支座是否出现裂纹？"));
    for (const QString& t : bench.prompt.ShownTexts())
        EXPECT_FALSE(t.contains("缺少")) << t.toStdString();
    EXPECT_EQ(StoredSampleParam(sampleID, "结果参数", "是否有裂纹"), "有");
    EXPECT_EQ(GridValue(SeriesGrid(), "试件1是否有裂纹"), "有");
    EXPECT_EQ(StoredSampleParam(sampleID, "结果参数", "最大力"), maxLoad);
}

// The hold dialog from the tool bar: a force hold at 50 kN on the bar in the machine,
// held 3 s and stopped by its countdown, without a specimen being recorded. Loaded at
// 1 kN/s, cut to a fifth near the set load: at the tests' time scale a sample spans
// 1 kN, so the hold takes the load within its 5 % band (at 5 kN/s the load ran up to
// 16 % past it before the hold took, which is no hold of 50 kN).
TEST_F(ModesE2e, HoldDialogHoldsTheForceForItsTime)
{
    answers.On(QStringLiteral("TFrm_DH"), [](QWidget* w) {
        Child<QLineEdit>(w, "Et_DHLZ")->setText("50");
        Child<QLineEdit>(w, "Et_DHSL")->setText("1");
        Child<QLineEdit>(w, "Et_DHSJ")->setText("3");
        Child<QPushButton>(w, "BitBtn1")->click();
    });
    framesBefore = bench.ReceivedFrames().size();
    auto* countdown = Child<QLabel>(main, "LB_DH");
    Child<QPushButton>(main, "Btn_Exp_DH")->click();
    EXPECT_EQ(ProcessMode, 1);
    EXPECT_EQ(RunState, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return countdown->isVisible(); }, 30000)) << bench.sim.Command("status").toStdString();
    ASSERT_TRUE(QTest::qWaitFor([] { return RunVals.HoldPhase == 0; }, 30000));
    EXPECT_FALSE(bench.Run()->tm_savedata1.isActive());
    EXPECT_FALSE(countdown->isVisible());
    QTest::qWait(300);
    EXPECT_EQ(InOrder({W(62, 50), W(52, 1), W(28, 101), W(188, 2), W(52, 0.2f), W(28, 104), W(52, 0), W(28, 134)}), 8)
        << Frames().join(' ').toStdString();
    // The hold command reaches the controller a moment after the load passed 50 kN.
    EXPECT_GT(SimMaxLoad(), 49500);
    EXPECT_LT(SimMaxLoad(), 52500);
}

// The load hold of code 157 on a piece that creeps (its load would fall by a tenth
// in 20 s with the piston merely stopped): loading in displacement control,
// " 开始稳压 " pressed once the curve runs, and the starter's 20 s hold counted down
// with the load held where the button was pressed; the highest load is the result.
TEST_F(ModesE2e, Code157HoldKeepsTheLoadAndStoresTheHighestLoad)
{
    OpenGroup("持荷试验", 157, "H-157");
    EXPECT_EQ(GridValue(SeriesGrid(), "持荷时间(s)"), "20");
    EXPECT_EQ(GridValue(SeriesGrid(), "加载速率(mm/min)"), "1");
    auto* hold = Child<QPushButton>(main, "Btn_EXP_WY");
    ASSERT_NE(hold, nullptr);
    PressStart();
    ASSERT_EQ(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return hold->isEnabled() && LoadValue > 60000; }, 60000))
        << bench.sim.Command("status").toStdString();
    hold->click();
    const double heldAt = LoadValue / 1000;
    EXPECT_FALSE(hold->isEnabled());
    ASSERT_TRUE(bench.WaitIdle(30000));
    QTest::qWait(300);
    EXPECT_EQ(Status(), "2");
    // From a second after the press to the end of the hold every load served stays
    // at the load the hold began with (the piston stopped would have shed 10 %).
    const std::vector<ServedSample> served = bench.LastServed().samples;
    const auto first = std::find_if(served.begin(), served.end(),
                                    [&](const ServedSample& x) { return x.load - bench.LoadZero() >= heldAt - 0.5; });
    ASSERT_NE(first, served.end());
    double lowest = 1e9, highest = 0;
    for (auto it = first; it != served.end() && it->t < first->t + 19; ++it) {
        if (it->t < first->t + 1)
            continue;
        lowest = std::min(lowest, it->load - bench.LoadZero());
        highest = std::max(highest, it->load - bench.LoadZero());
    }
    EXPECT_GT(lowest, heldAt * 0.98) << "held at " << heldAt << " kN";
    EXPECT_LT(highest, heldAt * 1.03) << "held at " << heldAt << " kN (the frames take a moment to go)";
    const std::vector<DataPoint> pts = LoadDataPoints(TypeDb.Series, sampleID);
    ExpectOrderedCurve(pts);
    Single top = 0;
    for (const DataPoint& p : pts)
        top = std::max(top, p.LoadValue);
    EXPECT_NEAR(GridValue(SeriesGrid(), "试件1力值(kN)").toDouble(), top / 1000, 0.01);
    EXPECT_TRUE(RoundsTo(GridValue(SeriesGrid(), "试件1力值(kN)"), bench.LargestServedLoad(), 0.01))
        << "served " << bench.LargestServedLoad();
    EXPECT_EQ(InOrder({W(28, 201), W(52, 0), W(28, 134), W(28, 121)}), 4) << Frames().join(' ').toStdString();
    EXPECT_FALSE(Frames().contains(W(28, 603))) << "not the piston stopped";
}

// The same joint left running after the slip: the machine drives on under force
// control until the controller's position limit stops it ("位移最大值超限！", set here a
// few millimetres on). The stop loses nothing of what the stored curve holds: the
// slip load comes from it as at the operator's stop, and the stop pressed afterwards
// changes nothing.
TEST_F(ModesE2e, SlipLoadOfAJointStoppedByThePositionLimitComesFromItsCurve)
{
    ASSERT_NO_FATAL_FAILURE(SlipJoint("S-54L"));
    const double posi = PosiCodeToValue(RegValue(Reg::PosiCode));
    ASSERT_TRUE(bench.sim.Command(QStringLiteral("set 292 %1").arg(posi + 3)).startsWith("ok"));
    ASSERT_TRUE(bench.WaitIdle(30000)) << "the limit did not end the specimen; " << bench.sim.Command("status").toStdString();
    EXPECT_TRUE(bench.prompt.ShownTexts().contains("位移最大值超限！")) << bench.prompt.ShownTexts().join('|').toStdString();
    const QString slip = GridValue(SeriesGrid(), "试件1滑移载荷(kN)");
    EXPECT_TRUE(RoundsTo(slip, bench.LargestServedLoad(), 0.01)) << slip.toStdString() << " kN, served "
                                                                  << bench.LargestServedLoad();
    EXPECT_EQ(Result("滑移载荷"), slip);
    EXPECT_EQ(Status(), "2");
    EXPECT_EQ(Workbench().SelectedSpecimen(), 2) << "on to the next joint";
    Child<QPushButton>(main, "Btn_stop")->click();
    EXPECT_EQ(GridValue(SeriesGrid(), "试件1滑移载荷(kN)"), slip);
    EXPECT_EQ(GridValue(SeriesGrid(), "试件2滑移载荷(kN)"), "");
}

// Low-carbon steel in compression: the stage machine through its yield plateau to
// the set maximum strain (8 % of 20 mm), then the compression results.
TEST_F(ModesE2e, MetalCompressionEndsAtTheMaximumStrainWithItsYield)
{
    OpenGroup("金属压缩试验(低碳钢)", 150, "M-150");
    SetGridParam(&Workbench().prevGrid, "原始标距L0", "20");
    SetGridParam(&Workbench().prevGrid, "原始横截面积S0", "78.54");
    SetGridParam(&Workbench().prevGrid, "最大应变", "8");
    // Slow up to the yield: the sharp upper yield (a drop of 1.2 kN within 0.008 mm)
    // falls between two polls, and at 0.25 mm/min the last poll before it is served
    // within about 0.15 kN of it, on a loaded computer too (the machine waits up to two
    // link ticks for the program), so the drop served is always the yield's.
    Workbench().steps[0].rate = "0.25";
    Workbench().steps[2].rate = "6";
    PhaseLog phases;
    bench.Run()->SetSink(&phases);
    PressStart();
    ASSERT_EQ(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
    ASSERT_TRUE(bench.WaitIdle(90000)) << "phase " << RunState;
    EXPECT_EQ(phases.phases, (std::vector<int>{1, 2, 3, 4, 5, 6, 0}));
    EXPECT_EQ(Status(), "2");
    const std::vector<DataPoint> pts = LoadDataPoints(TypeDb.Series, sampleID);
    ExpectOrderedCurve(pts);
    EXPECT_NEAR(pts.back().ExpdValue, 8, 0.3) << "ends at the maximum strain";
    auto result = [&](const char* name) {
        QSqlQuery q = RunSql(TypeDb.Series,
                             "select ParamValue from sampleParam where sampleID = ? and ParamName = ? and ParamType = '基本参数'",
                             {sampleID, QString::fromUtf8(name)});
        return q.next() ? q.value(0).toString() : QString();
    };
    // Upper yield 300 MPa on 78.54 mm² (23.56 kN), a sharp peak: the largest load
    // served before the load fell to the plateau (by 0.5 kN: far beyond the noise,
    // within the fall of 1.2 kN), the highest stored point before the plateau.
    Single sampledTop = 0;
    for (const DataPoint& p : pts)
        if (p.ExpdValue < 1.0f)
            sampledTop = std::max(sampledTop, p.LoadValue);
    EXPECT_NEAR(result("上屈服压缩力").toDouble(), sampledTop / 1000, 0.01) << result("上屈服压缩力").toStdString();
    const ServedYield served = ServedTensileMarks(bench.LastServed(), bench.LoadZero(), 0.5);
    EXPECT_TRUE(RoundsTo(result("上屈服压缩力"), served.upper, 0.01))
        << result("上屈服压缩力").toStdString() << " kN, served " << served.upper;
    EXPECT_GT(result("最大压缩力").toDouble(), 23.56);
    EXPECT_FALSE(result("压缩弹性模量").isEmpty());
    // The bar hardens to the end: the sample at the strain limit is the highest. One
    // maximum, the largest load served, in the end state and the results, and the
    // strength on 78.54 mm² from it (to 1 MPa).
    const double top = bench.LargestServedLoad();
    QSqlQuery q = RunSql(TypeDb.ExpsList, "select MaxLoad from sampleInfo where SampleID = ?", {sampleID});
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(RoundsTo(result("最大压缩力"), top, 0.01)) << result("最大压缩力").toStdString() << ", served " << top;
    EXPECT_EQ(q.value(0).toDouble(), result("最大压缩力").toDouble()) << q.value(0).toString().toStdString();
    EXPECT_TRUE(RoundsTo(result("最大抗压强度"), top * 1000 / 78.54, 1)) << result("最大抗压强度").toStdString();
    EXPECT_EQ(pts.back().LoadValue, std::max_element(pts.begin(), pts.end(), [](const DataPoint& a, const DataPoint& b) {
                                        return a.LoadValue < b.LoadValue;
                                    })->LoadValue)
        << "the last point, at the strain limit, is the peak";
}

// The same bar with the extensometer (its 20 mm gauge on the 20 mm specimen) ticked on
// the workbench and a protection range of 1 mm: at 5 % strain the extensometer comes
// off, the operator is asked to take it off, and the strain goes on from the platen
// travel to the maximum strain.
TEST_F(ModesE2e, MetalCompressionTakesTheExtensometerOffAtItsProtectionRange)
{
    OpenGroup("金属压缩试验(低碳钢)", 150, "M-151");
    // The pre-test values typed into their grid, as the operator does.
    auto* prev = Child<QTableWidget>(main, "SG_Exp_Prev");
    for (auto [name, value] : {std::pair{"原始标距L0", "20"}, std::pair{"原始横截面积S0", "78.54"},
                               std::pair{"最大应变", "8"}, std::pair{"引伸计标距", "20"}}) {
        const int row = NamedRow(prev, QString::fromUtf8(name));
        ASSERT_GE(row, 0) << name;
        prev->setCurrentCell(row, 2);
        prev->item(row, 2)->setText(QString::fromUtf8(value));
        prev->setCurrentCell(row == 0 ? 1 : 0, 2); // leaving the edited row stores it
        QTest::qWait(20);
    }
    auto* extn = Child<QCheckBox>(main, "CB_Exp_Extn");
    ASSERT_TRUE(extn->isVisible());
    if (!extn->isChecked())
        extn->click();
    ASSERT_TRUE(Workbench().useExtensometer);
    RunParams.YsjProt = 1;
    Workbench().steps[0].rate = "1";
    Workbench().steps[2].rate = "6";
    PressStart();
    ASSERT_EQ(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
    ASSERT_TRUE(bench.WaitIdle(90000)) << "phase " << RunState << " extensometer " << ExtnState;
    EXPECT_EQ(Status(), "2");
    EXPECT_TRUE(bench.prompt.ShownTexts().contains("请先摘除引伸计后再按【确定】键！"))
        << bench.prompt.ShownTexts().join("|").toStdString();
    EXPECT_TRUE(Frames().contains(W(686, 0)));
    EXPECT_EQ(ExtnState, 3);
    const std::vector<DataPoint> pts = LoadDataPoints(TypeDb.Series, sampleID);
    ExpectOrderedCurve(pts);
    // Measured by the extensometer up to 1 mm of 20 (5 %), then by the travel on to 8 %.
    size_t removal = 0;
    for (size_t i = 1; i < pts.size(); ++i)
        if (pts[i].ExpdValue >= 5.0f && !removal)
            removal = i;
    ASSERT_GT(removal, 0u);
    for (size_t i = removal + 1; i < pts.size(); ++i)
        ASSERT_GE(pts[i].ExpdValue, pts[i - 1].ExpdValue - 0.05f) << "no jump back at point " << i;
    EXPECT_NEAR(pts.back().ExpdValue, 8, 0.3) << "ends at the maximum strain";
}

// Code 120 on a concrete prism: the eight levels with their holds (centring, then
// preloading), then loading to failure.
TEST_F(ModesE2e, Code120CyclesWithItsHoldsThenLoadsToFailure)
{
    OpenGroup("混凝土弹性模量试验", 120, "E-120");
    SetGroup("对中定荷时间(s)", "2");
    SetGroup("预压定荷时间(s)", "1");
    PressStart();
    ASSERT_EQ(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
    ASSERT_TRUE(bench.WaitIdle(120000)) << "step " << RunVals.CycleStep;
    QTest::qWait(300);
    EXPECT_EQ(Frames().count(W(28, 134)), 8);
    EXPECT_EQ(Frames().count(W(62, 5)), 4);
    EXPECT_EQ(Frames().count(W(62, 60)), 4);
    EXPECT_EQ(Status(), "2") << RunVals.StatusNote.toStdString() << " | " << bench.sim.Command("status").toStdString()
                             << " | " << bench.prompt.ShownTexts().join("/").toStdString();
    ExpectOrderedCurve(LoadDataPoints(TypeDb.Series, sampleID));
    EXPECT_GT(SimMaxLoad(), 190000) << "the prism's strength: 200 kN";
    // The service line of the loading to failure: the load, the maximum, the break
    // floor (kN) and the valid-load floor, the last sample's load below a floor.
    const QStringList line = main->Edit3->text().split('_');
    ASSERT_EQ(line.size(), 4) << main->Edit3->text().toStdString();
    const double L = line[0].toDouble(), maxLoad = line[1].toDouble(), floorKn = line[2].toDouble();
    EXPECT_TRUE(RoundsTo(line[1], bench.LargestServedLoad() * 1000, 0.01))
        << maxLoad << " N, served " << QString::number(bench.LargestServedLoad() * 1000, 'f', 3).toStdString() << " N, zero " << bench.LoadZero();
    EXPECT_NEAR(line[3].toDouble(), (1 - RunParams.ValidLoad / 100) * maxLoad, 0.02);
    EXPECT_TRUE(L < floorKn * 1000 || L < line[3].toDouble()) << main->Edit3->text().toStdString();

    // Every row of the type filled: the group's programme and its specimen rows (the
    // force in N, the strength on the 100 × 100 mm section from the highest stored
    // point), the specimen's results; no row of another unit.
    Single top = 0;
    for (const DataPoint& p : LoadDataPoints(TypeDb.Series, sampleID))
        top = std::max(top, p.LoadValue);
    const QString kN = Result("最大力"), fcp = Result("抗压强度");
    EXPECT_EQ(kN, RoundByRule(plat::SingleToStr(top / 1000), "(~)0.01"));
    EXPECT_EQ(fcp, RoundByRule(plat::SingleToStr(top / 10000), "(~)0.1"));
    const QStringList template_ = {"强度等级", "试件规格(mm)", "低定载荷(kN)", "高定载荷(kN)", "载荷速度(kN/s)",
                                   "对中定荷时间(s)", "预压定荷时间(s)"};
    for (const QString& row : template_)
        EXPECT_FALSE(GridValue(SeriesGrid(), row).isEmpty()) << row.toStdString();
    EXPECT_EQ(GridValue(SeriesGrid(), "试件1力值(N)"), plat::FormatFixed(kN.toDouble() * 1000, 0));
    EXPECT_EQ(GridValue(SeriesGrid(), "试件1强度(MPa)"), fcp);
    EXPECT_EQ(GridValue(SeriesGrid(), "试件1力值(kN)"), "<no row>");
    QSqlQuery shown = RunSql(TypeDb.Series,
                             "select ParamName, ParamValue from sampleParam where sampleID = ? and ParamType = '结果参数' "
                             "and ShowSign = 0",
                             {sampleID});
    int results = 0;
    while (shown.next()) {
        ++results;
        EXPECT_TRUE(plat::ParseReal(shown.value(1).toString()).value_or(0) > 0)
            << shown.value(0).toString().toStdString() << " = " << shown.value(1).toString().toStdString();
    }
    EXPECT_EQ(results, 2) << "最大力 and 抗压强度";
}

// Code 120 with its low level below the curve start (0.7 kN; the curve starts at
// 1 kN) and a slow rate, so the unloadings reach it (0.3 kN early, three seconds of
// the cut rate) only under the curve start: each is reached and held, and the
// programme goes through its eight levels to the loading to failure instead of
// waiting while the machine unloads to the piston's end.
TEST_F(ModesE2e, Code120ReachesALowLevelBelowTheCurveStart)
{
    OpenGroup("混凝土弹性模量试验", 120, "E-120L");
    SetGroup("低定载荷(kN)", "0.7");
    SetGroup("高定载荷(kN)", "10");
    SetGroup("载荷速度(kN/s)", "1");
    SetGroup("对中定荷时间(s)", "1");
    SetGroup("预压定荷时间(s)", "1");
    PressStart();
    ASSERT_EQ(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
    ASSERT_TRUE(QTest::qWaitFor([] { return RunVals.CycleStep == 17; }, 90000))
        << "step " << RunVals.CycleStep << "; " << bench.sim.Command("status").toStdString();
    QTest::qWait(300);
    EXPECT_EQ(Frames().count(W(62, 0.7f)), 4);
    EXPECT_EQ(Frames().count(W(28, 134)), 8);
    // Held at the low level: once the prism carried load the machine never ran down
    // from it towards the bottom of its stroke.
    double touched = -1;
    for (const ServedSample& x : bench.LastServed().samples) {
        if (touched < 0 && x.load - bench.LoadZero() > 1)
            touched = x.posi;
        if (touched >= 0)
            ASSERT_GT(x.posi, touched - 0.1) << "at " << x.t << " s: " << x.load << " kN";
    }
    Child<QPushButton>(main, "Btn_stop")->click();
    EXPECT_EQ(RunState, 0);
}

// Codes 152 to 154: typing the loading time of a constant-load group sets its loading
// rate key by key, and typing the rate sets the time.
TEST_F(ModesE2e, ConstantLoadTimeAndRateFollowEachOtherWhileTyped)
{
    OpenGroup("定荷试验", 152, "K-152");
    QTableWidget* grid = SeriesGrid();
    ASSERT_EQ(GridValue(grid, "定荷总载荷(kN)"), "100");
    auto type = [&](const char* row, const char* text) {
        const int r = NamedRow(grid, QString::fromUtf8(row));
        grid->setCurrentCell(r, 2);
        grid->editItem(grid->item(r, 2));
        // The cell's editor sits right on the viewport (the pick list's text part is
        // inside its combo box).
        auto* editor = grid->viewport()->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromUtf8(text));
    };
    // Enter confirms the row as the operator would; the editor goes.
    auto confirm = [&] {
        if (auto* editor = grid->viewport()->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
            QTest::keyClick(editor, Qt::Key_Return);
        QTest::qWait(50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    type("定荷加载时间(s)", "25");
    EXPECT_EQ(GridValue(grid, "定荷加载速率"), "4.00"); // 100 kN in 25 s
    EXPECT_EQ(GetGridParam(&Workbench().seriesGrid, "定荷加载时间(s)"), "25");
    confirm();
    EXPECT_EQ(GridValue(grid, "定荷加载速率"), "4.00") << "kept by the save";
    type("定荷加载速率", "8");
    EXPECT_EQ(GridValue(grid, "定荷加载时间(s)"), "13"); // 12.5 s, whole seconds
}

// The service panel: Ctrl + right button on the user panel shows it; "保存" puts back
// the defaults of the empty or zero settings, stores them with the hold time and hides
// the panel.
TEST_F(ModesE2e, ServicePanelStoresTheCycleSettings)
{
    QTest::mousePress(main->Pnl_username, Qt::RightButton, Qt::ControlModifier);
    ASSERT_FALSE(main->Pnl_Params->isHidden());
    auto retype = [](QLineEdit* e, const char* text) {
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, QString::fromUtf8(text));
    };
    retype(main->Et_GDBFB, "0.95");
    retype(main->Et_DDBFB, "");
    retype(main->Et_JSYZ, "0");
    retype(main->Et_TickTime, "3000");
    main->BitBtn10->click();
    EXPECT_TRUE(main->Pnl_Params->isHidden());
    EXPECT_EQ(main->Et_DDBFB->text(), "2");
    EXPECT_EQ(main->Et_JSYZ->text(), "10");
    EXPECT_FLOAT_EQ(ModeVals.HoldLoadRatio, 0.95f);
    EXPECT_FLOAT_EQ(ModeVals.RateCutFactor, 10);
    const plat::IniFile setup(SetupIniPath());
    EXPECT_EQ(setup.readString("TXMLParam", "TXML_FA_DIS", ""), "0.95");
    EXPECT_EQ(setup.readString("TXMLParam", "TXML_F0_DIS", ""), "2");
    EXPECT_EQ(setup.readString("TXMLParam", "TXML_SPD_FENZI", ""), "10");
    EXPECT_EQ(setup.readString("TXMLParam", "TickTime", ""), "3000");
}

// Code 156 on a bolt (100 kN/mm once seated, the position counted from 2 kN): the
// displacement at 50 and at 100 kN, and the specimen closed at the second.
TEST_F(ModesE2e, Code156RecordsTheDisplacementAtItsMeasurementLoads)
{
    OpenGroup("测定位移试验", 156, "F-156");
    Workbench().steps[0].rate = "10";
    PressStart();
    ASSERT_EQ(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
    ASSERT_TRUE(bench.WaitIdle(60000));
    EXPECT_EQ(Status(), "2");
    // The positions served when the load first reached 50 and 100 kN, counted from
    // the one served when it first reached the position zero's load (WYQX).
    const std::vector<ServedSample> served = bench.LastServed().samples;
    auto at = [&](double kN) {
        for (const ServedSample& x : served)
            if (x.load - bench.LoadZero() >= kN)
                return x.posi;
        return -1.0;
    };
    const double from = at(RunParams.WYQX / 1000);
    for (auto [row, kN] : {std::pair{"试件1位移值1(mm)", 50.0}, std::pair{"试件1位移值2(mm)", 100.0}}) {
        const QString value = GridValue(SeriesGrid(), QString::fromUtf8(row));
        EXPECT_TRUE(RoundsTo(value, at(kN) - from, 0.01)) << row << " " << value.toStdString() << ", served "
                                                         << at(kN) << " from " << from;
    }
}

// A hold programme run at real speed (the program's clocks and the simulator's; the
// simulator closes the gap to the piece ten times faster until the load reaches
// `fastUntilKN`), the controller silent for `silentMs` from where the load reaches
// `silentAtKN`, the link polling every 100 ms. The run ends unfinished at the first sample after the silence, which
// lies past the load the type reads a value (or starts its hold) at, the hole told
// by that value, and nothing is stored as a result: the piece's status stays
// "started", the grid's `row` is as before, and the machine is stopped.
class CrossingHoleE2e : public ModesE2e {
protected:
    // The link's tick of a new installation: a silence of seconds is no lost link yet
    // (that takes 50 ticks).
    void SetUp() override
    {
        bench.beforeProgram = [](const QString& home) {
            plat::IniFile(home + "/SystemSet/setup.ini").writeString("LinkSet", "ms", "100");
        };
        ModesE2e::SetUp();
    }
    void RunSilentAcross(double fastUntilKN, double silentAtKN, int silentMs, const char* told, const char* row)
    {
        bench.Run()->SetTimeScale(1);
        bench.App().Timers()->SetTimeScale(1);
        const QString rowBefore = GridValue(SeriesGrid(), QString::fromUtf8(row));
        bench.prompt.ClearShown();
        PressStart();
        ASSERT_FALSE(sampleID.isEmpty()) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
        auto simKN = [&] { return SimLoadKN(bench.sim.Command("status")) - bench.LoadZero(); };
        ASSERT_TRUE(QTest::qWaitFor([&] { return simKN() >= fastUntilKN; }, 60000)) << bench.sim.Command("status").toStdString();
        ASSERT_TRUE(bench.sim.Command("timescale 1").startsWith("ok"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return simKN() >= silentAtKN; }, 60000)) << bench.sim.Command("status").toStdString();
        ASSERT_TRUE(bench.sim.Command(QStringLiteral("silence %1").arg(silentMs)).startsWith("ok"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !bench.prompt.ShownTexts().filter("采样中断").isEmpty(); }, 30000))
            << bench.prompt.ShownTexts().join('|').toStdString() << " " << bench.sim.Command("status").toStdString();
        const QString text = bench.prompt.ShownTexts().filter("采样中断").first();
        EXPECT_TRUE(text.startsWith(QStringLiteral("程序未能跟踪试验过程（%1处采样中断约").arg(QString::fromUtf8(told))))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("该试件未完成，没有试验结果。"))) << text.toStdString();
        EXPECT_EQ(Status(), "1");
        EXPECT_EQ(GridValue(SeriesGrid(), QString::fromUtf8(row)), rowBefore);
        QSqlQuery q = RunSql(TypeDb.Series, "select ParamName, ParamValue from sampleParam where sampleID = ?", {sampleID});
        while (q.next())
            if (q.value(0).toString() == QString::fromUtf8(told) || q.value(0).toString() == QStringLiteral("最大力"))
                EXPECT_FALSE(q.value(1).toDouble() > 0) << "stored " << q.value(0).toString().toStdString() << " "
                                                        << q.value(1).toString().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return bench.sim.Command("status").contains(" drive=idle "); }, 10000))
            << bench.sim.Command("status").toStdString();
    }
};

// Code 156 reads the bolt's position at the first sample at or past 50 kN: silent for
// 1.5 s from 45 kN at 10 kN/s, the first sample after lies near 60 kN.
TEST_F(CrossingHoleE2e, Code156SilentAcrossItsFirstMeasurementLoadHasNoResult)
{
    OpenGroup("测定位移试验", 156, "F-156h");
    Workbench().steps[0].rate = "10";
    ASSERT_NO_FATAL_FAILURE(RunSilentAcross(30, 45, 1500, "位移值1", "试件1位移值1(mm)"));
}

// A constant-load hold of 100 kN at 5 kN/s (the starter group): silent for 2 s from
// 94 kN, the load passes the set load unseen, and what the program would hold is
// some load past it. No hold, no result.
TEST_F(CrossingHoleE2e, Code152SilentAcrossItsSetLoadHasNoResult)
{
    OpenGroup("定荷试验", 152, "D-152h");
    ASSERT_EQ(GridValue(SeriesGrid(), "定荷总载荷(kN)"), "100");
    ASSERT_TRUE(bench.sim.Command("specimen creep").startsWith("ok"));
    ASSERT_NO_FATAL_FAILURE(RunSilentAcross(80, 94, 2000, "定荷总载荷", "试件1力值(kN)"));
}

namespace {

// A curve by hand: stress (MPa) over strain (%), the zero row of the stored curve
// first, as the program keeps it.
struct HandCurve {
    std::vector<double> stress, strain;
    int Size() const { return int(stress.size()); }
    // The first index of the largest stress.
    int Peak() const { return int(std::max_element(stress.begin(), stress.end()) - stress.begin()); }
    // Where the stress first reaches `value`: that point or the one before, the nearer
    // (a tie the earlier); 0 where it is never reached.
    int Near(double value) const
    {
        for (int i = 1; i < Size(); ++i)
            if (stress[size_t(i)] >= value)
                return value - stress[size_t(i - 1)] <= stress[size_t(i)] - value ? i - 1 : i;
        return 0;
    }
};

// The modulus line through the points nearest `line1` and `line2` per cent of the
// peak stress, and the first crossing of that line shifted by `offset` per cent with
// the curve, on the segment between the two points that bracket it (GB/T 7314: Rpc
// where the offset line meets the curve).
struct HandProof {
    bool determined = false;
    double modulus = 0;     // MPa
    double modulusBand = 0; // MPa: what the strains' single precision leaves open
    double rpc = 0;         // MPa
};
HandProof HandProofStrength(const HandCurve& c, double line1, double line2, double offset)
{
    HandProof h;
    const int peak = c.Peak();
    const int i1 = c.Near(c.stress[size_t(peak)] * line1 / 100), i2 = c.Near(c.stress[size_t(peak)] * line2 / 100);
    if (i1 <= 0 || i2 <= 0 || c.strain[size_t(i1)] == c.strain[size_t(i2)])
        return h;
    const double k = (c.stress[size_t(i2)] - c.stress[size_t(i1)]) / (c.strain[size_t(i2)] - c.strain[size_t(i1)]);
    if (k <= 0)
        return h;
    const int end = c.stress[size_t(i2)] > c.stress[size_t(i1)] ? i2 : i1;
    const double e0 = c.strain[size_t(end)] - c.stress[size_t(end)] / k;
    auto above = [&](int i) { return c.stress[size_t(i)] - k * (c.strain[size_t(i)] - e0 - offset); };
    for (int j = end + 1; j < peak; ++j)
        if (above(j - 1) > 0 && above(j) <= 0) {
            const double t = above(j - 1) / (above(j - 1) - above(j));
            h.determined = true;
            h.modulus = k * 100;
            // The strains are stored in single precision: the travel between the two
            // points is known to a few parts in ten million of the larger.
            const double e1 = c.strain[size_t(i1)], e2 = c.strain[size_t(i2)];
            h.modulusBand = std::fabs(h.modulus * 1e-6 * e2 / (e2 - e1));
            h.rpc = c.stress[size_t(j - 1)] + t * (c.stress[size_t(j)] - c.stress[size_t(j - 1)]);
            break;
        }
    return h;
}

// Metal compression held against GB/T 7314 by hand, from the loads xovsim served:
// the link polls every 100 ms of the simulated test, as at real speed, and every
// stored load must be a load served.
class MetalCompressionE2e : public ModesE2e {
protected:
    static constexpr double kArea = 78.54;

    void SetUp() override
    {
        bench.realSpeedSampling = true;
        ModesE2e::SetUp();
    }
    // The selected specimen pressed at `mmPerMin` in all three steps until it ends.
    void Press(const char* mmPerMin, const char* maxStrain = nullptr)
    {
        SetGridParam(&Workbench().prevGrid, "原始标距L0", "20");
        SetGridParam(&Workbench().prevGrid, "原始横截面积S0", "78.54");
        if (maxStrain)
            SetGridParam(&Workbench().prevGrid, "最大应变", maxStrain);
        for (CtrlStep& s : Workbench().steps)
            s.rate = QString::fromLatin1(mmPerMin);
        PressStart();
        ASSERT_EQ(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
        ASSERT_TRUE(bench.WaitIdle(120000)) << "phase " << RunState;
        ASSERT_EQ(Status(), "2");
        // The crushed piece off the platen before the next is put in.
        ReleaseLoad();
    }
    // The stored curve as the samples it was served from: stress from the served load
    // on 78.54 mm², every stored load checked to be a load served; the strain as
    // stored, the platen travel over 20 mm.
    HandCurve ServedCurve()
    {
        HandCurve c;
        const std::vector<DataPoint> pts = LoadDataPoints(TypeDb.Series, sampleID);
        std::vector<double> loads;
        for (const DataPoint& p : pts)
            if (p.DataNo > 0)
                loads.push_back(p.LoadValue);
        const std::vector<ServedSample> served = ServedOfStoredLoads(loads, bench.LastServed(), bench.LoadZero());
        EXPECT_EQ(served.size(), loads.size()) << "a stored load that was never served";
        if (served.size() != loads.size() || pts.empty() || pts[0].DataNo != 0)
            return c;
        c.stress.push_back(0);
        c.strain.push_back(0);
        endT = served.back().t;
        for (size_t i = 0; i < served.size(); ++i) {
            c.stress.push_back((served[i].load - bench.LoadZero()) * 1000 / kArea);
            c.strain.push_back(pts[i + 1].ExpdValue);
        }
        return c;
    }
    // The largest load served (kN, as the program reads it) up to the sample of the
    // last stored point: a piece that ends at its strain limit is served more while
    // the stop is on its way, which is no longer its test.
    double LargestServedToTheEnd() const
    {
        double top = 0;
        for (const ServedSample& x : bench.LastServed().samples)
            if (x.t <= endT)
                top = std::max(top, x.load - bench.LoadZero());
        return top;
    }
    QString Stored(const char* name) const { return Result(name); }
    double endT = 0; // model time of the sample of the last stored point
    static double StepOf(const QString& text)
    {
        const int dot = int(text.indexOf(QLatin1Char('.')));
        return dot < 0 ? 1 : std::pow(10.0, -(int(text.size()) - dot - 1));
    }
    void ExpectProofStrength(const HandCurve& c)
    {
        // The starter's modulus window, 20 % to 50 % of the peak; Rpc0.2.
        const HandProof h = HandProofStrength(c, 20, 50, 0.2);
        if (!h.determined) {
            EXPECT_EQ(Stored("规定非比例压缩强度"), "");
            return;
        }
        // The starter rounds the modulus to 100 MPa.
        EXPECT_TRUE(RoundsTo(Stored("压缩弹性模量"), h.modulus, 100, h.modulusBand))
            << Stored("压缩弹性模量").toStdString() << " MPa, by hand " << h.modulus << " ± " << h.modulusBand;
        EXPECT_TRUE(RoundsTo(Stored("规定非比例压缩强度"), h.rpc, StepOf(Stored("规定非比例压缩强度"))))
            << Stored("规定非比例压缩强度").toStdString() << " MPa, by hand " << h.rpc;
    }
};

} // namespace

// Grey cast iron at three platen rates: its stress rises to the peak without a fall
// or a plateau, so it has no compression yield (the four values are not determined),
// and Rpc0.2 is where the 0.2 % offset of the program's modulus line crosses the
// curve of the samples served, between the two that bracket it.
TEST_F(MetalCompressionE2e, CastIronHasNoYieldAndItsProofStrengthIsTheCrossing)
{
    OpenGroup("金属压缩试验(铸铁)", 151, "C-151");
    int determined = 0;
    for (const char* rate : {"1", "5", "20"}) {
        SCOPED_TRACE(testing::Message() << rate << " mm/min");
        Press(rate);
        EXPECT_EQ(bench.LastServed().kind, "castiron");
        for (const char* name : {"上屈服压缩力", "上压缩屈服强度", "下屈服压缩力", "下压缩屈服强度"})
            EXPECT_EQ(Stored(name), "") << name;
        const HandCurve c = ServedCurve();
        ASSERT_GT(c.Size(), 5);
        const double top = LargestServedToTheEnd();
        EXPECT_TRUE(RoundsTo(Stored("最大压缩力"), top, 0.01)) << Stored("最大压缩力").toStdString() << ", served " << top;
        EXPECT_TRUE(RoundsTo(Stored("最大抗压强度"), top * 1000 / kArea, StepOf(Stored("最大抗压强度"))))
            << Stored("最大抗压强度").toStdString();
        ExpectProofStrength(c);
        determined += HandProofStrength(c, 20, 50, 0.2).determined;
    }
    EXPECT_GE(determined, 2) << "the slower runs hold the elastic rise";
}

// Low-carbon steel keeps its yield: the upper compression yield is the highest load
// before the first fall (by 0.5 kN: far beyond the noise, within the drop of 1.2 kN),
// the lower the lowest after it until the load passes the upper again, both on the
// samples served; the maximum and Rpc0.2 by hand as for cast iron.
TEST_F(MetalCompressionE2e, LowCarbonSteelKeepsItsYieldAndProofStrength)
{
    OpenGroup("金属压缩试验(低碳钢)", 150, "S-150");
    Press("1", "3");
    EXPECT_EQ(bench.LastServed().kind, "metalc");
    const HandCurve c = ServedCurve();
    ASSERT_GT(c.Size(), 100);
    double upper = 0, lower = 1e300;
    bool fell = false;
    for (int i = 1; i < c.Size(); ++i) {
        const double s = c.stress[size_t(i)];
        if (!fell) {
            upper = std::max(upper, s);
            fell = s < upper - 0.5 * 1000 / kArea;
        }
        if (fell) {
            if (s > upper)
                break;
            lower = std::min(lower, s);
        }
    }
    ASSERT_TRUE(fell);
    const double top = LargestServedToTheEnd();
    EXPECT_TRUE(RoundsTo(Stored("最大压缩力"), top, 0.01)) << Stored("最大压缩力").toStdString() << ", served " << top;
    EXPECT_TRUE(RoundsTo(Stored("最大抗压强度"), top * 1000 / kArea, StepOf(Stored("最大抗压强度"))))
        << Stored("最大抗压强度").toStdString();
    EXPECT_TRUE(RoundsTo(Stored("上压缩屈服强度"), upper, StepOf(Stored("上压缩屈服强度"))))
        << Stored("上压缩屈服强度").toStdString() << ", by hand " << upper;
    EXPECT_TRUE(RoundsTo(Stored("上屈服压缩力"), upper * kArea / 1000, 0.01)) << Stored("上屈服压缩力").toStdString();
    EXPECT_TRUE(RoundsTo(Stored("下压缩屈服强度"), lower, StepOf(Stored("下压缩屈服强度"))))
        << Stored("下压缩屈服强度").toStdString() << ", by hand " << lower;
    EXPECT_TRUE(RoundsTo(Stored("下屈服压缩力"), lower * kArea / 1000, 0.01)) << Stored("下屈服压缩力").toStdString();
    ExpectProofStrength(c);
    EXPECT_TRUE(HandProofStrength(c, 20, 50, 0.2).determined);
}
