/*
 * Drives the main window through its handlers and menu actions and checks what the operator would
 * see: refusals during a test, menus per login, checked value inputs, the link label and the place
 * of tooltips. The fixture hands the window callbacks that only count their calls, so no other
 * window opens. Prompts are answered and recorded by the scripted prompt of the base fixture. Run
 * state, platform number and stored values are globals shared with the program, so the tests set
 * them before each step and the fixture puts the run state back.
 */
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolTip>

#include "main/core/role_menus.h"
#include "main/core/shell_inputs.h"
#include "main/app/ui/ut_main.h"
#include "platform/ini.h"
#include "main/core/ui/shell_fixture.h"

namespace {

class MainWindowTest : public ShellTest {
protected:
    // The callbacks capture the fixture and must be in place before the window is built from them.
    // SaveSG_Param reads saveResult at the moment of the call, so a test can make saving fail
    // later on.
    void SetUp() override
    {
        ShellTest::SetUp();
        MainWindowServices s;
        s.CalibPoints = [this] { ++opened["CalibPoints"]; };
        s.LinkSettings = [this] { ++opened["LinkSettings"]; };
        s.UserManagement = [this] { ++opened["UserManagement"]; };
        s.CalibRun = [this] { ++opened["CalibRun"]; };
        s.ToggleTestChooser = [this] { ++opened["TestChooser"]; };
        s.TestManagementShow = [this] { ++opened["TestManagement"]; };
        s.QueryShow = [this] { ++opened["Query"]; };
        s.CtrlParam = [this] { ++opened["CtrlParam"]; };
        s.SaveSG_Param = [this] { ++saves; return saveResult; };
        w = std::make_unique<TFrm_main>(s);
    }
    // The run state goes back to idle before the window is destroyed, and the window goes before
    // the base fixture takes down what it was built on. If a test has already destroyed the
    // window, the reset does nothing.
    void TearDown() override
    {
        RunState = 0;
        w.reset();
        ShellTest::TearDown();
    }

