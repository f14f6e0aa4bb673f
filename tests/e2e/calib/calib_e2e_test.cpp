// The calibration windows of the real program against the simulator in its
// calibration mode: a proving ring between the platens and a load sensor that reads
// 0.5 % high, with reference stops at 10, 20 and 30 kN. The service user opens the
// windows from the main window and works them by their buttons and grids.
#include <cmath>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <qcustomplot.h>

#include "e2e/e2e_support.h"
#include "e2e/window_driver.h"
#include "main/app/kalmora_app.h"
#include "main/app/ui/ut_main.h"
#include "main/core/login.h"
#include "main/core/report_program.h"
#include "main/core/scripted_prompt.h"
#include "main/core/state.h"
#include "main/core/ui/shell_fixture.h"
#include "main/link/calib.h"
#include "main/link/calib_store.h"
#include "main/link/controller_writes.h"
#include "main/link/linkruntime.h"
#include "main/link/protocol.h"
#include "main/link/regimage.h"
#include "main/link/transport/sim_process.h"
#include "main/run/live_display.h"
#include "main/run/run_values.h"
#include "platform/db.h"
#include "platform/ini.h"

namespace {

constexpr double kErrorPercent = 0.5;

class CalibProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShellApp();
        ASSERT_TRUE(dir.isValid());
        MakeInstallation(Home());
        // No piston-rise prompt: the ring is already between the platens.
        plat::IniFile(Setup()).writeString("System", "MotorUp", "0");
        ASSERT_TRUE(sim.Start({"--tcp", "127.0.0.1:0", "--home", Home(), "--specimen", "none", "--noise", "0",
                               "--time-scale", "10", "--log", SimLog()}))
            << sim.errorText().toStdString();
        ASSERT_EQ(sim.Command(QStringLiteral("calib load %1 10,20,30").arg(kErrorPercent)), "ok");
        PointLinkAt(Home(), sim.TcpPort());
        qputenv("KALMORA_HOME", Home().toUtf8());
        scope = std::make_unique<PromptScope>(&prompt);
        prompt.SetUnscriptedHandler([](const QString& what) { ADD_FAILURE() << "unscripted: " << what.toStdString(); });
        login = std::make_unique<ScriptedLogin>("service", "101010");
        app = std::make_unique<KalmoraApp>(TestAppOptions(Home(), &keyring));
        ASSERT_TRUE(app->Start());
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->MainWindow()->LinkLabelText() == Online() && PostConnectDone; },
                                    15000));
        ASSERT_EQ(CurUser.Power, 10);
        // The start-up's own writes have all reached the simulator's log.
        ASSERT_TRUE(QTest::qWaitFor([] { return CommandQueue.isEmpty(); }, 10000));
        QTest::qWait(300);
        modals.Start();
    }
    void TearDown() override
    {
        prompt.SetWhileOpen({});
        if (app)
            app->Shutdown();
        app.reset();
        login.reset();
        sim.Stop();
        scope.reset();
        qunsetenv("KALMORA_HOME");
    }

    static QString Online() { return QStringLiteral("联机状态"); }
    QString Home() const { return dir.path(); }
    QString Setup() const { return Home() + "/SystemSet/setup.ini"; }
    QString SimLog() const { return Home() + "/sim.log"; }
    TFrm_main* Main() const { return app->MainWindow(); }

    // Register writes the simulator received (start register of each), in order.
    QList<int> WritesReceived() const
    {
        QFile f(SimLog());
        QList<int> regs;
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return regs;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (!line.startsWith("IN "))
                continue;
            const QString frame = CompactFrameText(QString::fromLatin1(line.mid(3))).remove(' ').toUpper();
            if (frame.startsWith("0110") && frame.size() >= 8)
                regs << frame.mid(4, 4).toInt(nullptr, 16);
        }
        return regs;
    }
    // The simulator's true load (N) and drive.
    std::pair<double, QString> SimLoad()
    {
        const QString s = sim.Command("status");
        const auto load = QRegularExpression("load=([-0-9.]+)").match(s);
        const auto drive = QRegularExpression("drive=(\\S+)").match(s);
        return {load.captured(1).toDouble(), drive.captured(1)};
    }
    double SimRegister(int reg) { return sim.Command(QStringLiteral("get %1").arg(reg)).mid(3).toDouble(); }

    QTemporaryDir dir;
    SimProcess sim;
    ScriptedPrompt prompt;
    std::unique_ptr<PromptScope> scope;
    MemoryKeyring keyring;
    std::unique_ptr<ScriptedLogin> login;
    std::unique_ptr<KalmoraApp> app;
    ModalAnswers modals;
};

