// The controller link in the running program, against the simulator: what the
// operator sees of it on the main window (link label, logs, function log and byte
// panel, cylinder buttons, service buttons), the checks after every connect, the
// link settings dialog opened from the label, and a link that goes away.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <functional>
#include <unistd.h>

#include "e2e/e2e_support.h"
#include "e2e/window_driver.h"
#include "main/app/kalmora_app.h"
#include "main/app/ui/ut_main.h"
#include "main/core/comm_log.h"
#include "main/core/dm_timers.h"
#include "main/core/login.h"
#include "main/core/scripted_prompt.h"
#include "main/core/state.h"
#include "main/core/ui/shell_fixture.h"
#include "main/link/calib.h"
#include "main/link/linkruntime.h"
#include "main/link/protocol.h"
#include "main/link/regimage.h"
#include "main/link/regmap.h"
#include "main/link/ui/setlink_dialog.h"
#include "main/run/test_run.h"
#include "platform/ini.h"
#include "support/scoped_env.h"

namespace {

const QString Online = QStringLiteral("联机状态");
const QString Offline = QStringLiteral("脱机状态");
const QString CalibMismatch = QStringLiteral("软件标定点和控制器标定点数据不一致，请确认！");

class LinkProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShellApp();
        ASSERT_TRUE(dir.isValid());
        MakeInstallation(dir.path());
        qputenv("KALMORA_HOME", dir.path().toUtf8());
        scope = std::make_unique<PromptScope>(&prompt);
        LoginFailCount = 0;
    }
    void TearDown() override
    {
        prompt.SetWhileOpen({});
        app.reset();
        scope.reset();
        sim.Stop();
        qunsetenv("KALMORA_HOME");
    }
    // The simulator on TCP (the program's link pointed at it) or on a pseudo-terminal.
    void StartSimTcp()
    {
        ASSERT_TRUE(sim.Start({"--tcp", "127.0.0.1:0", "--home", dir.path(), "--log", SimLog()}))
            << sim.errorText().toStdString();
        PointLinkAt(dir.path(), sim.TcpPort());
    }
    void StartSimSerial()
    {
        const QString tty = dir.path() + QStringLiteral("/xovsim-tty");
        ASSERT_TRUE(sim.Start({"--pty", tty, "--home", dir.path(), "--specimen", "none"}))
            << sim.errorText().toStdString();
        PointLinkAtSerial(dir.path(), tty);
    }
    // The program up to its first post-connect checks (its link guard `guard` when
    // given).
    TFrm_main* StartProgram(const QString& guard = {})
    {
        login = std::make_unique<ScriptedLogin>("admin", "999999");
        KalmoraOptions options = TestAppOptions(dir.path(), &keyring);
        if (!guard.isEmpty())
            options.guardProgram = guard;
        app = std::make_unique<KalmoraApp>(options);
        if (!app->Start())
            return nullptr;
        TFrm_main* w = app->MainWindow();
        if (!QTest::qWaitFor([&] { return w->LinkLabelText() == Online && PostConnectDone; }, 15000))
            return nullptr;
        return w;
    }
    QString Setup() const { return dir.path() + QStringLiteral("/SystemSet/setup.ini"); }
    QString SimLog() const { return dir.path() + QStringLiteral("/xovsim.log"); }
    // Frames the simulator has received, compacted.
    QStringList SimReceived() const
    {
        QFile f(SimLog());
        QStringList out;
        if (f.open(QIODevice::ReadOnly | QIODevice::Text))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (line.startsWith("IN "))
                    out << CompactFrameText(QString::fromLatin1(line.mid(3).split('#').first()));
        return out;
    }
    bool SimGot(const QString& frame) const { return SimReceived().contains(CompactFrameText(frame)); }
    QAbstractButton* Button(const char* name) const
    {
        return app->MainWindow()->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }
    bool Shown(const QString& text) const { return prompt.ShownTexts().contains(text); }
    // The comparison windows the checks after a connect open (calibration points,
    // controller parameters), each left with its exit button and counted.
    static void LeaveComparisonWindows(ModalAnswers& modals, int& calibWindows, int& paramWindows)
    {
        modals.On("TFrm_AD", [&calibWindows](QWidget* d) {
            ++calibWindows;
            Child<QPushButton>(d, "Btn_exit")->click();
        });
        modals.On("TFrm_CtrlParam", [&paramWindows](QWidget* d) {
            ++paramWindows;
            Child<QPushButton>(d, "Btn_close")->click();
        });
        modals.Start();
    }

    QTemporaryDir dir;
    SimProcess sim;
    ScriptedPrompt prompt;
    MemoryKeyring keyring;
    std::unique_ptr<PromptScope> scope;
    std::unique_ptr<ScriptedLogin> login;
    std::unique_ptr<KalmoraApp> app;
};

