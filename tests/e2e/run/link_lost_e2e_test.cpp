// A controller link lost in the middle of a steel bar: the real program pulls the
// bar from its start button against xovsim, and under load the link goes: the
// simulator is killed and a fresh one (its bar not yet loaded) answers on the same
// port, the connection is dropped while the simulator goes on driving, the simulator
// falls silent, the serial line falls silent, the USB controller is pulled out. The
// specimen ends unfinished: nothing is computed or stored as a result (the fall to a
// fresh controller's load 0 is no break), the curve up to the loss stays, the
// operator (in remote-control mode the other program, through the record's result
// text) is told, and the controller on the wire that comes back gets the stop of the
// running step before anything else, so it stands still. A start or a specimen that
// waits in a box when the link goes (the tare question, the piston-rise prompt, the
// extensometer's mounting) moves nothing once the box is closed. A silence shorter
// than the link's time-out is no loss: the run goes on.
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include "e2e/sim_hid_bridge.h"
#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/datapoints.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/link/controller_link.h"
#include "main/link/linkruntime.h"
#include "main/link/protocol.h"
#include "main/records/ui/workbench_page.h"
#include "main/run/remote_record.h"
#include "main/run/run_values.h"
#include "main/run/test_run.h"
#include "main/run/ui/live_display_binding.h"
#include "main/testtypes/run_params.h"
#include "platform/codec.h"
#include "platform/ini.h"

namespace {

const QString kLost = QStringLiteral("与控制器的连接中断");

// The frames of a simulator's log from line `from` on, as the simulator took them (a
// frame swallowed by its silence is left out), compacted.
QStringList FramesHeard(const QString& log, int from = 0)
{
    QFile f(log);
    QStringList out;
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (int i = from; i < lines.size(); ++i)
        if (lines[i].startsWith("IN ") && !lines[i].contains("silenced"))
            out << CompactFrameText(QString::fromLatin1(lines[i].mid(3)));
    return out;
}

int LogLines(const QString& log)
{
    QFile f(log);
    return f.open(QIODevice::ReadOnly | QIODevice::Text) ? int(f.readAll().count('\n')) : 0;
}

// The line after the simulator's last "EVENT tcp connected": where the newest
// connection begins.
int LastConnection(const QString& log)
{
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    const QList<QByteArray> lines = f.readAll().split('\n');
    int at = 0;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith("EVENT tcp connected"))
            at = i + 1;
    return at;
}

// Whether the simulator has seen its last connection close. It reads what a socket
// carried before it takes the close, so every frame of a pulled device is logged by then.
bool LastConnectionClosed(const QString& log)
{
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (it->startsWith("EVENT tcp disconnected"))
            return true;
        if (it->startsWith("EVENT tcp connected"))
            return false;
    }
    return false;
}

// The command a frame writes to register 28, -1 for any other frame.
int CommandOf(const QString& frame)
{
    const std::optional<QByteArray> b = FrameTextToBytes(frame);
    if (!b || b->size() != 13 || quint8(b->at(1)) != 0x10 || FrameStartRegister(frame) != 28)
        return -1;
    return qRound(DecodeSingle(reinterpret_cast<const uchar*>(b->constData()) + 7));
}

QString Described(const QStringList& frames)
{
    QStringList out;
    for (const QString& f : frames.mid(0, 12))
        out << (CommandOf(f) >= 0 ? QStringLiteral("cmd%1").arg(CommandOf(f)) : f.left(12));
    return out.join(' ');
}

QString SimPosition(SteelBench& bench)
{
    return bench.sim.Command(QStringLiteral("status")).section(QStringLiteral("position="), 1).section(' ', 0, 0);
}

