// The workbench through the real main window: Kalmora offscreen against xovsim, its
// buttons, tabs, tree and the test chooser found by name and pressed.
#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QSpinBox>
#include <QTableView>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "e2e/served_samples.h"
#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/datapoints.h"
#include "main/core/records.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/records/query_page.h"
#include "main/records/ui/curve_chart.h"
#include "main/records/workbench.h"
#include "main/run/test_run.h"
#include "main/testtypes/ui/ut_newgroup.h"
#include "main/testtypes/ui/ut_slttest.h"

namespace {

const char* kRebarID = "AA0A87CA-AB7E-459A-BB50-53EA32DB8459";
const char* kConcreteID = "D6CE2BF7-1530-4852-B265-66D4A09C7BA4";

template <class W>
W* Find(TFrm_main* w, const char* name)
{
    W* found = w->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// "试验编号：<group>" with its specimens, or "" for an empty tree.
QString TreeText(QTreeWidget* tree)
{
    if (tree->topLevelItemCount() == 0)
        return QString();
    QTreeWidgetItem* root = tree->topLevelItem(0);
    return root->text(0) + QStringLiteral("/%1").arg(root->childCount());
}

// Presses `button` and fills in the new-group dialog it opens.
bool NewGroupFrom(QAbstractButton* button, const QString& series, int count)
{
    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TFrm_newgroup*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        opened = true;
        dlg->Et_series->setText(series);
        dlg->UpDown1->setValue(count);
        dlg->Btn_ok->click();
    });
    button->click();
    return opened;
}

// Opens the test chooser from the title row and presses the type's button.
bool ChooseType(TFrm_main* w, const QString& expID)
{
    w->Btn_sltType->click();
    auto* chooser = w->findChild<TFrm_slttest*>();
    if (!chooser || !chooser->isVisible())
        return false;
    for (int k = 1; k < 4; ++k)
        for (QToolButton* b : chooser->Buttons(k))
            if (b->toolTip() == expID) {
                b->click();
                return !chooser->isVisible();
            }
    return false;
}

int CurvePoints()
{
    size_t n = 0;
    for (int c = 1; c <= 4; ++c)
        n += Workbench().Chart(c).x.size();
    return int(n);
}

// ---------------------------------------------------------------- idle workbench

class WorkbenchE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
        w = bench.App().MainWindow();
    }

    SteelBench bench;
    TFrm_main* w = nullptr;
};

