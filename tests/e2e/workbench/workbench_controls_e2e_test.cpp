// The workbench page of Kalmora, offscreen against xovsim, found by the object names
// of its controls: what an operator sets there reaches the test type, the start and
// the stored group, and what a run does shows on it.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/dm_timers.h"
#include "main/core/exptype.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/records/ui/curve_chart.h"
#include "main/records/ui/workbench_page.h"
#include "main/run/run_values.h"
#include "main/run/test_run.h"
#include "main/testtypes/run_params.h"
#include "main/testtypes/type_config.h"
#include "main/testtypes/ui/ut_newgroup.h"
#include "platform/ini.h"

namespace {

const char* kConcreteID = "D6CE2BF7-1530-4852-B265-66D4A09C7BA4";

template <typename T>
T* Find(QWidget* root, const char* name)
{
    T* w = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Row (0-based) of a parameter in a page grid; -1 when it has none.
int GridRow(QTableWidget* t, const QString& name)
{
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 1) && t->item(r, 1)->text().trimmed() == name)
            return r;
    return -1;
}

QString GridValue(QTableWidget* t, const QString& name)
{
    const int r = GridRow(t, name);
    return r >= 0 && t->item(r, 2) ? t->item(r, 2)->text() : QStringLiteral("<no row>");
}

bool Highlighted(QFrame* panel)
{
    return panel->styleSheet().contains(StepHighlightColour().name());
}

class WorkbenchControlsE2e : public SteelGroupTest {
protected:
    void SetUp() override
    {
        SteelGroupTest::SetUp();
        if (HasFatalFailure())
            return;
        w = bench.App().MainWindow();
        page = w->findChild<WorkbenchPage*>();
        ASSERT_NE(page, nullptr);
        page->TS_testShow();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }

    // Types `text` into the value cell of a page grid through the grid's own editor.
    void TypeIntoCell(QTableWidget* t, const QString& name, const QString& text)
    {
        ASSERT_TRUE(TypeIntoValueCell(w, t, name, text)) << "no row or editor for " << name.toStdString();
    }

    TFrm_main* w = nullptr;
    WorkbenchPage* page = nullptr;
};

TEST_F(WorkbenchControlsE2e, StripControlsKeepTheirSettingsAndOpenTheTypesDialogs)
{
    auto* strip = Find<QWidget>(w, "Pnl_Exp_select");
    const std::pair<const char*, const char*> controls[] = {{"CB_Exp_QFBMX", " 连续屈服  "},
                                                            {"CB_Exp_Extn", " 使用引伸计  "},
                                                            {"Btn_Exp_revise", "参数修约"},
                                                            {"Btn_Exp_SetParam", "选择参数"},
                                                            {"Btn_Exp_TickOut1", "摘除引伸计"}};
    for (const auto& [name, caption] : controls) {
        auto* b = Find<QAbstractButton>(w, name);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(strip->isAncestorOf(b)) << name;
        EXPECT_EQ(b->text(), QString::fromUtf8(caption)) << name;
    }
    EXPECT_TRUE(Find<QPushButton>(w, "Btn_Exp_TickOut1")->isHidden());
    EXPECT_FALSE(Find<QPushButton>(w, "Btn_Exp_revise")->isHidden());

    // Continuous yield: kept in the type for the next start and shown again.
    auto* qfbmx = Find<QCheckBox>(w, "CB_Exp_QFBMX");
    const plat::IniFile type(CurExpParamIniPath());
    ASSERT_FALSE(qfbmx->isChecked());
    qfbmx->click();
    EXPECT_TRUE(type.readBool("BaseParam", "QFBMX", false));
    page->TS_testShow();
    EXPECT_TRUE(qfbmx->isChecked());
    EXPECT_TRUE(Workbench().continuousYield);
    qfbmx->click();
    EXPECT_FALSE(type.readBool("BaseParam", "QFBMX", true));
    EXPECT_FALSE(Workbench().continuousYield);

    // The rounding rules and the shown parameters: the type's dialogs through their seams.
    int revise = 0, showParam = 0;
    w->Services().ModifyData = [&] { ++revise; };
    w->Services().SetShowParam = [&] { ++showParam; };
    Find<QPushButton>(w, "Btn_Exp_revise")->click();
    Find<QPushButton>(w, "Btn_Exp_SetParam")->click();
    EXPECT_EQ(revise, 1);
    EXPECT_EQ(showParam, 1);
    w->Services().ModifyData = nullptr;
    w->Services().SetShowParam = nullptr;

    // Axis labels in the read-out's format (thousands separators, three decimals at
    // most), at round values: an odd maximum is not divided into tenths of itself.
    auto* chart = Find<CurveChart>(w, "CT_Test1");
    Workbench().SetChartMaxima(1, 200, 1234.5678);
    page->refresher->Refresh();
    chart->replot();
    const QVector<QString> labels = chart->yAxis->tickVectorLabels();
    ASSERT_FALSE(labels.isEmpty());
    for (const QString& l : labels)
        EXPECT_TRUE(l.contains(QRegularExpression("^-?\\d{1,3}(,\\d{3})*(\\.\\d{1,3})?$"))) << l.toStdString();
    EXPECT_EQ(labels, QVector<QString>({"0", "200", "400", "600", "800", "1,000", "1,200"}));
    EXPECT_DOUBLE_EQ(chart->yAxis->range().upper, 1234.5678) << "the axis keeps its maximum";
}