// Acts on the link settings dialog once it is the active modal window.
class OnLinkDialog {
public:
    explicit OnLinkDialog(std::function<void(TFrm_setLink&)> act) : act_(std::move(act))
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* d = qobject_cast<TFrm_setLink*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            ++seen;
            act_(*d);
        });
        timer_.start();
    }
    int seen = 0;

private:
    std::function<void(TFrm_setLink&)> act_;
    QTimer timer_;
};

// The link label opens the link settings. Confirmed unchanged, the dialog keeps the
// controller's port (8001 to 8003 are only suggestions) and the link comes back; a
// port typed in is kept as typed. During a test the label refuses.
TEST_F(LinkProgramTest, LinkLabelOpensTheSettingsThatKeepThePortInUse)
{
    StartSimTcp();
    TFrm_main* w = StartProgram();
    ASSERT_NE(w, nullptr);
    const QString port = QString::number(sim.TcpPort());

    QString shownPort;
    {
        OnLinkDialog ok([&](TFrm_setLink& d) {
            shownPort = d.CB_EQPort->currentText();
            d.Btn_ok->click();
        });
        QTest::mouseClick(w->Lb_com, Qt::LeftButton);
        EXPECT_EQ(ok.seen, 1);
    }
    EXPECT_EQ(shownPort, port);
    EXPECT_EQ(plat::IniFile(Setup()).readString("LinkSet", "EQPort", ""), port);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->LinkLabelText() == Online; }, 10000));

    {
        OnLinkDialog typed([&](TFrm_setLink& d) {
            d.CB_EQPort->setCurrentIndex(0);
            d.CB_EQPort->lineEdit()->clear();
            QTest::keyClicks(d.CB_EQPort->lineEdit(), port);
            d.Btn_ok->click();
        });
        QTest::mouseClick(w->Lb_com, Qt::LeftButton);
        EXPECT_EQ(typed.seen, 1);
    }
    EXPECT_EQ(plat::IniFile(Setup()).readString("LinkSet", "EQPort", ""), port);
    const quint64 before = app->Link()->goodReplies();
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->Link()->goodReplies() > before + 5; }, 10000));

    RunState = 2;
    OnLinkDialog never([](TFrm_setLink& d) { d.reject(); });
    QTest::mouseClick(w->Lb_com, Qt::LeftButton);
    RunState = 0;
    EXPECT_EQ(never.seen, 0);
    ASSERT_NE(prompt.Last(), nullptr);
    EXPECT_EQ(prompt.Last()->text, QStringLiteral("试验中不能进行联机设置，请先停止试验。"));
    EXPECT_EQ(prompt.Last()->caption, QStringLiteral("提  示"));
}

// Software and controller disagree on a calibration point and a control parameter:
// every connect says so, opens the comparison windows, and opens the test controls
// all the same.
TEST_F(LinkProgramTest, PostConnectChecksReportDifferencesAndOpenTheControls)
{
    StartSimTcp();
    plat::IniFile(Setup()).writeString("LoadSetPoint", "2", "31");
    plat::IniFile ctrl(dir.path() + QStringLiteral("/SystemSet/ControlParam.ini"));
    const QString first = ctrl.readSection("LoadCtrlParam").value(0);
    ASSERT_FALSE(first.isEmpty());
    ctrl.writeString("LoadCtrlParam", first, "12345");
    const QString paramMismatch = QStringLiteral("【") + first + QStringLiteral("】的软件和控制器参数不一致，请确认！");

    // The comparison windows open from the checks; each is left with its exit button.
    int calibWindows = 0, paramWindows = 0;
    ModalAnswers modals;
    LeaveComparisonWindows(modals, calibWindows, paramWindows);
    TFrm_main* w = StartProgram();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(prompt.ShownTexts().count(CalibMismatch), 1);
    EXPECT_EQ(prompt.ShownTexts().count(paramMismatch), 1);
    EXPECT_EQ(calibWindows, 1);
    EXPECT_EQ(paramWindows, 1);
    EXPECT_TRUE(Button("Btn_start1")->isEnabled());
    EXPECT_TRUE(Button("Btn_Exp_up")->isEnabled());
    EXPECT_TRUE(w->MenuItem("N_CtrlParam")->isEnabled());

    calibWindows = paramWindows = 0;
    prompt.ClearShown();
    Button("Btn_start1")->setEnabled(false);
    // A reconnect runs the checks again.
    ASSERT_TRUE(sim.Command("drop now").startsWith("ok"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompt.ShownTexts().contains(paramMismatch); }, 15000));
    EXPECT_EQ(prompt.ShownTexts(), (QStringList{CalibMismatch, paramMismatch}));
    EXPECT_EQ(calibWindows, 1);
    EXPECT_EQ(paramWindows, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Button("Btn_start1")->isEnabled(); }, 5000));
}

