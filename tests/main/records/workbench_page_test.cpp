// The workbench page in the main window: the run buttons reach the test run, and the
// page's tabs and tool-bar buttons follow the test code.
#include "records_home.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "main/core/records.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/app/ui/ut_main.h"
#include "main/records/ui/workbench_page.h"
#include "main/testtypes/ui/ut_newgroup.h"
#include "main/run/test_run.h"
#include "main/run/ui/run_buttons_binding.h"
#include "platform/ini.h"

namespace {

class WorkbenchPageTest : public RecordsHome {
protected:
    void TearDown() override
    {
        RunState = 0;
        RecordsHome::TearDown();
    }
};

TEST_F(WorkbenchPageTest, RunButtonsAreOnTheToolBarOnceAndReachTheRun)
{
    TFrm_main main;
    WorkbenchPage* page = InstallWorkbenchPage(main);
    ASSERT_NE(page, nullptr);
    for (const char* name : {"Btn_start1", "Btn_stop", "Btn_mnjs1", "Btn_Exp_up", "Btn_Exp_down", "Btn_Exp_pause",
                             "Btn_Exp_return1", "Btn_AM", "Btn_Exp_zero", "Btn_Exp_add", "Btn_EXP_WY"})
        EXPECT_EQ(main.findChildren<QPushButton*>(QString::fromLatin1(name)).size(), 1) << name;
    // The run buttons close the tool bar, the simulated end last.
    auto* row = qobject_cast<QHBoxLayout*>(main.TB_func->layout());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->indexOf(main.Btn_mnjs1), row->count() - 1);
    EXPECT_LT(row->indexOf(page->Btn_start1), row->indexOf(page->Btn_stop));

    TestRun run;
    BindRunButtons(&main, run);
    // The run's button states reach the page.
    run.Buttons.start1 = false;
    emit run.buttonsChanged();
    EXPECT_FALSE(page->Btn_start1->isEnabled());
    run.Buttons.start1 = true;
    emit run.buttonsChanged();
    ASSERT_TRUE(page->Btn_start1->isEnabled());
    // The calibration button needs both: no specimen running, and a user whose role
    // may calibrate, whoever logged in before.
    const struct {
        int power;
        bool runAllows, enabled;
    } calib[] = {{1, true, false}, {9, true, true}, {9, false, false}, {1, false, false}, {10, true, true}};
    for (const auto& c : calib) {
        CurUser.Power = c.power;
        run.Buttons.calib = c.runAllows;
        emit run.buttonsChanged();
        EXPECT_EQ(main.Btn_Exp_BD->isEnabled(), c.enabled) << c.power << " " << c.runAllows;
    }
    CurUser.Power = 1;
    // A click starts: without a group the start refuses with its message.
    prompt_.ClearShown();
    page->Btn_start1->click();
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_EQ(RunState, 0);
}

TEST_F(WorkbenchPageTest, NewGroupButtonOpensTheDialogOnThisWorkbench)
{
    OpenType(kRebarID);
    TFrm_main main;
    WorkbenchPage* page = InstallWorkbenchPage(main);
    page->TS_testShow();
    auto* add = main.findChild<QPushButton*>("Btn_Exp_add");
    ASSERT_NE(add, nullptr);

    RunState = 1;
    prompt_.ClearShown();
    add->click();
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_EQ(prompt_.Last()->text, "试验中不能新建试验，请先停止试验。");
    EXPECT_EQ(main.findChild<TFrm_newgroup*>(), nullptr);

    RunState = 0;
    prompt_.ClearShown();
    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TFrm_newgroup*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        opened = true;
        dlg->Et_series->setText("G-050");
        dlg->UpDown1->setValue(3);
        dlg->Btn_ok->click();
    });
    add->click();
    EXPECT_TRUE(opened);
    EXPECT_EQ(CurSeries.SeriesName, "G-050");
    // The new group is on the page: its tree with specimen 1 selected.
    ASSERT_EQ(page->TV_test->topLevelItemCount(), 1);
    QTreeWidgetItem* root = page->TV_test->topLevelItem(0);
    EXPECT_EQ(root->text(0), "试验编号：G-050");
    EXPECT_EQ(root->childCount(), 3);
    EXPECT_EQ(Workbench().selectedNode, 1);
    EXPECT_TRUE(prompt_.Shown().empty()) << prompt_.Last()->text.toStdString();
}

