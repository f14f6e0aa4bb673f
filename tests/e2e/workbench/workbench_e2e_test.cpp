// The workbench through the real main window: Kalmora offscreen against xovsim, its
// buttons, tabs, tree and the test chooser found by name and pressed.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QSpinBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "e2e/steel_bench.h"
#include "main/app/ui/ut_main.h"
#include "main/core/datapoints.h"
#include "main/core/records.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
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

} // namespace