// The software's copies agree with the controller's: a connect says nothing.
TEST_F(LinkProgramTest, PostConnectChecksAreQuietWhenBothSidesAgree)
{
    StartSimTcp();
    TFrm_main* w = StartProgram();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(Shown(CalibMismatch));
    for (const QString& t : prompt.ShownTexts())
        EXPECT_FALSE(t.contains(QStringLiteral("参数不一致"))) << t.toStdString();
    EXPECT_TRUE(Button("Btn_start1")->isEnabled());
}

// The answers to the read of the load points from register 100 handed on 150 ms late
// over TCP, later than a frame is waited for on a link whose answers came at once:
// the read goes again, its second answer comes 100 ms after its first, and no other
// frame goes before both are in. Every register the read-back covers then holds what the controller holds,
// the checks after the connect find nothing to tell, and the load at rest reads what
// the machine carries.
TEST_F(LinkProgramTest, ALateAnswerToOneReadBackBlockIsTakenForItsOwnRead)
{
    ASSERT_TRUE(sim.Start({"--tcp", "127.0.0.1:0", "--home", dir.path(), "--log", SimLog(), "--fault", "late 150 2 100"}))
        << sim.errorText().toStdString();
    PointLinkAt(dir.path(), sim.TcpPort());
    // A comparison window opened by a difference found is left at once.
    int calibWindows = 0, paramWindows = 0;
    ModalAnswers modals;
    LeaveComparisonWindows(modals, calibWindows, paramWindows);
    ASSERT_NE(StartProgram(), nullptr);
    EXPECT_GE(SimReceived().count(CompactFrameText(BuildReadRegsFrame(100, 28))), 3) << "not asked again";
    EXPECT_FALSE(Shown(CalibMismatch));
    EXPECT_EQ(calibWindows + paramWindows, 0);
    EXPECT_FALSE(LinkRuntime.ReadBackUnconfirmed);
    for (int reg = Reg::StatusFirst + Reg::StatusCount; reg <= Reg::ExtnInUse; reg += 2) {
        if ((reg >= 192 && reg < 194) || (reg >= 682 && reg < 686))
            continue; // no read covers them
        const double held = sim.Command(QStringLiteral("get %1").arg(reg)).mid(3).toDouble();
        ASSERT_NEAR(double(RegValue(reg)), held, std::max(1e-9, std::fabs(held) * 1e-5)) << "register " << reg;
    }
    EXPECT_NEAR(double(LoadValue) / 1000, SimLoadKN(sim.Command(QStringLiteral("status"))), 0.5);
}

