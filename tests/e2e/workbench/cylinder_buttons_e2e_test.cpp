// The cylinder buttons of the tool bar against xovsim, found by their object names:
// pressed with the mouse, the Space key or an assistive tool's action, after the hold
// and programme types have run and another type and group were opened; and in manual
// mode, where the link holds every command back, the buttons stay away and a press
// says why nothing moves. What counts is what the simulator received and did.
#include <functional>
#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "e2e/type_group_test.h"
#include "main/core/ui/ut_systemset.h"
#include "main/core/ui/ut_unipwd.h"
#include "main/link/linkruntime.h"
#include "main/link/protocol.h"
#include "main/link/regmap.h"
#include "main/run/run_values.h"
#include "main/run/test_run.h"
#include "main/run/zeroing.h"

namespace {

QString W(int reg, Single v)
{
    return CompactFrameText(BuildWriteFloatFrame(quint16(reg), v));
}

const char* const kJogButtons[] = {"Btn_Exp_up", "Btn_Exp_down", "Btn_Exp_pause", "Btn_Exp_return1"};

class CylinderButtonsE2e : public TypeGroupTest {
protected:
    void SetUp() override
    {
        TypeGroupTest::SetUp();
        if (HasFatalFailure())
            return;
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    }

    QPushButton* Button(const char* name) const { return Child<QPushButton>(main, name); }

    // A field of the simulator's status ("drive": "return", "idle", "up", "load" ...).
    QString SimField(const char* name)
    {
        const QString s = bench.sim.Command("status");
        const QString key = QStringLiteral(" %1=").arg(QLatin1String(name));
        const int i = s.indexOf(key);
        return i < 0 ? s : s.mid(i + key.size()).section(QLatin1Char(' '), 0, 0);
    }
    // What the machine does; a return that has reached the bottom has ended by itself.
    bool Doing(const char* drive)
    {
        const QString now = SimField("drive");
        return now == QLatin1String(drive)
               || (qstrcmp(drive, "return") == 0 && now == QLatin1String("idle") && SimField("position").toDouble() <= 0);
    }
    // The command `code` reaches the controller and the machine does `drive`; the
    // button shows that command given, and no other.
    void ExpectCommand(int code, const char* drive, const char* shownPressed)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Frames().contains(W(Reg::Command, code)); }, 10000))
            << code << " never reached the controller; said: "
            << bench.prompt.ShownTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Doing(drive); }, 10000)) << bench.sim.Command("status").toStdString();
        for (const char* name : kJogButtons)
            EXPECT_EQ(Button(name)->isChecked(), qstrcmp(name, shownPressed) == 0) << name;
        framesBefore = int(bench.ReceivedFrames().size());
    }

    // The three ways of pressing a button: the mouse; the Space key on the focused
    // button, through the window as a keyboard gives it; an assistive tool's action.
    void Mouse(const char* name) { QTest::mouseClick(Button(name), Qt::LeftButton); }
    void Space(const char* name)
    {
        // A dialog gone leaves the offscreen platform with no active window, where a
        // window manager gives the keyboard back to the window under it.
        if (!QApplication::activeWindow()) {
            main->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(main));
        }
        Button(name)->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), Button(name))
            << "the keyboard is with "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "no window");
        QTest::keyClick(main->windowHandle(), Qt::Key_Space);
    }
    void Assistive(const char* name, const QString& action)
    {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Button(name));
        ASSERT_TRUE(a && a->actionInterface()) << name;
        a->actionInterface()->doAction(action);
    }
    using Press = std::function<void(const char* name)>;
    Press ByMouse() { return [this](const char* name) { Mouse(name); }; }
    Press BySpace() { return [this](const char* name) { Space(name); }; }
    Press ByTool(const QString& action) { return [this, action](const char* name) { Assistive(name, action); }; }
    // The operator returns the piston until it has left the piece (the program reads
    // no load any more), then pauses it.
    void ReturnAndPause(const Press& returnBy, const Press& pauseBy)
    {
        framesBefore = int(bench.ReceivedFrames().size());
        returnBy("Btn_Exp_return1");
        ASSERT_NO_FATAL_FAILURE(ExpectCommand(604, "return", "Btn_Exp_return1"));
        ASSERT_TRUE(QTest::qWaitFor([] { return LoadValue < 200; }, 30000)) << bench.sim.Command("status").toStdString();
        pauseBy("Btn_Exp_pause");
        ASSERT_NO_FATAL_FAILURE(ExpectCommand(603, "idle", "Btn_Exp_pause"));
    }
};

} // namespace

