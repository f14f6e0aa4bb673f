// A specimen that ends without a result stops the machine and never sets it moving
// again. The real program, a renamed copy with its link guard beside it, driven
// through the remote-control record against xovsim at real speed:
// - a stop written to register 28 from the simulator's control port (as another
//   program, the guard of a program that ended before or the controller's panel
//   would give it) ends the specimen unfinished whatever its type: a proof-load bolt
//   (53) and a slip joint (54), whose own end is the operator's stop, and a rebar. So
//   does one that reaches the controller between the program's writes as it changes
//   its step: the step's command word, which would set the machine moving again,
//   never follows. Nothing is stored as finished, the other program reads one text,
//   失败 with why, and nothing the program writes moves the machine afterwards;
// - a cube that breaks while the controller is silent ends without a result, and its
//   stop reaches the controller before the other program reads that it failed.
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include "e2e/steel_bench.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/link/protocol.h"
#include "main/run/remote_record.h"
#include "platform/codec.h"
#include "platform/ini.h"
#include "platform/shm.h"

namespace {

const QString kProofLoadType = QStringLiteral("A74878FD-9C03-5BCD-AFEF-5E5D62477062"); // 保证载荷试验 (53)
const QString kSlipType = QStringLiteral("53D99576-94F8-52E5-B84D-E0B9EB7302F9");      // 抗滑移系数试验 (54)
const QString kCubeType = QStringLiteral("D6CE2BF7-1530-4852-B265-66D4A09C7BA4");      // 普通混凝土抗压 (61)

// A write of a command word that moves the machine (none of the stops 121, 221, 321,
// 264 and 603), or of a control rate or a hold's target: read from the frame's bytes.
bool MovesTheMachine(const QString& compactFrame)
{
    const QByteArray f = QByteArray::fromHex(compactFrame.toLatin1());
    if (f.size() != 13 || quint8(f[1]) != 0x10)
        return false;
    const int reg = quint8(f[2]) << 8 | quint8(f[3]);
    if (reg != 28)
        return reg == 52 || reg == 54 || reg == 58 || reg == 60 || reg == 62 || reg == 64;
    const std::optional<Single> word = FloatWrittenTo(compactFrame, 28);
    const int w = word ? int(*word) : 0;
    return w != 121 && w != 221 && w != 321 && w != 264 && w != 603;
}

class StoppedSpecimenE2e : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
        shm.close();
        bench.reset();
    }

    // A group of one specimen of the type `expID` (empty: the rebar type) made on the
    // bench, whose simulator holds `specimen` at `scale`; the bench's program leaves
    // the installation to the renamed copy, which runs at the program's own pace (its
    // link's tick 100 ms) and is given the steps and the cross-section before the start.
    void Launch(const QString& expID, const QString& specimen, double scale, const std::vector<RemoteStep>& steps,
                float area)
    {
        bench = std::make_unique<SteelBench>();
        // The machine does not wait for a program held up.
        bench->realSpeedSampling = true;
        QString error;
        ASSERT_TRUE(bench->Start(SteelBench::Mode::RemoteControl, error, specimen, scale)) << error.toStdString();
        if (expID.isEmpty())
            ASSERT_TRUE(bench->NewRebarGroup(QStringLiteral("F-1"), 1, error)) << error.toStdString();
        else
            ASSERT_TRUE(bench->NewGroup(expID, QStringLiteral("F-1"), 1, error)) << error.toStdString();
        index = TypeDb.ExpsList;
        group = TypeDb.Series;
        seriesID = CurSeries.SeriesID;
        bench->StopProgram();
        RemoveLeftRemoteRecord();
        plat::IniFile(bench->Home() + QStringLiteral("/SystemSet/setup.ini"))
            .writeString(QStringLiteral("LinkSet"), QStringLiteral("ms"), QStringLiteral("100"));
        ASSERT_TRUE(StartProgramCopy(program, bench->Home(), QStringLiteral("KalmoraStoppedE2e")));
        ASSERT_EQ(StartThroughRecord(shm, steps, area), "");
    }

    QString Status() { return bench->sim.Command(QStringLiteral("status")); }
    bool Sim(const char* command) { return bench->sim.Command(QString::fromLatin1(command)).startsWith("ok"); }
    int Frames() const { return int(bench->ReceivedFrames().size()); }

    bool LoadReaches(double kN, int ms = 120000)
    {
        return QTest::qWaitFor([&] { return SimLoadKN(Status()) >= kN; }, ms);
    }

    // The record's result texts, each once in the order they stood there, from now
    // until one has come and the link has taken 20 more frames; then the machine
    // stands where it stood when the text came.
    QStringList TextsUntilSettled()
    {
        RemoteRecord rec(shm.data());
        QStringList seen;
        auto look = [&] {
            const QString t = plat::DecodeGbk(rec.ResultBytes());
            if (!t.isEmpty() && (seen.isEmpty() || seen.back() != t))
                seen << t;
            return !seen.isEmpty();
        };
        EXPECT_TRUE(QTest::qWaitFor(look, 120000)) << "nothing told: " << Status().toStdString();
        const QString then = Status();
        const int frames = Frames();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                look();
                return Frames() >= frames + 20;
            },
            20000))
            << "no link";
        const QString later = Status();
        EXPECT_TRUE(later.contains(QLatin1String(" drive=idle "))) << later.toStdString();
        EXPECT_NEAR(SimStatusValue(later, "position"), SimStatusValue(then, "position"), 0.001)
            << then.toStdString() << "\n" << later.toStdString();
        return seen;
    }

    // What the other program read and what was stored after a stop `word` the
    // program did not send, of which the simulator took frame `from` on after it.
    void ExpectEndedUnfinished(int word, int from)
    {
        const QStringList seen = TextsUntilSettled();
        const std::string all = seen.join(QStringLiteral(" | ")).toStdString();
        ASSERT_EQ(seen.size(), 1) << all;
        const QJsonObject told = QJsonDocument::fromJson(seen.first().toUtf8()).object();
        EXPECT_EQ(told.value("results").toString().toStdString(), "失败") << all;
        EXPECT_EQ(told.value("message").toString(),
                  QStringLiteral("试验机被不是本程序发送的停止命令（%1）停止，该试件未完成，没有试验结果。").arg(word))
            << all;
        ExpectNoResultStored(index, group, seriesID);
        const QStringList frames = bench->ReceivedFrames().mid(from);
        for (const QString& f : frames)
            EXPECT_FALSE(MovesTheMachine(f)) << "written after the stop: " << f.toStdString();
    }

    std::unique_ptr<SteelBench> bench;
    QString index, group, seriesID;
    QProcess program;
    plat::SharedMemory shm;
};