TEST_F(WorkbenchE2e, ChoosingATypeRebuildsTheWorkbenchAndBothButtonsMakeGroups)
{
    auto* tree = Find<QTreeWidget>(w, "TV_test");
    auto* add1 = Find<QPushButton>(w, "Btn_Exp_add1");
    auto* add = Find<QPushButton>(w, "Btn_Exp_add");
    auto* series = Find<QTableWidget>(w, "SG_Exp_series1");
    auto* tabs = Find<QTabWidget>(w, "PC_set");
    QWidget* ctrlTab = Find<QWidget>(w, "TS_Ctrl");
    ASSERT_TRUE(tree && add1 && add && series && tabs && ctrlTab);
    auto ctrlTabShown = [&] { return tabs->isTabVisible(tabs->indexOf(ctrlTab)); };

    ASSERT_TRUE(ChooseType(w, kRebarID));
    EXPECT_EQ(w->LB_Title->text(), QStringLiteral("钢筋原材试验"));
    // The group button above the tree opens the new-group dialog.
    ASSERT_TRUE(NewGroupFrom(add1, "E-7", 2));
    EXPECT_EQ(TreeText(tree), QStringLiteral("试验编号：E-7/2"));
    EXPECT_EQ(CurSeries.SeriesName, "E-7");
    EXPECT_GT(series->rowCount(), 1);

    // Another type: its (empty) group, grids and tabs replace the rebar group's.
    ASSERT_TRUE(ChooseType(w, kConcreteID));
    EXPECT_EQ(CurExpType.TypeSign1, 61);
    EXPECT_EQ(w->LB_Title->text(), QStringLiteral("普通混凝土抗压"));
    EXPECT_EQ(TreeText(tree), QString());
    EXPECT_TRUE(CurSeries.SeriesID.isEmpty());
    EXPECT_LE(series->rowCount(), 1);
    EXPECT_FALSE(ctrlTabShown());
    ASSERT_TRUE(NewGroupFrom(add, "C-1", 3));
    EXPECT_EQ(TreeText(tree), QStringLiteral("试验编号：C-1/3"));

    // Back to the rebar type: its last group and its control-step page again.
    ASSERT_TRUE(ChooseType(w, kRebarID));
    EXPECT_EQ(TreeText(tree), QStringLiteral("试验编号：E-7/2"));
    EXPECT_EQ(CurSeries.SeriesName, "E-7");
    EXPECT_EQ(Workbench().selectedNode, 1);
    EXPECT_GT(series->rowCount(), 1);
    EXPECT_TRUE(ctrlTabShown());
    EXPECT_TRUE(bench.prompt.Shown().empty()) << bench.prompt.Last()->text.toStdString();

    // Idle, the pages change freely and the workbench comes back with its group.
    QTabBar* bar = w->PC_main->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(w->PC_main->indexOf(w->TS_query)).center());
    EXPECT_EQ(w->PC_main->currentWidget(), w->TS_query);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(w->PC_main->indexOf(w->TS_test)).center());
    EXPECT_EQ(w->PC_main->currentWidget(), w->TS_test);
    EXPECT_EQ(TreeText(tree), QStringLiteral("试验编号：E-7/2"));
    Find<QPushButton>(w, "Btn_Exp_report")->click();
    EXPECT_EQ(w->PC_main->currentWidget(), w->TS_query);
    w->PC_main->setCurrentWidget(w->TS_test);

    // The next start of the program shows the current type's last group at once.
    bench.app->Shutdown();
    bench.app = std::make_unique<KalmoraApp>(TestAppOptions(bench.Home(), &bench.keyring));
    ASSERT_TRUE(bench.app->Start());
    w = bench.app->MainWindow();
    tree = Find<QTreeWidget>(w, "TV_test");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(w->LB_Title->text(), QStringLiteral("钢筋原材试验"));
    EXPECT_EQ(TreeText(tree), QStringLiteral("试验编号：E-7/2"));
    EXPECT_EQ(CurSeries.SeriesName, "E-7");
}

TEST_F(WorkbenchE2e, ActivatingTheWindowLaysOutTheRunControlsAgain)
{
    auto* hold = Find<QPushButton>(w, "Btn_Exp_DH");
    ASSERT_NE(hold, nullptr);
    hold->hide();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    EXPECT_FALSE(hold->isHidden());
    EXPECT_TRUE(hold->isEnabled());
}

// ---------------------------------------------------------------- during a run

// The rebar type with a new group of two specimens, specimen 1 selected.
using RunningWorkbenchE2e = SteelGroupTest;

