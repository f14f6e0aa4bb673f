/*
 * Drives the shared windows: message box, value frame, splash, borderless dialog edges, login and
 * about box. Modal windows block their caller, so a zero-delay timer is queued first and its
 * callback acts from inside the window's own event loop. The login and about tests run on a fresh
 * installation, where the scripted prompt records messages and the fixture counts requests to end
 * the program.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QFile>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "main/core/ui/pnl_uiframe.h"
#include "main/core/ui/prompt_widgets.h"
#include "main/core/ui/ut_info.h"
#include "main/core/ui/ut_ini.h"
#include "main/core/ui/ut_login.h"
#include "main/core/ui/ut_std.h"
#include "shell_fixture.h"

namespace {

// A nested call must return -1 without showing anything, while the outer box goes on and returns
// its own answer: 7 for Escape, 6 for Return.
TEST(MessageBox, SecondBoxWhileOneIsOpenReturnsAtOnce)
{
    ShellApp();
    WidgetPrompt prompt;
    int inner = 0;
    int boxesSeen = 0;
    // Queued before the blocking call below, so it runs once the first box has its event loop
    // going.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        inner = prompt.SetTitleStr("提  示", "第二个", 2); // must not open a box
        // Counts the visible boxes by object name. One means that the nested call added none.
        for (QWidget* w : QApplication::topLevelWidgets())
            boxesSeen += w->isVisible() && w->objectName() == QLatin1String("TFrm_title");
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(prompt.SetTitleStr("提  示", "第一个", 2), 7);
    EXPECT_EQ(inner, -1);
    EXPECT_EQ(boxesSeen, 1);
    // Once closed, the next box opens normally.
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
    EXPECT_EQ(prompt.SetTitleStr("提  示", "第三个", 2), 6);
}

TEST(MessageBox, TextPlacementByLength)
{
    ShellApp();
    WidgetPrompt prompt;
    // 50 and 51 are the two sides of the limit: 50 characters put the label at y 60, 51 move it up
    // to 48 to make room for more lines.
    for (int len : {50, 51}) {
        int top = 0;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            top = box->findChild<QLabel*>("LB_Text")->y();
            QTest::keyClick(box, Qt::Key_Return);
        });
        prompt.SetTitleStr("提  示", QString(len, QChar(u'字')), 1);
        EXPECT_EQ(top, len < 51 ? 60 : 48) << len;
    }
}

TEST(UIFrame, LayoutMenusAndChoices)
{
    ShellApp();
    TUIFrame frame(nullptr, 240, 80);
    EXPECT_EQ(frame.TopPart()->height(), 35);

    frame.SetSignList({" kN ", "N"});
    // The second call replaces the first list. If it appended, the menu would show four units.
    frame.SetSignList({" kN ", "N"});
    QStringList units;
    for (QAction* a : frame.SignMenu()->actions())
        units << a->text();
    EXPECT_EQ(units, QStringList({"kN", "N"})) << "each unit once, trimmed, in order";

    int digitEvents = 0, signEvents = 0;
    frame.OnFDigitClick = [&](TUIFrame* s) { EXPECT_EQ(s, &frame); ++digitEvents; };
    frame.OnFSignClick = [&](TUIFrame*) { ++signEvents; };
    frame.SetDigitList({"0", "1", "2", "3"});
    frame.SetDataText("断开");
    // Choosing a digit count needs a number on display. With the text "断开" the count stays 0 and
    // no event fires, while " 12.50 " counts as a number despite its blanks, so choosing 3 takes
    // effect and fires once.
    frame.ChooseDigit(2);
    EXPECT_EQ(frame.DigitCount(), 0) << "no number, no change";
    EXPECT_EQ(digitEvents, 0);
    frame.SetDataText(" 12.50 ");
    frame.ChooseDigit(3);
    EXPECT_EQ(frame.DigitCount(), 3);
    EXPECT_EQ(digitEvents, 1);
    frame.ChooseSign(1);
    EXPECT_EQ(frame.SignText(), "N");
    EXPECT_EQ(signEvents, 1);
    // Setting the data only stores it, and the edit field keeps its old text until the frame
    // paints. The repaint below forces that at once and shows the stored text unchanged, blanks
    // included.
    EXPECT_EQ(frame.ValueEdit()->text(), "0.00") << "shown at the next paint only";
    frame.show(); // the first size message
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_EQ(frame.TopPart()->height(), 40);
    frame.repaint();
    EXPECT_EQ(frame.ValueEdit()->text(), " 12.50 ");
}

TEST(Splash, ClosesWhenChecksEndOrStripIsFull)
{
    ShellApp();
    ResetProgramState();
    {
        // StartupPending stays true here, so only the full strip can end exec: 480 pixels at 4 a
        // tick make 120 ticks.
        TFrm_ini splash(nullptr, 1);
        StartupPending = true;
        splash.exec();
        EXPECT_EQ(splash.Ticks(), 120) << "480 pixels, 4 a tick";
        EXPECT_EQ(splash.StripWidth(), 480);
    }
    {
        TFrm_ini splash(nullptr, 1);
        StartupPending = true;
        // Clears the flag from inside the splash's event loop, as the last start-up check would.
        // The tick count is only bounded, because the order of this timer and the first tick isn't
        // fixed.
        QTimer::singleShot(0, [] { StartupPending = false; });
        splash.exec();
        EXPECT_LE(splash.Ticks(), 2) << "the first tick after the checks closes it";
    }
}

// On a 100 by 100 area the band is 4 pixels wide near the left and top, so 3 belongs to it and 4
// moves the window. On the far side 97 belongs to it and 96 does not. The bottom right corner is
// the one place where the two kinds differ: a dialog gets no band at (98,99), a window gets
// BottomRight.
TEST(BaseDialog, EdgeBands)
{
    struct {
        int x, y;
        FrameBand dialog;
        FrameBand window;
    } cases[] = {
        {0, 0, FrameBand::TopLeft, FrameBand::TopLeft},
        {3, 50, FrameBand::Left, FrameBand::Left},
        {2, 98, FrameBand::BottomLeft, FrameBand::BottomLeft},
        {50, 3, FrameBand::Top, FrameBand::Top},
        {4, 4, FrameBand::Move, FrameBand::Move},
        {50, 97, FrameBand::Bottom, FrameBand::Bottom},
        {97, 0, FrameBand::TopRight, FrameBand::TopRight},
        {99, 50, FrameBand::Right, FrameBand::Right},
        {98, 99, FrameBand::None, FrameBand::BottomRight},
        {96, 96, FrameBand::Move, FrameBand::Move},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BandAt(c.x, c.y, 100, 100, false), c.dialog) << c.x << "," << c.y;
        EXPECT_EQ(BandAt(c.x, c.y, 100, 100, true), c.window) << c.x << "," << c.y;
    }
    EXPECT_EQ(BandCursor(FrameBand::TopRight), Qt::SizeBDiagCursor);
    EXPECT_EQ(BandCursor(FrameBand::Bottom), Qt::SizeVerCursor);
    EXPECT_EQ(BandCursor(FrameBand::Move), Qt::ArrowCursor);
}

class LoginWindowTest : public ShellTest {};

TEST_F(LoginWindowTest, RemembersUserAndKeyringPassword)
{
    // A remembered login stores the name and password that the new window fills in.
    ASSERT_EQ(CheckLogin("admin", "999999", true), 0);
    // A user still logged in would turn the window into a user switch, with its exit button
    // hidden.
    CurUser = {};
    TFrm_login login;
    EXPECT_EQ(login.Cb_user->currentText(), "admin");
    EXPECT_EQ(login.Et_pwd->text(), "999999");
    EXPECT_TRUE(login.CB_rem->isChecked());
    EXPECT_FALSE(login.Btn_exit->isHidden());
    EXPECT_EQ(login.Cb_user->findText("service"), -1) << "service users are not listed";

    bool loggedIn = false;
    login.OnLoggedIn = [&] { loggedIn = true; };
    login.btn_okClick();
    EXPECT_TRUE(loggedIn);
    EXPECT_TRUE(login.LoggedIn());
    EXPECT_EQ(CurUser.Power, 9);
}

TEST_F(LoginWindowTest, SwitchingUsersCannotLeaveWithoutLogin)
{
    // Set before the window is built, which makes it a switch of users and not a first login.
    CurUser = {"tester", 1};
    TFrm_login login;
    EXPECT_TRUE(login.IsSwitchingUser());
    EXPECT_TRUE(login.Btn_exit->isHidden());
    // Called directly because the button is hidden. The handler itself must refuse too, with a
    // message and without ending the program.
    login.Btn_exitClick();
    EXPECT_EQ(prompt.Last()->text, QStringLiteral("切换用户时只能点击登录按钮！"));
    EXPECT_EQ(ends, 0);
    // A wrong password keeps the former user.
    login.Cb_user->setEditText("admin");
    login.Et_pwd->setText("nope");
    login.btn_okClick();
    EXPECT_EQ(CurUser.UserName, "tester");
}

TEST_F(LoginWindowTest, AboutBoxHidesTheExchangeToolsFromTesters)
{
    for (int power : {1, 2, 9}) {
        CurUser = {"u", power};
        TFrm_info info(nullptr, [] { return std::pair<float, float>(3.2f, 1024.0f); });
        // The limit lies at power 2: 1 hides the three exchange buttons, 2 and 9 show them.
        // isHidden is asked because isVisible would be false for each button of a window that was
        // never shown.
        EXPECT_EQ(info.Btn_ul->isHidden(), power < 2);
        EXPECT_EQ(info.Btn_UploadSQL->isHidden(), power < 2);
        EXPECT_EQ(info.Btn_ReadSQL->isHidden(), power < 2);
        EXPECT_EQ(info.LB_HW->text(), " HW:3.2 [ID: 1024 ]");
    }
    ULServer = 7;
    TFrm_info info;
    EXPECT_EQ(info.LB_ver->text(), " XOV-9100 R190910.11.07");
    // Without the maker's manual, the installation's own help page (its README).
    prompt.ClearShown();
    QString helpText;
    // Reads and closes the help page from within its event loop. If another window is in front it
    // leaves without touching it, and helpText stays empty.
    QTimer::singleShot(0, [&helpText] {
        QWidget* page = QApplication::activeModalWidget();
        if (!page || page->objectName() != "TFrm_help")
            return;
        helpText = page->findChild<QTextBrowser*>("TB_help")->toPlainText();
        page->findChild<QPushButton*>("Btn_close")->click();
    });
    info.Btn_helpClick();
    // The operator's page as the installation carries it, not the developers' README.
    EXPECT_TRUE(helpText.contains(QStringLiteral("开始采集"))) << helpText.left(80).toStdString();
    EXPECT_FALSE(helpText.contains("scripts/run"));
    EXPECT_TRUE(prompt.Shown().empty());
    // With the page gone the same button must report it. The prompt has shown nothing up to here,
    // so the message can only come from this second click.
    ASSERT_TRUE(QFile::remove(PathInfo.sSysPath + kHelpPageName));
    info.Btn_helpClick();
    ASSERT_NE(prompt.Last(), nullptr);
    EXPECT_TRUE(prompt.Last()->text.startsWith(QStringLiteral("帮助文档不存在"))) << "said, not silently nothing";
    info.Btn_UploadSQLClick();
    EXPECT_TRUE(prompt.Last()->text.endsWith("LinkDB.udl不存在，请确认！"));
    info.Btn_ulClick();
    EXPECT_TRUE(prompt.Last()->text.contains("不可用"));
}

} // namespace
