// Curve points: how fast InsertDataPoint stores them (goal: at least 20,000 points
// per second) and how fast a curve of 100,000 points reads back (goal: at most
// 100 ms), on a group database of a fresh installation in a temporary folder.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "main/core/admin/installation.h"
#include "main/core/datapoints.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "platform/db.h"

namespace {

QTemporaryDir* Home()
{
    static QTemporaryDir* dir = [] {
        auto* d = new QTemporaryDir;
        CreateInstallation(d->path());
        return d;
    }();
    return dir;
}

// A new empty group database.
QString NewGroupDb(const QString& name)
{
    const QString type = Home()->path() + "/Experiments/钢筋原材试验/";
    const QString db = type + "ExpData/" + name + ".mdb";
    QFile::remove(db);
    QFile::copy(type + "ExpParam/ExpResult.mdb", db);
    return db;
}

const QString kRun = QStringLiteral("AA0A87CA-AB7E-459A-BB50-53EA32DB8459");

void Write(int count, int from = 0)
{
    for (int i = from; i < from + count; ++i)
        InsertDataPoint(kRun, i, i * 0.1f, i * 0.001f, i * 10.0f, 0.01f * i, 0.02f * i, 0, 0, i * 0.05f, 0, 0);
}

// Points written during a run, in batches (the stage routines' bulk form).
void BM_InsertDataPointBatched(benchmark::State& state)
{
    TypeDb.Series = NewGroupDb("batched");
    int n = 0;
    for (auto _ : state) {
        DataPointBatch batch;
        Write(1000, n);
        batch.Commit();
        n += 1000;
    }
    state.SetItemsProcessed(n);
    CloseDataPointWriter();
    plat::CloseAllDatabases();
}
BENCHMARK(BM_InsertDataPointBatched)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Points written one by one, each its own transaction (one point per sample).
void BM_InsertDataPointSingle(benchmark::State& state)
{
    TypeDb.Series = NewGroupDb("single");
    int n = 0;
    for (auto _ : state) {
        Write(1, n);
        ++n;
    }
    state.SetItemsProcessed(n);
    CloseDataPointWriter();
    plat::CloseAllDatabases();
}
BENCHMARK(BM_InsertDataPointSingle)->MinTime(1.0);

// A curve of 100,000 points read back.
void BM_ReadCurve100k(benchmark::State& state)
{
    const QString db = NewGroupDb("read");
    TypeDb.Series = db;
    {
        DataPointBatch batch;
        Write(100000);
        batch.Commit();
    }
    // another run in the same file, so the read has to pick its rows
    {
        DataPointBatch batch;
        for (int i = 0; i < 20000; ++i)
            InsertDataPoint("OTHER", i, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        batch.Commit();
    }
    CloseDataPointWriter();
    if (state.range(0))
        plat::CloseAllDatabases(); // the write-ahead log folded back into the file
    size_t points = 0;
    for (auto _ : state) {
        const auto curve = LoadDataPoints(db, kRun);
        points = curve.size();
        benchmark::DoNotOptimize(curve.data());
    }
    state.counters["points"] = static_cast<double>(points);
    plat::CloseAllDatabases();
}
BENCHMARK(BM_ReadCurve100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    plat::CloseAllDatabases();
    delete Home();
    return 0;
}
