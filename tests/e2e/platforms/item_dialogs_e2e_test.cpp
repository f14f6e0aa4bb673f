// The platforms' item dialogs as the operator reaches them: the main window's menu
// item "上传设置", the upload settings dialog's button "试验项目设置", and the dialog
// of the configured platform over it, all through Kalmora's real wiring.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QFile>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/scripted_prompt.h"
#include "main/core/state.h"
#include "main/core/ui/shell_fixture.h"
#include "main/platforms/upload_settings.h"
#include "platform/db.h"
#include "platform/ini.h"

namespace {

// Fixture for the tests below. A test writes what the program must find at login, calls Start,
// then passes OpenItemDialog a handler that works the platform's dialog from inside. The checks on
// the ini files follow once both dialogs have closed.
class ItemDialogsProgramTest : public ProgramOnSimTest {
protected:
    void SetUp() override
    {
        ProgramOnSimTest::SetUp();
        answers.Start();
    }
    // A new IniFile object on each call, so what a dialog saved is not read back through the
    // object the test wrote with.
    plat::IniFile TestTypeIni() const { return plat::IniFile(dir.path() + "/shangchuan/TestType.ini"); }
    // The program with the exchange on for `code`, logged in as the service user.
    void Start(int code)
    {
        // The exchange code and the scripted login must be in place before app->Start(), which
        // runs the login. `login` is a local, so it covers this one start only.
        SetExchange(dir.path(), 1, code);
        ScriptedLogin login("service", "101010");
        app = std::make_unique<KalmoraApp>(TestAppOptions(dir.path(), &keyring));
        ASSERT_TRUE(app->Start());
    }
    // "上传设置" from the menu, then "试验项目设置"; `answer` runs on the platform's
    // dialog, which it must close. False when the settings dialog did not come up.
    bool OpenItemDialog(const char* formName, std::function<void(QWidget*)> answer)
    {
        // Cleared on each call, so that a second opening cannot pass on the flags of the first.
        settings = item = false;
        // `answer` is captured by copy because the handler stays registered after this function
        // returns and its parameter is gone.
        answers.On(QString::fromLatin1(formName), [this, answer](QWidget* d) {
            item = true;
            answer(d);
        });
        // This handler runs around the other one: click() on Btn_set brings up the platform's
        // dialog and comes back once `answer` has closed it, and only then is Btn_cancel clicked.
        // Both handlers are registered before the menu item is triggered, since the dialogs open
        // within that call.
        answers.On("TFrm_ULParam", [this](QWidget* d) {
            settings = true;
            auto* set = Child<QPushButton>(d, "Btn_set");
            EXPECT_TRUE(set && set->isVisible());
            // EXPECT_TRUE does not stop the handler, so a missing button still needs this guard;
            // the dialog is cancelled either way.
            if (set)
                set->click();
            Child<QPushButton>(d, "Btn_cancel")->click();
        });
        app->MainWindow()->MenuItem("N_upload")->trigger();
        // A platform dialog that stayed away fails the test here; the return value speaks for the
        // settings dialog alone.
        EXPECT_TRUE(item) << formName << " did not open";
        return settings;
    }
    QStringList ActiveNames() const { return ActiveTypeNamesByCode(); }

    ModalAnswers answers;
    bool settings = false, item = false; // the two dialogs came up
};

// The first-column texts of the fully ticked top-level items, in list order; empty for a null
// list.
QStringList Ticked(QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; list && i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
            out << list->topLevelItem(i)->text(0);
    return out;
}

// Scrolling comes first because visualItemRect is in viewport coordinates, and a click on a row
// out of view would miss. A failed ASSERT leaves only this helper; the caller goes on.
void SelectRow(QTableWidget* grid, int row)
{
    QTableWidgetItem* cell = grid->item(row, 1);
    ASSERT_NE(cell, nullptr);
    grid->scrollToItem(cell);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(cell).center());
}

// Two types get nearly the same map text: "12/15" must tick 12 and 15, while "12 / 15" with its
// spaces must tick nothing.
TEST_F(ItemDialogsProgramTest, TorviItemMapTicksOnlyNumbersSeparatedBySlashes)
{
    // The platform's transfer database, as its program leaves it.
    const QString transfer = dir.path() + "/TransDataDB.mdb";
    {
        QSqlDatabase db = plat::OpenDatabase(transfer, true);
        ASSERT_TRUE(db.isOpen());
        QSqlQuery q(db);
        for (const char* sql : {"create table testNum (id integer, num text)", "create table Login (LoginID integer)",
                                "create table TestItem (XMID integer, xm_name text, TestCount integer)",
                                "insert into TestItem values (12, '钢筋原材', 3)",
                                "insert into TestItem values (15, '钢筋焊接', 3)",
                                "insert into TestItem values (20, '混凝土抗压', 3)"})
            ASSERT_TRUE(q.exec(QString::fromUtf8(sql))) << sql;
        plat::CloseAllDatabases();
    }
    PzSet().writeString("SC_Param", "DataBasePath", transfer);
    Start(5);
    const QStringList names = ActiveNames();
    ASSERT_GE(names.size(), 2);
    TestTypeIni().writeString("TestType", names[0], "12/15");
    TestTypeIni().writeString("TestType", names[1], "12 / 15");

    QStringList first, second;
    ASSERT_TRUE(OpenItemDialog("TFrm_SetULParam_LV", [&](QWidget* d) {
        auto* grid = Child<QTableWidget>(d, "SG_XM");
        auto* list = Child<QTreeWidget>(d, "LV_XMID");
        // Read before any click, so it shows the ticks of the type selected on opening, names[0].
        first = Ticked(list);
        SelectRow(grid, 1);
        second = Ticked(list);
        // A tick of one's own, saved for the second type.
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == "20")
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(list->topLevelItem(i)).center());
        // With nothing ticked before, the one click on 20 makes the saved value "20", replacing
        // "12 / 15".
        Child<QPushButton>(d, "Btn_save")->click();
        // Ticked after Btn_save was clicked, yet IsRQLV is expected as 1 below: this setting does
        // not wait for that button.
        Child<QCheckBox>(d, "CB_lv")->setChecked(true);
        Child<QPushButton>(d, "Btn_exit")->click();
    }));
    EXPECT_EQ(first, QStringList({"12", "15"}));
    EXPECT_EQ(second, QStringList());
    EXPECT_EQ(TestTypeIni().readString("TestType", names[1]), "20");
    EXPECT_EQ(TestTypeIni().readString("Region", "IsRQLV"), "1");
    // The map of the TORVI number dialog follows the close.
    EXPECT_TRUE(UploadSet.TorviItemMap.contains(names[0] + "=12/15"));
    EXPECT_TRUE(UploadSet.TorviItemMap.contains(names[1] + "=20"));
    EXPECT_TRUE(UploadSet.IsRQLV);
}

