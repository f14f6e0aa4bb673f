// Curve points: how fast InsertDataPoint stores them (goal: at least 20,000 points
// per second) and how fast a curve of 100,000 points reads back (goal: at most
// 100 ms), on a group database of a fresh installation in a temporary folder.
//
// Then the store against raw sqlite3 (the same file, pragmas, statement and
// transactions, bound and stepped in C), five rounds each, alternating: batched
// points (goal: at least 0.8 of raw) and single points in transactions of their own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "tools/admin/installation.h"
#include "main/core/datapoints.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "platform/db.h"
#include "bench/anchor_bench.h"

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

// ---------------------------------------------------------------- against raw sqlite3

constexpr int kBatch = 1000;     // points per DataPointBatch
constexpr int kCommitEvery = 500; // the writer's transaction inside a batch
constexpr int kBatchedPoints = 200000;
constexpr int kSinglePoints = 2000;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double ProductPointsPerSecond(bool batched)
{
    static int round = 0;
    TypeDb.Series = NewGroupDb(QStringLiteral("product%1").arg(++round));
    InsertDataPoint(kRun, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); // the statement prepared
    const auto t0 = std::chrono::steady_clock::now();
    if (batched) {
        for (int n = 0; n < kBatchedPoints; n += kBatch) {
            DataPointBatch batch;
            Write(kBatch, n);
            batch.Commit();
        }
    } else {
        Write(kSinglePoints);
    }
    const double s = Seconds(t0);
    CloseDataPointWriter();
    plat::CloseAllDatabases();
    return (batched ? kBatchedPoints : kSinglePoints) / s;
}

// The same points through the C interface: one prepared insert, bound and stepped,
// transactions where the writer has them.
double RawPointsPerSecond(bool batched)
{
    static int round = 0;
    const QByteArray path = QFile::encodeName(NewGroupDb(QStringLiteral("raw%1").arg(++round)));
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=OFF",
                               "PRAGMA busy_timeout=5000"})
        sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into DataList(SampleID, DataNo, TickCount, PosiValue, LoadValue, ExtnValue, ExpdValue, "
                       "ExpdValue1, ExpdValue2, PressValue, PressValue1, PressValue2) "
                       "values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    const QByteArray id = kRun.toUtf8();
    auto insert = [&](int i) {
        sqlite3_bind_text(st, 1, id.constData(), int(id.size()), SQLITE_STATIC);
        sqlite3_bind_int(st, 2, i);
        const float v[10] = {i * 0.1f, i * 0.001f, i * 10.0f, 0.01f * i, 0.02f * i, 0, 0, i * 0.05f, 0, 0};
        for (int k = 0; k < 10; ++k)
            sqlite3_bind_double(st, 3 + k, double(v[k]));
        sqlite3_step(st);
        sqlite3_reset(st);
    };
    const auto t0 = std::chrono::steady_clock::now();
    if (batched) {
        for (int n = 0; n < kBatchedPoints; n += kBatch) {
            for (int i = n; i < n + kBatch; i += kCommitEvery) {
                sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
                for (int k = i; k < i + kCommitEvery; ++k)
                    insert(k);
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            }
        }
    } else {
        for (int i = 0; i < kSinglePoints; ++i)
            insert(i);
    }
    const double s = Seconds(t0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return (batched ? kBatchedPoints : kSinglePoints) / s;
}

void CompareWithRaw(bool loaded)
{
    std::unique_ptr<bench::CpuLoad> load;
    if (loaded)
        load = std::make_unique<bench::CpuLoad>();
    const std::string when = loaded ? ", loaded" : ", quiet";
    bench::Print("batched points" + when, "points/s",
                 bench::Alternate(5, [] { return ProductPointsPerSecond(true); }, [] { return RawPointsPerSecond(true); }),
                 ">= 0.8");
    bench::Print("single points" + when, "points/s",
                 bench::Alternate(5, [] { return ProductPointsPerSecond(false); }, [] { return RawPointsPerSecond(false); }),
                 "as near 1 as the commits allow");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    plat::CloseAllDatabases();
    CompareWithRaw(false);
    CompareWithRaw(true);
    plat::CloseAllDatabases();
    delete Home();
    return 0;
}