TEST_F(WorkbenchPageTest, TabsAndButtonsFollowTheTestCode)
{
    OpenType(kRebarID);
    MakeGroup("G-031", 2);
    TFrm_main main;
    WorkbenchPage* page = InstallWorkbenchPage(main);
    page->TS_testShow();
    auto tabShown = [](QTabWidget* t, QWidget* w) { return t->isTabVisible(t->indexOf(w)); };
    EXPECT_TRUE(tabShown(page->PC_set, page->TS_Ctrl));
    EXPECT_TRUE(tabShown(page->PC_set, page->SG_Exp_Prev));
    EXPECT_TRUE(page->PC_Exp_chart->isTabVisible(3));
    EXPECT_TRUE(page->Btn_EXP_WY->isHidden());
    EXPECT_EQ(page->Btn_Exp_add1->text(), "新建试验编号");

    CurExpType.TypeSign1 = 152;
    page->SetTestPageControls();
    EXPECT_FALSE(tabShown(page->PC_set, page->TS_Ctrl));
    EXPECT_FALSE(tabShown(page->PC_set, page->SG_Exp_Prev));
    EXPECT_FALSE(tabShown(page->PC_set, page->SG_Exp_Last));
    EXPECT_FALSE(page->PC_Exp_chart->isTabVisible(1));
    CurExpType.TypeSign1 = 157;
    main.Services().SetTestPageControls(); // the window's own call reaches the page
    EXPECT_FALSE(page->Btn_EXP_WY->isHidden());
    EXPECT_EQ(page->Btn_EXP_WY->text(), " 开始稳压 ");
}

TEST_F(WorkbenchPageTest, TreeDrawsTheTestedFlag)
{
    OpenType(kConcreteID);
    MakeGroup("G-032", 3);
    AddIndexRun(CurSeries.SeriesID, 1, 1, 0);
    AddIndexRun(CurSeries.SeriesID, 2, 1, 9); // deleted only
    AddIndexRun(CurSeries.SeriesID, 3, 1, 0);
    QWidget params, charts;
    WorkbenchPage page(&params, &charts);
    page.TS_testShow();
    QTreeWidgetItem* root = page.TV_test->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->childCount(), 3);
    const QImage tested = root->child(0)->icon(0).pixmap(12, 12).toImage();
    const QImage untested = root->child(1)->icon(0).pixmap(12, 12).toImage();
    ASSERT_FALSE(tested.isNull());
    EXPECT_NE(tested, untested);
    EXPECT_EQ(root->child(2)->icon(0).pixmap(12, 12).toImage(), tested);
    // The centre of a tested node's image is filled, an untested one's is not.
    EXPECT_GT(qAlpha(tested.pixel(6, 6)), 200);
    EXPECT_LT(qAlpha(untested.pixel(6, 6)), 50);
}

} // namespace

namespace {

TEST_F(WorkbenchPageTest, CriteriaEditsShowAndEditTheModel)
{
    OpenType(kRebarID);
    plat::IniFile ini(CurExpParamIniPath());
    ini.writeString("CtrlParamSet", "StartVaild", "35");
    ini.writeString("CtrlParamSet", "SelType", "2");
    ini.deleteKey("CtrlParamSet", "DownE");
    QWidget params, charts;
    WorkbenchPage page(&params, &charts);
    page.TS_testShow();
    auto edit = [&](const char* name) { return params.findChild<QLineEdit*>(QString::fromLatin1(name)); };
    ASSERT_NE(edit("Et_VaildL"), nullptr);
    EXPECT_EQ(edit("Et_VaildL")->text(), "35");
    EXPECT_EQ(edit("Et_DownE")->text(), "85"); // the default when read
    EXPECT_TRUE(page.RB_kn->isChecked());
    EXPECT_FALSE(page.RB_ratio->isChecked());

    // Typing goes through the key filter into the model, and the start writes it.
    edit("Et_kn")->clear();
    QTest::keyClicks(edit("Et_kn"), "-7.5e");
    EXPECT_EQ(edit("Et_kn")->text(), "7.5");
    EXPECT_EQ(Workbench().criteria.BaseValue, "7.5");
    page.RB_ratio->click();
    EXPECT_EQ(Workbench().criteria.SelType, 1);
    ASSERT_TRUE(Workbench().WriteCtrlSteps(CurExpParamIniPath()));
    EXPECT_EQ(ini.readString("CtrlParamSet", "BaseValue", ""), "7.5");
    EXPECT_EQ(ini.readString("CtrlParamSet", "SelType", ""), "1");

    // Code 23 has no first yield criterion.
    CurExpType.TypeSign1 = 23;
    page.SetTestPageControls();
    EXPECT_TRUE(page.GB_Ctrl1->isHidden());
}

} // namespace