// With [System] OutputComm on the frames go to the communication log of the day; the
// memo, shown and hidden by the service gesture on the corner, gets them only while
// it is shown, and is emptied on both.
TEST_F(LinkProgramTest, OperatorLogMemoAndCommunicationLogFile)
{
    StartSimTcp();
    plat::IniFile(Setup()).writeBool("System", "OutputComm", true);
    const QDate day = QDate::currentDate();
    TFrm_main* w = StartProgram();
    ASSERT_NE(w, nullptr);

    // The day may turn while the test runs: the file opened first stays the target.
    QString logFile = dir.path() + QLatin1Char('/') + CommLogFileName(day);
    bool sent = false, received = false;
    // On a loaded machine the first exchanges may still be on their way.
    QTest::qWaitFor([&] {
        for (const QString& k : plat::IniFile(logFile).readSection("Log")) {
            const QString v = plat::IniFile(logFile).readString("Log", k, "");
            sent = sent || v.startsWith(QStringLiteral(">>>>>发送："));
            received = received || v.startsWith(QStringLiteral("------接收--------> :"));
        }
        return sent && received;
    }, 5000);
    ASSERT_TRUE(QFile::exists(logFile)) << logFile.toStdString();
    EXPECT_TRUE(sent);
    EXPECT_TRUE(received);

    EXPECT_TRUE(w->Memo1->isHidden());
    EXPECT_TRUE(w->Memo1->toPlainText().isEmpty());
    QTest::mouseClick(w->Img_cursor, Qt::RightButton, Qt::ControlModifier);
    ASSERT_FALSE(w->Memo1->isHidden());
    // The value poll is one of several frames in a cycle: wait for it rather than for
    // any few lines, which a busy machine may fill with the others first.
    const QString poll = QStringLiteral("_>>>>>发送：01 03 00 0A 00 1E E5 C0");
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->Memo1->toPlainText().contains(poll); }, 10000))
        << w->Memo1->toPlainText().toStdString();
    const QStringList lines = w->Memo1->toPlainText().split('\n');
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("T:"))) << lines.first().toStdString();

    QTest::mouseClick(w->Img_cursor, Qt::RightButton, Qt::ControlModifier);
    EXPECT_TRUE(w->Memo1->isHidden());
    QTest::qWait(200);
    EXPECT_TRUE(w->Memo1->toPlainText().isEmpty());
}

// No link guard can be started beside the program (its file not executable): the
// status row says so beside the protection state for as long as it lasts, and the
// communication log no more than once. The first tick after a guard can be started has one
// holding the link, and the status row's item goes.
TEST_F(LinkProgramTest, AnUnguardedLinkIsShownOnTheStatusRowWhileItLasts)
{
    StartSimTcp();
    plat::IniFile(Setup()).writeBool("System", "OutputComm", true);
    const QDate day = QDate::currentDate();
    const QString guard = dir.path() + QStringLiteral("/xovguard");
    ASSERT_TRUE(QFile::copy(QStringLiteral(XOV_HOME_DIR "/xovguard"), guard));
    ASSERT_TRUE(QFile::setPermissions(guard, QFile::ReadOwner | QFile::WriteOwner));
    TFrm_main* w = StartProgram(guard);
    ASSERT_NE(w, nullptr);
    auto* item = w->findChild<QLabel*>(QStringLiteral("Pnl_Guard"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !item->isHidden(); }, 5000)) << "not shown";
    EXPECT_EQ(item->text(), QStringLiteral("守护：未启动"));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("Pnl_Prot"))->text(), QStringLiteral("保护：正常"));
    EXPECT_TRUE(item->toolTip().contains(guard)) << item->toolTip().toStdString();

    const QString logFile = dir.path() + QLatin1Char('/') + CommLogFileName(day);
    const auto lines = [&](const QString& start) {
        int n = 0;
        plat::IniFile log(logFile);
        for (const QString& k : log.readSection("Log"))
            n += log.readString("Log", k, "").startsWith(start);
        return n;
    };
    // Many exchanges later it still lasts, not said again. (The log keeps one line a
    // millisecond: a line the reply's follows within it is replaced by that one.)
    const int polls = lines(QStringLiteral(">>>>>发送："));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines(QStringLiteral(">>>>>发送：")) > polls + 10; }, 10000));
    EXPECT_LE(lines(QStringLiteral("链路守护程序未能启动")), 1);
    EXPECT_FALSE(item->isHidden());
    EXPECT_FALSE(app->Link()->GuardHolds());

    ASSERT_TRUE(QFile::setPermissions(guard, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_TRUE(QTest::qWaitFor([&] { return item->isHidden(); }, 5000)) << "still shown";
    EXPECT_TRUE(app->Link()->GuardHolds());
}

// What the program writes on its standard error while `f` runs.
std::string StandardErrorOf(const std::function<void()>& f)
{
    std::fflush(stderr);
    QTemporaryFile file;
    if (!file.open())
        return "<no file>";
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file.handle(), STDERR_FILENO);
    f();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    file.seek(0);
    return file.readAll().toStdString();
}