// The start dialog: set values 10, 20, 30 kN, fast 5, slow 1, 2 kN before each point.
void StartLoadRun(QWidget* d)
{
    auto* grid = Child<QTableWidget>(d, "SG_AD");
    const QStringList sets = {"10", "20", "30"};
    for (int r = 0; r < grid->rowCount(); ++r)
        grid->item(r, 1)->setText(sets.value(r, "0"));
    Child<QComboBox>(d, "CB_fast")->setEditText("5");
    Child<QComboBox>(d, "CB_low")->setEditText("1");
    Child<QComboBox>(d, "CB_dis")->setEditText("2");
    Child<QPushButton>(d, "Btn_ok")->click();
}

// The window is left whatever happened inside, so the test never hangs on it.
void Leave(QWidget* d)
{
    if (auto* reset = Child<QPushButton>(d, "Btn_reset"); reset && reset->isEnabled())
        reset->click();
    Child<QPushButton>(d, "Btn_NSclose")->click();
}

// The writes of calibration point registers only (other writes of the opening
// window may reach the simulator's log at the same time).
QList<int> PointWrites(const QList<int>& regs)
{
    QList<int> out;
    for (int r : regs)
        for (int ch = 0; ch < 4; ++ch)
            if (r >= CalibSetRegister(ch, 1) && r <= CalibCodeRegister(ch, 15))
                out << r;
    return out;
}

QStringList Column(QTableWidget* t, int col, int rows)
{
    QStringList out;
    for (int r = 0; r < rows; ++r)
        out << (t->item(r, col) ? t->item(r, col)->text() : QString());
    return out;
}

} // namespace

