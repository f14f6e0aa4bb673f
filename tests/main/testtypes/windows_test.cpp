// The test-type windows offscreen: the chooser, the new-group dialog with the
// template picker, the option-list editor and the chart axes.
#include "testtypes_home.h"

#include <qcustomplot.h>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/ui/pnl_uiframe.h"
#include "main/app/ui/ut_main.h"
#include "main/testtypes/ui/install_windows.h"
#include "main/testtypes/type_config.h"
#include "main/testtypes/ui/ut_mdl.h"
#include "main/testtypes/ui/ut_newgroup.h"
#include "main/testtypes/ui/ut_setcblist.h"
#include "main/testtypes/ui/ut_slttest.h"
#include "platform/ini.h"

namespace {

// Adds nothing to its base. The name of its own groups these tests in one suite, and gtest builds
// a fresh fixture object for each test.
class WindowsTest : public TestTypesHome {};

TEST_F(WindowsTest, NewGroupDialogCreatesTheGroupAndCloses)
{
    OpenType(kRebarID);
    NewGroupHost bench;
    // The host is declared before the dialog, so it is destroyed after it and outlives any use the
    // dialog makes of it.
    TFrm_newgroup dlg(bench);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "新建试验组");
    EXPECT_EQ(dlg.Et_series->text(), "24030500001");
    EXPECT_EQ(dlg.CB_shape->currentText(), "圆形");
    EXPECT_EQ(dlg.Et_NewGrp_Value[0]->text(), "20.00");
    // isVisible() is true only when the parents are shown as well, so this check depends on the
    // show() above.
    EXPECT_TRUE(dlg.Pnl_LS->isVisible());
    EXPECT_EQ(dlg.Btn_module->text(), "试验组模板：HRB400E");
    dlg.UpDown1->setValue(3);
    dlg.Et_NewGrp_Value[0]->setText("16");
    // click() runs the connected slots before it returns, so the outcome can be read on the next
    // line without an event loop.
    dlg.Btn_ok->click();
    EXPECT_EQ(dlg.Result(), NewGroupResult::Created);
    // Two different values: Result() is the dialog's own outcome, result() is the accept or reject
    // code kept by QDialog.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(CurSeries.SeriesName, "24030500001");
    EXPECT_EQ(CurSeries.SampleCount, 3);
    // The fields are joined with "{|}". The second holds "16" just as it was typed, not padded to
    // "16.00", and the sizes left alone keep their "0.00".
    EXPECT_EQ(plat::IniFile(CurExpParamIniPath()).readString("ShapeParam", "圆形"), "1{|}16{|}0.00{|}0.00");
}

TEST_F(WindowsTest, CompressionTypeHidesShapesAndPresetsTheCount)
{
    OpenType(kMortarID); // code 62: six specimens
    NewGroupHost bench;
    TFrm_newgroup dlg(bench);
    dlg.show();
    // A window not yet shown would pass this check too; it means something only because show()
    // came first.
    EXPECT_FALSE(dlg.Pnl_LS->isVisible());
    EXPECT_EQ(dlg.UpDown1->value(), 6);
    // The dialog fills in a number by itself, so it has to be emptied to reach the refusal.
    dlg.Et_series->clear();
    dlg.Btn_ok->click();
    EXPECT_EQ(dlg.Result(), NewGroupResult::StayOpen);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(prompt_.Last()->text, "试验组号不能为空，请在左侧列表中选择！");
}

TEST_F(WindowsTest, TemplatePickerHandsItsChoiceBackToTheDialog)
{
    OpenType(kConcreteID);
    NewGroupHost bench;
    TFrm_newgroup dlg(bench);
    dlg.show();
    // The mode is set before the picker is constructed, and the other tests of this window keep
    // the same order.
    SetMdlMode(2);
    TFrm_mdl picker(&dlg);
    NewGroupForm received;
    // Runs inside the click on Btn_choose. It starts from the dialog's current form, lets the
    // model put its choice into it and writes the whole form back, so what Choose() leaves alone
    // keeps its value. The lambda captures dlg by reference, so the dialog must live as long as
    // the picker can call it.
    picker.SetHandBack([&](TemplateDialogModel& m) {
        NewGroupForm f = dlg.Form();
        m.Choose(&f);
        dlg.SetForm(f);
    });
    picker.show();
    EXPECT_EQ(picker.windowTitle(), "选择试验组模板");
    // The second entry is taken below as the template to switch to, and topLevelItem(1) would be
    // null with fewer than two.
    ASSERT_GE(picker.TV_module->topLevelItemCount(), 2);
    const QString other = picker.TV_module->topLevelItem(1)->text(0);
    picker.OpenNode(other);
    picker.Et_count1->setText("4");
    // With the box cleared the choice applies to this group alone; the last check relies on it.
    picker.CB_defMDL->setChecked(false);
    picker.Btn_choose->click();
    EXPECT_EQ(dlg.Btn_module->text(), "试验组模板：" + other);
    EXPECT_EQ(dlg.UpDown1->value(), 4);
    EXPECT_NE(CurExpType.DefModule, other); // not made the default
}

