// Holes in the samples shorter than the 2 s after which the program has missed the
// course of the test at once. The real program, a renamed copy in a process of its
// own driven through the remote-control record, is held by SIGSTOP against xovsim at
// real speed while the machine goes on: held as a 20 mm bar reaches its upper yield
// (455 MPa over π × 10² mm²: 142.9 kN) or as a C30 cube of 150 mm breaks (675 kN), it
// would read the yield or the maximum at the edge of the hole, lower than the
// machine's. Neither is stored or told as a result: the other program reads 失败 and
// why. And the other way round: one wild reading of the position sensor, back at the
// next sample, costs the bar nothing; its maximum force is the largest load served; and
// a reply or a few garbled, or one lost, at a bar's upper yield cost it nothing either,
// over TCP and over a serial line.
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <iterator>

#include "e2e/remote/bar_through_record.h"
#include "e2e/served_samples.h"
#include "e2e/steel_bench.h"
#include "main/core/datapoints.h"
#include "main/core/remote_record_layout.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/link/reply_apply.h"
#include "main/run/test_run.h"
#include "main/run/remote_record.h"
#include "platform/codec.h"
#include "platform/ini.h"
#include "platform/shm.h"

namespace {

using namespace bar_e2e;

const QString kMissed = QStringLiteral("程序未能跟踪试验过程");

class SampleHolesE2e : public BarThroughRecord {
protected:
    // The program stopped for `ms` while the machine goes on; the machine's status
    // when it is let go.
    QString HoldProgram(int ms)
    {
        ::kill(pid_t(program.processId()), SIGSTOP);
        QThread::msleep(ulong(ms));
        const QString status = Status();
        ::kill(pid_t(program.processId()), SIGCONT);
        return status;
    }

    // The other program read that the specimen failed, and that a result would have
    // been read at a hole of about a second and a half; the specimen is stored
    // unfinished, without the maximum force, and the machine stands. The machine broke
    // it (a bar pulled on to its fracture after the hole, a cube crushed): it is not
    // offered for another test, and the text says what was read.
    void ExpectToldItFailedAtAHole()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Told().contains(QStringLiteral("results")); }, 120000))
            << Status().toStdString();
        const QString message = Told().value("message").toString();
        EXPECT_EQ(Told().value("results").toString().toStdString(), "失败") << message.toStdString();
        EXPECT_TRUE(message.contains(kMissed)) << message.toStdString();
        EXPECT_TRUE(message.contains(QRegularExpression(QStringLiteral("处采样中断约(1\\.[5-9]|2\\.[0-3])秒"))))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("该试件未完成，没有试验结果"))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("可重新试验"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QRegularExpression(QStringLiteral("读到的最大力为[0-9]+\\.[0-9]{2} kN，试件已断裂或破坏。"))))
            << message.toStdString();
        ExpectNoResultStored(index, group, seriesID);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Status().contains(QLatin1String(" drive=idle ")); }, 10000))
            << Status().toStdString();
    }
};

// Held 1.5 s as the bar reaches its upper yield: the last sample before the hole is
// below the machine's peak, and so is everything read at the yield after it.
TEST_F(SampleHolesE2e, ABarHeldAtItsUpperYieldHasNoResult)
{
    ASSERT_NO_FATAL_FAILURE(Launch(false, QStringLiteral("steel"), 1, {{1, 10}, {2, 60}, {2, 120}}, 314.16f));
    ASSERT_TRUE(LoadReaches(139)) << Status().toStdString();
    const double heldAt = SimLoadKN(Status());
    const QString let = HoldProgram(1500);
    // The upper yield passed in the hold: the bar carried more than it did when held,
    // and carries less now.
    EXPECT_NEAR(SimMaxLoadKN(let), 142.9, 1.5) << let.toStdString();
    EXPECT_GT(SimMaxLoadKN(let), heldAt + 1) << let.toStdString();
    EXPECT_LT(SimLoadKN(let), SimMaxLoadKN(let) - 1) << let.toStdString();
    ExpectToldItFailedAtAHole();
}