TEST_F(WorkbenchControlsE2e, TareTimeGoesToTheStartAndARefusedCylinderButtonShowsReleased)
{
    // The test-type page has a tare setting of the same names: the workbench's own here.
    auto* tare = Find<QCheckBox>(w->TS_test, "CB_QMZ");
    auto* seconds = Find<QLineEdit>(w->TS_test, "Et_QMZ");
    EXPECT_EQ(tare->text(), "  试验前去台板毛重，时间为： ");
    ASSERT_FALSE(tare->isChecked());
    EXPECT_FALSE(seconds->isEnabled());
    tare->click();
    EXPECT_TRUE(seconds->isEnabled());
    EXPECT_EQ(seconds->text(), "9"); // ticked without a time
    EXPECT_EQ(RunParams.QMZ, 9);
    seconds->setFocus();
    seconds->selectAll();
    QTest::keyClicks(seconds, "3x0"); // whole seconds only
    QTest::keyClick(seconds, Qt::Key_Return);
    EXPECT_EQ(RunParams.QMZ, 30);
    EXPECT_EQ(plat::IniFile(CurExpParamIniPath()).readInteger("BaseParam", "QMZ", 0), 30);
    page->TS_testShow();
    EXPECT_TRUE(tare->isChecked());
    EXPECT_EQ(seconds->text(), "30");

    // The start waits for the tare: the piston rises, nothing loads yet.
    page->Btn_start1->click();
    ASSERT_EQ(RunState, 1);
    EXPECT_EQ(RunVals.TareState, 1);
    EXPECT_TRUE(bench.Run()->TM_QMZ.isActive());
    page->Btn_stop->click();
    ASSERT_TRUE(bench.WaitIdle(10000));
    tare->click();
    EXPECT_EQ(RunParams.QMZ, 0);
    EXPECT_FALSE(seconds->isEnabled());

    // An accepted cylinder command shows its button pressed ...
    auto* down = Find<QPushButton>(w, "Btn_Exp_down");
    auto* up = Find<QPushButton>(w, "Btn_Exp_up");
    down->click();
    EXPECT_TRUE(down->isChecked());
    // ... a refused one does not: the controller is gone.
    bench.sim.Stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->LinkLabelText() != QStringLiteral("联机状态"); }, 15000));
    bench.prompt.ClearShown();
    up->click();
    ASSERT_NE(bench.prompt.Last(), nullptr);
    EXPECT_EQ(bench.prompt.Last()->text, "当前软件与控制器连接异常，油缸无法正常上升！");
    EXPECT_FALSE(up->isChecked());
    EXPECT_TRUE(down->isChecked());
}

