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
#include <QThread>

#include "e2e/remote/stopped_run_fixture.h"

namespace {

using stopped::StoppedSpecimenE2e;
using stopped::kCubeType;
using stopped::kProofLoadType;
using stopped::kSlipType;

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
        ExpectNoSlipLoadStored();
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