// An automatic load calibration from the main window's "标定/检定": the opening
// writes, zeroing, three points taken at the reference stops, the codes computed,
// the save to setup.ini, the controller and the history, the print hand-over; then
// a zero without a save is undone by closing.
TEST_F(CalibProgramTest, LoadCalibrationMeasuresTheSensorErrorAndSavesItEverywhere)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(XOV_REPORT_STANDIN), ReportProgramFile()));
    const Single zeroCodeBefore = RegValue(CalibCodeRegister(CalibLoad, 1));
    QStringList errors, codes;
    int writesBeforeSave = 0;
    QList<int> saveWrites;
    modals.On("TFrm_SetADParam", [](QWidget* d) { StartLoadRun(d); });
    modals.On("TFrm_SetAD", [&](QWidget* d) {
        [&] {
            EXPECT_TRUE(QTest::qWaitFor([&] { return SimRegister(188) == 2; }, 5000));
            EXPECT_TRUE(WritesReceived().contains(66));
            Child<QPushButton>(d, "Btn_zero")->click();
            Child<QPushButton>(d, "Btn_start")->click();
            ASSERT_TRUE(Child<QPushButton>(d, "Btn_BD")->isEnabled()) << prompt.ShownTexts().join('|').toStdString();
            for (double kN : {10.0, 20.0, 30.0}) {
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        const auto [load, drive] = SimLoad();
                        return drive == "load-hold" && std::fabs(load - kN * 1000) < 1;
                    },
                    20000))
                    << "no stop at " << kN << " kN: " << sim.Command("status").toStdString();
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] { return std::fabs(LoadRaw / 1000 - kN * (1 + kErrorPercent / 100)) < 0.005; }, 5000))
                    << LoadRaw;
                Child<QPushButton>(d, "Btn_BD")->click();
            }
            // A set value of 0 after the last point ends the run.
            EXPECT_TRUE(prompt.ShownTexts().contains(QStringLiteral("标定结束，请按【保存键】保存数据！")));
            // The run was drawn.
            EXPECT_GT(Child<QCustomPlot>(d, "CT_JD")->graph(0)->dataCount(), 3);
            Child<QPushButton>(d, "Btn_CalcAD")->click();
            auto* grid = Child<QTableWidget>(d, "SG_Load");
            errors = Column(grid, 4, 3);
            codes = Column(grid, 3, 14);
            writesBeforeSave = int(WritesReceived().size());
            auto* save = Child<QPushButton>(d, "Btn_save");
            ASSERT_TRUE(save->isEnabled());
            save->click();
            EXPECT_FALSE(save->isEnabled());
            saveWrites = WritesReceived().mid(writesBeforeSave);
            Child<QPushButton>(d, "Btn_print1")->click();
            // A zero now (the ring still holds 30 kN) lasts only while the window is open.
            Child<QPushButton>(d, "Btn_zero")->click();
            EXPECT_GT(RegValue(CalibCodeRegister(CalibLoad, 1)), zeroCodeBefore + 1000);
        }();
        Leave(d);
    });
    Main()->Btn_Exp_BD->click();

    // The measured error is the sensor's.
    ASSERT_EQ(errors.size(), 3);
    for (const QString& e : errors)
        EXPECT_NEAR(e.toDouble(), kErrorPercent, 0.05) << e.toStdString();

    // setup.ini: keys 2..15 of the four load sections, the points as taken.
    const plat::IniFile ini(Setup());
    for (const char* sec : {"LoadSetPoint", "LoadACTPoint", "LoadADPoint", "LoadADWC"})
        for (int p = 2; p <= 15; ++p)
            EXPECT_TRUE(ini.valueExists(sec, QString::number(p))) << sec << " " << p;
    EXPECT_EQ(ini.readString("LoadSetPoint", "2"), "10");
    EXPECT_EQ(ini.readString("LoadSetPoint", "5"), "0");
    EXPECT_EQ(ini.readString("LoadADPoint", "3"), codes.value(1));
    EXPECT_EQ(CalibTable.Point(CalibLoad, 4).Code, codes.value(2).toFloat());

    // The controller: 28 point writes (74..100 and 104..130), every one echoed.
    QList<int> pointWrites;
    for (int r : saveWrites)
        if ((r >= 74 && r <= 100) || (r >= 104 && r <= 130))
            pointWrites << r;
    EXPECT_EQ(pointWrites.size(), 28);
    EXPECT_FLOAT_EQ(float(SimRegister(CalibCodeRegister(CalibLoad, 2))), codes.value(0).toFloat());
    EXPECT_FLOAT_EQ(float(SimRegister(CalibSetRegister(CalibLoad, 4))), 30.0f);

    // History: 14 rows of one date.
    {
        QSqlQuery q(plat::OpenDatabase(Home() + "/DataBase/Normal.mdb"));
        ASSERT_TRUE(q.exec("SELECT COUNT(*), COUNT(DISTINCT BDDate), MIN(BDIndex), MAX(BDIndex) FROM BDHistory "
                           "WHERE BDType = 0"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 14);
        EXPECT_EQ(q.value(1).toInt(), 1);
        EXPECT_EQ(q.value(2).toInt(), 1);
        EXPECT_EQ(q.value(3).toInt(), 14);
    }

    // Print hand-over: BD_print, [report], the report program started.
    {
        QSqlQuery q(plat::OpenDatabase(Home() + "/Bin/database/PrintList.mdb"));
        ASSERT_TRUE(q.exec("SELECT COUNT(*), MIN(pType), MAX(pType) FROM BD_print"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 14);
        EXPECT_EQ(q.value(1).toInt(), 1);
        ASSERT_TRUE(q.exec("SELECT bIndex, bSetValue FROM BD_print ORDER BY PID"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("第 1 标定点"));
        EXPECT_EQ(q.value(1).toString(), "10");
        const plat::IniFile report(Home() + "/Bin/setup.ini");
        EXPECT_EQ(report.readString("report", "PrintType"), "1");
        EXPECT_EQ(report.readString("report", "ShowType"), "2");
        EXPECT_EQ(report.readString("report", "SampleCount"), "14");
        EXPECT_EQ(report.readString("report", "LastModule"), QStringLiteral("力值标定打印.tsr"));
        EXPECT_EQ(report.readString("report", "BDDBPath"), Home() + "/Bin/database/PrintList.mdb");
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(Home() + "/Bin/standin_seen/1/done"); }, 10000));
    }

    // Closing without saving put the zero code of the save back everywhere.
    EXPECT_FLOAT_EQ(RegValue(CalibCodeRegister(CalibLoad, 1)), zeroCodeBefore);
    EXPECT_EQ(plat::IniFile(Setup()).readString("LoadADPoint", "1").toFloat(), zeroCodeBefore);
    EXPECT_TRUE(QTest::qWaitFor([&] { return float(SimRegister(CalibCodeRegister(CalibLoad, 1))) == zeroCodeBefore; },
                                5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return SimRegister(188) == 0; }, 5000));
}

