// The query page: a filter over 10,000 stored groups until the first page of the list
// is drawn (goal: 300 ms), the selection of a specimen with a 100,000-point curve
// until the chart in front is drawn (goal: 200 ms), on a 2-core machine, and the curve
// read of that selection against a raw read of the same rows (goal: at most 1.2 times).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include <sqlite3.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include "main/core/datapoints.h"
#include "main/core/dm_xov.h"
#include "main/core/exptype.h"
#include "main/core/series.h"
#include "main/core/startup_settings.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/records/query_page.h"
#include "main/records/ui/curve_chart.h"
#include "main/records/ui/query_page_view.h"
#include "main/results/tensile_engine.h"
#include "main/testtypes/install.h"
#include "main/testtypes/new_group.h"
#include "platform/db.h"
#include "platform/system.h"
#include "support/starter_home.h"
#include "tests/bench/widgets_bench_main.h"

namespace {

constexpr int kGroups = 10000;
constexpr int kPoints = 100000;

struct Installation {
    QTemporaryDir dir;
    TDM_xov dm;
    QString bigSeries;

    Installation()
    {
        CopyTree(StarterInstallation(), dir.path());
        qputenv("KALMORA_HOME", dir.path().toUtf8());
        ResetProgramState();
        FillPathInfo(dir.path());
        DM_xov = &dm;
        CurUser.UserName = QStringLiteral("bench");
        CurUser.Power = 10;
        InstallTestTypeServices();
        CurExpType.ExpID = QString::fromLatin1(kRebarID);
        OpenExpType();
        // One real group with a long curve.
        NewGroupHost none;
        NewGroupForm f = InitNewGroupForm();
        f.series = QStringLiteral("BIG-1");
        f.count = QStringLiteral("1");
        CreateTestGroup(f, none);
        bigSeries = CurSeries.SeriesID;
        CurSeries.SampleID = plat::NewGuid();
        CurSeries.SampleIndex = 1;
        CreateSampleParams();
        {
            DataPointBatch batch;
            for (int i = 0; i < kPoints; ++i) {
                const double e = 12.0 * i / kPoints;
                const double s = e < 0.2 ? 2000 * e : 400 + 10 * e;
                InsertDataPoint(CurSeries.SampleID, i, Single(0.01 * i), Single(e), Single(s * 314), 0, Single(e), 0, 0,
                                Single(s), 0, 0);
            }
            batch.Commit();
        }
        for (const QString& db : {TypeDb.ExpsList, TypeDb.Series})
            RunSql(db, QStringLiteral("update SampleInfo set SaveTotal = 1, status = 2 where SampleID = ?"),
                   {CurSeries.SampleID});
        // A finished tensile specimen: its modulus line, so the stress chart carries
        // the auxiliary lines as well.
        RunSql(TypeDb.Series,
               QStringLiteral("update sampleParam set ParamValue = '200000' where sampleID = ? and "
                              "ParamType = '基本参数' and ParamName = '弹性模量'"),
               {CurSeries.SampleID});
        SaveModulusEndpoints(CurSeries.SampleID, {0.1, 200});
        // The index of 10,000 groups.
        QSqlDatabase db = OpenDb(TypeDb.ExpsList);
        DbTransaction tx(db);
        for (int i = 0; i < kGroups; ++i)
            RunSql(db,
                   QStringLiteral("insert into SeriesInfo(seriesID, seriesName, Username, expdate, SampleTotal, Shape, "
                                  "SaveTotal) values(?, ?, 'bench', ?, 3, '圆形', 1)"),
                   {plat::NewGuid(), QStringLiteral("G-%1").arg(i, 5, 10, QLatin1Char('0')),
                    QStringLiteral("2026-01-01 08:00:%1").arg(i % 60, 2, 10, QLatin1Char('0'))});
        tx.Commit();
    }
};

Installation& Home()
{
    static Installation h;
    return h;
}

void BM_FilterTenThousandGroups(benchmark::State& state)
{
    Home();
    QTableView view;
    auto* model = new QueryListModel(&view);
    view.setModel(model);
    view.resize(400, 600);
    view.show();
    QueryFilterInput f;
    f.kind = QueryByNumber;
    f.text = QStringLiteral("G-");
    for (auto _ : state) {
        const int n = Query().ListFiltered(f);
        model->Reset();
        view.grab(); // the first page drawn
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_FilterTenThousandGroups)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SelectSpecimenWithLongCurve(benchmark::State& state)
{
    Installation& h = Home();
    std::array<CurveChart, 4> charts;
    for (CurveChart& c : charts)
        c.resize(800, 500);
    QueryFilterInput f;
    f.text = QStringLiteral("BIG-1");
    for (auto _ : state) {
        Query().ListFiltered(f);
        Query().ToggleFold(0);
        CurSeries.SeriesID = h.bigSeries;
        Query().Select(1);
        // The chart in front, the stress chart with its lines; the others are drawn
        // when shown.
        for (size_t i = size_t(StressStrainChartIdx - 1); i < size_t(StressStrainChartIdx); ++i) {
            charts[i].Restart();
            charts[i].ShowChart(Query().charts[i]);
            charts[i].replot();
            benchmark::DoNotOptimize(charts[i].ShownPoints());
        }
    }
    // 2 when the modulus line was drawn with the curve.
    state.counters["modulus_line_points"] = double(Query().charts[size_t(StressStrainChartIdx - 1)].auxX.size());
}
BENCHMARK(BM_SelectSpecimenWithLongCurve)->Unit(benchmark::kMillisecond)->Iterations(5);

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The raw anchor of the curve read: the same rows of the same file through the
// database library, into the same point records.
size_t RawCurveRead(const QString& file, const QString& sampleID)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "select DataNo, TickCount, PosiValue, LoadValue, ExtnValue, ExpdValue, ExpdValue1, ExpdValue2, "
                       "PressValue, PressValue1, PressValue2 from DataList where SampleID = ? order by DataNo",
                       -1, &st, nullptr);
    const QByteArray id = sampleID.toUtf8();
    sqlite3_bind_text(st, 1, id.constData(), int(id.size()), SQLITE_STATIC);
    std::vector<DataPoint> points;
    points.reserve(size_t(kPoints));
    while (sqlite3_step(st) == SQLITE_ROW) {
        DataPoint p;
        p.DataNo = sqlite3_column_int(st, 0);
        Single* f[] = {&p.TickCount, &p.PosiValue, &p.LoadValue, &p.ExtnValue, &p.ExpdValue, &p.ExpdValue1,
                       &p.ExpdValue2, &p.PressValue, &p.PressValue1, &p.PressValue2};
        for (int i = 0; i < 10; ++i)
            *f[i] = Single(sqlite3_column_double(st, i + 1));
        points.push_back(p);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return points.size();
}

// The 100,000-point curve read when the specimen is selected on the query page (its
// rows, marks and the four charts' points), against the raw read of the same rows:
// five rounds alternating, medians compared (goal: at most 1.2 times the raw read).
void BM_CurveReadAgainstRaw(benchmark::State& state)
{
    Installation& h = Home();
    QueryFilterInput f;
    f.text = QStringLiteral("BIG-1");
    Query().ListFiltered(f);
    Query().ToggleFold(0);
    CurSeries.SeriesID = h.bigSeries;
    const QString file = GroupDbPath(CurExpType.DirName, h.bigSeries);
    std::vector<double> product, raw;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            QElapsedTimer t;
            t.start();
            Query().Select(1);
            product.push_back(t.nsecsElapsed() / 1e6);
            if (Query().charts[0].x.size() != size_t(kPoints))
                state.SkipWithError("the curve was not read whole");
            t.restart();
            if (RawCurveRead(file, SltSeries.sampleID) != size_t(kPoints))
                state.SkipWithError("the raw read did not find the curve");
            raw.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    const double pm = Median(product), rm = Median(raw);
    state.counters["product_ms"] = pm;
    state.counters["anchor_ms"] = rm;
    state.counters["ratio"] = rm > 0 ? pm / rm : 0;
    std::printf("query page curve read of %d points: product %.1f ms, anchor (raw sqlite3) %.1f ms, ratio %.2f "
                "(goal <= 1.2)\n",
                kPoints, pm, rm, rm > 0 ? pm / rm : 0.0);
}
BENCHMARK(BM_CurveReadAgainstRaw)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