TEST_F(RunningWorkbenchE2e, ARunningSpecimenKeepsItsPageTreeAndSpecimen)
{
    TFrm_main* w = bench.App().MainWindow();
    TestRun* run = bench.Run();
    ASSERT_NE(run, nullptr);
    auto* tree = Find<QTreeWidget>(w, "TV_test");
    auto* start = Find<QPushButton>(w, "Btn_start1");
    ASSERT_TRUE(tree && start);
    PhaseLog phases;
    run->SetSink(&phases);

    start->click();
    ASSERT_EQ(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
    const QString sampleID = CurSeries.SampleID;
    ASSERT_FALSE(sampleID.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([] { return CurvePoints() > 10; }, 30000)) << "phase " << RunState;
    EXPECT_FALSE(tree->isEnabled());
    for (const char* name : {"CB_one", "Et_one", "GB_Ctrl1", "CB_Exp_Extn"})
        EXPECT_FALSE(Find<QWidget>(w, name)->isEnabled()) << name;

    // The other pages refuse with their messages; the workbench stays in front.
    bench.prompt.ClearShown();
    QTabBar* bar = w->PC_main->tabBar();
    const struct {
        QWidget* page;
        const char* message;
    } pages[] = {{w->TS_testmag, "试验中不能进行试验管理，请先停止试验。"}, {w->TS_query, "试验中不能查询报表，请先停止试验。"}};
    for (const auto& p : pages) {
        bench.prompt.ClearShown();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(w->PC_main->indexOf(p.page)).center());
        EXPECT_EQ(w->PC_main->currentWidget(), w->TS_test);
        ASSERT_NE(bench.prompt.Last(), nullptr);
        EXPECT_EQ(bench.prompt.Last()->text, QString::fromUtf8(p.message));
    }
    // Switching by keys is refused as well.
    bench.prompt.ClearShown();
    QTest::keyClick(w->PC_main, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(w->PC_main->currentWidget(), w->TS_test);
    ASSERT_NE(bench.prompt.Last(), nullptr);
    EXPECT_EQ(bench.prompt.Last()->text, QStringLiteral("试验中不能进行试验管理，请先停止试验。"));

    // A click on specimen 2 changes nothing of the running specimen 1.
    QTreeWidgetItem* two = tree->topLevelItem(0)->child(1);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(two).center());
    TV_testClick();
    EXPECT_EQ(CurSeries.SampleID, sampleID);
    EXPECT_EQ(Workbench().selectedNode, 1);

    // Showing the workbench again or activating the window resets nothing either.
    const int before = CurvePoints();
    const int phase = RunState;
    w->Services().WorkbenchShow();
    w->FormActivate();
    EXPECT_GE(RunState, phase);
    EXPECT_GE(CurvePoints(), before);
    EXPECT_FALSE(Find<QPushButton>(w, "Btn_Exp_up")->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return CurvePoints() > before + 5; }, 20000));

    // The bar breaks and specimen 1 is finished under its own ID; specimen 2 is next.
    ASSERT_TRUE(bench.WaitIdle(60000)) << "phase " << RunState;
    EXPECT_EQ(phases.Highest(), 6);
    EXPECT_EQ(phases.phases.back(), 0);
    QSqlQuery q = RunSql(TypeDb.ExpsList, "select status, sampleNo from sampleInfo where SampleID = ?", {sampleID});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_EQ(q.value(1).toString().trimmed(), "1");
    EXPECT_GT(LoadDataPoints(TypeDb.Series, sampleID).size(), 20u);
    EXPECT_TRUE(tree->isEnabled());
    EXPECT_EQ(Workbench().selectedNode, 2);
    run->SetSink(nullptr);
}

// ---------------------------------------------------------------- a group taken up again

QString Again(int n)
{
    return QStringLiteral("试件序号【%1】已经采集过，如果再次采集，则原试验数据将丢失，请确认是否要继续采集？").arg(n);
}

// The operator's click on specimen `n` of the tree.
void ClickSpecimen(QTreeWidget* tree, int n)
{
    QTreeWidgetItem* item = tree->topLevelItem(0)->child(n - 1);
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// Presses start on the selected specimen, prepared as the bench prepares one, and
// waits for the end of the bar; false with the message shown when it did not start.
bool RunSelected(SteelBench& bench, QPushButton* start, QString& error)
{
    bench.SetSpecimen();
    start->click();
    if (RunState != 1) {
        error = bench.prompt.Last() ? bench.prompt.Last()->text : QStringLiteral("phase %1").arg(RunState);
        return false;
    }
    if (!bench.WaitIdle(60000)) {
        error = QStringLiteral("no end, phase %1").arg(RunState);
        return false;
    }
    return true;
}

TEST(WorkbenchResumeE2e, TheProgramStartedAgainSelectsTheFirstSpecimenWithoutAResult)
{
    SteelBench bench;
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
    ASSERT_TRUE(bench.NewRebarGroup("R-1", 3, error)) << error.toStdString();
    ASSERT_EQ(RunSpecimens(bench, 1, [](int) { return QString(); }).size(), 1);
    ASSERT_TRUE(bench.Restart(error)) << error.toStdString();
    TFrm_main* w = bench.App().MainWindow();
    auto* tree = Find<QTreeWidget>(w, "TV_test");
    auto* start = Find<QPushButton>(w, "Btn_start1");
    ASSERT_TRUE(tree && start);
    EXPECT_EQ(Workbench().SelectedSpecimen(), 2);
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0).toStdString(), "试件2");

    // The operator's own choice stays: specimen 1 again asks first, and Cancel runs nothing.
    ClickSpecimen(tree, 1);
    EXPECT_EQ(Workbench().SelectedSpecimen(), 1);
    bench.SetSpecimen();
    bench.prompt.AnswerBox(2);
    start->click();
    EXPECT_EQ(RunState, 0);
    EXPECT_TRUE(bench.prompt.ShownTexts().contains(Again(1))) << bench.prompt.ShownTexts().join('|').toStdString();
    EXPECT_EQ(StoredRunMarks(TypeDb.ExpsList, CurSeries.SeriesID), "1:2");

    // Specimen 2 runs without a question.
    ClickSpecimen(tree, 2);
    bench.prompt.ClearShown();
    ASSERT_TRUE(RunSelected(bench, start, error)) << error.toStdString();
    EXPECT_FALSE(bench.prompt.ShownTexts().contains(Again(2)));
    EXPECT_EQ(StoredRunMarks(TypeDb.ExpsList, CurSeries.SeriesID), "1:2 2:2");
    EXPECT_EQ(Workbench().SelectedSpecimen(), 3);
}