// The bench on `wire`, a new rebar group, and the first bar pulled from the start
// button until it is past its yield, under load.
class LinkLostTest : public ::testing::Test {
protected:
    void StartBench(SteelBench::Wire wire, SteelBench::Mode mode = SteelBench::Mode::Ordinary)
    {
        bench.wire = wire;
        QString error;
        ASSERT_TRUE(bench.Start(mode, error)) << error.toStdString();
        ASSERT_TRUE(bench.NewRebarGroup("E-1", 2, error)) << error.toStdString();
        labels = std::make_unique<QStringList>();
        QObject::connect(bench.App().Link(), &ControllerLink::LinkLabelChanged,
                         [l = labels.get()](const QString& text, bool) { *l << text; });
    }

    void StartUnderLoad(SteelBench::Wire wire, SteelBench::Mode mode = SteelBench::Mode::Ordinary)
    {
        ASSERT_NO_FATAL_FAILURE(StartBench(wire, mode));
        if (mode == SteelBench::Mode::RemoteControl) {
            RemoteRecord rec(ActiveRemoteRecord);
            ASSERT_TRUE(rec.valid());
            rec.SetInt(remote::Command, remote::Start);
            ASSERT_TRUE(QTest::qWaitFor([&] { return rec.Int(remote::Command) == 0; }, 10000));
        } else {
            Child<QPushButton>(bench.App().MainWindow(), "Btn_start1")->click();
        }
        ASSERT_GE(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
        sampleID = CurSeries.SampleID;
        ASSERT_TRUE(QTest::qWaitFor([] { return RunState >= 5; }, 60000)) << "phase " << RunState;
        ASSERT_GT(LoadValue, 100000.f) << "not under load";
        pointsAtLoss = RunVals.PointNo;
    }

    // Waits until the link is back: online, its checks after the connect run and the
    // start open again.
    void ExpectLinkBack()
    {
        TFrm_main* w = bench.App().MainWindow();
        auto* start = Child<QPushButton>(w, "Btn_start1");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return w->LinkLabelText() == ControllerLink::OnlineText && start->isEnabled(); }, 20000))
            << "label " << w->LinkLabelText().toStdString();
        // Replies of the new link are read for a while: none of them ends a specimen.
        QTest::qWait(500);
    }

    // The specimen ended unfinished: no result computed or stored, the curve up to the
    // loss kept, the operator told once, the run idle and the specimen still selected.
    // The bar was lost past its yield: it is not offered for another test.
    void ExpectEndedUnfinished(bool toldInBox = true)
    {
        EXPECT_EQ(RunState, 0);
        EXPECT_FALSE(bench.Run()->tm_savedata1.isActive()) << "sampling goes on";
        // Only the wire went: the machine has not been told to stop when this is said.
        EXPECT_EQ(RunVals.StatusNote.toStdString(), "与控制器的连接中断，试验机未收到停止命令，正在重新连接");
        for (const QString& db : {TypeDb.ExpsList, TypeDb.Series}) {
            QSqlQuery q = RunSql(db, "select status, SaveTotal from sampleInfo where SampleID = ?", {sampleID});
            ASSERT_TRUE(q.next()) << db.toStdString();
            EXPECT_EQ(q.value(0).toInt(), 1) << "stored as ended: " << db.toStdString();
            EXPECT_EQ(q.value(1).toInt(), 0);
        }
        for (const char* name : {"最大力", "抗拉强度"}) {
            const QString v = StoredSampleParam(sampleID, QStringLiteral("基本参数"), QString::fromUtf8(name));
            // As the start wrote it: nothing computed.
            EXPECT_TRUE(v == QLatin1String("<no row>") || v.trimmed().isEmpty() || v.trimmed() == QLatin1String("0"))
                << name << " = " << v.toStdString();
        }
        const std::vector<DataPoint> kept = LoadDataPoints(TypeDb.Series, sampleID);
        EXPECT_GE(int(kept.size()), pointsAtLoss - 1) << "the curve up to the loss";
        double highest = 0;
        for (const DataPoint& p : kept)
            highest = std::max(highest, double(p.LoadValue));
        EXPECT_GT(highest, 100000.0) << "the kept curve reaches the load under which the link went";
        for (const QString& t : bench.prompt.ShownTexts()) {
            EXPECT_FALSE(t.contains(QStringLiteral("数据计算异常"))) << t.toStdString();
            EXPECT_FALSE(t.contains(QStringLiteral("成功"))) << t.toStdString();
        }
        const QStringList told = bench.prompt.ShownTexts().filter(kLost);
        if (!toldInBox) {
            EXPECT_TRUE(told.isEmpty()) << "a box nobody answers: " << told.join('|').toStdString();
            return;
        }
        ASSERT_EQ(told.size(), 1) << bench.prompt.ShownTexts().join('|').toStdString();
        EXPECT_FALSE(told[0].contains(QStringLiteral("试验已停止"))) << "the machine was not told to stop";
        EXPECT_TRUE(told[0].contains(QStringLiteral("联机后先发送停止命令")));
        EXPECT_TRUE(told[0].contains(QStringLiteral("试验组 E-1 试件 1 的 %1 个曲线点").arg(kept.size())))
            << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QStringLiteral("没有试验结果")));
        EXPECT_FALSE(told[0].contains(QStringLiteral("可重新试验"))) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QStringLiteral("试件已屈服。"))) << told[0].toStdString();
        EXPECT_EQ(Workbench().SelectedSpecimen(), 1) << "the specimen is still the one to test";
    }

    // The controller on the wire that came back: the stop of the running step is the
    // first frame it took, it took no motion command after it, and it stands still.
    void ExpectStoppedFirst(const QString& log, int fromLine)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !FramesHeard(log, fromLine).isEmpty(); }, 10000));
        const QStringList heard = FramesHeard(log, fromLine);
        ASSERT_FALSE(heard.isEmpty());
        const int first = CommandOf(heard.first());
        EXPECT_TRUE(first == 121 || first == 221 || first == 321) << Described(heard).toStdString();
        for (const QString& f : heard) {
            const int c = CommandOf(f);
            EXPECT_TRUE(c < 0 || c == 121 || c == 221 || c == 321) << "moved after the stop: " << c;
        }
        EXPECT_TRUE(bench.WaitMachineAtRest(5000)) << bench.sim.Command("status").toStdString();
        const QString at = SimPosition(bench);
        QTest::qWait(400);
        EXPECT_EQ(SimPosition(bench), at) << "the crosshead still moves";
    }

    void LoseWhileDriving(const char* fault, bool silent);

    SteelBench bench;
    std::unique_ptr<QStringList> labels;
    QString sampleID;
    int pointsAtLoss = 0;
};

