#include <cstring>
#include <QFile>
#include <QElapsedTimer>
#include <QLabel>
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "e2e/e2e_support.h"
#include "main/core/dm_timers.h"
#include "main/core/dm_xov.h"
#include "main/core/type_databases.h"
#include "main/core/hook.h"
#include "main/app/kalmora_app.h"
#include "main/core/login.h"
#include "main/core/scripted_prompt.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/ui/shell_fixture.h"
#include "main/app/ui/ut_main.h"
#include "main/run/test_run.h"
#include "platform/ini.h"
#include "platform/codec.h"
#include "platform/shm.h"

namespace {

class ProgramTest : public ProgramOnSimTest {
protected:
    void SetUp() override
    {
        ProgramOnSimTest::SetUp();
        LoginFailCount = 0;
    }
    KalmoraApp& App()
    {
        app = std::make_unique<KalmoraApp>(TestAppOptions(dir.path(), &keyring));
        return *app;
    }
    QString PzSet(const char* section, const char* key)
    {
        return plat::IniFile(dir.path() + "/shangchuan/pz_set.ini").readString(section, key, "<none>");
    }
};

TEST_F(ProgramTest, StartsLogsInComesOnlineAndEndsCleanly)
{
    ScriptedLogin login("admin", "999999");
    ASSERT_TRUE(App().Start());
    TFrm_main* w = app->MainWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(login.Attempts(), 1);
    EXPECT_EQ(CurUser.UserName, "admin");
    EXPECT_EQ(CurUser.Power, 9);
    EXPECT_EQ(w->Pnl_username->text(), QStringLiteral("登录用户名： admin"));
    // The splash waited for the link's post-connect checks, not for its full strip.
    EXPECT_FALSE(StartupPending);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->LinkLabelText() == QStringLiteral("联机状态"); }, 10000));
    EXPECT_TRUE(w->TM_update.isActive());
    EXPECT_FALSE(w->UIFrames().empty());

    // The order of the start-up: data module (paths, settings, databases,
    // report section, platform settings, test type, calibration), main window, toast,
    // wait window, piston-rise prompt, then the first show.
    EXPECT_EQ(StartupTrace,
              QStringList({"DataModule", "ProgramState", "PathInfo", "ShortDateFormat", "StartupSettings",
                           "ClearRecords", "SystemDatabases", "ReportSection", "BarSizeTable", "UploadSettings",
                           "OpenExpType", "Calibration", "MainWindowCreate", "Toast", "WaitWindow", "MotorUpPrompt",
                           "Login", "OpenLink", "Splash", "LiveDisplay"}));

    w->close();
    EXPECT_FALSE(w->isVisible());
    app->Shutdown();
    EXPECT_EQ(PzSet("SC_Flag", "End_Flag"), "0");
    EXPECT_EQ(DM_xov, nullptr);
}

// Every seam of the running program is bound, but for those on the checked-in list
// of windows that are still to come; a new unbound seam, or a listed one that got
// bound, fails here until the list says so.
TEST_F(ProgramTest, SeamsLeftUnboundAreExactlyTheListedOnes)
{
    ScriptedLogin login("admin", "999999");
    ASSERT_TRUE(App().Start());
    QFile f(QStringLiteral(XOV_SOURCE_DIR "/main/app/unbound_hooks.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList listed;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
        const QString name = line.section('#', 0, 0).trimmed();
        if (!name.isEmpty())
            listed << name;
    }
    listed.sort();
    const QStringList unbound = app->UnboundSeams();
    EXPECT_EQ(unbound.join('\n').toStdString(), listed.join('\n').toStdString());
    EXPECT_GT(LiveHookNames().size(), 100);
}

TEST_F(ProgramTest, ThreeWrongPasswordsEndTheProgram)
{
    ScriptedLogin login("tester", "wrong");
    EXPECT_FALSE(App().Start());
    EXPECT_TRUE(app->EndRequested());
    EXPECT_EQ(login.Attempts(), 3);
    EXPECT_TRUE(prompt.ShownTexts().contains(QStringLiteral("密码输入错误超过三次，软件自动关闭 ！")));
    EXPECT_FALSE(StartupTrace.contains("OpenLink")) << "no link without a login";
}

TEST_F(ProgramTest, ClosingDuringATestCanBeCancelled)
{
    ScriptedLogin login("tester", "111111");
    ASSERT_TRUE(App().Start());
    TFrm_main* w = app->MainWindow();
    RunState = 1;
    prompt.AnswerBox(7);
    w->close();
    EXPECT_TRUE(w->isVisible()) << "Cancel keeps the program running";
    EXPECT_EQ(RunState, 1);
    RunState = 0;
}

TEST_F(ProgramTest, RemoteControlModeStartsWithoutAWindowToAnswer)
{
    SetExchange(dir.path(), 1, 10);
    prompt.SetUnscriptedHandler([](const QString& what) { ADD_FAILURE() << "asked: " << what.toStdString(); });
    bool modalSeen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { modalSeen = modalSeen || QApplication::activeModalWidget(); });
    watch.start(5);
    ASSERT_TRUE(App().Start());
    TFrm_main* w = app->MainWindow();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->InTray());
    EXPECT_EQ(CurUser.UserName, "DLL");
    EXPECT_EQ(CurUser.Power, 9);
    EXPECT_FALSE(StartupTrace.contains("Login"));
    EXPECT_TRUE(StartupTrace.contains("RemoteControl"));
    EXPECT_TRUE(w->TM_update.isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->LinkLabelText() == QStringLiteral("联机状态"); }, 10000));
    EXPECT_FALSE(modalSeen);
    EXPECT_TRUE(prompt.Shown().empty());

    plat::SharedMemory other;
    ASSERT_TRUE(other.open(RemoteRecordName(), kRemoteRecordSize));
    const auto* rec = static_cast<const unsigned char*>(other.data());
    auto f = [&](int off) { float v; std::memcpy(&v, rec + off, 4); return v; };
    auto i = [&](int off) { int32_t v; std::memcpy(&v, rec + off, 4); return v; };
    EXPECT_EQ(f(56), 1.0f);
    EXPECT_EQ(i(32), 1);
    EXPECT_EQ(i(36), 2);
    EXPECT_EQ(i(40), 2);
    EXPECT_EQ(f(44), 1.0f);
    EXPECT_EQ(f(48), 10.0f);
    EXPECT_EQ(f(52), 25.0f);

    // A message opens no box that nobody would answer: the window stays in the tray
    // and the other program reads the text in the record, written by the display tick.
    Prompt()->SetTitleStr("提  示", "远程", 1);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->InTray());
    EXPECT_TRUE(prompt.Shown().empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return rec[676] != 0; }, 5000));
    const QByteArray text(reinterpret_cast<const char*>(rec + 677), rec[676]);
    EXPECT_EQ(plat::DecodeGbk(text), QStringLiteral(R"({"message":"远程","results":"失败"})"));
    other.close();
    app->Shutdown();
    EXPECT_EQ(PzSet("SC_Flag", "End_Flag"), "0");
}