// The operator hides a pre-test parameter after a run and looks at that run again: the
// run's values go back into the test type's own row of the parameter, and the next
// run has the parameter once.
TEST_F(RunningWorkbenchE2e, AParameterHiddenAfterARunIsStoredOnceForTheNextRun)
{
    TFrm_main* w = bench.App().MainWindow();
    auto* tree = Find<QTreeWidget>(w, "TV_test");
    auto* start = Find<QPushButton>(w, "Btn_start1");
    ASSERT_TRUE(tree && start);
    ASSERT_EQ(RunSpecimens(bench, 1, [](int) { return QString(); }).size(), 1);

    const QString name = QStringLiteral("规定总延伸率");
    ModalAnswers answers;
    answers.Start();
    answers.On(QStringLiteral("TFrm_SetShowParam"), [&](QWidget* d) {
        auto* list = Child<QListWidget>(d, "LV_param");
        const QList<QListWidgetItem*> found = list ? list->findItems(name, Qt::MatchExactly) : QList<QListWidgetItem*>();
        if (found.size() == 1)
            found[0]->setCheckState(Qt::Unchecked);
        Child<QPushButton>(d, "Btn_save")->click();
    });
    Find<QPushButton>(w, "Btn_Exp_SetParam")->click();
    auto typeRows = [&] {
        QSqlQuery q = RunSql(TypeDb.ExpParam,
                             "select ShowSign from Exp_Std_Params where ParamType = '用户参数' and ParamName = ?", {name});
        QStringList signs;
        while (q.next())
            signs << q.value(0).toString();
        return signs.join(' ').toStdString();
    };
    // The type keeps one row of the parameter, hidden, also once the run is shown again.
    EXPECT_EQ(typeRows(), "-1");
    ClickSpecimen(tree, 1);
    EXPECT_EQ(typeRows(), "-1");
    ClickSpecimen(tree, 2);
    QString error;
    ASSERT_TRUE(RunSelected(bench, start, error)) << error.toStdString();
    const std::vector<StoredRun> runs = StoredRuns(TypeDb.ExpsList, CurSeries.SeriesID);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(StoredSampleParam(runs[1].id, QStringLiteral("用户参数"), name).toStdString(), "0.5");
    EXPECT_EQ(TwiceStoredParams(TypeDb.Series), "");
}

// ---------------------------------------------------------------- the size typed for a group

// The value of the row `name` of a parameter grid of the page as a number (NaN when the
// row is missing or holds no number).
double GridNumber(QTableWidget* grid, const QString& name)
{
    bool ok = false;
    const double v = NamedValue(grid, name).toDouble(&ok);
    return ok ? v : std::nan("");
}

