// The program as it ships against a simulator twenty times faster than real time,
// told the simulator's pace by KALMORA_TIME_SCALE: a day's rebar lot pulled through
// the remote-control record at the standard rates (5 kN/s, then 20 and 60 mm/min)
// comes through whole, every bar told 成功 with the largest load it was served and
// stored with a curve whose time is the machine's. The link polls every 100 ms of
// real time (a new installation's tick), and the machine keeps its own time (no
// --max-lead): a program that falls behind it misses what the machine did meanwhile.
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <cmath>

#include "e2e/steel_bench.h"
#include "main/core/datapoints.h"
#include "main/core/remote_record_layout.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/run/remote_record.h"
#include "platform/codec.h"
#include "platform/ini.h"
#include "platform/shm.h"

namespace {

constexpr double kScale = 20;
constexpr int kBars = 25;

// The load the program reads as zero, kN: the software zero it wrote at the start of
// the bar (the simulator's load channel carries its noise at rest).
double LoadZeroKN(const QString& home)
{
    const QString diff = plat::IniFile(home + QStringLiteral("/SystemSet/setup.ini"))
                             .readString(QStringLiteral("System"), QStringLiteral("LoadDiffValue"), QStringLiteral("0"));
    return diff.toDouble() / 1000;
}

// The largest gap between two samples the bar was served (model seconds) and where
// it fell (the load before it, kN), for a failure's message.
QString LargestSampleGap(const ServedSpecimen& bar)
{
    double gap = 0, at = 0;
    for (size_t i = 1; i < bar.samples.size(); ++i)
        if (bar.samples[i].t - bar.samples[i - 1].t > gap) {
            gap = bar.samples[i].t - bar.samples[i - 1].t;
            at = bar.samples[i - 1].load;
        }
    return QStringLiteral("largest gap between served samples %1 s of the machine's at %2 kN").arg(gap).arg(at);
}

// Seconds of the machine's time from the first sample at or above 50 kN to the
// largest: in the bar's served samples (model time, loads less `zeroKN`) and in the
// curve the program stored (its curve time).
double ServedRiseSeconds(const ServedSpecimen& bar, double zeroKN)
{
    double from = -1, top = -1e9, at = 0;
    for (const ServedSample& s : bar.samples) {
        if (from < 0 && s.load - zeroKN >= 50)
            from = s.t;
        if (s.load > top) {
            top = s.load;
            at = s.t;
        }
    }
    return from < 0 ? -1 : at - from;
}
double StoredRiseSeconds(const QString& groupDb, const QString& sampleID)
{
    const std::vector<DataPoint> points = LoadDataPoints(groupDb, sampleID);
    const int peak = PeakPoint(points);
    for (const DataPoint& p : points)
        if (p.LoadValue >= 50000 && peak >= 0)
            return double(points[size_t(peak)].TickCount) - double(p.TickCount);
    return -1;
}

TEST(FasterSimulatorE2e, ARebarLotComesThroughWhole)
{
    // The installation and its group of 25 bars, made through the program in this
    // process; then the program as it ships runs on them.
    QString error, seriesID, index;
    SteelBench bench;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::RemoteControl, error)) << error.toStdString();
    ASSERT_TRUE(bench.NewRebarGroup("F-1", kBars, error)) << error.toStdString();
    seriesID = CurSeries.SeriesID;
    index = TypeDb.ExpsList;
    const QString group = TypeDb.Series;
    const QString home = bench.Home();
    bench.StopProgram();
    bench.sim.Stop();

    const QString simLog = home + QStringLiteral("/faster-sim.log");
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--tcp", "127.0.0.1:0", "--home", home, "--specimen", "steel", "--time-scale",
                           QString::number(kScale), "--log", simLog}))
        << sim.errorText().toStdString();
    PointLinkAt(home, sim.TcpPort());
    // The link's tick as a new installation has it.
    plat::IniFile(home + QStringLiteral("/SystemSet/setup.ini"))
        .writeString(QStringLiteral("LinkSet"), QStringLiteral("ms"), QStringLiteral("100"));
    QProcess program;
    QProcessEnvironment scaled;
    scaled.insert(QStringLiteral("KALMORA_TIME_SCALE"), QString::number(kScale));
    ASSERT_TRUE(StartProgramCopy(program, home, QStringLiteral("KalmoraFasterE2e"), scaled));
    plat::SharedMemory shm;
    // The other program's quit ends the program in order; one that does not end is killed.
    auto end = qScopeGuard([&] {
        if (shm.data())
            RemoteRecord(shm.data()).SetInt(remote::Command, remote::Quit);
        if (!program.waitForFinished(20000)) {
            program.kill();
            program.waitForFinished(10000);
        }
    });

    ASSERT_TRUE(QTest::qWaitFor([&] { return shm.open(RemoteRecordName(), kRemoteRecordSize); }, 30000)) << "no record";
    RemoteRecord rec(shm.data());
    // The standard rates of the starter rebar type: force at 5 kN/s to the yield, then
    // 20 mm/min through it and 60 mm/min to the break; a 20 mm bar.
    rec.SetInt(remote::StepMode, 1);
    rec.SetFloat(remote::StepSpeed, 5);
    rec.SetInt(remote::StepMode + 4, 2);
    rec.SetFloat(remote::StepSpeed + 4, 20);
    rec.SetInt(remote::StepMode + 8, 2);
    rec.SetFloat(remote::StepSpeed + 8, 60);
    rec.SetFloat(remote::Area, 314.16f);
    // A display tick takes the presets after the command it serves.
    ASSERT_EQ(AwaitLinkAndDisplayTicks(rec), "");

    qint64 logAt = 0;
    std::vector<double> servedRise;
    QElapsedTimer lot;
    lot.start();
    for (int n = 1; n <= kBars; ++n) {
        SCOPED_TRACE(n);
        rec.SetResultBytes(QByteArray());
        rec.SetInt(remote::Command, remote::Start);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rec.Int(remote::Command) == 0; }, 10000)) << "start not taken";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rec.ResultBytes().isEmpty(); }, 120000))
            << "no result; " << sim.Command(QStringLiteral("status")).toStdString();
        const QString text = plat::DecodeGbk(rec.ResultBytes());
        const QJsonObject told = QJsonDocument::fromJson(text.toUtf8()).object();
        const std::vector<ServedSpecimen> served = ReadServedSpecimens(simLog, logAt, &logAt);
        ASSERT_FALSE(served.empty());
        const ServedSpecimen& bar = served.back();
        const double top = bar.LargestLoad() - LoadZeroKN(home);
        EXPECT_EQ(told.value("results").toString().toStdString(), "成功")
            << text.toStdString() << "; " << LargestSampleGap(bar).toStdString();
        EXPECT_GT(top, 150) << "kN: the bar was not pulled to its break";
        EXPECT_TRUE(RoundsTo(told.value("Fm").toString(), top, 0.01))
            << told.value("Fm").toString().toStdString() << " told for " << top << " served";
        servedRise.push_back(ServedRiseSeconds(bar, LoadZeroKN(home)));

        // The piston back down for the next bar: the position falls and then stands.
        rec.SetInt(remote::Command, remote::CylinderReturn);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rec.Int(remote::Command) == 0; }, 10000)) << "return not taken";
        const float stretched = rec.Float(remote::Position);
        float was = stretched;
        QElapsedTimer standing;
        standing.start();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const float p = rec.Float(remote::Position);
                if (std::fabs(p - was) > 0.01f) {
                    was = p;
                    standing.restart();
                }
                return p < stretched - 1 && standing.elapsed() > 300;
            },
            60000))
            << "the piston did not return";
    }
    std::printf("%d bars in %.1f s\n", kBars, lot.elapsed() / 1000.0);
    const std::vector<StoredRun> runs = StoredRuns(index, seriesID);
    ASSERT_EQ(runs.size(), size_t(kBars));
    // The program's curve keeps the machine's time: from 50 kN to the top of the bar
    // (some 45 s of the machine's, 2 s of the computer's) it holds what the simulator
    // served, give or take a reply at either end (2 s of the machine's each).
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].status, 2) << "bar " << runs[i].no;
        const double stored = StoredRiseSeconds(group, runs[i].id);
        EXPECT_NEAR(stored, servedRise[size_t(runs[i].no - 1)], 3 * kScale * 0.1)
            << "bar " << runs[i].no << ": the curve's time against the machine's";
    }
}

} // namespace
