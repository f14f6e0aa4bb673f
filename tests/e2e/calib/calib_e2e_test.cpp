// The calibration windows of the real program against the simulator in its
// calibration mode: a proving ring 8 mm below the upper platen and a load sensor
// that reads 0.5 % high, with reference stops at the starter's points 30 .. 300 kN
// of a 300 kN machine. The service user opens the windows from the main window and
// works them by their buttons and grids, on a fresh installation as it comes.
#include <cmath>
#include <QAction>
#include <QProgressBar>
#include <QLineEdit>
#include <QLabel>
#include <QCheckBox>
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
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/testtypes/run_params.h"
#include "platform/db.h"
#include "platform/ini.h"

namespace {

constexpr double kErrorPercent = 0.5;
// The reference stops: the starter's load points, up to the machine's capacity.
const char* const kStops = "30,60,90,120,150,180,210,240,270,300";

class CalibProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShellApp();
        ASSERT_TRUE(dir.isValid());
        MakeInstallation(Home());
        // A 300 kN machine calibrated at 30 .. 300 kN, whatever the starter's machine becomes.
        plat::IniFile(Home() + "/SystemSet/ControlParam.ini").writeString("LoadCtrlParam", QStringLiteral("额定力值"), "300");
        {
            plat::IniFile setup(Home() + "/SystemSet/setup.ini");
            const int codes[] = {1000, 50985, 100962, 150930, 200911, 250880, 300862, 350836, 400810, 450795, 500768};
            for (int p = 1; p <= 11; ++p) {
                ASSERT_TRUE(setup.writeString("LoadSetPoint", QString::number(p), QString::number((p - 1) * 30)));
                ASSERT_TRUE(setup.writeString("LoadADPoint", QString::number(p), QString::number(codes[p - 1])));
            }
        }
        ASSERT_TRUE(sim.Start({"--tcp", "127.0.0.1:0", "--home", Home(), "--specimen", "none", "--noise", "0",
                               "--time-scale", "10", "--log", SimLog()}))
            << sim.errorText().toStdString();
        ASSERT_EQ(sim.Command(QStringLiteral("calib load %1 %2").arg(kErrorPercent).arg(kStops)), "ok");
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
        waitWatch.stop();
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
    // The texts the wait window showed, in order (each once in a row).
    void WatchWaitWindow()
    {
        QObject::connect(&waitWatch, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "TFrm_DynProce" && w->isVisible())
                    if (auto* title = Child<QLabel>(w, "LB_title");
                        title && (waitTexts.isEmpty() || waitTexts.last() != title->text()))
                        waitTexts << title->text();
        });
        waitWatch.start(5);
    }
    // The simulator's piston position (mm).
    double SimPosition()
    {
        return QRegularExpression("position=([-0-9.]+)").match(sim.Command("status")).captured(1).toDouble();
    }

    QTemporaryDir dir;
    SimProcess sim;
    ScriptedPrompt prompt;
    std::unique_ptr<PromptScope> scope;
    MemoryKeyring keyring;
    std::unique_ptr<ScriptedLogin> login;
    std::unique_ptr<KalmoraApp> app;
    ModalAnswers modals;
    QTimer waitWatch;
    QStringList waitTexts;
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

