// The operator's road through the real main window, as one person walks it: logged
// in, a new group from the button above the tree, start, the live values moving, the
// other pages and closing refused or asked while the bar is pulled, the break, and
// the results in the post-test grid. Kalmora runs offscreen against xovsim.
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/state.h"
#include "main/core/workbench_model.h"
#include "main/core/ui/pnl_uiframe.h"
#include "main/run/test_run.h"
#include "platform/ini.h"
#include "support/scoped_env.h"

namespace {

// The value of the named row of a parameter grid (name in column 1, value in 2).
QString GridValue(QTableWidget* grid, const QString& name)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 1) && grid->item(r, 1)->text().trimmed() == name)
            return grid->item(r, 2) ? grid->item(r, 2)->text().trimmed() : QString();
    return QStringLiteral("<no row>");
}

TEST(OperatorRoadE2e, ARebarSpecimenFromLoginToItsResults)
{
    SteelBench bench;
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
    TFrm_main* w = bench.App().MainWindow();
    ASSERT_EQ(CurExpType.TypeSign1, 1) << "the starter rebar type is open after the login";
    bench.Run()->SetTimeScale(SteelBench::kScale);

    ModalAnswers answers;
    answers.Start();
    answers.On(QStringLiteral("Frm_newgroup"), [](QWidget* dlg) {
        Child<QLineEdit>(dlg, "Et_series")->setText(QStringLiteral("ROAD-1"));
        Child<QSpinBox>(dlg, "UpDown1")->setValue(1);
        Child<QPushButton>(dlg, "Btn_ok")->click();
    });

    // A group from the button above the specimen tree: the tree shows it.
    Child<QPushButton>(w, "Btn_Exp_add1")->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return CurSeries.SeriesName == QStringLiteral("ROAD-1"); }, 5000));
    auto* tree = Child<QTreeWidget>(w, "TV_test");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_TRUE(tree->topLevelItem(0)->text(0).contains(QStringLiteral("ROAD-1")));
    // The group's load rate reaches the load-controlled step only; the displacement
    // steps keep their mm/min.
    EXPECT_EQ(Workbench().steps[0].rate.toDouble(), 1.88);
    ASSERT_EQ(Workbench().steps[2].mode, StepDisplacement);
    EXPECT_EQ(Workbench().steps[2].rate.toDouble(), 25);
    bench.SetSpecimen();

    // Start from the tool bar.
    auto* start = Child<QPushButton>(w, "Btn_start1");
    ASSERT_TRUE(start->isEnabled());
    start->click();
    ASSERT_GE(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
    EXPECT_FALSE(start->isEnabled());
    EXPECT_FALSE(tree->isEnabled());

    // The live load in the first value frame rises, on screen.
    ASSERT_FALSE(w->UIFrames().empty());
    TUIFrame* load = w->UIFrames().front();
    ASSERT_NE(load, nullptr);
    EXPECT_TRUE(load->isVisible());
    const QString before = load->DataText();
    EXPECT_TRUE(QTest::qWaitFor([&] { return load->DataText().toDouble() > before.toDouble() + 1; }, 10000))
        << "frame stayed at " << load->DataText().toStdString();

    // The query page is refused while the bar is pulled; the workbench stays.
    bench.prompt.ClearShown();
    w->PC_main->setCurrentWidget(w->TS_query);
    EXPECT_EQ(w->PC_main->currentWidget(), w->TS_test);
    EXPECT_TRUE(bench.prompt.ShownTexts().contains(QStringLiteral("试验中不能查询报表，请先停止试验。")))
        << bench.prompt.ShownTexts().join('|').toStdString();

    // Closing asks; No keeps the program and the run going.
    bench.prompt.AnswerBox(7);
    w->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(bench.prompt.ShownTexts().contains(QStringLiteral("试验进行中，是否确定要退出系统？")));
    EXPECT_GE(RunState, 1);

    // The break ends the specimen; its results stand in the post-test grid.
    ASSERT_TRUE(bench.WaitIdle(90000)) << "phase " << RunState;
    auto* results = Child<QTableWidget>(w, "SG_Exp_Last");
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return GridValue(results, QStringLiteral("抗拉强度")).toDouble() > 300; }, 5000))
        << "Rm " << GridValue(results, QStringLiteral("抗拉强度")).toStdString();
    EXPECT_GT(GridValue(results, QStringLiteral("下屈服强度")).toDouble(), 300);
    EXPECT_TRUE(start->isEnabled());
    bench.Stop();
}

