// The test-management page of Kalmora, offscreen against xovsim, driven through the
// real main window by the object names of its controls and dialogs.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/exptype.h"
#include "main/core/password.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/type_rules.h"
#include "main/core/workbench_model.h"
#include "main/run/test_run.h"
#include "main/testtypes/run_params.h"
#include "main/testtypes/type_catalogue.h"
#include "platform/system.h"
#include <QFileInfo>
#include "main/testtypes/type_config.h"
#include "main/testtypes/ui/ts_testmag.h"
#include "main/testtypes/ui/ut_mdl.h"
#include <QDialog>
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

// Checks the test-management page and the dialogs reached from it by working real widgets and then
// reading back the ini files, the databases and the global run state. The fixture starts a bench
// with its own installation folder and makes the rebar type current; a test shows the page, edits,
// saves and compares. Modal dialogs are answered by handlers registered under the dialog's name,
// message and input boxes by answers queued on the prompt, and both must be set up before the
// click that needs them. The globals CurUser, CurExpType and CurSeries are shared with the
// program, so a test that changes the role or the type shows the page again before it checks.
const QString kRebarDir = QStringLiteral("钢筋原材试验");

// Splits at line feeds only, so a carriage return would stay at the end of its line and take part
// in comparisons. A file that cannot be opened gives an empty list, while an empty file gives one
// empty line; isEmpty() on the result therefore tells whether the file could be read.
QStringList FileLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
}

// The raw bytes serve to prove that a refused save left a file exactly as it was. An unreadable
// file and an empty one both give an empty array.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Takes the trimmed text before the first equals sign: "ZeroValue=50" gives "ZeroValue". Section
// headers and blank lines give an empty key, which matches no name in a list of changed keys, so
// they are compared like any other line.
QString KeyOf(const QString& line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq).trimmed();
}

// Replaces the content of an edit the way an operator does: focus, select all, delete, type. With
// an empty text the edit simply stays empty. The assertion on null returns from this helper only;
// the calling test goes on with the failure recorded.
void TypeInto(QLineEdit* e, const QString& text)
{
    ASSERT_NE(e, nullptr);
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    // Keys are typed for plain text; Chinese text comes in as an input method gives it.
    bool ascii = true;
    // One character outside ASCII sends the whole text through insert(), so a mixed text is not
    // split between the two ways.
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 128;
    // Key events reach the edit one character at a time, so it can drop a single key and keep the
    // others: typing "5x0" into a number edit leaves "50".
    if (ascii)
        QTest::keyClicks(e, text);
    else
        e->insert(text);
}