// The window is left whatever happened inside, so the test never hangs on it: a run
// under way is reset, and points not saved are not kept.
void Leave(QWidget* d, ScriptedPrompt& prompt)
{
    if (auto* start = Child<QPushButton>(d, "Btn_start"); start && !start->isEnabled())
        Child<QPushButton>(d, "Btn_reset")->click();
    if (Child<QPushButton>(d, "Btn_save")->isEnabled())
        prompt.AnswerBox(2);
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

// The calibration road of a fresh installation, as a service engineer takes it from
// the main window's "标定/检定": the start dialog's own points 30 .. 300 kN, the
// piston-rise prompt answered while the piston rises through the gap, ten points
// taken at the reference stops (the last one at the 300 kN capacity, which the sensor
// reads as 301.5 kN), the codes computed, the save to the controller, setup.ini and
// the history, the print hand-over, unloading with "返 回"; then a zero without a
// save is undone by closing.
TEST_F(CalibProgramTest, LoadCalibrationMeasuresTheSensorErrorAndSavesItEverywhere)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(XOV_REPORT_STANDIN), ReportProgramFile()));
    // The display's capacity check knows the machine before the run starts.
    ASSERT_TRUE(QTest::qWaitFor([] { return LoadCapacity == 300; }, 10000)) << LoadCapacity;
    const Single zeroCodeBefore = RegValue(CalibCodeRegister(CalibLoad, 1));
    WatchWaitWindow();
    QStringList errors, codes;
    QString typedFast, typedSet;
    QList<int> saveWrites;
    bool promptBeforeContact = false;
    modals.On("TFrm_IniMotorUp", [&](QWidget* p) {
        // The piston rises through the gap below the ring: nothing touched yet.
        promptBeforeContact = QTest::qWaitFor([&] { return SimLoad().second == "up"; }, 5000) && SimLoad().first == 0;
        Child<QPushButton>(p, "Btn_ok")->click();
    });
    modals.On("TFrm_SetADParam", [&](QWidget* d) {
        // The boxes and the grid take digits and "." only.
        auto* fast = Child<QComboBox>(d, "CB_fast");
        fast->lineEdit()->clear();
        fast->setFocus();
        QTest::keyClicks(fast, "2a-0 "); // as typed: the box hands the keys to its edit
        typedFast = fast->currentText();
        auto* grid = Child<QTableWidget>(d, "SG_AD");
        grid->setCurrentCell(0, 1);
        grid->editItem(grid->item(0, 1));
        if (auto* editor = grid->viewport()->findChild<QLineEdit*>()) {
            editor->selectAll();
            QTest::keyClicks(editor, "3e0x");
            QTest::keyClick(editor, Qt::Key_Return); // the editor hands its text over queued
            QTest::qWaitFor([&] { return grid->item(0, 1)->text() != "30.00"; }, 2000);
        }
        typedSet = grid->item(0, 1)->text();
        Child<QComboBox>(d, "CB_low")->setEditText("5");
        Child<QComboBox>(d, "CB_dis")->setEditText("5");
        Child<QPushButton>(d, "Btn_ok")->click();
    });
    modals.On("TFrm_SetAD", [&](QWidget* d) {
        [&] {
            EXPECT_TRUE(QTest::qWaitFor([&] { return SimRegister(188) == 2; }, 5000));
            EXPECT_TRUE(WritesReceived().contains(66));
            Child<QPushButton>(d, "Btn_start")->click();
            ASSERT_TRUE(Child<QPushButton>(d, "Btn_BD")->isEnabled()) << prompt.ShownTexts().join('|').toStdString();
            EXPECT_TRUE(promptBeforeContact) << sim.Command("status").toStdString();
            // A lower load gear shows in the caption where it came from; a higher one not.
            const QString title = d->windowTitle();
            auto* slower = Child<QPushButton>(d, "Btn_lz2");
            slower->click();
            EXPECT_EQ(d->windowTitle(), title + "20.00_" + slower->text());
            Child<QPushButton>(d, "Btn_lz1")->click();
            EXPECT_EQ(d->windowTitle(), title + "20.00_" + slower->text());
            for (int i = 1; i <= 10; ++i) {
                const double kN = 30.0 * i;
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        const auto [load, drive] = SimLoad();
                        return drive == "load-hold" && std::fabs(load - kN * 1000) < 1;
                    },
                    20000))
                    << "no stop at " << kN << " kN: " << sim.Command("status").toStdString();
                // What the simulator serves there: the sensor 0.5 % high.
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] { return std::fabs(double(LoadRaw) / 1000 - kN * (1 + kErrorPercent / 100)) < 0.001; }, 5000))
                    << LoadRaw;
                Child<QPushButton>(d, "Btn_BD")->click();
            }
            // A set value of 0 after the last point ends the run; the machine stays at
            // its top point, not driven on past the capacity.
            EXPECT_TRUE(prompt.ShownTexts().contains(QStringLiteral("标定结束，请按【保存键】保存数据！")));
            QTest::qWait(500);
            EXPECT_NEAR(SimLoad().first, 300000, 1) << sim.Command("status").toStdString();
            // The run was drawn from (0, 0), its load curve from the curve start on, as
            // if it had come there at the fast rate.
            QCPGraph* graph = Child<QCustomPlot>(d, "CT_JD")->graph(0);
            ASSERT_GT(graph->dataCount(), 3);
            EXPECT_EQ(graph->data()->at(0)->key, 0);
            EXPECT_EQ(graph->data()->at(0)->value, 0);
            const double first = graph->data()->at(1)->value;
            EXPECT_GT(first, double(RunParams.CurveValue) / 1000);
            EXPECT_NEAR(graph->data()->at(1)->key, first / 20, 0.5);
            Child<QPushButton>(d, "Btn_CalcAD")->click();
            auto* grid = Child<QTableWidget>(d, "SG_Load");
            errors = Column(grid, 4, 10);
            codes = Column(grid, 3, 14);
            const int writesBeforeSave = int(WritesReceived().size());
            auto* save = Child<QPushButton>(d, "Btn_save");
            ASSERT_TRUE(save->isEnabled());
            save->click();
            EXPECT_FALSE(save->isEnabled());
            saveWrites = WritesReceived().mid(writesBeforeSave);
            Child<QPushButton>(d, "Btn_print1")->click();
            // A zero now (the ring holds 300 kN) lasts only while the window is open.
            Child<QPushButton>(d, "Btn_zero")->click();
            EXPECT_GT(RegValue(CalibCodeRegister(CalibLoad, 1)), zeroCodeBefore + 1000);
            // "返 回" is free after the run and takes the load off.
            Child<QPushButton>(d, "Btn_return")->click();
            EXPECT_TRUE(QTest::qWaitFor([&] { return SimLoad().first == 0 && SimPosition() == 0; }, 10000))
                << sim.Command("status").toStdString();
        }();
        Leave(d, prompt);
    });
    Main()->Btn_Exp_BD->click();

    EXPECT_EQ(typedFast, "20");
    EXPECT_EQ(typedSet, "30");
    // No capacity alarm on the way: the calibration run is the display's to spare.
    EXPECT_FALSE(prompt.ShownTexts().contains(QStringLiteral("力值超限！")));
    // The measured error is the sensor's, at every point up to the capacity.
    ASSERT_EQ(errors.size(), 10);
    for (const QString& e : errors)
        EXPECT_EQ(e, "0.50");
    EXPECT_TRUE(waitTexts.contains(QStringLiteral("正在保存力值标定参数，请稍候。。。。。。"))) << waitTexts.join('|').toStdString();

    // setup.ini: keys 2..15 of the four load sections, the points as taken.
    const plat::IniFile ini(Setup());
    for (const char* sec : {"LoadSetPoint", "LoadACTPoint", "LoadADPoint", "LoadADWC"})
        for (int p = 2; p <= 15; ++p)
            EXPECT_TRUE(ini.valueExists(sec, QString::number(p))) << sec << " " << p;
    EXPECT_EQ(ini.readString("LoadSetPoint", "2"), "30");
    EXPECT_EQ(ini.readString("LoadSetPoint", "11"), "300.00");
    EXPECT_EQ(ini.readString("LoadACTPoint", "11"), "301.50");
    EXPECT_EQ(ini.readString("LoadADWC", "11"), "0.50");
    EXPECT_EQ(ini.readString("LoadADPoint", "3"), codes.value(1));
    EXPECT_EQ(CalibTable.Point(CalibLoad, 11).Code, codes.value(9).toFloat());

    // The controller: 28 point writes (74..100 and 104..130), every one echoed.
    QList<int> pointWrites;
    for (int r : saveWrites)
        if ((r >= 74 && r <= 100) || (r >= 104 && r <= 130))
            pointWrites << r;
    EXPECT_EQ(pointWrites.size(), 28);
    EXPECT_FLOAT_EQ(float(SimRegister(CalibCodeRegister(CalibLoad, 2))), codes.value(0).toFloat());
    EXPECT_FLOAT_EQ(float(SimRegister(CalibSetRegister(CalibLoad, 11))), 300.0f);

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
        ASSERT_TRUE(q.exec("SELECT bIndex, bSetValue, bTestValue, bWC FROM BD_print ORDER BY PID"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("第 1 标定点"));
        EXPECT_EQ(q.value(1).toString(), "30");
        EXPECT_EQ(q.value(2).toString(), "30.15");
        EXPECT_EQ(q.value(3).toString(), "0.50");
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
    WatchWaitWindow();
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

    // Neither side took the 77 (the software's only after the controller's): the
    // checks after the reconnect find both alike and open nothing.
    EXPECT_NE(plat::IniFile(Setup()).readString("PosiSetPoint", "3"), "77");
    EXPECT_TRUE(QTest::qWaitFor([] { return CommandQueue.isEmpty(); }, 15000));
    QTest::qWait(3000); // the checks run a second after the read-back
    EXPECT_TRUE(CompareCalibration());
    EXPECT_FALSE(prompt.ShownTexts().contains(QStringLiteral("软件标定点和控制器标定点数据不一致，请确认！")));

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
    EXPECT_TRUE(waitTexts.contains(QStringLiteral("正在保存标定参数，请稍候。。。。。。"))) << waitTexts.join('|').toStdString();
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
    WatchWaitWindow();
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
        Leave(d, prompt);
    });
    Main()->Btn_Exp_BD->click();

    QList<int> expectLoad, expectExtn;
    for (int p = 2; p <= 15; ++p)
        expectLoad << CalibSetRegister(CalibLoad, p) << CalibCodeRegister(CalibLoad, p);
    for (int p = 1; p <= 15; ++p)
        expectExtn << CalibSetRegister(CalibExtn1, p) << CalibCodeRegister(CalibExtn1, p);
    EXPECT_EQ(loadWrites, expectLoad);
    EXPECT_EQ(extnWrites, expectExtn);
    EXPECT_TRUE(waitTexts.contains(QStringLiteral("正在保存力值标定参数，请稍候。。。。。。")));
    EXPECT_TRUE(waitTexts.contains(QStringLiteral("正在保存引伸计标定参数，请稍候。。。。。。"))) << waitTexts.join('|').toStdString();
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

