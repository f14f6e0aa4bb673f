// The piston-rise prompt of a compression type (普通混凝土抗压, a 150 mm C30 cube in
// xovsim) from the main window: the start raises the piston and shows the prompt; an
// operator who answers 确定 while the piston still rises through the gap gets the
// zeroing and step 1 and a finished specimen; an operator who never answers sees the
// watch stop the test when the piston touches, in red in the prompt, with nothing of
// the specimen kept and the machine at rest. In remote-control mode nobody could
// answer a window: the start runs without one. The program and the simulator run on
// the fixtures' time scale; the operator's delays are real time.
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

#include "e2e/served_samples.h"
#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/link/linkruntime.h"
#include "main/link/protocol.h"
#include "main/link/regimage.h"
#include "main/link/regmap.h"
#include "main/run/remote_record.h"
#include "main/run/run_values.h"
#include "main/run/test_run.h"
#include "platform/codec.h"
#include "platform/numtext.h"
#include "platform/shm.h"

namespace {

const QString kRiseText = QStringLiteral("看到活塞上升请按确定，软件将自动清零！");
const QString kAbortText = QStringLiteral("超过起控力值未清零，试验自动终止！");

QString W(int reg, Single v)
{
    return CompactFrameText(BuildWriteFloatFrame(quint16(reg), v));
}

// A number of xovsim's status line ("ok t=… drive=up position=12.3 load=0.0 …").
double StatusNumber(const QString& status, const char* key)
{
    const QRegularExpression re(QStringLiteral(" %1=(-?[0-9.]+)").arg(QLatin1String(key)));
    const QRegularExpressionMatch m = re.match(status);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// How many of `expected` appear in `frames` in that order.
int InOrder(const QStringList& frames, const QStringList& expected)
{
    int at = 0;
    for (const QString& f : frames)
        if (at < expected.size() && f == expected[at])
            ++at;
    return at;
}

// Rows of the specimen `sampleID` in the group database (sampleInfo and sampleParam)
// and in the type's index database (sampleInfo).
int SpecimenRows(const QString& sampleID)
{
    int rows = 0;
    for (const auto& [db, table] : {std::pair{TypeDb.Series, "sampleInfo"}, std::pair{TypeDb.Series, "sampleParam"},
                                    std::pair{TypeDb.ExpsList, "sampleInfo"}}) {
        QSqlQuery q = RunSql(db, QStringLiteral("select count(*) from %1 where sampleID = ?").arg(QLatin1String(table)),
                             {sampleID});
        rows += q.next() ? q.value(0).toInt() : 0;
    }
    return rows;
}

// What the simulator and the program showed when the operator answered.
struct AtAnswer {
    QString statusShown;  // xovsim's status when the prompt came up
    QString statusAnswer; // and when 确定 was pressed
    QString text;         // the prompt's text then
    qsizetype frames = -1; // frames the simulator had received by then
};

class MotorUpE2e : public ::testing::Test {
protected:
    // The bench in `mode` with a new group of 普通混凝土抗压 open; step 1 at 50 kN/s
    // for a short run.
    void Open(SteelBench::Mode mode)
    {
        QString error;
        ASSERT_TRUE(bench.Start(mode, error, QStringLiteral("auto"))) << error.toStdString();
        main = bench.App().MainWindow();
        ASSERT_NE(main, nullptr);
        bench.Run()->SetTimeScale(SteelBench::kScale);
        answers.Start();
        answers.On(QStringLiteral("Frm_newgroup"), [](QWidget* w) {
            Child<QLineEdit>(w, "Et_series")->setText(QStringLiteral("M-61"));
            Child<QPushButton>(w, "Btn_ok")->click();
        });
        ASSERT_TRUE(ChooseTestType(main, QStringLiteral("普通混凝土抗压")));
        ASSERT_EQ(CurExpType.TypeSign1, 61);
        Child<QPushButton>(main, "Btn_Exp_add")->click();
        ASSERT_EQ(CurSeries.SeriesName, QStringLiteral("M-61"));
        auto* rate = Child<QLineEdit>(main, "Et_one");
        rate->selectAll();
        QTest::keyClicks(rate, QStringLiteral("50"));
    }

    // The prompt answered by an operator who watches the piston rise for `delayMs` of
    // real time before pressing 确定.
    void AnswerAfter(int delayMs)
    {
        answers.On(QStringLiteral("TFrm_IniMotorUp"), [this, delayMs](QWidget* w) {
            at = AtAnswer();
            at.statusShown = bench.sim.Command(QStringLiteral("status"));
            QTest::qWait(delayMs);
            at.statusAnswer = bench.sim.Command(QStringLiteral("status"));
            at.text = Child<QLabel>(w, "LB_title")->text();
            at.frames = bench.ReceivedFrames().size();
            Child<QPushButton>(w, "Btn_ok")->click();
        });
    }

    SteelBench bench;
    TFrm_main* main = nullptr;
    ModalAnswers answers;
    AtAnswer at;
};

// 确定 pressed 3.5, 5 and 8 s after the prompt came up, the piston still short of the
// cube: each answer zeroes the channels and starts step 1 (the frames after the press),
// and each cube is stored finished with the largest load it was served.
// The cube ended as finished, its stored maximum force the largest load it was served.
void ExpectFinishedCube(SteelBench& bench, const QString& sampleID)
{
    QSqlQuery q = RunSql(TypeDb.ExpsList, "select status from sampleInfo where SampleID = ?", {sampleID});
    ASSERT_TRUE(q.next()) << "no sampleInfo row";
    EXPECT_EQ(q.value(0).toInt(), 2);
    const double served = bench.LargestServedLoad();
    EXPECT_GT(served, 500);
    EXPECT_TRUE(RoundsTo(StoredSampleParam(sampleID, QStringLiteral("基本参数"), QStringLiteral("最大力")), served, 0.01));
}

TEST_F(MotorUpE2e, AnswerWhileThePistonRisesZeroesAndRunsTheSpecimen)
{
    ASSERT_NO_FATAL_FAILURE(Open(SteelBench::Mode::Ordinary));
    for (const int delayMs : {3500, 5000, 8000}) {
        SCOPED_TRACE(delayMs);
        AnswerAfter(delayMs);
        const qsizetype framesAtStart = bench.ReceivedFrames().size();
        Child<QPushButton>(main, "Btn_start1")->click();
        const QString sampleID = CurSeries.SampleID;
        ASSERT_EQ(at.text, kRiseText) << "the prompt did not wait for the answer: " << at.text.toStdString();
        ASSERT_TRUE(bench.WaitIdle(60000)) << "phase " << RunState;

        // The piston was rising and had not touched when 确定 was pressed.
        EXPECT_TRUE(at.statusAnswer.contains(QLatin1String(" drive=up "))) << at.statusAnswer.toStdString();
        EXPECT_GT(StatusNumber(at.statusAnswer, "position"), StatusNumber(at.statusShown, "position") + 0.5)
            << at.statusShown.toStdString() << " / " << at.statusAnswer.toStdString();
        EXPECT_EQ(StatusNumber(at.statusAnswer, "load"), 0.0) << at.statusAnswer.toStdString();
        // The start raised the piston; the answer zeroed and started step 1.
        const QStringList frames = bench.ReceivedFrames();
        EXPECT_TRUE(frames.mid(framesAtStart, at.frames - framesAtStart).contains(W(28, 601)));
        const QStringList after = frames.mid(at.frames);
        EXPECT_EQ(InOrder(after, {W(224, 0), W(20, 0), W(28, 101)}), 3) << "no zeroing and step 1 after the answer";
        EXPECT_FALSE(frames.mid(framesAtStart, at.frames - framesAtStart).contains(W(28, 101)))
            << "step 1 started before the answer";

        QSqlQuery q = RunSql(TypeDb.ExpsList, "select status from sampleInfo where SampleID = ?", {sampleID});
        ASSERT_TRUE(q.next()) << "no sampleInfo row";
        EXPECT_EQ(q.value(0).toInt(), 2);
        const QString fm = StoredSampleParam(sampleID, QStringLiteral("基本参数"), QStringLiteral("最大力"));
        const double served = bench.LargestServedLoad();
        EXPECT_EQ(bench.LastServed().kind, QStringLiteral("cube"));
        EXPECT_GT(served, 500) << "a C30 cube of 150 mm";
        EXPECT_TRUE(RoundsTo(fm, served, 0.01)) << "stored " << fm.toStdString() << ", served " << served;
        ASSERT_TRUE(bench.WaitMachineAtRest(30000)) << bench.sim.Command(QStringLiteral("status")).toStdString();
    }
}

// Nobody answers: the piston touches the cube, and the watch stops the test. The
// prompt says so in red and stays until the operator closes it, also when a click was
// already on its way as the notice came up; the specimen's rows are gone, the run's
// timers are off, the buttons idle, and the machine stands (the piston does not go on
// rising). Closing the notice starts nothing.
TEST_F(MotorUpE2e, WatchStopsTheTestWhenThePistonTouchesUnanswered)
{
    ASSERT_NO_FATAL_FAILURE(Open(SteelBench::Mode::Ordinary));
    QString sampleID;
    QString text;
    bool red = false, open = false, stayed = false;
    int rows = -1, phase = -1;
    bool sampling = true, watching = true, startFree = false;
    QString shown, rest1, rest2;
    qsizetype framesAtClose = -1;
    answers.On(QStringLiteral("TFrm_IniMotorUp"), [&](QWidget* w) {
        shown = bench.sim.Command(QStringLiteral("status"));
        sampleID = CurSeries.SampleID;
        auto* label = Child<QLabel>(w, "LB_title");
        if (!QTest::qWaitFor([&] { return label->text() == kAbortText; }, 90000)) {
            text = label->text();
            Child<QPushButton>(w, "Btn_ok")->click();
            return;
        }
        text = label->text();
        // The operator's click, pressed as the notice came up.
        Child<QPushButton>(w, "Btn_ok")->click();
        QTest::qWait(50);
        red = label->palette().color(QPalette::WindowText) == QColor(Qt::red);
        phase = RunState;
        rows = SpecimenRows(sampleID);
        sampling = bench.Run()->tm_savedata1.isActive();
        watching = bench.Run()->TM_IniMotorUp.isActive();
        startFree = Child<QPushButton>(main, "Btn_start1")->isEnabled();
        // The machine comes to rest and stays there.
        bench.WaitMachineAtRest(10000);
        rest1 = bench.sim.Command(QStringLiteral("status"));
        QTest::qWait(1500);
        rest2 = bench.sim.Command(QStringLiteral("status"));
        open = w->isVisible();
        stayed = label->text() == kAbortText;
        framesAtClose = bench.ReceivedFrames().size();
        Child<QPushButton>(w, "Btn_ok")->click();
    });
    const qsizetype framesAtStart = bench.ReceivedFrames().size();
    Child<QPushButton>(main, "Btn_start1")->click();

    ASSERT_EQ(text, kAbortText);
    EXPECT_TRUE(red);
    EXPECT_TRUE(open && stayed) << "the notice went away before the operator closed it";
    EXPECT_EQ(phase, 0);
    EXPECT_EQ(rows, 0) << "rows of the stopped specimen kept";
    EXPECT_FALSE(sampling);
    EXPECT_FALSE(watching);
    EXPECT_TRUE(startFree);
    EXPECT_TRUE(rest1.contains(QLatin1String(" drive=idle "))) << rest1.toStdString();
    EXPECT_EQ(StatusNumber(rest1, "position"), StatusNumber(rest2, "position"))
        << rest1.toStdString() << " / " << rest2.toStdString();
    EXPECT_GT(StatusNumber(rest1, "position"), StatusNumber(shown, "position") + 7.9)
        << "the watch stopped before the piston touched: " << shown.toStdString() << " / " << rest1.toStdString();

    // After the notice was closed: still idle, nothing zeroed or started, nothing kept.
    QTest::qWait(1000);
    EXPECT_EQ(RunState, 0);
    EXPECT_FALSE(bench.Run()->tm_savedata1.isActive());
    EXPECT_EQ(SpecimenRows(sampleID), 0);
    const QStringList frames = bench.ReceivedFrames();
    EXPECT_TRUE(frames.mid(framesAtStart).contains(W(28, 601)));
    EXPECT_FALSE(frames.mid(framesAtStart).contains(W(28, 101))) << "step 1 was started";
    EXPECT_FALSE(frames.mid(framesAtClose).contains(W(224, 0))) << "zeroed after the abort";
    EXPECT_TRUE(bench.sim.Command(QStringLiteral("status")).contains(QLatin1String(" drive=idle ")));
}

// Only 确定 goes on. The prompt closed with Esc stops the rise and keeps nothing; 确定
// pressed just as the piston touches (the watch's tick falls between the click and
// the prompt's return, with the load above the start-control force) is the answer
// that came first: the specimen runs.
TEST_F(MotorUpE2e, OnlyTheConfirmationGoesOnAndItWinsAgainstALateWatch)
{
    ASSERT_NO_FATAL_FAILURE(Open(SteelBench::Mode::Ordinary));
    answers.On(QStringLiteral("TFrm_IniMotorUp"), [](QWidget* w) {
        QTest::qWait(1000);
        QTest::keyClick(w, Qt::Key_Escape);
    });
    qsizetype framesAtStart = bench.ReceivedFrames().size();
    Child<QPushButton>(main, "Btn_start1")->click();
    QString sampleID = CurSeries.SampleID;
    EXPECT_EQ(RunState, 0);
    EXPECT_FALSE(bench.Run()->tm_savedata1.isActive());
    EXPECT_FALSE(bench.Run()->TM_IniMotorUp.isActive());
    EXPECT_TRUE(Child<QPushButton>(main, "Btn_start1")->isEnabled());
    EXPECT_EQ(SpecimenRows(sampleID), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return InOrder(bench.ReceivedFrames().mid(framesAtStart), {W(28, 601), W(28, 121)}) == 2;
    }, 10000)) << "the rise was not stopped";
    ASSERT_TRUE(bench.WaitMachineAtRest(10000));
    EXPECT_FALSE(bench.ReceivedFrames().mid(framesAtStart).contains(W(28, 101))) << "step 1 was started";