// The simulator's pace that KALMORA_TIME_SCALE tells the program: a pace the program
// can follow runs its clocks, stands in red on the status row beside the link state,
// read whole on a screen of 1024 pixels, and is a line of the communication log and of
// the function log at the start; a pace out of bounds is said on standard error, and
// the program keeps the computer's time without a word on the row or in the logs.
TEST_F(LinkProgramTest, ThePaceOfTheSimulatorIsShownOrRefused)
{
    struct Case {
        const char* value;
        double scale; // the pace the program keeps
    };
    const Case cases[] = {{"10", 10}, {"1e-9", 1}, {"1e9", 1}, {"0.05", 1}, {"101", 1}};
    const ScopedEnv pace("KALMORA_TIME_SCALE");
    plat::IniFile(Setup()).writeBool("System", "OutputComm", true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const bool taken = c.scale != 1;
        // A simulator at the pace the program keeps (it takes no other).
        ASSERT_TRUE(sim.Start({"--tcp", "127.0.0.1:0", "--home", dir.path(), "--time-scale",
                               QString::number(c.scale)}))
            << sim.errorText().toStdString();
        PointLinkAt(dir.path(), sim.TcpPort());
        const QString logFile = dir.path() + QLatin1Char('/') + CommLogFileName(QDate::currentDate());
        QFile::remove(logFile);
        qputenv("KALMORA_TIME_SCALE", c.value);
        TFrm_main* w = nullptr;
        const std::string err = StandardErrorOf([&] { w = StartProgram(); });
        ASSERT_NE(w, nullptr);

        EXPECT_EQ(err.find("KALMORA_TIME_SCALE") != std::string::npos, !taken) << err;
        if (!taken)
            EXPECT_NE(err.find(std::string("\"") + c.value + "\" is no time scale (a number from 0.1 to 100"),
                      std::string::npos)
                << err;
        EXPECT_EQ(app->Run()->TimeScale(), c.scale);
        EXPECT_EQ(app->Timers()->TimeScale(), c.scale);

        auto* pace = w->findChild<QLabel*>(QStringLiteral("Pnl_Pace"));
        ASSERT_NE(pace, nullptr);
        EXPECT_EQ(pace->isHidden(), !taken);
        int logged = 0;
        plat::IniFile log(logFile);
        for (const QString& k : log.readSection("Log"))
            logged += log.readString("Log", k, "").startsWith(QStringLiteral("时间倍率×"));
        if (taken) {
            EXPECT_EQ(pace->text(), QStringLiteral("时间倍率×10"));
            EXPECT_TRUE(pace->toolTip().contains(QStringLiteral("KALMORA_TIME_SCALE=10"))) << pace->toolTip().toStdString();
            EXPECT_EQ(log.readString("Log", log.readSection("Log").value(0), ""),
                      QStringLiteral("时间倍率×10（") + pace->toolTip() + QStringLiteral("）"))
                << "the first line of the log";
            EXPECT_EQ(logged, 1);
            // The communication log is off in a new installation: the function log has
            // the same line.
            EXPECT_TRUE(w->MM_func->toPlainText().split(QLatin1Char('\n')).contains(
                QStringLiteral("时间倍率×10（") + pace->toolTip() + QStringLiteral("）")))
                << w->MM_func->toPlainText().toStdString();
            // Read whole beside the link state on a small screen.
            w->showNormal();
            w->resize(1024, 768);
            QTest::qWait(50);
            EXPECT_GE(pace->width(), pace->sizeHint().width());
            EXPECT_LE(pace->mapTo(w, QPoint(pace->width(), 0)).x(), w->width());
            EXPECT_FALSE(w->Lb_com->visibleRegion().isEmpty());
        } else {
            EXPECT_EQ(logged, 0);
            EXPECT_FALSE(w->MM_func->toPlainText().contains(QStringLiteral("时间倍率"))) << w->MM_func->toPlainText().toStdString();
        }
        app.reset();
        sim.Stop();
    }
}