// The simulator dies under load and a fresh one answers on the same port at load 0.
// Before that, a silence well within the link's time-out changes nothing.
TEST_F(LinkLostTest, TcpControllerReplacedUnderLoadEndsTheSpecimenUnfinished)
{
    ASSERT_NO_FATAL_FAILURE(StartUnderLoad(SteelBench::Wire::Tcp));

    // 51 ticks of 20 ms make the time-out: a quarter of that is a slow controller.
    ASSERT_TRUE(bench.sim.Command("silence 2500").startsWith("ok")); // model ms: 250 ms here
    const int pointsBefore = RunVals.PointNo;
    EXPECT_TRUE(QTest::qWaitFor([&] { return RunVals.PointNo > pointsBefore + 5; }, 5000)) << "no points after the silence";
    EXPECT_GE(RunState, 5) << "a short silence ended the run";
    EXPECT_FALSE(labels->contains(ControllerLink::OfflineText));
    EXPECT_TRUE(bench.prompt.ShownTexts().filter(kLost).isEmpty());
    pointsAtLoss = RunVals.PointNo;

    QString error;
    const QString fresh = bench.Home() + QStringLiteral("/sim-fresh.log");
    ASSERT_TRUE(bench.RestartSim(fresh, error)) << error.toStdString();
    ExpectLinkBack();
    ExpectEndedUnfinished();
    ExpectStoppedFirst(fresh, 0);
    EXPECT_TRUE(labels->contains(ControllerLink::OfflineText));
    auto* w = bench.App().MainWindow();
    EXPECT_TRUE(Child<QPushButton>(w, "Btn_stop")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(w, "Btn_mnjs1")->isEnabled());

    // The specimen is run again on the fresh controller.
    bench.prompt.AnswerBox(6); // "已经采集过 … 是否要继续采集？"
    Child<QPushButton>(w, "Btn_start1")->click();
    EXPECT_GE(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
    EXPECT_EQ(CurSeries.SampleIndex, 1);
    Child<QPushButton>(w, "Btn_stop")->click();
    EXPECT_EQ(RunState, 0);
    bench.Stop();
}

// The link goes while the controller goes on driving (`fault`, a command of the
// simulator); `silent`: the controller only falls silent, and speaks again once the
// program has given the specimen up. The controller that answers again stops first.
void LinkLostTest::LoseWhileDriving(const char* fault, bool silent)
{
    ASSERT_NO_FATAL_FAILURE(StartUnderLoad(SteelBench::Wire::Tcp));
    const int before = LogLines(bench.simLog);
    ASSERT_TRUE(bench.sim.Command(QString::fromLatin1(fault)).startsWith("ok"));
    ASSERT_TRUE(QTest::qWaitFor([] { return RunState == 0; }, 15000)) << "the run goes on";
    int from = 0;
    if (silent) {
        ASSERT_TRUE(labels->contains(ControllerLink::OfflineText));
        from = LogLines(bench.simLog);
        ASSERT_TRUE(bench.sim.Command("clear").startsWith("ok"));
    }
    ExpectLinkBack();
    ExpectEndedUnfinished();
    if (!silent)
        from = LastConnection(bench.simLog);
    ASSERT_GT(from, before);
    ExpectStoppedFirst(bench.simLog, from);
    bench.Stop();
}

TEST_F(LinkLostTest, TcpConnectionDroppedWhileTheControllerDrivesStopsItFirstOnReturn)
{
    LoseWhileDriving("drop now", false);
}

TEST_F(LinkLostTest, TcpControllerSilentPastTheTimeOutStopsFirstWhenItSpeaksAgain)
{
    LoseWhileDriving("silence 600000", true);
}

// The serial controller falls silent under load: the time-out ends the specimen; when
// it answers again the stop is the first frame it takes.
TEST_F(LinkLostTest, SerialTimeOutUnderLoadEndsTheSpecimenAndStopsFirst)
{
    ASSERT_NO_FATAL_FAILURE(StartUnderLoad(SteelBench::Wire::Serial));
    ASSERT_TRUE(bench.sim.Command("silence 600000").startsWith("ok"));
    ASSERT_TRUE(QTest::qWaitFor([] { return RunState == 0; }, 15000)) << "the run goes on";
    const int from = LogLines(bench.simLog);
    ASSERT_TRUE(bench.sim.Command("clear").startsWith("ok"));
    ExpectLinkBack();
    ExpectEndedUnfinished();
    ExpectStoppedFirst(bench.simLog, from);
    bench.Stop();
}

// The USB controller is pulled out under load and plugged in again.
TEST_F(LinkLostTest, UsbControllerPulledOutEndsTheSpecimenAndStopsFirstWhenBack)
{
    ASSERT_NO_FATAL_FAILURE(StartUnderLoad(SteelBench::Wire::Usb));
    ASSERT_NE(bench.hid, nullptr);
    bench.hid->Unplug();
    ASSERT_TRUE(QTest::qWaitFor([] { return RunState == 0; }, 15000)) << "the run goes on";
    // What the pulled device had taken reaches the controller before it is plugged in
    // again; a busy simulator would otherwise log it after the new connection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return LastConnectionClosed(bench.simLog); }, 5000));
    bench.hid->Plug();
    ExpectLinkBack();
    ExpectEndedUnfinished();
    ExpectStoppedFirst(bench.simLog, LastConnection(bench.simLog));
    bench.Stop();
}

// The link goes while the start waits in the tare question (the platen's weight): the
// start ends there, and answering the question starts no control step.
TEST_F(LinkLostTest, LinkLostDuringTheTareQuestionStartsNoStep)
{
    ASSERT_NO_FATAL_FAILURE(StartBench(SteelBench::Wire::Tcp));
    TFrm_main* w = bench.App().MainWindow();
    // The workbench's tare box (the type page has one of the same name).
    auto* page = w->findChild<WorkbenchPage*>();
    ASSERT_NE(page, nullptr);
    page->ShowModel();
    ASSERT_FALSE(page->CB_QMZ->isChecked());
    page->Et_QMZ->setText(QStringLiteral("1"));
    page->CB_QMZ->click();
    ASSERT_EQ(RunParams.QMZ, 1);
    const QString question = QStringLiteral("按【确定】键则去除台板毛重，按【取消】键则不去除台板毛重。");
    bool ended = false;
    bench.prompt.AnswerBox([&] {
        // The operator takes a while to answer; meanwhile the connection drops.
        bench.sim.Command(QStringLiteral("drop now"));
        ended = QTest::qWaitFor([] { return RunState == 0; }, 10000);
        return 6;
    });
    Child<QPushButton>(w, "Btn_start1")->click();
    ASSERT_GE(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
    sampleID = CurSeries.SampleID;
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.prompt.PendingAnswers() == 0; }, 10000)) << "no tare question";
    EXPECT_TRUE(bench.prompt.ShownTexts().contains(question));
    EXPECT_TRUE(ended) << "the run went on while the question was open";
    ExpectLinkBack();
    EXPECT_EQ(RunState, 0);
    EXPECT_FALSE(bench.Run()->tm_savedata1.isActive()) << "sampling started after the question";
    EXPECT_EQ(bench.prompt.ShownTexts().filter(kLost).size(), 1);
    {
        QSqlQuery q = RunSql(TypeDb.ExpsList, "select status from sampleInfo where SampleID = ?", {sampleID});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
    }
    ExpectStoppedFirst(bench.simLog, LastConnection(bench.simLog));
    bench.Stop();
}