// Groups of a type whose new-group dialog takes the bar's diameter, one after the other
// with another diameter: each group's specimens have the diameter typed for it and the
// area π·d²/4 of that diameter, also when the operator corrected the group before in
// its pre-test grid. A bar of the second rebar group is pulled, its strength worked
// over its own area (GB/T 228.1, steps of 5 MPa). Before, every group after the first
// took the diameter the grid still showed of the group before: a Φ16 group had Φ25
// specimens of 490.87 mm², and its strengths were 2.44 times too low.
TEST_F(WorkbenchE2e, EachNewGroupKeepsTheDiameterTypedInItsDialog)
{
    bench.Run()->SetTimeScale(SteelBench::kScale);
    ModalAnswers answers;
    answers.Start();
    QString number, diameter;
    AnswerNewGroupsWith(answers, [&] { return NewGroupInput{number, 1, QStringLiteral("圆形"), diameter}; });
    auto* add = Find<QPushButton>(w, "Btn_Exp_add1");
    auto* prev = Find<QTableWidget>(w, "SG_Exp_Prev");
    auto* tabs = Find<QTabWidget>(w, "PC_set");
    ASSERT_TRUE(add && prev && tabs);
    const struct {
        const char* expID;
        const char* area;        // the area row of the type
        const char* first;       // the diameter of the first group, mm
        const char* corrected;   // the first group's diameter typed into its pre-test grid ("" for none)
        const char* second;      // the diameter of the second group, mm
    } cases[] = {
        {kRebarID, "原始横截面积", "25", "", "16"},
        // Low-carbon steel compression: the first group's Φ10 corrected to Φ11 in its grid.
        {"2050234F-42A4-55D4-B38A-761154B7C91F", "原始横截面积S0", "10", "11", "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expID);
        ASSERT_TRUE(ChooseType(w, QString::fromLatin1(c.expID)));
        const QString area = QString::fromUtf8(c.area);
        for (const char* d : {c.first, c.second}) {
            number = QStringLiteral("D-%1-%2").arg(CurExpType.TypeSign1).arg(QString::fromLatin1(d));
            diameter = QString::fromLatin1(d);
            add->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return CurSeries.SeriesName == number; }, 5000)) << number.toStdString();
            const double dia = diameter.toDouble();
            EXPECT_EQ(GridNumber(prev, QStringLiteral("直径")), dia) << number.toStdString();
            EXPECT_NEAR(GridNumber(prev, area), M_PI * dia * dia / 4, 0.005) << number.toStdString();
            if (d == c.first && *c.corrected) {
                // The operator corrects the diameter of the group in its grid (Enter).
                tabs->setCurrentWidget(prev);
                ASSERT_TRUE(TypeIntoValueCell(w, prev, QStringLiteral("直径"), QString::fromLatin1(c.corrected)));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                // The editor hands its text over on the next turn of the event loop, then
                // the row is stored and the grid shown again.
                const double corrected = QString::fromLatin1(c.corrected).toDouble();
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] { return GridNumber(prev, QStringLiteral("直径")) == corrected && !Workbench().PrevParamEdited; },
                    5000));
                EXPECT_NEAR(GridNumber(prev, area), M_PI * corrected * corrected / 4, 0.005);
            }
        }
    }

    // A bar of the second rebar group (Φ16) pulled to its break.
    ASSERT_TRUE(ChooseType(w, QString::fromLatin1(kRebarID)));
    ASSERT_EQ(CurSeries.SeriesName, QStringLiteral("D-1-16"));
    auto* start = Find<QPushButton>(w, "Btn_start1");
    ASSERT_NE(start, nullptr);
    start->click();
    ASSERT_EQ(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
    ASSERT_TRUE(bench.WaitIdle(90000)) << "phase " << RunState;
    const std::vector<StoredRun> runs = StoredRuns(TypeDb.ExpsList, CurSeries.SeriesID);
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].status, 2);
    const QString id = runs[0].id;
    const double byHand = M_PI * 16 * 16 / 4;
    EXPECT_EQ(StoredSampleParam(id, QStringLiteral("用户参数"), QStringLiteral("直径")).toDouble(), 16);
    EXPECT_NEAR(StoredSampleParam(id, QStringLiteral("用户参数"), QStringLiteral("原始横截面积")).toDouble(), byHand,
                0.005);
    double peak = 0;
    for (const DataPoint& p : LoadDataPoints(TypeDb.Series, id))
        peak = std::max(peak, double(p.LoadValue));
    ASSERT_GT(peak, 100000);
    const QString rm = StoredSampleParam(id, QStringLiteral("结果参数"), QStringLiteral("抗拉强度"));
    EXPECT_TRUE(RoundsTo(rm, peak / byHand, 5)) << rm.toStdString() << " MPa, by hand " << peak / byHand;
}