// Held 1.5 s in the elastic rise, between the points the modulus line is measured on
// (30 % and 50 % of the maximum stress) and the upper yield: no result is read next to
// the hole, each stands on measured points with measured points beside them, and the
// bar keeps the values the model gives (GB/T 228.1 rounds strengths to 5 MPa).
TEST_F(SampleHolesE2e, ABarHeldAwayFromItsResultsKeepsThem)
{
    ASSERT_NO_FATAL_FAILURE(Launch(false, QStringLiteral("steel"), 1, {{1, 10}, {2, 60}, {2, 120}}, 314.16f));
    ASSERT_TRUE(LoadReaches(110)) << Status().toStdString();
    const QString let = HoldProgram(1500);
    EXPECT_GT(SimLoadKN(let), 120) << let.toStdString();
    EXPECT_LT(SimMaxLoadKN(let), 140) << "held before the yield: " << let.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Told().contains(QStringLiteral("results")); }, 120000))
        << Status().toStdString();
    const QJsonObject told = Told();
    SCOPED_TRACE(QJsonDocument(told).toJson(QJsonDocument::Compact).toStdString());
    EXPECT_EQ(told.value("results").toString().toStdString(), "成功");
    EXPECT_EQ(told.value("ReH").toString().toStdString(), "455");
    EXPECT_EQ(told.value("ReL").toString().toStdString(), "435");
    EXPECT_EQ(told.value("Rm").toString().toStdString(), "610");
    for (const QString& db : {index, group})
        EXPECT_EQ(StoredRunMarks(db, seriesID), "1:2") << db.toStdString();
}

// At real speed and the link's tick of a new installation (100 ms), the controller
// silent for half a second as the bar nears its upper yield: the link waits out its
// repeat for the polls that went unanswered, and the samples on either side of the
// silence lie below the peak the machine passed in it. Neither the upper yield nor
// anything read beside it is a result, and the hole is told by the upper yield, the
// result nearest to it.
TEST_F(SampleHolesE2e, ABarWhoseControllerIsSilentHalfASecondAtItsUpperYieldIsToldSo)
{
    ASSERT_NO_FATAL_FAILURE(Launch(false, QStringLiteral("steel"), 1, {{1, 10}, {2, 60}, {2, 120}}, 314.16f, 100));
    ASSERT_TRUE(LoadReaches(140)) << Status().toStdString();
    ASSERT_TRUE(sim.Command(QStringLiteral("silence 500")).startsWith(QLatin1String("ok")));
    const QString silent = Status();
    ASSERT_LT(SimMaxLoadKN(silent), 142.5) << "silent before the upper yield: " << silent.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Told().contains(QStringLiteral("results")); }, 120000))
        << Status().toStdString();
    const QString message = Told().value("message").toString();
    EXPECT_EQ(Told().value("results").toString().toStdString(), "失败") << message.toStdString();
    EXPECT_TRUE(message.contains(QRegularExpression(QStringLiteral("（上屈服[^处（]*处采样中断约0\\.[5-9]秒"))))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("该试件未完成，没有试验结果"))) << message.toStdString();
    ExpectNoResultStored(index, group, seriesID);
    // The bar passed its upper yield in the silence.
    const ServedYield y = ServedTensileMarks(Served(), 0, 1);
    EXPECT_LT(y.upper, 142.5) << "the peak of the upper yield was served";
}

// The same place, the program held up a fifth of a second (as a loaded computer holds
// it): its replies come two or three ticks apart, no hole. The bar keeps its results.
TEST_F(SampleHolesE2e, ABarWhoseRepliesComeLateAtItsUpperYieldKeepsWhatWasServed)
{
    ASSERT_NO_FATAL_FAILURE(Launch(false, QStringLiteral("steel"), 1, {{1, 10}, {2, 60}, {2, 120}}, float(kBarArea), 100));
    ASSERT_TRUE(LoadReaches(140)) << Status().toStdString();
    const QString let = HoldProgram(200);
    EXPECT_LT(SimMaxLoadKN(let), 143.5) << let.toStdString();
    ExpectToldWhatWasServed();
}

// The same place, replies garbled (a wrong CRC) or lost (the controller silent for one
// poll), as a serial line gives now and then, a single one or a burst of up to five.
// The controller answered a garbled reply, and the poll goes again as soon as the line
// is quiet, as long as its answer can come within a tick of the burst's first; a lost
// one goes again once its answer window has passed, and its repeat's answer is the
// answer. Either costs a few reply times, no hole: each bar keeps what was served it.
// The bars of a wire run one after another on one program start.
struct LinkFault {
    const char* name;
    const char* command; // to the simulator, as the bar passes 140.6 kN
};
const LinkFault kLinkFaults[] = {
    {"one garbled reply", "badcrc 1"},
    {"two garbled replies", "badcrc 2"},
    {"three garbled replies", "badcrc 3"},
    {"one unanswered poll", "silence 100"},
    {"five garbled replies", "badcrc 5"},
};