// The bindings of the template dialog's grid: a press on a value cell offers the
// row's option list over the cell and the choice lands in it; fixed names and the
// load-rate value take no typing; a value cell takes only the keys its row allows;
// a size edit that is left with a non-number says so.
TEST_F(WindowsTest, TemplateGridOffersPickListsAndFiltersKeys)
{
    OpenType(kConcreteID);
    SetMdlMode(2);
    TFrm_mdl picker;
    picker.show();
        QTableWidget* grid = picker.Grd_sParam;
    QComboBox* pick = picker.CB_Param_list;
    ASSERT_GE(grid->rowCount(), 8);
    // Finds a row by the name in column 1, so the test does not depend on row positions. Cells
    // without an item are skipped, and -1 means no such row.
    auto rowOf = [grid](const QString& name) {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 1) && grid->item(r, 1)->text() == name)
                return r;
        return -1;
    };
    // "强度等级": the [QDDJ] list over the cell, the cell's grade preselected.
    const int grade = rowOf(QStringLiteral("强度等级"));
    // Must stop the test: with -1, item() gives null and the next line would dereference it.
    ASSERT_GE(grade, 0);
    // The click goes to the viewport, because visualItemRect() gives viewport coordinates and the
    // table handles cell presses there.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(grade, 2)).center());
    ASSERT_TRUE(pick->isVisible());
    EXPECT_EQ(pick->count(), 10);
    EXPECT_EQ(pick->currentText(), QStringLiteral("C30"));
    pick->hidePopup();
    // setCurrentIndex() does not emit activated(), which Qt sends for a user's choice only, so the
    // test emits it by hand after moving the index.
    const int c40 = pick->findText(QStringLiteral("C40"));
    pick->setCurrentIndex(c40);
    emit pick->activated(c40);
    EXPECT_EQ(grid->item(grade, 2)->text(), QStringLiteral("C40"));
    EXPECT_FALSE(pick->isVisible());
    // A name cell of the fixed list and the load-rate value are not typed into.
    EXPECT_FALSE(grid->item(grade, 1)->flags() & Qt::ItemIsEditable);
    const int loadRate = rowOf(QStringLiteral("载荷速度(kN/s)"));
    ASSERT_GE(loadRate, 0);
    EXPECT_FALSE(grid->item(loadRate, 2)->flags() & Qt::ItemIsEditable);
    // A new row named "持荷时间(s)" takes digits only in its value cell.
    for (QPushButton* b : picker.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("增加参数"))
            b->click();
    // The new row is expected at the end; the stored strings checked below end with it as well.
    const int added = grid->rowCount() - 1;
    grid->item(added, 1)->setText(QStringLiteral("持荷时间(s)"));
    grid->editItem(grid->item(added, 2));
    QLineEdit* editor = nullptr;
    // The cell editor is created as a child of the viewport. Taking the visible one passes over
    // any line edit that is there but hidden.
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    ASSERT_NE(editor, nullptr);
    // Typed key by key, as setText() would bypass the key filter. Of "1a.5" the "a" and the "."
    // are dropped, which leaves "15".
    QTest::keyClicks(editor, QStringLiteral("1a.5"));
    EXPECT_EQ(editor->text(), QStringLiteral("15"));
    // Committing copies the editor's text into the cell; closing alone would not. It therefore
    // comes first, and both come before the click that stores the grid.
    emit grid->itemDelegate()->commitData(editor); // as Enter does
    emit grid->itemDelegate()->closeEditor(editor);
    picker.Btn_choose->click();
    // Names and values are stored as two parallel "{|}" lists. The grade is the first value, so
    // mValue starts with the picked C40, and the added row is the last in both. The row is still
    // found under its old template name, although the grade has changed.
    QSqlQuery q = RunSql(TypeDb.ExpParam, "select mParam, mValue from moduleInfo where moduleName = ?",
                         {QStringLiteral("C30标准试件")});
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(0).toString().endsWith(QStringLiteral("{|}持荷时间(s)"))) << q.value(0).toString().toStdString();
    EXPECT_TRUE(q.value(1).toString().startsWith(QStringLiteral("C40{|}"))) << q.value(1).toString().toStdString();
    EXPECT_TRUE(q.value(1).toString().endsWith(QStringLiteral("{|}15"))) << q.value(1).toString().toStdString();
}