    QString shown;
    answers.On(QStringLiteral("TFrm_IniMotorUp"), [&](QWidget* w) {
        QTest::qWait(1000);
        at.frames = bench.ReceivedFrames().size();
        LoadDiffValue = -800; // the load now reads 0.8 kN
        Child<QPushButton>(w, "Btn_ok")->click();
        bench.Run()->TM_IniMotorUpTimer();
        shown = Child<QLabel>(w, "LB_title")->text();
    });
    framesAtStart = bench.ReceivedFrames().size();
    Child<QPushButton>(main, "Btn_start1")->click();
    sampleID = CurSeries.SampleID;
    EXPECT_EQ(shown, kRiseText);
    ASSERT_TRUE(bench.WaitIdle(60000)) << "phase " << RunState;
    EXPECT_EQ(InOrder(bench.ReceivedFrames().mid(at.frames), {W(224, 0), W(20, 0), W(28, 101)}), 3);
    ExpectFinishedCube(bench, sampleID);
}

// The record mapped as the other program maps it, in this process.
struct OtherSide {
    plat::SharedMemory shm;
    bool Open() { return shm.open(RemoteRecordName(), kRemoteRecordSize); }
    RemoteRecord Rec() const { return RemoteRecord(shm.data()); }
};

// Every modal window that comes up while it lives, by object name; each is closed
// (nobody is there to answer it), so that one does not hold up the test.
class ModalWatch {
public:
    ModalWatch()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->isVisible())
                return;
            if (!seen.contains(w->objectName()))
                seen << w->objectName();
            QTimer::singleShot(0, w, [w] { w->close(); });
        });
        timer_.start(5);
    }
    QStringList seen;