// The comparison window from the menu "标定点参数": a controller cell edited alone
// stops the save; a software value of 0.025 mm copied to the controller is saved
// without loss on both sides and read back; a save whose link goes silent says so
// and reports nothing as saved.
TEST_F(CalibProgramTest, ComparisonWindowCopiesSavesAndReadsBack)
{
    const QString mismatch = QStringLiteral("力值标定点参数不一致，请确认！");
    const Single loadSet2 = RegValue(CalibSetRegister(CalibLoad, 2));
    modals.On("TFrm_AD", [&](QWidget* d) {
        auto* equ = Child<QTableWidget>(d, "SG_LEqu");
        equ->item(1, 1)->setText("31");
        Child<QPushButton>(d, "Btn_Save")->click();
        EXPECT_TRUE(prompt.ShownTexts().contains(mismatch));
        EXPECT_EQ(RegValue(CalibSetRegister(CalibLoad, 2)), loadSet2);
        // The controller's value again on both sides: nothing differs any more.
        equ->item(1, 1)->setText(Child<QTableWidget>(d, "SG_LLoc")->item(1, 1)->text());

        auto* loc = Child<QTableWidget>(d, "SG_pLoc");
        loc->item(1, 1)->setText("0.025");
        Child<QPushButton>(d, "Btn_PMdEqu")->click();
        EXPECT_EQ(Child<QTableWidget>(d, "SG_PEqu")->item(1, 1)->text(), "0.025");
        Child<QPushButton>(d, "Btn_Save")->click(); // closes the window when it arrived
    });
    Main()->MenuItem("N_BD")->trigger();
    EXPECT_EQ(plat::IniFile(Setup()).readString("PosiSetPoint", "2"), "0.025");
    EXPECT_EQ(CalibTable.Point(CalibPosi, 2).SetValue, 0.025f);
    EXPECT_FLOAT_EQ(float(SimRegister(CalibSetRegister(CalibPosi, 2))), 0.025f);
    // The read-back after the save finds both copies alike.
    EXPECT_TRUE(QTest::qWaitFor([] { return CommandQueue.isEmpty(); }, 10000));
    EXPECT_TRUE(CompareCalibration());
    EXPECT_EQ(RegValue(CalibSetRegister(CalibPosi, 2)), 0.025f);

    // The link goes silent during a save.
    prompt.ClearShown();
    modals.On("TFrm_AD", [&](QWidget* d) {
        EXPECT_EQ(Child<QTableWidget>(d, "SG_PEqu")->item(1, 1)->text(), "0.025");
        Child<QTableWidget>(d, "SG_pLoc")->item(2, 1)->setText("77");
        Child<QPushButton>(d, "Btn_PMdEqu")->click();
        EXPECT_EQ(sim.Command("silence 100000"), "ok");
        Child<QPushButton>(d, "Btn_Save")->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(Child<QPushButton>(d, "Btn_Save")->isEnabled());
        EXPECT_EQ(sim.Command("clear"), "ok");
        Child<QPushButton>(d, "Btn_exit")->click();
    });
    Main()->MenuItem("N_BD")->trigger();
    EXPECT_TRUE(prompt.ShownTexts().contains(WriteOutcomeText(WriteOutcome::LinkLost)))
        << prompt.ShownTexts().join('|').toStdString();
    EXPECT_NE(RegValue(CalibSetRegister(CalibPosi, 3)), 77.0f);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Main()->LinkLabelText() == Online(); }, 15000));
    EXPECT_NE(float(SimRegister(CalibSetRegister(CalibPosi, 3))), 77.0f);

    // The software's side was saved, the controller's not: the checks after the
    // reconnect find the difference and open the window.
    int opened = 0;
    modals.On("TFrm_AD", [&](QWidget* d) {
        ++opened;
        Child<QPushButton>(d, "Btn_exit")->click();
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened == 1; }, 15000));
    EXPECT_TRUE(prompt.ShownTexts().contains(QStringLiteral("软件标定点和控制器标定点数据不一致，请确认！")));

    // "更正所有控制箱": every channel's software points and the software's controller
    // parameters go to the controller, and arrive.
    ASSERT_TRUE(QTest::qWaitFor([] { return CommandQueue.isEmpty(); }, 10000));
    QTest::qWait(300);
    const int before = int(WritesReceived().size());
    bool closed = false;
    modals.On("TFrm_AD", [&](QWidget* d) {
        Child<QPushButton>(d, "Btn_MdyAllEqu")->click();
        Child<QPushButton>(d, "Btn_Save")->click();
        closed = !d->isVisible();
        if (!closed)
            Child<QPushButton>(d, "Btn_exit")->click();
    });
    Main()->MenuItem("N_BD")->trigger();
    EXPECT_TRUE(closed) << prompt.ShownTexts().join('|').toStdString();
    const QList<int> all = WritesReceived().mid(before);
    EXPECT_EQ(PointWrites(all).size(), 120);
    EXPECT_TRUE(all.contains(140)); // 压力kp1, a controller parameter
    EXPECT_TRUE(QTest::qWaitFor([] { return CommandQueue.isEmpty(); }, 10000));
    EXPECT_TRUE(CompareCalibration());
}