class LinkFaultsE2e : public SampleHolesE2e, public ::testing::WithParamInterface<SteelBench::Wire> {};

TEST_P(LinkFaultsE2e, BarsWithRepliesGarbledOrLostAtTheirUpperYieldKeepWhatWasServed)
{
    const int bars = int(std::size(kLinkFaults));
    ASSERT_NO_FATAL_FAILURE(Launch(false, QStringLiteral("steel"), 1, {{1, 10}, {2, 60}, {2, 120}}, float(kBarArea),
                                   100, GetParam(), bars));
    for (int n = 1; n <= bars; ++n) {
        const LinkFault& fault = kLinkFaults[n - 1];
        SCOPED_TRACE(fault.name);
        if (n > 1)
            ASSERT_NO_FATAL_FAILURE(StartNext());
        ASSERT_TRUE(LoadReaches(140.6)) << Status().toStdString();
        ASSERT_TRUE(sim.Command(QString::fromLatin1(fault.command)).startsWith(QLatin1String("ok")));
        ASSERT_NO_FATAL_FAILURE(ExpectToldWhatWasServed(n));
    }
}

INSTANTIATE_TEST_SUITE_P(Wires, LinkFaultsE2e, ::testing::Values(SteelBench::Wire::Tcp, SteelBench::Wire::Serial),
                         [](const ::testing::TestParamInfo<SteelBench::Wire>& i) {
                             return i.param == SteelBench::Wire::Tcp ? "tcp" : "serial";
                         });

// Held 1.8 s as the cube breaks: the highest sample is the last before the hole, and
// the break is read after it. (The piston closes the gap to the cube twenty times
// faster; the load is put on at real speed.)
TEST_F(SampleHolesE2e, ACubeHeldAcrossItsBreakHasNoResult)
{
    ASSERT_NO_FATAL_FAILURE(
        Launch(true, QStringLiteral("cube:30:150*150*150"), 20, {{1, 100}, {1, 100}, {1, 100}}, 22500));
    ASSERT_TRUE(LoadReaches(2)) << Status().toStdString();
    ASSERT_TRUE(sim.Command(QStringLiteral("timescale 1")).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(LoadReaches(600)) << Status().toStdString();
    const double heldAt = SimLoadKN(Status());
    const QString let = HoldProgram(1800);
    ASSERT_TRUE(let.contains(QLatin1String(" broken=1 "))) << let.toStdString();
    EXPECT_NEAR(SimMaxLoadKN(let), 675, 675 * 0.02) << let.toStdString();
    EXPECT_GT(SimMaxLoadKN(let), heldAt + 5) << let.toStdString();
    ExpectToldItFailedAtAHole();
}

// A suspend of the computer as the cube breaks, emulated in this process: the program's
// thread held while the machine goes on, then the clocks that do not count a suspend
// set back by the hold, as a suspend leaves them. The piston moves too little in a
// cube's test to show it; the clock the sampling is watched by counts it.
TEST(SuspendE2e, ACubeBrokenWhileTheComputerSleptHasNoResult)
{
    SteelBench bench;
    // The machine does not wait for a program held up.
    bench.realSpeedSampling = true;
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::RemoteControl, error, QStringLiteral("cube:30:150*150*150"), 1))
        << error.toStdString();
    ASSERT_TRUE(bench.NewGroup(kCubeType, QStringLiteral("S-1"), 1, error)) << error.toStdString();
    bench.Run()->SetTimeScale(1);
    const QString index = TypeDb.ExpsList, group = TypeDb.Series, seriesID = CurSeries.SeriesID;
    plat::SharedMemory shm;
    ASSERT_TRUE(shm.open(RemoteRecordName(), kRemoteRecordSize)) << shm.errorText().toStdString();
    RemoteRecord rec(shm.data());
    for (int i = 0; i < 3; ++i) {
        rec.SetInt(remote::StepMode + 4 * i, 1);
        rec.SetFloat(remote::StepSpeed + 4 * i, 100);
    }
    rec.SetFloat(remote::Area, 22500);
    QTest::qWait(500); // presets taken on the display ticks before the start
    auto status = [&] { return bench.sim.Command(QStringLiteral("status")); };
    // The gap to the cube closed twenty times faster, the load put on at real speed.
    ASSERT_TRUE(bench.sim.Command(QStringLiteral("timescale 20")).startsWith(QLatin1String("ok")));
    rec.SetInt(remote::Command, remote::Start);
    ASSERT_TRUE(QTest::qWaitFor([&] { return SimLoadKN(status()) >= 2; }, 60000)) << status().toStdString();
    ASSERT_TRUE(bench.sim.Command(QStringLiteral("timescale 1")).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return SimLoadKN(status()) >= 550; }, 60000)) << status().toStdString();
    ASSERT_GE(RunState, 3);

    QElapsedTimer slept;
    slept.start();
    QString broken;
    do {
        QThread::msleep(20);
        broken = status();
    } while ((!broken.contains(QLatin1String(" broken=1 ")) || slept.elapsed() < 3000) && slept.elapsed() < 30000);
    EmulateSuspendForTest(slept.nsecsElapsed());
    ASSERT_TRUE(broken.contains(QLatin1String(" broken=1 "))) << broken.toStdString();
    EXPECT_NEAR(SimMaxLoadKN(broken), 675, 675 * 0.02) << broken.toStdString();

    auto told = [&] { return QJsonDocument::fromJson(plat::DecodeGbk(rec.ResultBytes()).toUtf8()).object(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return told().contains(QStringLiteral("results")); }, 30000)) << status().toStdString();
    EXPECT_EQ(told().value("results").toString().toStdString(), "失败");
    EXPECT_TRUE(told().value("message").toString().contains(kMissed)) << told().value("message").toString().toStdString();
    for (const QString& db : {index, group})
        EXPECT_EQ(StoredRunMarks(db, seriesID), "1:1") << db.toStdString();
    shm.close();
    bench.Stop();
}