private:
    QTimer timer_;
};

// Remote-control mode: the start of a cube type raises the piston, zeroes and starts
// step 1 at once, without the prompt or any other window, and the cube is stored
// finished with its result told in the record.
TEST_F(MotorUpE2e, RemoteStartRunsWithoutAnyWindow)
{
    ASSERT_NO_FATAL_FAILURE(Open(SteelBench::Mode::RemoteControl));
    OtherSide other;
    ASSERT_TRUE(other.Open());
    RemoteRecord rec = other.Rec();
    rec.SetInt(remote::StepMode, 1); // force, 50 kN/s
    rec.SetFloat(remote::StepSpeed, 50.0f);
    ASSERT_TRUE(QTest::qWaitFor([] {
        return Workbench().steps[0].mode == StepForce && plat::StrToFloatDef(Workbench().steps[0].rate, 0) == 50;
    }, 5000)) << Workbench().steps[0].rate.toStdString();
    ModalWatch windows;
    const qsizetype framesAtStart = bench.ReceivedFrames().size();
    rec.SetInt(remote::Command, remote::Start);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rec.Int(remote::Command) == 0; }, 10000))
        << "the start command was not taken: " << windows.seen.join(',').toStdString();
    const QString sampleID = CurSeries.SampleID;
    ASSERT_TRUE(QTest::qWaitFor([] { return RunState == 0; }, 60000)) << "phase " << RunState;
    EXPECT_TRUE(windows.seen.isEmpty()) << windows.seen.join(',').toStdString();

    const QStringList frames = bench.ReceivedFrames().mid(framesAtStart);
    EXPECT_EQ(InOrder(frames, {W(28, 601), W(224, 0), W(20, 0), W(28, 101)}), 4);
    ExpectFinishedCube(bench, sampleID);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rec.ResultBytes().isEmpty(); }, 5000));
    const QJsonObject text = QJsonDocument::fromJson(plat::DecodeGbk(rec.ResultBytes()).toUtf8()).object();
    EXPECT_EQ(text.value("results").toString(), QStringLiteral("成功")) << plat::DecodeGbk(rec.ResultBytes()).toStdString();
}

