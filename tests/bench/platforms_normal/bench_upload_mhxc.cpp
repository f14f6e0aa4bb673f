// The MHXC row of one tensile specimen whose curve has 10,000 points: the row's
// parameters read, the chart drawn, written as a bitmap and a JPEG, the row written
// to the queue (goal: at most 100 ms on a 2-core machine). Every round writes the same
// key again, as a repeated upload does; the picture folder is emptied between rounds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "main/core/dm_xov.h"
#include "main/core/exptype.h"
#include "main/core/startup_settings.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/dispatcher.h"
#include "main/platforms/normal_queue.h"
#include "main/platforms/ui/normal_exporters.h"
#include "main/platforms/upload_settings.h"
#include "main/platforms/upload_tables.h"
#include "main/run/run_values.h"
#include "platform/db.h"
#include "platform/system.h"
#include "support/starter_home.h"
#include "tests/bench/widgets_bench_main.h"

namespace {

// Times UploadMHXC on one request, inside a temporary installation built once before the timed
// loop. The setup fills the process-wide state (current type, series, specimen, upload settings,
// last point time) and stores the specimen's parameters and curve in the group's database before
// CurrentUploadRequest runs. That request is reused by every round, and the queue is read back at
// the end to check the result.
constexpr int kPoints = 10000;

void BM_UploadMHXC10000Points(benchmark::State& state)
{
    QTemporaryDir home;
    CopyTree(StarterInstallation(), home.path());
    qputenv("KALMORA_HOME", home.path().toUtf8());
    ResetProgramState();
    FillPathInfo(home.path());
    TDM_xov dm;
    DM_xov = &dm;
    CurExpType.ExpID = QString::fromLatin1(kRebarID);
    OpenExpType();
    CurSeries.SeriesID = plat::NewGuid();
    CurSeries.SeriesName = QStringLiteral("BENCH-1");
    CurSeries.SampleCount = 3;
    CurSeries.SampleID = plat::NewGuid();
    CurSeries.SampleIndex = 1;
    CurSeries.MaxPosi = 42;
    const QString db = CurGroupDbPath();
    QFile::copy(TypeParamFolder(CurExpType.DirName) + "ExpResult.mdb", db);
    TypeDb.Series = db;
    {
        QSqlDatabase d = OpenDb(db);
        // One transaction spans the parameter rows and the 10,000 point rows, so the inserts are
        // not committed one by one.
        DbTransaction tx(d);
        for (const char* p : {"直径=12", "最大力=62.5", "下屈服力=45.1", "上屈服力=46.0", "抗拉强度=552", "下屈服强度=400"}) {
            // Split at the equals sign: "直径=12" is stored as the name 直径 with the value 12.
            const QString t = QString::fromUtf8(p);
            RunSql(d, "insert into sampleParam (sampleID, ParamName, ParamValue) values (?, ?, ?)",
                   {CurSeries.SampleID, t.section(u'=', 0, 0), t.section(u'=', 1)});
        }
        QSqlQuery q(d);
        q.prepare("insert into DataList (SampleID, DataNo, TickCount, PosiValue, LoadValue, ExtnValue) values (?, ?, ?, ?, ?, 0)");
        for (int i = 0; i < kPoints; ++i) {
            const double t = i * 0.01;
            q.addBindValue(CurSeries.SampleID);
            q.addBindValue(i + 1);
            q.addBindValue(t);
            q.addBindValue(t * 0.4);
            // The load follows a sine with a ripple of 0 to 6 on top. The last point, i = 9999,
            // has t = 99.99, a position of 39.996 and a load of about 62346.
            q.addBindValue(62500 * std::sin(t / 100 * 1.5) + (i % 7));
            q.exec();
        }
        tx.Commit();
    }
    UploadSet.ClientID = QStringLiteral("LAB01");
    UploadSet.SBBH = QStringLiteral("DEV7");
    UploadSet.UploadDbReady = true;
    // Equals the time of the last stored point, 9999 * 0.01 = 99.99.
    RunVals.LastPointTime = float((kPoints - 1) * 0.01);
    UploadRequest request = CurrentUploadRequest();
    for (auto _ : state) {
        UploadMHXC(request);
        // Deleting the pictures is kept out of the measured time.
        state.PauseTiming();
        QDir(UploadFolder() + "JPG").removeRecursively();
        state.ResumeTiming();
    }
    QSqlQuery rows = RunSql(UploadQueueDbPath(), "select count(*), max(OutIndex) from Normal");
    // All rounds upload the same key, so any count other than 1 means that a repeat added a row or
    // that nothing was written.
    if (!rows.next() || rows.value(0).toInt() != 1)
        state.SkipWithError("the row was not written once");
    // dm is a local variable, so the global pointer is cleared before it would dangle.
    DM_xov = nullptr;
    // home deletes its folder on leaving scope, so the connections to files in it are closed
    // first.
    plat::CloseAllDatabases();
}
BENCHMARK(BM_UploadMHXC10000Points)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