namespace {

// The start dialog as it comes, with quick rates: 20 kN/s, 5 kN/s from 5 kN before
// each point.
void StartQuickRun(QWidget* d)
{
    Child<QComboBox>(d, "CB_fast")->setEditText("20");
    Child<QComboBox>(d, "CB_low")->setEditText("5");
    Child<QComboBox>(d, "CB_dis")->setEditText("5");
    Child<QPushButton>(d, "Btn_ok")->click();
}

} // namespace

// "阀 复 位" during the tare wait of a load run: the wait ends with it, no tare
// question comes and the machine stays where it stopped; the toolbar is whole again.
TEST_F(CalibProgramTest, ResetDuringTheTareWaitLeavesTheMachineStill)
{
    plat::IniFile(Setup()).writeString("System", "MotorUp", "0");
    plat::IniFile(CurExpParamIniPath()).writeString("BaseParam", "QMZ", "2");
    modals.On("TFrm_SetADParam", [](QWidget* d) { StartQuickRun(d); });
    modals.On("TFrm_SetAD", [&](QWidget* d) {
        [&] {
            Child<QPushButton>(d, "Btn_start")->click();
            // The tare wait: the piston rises.
            ASSERT_TRUE(QTest::qWaitFor([&] { return SimLoad().second == "up"; }, 5000)) << sim.Command("status").toStdString();
            Child<QPushButton>(d, "Btn_reset")->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return SimLoad().second == "idle"; }, 5000));
            const double stopped = SimPosition();
            QTest::qWait(3000); // past the end of the wait
            EXPECT_EQ(SimLoad().second, "idle");
            EXPECT_EQ(SimLoad().first, 0);
            EXPECT_EQ(SimPosition(), stopped);
            EXPECT_FALSE(WritesReceived().contains(52)) << "a loading rate was sent";
            EXPECT_TRUE(Child<QPushButton>(d, "Btn_save")->isEnabled());
            EXPECT_TRUE(Child<QPushButton>(d, "Btn_return")->isEnabled());
            EXPECT_TRUE(Child<QPushButton>(d, "Btn_start")->isEnabled());
        }();
        Leave(d, prompt);
    });
    Main()->Btn_Exp_BD->click();
    EXPECT_FALSE(prompt.ShownTexts().contains(QStringLiteral("按【确定】键则去除台板毛重，按【取消】键则不去除台板毛重。")));
}