TEST_F(WorkbenchControlsE2e, GridEditsAreSavedOnLeavingTheGridOrItsRow)
{
    auto* prev = Find<QTableWidget>(w, "SG_Exp_Prev");
    auto* tabs = Find<QTabWidget>(w, "PC_set");
    tabs->setCurrentWidget(prev);
    auto stored = [](const char* name) {
        QSqlQuery q = RunSql(TypeDb.ExpParam,
                             "select ParamValue from Exp_Std_Params where ParamType = '用户参数' and ParamName = ? "
                             "and ParamSubType1 = '输入参数'",
                             {QString::fromUtf8(name)});
        return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
    };

    // Leaving the grid for the tree.
    TypeIntoCell(prev, "直径", "16");
    Find<QTreeWidget>(w, "TV_test")->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([] { return !Workbench().PrevParamEdited; }, 2000));
    EXPECT_EQ(stored("直径"), "16.00");
    EXPECT_TRUE(GridValue(prev, "原始标距").startsWith("80")) << GridValue(prev, "原始标距").toStdString();

    // Another row of the same grid.
    TypeIntoCell(prev, "直径", "12");
    const int other = GridRow(prev, "直径") == 0 ? 1 : 0;
    prev->setCurrentCell(other, 2);
    ASSERT_TRUE(QTest::qWaitFor([] { return !Workbench().PrevParamEdited; }, 2000));
    EXPECT_EQ(stored("直径"), "12.00");
    EXPECT_TRUE(GridValue(prev, "原始标距").startsWith("120")) << GridValue(prev, "原始标距").toStdString();

    // Enter in the row.
    TypeIntoCell(prev, "直径", "14");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The editor hands its text over on the next turn of the event loop, then the row is
    // stored: no leaving needed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored("直径") == "14.00"; }, 2000)) << stored("直径").toStdString();
    EXPECT_FALSE(Workbench().PrevParamEdited);
}

TEST_F(WorkbenchControlsE2e, RunShowsItsStepAndElongationWaitsForTheGaugeAfterFracture)
{
    QFrame* panels[3] = {Find<QFrame>(w, "CP_one"), Find<QFrame>(w, "CP_two"), Find<QFrame>(w, "CP_three")};
    auto only = [&](int step) {
        for (int i = 0; i < 3; ++i)
            if (Highlighted(panels[i]) != (i + 1 == step))
                return false;
        return true;
    };
    EXPECT_TRUE(only(0));
    // The data module colours step 2 after an extensometer removal.
    bench.App().Timers()->Hooks.ColourStepTwo();
    EXPECT_TRUE(only(2));

    QString error;
    ASSERT_TRUE(bench.StartSpecimen(error)) << error.toStdString();
    EXPECT_TRUE(only(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return only(2); }, 60000)) << "phase " << RunState;
    ASSERT_TRUE(QTest::qWaitFor([&] { return only(3); }, 60000)) << "phase " << RunState;
    ASSERT_TRUE(bench.WaitIdle(60000)) << "phase " << RunState;
    QTest::qWait(50);
    EXPECT_TRUE(only(0));

    // The broken bar's results: no elongation before the gauge after fracture is typed.
    auto* tree = Find<QTreeWidget>(w, "TV_test");
    QTreeWidgetItem* first = tree->topLevelItem(0)->child(0);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(first).center());
    ASSERT_EQ(Workbench().selectedNode, 1);
    auto* last = Find<QTableWidget>(w, "SG_Exp_Last");
    EXPECT_EQ(GridValue(last, "断后标距"), "");
    EXPECT_EQ(GridValue(last, "断后伸长率"), "");
    Find<QTabWidget>(w, "PC_set")->setCurrentWidget(last);
    const QString gauge = GridValue(Find<QTableWidget>(w, "SG_Exp_Prev"), "原始标距");
    const double l0 = gauge.toDouble();
    ASSERT_GT(l0, 0) << gauge.toStdString();
    TypeIntoCell(last, "断后标距", QString::number(l0 * 1.25));
    Find<QTreeWidget>(w, "TV_test")->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([] { return !Workbench().LastParamEdited; }, 2000));
    EXPECT_EQ(GridValue(last, "断后伸长率"), "25.0");
}

