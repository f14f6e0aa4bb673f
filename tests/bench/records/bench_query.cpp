// The query page: a filter over 10,000 stored groups until the first page of the list
// is drawn (goal: 300 ms), and the selection of a specimen with a 100,000-point curve
// until the chart in front is drawn (goal: 200 ms), on a 2-core machine.
#include <benchmark/benchmark.h>

#include <array>
#include <QApplication>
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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