// The gates of a role follow whoever logs in, every start: a tester who logs in after
// a service engineer's session (the program ended in between) may not calibrate, also
// once the link's checks have shown the run's buttons again.
TEST_F(ProgramTest, RoleGatesFollowTheUserOfEveryStartUp)
{
    auto online = [this] {
        TFrm_main* w = app->MainWindow();
        return QTest::qWaitFor([w] { return w->LinkLabelText() == QStringLiteral("联机状态") && PostConnectDone; },
                               10000);
    };
    {
        ScriptedLogin login("service", "101010");
        ASSERT_TRUE(App().Start());
        ASSERT_TRUE(online());
        TFrm_main* w = app->MainWindow();
        EXPECT_TRUE(w->Btn_Exp_BD->isEnabled());
        EXPECT_TRUE(w->MenuItem("N_BD")->isVisible());
        w->close();
        app->Shutdown();
        app.reset();
    }
    ScriptedLogin login("tester", "111111");
    ASSERT_TRUE(App().Start());
    ASSERT_TRUE(online());
    TFrm_main* w = app->MainWindow();
    EXPECT_EQ(CurUser.Power, 1);
    EXPECT_FALSE(w->Btn_Exp_BD->isEnabled()) << "标定/检定 is closed to a tester";
    for (const char* item : {"N_BD", "N_LoadData", "N_XTCS"})
        EXPECT_FALSE(w->MenuItem(item)->isVisible()) << item;
    // Whatever shows the run's buttons again keeps it closed.
    emit app->Run()->buttonsChanged();
    EXPECT_FALSE(w->Btn_Exp_BD->isEnabled());
}

// What the program gives the data module's timers, the run and the end of a specimen:
// the hold time typed into the main window, the timers' clock and wait, the type's
// removal rule and the piston-rise setting, each read where the program keeps it.
TEST_F(ProgramTest, HoldTimeAndSettingsReachTheTimersAndTheRun)
{
    ScriptedLogin login("admin", "999999");
    ASSERT_TRUE(App().Start());
    TFrm_main* w = app->MainWindow();
    DataModuleTimers* t = app->Timers();
    QLineEdit* tick = w->findChild<QLineEdit*>("Et_TickTime");
    ASSERT_NE(tick, nullptr);
    EXPECT_EQ(tick->text(), "4000");
    EXPECT_EQ(TimerRun.TickTime, 4000);
    tick->setFocus();
    tick->selectAll();
    QTest::keyClicks(tick, "2500");
    QTest::keyClick(tick, Qt::Key_Return);
    EXPECT_EQ(TimerRun.TickTime, 2500);
    EXPECT_EQ(plat::IniFile(dir.path() + "/SystemSet/setup.ini").readString("TXMLParam", "TickTime"), "2500");
    tick->clear(); // empty: the default hold
    EXPECT_EQ(TimerRun.TickTime, 4000);
    QTest::keyClicks(tick, "1500");

    // The hold of process mode 6 runs TM_pause for that time, from the data module's clock.
    const uint64_t before = t->Hooks.TickMs();
    app->Run()->Hooks.StartHoldPause();
    EXPECT_TRUE(t->TM_pause.isActive());
    EXPECT_EQ(t->TM_pause.interval(), 1500);
    EXPECT_GE(TimerRun.HoldStartTick, before);
    t->TM_pause.stop();
    QElapsedTimer waited;
    waited.start();
    t->Hooks.Sleep(100);
    EXPECT_GE(waited.elapsed(), 90) << "one wait step of 100 ms";

    plat::IniFile setup(dir.path() + "/SystemSet/setup.ini");
    for (const bool on : {false, true}) {
        setup.writeBool("System", "MotorUp", on);
        EXPECT_EQ(app->Run()->Hooks.MotorUpEnabled(), on);
    }
    plat::IniFile type(CurExpParamIniPath());
    for (const int rule : {2, 1}) {
        type.writeInteger("BaseParam", "TickoutType", rule);
        EXPECT_EQ(t->Hooks.TickoutType(), rule);
    }
    EXPECT_FALSE(t->Hooks.CloseTitleMsg()) << "no floating hint shown";
}

} // namespace