// The gauge after fracture measured while the next bar is already selected: the
// results grid still shows the broken bar's results, and what is typed there is that
// bar's, with its elongation; a bar not yet run has no results to type into.
TEST_F(WorkbenchControlsE2e, GaugeTypedRightAfterTheBreakIsTheBrokenBars)
{
    auto* last = Find<QTableWidget>(w, "SG_Exp_Last");
    auto* tree = Find<QTreeWidget>(w, "TV_test");
    auto runOf = [](int number) {
        QSqlQuery q = RunSql(TypeDb.Series, "select SampleID from SampleInfo where SampleNo = ?", {number});
        return q.next() ? q.value(0).toString().trimmed() : QString();
    };
    auto stored = [](const QString& run, const char* type, const char* name) {
        QSqlQuery q = RunSql(TypeDb.Series,
                             "select ParamValue from sampleParam where SampleID = ? and ParamType = ? and ParamName = ?",
                             {run, QString::fromUtf8(type), QString::fromUtf8(name)});
        return q.next() ? q.value(0).toString().trimmed().toStdString() : std::string("<no row>");
    };
    auto number = [](const std::string& text) { return QString::fromStdString(text).toDouble(); };
    // Runs other than `run` holding a gauge after fracture.
    auto gaugesBeside = [](const QString& run) {
        QSqlQuery q = RunSql(TypeDb.Series,
                             "select count(*) from sampleParam where ParamName = '断后标距' and SampleID <> ? "
                             "and ParamValue <> '' and ParamValue <> '0'",
                             {run});
        return q.next() ? q.value(0).toInt() : -1;
    };
    auto typeAndEnter = [&](const QString& text) {
        TypeIntoCell(last, "断后标距", text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The editor hands its text to the grid when it closes.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !last->isAncestorOf(qobject_cast<QLineEdit*>(QApplication::focusWidget())); }, 5000));
    };

    QString error;
    ASSERT_TRUE(bench.StartSpecimen(error)) << error.toStdString();
    ASSERT_TRUE(bench.WaitIdle(60000)) << "phase " << RunState;
    // Bar 2 is selected for its start; nothing was picked in the tree.
    ASSERT_EQ(Workbench().selectedNode, 2);
    const QString broken = runOf(1);
    ASSERT_FALSE(broken.isEmpty());
    ASSERT_TRUE(runOf(2).isEmpty());
    Find<QTabWidget>(w, "PC_set")->setCurrentWidget(last);
    const std::string maxLoad = stored(broken, "结果参数", "最大力");
    ASSERT_GT(number(maxLoad), 0) << maxLoad;
    EXPECT_EQ(GridValue(last, "最大力").toStdString(), maxLoad) << "the grid shows the broken bar's results";
    EXPECT_EQ(GridValue(last, "断后标距").toStdString(), "");

    // 123.4 mm over the original gauge of 100 mm: A = 23.4 %, given to 0.5 % as 23.5.
    ASSERT_EQ(number(stored(broken, "用户参数", "原始标距")), 100);
    typeAndEnter("123.4");
    ASSERT_TRUE(QTest::qWaitFor([] { return !Workbench().LastParamEdited; }, 5000));
    EXPECT_EQ(number(stored(broken, "结果参数", "断后标距")), 123.4);
    EXPECT_EQ(stored(broken, "结果参数", "断后伸长率"), "23.5");
    EXPECT_EQ(GridValue(last, "断后标距").toStdString(), stored(broken, "结果参数", "断后标距"));
    EXPECT_EQ(GridValue(last, "断后伸长率").toStdString(), "23.5");
    EXPECT_EQ(gaugesBeside(broken), 0);

    // Bar 2 picked before its run: the type's rows with no values, and a gauge typed
    // there is refused rather than kept nowhere.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualItemRect(tree->topLevelItem(0)->child(1)).center());
    ASSERT_EQ(Workbench().selectedNode, 2);
    ASSERT_NE(NamedRow(last, "断后标距"), -1);
    EXPECT_EQ(GridValue(last, "最大力").toStdString(), "");
    typeAndEnter("130");
    EXPECT_EQ(GridValue(last, "断后标距").toStdString(), "");
    EXPECT_FALSE(Workbench().LastParamEdited);
    EXPECT_EQ(number(stored(broken, "结果参数", "断后标距")), 123.4);
    EXPECT_EQ(gaugesBeside(broken), 0);

    // Bar 2 run: its own results, without the gauge of bar 1.
    bench.SetSpecimen();
    ASSERT_TRUE(bench.StartSpecimen(error)) << error.toStdString();
    ASSERT_TRUE(bench.WaitIdle(60000)) << "phase " << RunState;
    const QString second = runOf(2);
    ASSERT_FALSE(second.isEmpty());
    EXPECT_EQ(GridValue(last, "最大力").toStdString(), stored(second, "结果参数", "最大力"));
    EXPECT_EQ(GridValue(last, "断后标距").toStdString(), "");
    EXPECT_EQ(gaugesBeside(broken), 0);
    EXPECT_EQ(stored(broken, "结果参数", "断后伸长率"), "23.5");
}