TEST_F(ItemDialogsProgramTest, WqbSaveReplacesItsWholeSection)
{
    // An entry for a type the program does not list, written before the start. A save that merely
    // updated the listed names would leave it behind.
    PzSet().writeString("TestType_WQB_HTTP", "已删除的试验", "旧项目");
    Start(37);
    const QStringList names = ActiveNames();
    ASSERT_TRUE(OpenItemDialog("TFrm_Rele_WQH_HTTP", [&](QWidget* d) {
        auto* grid = Child<QTableWidget>(d, "SG_XM");
        const int row = NamedRow(grid, names[0]);
        ASSERT_GE(row, 0);
        grid->item(row, 2)->setText("钢筋原材拉伸");
        Child<QLineEdit>(d, "Et_SBBH")->setText("47");
        Child<QLineEdit>(d, "Et_addr")->setText("http://127.0.0.1:9/ext/lab/");
        auto* save = Child<QPushButton>(d, "Btn_save");
        save->click();
        // The button going grey is the sign that the save went through.
        EXPECT_FALSE(save->isEnabled());
        Child<QPushButton>(d, "Btn_exit")->click();
    }));
    const plat::IniFile ini = PzSet();
    EXPECT_FALSE(ini.valueExists("TestType_WQB_HTTP", "已删除的试验"));
    EXPECT_EQ(ini.readString("TestType_WQB_HTTP", names[0]), "钢筋原材拉伸");
    EXPECT_EQ(ini.readString("SC_Param", "WQB_HTTP_SBBH"), "47");
    EXPECT_EQ(ini.readString("SC_Param", "WQB_HTTP_Addr"), "http://127.0.0.1:9/ext/lab/");
}

// One name may stand under several codes as long as the ages differ, because the stored key is
// name@age: here name@7 holds 7 and name@28 holds 28.
TEST_F(ItemDialogsProgramTest, MhdkTakesOneTestAtTwoAgesAndRefusesItTwiceAtOne)
{
    Start(36);
    const QString name = ActiveNames().value(0);
    // Name and age picked from the list dropped over the clicked cell.
    auto pick = [](QWidget* d, int code, int col, const QString& text) {
        // Codes count from 1 and rows from 0: code 28 is row 27. Column 1 takes the name, column 2
        // the age.
        auto* grid = Child<QTableWidget>(d, "SG_XM");
        QTableWidgetItem* cell = grid->item(code - 1, col);
        grid->scrollToItem(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(cell).center());
        auto* list = Child<QComboBox>(d, "CB_Param_list");
        EXPECT_TRUE(ClickListItem(list, text)) << code << "/" << col << " " << text.toStdString();
        // Lets the event loop run briefly, so that a choice delivered through it has reached the
        // cell before the text is compared.
        QTest::qWait(20);
        EXPECT_EQ(cell->text(), text.trimmed());
    };
    QStringList shownAfterRefusal;
    QString caption;
    ASSERT_TRUE(OpenItemDialog("TFrm_Rele_MHDK", [&](QWidget* d) {
        caption = d->windowTitle();
        pick(d, 7, 1, name);
        pick(d, 7, 2, "7");
        pick(d, 28, 1, name);
        pick(d, 28, 2, "28");
        auto* save = Child<QPushButton>(d, "Btn_save");
        EXPECT_TRUE(save->isEnabled());
        save->click();
        EXPECT_FALSE(save->isEnabled()) << "saved";
        // The same test without an age under two codes: refused, naming the smaller.
        pick(d, 40, 1, name);
        // Picked after code 40, so a message naming 12 shows that the code decides, not the order
        // of picking.
        pick(d, 12, 1, name);
        // The list is compared whole below, so it may hold only what this second save told.
        prompt.ClearShown();
        save->click();
        shownAfterRefusal = prompt.ShownTexts();
        // After a refusal the edits are still unsaved, and the button stays available.
        EXPECT_TRUE(save->isEnabled());
        Child<QPushButton>(d, "Btn_exit")->click();
    }));
    EXPECT_EQ(caption, "设置试验项目代号") << "the dialog opens under its own caption";
    EXPECT_EQ(shownAfterRefusal, QStringList({"无法保存！项目代号[12]存在重复的试验名称设置，请确认。"}));
    const plat::IniFile ini = PzSet();
    // Exactly the two keys of the first save: the refused one wrote neither code 12 nor code 40.
    EXPECT_EQ(ini.readSection("TestType_MHDK"), QStringList({name + "@7", name + "@28"}));
    EXPECT_EQ(ini.readString("TestType_MHDK", name + "@7"), "7");
    EXPECT_EQ(ini.readString("TestType_MHDK", name + "@28"), "28");
}

} // namespace