// A proof load held and ended by its countdown, a constant load held and ended by its
// own clock, and a cover's five cycles with the hold its programme timer ends: after
// each the operator returns the piston; after the cover, whose load the machine still
// holds, another type and a new group are opened first. Every press, whichever way it
// is given, reaches the controller and the machine obeys it.
TEST_F(CylinderButtonsE2e, EveryWayOfPressingReachesTheControllerAfterTheHoldTypesAndATypeChange)
{
    bench.prompt.AnswerBox(6); // the cover cracked
    OpenGroup("保证载荷试验", 53, "P-53");
    SetGroup("持荷时间(s)", "3");
    PressStart();
    ASSERT_TRUE(bench.WaitIdle(30000)) << "the countdown did not end the proof load";
    EXPECT_EQ(Status(), "2");
    ASSERT_NO_FATAL_FAILURE(ReturnAndPause(ByMouse(), BySpace()));

    OpenGroup("定荷试验", 152, "D-152");
    SetGroup("定荷稳压时间(s)", "3");
    ASSERT_TRUE(bench.sim.Command("specimen creep").startsWith("ok"));
    PressStart();
    ASSERT_TRUE(bench.Run()->tm_savedata1.isActive())
        << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Status() == "2"; }, 60000)) << bench.sim.Command("status").toStdString();
    // A tool that toggles the pause button, as it would a check box, presses it all
    // the same.
    ASSERT_NO_FATAL_FAILURE(ReturnAndPause(ByTool(QAccessibleActionInterface::pressAction()),
                                           ByTool(QAccessibleActionInterface::toggleAction())));

    OpenGroup("铸铁检查井盖试验", 130, "W-130");
    SetGroup("试验荷载(kN)", "60");
    SetGroup("载荷速度(kN/s)", "20");
    PressStart();
    ASSERT_EQ(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
    ASSERT_TRUE(bench.WaitIdle(120000)) << "step " << RunVals.Cycle130Step;
    EXPECT_EQ(Status(), "2");
    ASSERT_GT(LoadValue, 50000) << "the cover stays loaded after its hold";

    OpenGroup("接头单向拉伸", 22, "J-22");
    for (const char* name : kJogButtons)
        EXPECT_TRUE(Button(name)->isVisible() && Button(name)->isEnabled()) << name;
    bench.prompt.ClearShown();
    ASSERT_NO_FATAL_FAILURE(ReturnAndPause(ByMouse(), BySpace()));
    Assistive("Btn_Exp_up", QAccessibleActionInterface::pressAction());
    ASSERT_NO_FATAL_FAILURE(ExpectCommand(601, "up", "Btn_Exp_up"));
    QAccessibleInterface* up = QAccessible::queryAccessibleInterface(Button("Btn_Exp_up"));
    EXPECT_TRUE(up->state().checked) << "an assistive tool reads the command given";
    EXPECT_EQ(up->text(QAccessible::Name), QStringLiteral("油缸上升"));
    Space("Btn_Exp_down");
    ASSERT_NO_FATAL_FAILURE(ExpectCommand(602, "down", "Btn_Exp_down"));
    EXPECT_TRUE(bench.prompt.ShownTexts().isEmpty()) << bench.prompt.ShownTexts().join('|').toStdString();

    // Three quick releases of the mouse over the pause button zero the load; three
    // pauses given from the keys only stop the piston.
    for (int i = 0; i < 3; ++i)
        Space("Btn_Exp_pause");
    EXPECT_EQ(ZeroClickCount, 0) << "the keys counted towards the quick zero";
    ASSERT_NO_FATAL_FAILURE(ExpectCommand(603, "idle", "Btn_Exp_pause"));
    for (int i = 0; i < 3; ++i)
        Mouse("Btn_Exp_pause");
    EXPECT_TRUE(QTest::qWaitFor([&] { return bench.prompt.ShownTexts().contains(QStringLiteral("初始化完成")); }, 5000))
        << bench.prompt.ShownTexts().join('|').toStdString();
}

// Manual mode chosen in the system settings: the operator drives from the controller's
// keys and the link sends only its status read. Opening another type and a new group
// keeps the cylinder buttons away, and a press that still comes (the remote-control
// record presses hidden buttons too) says why nothing moves instead of queuing a
// command that would never go. Back in automatic mode the buttons work again.
TEST_F(CylinderButtonsE2e, InManualModeTheButtonsStayAwayAndAPressSaysWhy)
{
    bool manual = true;
    answers.On(QStringLiteral("TFrm_UniPwd"), [this](QWidget* w) {
        auto* gate = qobject_cast<TFrm_UniPwd*>(w);
        gate->Et_Pwd->setText(bench.codes.access.AccessCode);
        gate->Btn_save->click();
    });
    answers.On(QStringLiteral("TFrm_SystemSet"), [&manual](QWidget* w) {
        auto* dlg = qobject_cast<TFrm_SystemSet*>(w);
        (manual ? dlg->RB_Manual : dlg->RB_Auto)->setChecked(true);
        dlg->Btn_Save->click();
    });
    main->MenuItem("N_XTCS")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([] { return LinkRuntime.ManualMode == 1; }, 10000)) << LinkRuntime.ManualMode;

    OpenGroup("接头单向拉伸", 22, "M-22");
    for (const char* name : kJogButtons)
        EXPECT_FALSE(Button(name)->isVisible()) << name;
    EXPECT_FALSE(Button("Btn_Exp_DH")->isVisible());
    bench.prompt.ClearShown();
    framesBefore = int(bench.ReceivedFrames().size());
    Button("Btn_Exp_return1")->click();
    ASSERT_NE(bench.prompt.Last(), nullptr) << "a press that gives no command says nothing";
    EXPECT_EQ(bench.prompt.Last()->text, "手动模式下不能操作油缸，请先切换到自动模式。");
    EXPECT_FALSE(CommandQueue.contains(W(Reg::Command, 604))) << "a command the link would hold back";
    EXPECT_FALSE(Button("Btn_Exp_return1")->isChecked());

    manual = false;
    main->MenuItem("N_XTCS")->trigger();
    ASSERT_EQ(LinkRuntime.ManualMode, 0);
    for (const char* name : kJogButtons)
        EXPECT_TRUE(Button(name)->isVisible()) << name;
    Mouse("Btn_Exp_return1");
    ASSERT_NO_FATAL_FAILURE(ExpectCommand(604, "return", "Btn_Exp_return1"));
}