// Remote-control mode with the load already above the start-control force (a stale
// software zero: the load reads 0.8 kN with nothing loaded, below the initial-load
// limit of 1 kN): the start is stopped at once, the other program is told why in the
// result text, no window comes up, nothing of the specimen is kept and the machine
// stands.
TEST_F(MotorUpE2e, RemoteStartAboveTheStartControlForceIsStoppedAndTold)
{
    ASSERT_NO_FATAL_FAILURE(Open(SteelBench::Mode::RemoteControl));
    ASSERT_EQ(ZeroMode, 2);
    ASSERT_EQ(RegValue(Reg::StartCtrlLoad), 0.5f);
    ASSERT_EQ(RegValue(Reg::BreakWatch), 1.0f);
    LoadDiffValue = -800;
    OtherSide other;
    ASSERT_TRUE(other.Open());
    RemoteRecord rec = other.Rec();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rec.Float(remote::Load) > 0.6f; }, 5000)) << rec.Float(remote::Load);
    ModalWatch windows;
    const qsizetype framesAtStart = bench.ReceivedFrames().size();
    rec.SetInt(remote::Command, remote::Start);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rec.Int(remote::Command) == 0; }, 10000))
        << "the start command was not taken: " << windows.seen.join(',').toStdString();
    const QString sampleID = CurSeries.SampleID;
    EXPECT_EQ(RunState, 0);
    const QJsonObject text = QJsonDocument::fromJson(plat::DecodeGbk(rec.ResultBytes()).toUtf8()).object();
    EXPECT_EQ(text.value("results").toString(), QStringLiteral("失败")) << plat::DecodeGbk(rec.ResultBytes()).toStdString();
    EXPECT_EQ(text.value("message").toString(), kAbortText);
    EXPECT_TRUE(windows.seen.isEmpty()) << windows.seen.join(',').toStdString();
    EXPECT_FALSE(bench.prompt.ShownTexts().contains(kAbortText)) << "a box nobody answers";
    EXPECT_FALSE(bench.Run()->tm_savedata1.isActive());
    EXPECT_FALSE(bench.Run()->TM_IniMotorUp.isActive());
    EXPECT_EQ(SpecimenRows(sampleID), 0);
    // The stop reaches the controller, and the piston stands: the rise the start had
    // queued goes no more after the stop than anything else that moves the machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.ReceivedFrames().mid(framesAtStart).contains(W(28, 121)); }, 10000));
    ASSERT_TRUE(bench.WaitMachineAtRest(10000));
    const QString rest1 = bench.sim.Command(QStringLiteral("status"));
    QTest::qWait(1000);
    EXPECT_EQ(StatusNumber(rest1, "position"), StatusNumber(bench.sim.Command(QStringLiteral("status")), "position"));
    // Neither risen nor started, nor zeroed as after the rise (the start's own zeroing
    // before the rise, queued ahead of it, goes out after the stop, which comes first).
    const QStringList frames = bench.ReceivedFrames().mid(framesAtStart);
    EXPECT_FALSE(frames.contains(W(28, 601))) << "risen";
    EXPECT_LE(frames.count(W(224, 0)), 1) << "zeroed";
    EXPECT_FALSE(frames.contains(W(28, 101))) << "step 1 was started";
}

} // namespace