// The controller parameters from the menu "控制器参数": one edited value is one
// parameter write and the protection word cleared; factory set 4 of a 30 t machine.
TEST_F(CalibProgramTest, ControllerParametersSaveOnlyWhatChanged)
{
    ASSERT_EQ(MachineCapacityT, 30);
    int writesBefore = 0;
    QList<int> writes;
    modals.On("TFrm_CtrlParam", [&](QWidget* d) {
        auto* grid = Child<QTableWidget>(d, "SG_Ctrl");
        int row = -1;
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0)->text() == QStringLiteral("压力kp1"))
                row = r;
        if (row < 0) {
            ADD_FAILURE() << "no 压力kp1";
        } else {
            grid->item(row, 2)->setText("850");
            writesBefore = int(WritesReceived().size());
            Child<QPushButton>(d, "Btn_save")->click();
            writes = WritesReceived().mid(writesBefore);
            // Factory set 4 fills both columns from the set's "other" capacities.
            Child<QPushButton>(d, "Btn_Default4")->click();
            auto value = [&](const QString& name, int col) {
                for (int r = 0; r < grid->rowCount(); ++r)
                    if (grid->item(r, 0)->text() == name)
                        return grid->item(r, col)->text();
                return QString();
            };
            EXPECT_EQ(value(QStringLiteral("压力回退步数"), 1), "2003");
            EXPECT_EQ(value(QStringLiteral("压力回退步数"), 2), "2003");
            EXPECT_EQ(value(QStringLiteral("起控力值"), 2), "12");
            EXPECT_EQ(value(QStringLiteral("压力阀口开度"), 2), "29000");
        }
        Child<QPushButton>(d, "Btn_close")->click();
    });
    Main()->MenuItem("N_CtrlParam")->trigger();
    EXPECT_EQ(writes, (QList<int>{140, 32}));
    EXPECT_EQ(plat::IniFile(Home() + "/SystemSet/ControlParam.ini").readString("LoadCtrlParam", QStringLiteral("压力kp1")),
              "850");
    EXPECT_FLOAT_EQ(float(SimRegister(140)), 850.0f);
    EXPECT_EQ(RegValue(140), 850.0f);
}

// A save that changes the machine's capacity and the break-watch load: the display's
// protection and the break watch use the new values at once, not after a reconnect.
TEST_F(CalibProgramTest, ControllerParameterSaveRenewsProtectionAndBreakWatch)
{
    // The re-arm timer stops once it has the capacity; after that only the save renews it.
    LoadCapacity = 0;
    modals.On("TFrm_CtrlParam", [&](QWidget* d) {
        auto* grid = Child<QTableWidget>(d, "SG_Ctrl");
        const auto set = [&](const QString& name, const QString& value) {
            for (int r = 0; r < grid->rowCount(); ++r)
                if (grid->item(r, 0) && grid->item(r, 0)->text() == name) {
                    grid->item(r, 2)->setText(value);
                    return;
                }
            ADD_FAILURE() << "no row " << name.toStdString();
        };
        set(QStringLiteral("额定力值"), "250");
        set(QStringLiteral("起判值"), "7");
        Child<QPushButton>(d, "Btn_save")->click();
        // An edit left unsaved is offered for saving when the channel list opens;
        // cancelled, it is forgotten and nothing more is sent.
        set(QStringLiteral("压力kp1"), "851");
        prompt.ClearShown();
        prompt.AnswerBox(2);
        auto* list = Child<QComboBox>(d, "CB_CtrlType");
        list->showPopup();
        list->hidePopup();
        EXPECT_TRUE(prompt.ShownTexts().contains(QStringLiteral("该列表参数已经修改过，是否需要保存到控制器中？")));
        Child<QPushButton>(d, "Btn_close")->click();
    });
    Main()->MenuItem("N_CtrlParam")->trigger();
    EXPECT_FLOAT_EQ(float(SimRegister(170)), 250.0f);
    EXPECT_FLOAT_EQ(LoadCapacity, 250.0f);
    EXPECT_FLOAT_EQ(ZeroLockLoad, 7000.0f);
    EXPECT_NE(float(SimRegister(140)), 851.0f);
}