// Fixture for the tests that need no open specimen group. SetUp starts the bench and opens the
// rebar type; the page itself stays null until a test calls ShowPage, because several tests first
// change the role, the ini file or the current type that the page is to load.
class TestMagE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
        w = bench.App().MainWindow();
        answers.Start();
        // The ID is that of the rebar type. Marking comes first and opening second: OpenExpType
        // makes the type marked as used the current one, which is also how later tests switch
        // types.
        MarkExpTypeUsed(QStringLiteral("AA0A87CA-AB7E-459A-BB50-53EA32DB8459"));
        OpenExpType();
    }

    // The page as the menu shows it.
    void ShowPage()
    {
        // The menu click is for coming from another tab. When the page is already in front, its
        // show service is called instead, so a test can change CurUser.Power or the current type
        // and call ShowPage again to see the page built for the new state.
        if (w->PC_main->currentWidget() == w->TS_testmag)
            w->Services().TestManagementShow();
        else
            w->N3Click();
        ASSERT_EQ(w->PC_main->currentWidget(), w->TS_testmag);
        page = w->findChild<TTestMagPage*>();
        ASSERT_NE(page, nullptr);
    }

    // Finds a control anywhere under the main window by object name. It returns a value, so it can
    // only use EXPECT: a missing control is recorded under its name and comes back as null, which
    // TypeInto then catches.
    template <class T>
    T* Get(const char* name)
    {
        T* c = Child<T>(w, name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    QString RebarIni() const { return bench.Home() + "/Experiments/钢筋原材试验/ExpParam/ExpParam.ini"; }
    // The catalogue of all types. The tests read two tables from it: ExpTypeList, where deletesign
    // 1 puts a type in the recycle box and IsActive 0 switches it off, and ExpStdParam with the
    // master formula rows.
    QString TypeListDb() const { return bench.Home() + "/DataBase/expInfo.mdb"; }

    SteelBench bench;
    ModalAnswers answers;
    TFrm_main* w = nullptr;
    TTestMagPage* page = nullptr;
};

// Edits five settings spread over three sheets, saves once, and checks the new values, the
// thresholds in memory and then each remaining line of the ini file.
TEST_F(TestMagE2e, SaveWritesTheEditedKeysAndKeepsEveryOtherLine)
{
    ShowPage();
    const QStringList before = FileLines(RebarIni());
    // Without this check an unreadable file would give an empty list, and the comparison loop at
    // the end would pass without comparing anything.
    ASSERT_FALSE(before.isEmpty());
    page->PC_Testmag->setCurrentIndex(1);
    TypeInto(Get<QLineEdit>("Et_ExpMag_zero"), "120");
    page->PC_Testmag->setCurrentIndex(0);
    TypeInto(Get<QLineEdit>("Et_YsjProt"), "8");
    page->PC_Testmag->setCurrentIndex(1);
    QTest::mouseClick(page->CB_ExpMag_curve, Qt::LeftButton);
    ASSERT_TRUE(page->CB_ExpMag_curve->isChecked());
    TypeInto(page->Et_ExpMag_curve, "300");
    page->PC_Testmag->setCurrentIndex(2);
    page->CB_ExpMag_X[0]->setCurrentIndex(3);
    // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(), so the
    // test emits it itself to make the page take note of the change.
    emit page->CB_ExpMag_X[0]->activated(3);
    ASSERT_TRUE(page->Btn_ExpMag_save->isEnabled());
    QTest::mouseClick(page->Btn_ExpMag_save, Qt::LeftButton);

    const plat::IniFile ini(RebarIni());
    EXPECT_EQ(ini.readString("ExpParam", "ZeroValue"), "120");
    EXPECT_EQ(ini.readString("BaseParam", "YsjProt"), "8");
    EXPECT_EQ(ini.readString("ExpParam", "CurveCheck"), "1");
    EXPECT_EQ(ini.readString("ExpParam", "CurveValue"), "300");
    EXPECT_EQ(ini.readString("CurveParam", "X1"), "3");
    // A finished save has nothing left to write, so the button goes grey again; it was enabled by
    // the edits above.
    EXPECT_FALSE(page->Btn_ExpMag_save->isEnabled());
    // The run time has the new thresholds at once.
    EXPECT_FLOAT_EQ(RunParams.ZeroValue, 120);
    EXPECT_FLOAT_EQ(RunParams.YsjProt, 8);

    // Every other line stands as it stood, in its order (keys the file lacked may be added).
    const QStringList changed{"ZeroValue", "YsjProt", "CurveCheck", "CurveValue", "X1"};
    QStringList after = FileLines(RebarIni());
    // Matches the old lines as an ordered subsequence of the new ones. The index only moves
    // forward, so a line that was dropped, altered or moved ahead of its neighbours runs it off
    // the end. With old lines A, B and new lines A, N, B, A matches at 0, N is passed over, and B
    // matches at 2.
    int at = 0;
    for (const QString& line : before) {
        if (changed.contains(KeyOf(line)))
            continue;
        while (at < after.size() && after[at] != line)
            ++at;
        ASSERT_LT(at, after.size()) << "line lost or changed: " << line.toStdString() << "\n" << after.join("\n").toStdString();
        // Steps past the matched line, so that two equal old lines need two equal new ones.
        ++at;
    }
    // The save goes through a file with this suffix at most for a moment; none may stay behind
    // beside the settings.
    EXPECT_FALSE(QFile::exists(RebarIni() + ".saving"));
}

// Tries two saves that must be refused and compares the ini file byte by byte after each, then
// shows that the limit case of equal values is accepted.
TEST_F(TestMagE2e, RefusedSavesShowTheirMessagesAndChangeNothing)
{
    // A threshold that is no number can only come from the file: the edits take digits only.
    ASSERT_TRUE(plat::IniFile(RebarIni()).writeString("ExpParam", "ZeroValue", "12a"));
    ShowPage();
    bench.prompt.ClearShown();
    // Taken after the bad threshold was planted, so the expected content includes it.
    const QByteArray before = FileBytes(RebarIni());
    ASSERT_TRUE(page->RB_HMZC->isChecked());
    struct Case {
        const char* removal;
        const char* protection;
        const char* zero; // nullptr: as loaded
        const char* message;
    } cases[] = {
        {"2", "5", nullptr, "设置参数非数值型，请确认！"},
        {"6", "5", "50", "引伸计提示摘除值不能大于引伸计保护设定值，请确认！"},
    };
    // The first case leaves the zero threshold as loaded, "12a", so the save stops at the number
    // check although removal 2 is within protection 5. The second types 50 there, which clears
    // that obstacle, and fails on the next rule because 6 is greater than 5. The order matters:
    // the second case overwrites the bad threshold that the first one needs.
    for (const Case& c : cases) {
        bench.prompt.ClearShown();
        page->PC_Testmag->setCurrentIndex(0);
        TypeInto(Get<QLineEdit>("Et_tickout"), c.removal);
        TypeInto(Get<QLineEdit>("Et_YsjProt"), c.protection);
        page->PC_Testmag->setCurrentIndex(1);
        if (c.zero)
            TypeInto(Get<QLineEdit>("Et_ExpMag_zero"), c.zero);
        QTest::mouseClick(page->Btn_ExpMag_save, Qt::LeftButton);
        EXPECT_TRUE(bench.prompt.ShownTexts().contains(QString::fromUtf8(c.message)))
            << c.message << " / " << bench.prompt.ShownTexts().join(" | ").toStdString();
        EXPECT_EQ(FileBytes(RebarIni()), before) << c.message;
    }
    // Letters never reach a number edit.
    TypeInto(Get<QLineEdit>("Et_ExpMag_zero"), "5x0");
    EXPECT_EQ(Get<QLineEdit>("Et_ExpMag_zero")->text(), "50");
    // "5" and "5" is accepted.
    bench.prompt.ClearShown();
    // Protection still holds 5 from the last case and the zero threshold now holds 50, so only the
    // removal value has to change. Equal values pass because the rule refuses a removal value only
    // when it is greater.
    page->PC_Testmag->setCurrentIndex(0);
    TypeInto(Get<QLineEdit>("Et_tickout"), "5");
    QTest::mouseClick(page->Btn_ExpMag_save, Qt::LeftButton);
    EXPECT_EQ(plat::IniFile(RebarIni()).readString("BaseParam", "Tickout"), "5")
        << bench.prompt.ShownTexts().join(" | ").toStdString();
}

// Shows the page at four levels in turn and checks which buttons and cells each level gets. The
// levels lie on both sides of each limit the page is checked for here.
TEST_F(TestMagE2e, RolesSeeWhatTheirLevelAllows)
{
    struct Case {
        int power;
        bool service, catalogue, colour, list;
    } cases[] = {{1, false, false, false, false}, {9, true, false, false, false}, {10, true, true, true, false},
                 {20, true, true, true, true}};
    for (const Case& c : cases) {
        CurUser.Power = c.power;
        ShowPage();
        // isHidden() tells whether the widget itself was hidden. isVisible() would also be false
        // when it merely sits on a sheet that is not in front, and the check would then depend on
        // the current tab.
        EXPECT_EQ(!w->Btn_mn->isHidden(), c.service) << c.power;
        for (QWidget* b : {static_cast<QWidget*>(page->Btn_ExpMag_add), static_cast<QWidget*>(page->Btn_ExpMag_Del),
                           static_cast<QWidget*>(page->Btn_ExpMag_recyle)})
            EXPECT_EQ(!b->isHidden(), c.catalogue) << c.power << " " << b->objectName().toStdString();
        EXPECT_EQ(!page->GB_TXML->isHidden(), c.colour) << c.power;
        EXPECT_EQ(!page->Btn_ExpMag_Mag->isHidden(), c.list) << c.power;
        // The type's name is renamed only above level 15; its code and kind never.
        EXPECT_EQ(bool(page->SG_ExpMag_Type->item(1, 1)->flags() & Qt::ItemIsEditable), c.power >= 16) << c.power;
        EXPECT_FALSE(page->SG_ExpMag_Type->item(0, 1)->flags() & Qt::ItemIsEditable);
        EXPECT_TRUE(page->SG_ExpMag_Type->item(3, 1)->flags() & Qt::ItemIsEditable);
    }
}

// Presses the service button with a wrong code, the installation's code, the old code after a
// change, and the new one, and counts how often the parameter window really opens.
TEST_F(TestMagE2e, ServiceParametersOpenOnlyForTheStoredCode)
{
    // The code is kept as a hash in the settings: the installation's own opens, and
    // after a change only the new one does.
    ShowPage();
    int opened = 0;
    // The handler closes the dialog at once, so each click returns and the count can be read
    // straight after it.
    answers.On("TFrm_MagParam", [&opened](QWidget* d) {
        ++opened;
        static_cast<QDialog*>(d)->reject();
    });
    bench.prompt.AnswerQuery(true, "37591846");
    QTest::mouseClick(w->Btn_mn, Qt::LeftButton);
    EXPECT_EQ(opened, 0) << "the code every installation once shared opens nothing";
    bench.prompt.AnswerQuery(true, bench.codes.access.ServicePassword);
    QTest::mouseClick(w->Btn_mn, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    // The new hash goes straight into setup.ini while the program runs. The next click must
    // already honour it, so the stored value has to be read at the time of asking and not only at
    // start-up.
    ASSERT_TRUE(plat::IniFile(bench.Home() + "/SystemSet/setup.ini")
                    .writeString("LoginCodes", "ServicePassword", HashPassword("4711", 1000)));
    bench.prompt.AnswerQuery(true, bench.codes.access.ServicePassword);
    QTest::mouseClick(w->Btn_mn, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    // Blanks around the typed code are ignored, so this answer counts as the new code and the
    // window opens for the second time.
    bench.prompt.AnswerQuery(true, " 4711 ");
    QTest::mouseClick(w->Btn_mn, Qt::LeftButton);
    EXPECT_EQ(opened, 2);
}

// Sets the cells of a formula-grid row (columns 1 to 13 in order).
void SetFormulaRow(QTableWidget* grid, int row, const QStringList& cells)
{
    // The cell at index 0 goes to column 1, so thirteen texts fill columns 1 to 13 and leave
    // column 0 and the ID in column 14 alone. The row must already have its items, which is why
    // callers add it with the dialog's own button first.
    for (int c = 0; c < cells.size(); ++c)
        grid->item(row, c + 1)->setText(cells[c]);
}

// Follows a master formula row from the editor into the types. The rebar type first gets two
// settings of its own, then a circular pair of rows is refused, a good row is saved, and the
// program is started again; the new row must arrive without undoing the type's own settings.
TEST_F(TestMagE2e, StandardParametersReachTheTypesAtTheNextStartWithoutTheirOwnEdits)
{
    const QString rebarDb = bench.Home() + "/Experiments/钢筋原材试验/ExpParam/ExpParam.mdb";
    // The type's own choices: a rounding rule and a parameter not displayed.
    RunSql(rebarDb, "update Exp_Std_Params set ModifyValue = '(~)100;' where ParamName = '抗拉强度' and shape = '无关'");
    int shown = 0;
    answers.On("TFrm_SetShowParam", [&shown](QWidget* d) {
        auto* list = Child<QListWidget>(d, "LV_param");
        for (QListWidgetItem* it : list->findItems("断后标距", Qt::MatchExactly))
            it->setCheckState(Qt::Unchecked);
        // The count proves that the handler ran and saw a filled list; it stays 0 when the dialog
        // never opens, and the check below then stops the test.
        shown = list->count();
        QTest::mouseClick(Child<QPushButton>(d, "Btn_save"), Qt::LeftButton);
    });
    QTest::mouseClick(Get<QPushButton>("Btn_Exp_SetParam"), Qt::LeftButton);
    ASSERT_GT(shown, 5);
    // An unticked parameter is stored as ShowSign -1. This is the state that has to survive the
    // restart further down.
    ASSERT_EQ(QueryInt(rebarDb, "select ShowSign from Exp_Std_Params where ParamName = '断后标距'"), -1);

    const int rowsBefore = QueryInt(TypeListDb(), "select count(*) from ExpStdParam");
    QStringList messages;
    // One handler serves both openings of the editor. The first pass adds the circular pair, the
    // second the good row.
    int pass = 0;
    answers.On("TFrm_SetExpParam", [&](QWidget* d) {
        auto* grid = Child<QTableWidget>(d, "SG_Param");
        // The button appends an empty row at the bottom, so the last row index is always the one
        // to fill.
        auto add = [&](const QStringList& cells) {
            QTest::mouseClick(Child<QPushButton>(d, "Btn_addRow"), Qt::LeftButton);
            SetFormulaRow(grid, grid->rowCount() - 1, cells);
        };
        // The ID column is the database's: it takes no typing.
        EXPECT_FALSE(grid->item(0, 14)->flags() & Qt::ItemIsEditable);
        if (pass++ == 0) {
            // Two values that each need the other.
            add({"临时参数", "环A", "0", "", "临时参数", "环B", "*", "常量参数", "2", "无关", "1", "", ""});
            add({"临时参数", "环B", "0", "", "临时参数", "环A", "+", "常量参数", "1", "无关", "1", "", ""});
        } else {
            // Reads as tensile strength divided by the constant 2, in MPa. The "1" lands in column
            // 11, the list of test codes the row applies to; 1 is the rebar type's code, which is
            // why a compression type must not receive the row at the end of the test.
            add({"临时参数", "半抗拉强度", "0", "MPa", "基本参数", "抗拉强度", "/", "常量参数", "2", "无关", "1", "", ""});
        }
        QTest::mouseClick(Child<QPushButton>(d, "Btn_save"), Qt::LeftButton);
        // Collected after the save and before the dialog is left, so the last text is the answer
        // to the save.
        messages = bench.prompt.ShownTexts();
        QTest::mouseClick(Child<QPushButton>(d, "Btn_exit"), Qt::LeftButton);
    });
    w->MenuItem("N_TestParams")->trigger();
    ASSERT_FALSE(messages.isEmpty());
    // The search for a circle may start at either value, so both ways of writing the same ring are
    // accepted.
    EXPECT_TRUE(messages.last().contains("环A → 环B → 环A") || messages.last().contains("环B → 环A → 环B"))
        << messages.last().toStdString();
    // The refusal covers the whole save: neither row of the ring may be written, and the LinkSet
    // mark that goes with a successful save must not be set.
    EXPECT_EQ(QueryInt(TypeListDb(), "select count(*) from ExpStdParam"), rowsBefore);
    EXPECT_NE(plat::IniFile(bench.Home() + "/SystemSet/setup.ini").readString("LinkSet", "Initial"), "1");

    w->MenuItem("N_TestParams")->trigger();
    EXPECT_EQ(QueryInt(TypeListDb(), "select count(*) from ExpStdParam"), rowsBefore + 1);
    EXPECT_EQ(QueryInt(TypeListDb(), "select ParamPosition from ExpStdParam where ParamName = '半抗拉强度'"), 0);
    EXPECT_EQ(plat::IniFile(bench.Home() + "/SystemSet/setup.ini").readString("LinkSet", "Initial"), "1");

    // The program again: the start-up copies the master rows into the types.
    bench.app.reset();
    bench.login = std::make_unique<ScriptedLogin>("admin", "999999");
    bench.app = std::make_unique<KalmoraApp>(TestAppOptions(bench.Home(), &bench.keyring));
    ASSERT_TRUE(bench.app->Start());
    EXPECT_EQ(QueryInt(rebarDb, "select count(*) from Exp_Std_Params where ParamName = '半抗拉强度'"), 1);
    // The start-up copy has to add what is missing and keep what the type chose: its rounding rule
    // and, below, the hidden parameter.
    QSqlQuery q = RunSql(rebarDb, "select ModifyValue from Exp_Std_Params where ParamType = '结果参数' and "
                                  "ParamName = '抗拉强度' and shape = '无关'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "(~)100;");
    EXPECT_EQ(QueryInt(rebarDb, "select ShowSign from Exp_Std_Params where ParamName = '断后标距'"), -1);
    // A compression type gets no tensile row.
    EXPECT_EQ(QueryInt(bench.Home() + "/Experiments/普通混凝土抗压/ExpParam/ExpParam.mdb",
                    "select count(*) from Exp_Std_Params where ParamName = '半抗拉强度'"),
              0);
}

// Creates a type through the dialog, with each wrong input tried once on the way, then checks its
// folder, databases and catalogue row, and at last runs a specimen in it to show that the copy is
// complete enough to work.
TEST_F(TestMagE2e, NewTypeFromTheRebarTemplateOpensAndRunsASpecimen)
{
    // Beside Experiments/: what "../x" would reach.
    QDir(bench.Home()).mkpath("x");
    QFile keep(bench.Home() + "/x/keep.txt");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("keep");
    keep.close();
    // Listed after x was made, so any entry the refused names might add to or remove from the
    // installation folder shows up as a difference.
    const QStringList homeBefore = QDir(bench.Home()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    // Level 10 is the lowest one tested here that gets the button for adding types.
    CurUser.Power = 10;
    ShowPage();
    ASSERT_FALSE(page->Btn_ExpMag_add->isHidden());
    QStringList messages;
    answers.On("TFrm_addtest", [&](QWidget* d) {
        auto* name = Child<QLineEdit>(d, "Et_testname");
        auto ok = [d] { QTest::mouseClick(Child<QPushButton>(d, "BitBtn1"), Qt::LeftButton); };
        // A name alone, with no template picked, must give the first refusal; the count of 1 below
        // belongs to this press.
        TypeInto(name, "无模板");
        ok();
        QTest::mouseClick(Child<QLineEdit>(d, "Et_mode"), Qt::LeftButton);
        auto* list = d->findChild<QTreeWidget*>("LV_testlist");
        // The dialog is rejected before the handler gives up. Otherwise it would stay open, the
        // click that opened it would not return, and the test would hang and not fail.
        if (!list || !list->isVisible()) {
            ADD_FAILURE() << "no template list";
            static_cast<QDialog*>(d)->reject();
            return;
        }
        const auto found = list->findItems("钢筋原材试验", Qt::MatchExactly);
        if (found.isEmpty()) {
            ADD_FAILURE() << "no rebar template";
            static_cast<QDialog*>(d)->reject();
            return;
        }
        // An item outside the visible part has a rectangle outside the viewport, and a click at
        // its centre would miss, so it is scrolled into view first. The click goes to the viewport
        // because that is the widget that receives an item view's mouse events.
        list->scrollToItem(found.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
        EXPECT_EQ(Child<QLineEdit>(d, "Et_mode")->text(), "钢筋原材试验");
        EXPECT_FALSE(list->isVisible());
        // The copy starts with its template's test code, and says what the field is.
        auto* code = Child<QLineEdit>(d, "Et_TestIdx");
        EXPECT_EQ(code->text(), "1");
        EXPECT_TRUE(code->placeholderText().contains(QStringLiteral("试验代码")));
        // Each of these would point outside the Experiments folder or below another one when used
        // as a folder name. Three presses give the three folder-name messages counted after the
        // dialog.
        for (const char* bad : {"../x", "a/b", ".."}) {
            TypeInto(name, bad);
            ok();
        }
        TypeInto(name, "新钢筋");
        // Without a test code the type would have neither its page nor its run.
        for (const char* bad : {"", "abc", "0"}) {
            TypeInto(code, bad);
            ok();
            // The refusal also puts the cursor back into the field at fault.
            EXPECT_EQ(d->focusWidget(), code) << bad;
        }
        TypeInto(code, "1");
        TypeInto(Child<QLineEdit>(d, "Et_showIdx"), "9");
        // Taken before the last press, so the counts below cover the refused attempts only.
        messages = bench.prompt.ShownTexts();
        ok();
    });
    QTest::mouseClick(page->Btn_ExpMag_add, Qt::LeftButton);
    EXPECT_EQ(messages.count("请先选择试验模板！"), 1) << messages.join(" | ").toStdString();
    EXPECT_EQ(messages.count("试验名称不能用作文件夹名称，请修改！"), 3) << messages.join(" | ").toStdString();
    // The empty code has a message of its own; "abc" and "0" share the one that asks for a
    // positive whole number, hence 1 and 2.
    EXPECT_EQ(messages.count("试验序号（试验代码）不能为空，请输入！"), 1) << messages.join(" | ").toStdString();
    EXPECT_EQ(messages.count("试验序号（试验代码）必须为正整数，请确认！"), 2) << messages.join(" | ").toStdString();

    // The new type: its folder, empty group data, its row, and it is current.
    const QString folder = bench.Home() + "/Experiments/新钢筋";
    ASSERT_TRUE(QFileInfo(folder + "/ExpParam/ExpParam.ini").exists());
    EXPECT_TRUE(QDir(folder + "/ExpData").isEmpty());
    // The template's settings are copied but not its groups and specimens, so both tables have to
    // exist and be empty.
    EXPECT_EQ(QueryInt(folder + "/ExpParam/ExpsList.mdb", "select count(*) from seriesInfo"), 0);
    EXPECT_EQ(QueryInt(folder + "/ExpParam/ExpsList.mdb", "select count(*) from sampleInfo"), 0);
    QSqlQuery row = RunSql(TypeListDb(), "select ExpID, DirName, reserve1, showOrder, moduleName from ExpTypeList "
                                         "where ExpName = '新钢筋'");
    ASSERT_TRUE(row.next());
    const QString id = row.value(0).toString();
    EXPECT_EQ(row.value(1).toString(), "新钢筋");
    EXPECT_EQ(row.value(2).toString(), "1");
    EXPECT_EQ(row.value(3).toInt(), 9);
    EXPECT_EQ(row.value(4).toString(), "HRB400E");
    // Releases the finished result before the test goes on to other databases and to a run that
    // writes new data.
    row.finish();
    EXPECT_EQ(plat::IniFile(folder + "/ExpParam/ExpParam.ini").readString("BaseParam", "ExpID"), id);
    // Each parameter row names the type it belongs to. A row still carrying another ID would be
    // left over from the template.
    EXPECT_EQ(QueryInt(folder + "/ExpParam/ExpParam.mdb", "select count(*) from Exp_Std_Params where TestStdName <> ?", {id}), 0);
    EXPECT_EQ(CurExpType.ExpID, id);
    EXPECT_EQ(page->SG_ExpMag_Type->item(1, 1)->text(), "新钢筋");
    // Nothing beside Experiments/ was made or touched.
    EXPECT_EQ(QDir(bench.Home()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), homeBefore);
    EXPECT_EQ(FileBytes(bench.Home() + "/x/keep.txt"), "keep");

    // It opens, takes a group and pulls a bar.
    QString error;
    // Opens the group in the type given by its ID, as the check of the current folder right after
    // it confirms.
    ASSERT_TRUE(bench.NewRebarGroup("N-1", 1, error, id)) << error.toStdString();
    EXPECT_EQ(CurExpType.DirName, "新钢筋");
    ASSERT_TRUE(bench.StartSpecimen(error)) << error.toStdString();
    ASSERT_TRUE(bench.WaitIdle(60000));
    EXPECT_EQ(QueryInt(folder + "/ExpParam/ExpsList.mdb", "select count(*) from seriesInfo"), 1);
    EXPECT_EQ(QDir(folder + "/ExpData").entryList({"*.mdb"}, QDir::Files).size(), 1);
}

// Takes a type through delete, restore and final removal, then switches types off and on, and
// tries at each stage what must be refused: foreign folders, an empty selection, and the deletion
// of the last active type.
TEST_F(TestMagE2e, RecycleBoxAndActiveSelectionKeepTheirRefusals)
{
    // A type of our own to send around, and a file beside Experiments/.
    NewTypeRequest r;
    r.templateID = "D6CE2BF7-1530-4852-B265-66D4A09C7BA4";
    r.templateDir = "普通混凝土抗压";
    r.name = "旧混凝土";
    r.kind = "抗压试验";
    r.code = "61";
    const QString id = CreateTypeFromTemplate(r);
    const QString folder = bench.Home() + "/Experiments/旧混凝土";
    ASSERT_TRUE(QFileInfo(folder).isDir());
    // Stands directly in the installation folder, which is where a folder name of ".." leads from
    // Experiments/.
    QFile planted(bench.Home() + "/planted.txt");
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write("planted");
    planted.close();
    // Recycled rows that must not take a folder with them.
    for (auto [name, dir] : {std::pair{"坏一", ".."}, std::pair{"坏二", ""}, std::pair{"坏三", "普通混凝土抗压"}})
        RunSql(TypeListDb(),
               "insert into ExpTypeList(ExpID, ExpName, TypeName, DirName, deletesign, IsActive) values(?, ?, '抗压试验', ?, 1, 0)",
               {plat::NewGuid(), QString::fromUtf8(name), QString::fromUtf8(dir)});

    CurUser.Power = 10;
    MarkExpTypeUsed(id);
    ShowPage();
    ASSERT_EQ(CurExpType.ExpID, id);
    // Delete from the page: to the recycle box, another type becomes current.
    bench.prompt.AnswerBox(6);
    QTest::mouseClick(page->Btn_ExpMag_Del, Qt::LeftButton);
    EXPECT_EQ(QueryInt(TypeListDb(), "select deletesign from ExpTypeList where ExpID = ?", {id}), 1);
    EXPECT_NE(CurExpType.ExpID, id);

    // Sets each row, not just the named ones, so ticks that were there before cannot slip into the
    // action.
    auto tick = [](QTreeWidget* list, const QStringList& names) {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            list->topLevelItem(i)->setCheckState(0, names.contains(list->topLevelItem(i)->text(0)) ? Qt::Checked
                                                                                                   : Qt::Unchecked);
    };
    auto recycle = [&](const QStringList& names, const char* button) {
        // The names and the button are captured by value: the handler is kept by the answerer, and
        // the parameters of this lambda are gone once it returns.
        answers.On("TFrm_recyMag", [&, names, button](QWidget* d) {
            tick(Child<QTreeWidget>(d, "LV_list"), names);
            QTest::mouseClick(Child<QPushButton>(d, button), Qt::LeftButton);
            QTest::mouseClick(Child<QPushButton>(d, "Btn_exit"), Qt::LeftButton);
        });
        QTest::mouseClick(page->Btn_ExpMag_recyle, Qt::LeftButton);
    };
    recycle({"旧混凝土"}, "Btn_restore");
    EXPECT_EQ(QueryInt(TypeListDb(), "select deletesign from ExpTypeList where ExpID = ?", {id}), 0);

    // Puts the restored type back into the box directly, so the two removal attempts below start
    // from the same state.
    RunSql(TypeListDb(), "update ExpTypeList set deletesign = 1 where ExpID = ?", {id});
    bench.prompt.AnswerBox(7); // asked, and not confirmed
    recycle({"旧混凝土"}, "Btn_delete");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    bench.prompt.ClearShown();
    bench.prompt.AnswerBox(6);
    // One good row and three bad ones go in a single press. ".." leads to the installation folder,
    // the empty name to Experiments/ itself, and the third to the folder of a type that still
    // exists. The bad ones must not be carried out and must not keep the good one from being
    // removed.
    recycle({"旧混凝土", "坏一", "坏二", "坏三"}, "Btn_delete");
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(QueryInt(TypeListDb(), "select count(*) from ExpTypeList where ExpID = ?", {id}), 0);
    // The three others are refused and stay in the box with everything they name.
    EXPECT_EQ(bench.prompt.ShownTexts().filter("该试验类型的文件夹不能删除").size(), 3)
        << bench.prompt.ShownTexts().join(" | ").toStdString();
    EXPECT_EQ(QueryInt(TypeListDb(), "select count(*) from ExpTypeList where ExpName like '坏%'"), 3);
    // The three checks from here match the three bad rows: the other type's database, the planted
    // file and the catalogue would each be lost if a row's folder were deleted as named.
    EXPECT_TRUE(QFileInfo(bench.Home() + "/Experiments/普通混凝土抗压/ExpParam/ExpParam.mdb").exists());
    EXPECT_EQ(FileBytes(bench.Home() + "/planted.txt"), "planted");
    EXPECT_TRUE(QFileInfo(bench.Home() + "/DataBase/expInfo.mdb").exists());

    // Active selection: a type off and on again; nothing switched off at all is refused.
    auto select = [&](const std::function<bool(const QString&)>& on) {
        answers.On("TFrm_SelShowTest", [&, on](QWidget* d) {
            auto* list = Child<QListWidget>(d, "LV_test");
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setCheckState(on(list->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
            QTest::mouseClick(Child<QPushButton>(d, "Btn_save"), Qt::LeftButton);
            // A successful save closes the dialog by itself. After a refused one it is still open
            // and has to be left by its exit button, or the menu action would not return.
            if (d->isVisible())
                QTest::mouseClick(Child<QPushButton>(d, "Btn_exit"), Qt::LeftButton);
        });
        w->MenuItem("N_SelTest")->trigger();
    };
    const QString concrete = "普通混凝土抗压";
    // Switching a type off changes two columns together, IsActive to 0 and deletesign to 1, and
    // ticking it again must set both back.
    select([&](const QString& n) { return n != concrete; });
    EXPECT_EQ(QueryInt(TypeListDb(), "select IsActive from ExpTypeList where ExpName = ?", {concrete}), 0);
    EXPECT_EQ(QueryInt(TypeListDb(), "select deletesign from ExpTypeList where ExpName = ?", {concrete}), 1);
    select([](const QString&) { return true; });
    EXPECT_EQ(QueryInt(TypeListDb(), "select IsActive from ExpTypeList where ExpName = ?", {concrete}), 1);
    EXPECT_EQ(QueryInt(TypeListDb(), "select deletesign from ExpTypeList where ExpName = ?", {concrete}), 0);
    // Counted before the attempt, so the refused empty selection can be shown to have changed no
    // type.
    const int active = QueryInt(TypeListDb(), "select count(*) from ExpTypeList where IsActive = 1 and deletesign = 0");
    bench.prompt.ClearShown();
    select([](const QString&) { return false; });
    EXPECT_EQ(QueryInt(TypeListDb(), "select count(*) from ExpTypeList where IsActive = 1 and deletesign = 0"), active);
    EXPECT_TRUE(bench.prompt.ShownTexts().join("").startsWith("保存失败。")) << bench.prompt.ShownTexts().join(" | ").toStdString();

    // The last active type cannot be deleted from the page.
    RunSql(TypeListDb(), "update ExpTypeList set IsActive = 0 where ExpID <> ?", {CurExpType.ExpID});
    bench.prompt.ClearShown();
    // The question is answered with yes, so if the type stays it is because of the rule and not
    // for want of a confirmation.
    bench.prompt.AnswerBox(6);
    QTest::mouseClick(page->Btn_ExpMag_Del, Qt::LeftButton);
    EXPECT_EQ(QueryInt(TypeListDb(), "select deletesign from ExpTypeList where ExpID = ?", {CurExpType.ExpID}), 0);
    EXPECT_TRUE(bench.prompt.ShownTexts().contains("至少要保留一个启用的试验类型，不能全部删除或停用！"));
}

// Covers two edges of saving: a shape section that is missing altogether must not be taken for a
// wrong number, and a failure in the type's database must undo or prevent the rest of the save.
TEST_F(TestMagE2e, AFailedSaveLeavesTheOldTypeAndATypeWithoutShapesSaves)
{
    // A tensile type without any shape saves.
    {
        // The section is erased before the page is shown, because the page takes its shapes from
        // the file when it loads.
        plat::IniFile ini(RebarIni());
        ASSERT_TRUE(ini.eraseSection("ShapeParam"));
    }
    ShowPage();
    page->PC_Testmag->setCurrentIndex(1);
    TypeInto(Get<QLineEdit>("Et_ExpMag_zero"), "77");
    QTest::mouseClick(page->Btn_ExpMag_save, Qt::LeftButton);
    EXPECT_FALSE(bench.prompt.ShownTexts().contains("设置参数非数值型，请确认！"))
        << bench.prompt.ShownTexts().join(" | ").toStdString();
    EXPECT_EQ(plat::IniFile(RebarIni()).readString("ExpParam", "ZeroValue"), "77");

    // A save whose database part fails changes neither the file nor the catalogue, and
    // the wait window goes.
    RunSql(bench.Home() + "/Experiments/钢筋原材试验/ExpParam/ExpParam.mdb", "drop table moduleInfo");
    // Taken after the table was dropped and after the good save, so it holds 77 for the zero
    // threshold. The failing save tries 99 and a new description; neither may be found afterwards.
    const QByteArray before = FileBytes(RebarIni());
    bench.prompt.ClearShown();
    TypeInto(Get<QLineEdit>("Et_ExpMag_zero"), "99");
    page->SG_ExpMag_Type->item(4, 1)->setText("改过的描述");
    QTest::mouseClick(page->Btn_ExpMag_save, Qt::LeftButton);
    EXPECT_FALSE(bench.prompt.ShownTexts().isEmpty());
    EXPECT_EQ(FileBytes(RebarIni()), before);
    QSqlQuery q = RunSql(TypeListDb(), "select ExpDesc from ExpTypeList where DirName = '钢筋原材试验'");
    ASSERT_TRUE(q.next());
    EXPECT_NE(q.value(0).toString(), "改过的描述");
    // The edits are still unsaved, so the button has to stay available for another attempt.
    EXPECT_TRUE(page->Btn_ExpMag_save->isEnabled());
    // The wait window may still exist after the failure, but it must not be showing, so visibility
    // is checked and not mere existence.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "TFrm_DynProce")
            EXPECT_FALSE(top->isVisible());
}

// Names must be unique within a kind only, but folders are shared by all kinds. The new tensile
// type may therefore carry the name of a compression type, and its folder gets the ID in square
// brackets to keep the two apart.
TEST_F(TestMagE2e, ANameWhoseFolderIsTakenGetsTheGuidSuffix)
{
    NewTypeRequest r;
    r.templateID = "AA0A87CA-AB7E-459A-BB50-53EA32DB8459";
    r.templateDir = "钢筋原材试验";
    r.name = "普通混凝土抗压"; // the folder of the compression type of that name
    r.kind = "拉伸试验";
    r.code = "1";
    const QString id = CreateTypeFromTemplate(r);
    QSqlQuery q = RunSql(TypeListDb(), "select DirName from ExpTypeList where ExpID = ?", {id});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "普通混凝土抗压[" + id + "]");
    EXPECT_TRUE(QFileInfo(bench.Home() + "/Experiments/普通混凝土抗压[" + id + "]/ExpParam/ExpParam.ini").exists());
    // The same name again under the same kind is refused, also while recycled.
    RunSql(TypeListDb(), "update ExpTypeList set deletesign = 1 where ExpID = ?", {id});
    // The check answers with the message text and creates nothing. The row made above is in the
    // recycle box by now and still blocks the name, since it could be restored.
    EXPECT_EQ(CheckNewType(r), "在拉伸试验试验类型下已存在此试验名称，请确认！");
}

// Opens the catalogue editor with the level alone, then with a wrong and a right code once one is
// stored, and checks that an edited display order reaches the database.
TEST_F(TestMagE2e, TypeListEditorOpensBehindItsGateAndSavesTheRows)
{
    CurUser.Power = 20;
    ShowPage();
    ASSERT_FALSE(page->Btn_ExpMag_Mag->isHidden());
    int opened = 0;
    answers.On("TFrm_ExpMag", [&opened](QWidget* d) {
        ++opened;
        auto* grid = Child<QTableWidget>(d, "SG_List");
        // The row is found by the type's name in column 2, so the test does not depend on the
        // order of the list; column 8 holds the display order.
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 2)->text() == "水泥胶砂抗压")
                grid->item(r, 8)->setText("42");
        QTest::mouseClick(Child<QPushButton>(d, "Btn_save"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(d, "Btn_exit"), Qt::LeftButton);
    });
    // Without a code in the settings the level is the gate.
    QTest::mouseClick(page->Btn_ExpMag_Mag, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(QueryInt(TypeListDb(), "select showOrder from ExpTypeList where ExpName = '水泥胶砂抗压'"), 42);
    // With one, it is asked for and must match.
    ASSERT_TRUE(plat::IniFile(bench.Home() + "/SystemSet/setup.ini")
                    .writeString("LoginCodes", "TypeListCode", HashPassword("2468", 1000)));
    // A wrong code must leave the count at 1, although the level that was enough before has not
    // changed.
    bench.prompt.AnswerQuery(true, "1357");
    QTest::mouseClick(page->Btn_ExpMag_Mag, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    bench.prompt.AnswerQuery(true, "2468");
    QTest::mouseClick(page->Btn_ExpMag_Mag, Qt::LeftButton);
    EXPECT_EQ(opened, 2);
}

// Works two nested dialogs: a click on the applicability cell of the formula editor opens the type
// chooser. The cell's codes have to come up as ticks, and the ticks have to return as codes only
// when the chooser is confirmed.
TEST_F(TestMagE2e, ApplicabilityIsChosenFromTheTypes)
{
    QStringList answers_;
    // Written by the outer handler and read by the inner one, which acts by it: 0 clears all ticks
    // and confirms, 1 leaves without confirming, and 2, the value after the loop, confirms the
    // ticks as they came.
    int step = 0;
    answers.On("TFrm_selType", [&](QWidget* d) {
        auto* list = Child<QTreeWidget>(d, "LV_type");
        QStringList ticked;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
                ticked << list->topLevelItem(i)->text(1);
        answers_ << ticked.join(",");
        if (step == 0) // nothing ticked
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                list->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        QTest::mouseClick(Child<QPushButton>(d, step == 1 ? "Btn_exit" : "Btn_ok"), Qt::LeftButton);
    });
    QStringList cells;
    answers.On("TFrm_SetExpParam", [&](QWidget* d) {
        auto* grid = Child<QTableWidget>(d, "SG_Param");
        auto clickCell = [grid] {
            // The cell may lie outside the visible part of the wide grid; only after scrolling
            // does its rectangle give a point that can be clicked.
            grid->scrollToItem(grid->item(0, 11));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(0, 11)).center());
        };
        grid->item(0, 11)->setText("1");
        // Round 0 opens with "1" ticked and confirms with nothing ticked, so the cell becomes
        // empty. Round 1 opens with no ticks and is left by the exit button, so the cell stays
        // empty.
        for (step = 0; step < 2; ++step) {
            clickCell();
            cells << grid->item(0, 11)->text();
        }
        // A kind's code stands for all its types and comes back as their codes.
        grid->item(0, 11)->setText("60");
        clickCell();
        cells << grid->item(0, 11)->text();
        QTest::mouseClick(Child<QPushButton>(d, "Btn_exit"), Qt::LeftButton);
    });
    w->MenuItem("N_TestParams")->trigger();
    // Every compressive type of the catalogue, in its display order.
    QStringList compressive;
    QSqlQuery q = RunSql(TypeListDbPath(), "select reserve1 from ExpTypeList where TypeName = '抗压试验' and "
                                           "deletesign = 0 and IsActive = 1 order by showOrder");
    while (q.next())
        compressive << q.value(0).toString();
    // Pins the first three codes, so that an empty or wrongly ordered query result cannot agree
    // with an equally wrong answer from the dialog.
    ASSERT_TRUE(compressive.mid(0, 3) == QStringList({"61", "62", "63"}));
    EXPECT_EQ(answers_, QStringList({"1", "", compressive.join(",")}));
    EXPECT_EQ(cells, QStringList({"", "", compressive.join(",")}));
}

// Ticking a shape must offer it as a default at once and store it with the save, without
// disturbing the round bar's entry.
TEST_F(TestMagE2e, AShapeTickedInTheListIsOfferedAndSaved)
{
    // The first field of an entry is the tick, 0 or 1, and the dimensions follow. The save below
    // must turn the 0 into 1 and leave 20 and 5 as they are.
    ASSERT_TRUE(plat::IniFile(RebarIni()).writeString("ShapeParam", "矩形", "0{|}20{|}5{|}0"));
    ShowPage();
    const auto found = page->LV_ExpMag_Shape->findItems("矩形", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first()->checkState(), Qt::Unchecked);
    EXPECT_EQ(page->CB_ExpMag_DefShape->findText("矩形"), -1);
    found.first()->setCheckState(Qt::Checked);
    EXPECT_GE(page->CB_ExpMag_DefShape->findText("矩形"), 0);
    // The box shows the ticked shape; back to the round bar as the default.
    page->CB_ExpMag_DefShape->setCurrentIndex(page->CB_ExpMag_DefShape->findText("圆形"));
    QTest::mouseClick(page->Btn_ExpMag_save, Qt::LeftButton);
    const plat::IniFile ini(RebarIni());
    EXPECT_EQ(ini.readString("ShapeParam", "矩形"), "1{|}20{|}5{|}0");
    EXPECT_EQ(ini.readString("ShapeParam", "圆形"), "1{|}20{|}0{|}0");
    EXPECT_EQ(ini.readString("BaseParam", "DefShape"), "圆形");

    // The workbench's "参数修约" opens the same rule editor.
    QTest::mouseClick(page->Btn_ExpMag_return, Qt::LeftButton);
    int opened = 0;
    answers.On("TFrm_modifyData", [&opened](QWidget* d) {
        ++opened;
        EXPECT_GT(Child<QListWidget>(d, "Lb_List")->count(), 0);
        QTest::mouseClick(Child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
    });
    QTest::mouseClick(Get<QPushButton>("Btn_Exp_revise"), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}

// Leaving a dimension edit of the shown shape stores the numbers of its edits in the
// shape's entry at once; while another edit holds no number, nothing changes and the
// operator is told. The save then writes the entry.
TEST_F(TestMagE2e, LeavingADimensionEditStoresTheShownShapesDimensions)
{
    ASSERT_TRUE(plat::IniFile(RebarIni()).writeString("ShapeParam", "矩形", "1{|}20{|}5{|}0"));
    ShowPage();
    const auto found = page->LV_ExpMag_Shape->findItems("矩形", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    page->LV_ExpMag_Shape->setCurrentItem(found.first());
    QLineEdit* width = Get<QLineEdit>("Et_ExpMag_Value1");
    QLineEdit* thickness = Get<QLineEdit>("Et_ExpMag_Value2");
    ASSERT_FALSE(width->isHidden());
    ASSERT_FALSE(thickness->isHidden());
    // A rectangle has two dimensions, so the third edit is hidden for it.
    ASSERT_TRUE(Get<QLineEdit>("Et_ExpMag_Value3")->isHidden());
    // Reads the entry from the list in memory, which shows what was stored before any save. The
    // name and the equals sign take three characters, so mid(3) leaves the value; a missing shape
    // gives an empty string.
    auto entry = [] {
        for (const QString& e : ShapeParamList)
            if (e.startsWith("矩形="))
                return e.mid(3);
        return QString();
    };

    TypeInto(width, "30");
    QTest::keyClick(width, Qt::Key_Return);
    EXPECT_EQ(entry(), "1{|}30{|}5{|}0");

    bench.prompt.ClearShown();
    TypeInto(thickness, "");
    TypeInto(width, "31");
    QTest::keyClick(width, Qt::Key_Return);
    // The width already reads 31, but with the thickness empty the set is not complete, so the
    // entry keeps 30 as a whole and takes no part of the new numbers.
    EXPECT_EQ(entry(), "1{|}30{|}5{|}0");
    ASSERT_NE(bench.prompt.Last(), nullptr);
    EXPECT_EQ(bench.prompt.Last()->text, "形状尺寸必须是数字。");

    TypeInto(thickness, "6.5");
    QTest::keyClick(thickness, Qt::Key_Return);
    // Leaving the thickness stores the numbers of all shown edits, so the 31 that was held back
    // before arrives together with 6.5.
    EXPECT_EQ(entry(), "1{|}31{|}6.5{|}0");
    page->CB_ExpMag_DefShape->setCurrentIndex(page->CB_ExpMag_DefShape->findText("圆形"));
    QTest::mouseClick(page->Btn_ExpMag_save, Qt::LeftButton);
    EXPECT_EQ(plat::IniFile(RebarIni()).readString("ShapeParam", "矩形"), "1{|}31{|}6.5{|}0");
}

// These tests run a specimen, so they build on the fixture that already has a steel group open;
// the window, the page and the dialog answers are local to each test.
class TestMagRunE2e : public SteelGroupTest {};

// Changes the rounding rule for every shape and the one for round bars in the same dialog, then
// pulls a bar and checks which of the two was applied to the result.
TEST_F(TestMagRunE2e, EditedRoundingRulesRoundTheNextResult)
{
    TFrm_main* w = bench.App().MainWindow();
    ModalAnswers answers;
    answers.Start();
    ASSERT_EQ(CurSeries.shape, QStringLiteral("圆形"));
    // A rule of its own for round bars beside the one for every shape.
    RunSql(TypeDb.ExpParam,
           "insert into Exp_Std_Params(TestStdName, ParamType, ParamName, Shape, ModifyValue, ShowSign, ParamPosition) "
           "values(?, '结果参数', '抗拉强度', '圆形', '(~)0.01', -1, 0)",
           {CurExpType.ExpID});
    // Loads the rules again, so that the row inserted just now is offered in the dialog.
    LoadModifyList();
    w->N3Click();
    auto* page = w->findChild<TTestMagPage*>();
    ASSERT_NE(page, nullptr);

    QStringList messages;
    answers.On("TFrm_modifyData", [&](QWidget* d) {
        auto* list = Child<QListWidget>(d, "Lb_List");
        auto* rows = Child<QTreeWidget>(d, "LV_XYList");
        auto* value = Child<QLineEdit>(d, "Et_Value");
        auto* down = Child<QLineEdit>(d, "Et_down");
        auto* up = Child<QLineEdit>(d, "Et_Up");
        auto click = [d](const char* name) { QTest::mouseClick(Child<QPushButton>(d, name), Qt::LeftButton); };
        auto choose = [list](const QString& text) {
            const auto found = list->findItems(text, Qt::MatchExactly);
            if (!found.isEmpty())
                list->setCurrentItem(found.first());
        };
        // Every shape: the middle interval gets the step 100.
        choose("抗拉强度");
        // The edits are made only if the list shows the expected three intervals. If it does not,
        // they are skipped, and the checks on messages and rules after the dialog fail instead of
        // an access to a missing row.
        if (rows->topLevelItemCount() == 3) {
            rows->setCurrentItem(rows->topLevelItem(1));
            click("Btn_Edit");
            TypeInto(value, "15");
            click("Btn_save"); // refused: 15 is no rounding step
            TypeInto(value, "100");
            click("Btn_save");
            // An interval over the others is refused.
            click("Btn_Add");
            // 100 to 300 cuts into both the interval up to 200 and the one from 200 to 1000, so it
            // is refused as a conflict.
            TypeInto(down, "100");
            TypeInto(up, "300");
            TypeInto(value, "1");
            click("Btn_save");
        }
        // Round bars: delete the one interval, then add one for every value with step 1000.
        choose("抗拉强度-----圆形");
        if (rows->topLevelItemCount() == 1) {
            rows->setCurrentItem(rows->topLevelItem(0));
            click("Btn_del");
            click("Btn_Add");
            // Both limits stay blank, which makes the interval cover all values and is stored as
            // "(~)1000;".
            TypeInto(value, "1000");
            click("Btn_save");
        }
        messages = bench.prompt.ShownTexts();
        click("BitBtn1");
    });
    QTest::mouseClick(page->Btn_ModifyData, Qt::LeftButton);
    EXPECT_TRUE(messages.contains("修约间隔有错误！")) << messages.join(" | ").toStdString();
    EXPECT_TRUE(messages.contains("修约范围冲突！")) << messages.join(" | ").toStdString();

    // Each shape's row holds its own rule: the edit of the round bars left the other alone.
    EXPECT_EQ(GetRoundRule("抗拉强度", "无关"), "(~200]1;(200~1000]100;(1000~)10;");
    EXPECT_EQ(GetRoundRule("抗拉强度", "圆形"), "(~)1000;");

    // Back to the workbench and one bar: its strength (610 MPa in the model) is rounded
    // by the round bars' rule.
    QTest::mouseClick(page->Btn_ExpMag_return, Qt::LeftButton);
    ASSERT_EQ(w->PC_main->currentWidget(), w->TS_test);
    bench.SetSpecimen(Single(M_PI * 100));
    QString error;
    ASSERT_TRUE(bench.StartSpecimen(error)) << error.toStdString();
    // Kept before the wait, so the query below stays with this bar even if the current specimen
    // changes when the run ends.
    const QString sampleID = CurSeries.SampleID;
    ASSERT_TRUE(bench.WaitIdle(60000));
    QSqlQuery q = RunSql(TypeDb.Series,
                         "select ParamValue from sampleParam where sampleID = ? and ParamType = '基本参数' and ParamName = ?",
                         {sampleID, QStringLiteral("抗拉强度")});
    ASSERT_TRUE(q.next());
    // 610 rounded in steps of 1000 gives 1000. The rule for every shape would have used the step
    // 100 and given 600, so the value shows which rule was taken.
    EXPECT_EQ(plat::StrToFloatDef(q.value(0).toString(), 0), 1000.0) << q.value(0).toString().toStdString();
}

} // namespace

namespace {

// The template dialog from "设置试验组模板" of the page, answered by `inside` on the
// template `name`; false when it never came up.
bool OnTemplateDialog(ModalAnswers& answers, TTestMagPage* page, const QString& name,
                      const std::function<void(TFrm_mdl*)>& inside)
{
    // Becomes true only when the window that came up really is the template dialog. Callers assert
    // on the result, since otherwise their `inside` would not have run and the values it collects
    // would be empty.
    bool shown = false;
    answers.On(QStringLiteral("Frm_mdl"), [&](QWidget* w) {
        auto* dlg = qobject_cast<TFrm_mdl*>(w);
        shown = dlg != nullptr;
        if (dlg) {
            // The template is opened before the caller's part, so that `inside` already works on
            // the grid of the wanted template, and the dialog is accepted afterwards in any case.
            dlg->OpenNode(name);
            inside(dlg);
            dlg->accept();
        }
    });
    Child<QPushButton>(page, "Btn_ExpMag_setParam")->click();
    return shown;
}

} // namespace

// The template dialog's grid offers the lists of its test code: the proof-load rows
// their own sections; a concrete size picked there gives the template its correction
// factor and loading rate, and leaves the open group's area and steps alone.
TEST_F(TestMagE2e, TemplateGridPicksFromTheListsOfItsCodeAndDerivesItsRows)
{
    MarkExpTypeUsed(QStringLiteral("A74878FD-9C03-5BCD-AFEF-5E5D62477062"));
    OpenExpType();
    ASSERT_EQ(CurExpType.TypeSign1, 53);
    ShowPage();
    QStringList kinds, threads;
    QString picked;
    ASSERT_TRUE(OnTemplateDialog(answers, page, "M12-8.8", [&](TFrm_mdl* d) {
        auto* list = Child<QComboBox>(d, "CB_Param_list");
        // The rows share one combo box, which is filled for the cell that was pressed last. Its
        // items therefore have to be copied before the next cell is pressed.
        PressValueCell(d->Grd_sParam, "控制类型");
        for (int i = 0; i < list->count(); ++i)
            kinds << list->itemText(i);
        ClickListItem(list, "位移控制(mm/min)");
        picked = NamedValue(d->Grd_sParam, "控制类型");
        PressValueCell(d->Grd_sParam, "螺纹规格");
        for (int i = 0; i < list->count(); ++i)
            threads << list->itemText(i);
    }));
    EXPECT_EQ(kinds, QStringList({"力值控制(kN/s)", "位移控制(mm/min)"}));
    EXPECT_EQ(picked, "位移控制(mm/min)");
    EXPECT_EQ(threads, QStringList({"M8", "M10", "M12", "M16", "M20"}));

    MarkExpTypeUsed(QStringLiteral("D6CE2BF7-1530-4852-B265-66D4A09C7BA4"));
    OpenExpType();
    ASSERT_EQ(CurExpType.TypeSign1, 61);
    ShowPage();
    // A value that no size in the list would give, so it shows whether the choice in the template
    // leaked into the open group. The rate of the workbench step is remembered for the same
    // reason.
    CurSeries.area = 123;
    const QString stepRate = Workbench().steps[1].rate;
    QString factor, rate;
    ASSERT_TRUE(OnTemplateDialog(answers, page, "C30标准试件", [&](TFrm_mdl* d) {
        PressValueCell(d->Grd_sParam, "试件规格(mm)");
        ClickListItem(Child<QComboBox>(d, "CB_Param_list"), "100*100*100");
        factor = NamedValue(d->Grd_sParam, "修正系数");
        rate = NamedValue(d->Grd_sParam, "载荷速度(kN/s)");
    }));
    EXPECT_EQ(factor, "0.95");
    // 0.5 N/mm² per second on 10000 mm² makes 5000 N/s, which is 5.00 kN/s.
    EXPECT_EQ(rate, "5.00"); // 0.5 MPa/s on 100 × 100 mm
    EXPECT_FLOAT_EQ(CurSeries.area, 123);
    EXPECT_EQ(Workbench().steps[1].rate, stepRate);

    // A constant-load template: the loading time typed sets the rate key by key.
    MarkExpTypeUsed(QStringLiteral("E96C338B-8629-5D17-9A11-4018502EE132"));
    OpenExpType();
    ASSERT_EQ(CurExpType.TypeSign1, 152);
    ShowPage();
    QString constRate;
    ASSERT_TRUE(OnTemplateDialog(answers, page, "100kN定荷", [&](TFrm_mdl* d) {
        QTableWidget* t = d->Grd_sParam;
        const int r = NamedRow(t, "定荷加载时间(s)");
        t->setCurrentCell(r, 2);
        t->editItem(t->item(r, 2));
        // An item view places its cell editor directly in the viewport, so only direct children
        // are searched. If no editor opened, the rate stays empty and the check after the dialog
        // fails.
        auto* editor = t->viewport()->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
        if (!editor)
            return;
        editor->selectAll();
        QTest::keyClicks(editor, "25");
        // Read while the editor is still open and without Enter, because the rate has to follow
        // each key: 100 kN over 2 s after the first key, over 25 s after the second.
        constRate = NamedValue(t, "定荷加载速率");
    }));
    EXPECT_EQ(constRate, "4.00"); // 100 kN in 25 s
}

// The template box shows the type's templates as they are now: when it drops down,
// and as soon as the template dialog closes.
TEST_F(TestMagE2e, TheTemplateBoxIsFilledAgainWhenItDropsAndAfterTheTemplateDialog)
{
    ShowPage();
    QComboBox* box = page->CB_ExpMag_DefModule;
    const QString chosen = box->currentText();
    ASSERT_FALSE(chosen.isEmpty());
    // Made by another window of the type.
    RunSql(bench.Home() + "/Experiments/钢筋原材试验/ExpParam/ExpParam.mdb",
           "insert into moduleInfo(moduleName, mParam, mValue) values('外来模板', '', '')");
    // The row went straight into the database, so the box cannot know it yet; this makes sure that
    // it is the drop-down that brings it in.
    ASSERT_EQ(box->findText("外来模板"), -1);
    box->showPopup();
    EXPECT_GE(box->findText("外来模板"), 0);
    box->hidePopup();
    EXPECT_EQ(box->currentText(), chosen) << "the choice is kept";
    // Made in the template dialog.
    ASSERT_TRUE(OnTemplateDialog(answers, page, chosen, [this](TFrm_mdl* d) {
        // The name is queued before the call, because creating a template asks for it right away.
        bench.prompt.AnswerInputBox(QStringLiteral("新做的模板"));
        d->NewTemplateClick();
    }));
    // The box was not dropped down again, so the new entry can only come from the refill after the
    // dialog closed.
    EXPECT_GE(box->findText("新做的模板"), 0);
    EXPECT_EQ(box->currentText(), chosen);
}

// Leaving an edit of the page checks it at once: the message of its setting, and the
// focus back on it.
TEST_F(TestMagE2e, LeavingAnEditChecksItAndKeepsTheFocus)
{
    ShowPage();
    // Focus moves (and leaves an edit) only in the active window.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    page->RB_HMZC->setChecked(true);
    // Each case gives the sheet, the edit, the text that is left in it, the expected message or
    // null for none, and a good value to restore. "0.0" is there to show that zero is recognised
    // by value and not by its spelling.
    const struct {
        int sheet;
        const char* edit;
        const char* text;
        const char* message;
        const char* good;
    } cases[] = {
        {0, "Et_YsjProt", "", "引伸计保护设置不能为空，请输入！", "6"},
        {0, "Et_YsjProt", "0", "引伸计保护设置必须大于0，请输入！", "6"},
        {0, "Et_tickout", "", "引伸计提示摘除值不能为空，请输入！", "2"},
        {0, "Et_tickout", "0.0", "引伸计提示摘除值必须大于0，请输入！", "2"},
        {1, "Et_ExpMag_zero", ".", "该参数数值必须为数字，请确认！", "50"},
        {1, "Et_ExpMag_Line1", "", nullptr, "5"}, // empty: no message (the save fills or refuses it)
        {1, "Et_ExpMag_curve", "abc", "曲线起限的数值必须为数字，请确认！", "300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " '" + c.text + "'");
        page->PC_Testmag->setCurrentIndex(c.sheet);
        // The curve limit is edited with its check box on. The box is clicked only when it is off,
        // since a second click would switch it off again.
        if (qstrcmp(c.edit, "Et_ExpMag_curve") == 0 && !page->CB_ExpMag_curve->isChecked())
            QTest::mouseClick(page->CB_ExpMag_curve, Qt::LeftButton);
        auto* e = Get<QLineEdit>(c.edit);
        ASSERT_NE(e, nullptr);
        bench.prompt.ClearShown();
        TypeInto(e, c.text);
        QTest::keyClick(e, Qt::Key_Tab);
        if (c.message) {
            ASSERT_NE(bench.prompt.Last(), nullptr);
            EXPECT_EQ(bench.prompt.Last()->text, QString::fromUtf8(c.message));
            EXPECT_EQ(w->focusWidget(), e) << "the focus came back";
        } else {
            EXPECT_TRUE(bench.prompt.Shown().empty());
        }
        // Typing a valid value lets the focus leave the edit again, so the next case does not
        // start with a pending complaint from this one.
        TypeInto(e, c.good);
        QTest::keyClick(e, Qt::Key_Tab);
    }
    bench.prompt.ClearShown();
    // A good value passes silently.
    TypeInto(Get<QLineEdit>("Et_ExpMag_curve"), "250");
    QTest::keyClick(page->Et_ExpMag_curve, Qt::Key_Tab);
    EXPECT_TRUE(bench.prompt.Shown().empty());
}