// The link goes while the piston-rise prompt of a concrete cube is open: the start ends
// there, and the prompt's OK starts no control step.
TEST_F(LinkLostTest, LinkLostWhileThePistonRisePromptIsOpenStartsNoStep)
{
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error, QStringLiteral("auto"))) << error.toStdString();
    bench.Run()->SetTimeScale(SteelBench::kScale);
    TFrm_main* w = bench.App().MainWindow();
    ModalAnswers answers;
    answers.Start();
    answers.On(QStringLiteral("Frm_newgroup"), [](QWidget* d) {
        Child<QLineEdit>(d, "Et_series")->setText(QStringLiteral("E-61"));
        Child<QPushButton>(d, "Btn_ok")->click();
    });
    bool ended = false;
    answers.On(QStringLiteral("TFrm_IniMotorUp"), [&](QWidget* d) {
        // The operator waits for the piston; meanwhile the connection drops.
        bench.sim.Command(QStringLiteral("drop now"));
        ended = QTest::qWaitFor([] { return RunState == 0; }, 10000);
        Child<QPushButton>(d, "Btn_ok")->click();
    });
    Child<QToolButton>(w, "Btn_sltType")->click();
    for (QToolButton* b : Child<QWidget>(w, "Frm_slttest")->findChildren<QToolButton*>())
        if (b->text() == QStringLiteral("普通混凝土抗压") && !b->toolTip().isEmpty()) {
            b->click();
            break;
        }
    ASSERT_EQ(CurExpType.TypeSign1, 61);
    Child<QPushButton>(w, "Btn_Exp_add")->click();
    ASSERT_EQ(CurSeries.SeriesName, QStringLiteral("E-61"));
    Child<QPushButton>(w, "Btn_start1")->click(); // back once the prompt is answered
    EXPECT_TRUE(ended) << "the run went on while the prompt was open";
    ExpectLinkBack();
    EXPECT_EQ(RunState, 0);
    EXPECT_FALSE(bench.Run()->tm_savedata1.isActive()) << "sampling started after the prompt";
    EXPECT_EQ(bench.prompt.ShownTexts().filter(kLost).size(), 1) << bench.prompt.ShownTexts().join('|').toStdString();
    ExpectStoppedFirst(bench.simLog, LastConnection(bench.simLog));
    bench.Stop();
}