// History restore from the run window: a load date and an extensometer-1 date go
// back to the points their saves wrote them from.
TEST_F(CalibProgramTest, HistoryRestoreWritesWhatTheSaveWrote)
{
    auto rows = [](int count, double base) {
        QList<StoredCalibPoint> r;
        for (int i = 1; i <= count; ++i)
            r.append({i, QString::number(base * i), QString::number(base * i), QString::number(1000 * i + 7), "0.10"});
        return r;
    };
    QString error;
    ASSERT_TRUE(AppendCalibHistory(CalibLoad, "2026-01-02 09:05:07", rows(14, 10), &error)) << error.toStdString();
    ASSERT_TRUE(AppendCalibHistory(CalibExtn1, "2026-01-03 10:00:00", rows(15, 0.5), &error)) << error.toStdString();

    ASSERT_TRUE(QFile::copy(QStringLiteral(XOV_REPORT_STANDIN), ReportProgramFile()));
    QList<int> loadWrites, extnWrites;
    modals.On("TFrm_History", [&](QWidget* d) {
        auto* restore = Child<QPushButton>(d, "Btn_Restore");
        EXPECT_TRUE(restore->isVisible());
        int before = int(WritesReceived().size());
        prompt.AnswerBox(6);
        restore->click();
        loadWrites = PointWrites(WritesReceived().mid(before));
        auto* select = Child<QComboBox>(d, "CB_Select");
        select->setCurrentIndex(2);
        emit select->activated(2);
        before = int(WritesReceived().size());
        prompt.AnswerBox(6);
        restore->click();
        extnWrites = PointWrites(WritesReceived().mid(before));
        Child<QPushButton>(d, "Btn_return")->click();
    });
    modals.On("TFrm_SetAD", [&](QWidget* d) {
        Child<QPushButton>(d, "Btn_Hist")->click();
        // The page shows the restored points.
        EXPECT_EQ(Child<QTableWidget>(d, "SG_Load")->item(0, 1)->text(), "10.00");
        // The extensometer-1 page printed: its 15 rows.
        auto* page = Child<QComboBox>(d, "CB_SelectBD");
        page->setCurrentIndex(2);
        emit page->activated(2);
        EXPECT_EQ(Child<QTableWidget>(d, "SG_extn")->item(14, 1)->text(), "7.50");
        Child<QPushButton>(d, "Btn_print1")->click();
        Leave(d);
    });
    Main()->Btn_Exp_BD->click();

    QList<int> expectLoad, expectExtn;
    for (int p = 2; p <= 15; ++p)
        expectLoad << CalibSetRegister(CalibLoad, p) << CalibCodeRegister(CalibLoad, p);
    for (int p = 1; p <= 15; ++p)
        expectExtn << CalibSetRegister(CalibExtn1, p) << CalibCodeRegister(CalibExtn1, p);
    EXPECT_EQ(loadWrites, expectLoad);
    EXPECT_EQ(extnWrites, expectExtn);
    const plat::IniFile ini(Setup());
    EXPECT_EQ(ini.readString("LoadSetPoint", "2"), "10");
    EXPECT_EQ(ini.readString("LoadADPoint", "15"), "14007");
    EXPECT_EQ(ini.readString("LoadADWC", "15"), "0.10");
    EXPECT_EQ(ini.readString("ExtnSetPoint", "1"), "0.5");
    EXPECT_EQ(ini.readString("ExtnADPoint", "15"), "15007");
    EXPECT_EQ(ini.readString("ExtnACTPoint", "15"), "7.5");
    EXPECT_FLOAT_EQ(float(SimRegister(CalibCodeRegister(CalibExtn1, 15))), 15007.0f);

    QSqlQuery q(plat::OpenDatabase(Home() + "/Bin/database/PrintList.mdb"));
    ASSERT_TRUE(q.exec("SELECT COUNT(*), MAX(bIndex) FROM BD_print"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 15);
    const plat::IniFile report(Home() + "/Bin/setup.ini");
    EXPECT_EQ(report.readString("report", "PrintType"), "3");
    EXPECT_EQ(report.readString("report", "SampleCount"), "15");
    EXPECT_EQ(report.readString("report", "LastModule"), QStringLiteral("引伸计1标定打印.tsr"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(Home() + "/Bin/standin_seen/1/done"); }, 10000));
}