// A protection stop of the display during a load run (the controller reports a load
// rate fault) ends the run: the toolbar is free and "返 回" takes the load off.
TEST_F(CalibProgramTest, AProtectionStopEndsTheRunAndTheOperatorCanUnload)
{
    modals.On("TFrm_IniMotorUp", [](QWidget* p) { Child<QPushButton>(p, "Btn_ok")->click(); });
    modals.On("TFrm_SetADParam", [](QWidget* d) { StartQuickRun(d); });
    modals.On("TFrm_SetAD", [&](QWidget* d) {
        [&] {
            Child<QPushButton>(d, "Btn_start")->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return SimLoad().second == "load-hold"; }, 20000))
                << sim.Command("status").toStdString();
            ASSERT_EQ(sim.Command("protect 68"), "ok");
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return prompt.ShownTexts().contains(QStringLiteral("力值速率超限！")); }, 5000));
            EXPECT_TRUE(Child<QPushButton>(d, "Btn_start")->isEnabled());
            EXPECT_FALSE(Child<QPushButton>(d, "Btn_BD")->isEnabled());
            auto* back = Child<QPushButton>(d, "Btn_return");
            ASSERT_TRUE(back->isEnabled());
            back->click();
            EXPECT_TRUE(QTest::qWaitFor([&] { return SimLoad().first == 0; }, 10000)) << sim.Command("status").toStdString();
        }();
        Leave(d, prompt);
    });
    Main()->Btn_Exp_BD->click();
}