    std::unique_ptr<TFrm_main> w;
    // Calls per service, under the names given in SetUp. Looking up a name with [] adds it with 0,
    // so a check for an empty map needs a clear first.
    std::map<std::string, int> opened;
    int saves = 0;
    bool saveResult = true;
};

TEST_F(MainWindowTest, GuardedEntriesRefuseWhileATestRuns)
{
    // A null service marks a handler without a counting callback; for those rows only the refusal
    // is checked.
    struct {
        const char* name;
        void (TFrm_main::*handler)();
        const char* message;
        const char* service;
    } cases[] = {
        {"N3", &TFrm_main::N3Click, "试验中不能进行试验管理，请先停止试验。", "TestManagement"},
        {"N_BD", &TFrm_main::N_BDClick, "试验中不能查看标定点参数，请先停止试验。", "CalibPoints"},
        {"N_SetLink", &TFrm_main::N_SetLinkClick, "试验中不能进行联机端口设置，请先停止试验。", "LinkSettings"},
        {"N_usermag", &TFrm_main::N_usermagClick, "试验中不能进行用户管理，请先停止试验。", "UserManagement"},
        {"Btn_sltType", &TFrm_main::Btn_sltTypeClick, "试验中不能进行试验管理，请先停止试验。", "TestChooser"},
        {"Btn_Exp_BD", &TFrm_main::Btn_Exp_BDClick, "试验中不能进行标定，请先停止试验。", "CalibRun"},
        {"Btn_Exp_report", &TFrm_main::Btn_Exp_reportClick, "试验中不能查询报表，请先停止试验。", "Query"},
        {"Btn_SetSys", &TFrm_main::Btn_SetSysClick, "试验中不能进行系统设置，请先停止试验。", nullptr},
        {"N_change", &TFrm_main::N_changeClick, "试验中不能进行切换用户，请先停止试验。", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from empty counters, otherwise the calls of the row before would hide a
        // window opened in spite of the refusal.
        opened.clear();
        saves = 0;
        prompt.ClearShown();
        RunState = 1;
        (w.get()->*c.handler)();
        ASSERT_NE(prompt.Last(), nullptr);
        EXPECT_EQ(prompt.Last()->text, QString::fromUtf8(c.message));
        EXPECT_EQ(prompt.Last()->caption, QStringLiteral("提  示"));
        EXPECT_EQ(prompt.Last()->kind, 1);
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(saves, 0);
        if (!c.service)
            continue;
        // Idle: the pending edits are saved first, then the window opens ...
        RunState = 0;
        prompt.ClearShown();
        (w.get()->*c.handler)();
        EXPECT_EQ(saves, 1);
        EXPECT_EQ(opened[c.service], 1);
        EXPECT_TRUE(prompt.Shown().empty());
        // ... unless the save fails.
        saveResult = false;
        (w.get()->*c.handler)();
        // Still 1 from the click before: the failed save kept the window from opening a second
        // time.
        EXPECT_EQ(opened[c.service], 1);
        saveResult = true;
    }
    // Unguarded: the controller parameters open while a test runs.
    RunState = 1;
    opened.clear();
    // Goes through the menu action instead of calling a handler, so the connection between the two
    // is checked as well.
    w->MenuItem("N_CtrlParam")->trigger();
    EXPECT_EQ(opened["CtrlParam"], 1);
}

// One window goes through all the logins in turn, so each login must also take back what the one
// before it had shown. The upload entry, for instance, appears in the third case and has to be
// gone in the fourth.
TEST_F(MainWindowTest, MenusFollowTheRole)
{
    // In these cases the simulation button needs both the mnkg setting and a privileged login: the
    // first case has the setting alone and the second the privilege alone, and neither shows it.
    // The upload entry appears only with platform 3.
    struct {
        QString password;
        int ulServer;
        bool mnkg;
        bool privileged; // N_BD, N_LoadData, N_XTCS, calibration button
        bool upload;
        bool simEnd;
        bool service;    // N_XZXS, N_posi, N_GSDS, N_Other
        bool testParams;
    } cases[] = {
        {"tester:111111", 0, true, false, false, false, false, false},
        {"admin:999999", 0, false, true, false, false, false, false},
        {"admin:999999", 3, true, true, true, true, false, false},
        {"admin:999999", 8, false, true, false, false, false, false},
        {"service:101010", 3, false, true, true, false, false, false},
        {"x:" + codes.login.Debug1, 0, false, true, false, false, true, false},
        {"x:" + codes.login.SuperDebug, 0, false, true, false, false, true, true},
    };
    // The user panel reads the same word before the first login as after every one.
    EXPECT_EQ(w->Pnl_username->text(), QStringLiteral("登录用户名："));
    plat::IniFile setup(PathInfo.sSysPath + "setup.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password.toStdString() + " platform " + std::to_string(c.ulServer));
        // Platform and mnkg setting are in place before the login, and the menus are read only
        // after AfterLogin.
        ULServer = c.ulServer;
        setup.writeInteger("System", "mnkg", c.mnkg ? 1 : 0);
        // The user name stands before the colon and the password after it, so neither may contain
        // a colon itself.
        const QStringList up = c.password.split(':');
        ASSERT_EQ(CheckLogin(up[0], up[1], false), 0);
        w->AfterLogin(false);
        EXPECT_EQ(w->MenuItem("N_BD")->isVisible(), c.privileged);
        EXPECT_EQ(w->MenuItem("N_LoadData")->isVisible(), c.privileged);
        EXPECT_EQ(w->MenuItem("N_XTCS")->isVisible(), c.privileged);
        EXPECT_EQ(w->Btn_Exp_BD->isEnabled(), c.privileged);
        EXPECT_EQ(w->MenuItem("N_upload")->isVisible(), c.upload);
        // The window is never shown in this test, so isVisible would be false for the button in
        // every case; isHidden reads the button's own state. Menu actions carry a visible flag of
        // their own and do not have this problem.
        EXPECT_EQ(!w->Btn_mnjs1->isHidden(), c.simEnd);
        for (const char* item : {"N_XZXS", "N_posi", "N_GSDS", "N_Other"})
            EXPECT_EQ(w->MenuItem(item)->isVisible(), c.service) << item;
        EXPECT_EQ(w->MenuItem("N_TestParams")->isVisible(), c.testParams);
        EXPECT_EQ(w->Pnl_username->text(), QStringLiteral("登录用户名： ") + CurUser.UserName);
        // Entries that are never offered stay hidden for every role.
        EXPECT_FALSE(w->MenuItem("N_XTCS1")->isVisible());
        EXPECT_FALSE(w->MenuItem("N_BGColor")->isVisible());
    }
}

TEST_F(MainWindowTest, ValueInputsCheckAndStore)
{
    plat::IniFile setup(PathInfo.sSysPath + "setup.ini");
    struct {
        bool (*enter)();
        bool ok;
        const char* typed;
        bool stored;
        const char* section;
        const char* key;
        const char* kept;
        const char* message;
    } cases[] = {
        {EnterControlCorrection, true, " 1.5 ", true, "XZXS", "XZXS", "1.5", nullptr},
        {EnterControlCorrection, true, "", false, "XZXS", "XZXS", "1.5", "控制修正值必须为数值！"},
        {EnterControlCorrection, true, "abc", false, "XZXS", "XZXS", "1.5", "控制修正值必须为数值！"},
        {EnterControlCorrection, false, "9", false, "XZXS", "XZXS", "1.5", nullptr}, // Cancel
        {EnterPositionControlSC, true, "0.8", true, "WYZHXS", "WYZHXS", "0.8", nullptr},
        {EnterHoldPointCount, true, "2.5", false, "XZXS", "GSDS", "<none>", "点数数必须为整数！"},
        {EnterHoldPointCount, true, "12", true, "XZXS", "GSDS", "12", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        prompt.ClearShown();
        // The answer is queued first because enter() asks its question and returns within one
        // call.
        prompt.AnswerQuery(c.ok, QString::fromUtf8(c.typed));
        EXPECT_EQ(c.enter(), c.stored);
        EXPECT_EQ(setup.readString(c.section, c.key, "<none>"), QString::fromUtf8(c.kept));
        const PromptRecord* last = prompt.Last();
        ASSERT_NE(last, nullptr);
        // A refused value leaves the error message as the last prompt; a stored or cancelled one
        // leaves the question itself.
        if (c.message) {
            EXPECT_EQ(last->text, QString::fromUtf8(c.message));
        } else {
            EXPECT_EQ(last->type, PromptRecord::Query);
            EXPECT_EQ(last->caption, QStringLiteral("提示"));
        }
    }
    // The file keeps the 1.5 that was typed while the program holds it times 1000. The position
    // factor is held unscaled.
    EXPECT_DOUBLE_EQ(ControlCorrection, 1500.0);
    EXPECT_FLOAT_EQ(float(PositionControlSC), 0.8f);
    EXPECT_EQ(HoldPointCount, 12);
}

TEST_F(MainWindowTest, LinkLabelAndEndFlag)
{
    EXPECT_EQ(w->LinkLabelText(), QStringLiteral("脱机状态"));
    w->SetLinkLabel(QStringLiteral("联机状态"), true);
    EXPECT_EQ(w->Lb_com->text(), QStringLiteral("联机状态"));
    EXPECT_TRUE(w->Lb_com->styleSheet().contains("green"));
    w->SetLinkLabel(QStringLiteral("脱机状态"), false);
    EXPECT_TRUE(w->Lb_com->styleSheet().contains("red"));
    // Destroying the window before the file is opened lets the next check see what closing left
    // behind.
    w.reset(); // FormDestroy
    EXPECT_EQ(plat::IniFile(PathInfo.sRootPath + "shangchuan/pz_set.ini").readString("SC_Flag", "End_Flag"), "0");
}

// The status row stands at the foot of the window, and so of the screen when the window
// is maximised; a desktop's bottom panel (40 pixels high, say) covers the screen's foot
// though the screen goes on below it, and Qt opens a tooltip below the pointer. The
// row's tooltips (the test state's whole notes, the pace) open above the row.
TEST_F(MainWindowTest, TheStatusRowsTooltipsOpenAboveTheRow)
{
    // Room below the row on the screen: where Qt would open a tooltip of its own.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The window takes the upper half of the free area. With 1920 by 1040 pixels it is 520 high
    // and starts at 30, so it ends near 550 and leaves some 490 below.
    w->setGeometry(QRect(screen.topLeft() + QPoint(10, 30), QSize(screen.width() - 20, screen.height() / 2)));
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->Pnl_TestState->setText(QStringLiteral("正在试验 控制器数据中断约1.5秒"));
    w->Pnl_TestState->setToolTip(w->Pnl_TestState->text());
    w->Pnl_Pace->setText(QStringLiteral("时间倍率×20"));
    w->Pnl_Pace->setToolTip(QStringLiteral("控制器是以20倍速运行的模拟器"));
    w->Pnl_Pace->show();
    // Lets the layout settle with the new texts before positions are measured.
    QApplication::processEvents();
    const int rowTop = w->Pnl_status->mapToGlobal(QPoint(0, 0)).y();
    ASSERT_GT(screen.bottom() - rowTop, 100) << "no room below the row";
    for (QLabel* panel : {w->Pnl_TestState, w->Pnl_Pace}) {
        SCOPED_TRACE(panel->objectName().toStdString());
        const QPoint at = panel->rect().center();
        // Sending the help event directly asks for the tooltip at once, without a real pointer or
        // the hover delay.
        QHelpEvent hover(QEvent::ToolTip, at, panel->mapToGlobal(at));
        QApplication::sendEvent(panel, &hover);
        QWidget* tip = nullptr;
        // Qt shows tooltips in a top-level widget of a private class, so it can only be found by
        // its class name.
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->inherits("QTipLabel") && t->isVisible())
                tip = t;
        ASSERT_NE(tip, nullptr) << "no tooltip shown";
        // That class derives from QLabel, so the cast gives its text. Comparing it also tells this
        // panel's tooltip from one left by the other panel.
        EXPECT_EQ(qobject_cast<QLabel*>(tip)->text(), panel->toolTip());
        EXPECT_LE(tip->geometry().bottom(), rowTop) << "the tooltip stands over the row or below it";
        EXPECT_TRUE(screen.contains(tip->geometry())) << "the tooltip leaves the screen";
        QToolTip::hideText();
    }
}

} // namespace