// The link goes while the box asks for the extensometer to be mounted: once it is
// closed, neither the step goes on nor sampling after the mounting wait.
TEST_F(LinkLostTest, LinkLostWhileTheExtensometerIsMountedStartsNothingAfter)
{
    ASSERT_NO_FATAL_FAILURE(StartBench(SteelBench::Wire::Tcp));
    auto* display = bench.Run()->findChild<LiveDisplayBinding*>();
    ASSERT_NE(display, nullptr);
    display->SetTimeScale(SteelBench::kScale);
    {
        plat::IniFile ini(CurExpParamIniPath());
        ini.writeString("BaseParam", "IsExten", "1");
        ini.writeString("BaseParam", "TickIn", "20");
        ini.writeString("BaseParam", "TickoutType", "1");
        LoadRuntimeParams();
        Workbench().ReadCtrlSteps(CurExpParamIniPath(), 1);
    }
    const QString mount = QStringLiteral("请先装载好引伸计后再按【确定】键。");
    bool ended = false;
    bench.prompt.SetWhileOpen([&](const PromptRecord& r) {
        if (r.text != mount)
            return;
        bench.sim.Command(QStringLiteral("drop now"));
        ended = QTest::qWaitFor([] { return RunState == 0; }, 10000);
    });
    QString error;
    ASSERT_TRUE(bench.StartSpecimen(error)) << error.toStdString();
    sampleID = CurSeries.SampleID;
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.prompt.ShownTexts().contains(mount); }, 30000))
        << "no mounting, phase " << RunState;
    EXPECT_TRUE(ended) << "the run went on while the box was open";
    ExpectLinkBack();
    const int points = int(LoadDataPoints(TypeDb.Series, sampleID).size());
    QTest::qWait(1000); // the mounting wait is 400 ms here
    EXPECT_EQ(RunState, 0);
    EXPECT_FALSE(bench.Run()->tm_savedata1.isActive()) << "sampling started after the mounting wait";
    EXPECT_EQ(int(LoadDataPoints(TypeDb.Series, sampleID).size()), points) << "points stored after the loss";
    EXPECT_EQ(bench.prompt.ShownTexts().filter(kLost).size(), 1) << bench.prompt.ShownTexts().join('|').toStdString();
    ExpectStoppedFirst(bench.simLog, LastConnection(bench.simLog));
    bench.Stop();
}

// In remote-control mode the other program learns it from the record's result text,
// and no box waits for somebody at the screen.
TEST_F(LinkLostTest, RemoteControlIsToldThroughTheResultText)
{
    ASSERT_NO_FATAL_FAILURE(StartUnderLoad(SteelBench::Wire::Tcp, SteelBench::Mode::RemoteControl));
    QString error;
    const QString fresh = bench.Home() + QStringLiteral("/sim-fresh.log");
    ASSERT_TRUE(bench.RestartSim(fresh, error)) << error.toStdString();
    ExpectLinkBack();
    ExpectEndedUnfinished(false);
    RemoteRecord rec(ActiveRemoteRecord);
    const QJsonObject text = QJsonDocument::fromJson(plat::DecodeGbk(rec.ResultBytes()).toUtf8()).object();
    EXPECT_EQ(text.value("results").toString(), QStringLiteral("失败")) << plat::DecodeGbk(rec.ResultBytes()).toStdString();
    const QString message = text.value("message").toString();
    EXPECT_TRUE(message.contains(kLost) && message.contains(QStringLiteral("没有试验结果"))) << message.toStdString();
    ExpectStoppedFirst(fresh, 0);
    bench.Stop();
}

} // namespace