// A save whose writes stop arriving on the way: the controller took some points,
// setup.ini holds exactly those, no history date is written, and declining to save
// on leaving keeps it so.
TEST_F(CalibProgramTest, ASaveKeepsInTheSoftwareOnlyWhatTheControllerTook)
{
    plat::IniFile(Setup()).writeString("System", "MotorUp", "0");
    ASSERT_EQ(sim.Command(QStringLiteral("calib load %1 10,20,30").arg(kErrorPercent)), "ok");
    const plat::IniFile before(Setup());
    QStringList oldSets;
    for (int p = 2; p <= 15; ++p)
        oldSets << before.readString("LoadSetPoint", QString::number(p));
    // The link goes silent as soon as the first writes of the save have arrived.
    QTimer silencer;
    bool silenced = false;
    QObject::connect(&silencer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* bar = Child<QProgressBar>(w, "Pb1"); !silenced && bar && w->isVisible() && bar->value() > 0) {
                silenced = true;
                sim.Command("silence 100000");
            }
    });
    modals.On("TFrm_SetADParam", [](QWidget* d) { StartLoadRun(d); });
    modals.On("TFrm_SetAD", [&](QWidget* d) {
        [&] {
            Child<QPushButton>(d, "Btn_start")->click();
            for (double kN : {10.0, 20.0, 30.0}) {
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        const auto [load, drive] = SimLoad();
                        return drive == "load-hold" && std::fabs(load - kN * 1000) < 1;
                    },
                    20000))
                    << sim.Command("status").toStdString();
                Child<QPushButton>(d, "Btn_BD")->click();
            }
            Child<QPushButton>(d, "Btn_CalcAD")->click();
            silencer.start(1);
            Child<QPushButton>(d, "Btn_save")->click();
            silencer.stop();
            ASSERT_TRUE(silenced);
            EXPECT_TRUE(Child<QPushButton>(d, "Btn_save")->isEnabled());
            EXPECT_EQ(sim.Command("clear"), "ok");
        }();
        Leave(d, prompt); // "保存后再退出？" declined
    });
    Main()->Btn_Exp_BD->click();
    EXPECT_TRUE(prompt.ShownTexts().contains(WriteOutcomeText(WriteOutcome::LinkLost)) ||
                prompt.ShownTexts().contains(WriteOutcomeText(WriteOutcome::TimedOut)))
        << prompt.ShownTexts().join('|').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Main()->LinkLabelText() == Online(); }, 15000));

    // Point by point: setup.ini has a new value only where the controller has it too.
    const plat::IniFile after(Setup());
    int kept = 0, left = 0;
    for (int p = 2; p <= 15; ++p) {
        const QString set = after.readString("LoadSetPoint", QString::number(p));
        if (set == oldSets[p - 2]) {
            ++left;
            continue;
        }
        ++kept;
        EXPECT_FLOAT_EQ(float(SimRegister(CalibSetRegister(CalibLoad, p))), set.toFloat()) << p;
        EXPECT_FLOAT_EQ(float(SimRegister(CalibCodeRegister(CalibLoad, p))),
                        after.readString("LoadADPoint", QString::number(p)).toFloat())
            << p;
    }
    EXPECT_GT(left, 0) << "every point arrived: the silence came too late";
    EXPECT_EQ(kept + left, 14);
    // No history date for a calibration the controller did not wholly take.
    EXPECT_TRUE(CalibHistoryDates(CalibLoad).isEmpty());
}

