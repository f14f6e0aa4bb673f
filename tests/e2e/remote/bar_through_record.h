// The real program, a renamed copy in a process of its own, driven through the
// remote-control record against xovsim: a group of rebars (or concrete cubes) made
// on a fresh installation, the simulator and the program started on it, and the
// first specimen started with the caller's steps and cross-section. What the other
// program is told is read from the record, what was served from the simulator's log.
#pragma once

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <csignal>
#include <functional>
#include <vector>

#include "e2e/served_samples.h"
#include "e2e/steel_bench.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/run/remote_record.h"
#include "platform/codec.h"
#include "platform/ini.h"
#include "platform/shm.h"

namespace bar_e2e {

inline const QString kCubeType = QStringLiteral("D6CE2BF7-1530-4852-B265-66D4A09C7BA4"); // 普通混凝土抗压
inline constexpr double kBarArea = 314.16; // a 20 mm bar, mm²

struct Step {
    int mode;    // 1 force (kN/s), 2 displacement (mm/min)
    float rate;
};

// A 20 mm bar at 10 kN/s to its yield, then 60 and 120 mm/min.
inline const std::vector<Step> kBarSteps = {{1, 10}, {2, 60}, {2, 120}};

class BarThroughRecord : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            ::kill(pid_t(program.processId()), SIGCONT);
            program.kill();
            program.waitForFinished(10000);
        }
        shm.close();
    }

    // A group of `count` specimens of the rebar type (or of the concrete cube type),
    // the simulator on it at `scale` holding `specimen` (`simArgs` besides, a fault
    // from the start say), and the program started in remote-control mode with the
    // steps and the cross-section the caller presets, its link polling every `tickMs`
    // ms over `wire` (TCP, or the simulator's pseudo-terminal at 9600 baud). The first
    // specimen is started.
    void Launch(bool cube, const QString& specimen, double scale, const std::vector<Step>& steps, float area,
                int tickMs = kTestLinkTickMs, SteelBench::Wire wire = SteelBench::Wire::Tcp, int count = 1,
                const QStringList& simArgs = {})
    {
        ASSERT_NO_FATAL_FAILURE(LaunchProgram(cube, specimen, scale, tickMs, wire, count, simArgs));
        ASSERT_NO_FATAL_FAILURE(StartFirst(steps, area));
    }

    // The same up to the program's start: nothing is started yet. `beforeProgram`
    // runs once the simulator has read the installation, before the program does.
    void LaunchProgram(bool cube, const QString& specimen, double scale, int tickMs = kTestLinkTickMs,
                       SteelBench::Wire wire = SteelBench::Wire::Tcp, int count = 1, const QStringList& simArgs = {},
                       const std::function<void()>& beforeProgram = {})
    {
        QString error;
        ASSERT_TRUE(bench.Start(SteelBench::Mode::RemoteControl, error)) << error.toStdString();
        if (cube)
            ASSERT_TRUE(bench.NewGroup(kCubeType, QStringLiteral("K-1"), count, error)) << error.toStdString();
        else
            ASSERT_TRUE(bench.NewRebarGroup(QStringLiteral("K-1"), count, error)) << error.toStdString();
        index = TypeDb.ExpsList;
        group = TypeDb.Series;
        seriesID = CurSeries.SeriesID;
        home = bench.Home();
        // The installation stays; the program of this process leaves it to the copy.
        bench.Stop();

        const bool serial = wire == SteelBench::Wire::Serial;
        const QString tty = home + QStringLiteral("/holes-sim-tty");
        ASSERT_TRUE(sim.Start(QStringList{serial ? "--pty" : "--tcp", serial ? tty : QStringLiteral("127.0.0.1:0"),
                                          "--home", home, "--specimen", specimen, "--time-scale",
                                          QString::number(scale), "--log", SimLog()}
                              + simArgs))
            << sim.errorText().toStdString();
        if (serial)
            PointLinkAtSerial(home, tty);
        else
            PointLinkAt(home, sim.TcpPort());
        ASSERT_TRUE(plat::IniFile(home + QStringLiteral("/SystemSet/setup.ini"))
                        .writeString(QStringLiteral("LinkSet"), QStringLiteral("ms"), QString::number(tickMs)));
        if (beforeProgram)
            beforeProgram();
        ASSERT_TRUE(StartProgramCopy(program, home, QStringLiteral("KalmoraHolesE2e")));
    }

    // The first specimen started through the record with these steps and cross-section.
    void StartFirst(const std::vector<Step>& steps, float area)
    {
        std::vector<RemoteStep> presets;
        for (const Step& s : steps)
            presets.push_back({s.mode, s.rate});
        ASSERT_EQ(StartThroughRecord(shm, presets, area), "");
    }

    QString SimLog() const { return home + QStringLiteral("/holes-sim.log"); }

    // The next specimen of the group started through the record, its presets kept.
    void StartNext()
    {
        RemoteRecord rec(shm.data());
        rec.SetResultBytes(QByteArray());
        rec.SetInt(remote::Command, remote::Start);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rec.Int(remote::Command) == 0; }, 10000)) << "start not taken";
    }

    QString Status() { return sim.Command(QStringLiteral("status")); }

    // Until the machine's load reaches `kN`, polled closely.
    bool LoadReaches(double kN, int ms = 120000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (SimLoadKN(Status()) >= kN)
                return true;
            QThread::msleep(5);
        }
        return false;
    }

    QJsonObject Told()
    {
        return QJsonDocument::fromJson(plat::DecodeGbk(RemoteRecord(shm.data()).ResultBytes()).toUtf8()).object();
    }

    // The bar was told 成功 and stored finished with its results, each what the
    // simulator served rounded by the standard (strengths to 5 MPa, the maximum force
    // to 0.01 kN); `bars` of the group have run, each finished.
    void ExpectToldWhatWasServed(int bars = 1)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Told().contains(QStringLiteral("results")); }, 120000))
            << Status().toStdString();
        const QJsonObject told = Told();
        SCOPED_TRACE(QJsonDocument(told).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_EQ(told.value("results").toString().toStdString(), "成功");
        const ServedYield y = ServedTensileMarks(Served(), 0, 1);
        ASSERT_TRUE(y.found) << "no yield in what the bar was served";
        const double band = kServedLoadNoise * 1000 / kBarArea;
        EXPECT_TRUE(RoundsTo(told.value("ReH").toString(), y.upper * 1000 / kBarArea, 5, band)) << "served " << y.upper;
        EXPECT_TRUE(LowerYieldRoundsTo(told.value("ReL").toString(), y, 1000 / kBarArea, 5, band)) << "served " << y.lower;
        EXPECT_TRUE(RoundsTo(told.value("Rm").toString(), y.top * 1000 / kBarArea, 5, band)) << "served " << y.top;
        EXPECT_TRUE(RoundsTo(told.value("Fm").toString(), y.top, 0.01, kServedLoadNoise)) << "served " << y.top;
        EXPECT_TRUE(RoundsTo(told.value("FeH").toString(), y.upper, 0.01, kServedLoadNoise)) << "served " << y.upper;
        QStringList finished;
        for (int n = 1; n <= bars; ++n)
            finished << QStringLiteral("%1:2").arg(n);
        for (const QString& db : {index, group})
            EXPECT_EQ(StoredRunMarks(db, seriesID), finished.join(QLatin1Char(' ')).toStdString()) << db.toStdString();
    }

    // What the simulator served the bar, from its frame log.
    ServedSpecimen Served() const
    {
        const std::vector<ServedSpecimen> all = ReadServedSpecimens(SimLog());
        return all.empty() ? ServedSpecimen{} : all.back();
    }

    SteelBench bench;
    QString home, index, group, seriesID;
    SimProcess sim;
    QProcess program;
    plat::SharedMemory shm;
};

} // namespace bar_e2e