// The README's walk-through at the pace it offers: the program told KALMORA_TIME_SCALE=10
// reads it itself, the simulator runs at --time-scale 10, and the link polls every
// 100 ms of the computer's time as a new installation's does (a reply per ten of the
// run's sampling ticks). A sound run is no gap of the controller's data: the status
// row never says so, neither while the bar is pulled to its break nor on the idle
// workbench after it, and the function log has nothing of it. The run's function log
// begins with the pace it ran at.
TEST(OperatorRoadE2e, ARebarAtTheReadmesPaceShowsNoGapOnTheStatusRow)
{
    const ScopedEnv pace("KALMORA_TIME_SCALE", "10");
    SteelBench bench;
    bench.beforeProgram = [](const QString& home) {
        plat::IniFile(home + QStringLiteral("/SystemSet/setup.ini"))
            .writeString(QStringLiteral("LinkSet"), QStringLiteral("ms"), QStringLiteral("100"));
    };
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error, QStringLiteral("steel"), 10)) << error.toStdString();
    ASSERT_EQ(bench.Run()->TimeScale(), 10) << "the program keeps the pace it was told";
    TFrm_main* w = bench.App().MainWindow();
    ASSERT_EQ(CurExpType.TypeSign1, 1);

    ModalAnswers answers;
    answers.Start();
    answers.On(QStringLiteral("Frm_newgroup"), [](QWidget* dlg) {
        Child<QLineEdit>(dlg, "Et_series")->setText(QStringLiteral("PACE-1"));
        Child<QSpinBox>(dlg, "UpDown1")->setValue(1);
        Child<QPushButton>(dlg, "Btn_ok")->click();
    });
    Child<QPushButton>(w, "Btn_Exp_add1")->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return CurSeries.SeriesName == QStringLiteral("PACE-1"); }, 5000));
    bench.SetSpecimen();

    auto* row = Child<QLabel>(w, "Pnl_TestState");
    ASSERT_NE(row, nullptr);
    QStringList gaps; // each note once, as the row showed it first
    QSet<QString> rows;
    auto read = [&] {
        const QString text = row->text();
        rows.insert(text);
        const qsizetype at = text.indexOf(QStringLiteral("控制器"));
        if (at >= 0 && (text.contains(QStringLiteral("控制器数据中断")) || text.contains(QStringLiteral("控制器无数据")))
            && !gaps.contains(text.mid(at)))
            gaps << text.mid(at);
    };
    auto* start = Child<QPushButton>(w, "Btn_start1");
    start->click();
    ASSERT_GE(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            read();
            return RunState == 0;
        },
        180000))
        << "phase " << RunState;
    EXPECT_GT(rows.size(), 10) << "the row followed the load";
    auto* results = Child<QTableWidget>(w, "SG_Exp_Last");
    EXPECT_TRUE(QTest::qWaitFor([&] { return GridValue(results, QStringLiteral("抗拉强度")).toDouble() > 300; }, 5000))
        << "the bar was not pulled to its break: Rm " << GridValue(results, QStringLiteral("抗拉强度")).toStdString();
    // The idle workbench: the display's ticks go on writing the row.
    QElapsedTimer idle;
    idle.start();
    QTest::qWaitFor(
        [&] {
            read();
            return idle.elapsed() > 2000;
        },
        5000);
    EXPECT_TRUE(gaps.isEmpty()) << gaps.join(QStringLiteral(" | ")).toStdString();
    const QString log = w->MM_func->toPlainText();
    EXPECT_FALSE(log.contains(QStringLiteral("控制器数据中断")) || log.contains(QStringLiteral("控制器无数据")))
        << log.toStdString();
    EXPECT_TRUE(log.startsWith(QStringLiteral("时间倍率×10（环境变量 KALMORA_TIME_SCALE=10："))) << log.toStdString();
    EXPECT_TRUE(start->isEnabled());
    bench.Stop();
}

} // namespace