// Stopped from outside while loading, before the bolt's proof load (48.9 kN), the
// joint's hold (100 kN) or the bar's yield.
TEST_F(StoppedSpecimenE2e, AStopTheProgramDidNotSendEndsEveryTypeUnfinished)
{
    const struct {
        const char* name;
        QString expID;
        double atKN;
    } cases[] = {{"bolt", kProofLoadType, 20}, {"joint", kSlipType, 50}, {"steel", QString(), 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Launch(c.expID, QStringLiteral("auto"), 1, {{1, 5}, {2, 60}, {2, 120}}, 314.16f));
        ASSERT_TRUE(LoadReaches(c.atKN)) << Status().toStdString();
        ASSERT_TRUE(Sim("set 28 121"));
        const int from = Frames();
        ExpectEndedUnfinished(121, from);
        if (c.expID == kSlipType) {
            QSqlQuery q = RunSql(group, QStringLiteral("select ParamValue from sampleParam where ParamName = ?"),
                                 {QStringLiteral("滑移载荷")});
            while (q.next())
                EXPECT_FALSE(q.value(0).toDouble() > 0) << "a slip load stored: " << q.value(0).toString().toStdString();
        }
        if (HasFatalFailure())
            return;
        TearDown();
    }
}

// The bar yields and the program changes to step 2: its rate is written, and at that
// moment another client's stop reaches the controller. The step's command word (204),
// which would set the bar moving again, never goes out.
TEST_F(StoppedSpecimenE2e, AStopAsTheStepChangesIsNotUndoneByTheNextStep)
{
    ASSERT_NO_FATAL_FAILURE(Launch(QString(), QStringLiteral("steel"), 1, {{1, 10}, {2, 60}, {2, 120}}, 314.16f));
    ASSERT_TRUE(Sim("stopafter 54 221"));
    const QString event = QStringLiteral("EVENT another client's stop 221");
    const auto stoppedAt = [&] {
        QFile f(bench->simLog);
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        int frames = 0;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.startsWith(event.toLatin1()))
                return frames;
            frames += line.startsWith("IN ");
        }
        return -1;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return stoppedAt() >= 0; }, 120000)) << Status().toStdString();
    const QString status = Status();
    EXPECT_GT(SimMaxLoadKN(status), 130) << "stopped before the yield: " << status.toStdString();
    ExpectEndedUnfinished(221, stoppedAt());
}

// The controller falls silent for 1.5 s as the cube nears its break (675 kN at
// 100 kN/s): the program ends the specimen without a result once it reads the broken
// cube after the silence, and its stop is on the wire before the other program is told.
TEST_F(StoppedSpecimenE2e, ACubeEndedAtASilenceIsStoppedBeforeItIsTold)
{
    // The gap to the cube closed twenty times faster, the load put on at real speed.
    ASSERT_NO_FATAL_FAILURE(Launch(kCubeType, QStringLiteral("cube:30:150*150*150"), 20,
                                   {{1, 100}, {1, 100}, {1, 100}}, 22500));
    ASSERT_TRUE(LoadReaches(2, 60000)) << Status().toStdString();
    ASSERT_TRUE(Sim("timescale 1"));
    ASSERT_TRUE(LoadReaches(600, 60000)) << Status().toStdString();
    const int from = Frames();
    ASSERT_TRUE(Sim("silence 1500"));
    RemoteRecord rec(shm.data());
    QElapsedTimer waited;
    waited.start();
    while (rec.ResultBytes().isEmpty() && waited.elapsed() < 60000)
        QThread::usleep(200);
    const QStringList framesWhenTold = bench->ReceivedFrames().mid(from);
    const QJsonObject told = QJsonDocument::fromJson(plat::DecodeGbk(rec.ResultBytes()).toUtf8()).object();
    ASSERT_EQ(told.value("results").toString().toStdString(), "失败") << Status().toStdString();
    EXPECT_TRUE(told.value("message").toString().contains(QStringLiteral("程序未能跟踪试验过程")))
        << told.value("message").toString().toStdString();
    EXPECT_TRUE(framesWhenTold.contains(CompactFrameText(BuildWriteFloatFrame(28, 121))))
        << "told before the stop went out";
    EXPECT_TRUE(Status().contains(QLatin1String(" broken=1 "))) << Status().toStdString();
    ExpectNoResultStored(index, group, seriesID);
}

} // namespace