// The service buttons send their commands, every float write shows in the function
// log and on the byte panel, the cylinder buttons stay pressed until the next
// command or a release, and the scheduler can be paused and resumed.
TEST_F(LinkProgramTest, FunctionLogBytePanelCylindersAndServiceButtons)
{
    StartSimTcp();
    TFrm_main* w = StartProgram();
    ASSERT_NE(w, nullptr);

    w->MM_func->clear();
    Button("BitBtn8")->click();
    EXPECT_TRUE(w->MM_func->toPlainText().contains(QStringLiteral(">>>a：28 _v：603.0")));
    EXPECT_EQ(w->Pnl_byte->text(), QStringLiteral("603"));
    Button("BitBtn6")->click();
    EXPECT_TRUE(w->MM_func->toPlainText().contains(QStringLiteral(">>>a：28 _v：264.0")));
    EXPECT_EQ(w->Pnl_byte->text(), QStringLiteral("264"));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return SimGot(BuildWriteFloatFrame(28, 603)) && SimGot(BuildWriteFloatFrame(28, 264));
    }, 10000));

    QAbstractButton* up = Button("Btn_Exp_up");
    QAbstractButton* down = Button("Btn_Exp_down");
    up->click();
    EXPECT_TRUE(up->isChecked());
    down->click();
    EXPECT_FALSE(up->isChecked());
    EXPECT_TRUE(down->isChecked());
    // The system button releases them before its menu.
    QTest::mouseClick(w->Btn_SetSys, Qt::LeftButton);
    w->Pm_sys->hide();
    EXPECT_FALSE(down->isChecked());
    EXPECT_EQ(app->Run()->Buttons.pressedCylinder, 0);

    ASSERT_TRUE(app->Link()->Tm_com1().isActive());
    ASSERT_TRUE(w->TM_update.isActive());
    Button("BitBtn1")->click();
    EXPECT_FALSE(app->Link()->Tm_com1().isActive());
    EXPECT_FALSE(w->TM_update.isActive());
    const quint64 paused = app->Link()->goodReplies();
    QTest::qWait(300);
    EXPECT_LE(app->Link()->goodReplies(), paused + 1);
    Button("BitBtn1")->click();
    EXPECT_TRUE(app->Link()->Tm_com1().isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->Link()->goodReplies() > paused + 5; }, 5000));
}

// The controller closes the connection: the socket says so at once, long before the
// scheduler's silence count would (51 ticks, here of half a second each), and the
// link is rebuilt.
TEST_F(LinkProgramTest, ClosedTcpConnectionIsNoticedAtOnceAndRebuilt)
{
    StartSimTcp();
    TFrm_main* w = StartProgram();
    ASSERT_NE(w, nullptr);
    QStringList labels;
    QObject::connect(app->Link(), &ControllerLink::LinkLabelChanged, [&](const QString& t, bool) { labels << t; });
    app->Link()->Tm_com1().setInterval(500);
    ASSERT_TRUE(sim.Command("drop now").startsWith("ok"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return labels.contains(Offline); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->LinkLabelText() == Online; }, 15000));
    EXPECT_EQ(labels.value(0), Offline);
}

// A serial controller falls silent during a test: once the link times out the start
// and the simulated end are locked and the run's timers stop; when it answers again
// the checks after the connect open the start again.
TEST_F(LinkProgramTest, SerialTimeOutStopsTheRunUntilTheControllerAnswers)
{
    StartSimSerial();
    TFrm_main* w = StartProgram();
    ASSERT_NE(w, nullptr);
    TestRun* run = app->Run();
    RunState = 3;
    run->Buttons.start1 = false;
    run->Buttons.simEnd = true;
    emit run->buttonsChanged();
    run->tm_savedata1.start(60000);
    run->TM_QMZ.start(60000);
    ASSERT_TRUE(Button("Btn_mnjs1")->isEnabled());

    ASSERT_TRUE(sim.Command("silence 600000").startsWith("ok"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->LinkLabelText() == Offline; }, 15000));
    EXPECT_EQ(RunState, 0);
    EXPECT_FALSE(Button("Btn_start1")->isEnabled());
    EXPECT_FALSE(Button("Btn_mnjs1")->isEnabled());
    EXPECT_FALSE(run->tm_savedata1.isActive());
    EXPECT_FALSE(run->TM_QMZ.isActive());

    ASSERT_TRUE(sim.Command("clear").startsWith("ok"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->LinkLabelText() == Online; }, 15000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Button("Btn_start1")->isEnabled(); }, 15000));
    EXPECT_FALSE(Button("Btn_mnjs1")->isEnabled());
}

} // namespace