// Numbers no Single holds never reach the controller: the comparison save refuses a
// point of "1e39", the controller parameters a value of forty digits; what the
// controller and the files hold stays. The saves show their wait texts.
TEST_F(CalibProgramTest, NumbersBeyondTheSingleRangeAreRefused)
{
    WatchWaitWindow();
    const QString huge = QStringLiteral("1234567890123456789012345678901234567890");
    const float set2 = float(SimRegister(CalibSetRegister(CalibLoad, 2)));
    modals.On("TFrm_AD", [&](QWidget* d) {
        Child<QTableWidget>(d, "SG_LLoc")->item(1, 1)->setText("1e39");
        Child<QPushButton>(d, "Btn_LMdEqu")->click();
        Child<QPushButton>(d, "Btn_Save")->click();
        EXPECT_TRUE(d->isVisible());
        Child<QPushButton>(d, "Btn_exit")->click();
    });
    Main()->MenuItem("N_BD")->trigger();
    EXPECT_TRUE(prompt.ShownTexts().contains(QStringLiteral("标定点参数值必须为数字且不能为空，请确认！")));
    EXPECT_FLOAT_EQ(float(SimRegister(CalibSetRegister(CalibLoad, 2))), set2);
    EXPECT_NE(plat::IniFile(Setup()).readString("LoadSetPoint", "2"), "1e39");

    const float kp1 = float(SimRegister(140));
    QList<int> writes;
    modals.On("TFrm_CtrlParam", [&](QWidget* d) {
        auto* grid = Child<QTableWidget>(d, "SG_Ctrl");
        int row = -1;
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0) && grid->item(r, 0)->text() == QStringLiteral("压力kp1"))
                row = r;
        ASSERT_GE(row, 0);
        grid->item(row, 2)->setText(huge);
        const int before = int(WritesReceived().size());
        Child<QPushButton>(d, "Btn_save")->click();
        writes = WritesReceived().mid(before);
        EXPECT_TRUE(Child<QPushButton>(d, "Btn_save")->isEnabled());
        // A value in range is saved as ever.
        grid->item(row, 2)->setText("850");
        Child<QPushButton>(d, "Btn_save")->click();
        Child<QPushButton>(d, "Btn_close")->click();
    });
    Main()->MenuItem("N_CtrlParam")->trigger();
    EXPECT_TRUE(prompt.ShownTexts().contains(QStringLiteral("【压力kp1】的参数值超出范围，请确认！")));
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_FLOAT_EQ(float(SimRegister(140)), 850.0f);
    EXPECT_NE(kp1, 850.0f);
    EXPECT_EQ(plat::IniFile(Home() + "/SystemSet/ControlParam.ini").readString("LoadCtrlParam", QStringLiteral("压力kp1")),
              "850");
    EXPECT_TRUE(waitTexts.contains(QStringLiteral("正在保存控制器参数，请稍候。。。。。。"))) << waitTexts.join('|').toStdString();
}

// An extensometer-1 run under extensometer control puts the extensometer in use for
// the time the window is open: the controller's switch, the type's flag and the
// program's own; closing the window puts all three back.
TEST_F(CalibProgramTest, AnExtensometerRunPutsTheExtensometerInUseWhileTheWindowIsOpen)
{
    ASSERT_FALSE(RunParams.IsExten);
    bool inUse = false;
    modals.On("TFrm_SetADParam", [&](QWidget* d) {
        EXPECT_EQ(Child<QComboBox>(d, "CB_AD")->currentIndex(), 2);
        Child<QCheckBox>(d, "CB_YSJ_Ctrl")->setChecked(true);
        Child<QPushButton>(d, "Btn_ok")->click();
    });
    modals.On("TFrm_SetAD", [&](QWidget* d) {
        auto* page = Child<QComboBox>(d, "CB_SelectBD");
        page->setCurrentIndex(2);
        emit page->activated(2);
        Child<QPushButton>(d, "Btn_start")->click();
        inUse = RunParams.IsExten && Workbench().useExtensometer;
        EXPECT_TRUE(QTest::qWaitFor([&] { return SimRegister(686) == 1; }, 5000));
        Leave(d, prompt);
    });
    Main()->Btn_Exp_BD->click();
    EXPECT_TRUE(inUse);
    EXPECT_FALSE(RunParams.IsExten);
    EXPECT_FALSE(Workbench().useExtensometer);
    EXPECT_TRUE(QTest::qWaitFor([&] { return SimRegister(686) == 0; }, 5000));
    EXPECT_EQ(plat::IniFile(CurExpParamIniPath()).readString("extnCtrlParam", QStringLiteral("引伸计使用标志")), "0");
}