TEST_F(WindowsTest, TemplateSizeAndCountEditsAreChecked)
{
    OpenType(kRebarID);
    SetMdlMode(2);
    TFrm_mdl picker;
    picker.show();
    ASSERT_TRUE(picker.Pnl_mdl->isVisible());
    EXPECT_EQ(picker.UD_count1->minimum(), 1);
    EXPECT_EQ(picker.UD_count1->maximum(), 255);
    // The second character is the letter o, not a zero. setText() does not emit editingFinished(),
    // so leaving the field is imitated by the next line.
    picker.Et_MDL_Value[0]->setText("2o");
    emit picker.Et_MDL_Value[0]->editingFinished();
    // Last() may be null when nothing was prompted, and the next line dereferences it.
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_EQ(prompt_.Last()->text, "该参数数值必须为数字，请确认！");
}

TEST_F(WindowsTest, OptionListEditorSavesRenumbered)
{
    OpenType(kConcreteID);
    TFrm_SetCBList dlg;
    dlg.SetParamName("LQ");
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "【LQ】 设置");
    ASSERT_EQ(dlg.SG_1->rowCount(), 4);
    // Btn_del acts on the current row, here the first. Three rows remain, so the added one has
    // index 3 again.
    dlg.SG_1->setCurrentCell(0, 1);
    dlg.Btn_del->click();
    dlg.Btn_add->click();
    dlg.SG_1->item(3, 1)->setText("90");
    dlg.Btn_save->click();
    // The keys are numbered anew from 1: with the first row gone, 7, 28 and 56 take 1 to 3 and the
    // new 90 takes 4, leaving no gap.
    EXPECT_EQ(plat::IniFile(CurExpParamIniPath()).readSectionValues("LQ"), (QStringList{"1=7", "2=28", "3=56", "4=90"}));
}

// Chooser host that keeps the last title in a string, so no main window is needed.
struct TitleHost : TestChooserHost {
    QString title;
    void SetTitle(const QString& t) override { title = t; }
};

TEST_F(WindowsTest, ChooserBuildsButtonsAndHidesAfterAClick)
{
    TitleHost host;
    TFrm_slttest chooser(host);
    chooser.show();
    // isHidden() tells whether the group itself was hidden, whatever the state of its parents.
    EXPECT_TRUE(chooser.groups[0]->isHidden()); // nothing recent yet
    EXPECT_FALSE(chooser.groups[2]->isHidden());
    const QList<QToolButton*> compression = chooser.Buttons(2);
    ASSERT_GE(compression.size(), 3);
    EXPECT_EQ(compression[0]->toolTip(), kConcreteID);
    compression[0]->click();
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(CurExpType.ExpID, kConcreteID);
    // Showing the chooser again brings it up to date: the type just picked is now the one button
    // of group 0, which is open, while group 2 is hidden.
    chooser.show();
    ASSERT_EQ(chooser.Buttons(0).size(), 1);
    EXPECT_EQ(chooser.Buttons(0)[0]->text(), "普通混凝土抗压");
    EXPECT_FALSE(chooser.groups[0]->isHidden());
    EXPECT_TRUE(chooser.groups[2]->isHidden());
}

TEST_F(WindowsTest, AFrameMenuChoiceIsKeptInTheTableAndTheList)
{
    TFrm_main main;
    // The windows are installed before the frames are built, and the frame is then looked up by
    // its object name.
    InstallTestTypeWindows(main);
    main.UIFrameRefreash();
    auto* load = main.findChild<TUIFrame*>("Uiyali");
    ASSERT_NE(load, nullptr);
    load->ChooseDigit(4);
    load->ChooseSign(1);
    // Nothing is saved explicitly: the two choices must have reached the table by themselves.
    QSqlQuery q = RunSql(Path("DataBase/SystemInfo.mdb"), "select digit, UnitSign from UIParam where UI_CtrlName = 'Uiyali'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 4);
    EXPECT_EQ(q.value(1).toString(), "N");
    // An entry reads "name=fields". section() takes all that follows the first "=", and of the
    // "{|}" fields index 2 is the unit and index 3 the digits.
    const QStringList item = UIParamList.at(0).section('=', 1).split("{|}");
    EXPECT_EQ(item.at(2), "N");
    EXPECT_EQ(item.at(3), "4");
    // The next rebuild shows the stored choice.
    main.UIFrameRefreash();
    // Looked up again instead of reusing the old pointer, since a rebuild may replace the frame
    // object.
    load = main.findChild<TUIFrame*>("Uiyali");
    EXPECT_EQ(load->DigitCount(), 4);
    EXPECT_EQ(load->SignText(), "N");
}

} // namespace