TEST(WorkbenchPickListE2e, GroupSizeIsPickedOrTypedAndTheLoadingRateFollows)
{
    SteelBench bench;
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
    TFrm_main* w = bench.App().MainWindow();
    auto* page = w->findChild<WorkbenchPage*>();
    ASSERT_NE(page, nullptr);
    MarkExpTypeUsed(kConcreteID);
    OpenExpType();
    ASSERT_EQ(CurExpType.TypeSign1, 61);
    page->TS_testShow();

    // A group of three cubes through the new-group dialog of the tool bar.
    QTimer::singleShot(0, [] {
        if (auto* dlg = qobject_cast<TFrm_newgroup*>(QApplication::activeModalWidget())) {
            dlg->Et_series->setText("C-1");
            dlg->UpDown1->setValue(3);
            dlg->Btn_ok->click();
        }
    });
    Find<QPushButton>(w, "Btn_Exp_add")->click();
    ASSERT_EQ(CurSeries.SeriesName, "C-1");
    auto* grid = Find<QTableWidget>(w, "SG_Exp_series1");
    auto* list = Find<QComboBox>(w, "CB_Param_list");
    const QString size = QStringLiteral("试件规格(mm)");
    ASSERT_EQ(GridValue(grid, size), "150*150*150");
    // The loading rate of the shown group: 22500 mm² at 0.5 MPa/s.
    EXPECT_EQ(GridValue(grid, "载荷速度(kN/s)"), "11.25");
    EXPECT_FLOAT_EQ(CurSeries.area, 22500);
    auto storedSize = [&] {
        QSqlQuery q = RunSql(TypeDb.Series, "select pValue from SeriesParam where pName = ?", {size});
        return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
    };
    auto press = [&] {
        const int r = GridRow(grid, size);
        grid->scrollToItem(grid->item(r, 2));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(r, 2)).center());
    };

    // Picked: the size's correction factor, area and loading rate; the steps follow.
    press();
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentText(), "150*150*150");
    list->showPopup();
    QAbstractItemView* view = list->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 0)).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, 2000));
    EXPECT_EQ(GridValue(grid, size), "100*100*100");
    EXPECT_EQ(GridValue(grid, "修正系数"), "0.95");
    EXPECT_NEAR(CurSeries.area, 10526.316, 0.01);
    // 0.5 MPa/s on the cube's own 10000 mm² (the factor corrects the strength only).
    EXPECT_EQ(GridValue(grid, "载荷速度(kN/s)"), "5.00");
    EXPECT_EQ(storedSize(), "100*100*100");
    for (const char* edit : {"Et_one", "Et_two", "Et_three"})
        EXPECT_EQ(Find<QLineEdit>(w, edit)->text(), "5.00") << edit;
    EXPECT_EQ(Find<QComboBox>(w, "CB_two")->currentText(), "力值(kN/s)");
    EXPECT_EQ(plat::IniFile(CurExpParamIniPath()).readString("CtrlParam", "threeParam", ""), "5.00");

    // Typed: a size that is not offered, letters dropped, kept as typed.
    press();
    ASSERT_TRUE(list->isVisible());
    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), "120a*120");
    EXPECT_EQ(list->lineEdit()->text(), "120*120");
    QTest::keyClick(list->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(GridValue(grid, size), "120*120");
    EXPECT_EQ(storedSize(), "120*120");
    EXPECT_EQ(GridValue(grid, "修正系数"), "1");
    EXPECT_NEAR(CurSeries.area, 14400, 0.01);
    EXPECT_EQ(GridValue(grid, "载荷速度(kN/s)"), "7.20");

    bench.Stop();
}

} // namespace