// One wild reading of the position sensor now and then while the bar is pulled (the
// program in this process): each comes back at the next reply, none ends the bar, and
// the bar's maximum force is the largest load it was served.
TEST(WildPositionE2e, AWildReadingCostsTheBarNothing)
{
    static int dropped = 0;
    dropped = 0;
    const QtMessageHandler before = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
        if (m.startsWith(QStringLiteral("sampling: 位移读数跳到")))
            ++dropped;
        if (type != QtDebugMsg)
            fprintf(stderr, "%s\n", qPrintable(m));
    });
    const auto restore = qScopeGuard([&] { qInstallMessageHandler(before); });
    SteelBench bench;
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
    ASSERT_TRUE(bench.NewRebarGroup(QStringLiteral("W-1"), 1, error)) << error.toStdString();
    const double area = M_PI * 100;
    bench.SetSpecimen(Single(area));
    ASSERT_TRUE(bench.StartSpecimen(error)) << error.toStdString();
    const QString sampleID = CurSeries.SampleID;
    int served = 0;
    // In the elastic rise, on the plateau and in the hardening.
    for (double kN : {30.0, 60.0, 90.0, 120.0, 150.0, 160.0, 170.0, 180.0}) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return SimLoadKN(bench.sim.Command(QStringLiteral("status"))) >= kN; }, 60000))
            << bench.sim.Command(QStringLiteral("status")).toStdString();
        ASSERT_TRUE(bench.sim.Command(QStringLiteral("wildposi 60")).startsWith(QLatin1String("ok")));
        ++served;
        QTest::qWait(100);
    }
    ASSERT_TRUE(bench.WaitIdle(120000)) << "phase " << RunState;
    EXPECT_GE(dropped, 1) << "of " << served << " wild readings served, none was sampled";
    const QStringList shown = bench.prompt.ShownTexts();
    EXPECT_TRUE(shown.filter(kMissed).isEmpty()) << shown.join('|').toStdString();

    const double top = bench.LargestServedLoad(); // kN
    ASSERT_GT(top, 180);
    const QString fm = StoredSampleParam(sampleID, QStringLiteral("基本参数"), QStringLiteral("最大力"));
    EXPECT_TRUE(RoundsTo(fm, top, 0.01)) << fm.toStdString() << " for " << top;
    QSqlQuery q = RunSql(TypeDb.ExpsList, "select status from sampleInfo where SampleID = ?", {sampleID});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    // No point of the curve stands where the sensor read wild.
    const std::vector<DataPoint> points = LoadDataPoints(TypeDb.Series, sampleID);
    ASSERT_GT(points.size(), 100u);
    for (size_t i = 1; i < points.size(); ++i)
        EXPECT_LT(std::fabs(points[i].PosiValue - points[i - 1].PosiValue), 5) << "point " << points[i].DataNo;
    bench.Stop();
}

} // namespace