// ---------------------------------------------------------------- a specimen ended unfinished

// The tree's specimen images as the operator sees them: "●" for a filled disc, "○"
// for an empty ring.
std::string Dots(QTreeWidget* tree)
{
    QString out;
    QTreeWidgetItem* root = tree->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i) {
        const QImage image = root->child(i)->icon(0).pixmap(12, 12).toImage();
        out += qAlpha(image.pixel(6, 6)) > 200 ? QStringLiteral("●") : QStringLiteral("○");
    }
    return out.toStdString();
}

// The labels of the marks the query page's charts draw, each chart brought forward.
QStringList QueryChartMarks(TFrm_main* w)
{
    QStringList out;
    auto* tabs = Find<QTabWidget>(w, "PC_Rep");
    for (int c = 1; tabs && c <= 4; ++c) {
        tabs->setCurrentIndex(c - 1);
        auto* chart = Find<CurveChart>(w, QStringLiteral("CT_Rp%1").arg(c).toLatin1().constData());
        for (int i = 0; chart && i < chart->itemCount(); ++i)
            if (auto* label = qobject_cast<QCPItemText*>(chart->item(i)))
                out << label->text();
    }
    return out;
}

// Two cubes of a C30 group on the main window: cube 1 runs to its break, cube 2 is
// stopped under load by a stop another client writes to the controller. Cube 2 keeps an
// empty ring in the tree right after, after a switch to the query page and back, and
// after the group is opened again through the new-group dialog, beside cube 1's filled
// disc (before, a page switch or a reopened group drew it filled, as any run row
// counted). The query page shows cube 1's curve marked with its maximum force and cube
// 2's curve, listed 未完成, with no mark (before, the highest load it reached was marked
// "Fm"). The simulator closes the gap to each cube five times faster than the program
// runs, as no result is judged here.
TEST(WorkbenchUnfinishedE2e, AStoppedCubeLooksUnfinishedInTheTreeAndOnTheQueryPage)
{
    SteelBench bench;
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error, QStringLiteral("auto"))) << error.toStdString();
    bench.Run()->SetTimeScale(SteelBench::kScale);
    TFrm_main* w = bench.App().MainWindow();
    auto* tree = Find<QTreeWidget>(w, "TV_test");
    auto* start = Find<QPushButton>(w, "Btn_start1");
    ASSERT_TRUE(tree && start);
    ModalAnswers answers;
    answers.Start();
    QString group = QStringLiteral("U-1");
    AnswerNewGroups(answers, [&] { return std::pair{group, 2}; });
    ASSERT_TRUE(ChooseTestType(w, QStringLiteral("普通混凝土抗压")));
    Find<QPushButton>(w, "Btn_Exp_add")->click();
    ASSERT_EQ(CurSeries.SeriesName, group);
    const QString seriesID = CurSeries.SeriesID;

    auto load = [&] { return SimLoadKN(bench.sim.Command(QStringLiteral("status"))); };
    auto simScale = [&](double f) {
        return bench.sim.Command(QStringLiteral("timescale %1").arg(f)).startsWith(QLatin1String("ok"));
    };
    // The cube's start with `rate` kN/s on every step; back at the bench's scale once
    // the piston touches it.
    auto startCube = [&](const char* rate) {
        for (const char* step : {"Et_one", "Et_two", "Et_three"}) {
            auto* edit = Find<QLineEdit>(w, step);
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(rate));
        }
        ASSERT_TRUE(simScale(5 * SteelBench::kScale));
        start->click();
        ASSERT_EQ(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
        ASSERT_TRUE(QTest::qWaitFor([&] { return load() >= 2; }, 60000)) << "the piston did not reach the cube";
        ASSERT_TRUE(simScale(SteelBench::kScale));
    };
    ASSERT_NO_FATAL_FAILURE(startCube("50"));
    ASSERT_TRUE(bench.WaitIdle(60000)) << "phase " << RunState;
    // Cube 2 slowly, so that the stop comes long before its break (near 675 kN).
    ASSERT_NO_FATAL_FAILURE(startCube("5"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return load() >= 100; }, 60000));
    bench.prompt.ClearShown();
    ASSERT_TRUE(bench.sim.Command(QStringLiteral("set 28 121")).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(QTest::qWaitFor([] { return RunState == 0; }, 20000)) << "the run goes on";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !bench.prompt.ShownTexts().filter(QStringLiteral("该试件未完成，没有试验结果")).isEmpty(); }, 20000))
        << bench.prompt.ShownTexts().join('|').toStdString();
    ASSERT_EQ(StoredRunMarks(TypeDb.ExpsList, seriesID), "1:2 2:1");

    EXPECT_EQ(Dots(tree), "●○") << "right after the stop";
    QTabBar* bar = w->PC_main->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(w->PC_main->indexOf(w->TS_query)).center());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(w->PC_main->indexOf(w->TS_test)).center());
    ASSERT_EQ(w->PC_main->currentWidget(), w->TS_test);
    EXPECT_EQ(Dots(tree), "●○") << "after a page switch";
    EXPECT_EQ(Workbench().SelectedSpecimen(), 2) << "the next specimen is the one without a result";
    group = QStringLiteral("U-2");
    Find<QPushButton>(w, "Btn_Exp_add")->click();
    ASSERT_EQ(CurSeries.SeriesName, group);
    EXPECT_EQ(Dots(tree), "○○");
    group = QStringLiteral("U-1");
    bench.prompt.AnswerBox(6); // "试验编号【U-1】已经存在，是否要读取？"
    Find<QPushButton>(w, "Btn_Exp_add")->click();
    ASSERT_EQ(CurSeries.SeriesID, seriesID);
    EXPECT_EQ(Dots(tree), "●○") << "after the group was opened again";
    EXPECT_EQ(Workbench().SelectedSpecimen(), 2);

    // The query page: the group unfolded, each cube's curve with its marks.
    Find<QPushButton>(w, "Btn_Exp_report")->click();
    ASSERT_EQ(w->PC_main->currentWidget(), w->TS_query);
    auto* list = Find<QTableView>(w, "SG_Rep_Info");
    int row = -1;
    for (size_t i = 0; i < Query().rows.size(); ++i)
        if (Query().rows[i].group && Query().rows[i].seriesID == seriesID)
            row = int(i);
    ASSERT_GE(row, 0);
    auto click = [&](int r, int col) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(r, col)).center());
    };
    if (!Query().rows[size_t(row)].unfolded)
        click(row, 0);
    ASSERT_TRUE(Query().rows[size_t(row)].unfolded);
    EXPECT_NE(list->model()->index(row + 1, 5).data().toString(), QStringLiteral("未完成"));
    EXPECT_EQ(list->model()->index(row + 2, 5).data().toString(), QStringLiteral("未完成"));
    Find<QTabWidget>(w, "PG_Rep")->setCurrentWidget(Find<QWidget>(w, "TS_Rep_Chart"));
    for (int n = 1; n <= 2; ++n) {
        click(row + n, 1);
        ASSERT_EQ(SltSeries.sampleNo, QString::number(n));
        EXPECT_GT(Query().charts[0].x.size(), 10u) << "cube " << n << "'s curve";
        const QStringList marks = QueryChartMarks(w);
        if (n == 1)
            EXPECT_TRUE(marks.contains(QStringLiteral("Fm"))) << marks.join(' ').toStdString();
        else
            EXPECT_EQ(marks.join(' ').toStdString(), "") << "marks on the curve of a cube that did not break";
    }
}

} // namespace
