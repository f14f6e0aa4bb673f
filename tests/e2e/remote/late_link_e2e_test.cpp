// A controller reached the way laboratories reach theirs: through a serial-device
// server whose every answer comes late over TCP, and over a serial line that never
// falls quiet. The real program, a renamed copy driven through the remote-control
// record, against xovsim's faults `late` and `linenoise`.
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTest>

#include "e2e/e2e_support.h"
#include "e2e/remote/bar_through_record.h"
#include "main/core/remote_record_layout.h"
#include "main/core/startup.h"
#include "main/link/protocol.h"
#include "main/run/remote_record.h"
#include "platform/ini.h"

namespace {

using namespace bar_e2e;

class LateLinkE2e : public BarThroughRecord {
protected:
    // How often the simulator was asked `frame`.
    int TimesAsked(const QString& frame) const
    {
        QFile f(SimLog());
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return 0;
        const QByteArray line = "IN " + FrameBytesToText(*FrameTextToBytes(frame), true).trimmed().toLatin1();
        int n = 0;
        for (const QByteArray& l : f.readAll().split('\n'))
            if (l.startsWith(line))
                ++n;
        return n;
    }
};

// Every answer handed on 130 ms late over TCP, as a serial-device server in front of
// a 9600-baud line gives them, with the link's tick at its default of 100 ms, at real
// speed. No frame goes again for an answer that is only late, so none is taken for the
// read after it: the controller's points are read back as they are (once the read-back
// is in, the live load at rest reads what the machine carries), and a 20 mm bar keeps
// the forces and strengths it was served. So does the next bar at 250 ms.
TEST_F(LateLinkE2e, BarsWhoseRepliesComeLateOverTcpKeepWhatWasServed)
{
    ASSERT_NO_FATAL_FAILURE(
        LaunchProgram(false, QStringLiteral("steel"), 1, 100, SteelBench::Wire::Tcp, 2, {"--fault", "late 130"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shm.open(RemoteRecordName(), kRemoteRecordSize); }, 30000));
    RemoteRecord rec(shm.data());
    // The read-back's last read, confirmed, and the display's ticks after it.
    const QString last = BuildReadRegsFrame(686, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return TimesAsked(last) >= 2; }, 60000)) << Status().toStdString();
    ASSERT_EQ(AwaitDisplayTicks(rec), "");
    EXPECT_NEAR(rec.Float(remote::Load), SimLoadKN(Status()), 0.5) << "the load at rest";
    EXPECT_EQ(TimesAsked(BuildReadRegsFrame(100, 28)), 2) << "read again for an answer that was only late";

    ASSERT_NO_FATAL_FAILURE(StartFirst(kBarSteps, float(kBarArea)));
    ASSERT_NO_FATAL_FAILURE(ExpectToldWhatWasServed(1));
    ASSERT_TRUE(sim.Command(QStringLiteral("late 250")).startsWith(QLatin1String("ok")));
    ASSERT_NO_FATAL_FAILURE(StartNext());
    ASSERT_NO_FATAL_FAILURE(ExpectToldWhatWasServed(2));
}

// A byte every 2 ms on the serial line while a bar is loaded (another device on the
// pair, a floating line): nothing the program sends is answered whole, and the line
// never falls quiet. Each tick counts as one without a reply, so the link is lost in
// its ticks (51 of 20 ms), the other program is told so, and the stop goes out through
// the noise: the machine stands while the line still carries it.
TEST_F(LateLinkE2e, ASerialLineThatNeverFallsQuietIsALostLinkAndTheMachineStops)
{
    ASSERT_NO_FATAL_FAILURE(
        Launch(false, QStringLiteral("steel"), 1, kBarSteps, float(kBarArea), kTestLinkTickMs, SteelBench::Wire::Serial));
    ASSERT_TRUE(LoadReaches(20)) << Status().toStdString();
    ASSERT_TRUE(sim.Command(QStringLiteral("linenoise 20000 2")).startsWith(QLatin1String("ok")));
    QElapsedTimer noise;
    noise.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Told().contains(QStringLiteral("results")); }, 15000))
        << Status().toStdString();
    const qint64 toldAfter = noise.elapsed();
    const QJsonObject told = Told();
    const QString message = told.value("message").toString();
    EXPECT_EQ(told.value("results").toString().toStdString(), "失败") << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("与控制器的连接中断"))) << message.toStdString();
    EXPECT_LT(toldAfter, 10000) << "told long after the line fell into noise";
    ASSERT_TRUE(QTest::qWaitFor([&] { return Status().contains(QLatin1String(" drive=idle ")); }, 10000))
        << Status().toStdString();
    EXPECT_TRUE(Status().contains(QLatin1String("linenoise"))) << "stopped only once the noise was over";
    EXPECT_EQ(StoredRunMarks(index, seriesID), "1:1") << "kept unfinished";
}

// The software's load points differ from the controller's, and the other program
// starts a bar as soon as the link answers, before the checks after the connect have
// run. When they find the difference, the bar ends first, its start abandoned and the
// machine stopped, and only then is the other program told: it never reads 失败 of a
// machine that goes on loading.
TEST_F(LateLinkE2e, ADifferenceFoundAfterTheStartIsToldWithTheMachineStopped)
{
    ASSERT_NO_FATAL_FAILURE(LaunchProgram(false, QStringLiteral("steel"), 1, kTestLinkTickMs, SteelBench::Wire::Tcp, 1,
                                          {}, [this] {
                                              plat::IniFile(home + QStringLiteral("/SystemSet/setup.ini"))
                                                  .writeString(QStringLiteral("LoadSetPoint"), QStringLiteral("2"),
                                                               QStringLiteral("31"));
                                          }));
    ASSERT_NO_FATAL_FAILURE(StartFirst(kBarSteps, float(kBarArea)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Told().contains(QStringLiteral("results")); }, 30000))
        << Status().toStdString();
    const QString status = Status();
    const QJsonObject told = Told();
    const QString message = told.value("message").toString();
    EXPECT_EQ(told.value("results").toString().toStdString(), "失败") << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("软件标定点和控制器标定点数据不一致，请确认！"))) << message.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Status().contains(QLatin1String(" drive=idle ")); }, 2000))
        << "told, and the machine still drives: " << status.toStdString();
    const double stoppedAt = SimLoadKN(Status());
    QTest::qWait(1000);
    EXPECT_LT(SimLoadKN(Status()), stoppedAt + 1) << "loading on";
    EXPECT_EQ(StoredRunMarks(index, seriesID), "") << "its start abandoned, nothing kept";
}

} // namespace
