// Speed of the record tools (goals on a 2-core machine): the Excel export of a group of
// 10 specimens with 10,000 points each under 2 s; the import of 500 groups from
// another installation under 30 s.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "main/core/startup_settings.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/records/excel_export.h"
#include "main/records/import_data.h"
#include "main/records/stored_groups.h"
#include "platform/db.h"
#include "support/starter_home.h"

namespace {

const QString kDir = QStringLiteral("钢筋原材试验");

void BM_ExportTenSpecimensOf10000Points(benchmark::State& state)
{
    QTemporaryDir home;
    CopyTree(StarterInstallation(), home.path());
    FillPathInfo(home.path());
    StoredGroup g{"BIG", "", 0, 0, true, {}};
    for (int n = 1; n <= 10; ++n)
        g.specimens.push_back({n, 1, 0, 10000, ""});
    const QString id = StoreGroup(PathInfo.sExpPath, kDir, g);
    const QString templ = PathInfo.sBinPath + "templet/module.xlsx";
    const QString out = home.path() + "/big.xlsx";
    for (auto _ : state) {
        XlsxCells cells;
        const QString error = BuildGroupSheet(GroupDbPath(kDir, id), ExpsListPath(kDir), id, true, cells);
        const QString written = error.isEmpty() ? WriteFilledXlsx(templ, cells, out) : error;
        if (!written.isEmpty())
            state.SkipWithError(written.toUtf8().constData());
    }
    state.counters["MB"] = double(QFile(out).size()) / 1e6;
    plat::CloseAllDatabases();
}
BENCHMARK(BM_ExportTenSpecimensOf10000Points)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Import500Groups(benchmark::State& state)
{
    QTemporaryDir source, target;
    CopyTree(StarterInstallation(), source.path());
    CopyTree(StarterInstallation(), target.path());
    for (int i = 0; i < 500; ++i)
        StoreGroup(source.path() + "/Experiments/", kDir,
                   {QString("S-%1").arg(i), "", 0, 0, true, {{1, 1, 0, 20, ""}, {2, 1, 0, 20, ""}, {3, 1, 0, 20, ""}}});
    plat::CloseAllDatabases();
    const QString index = target.path() + "/Experiments/" + kDir + "/ExpParam/ExpsList.mdb";
    const QString empty = target.path() + "/empty-index.mdb";
    QFile::copy(index, empty);
    FillPathInfo(target.path());
    ImportFeedback fb;
    fb.log = [](const QString&) {};
    fb.advance = [](int) {};
    fb.stopRequested = [] { return false; };
    for (auto _ : state) {
        state.PauseTiming();
        plat::CloseAllDatabases();
        QFile::remove(index);
        QFile::copy(empty, index);
        QDir(target.path() + "/Experiments/" + kDir + "/ExpData").removeRecursively();
        state.ResumeTiming();
        ImportTestType(source.path(), kDir, kDir, fb, 95);
    }
    plat::CloseAllDatabases();
    const int imported = QDir(target.path() + "/Experiments/" + kDir + "/ExpData").entryList({"*.mdb"}, QDir::Files).size();
    state.counters["groups"] = imported;
    if (imported != 500)
        state.SkipWithError("not every group was imported");
}
BENCHMARK(BM_Import500Groups)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
