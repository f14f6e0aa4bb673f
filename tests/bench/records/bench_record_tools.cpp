// Speed of the record tools (goals on a 2-core machine): the Excel export of a group of
// 10 specimens with 10,000 points each under 2 s; the import of 500 groups from
// another installation at most 3 times the same steps in Python's sqlite3.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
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

// Times two record tools on temporary copies of the starter installation, filled through
// StoreGroup. The export benchmark builds the cells of one large group and writes them into the
// workbook template in each iteration. The import benchmark lets ImportTestType and a Python
// script import the same source in turn, puts the target back to its starting state before each
// run, and compares the medians. Both report a failed step as a benchmark error. Database
// connections are closed before the files under them are copied, replaced or handed to Python.
const QString kDir = QStringLiteral("钢筋原材试验");

void BM_ExportTenSpecimensOf10000Points(benchmark::State& state)
{
    QTemporaryDir home;
    CopyTree(StarterInstallation(), home.path());
    FillPathInfo(home.path());
    StoredGroup g{"BIG", "", 0, 0, true, {}};
    for (int n = 1; n <= 10; ++n)
        g.specimens.push_back({n, 1, 0, 10000, ""});
    // The returned id is what locates the group's own database in the timed loop.
    const QString id = StoreGroup(PathInfo.sExpPath, kDir, g);
    const QString templ = PathInfo.sBinPath + "templet/module.xlsx";
    const QString out = home.path() + "/big.xlsx";
    for (auto _ : state) {
        XlsxCells cells;
        const QString error = BuildGroupSheet(GroupDbPath(kDir, id), ExpsListPath(kDir), id, true, cells);
        // Both steps report failure as a text, with empty meaning success. If the sheet could not
        // be built, nothing is written and the build error is passed on to the check below.
        const QString written = error.isEmpty() ? WriteFilledXlsx(templ, cells, out) : error;
        if (!written.isEmpty())
            state.SkipWithError(written.toUtf8().constData());
    }
    // Every iteration writes to the same path, so this is the size of the last workbook, in
    // millions of bytes.
    state.counters["MB"] = double(QFile(out).size()) / 1e6;
    // The connections are closed while the temporary folder still exists; home removes it on
    // return.
    plat::CloseAllDatabases();
}
BENCHMARK(BM_ExportTenSpecimensOf10000Points)->Unit(benchmark::kMillisecond)->Iterations(3);

// The import's anchor: the same per-group steps in Python's sqlite3 on the same
// files (the group row looked up, its file copied, its index rows inserted, one
// commit per group). Prints the seconds the steps took.
const char* kImportAnchor = R"(
import os, shutil, sqlite3, sys, tempfile, time
src_root, dst_root, d = sys.argv[1:4]
t0 = time.perf_counter()
tmp = tempfile.mkdtemp()
shutil.copyfile(os.path.join(src_root, 'Experiments', d, 'ExpParam', 'ExpsList.mdb'), os.path.join(tmp, 'src.mdb'))
src = sqlite3.connect(os.path.join(tmp, 'src.mdb'))
src.row_factory = sqlite3.Row
dst = sqlite3.connect(os.path.join(dst_root, 'Experiments', d, 'ExpParam', 'ExpsList.mdb'))
src_data = os.path.join(src_root, 'Experiments', d, 'ExpData')
dst_data = os.path.join(dst_root, 'Experiments', d, 'ExpData')
os.makedirs(dst_data, exist_ok=True)
series = ('seriesID', 'seriesName', 'UserName', 'ExpDate', 'Shape', 'ShapeValue', 'Temperature', 'humidity', 'reserve',
          'SampleTotal', 'Status', 'SaveTotal', 'DelTotal')
sample = ('SeriesID', 'SampleID', 'SampleNo', 'UserName', 'ExpDate', 'EndDate', 'shape', 'MaxLoad', 'memo', 'status',
          'SaveTotal', 'DelTotal')
for g in src.execute('select * from SeriesInfo where DelTotal <> 9 order by ExpDate desc').fetchall():
    sid = g['seriesID']
    if dst.execute('select DelTotal from SeriesInfo where seriesID = ?', (sid,)).fetchone():
        continue
    shutil.copyfile(os.path.join(src_data, sid + '.mdb'), os.path.join(dst_data, sid + '.mdb'))
    dst.execute('insert into SeriesInfo(%s) values(%s)' % (','.join(series), ','.join('?' * len(series))),
                [g[c] for c in series])
    last = None
    for s in src.execute('select * from SampleInfo where SeriesID = ? order by cast(SampleNo as integer), SampleNo, '
                         'SaveTotal desc', (sid,)).fetchall():
        if s['SampleNo'] == last:
            continue
        last = s['SampleNo']
        dst.execute('insert into SampleInfo(%s) values(%s)' % (','.join(sample), ','.join('?' * len(sample))),
                    [s[c] for c in sample])
    dst.commit()
dst.close()
src.close()
shutil.rmtree(tmp)
print(time.perf_counter() - t0)
)";

// Sorts its own copy, so the caller's samples keep their order. Five samples give the third
// smallest; an even count gives the upper of the middle two, so 1, 2, 3, 4 yields 3. An empty list
// yields 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Import of 500 groups of three specimens, against the Python anchor: five rounds,
// product and anchor alternating, medians compared (goal: at most 3 times the anchor).
void BM_Import500Groups(benchmark::State& state)
{
    QTemporaryDir source, target;
    CopyTree(StarterInstallation(), source.path());
    CopyTree(StarterInstallation(), target.path());
    for (int i = 0; i < 500; ++i)
        StoreGroup(source.path() + "/Experiments/", kDir,
                   {QString("S-%1").arg(i), "", 0, 0, true, {{1, 1, 0, 20, ""}, {2, 1, 0, 20, ""}, {3, 1, 0, 20, ""}}});
    // The Python script copies only the .mdb files, not a -wal log beside them. SQLite folds such
    // a log into the main file when the last connection closes, so the source must be closed
    // before it is read that way.
    plat::CloseAllDatabases();
    const QString index = target.path() + "/Experiments/" + kDir + "/ExpParam/ExpsList.mdb";
    const QString data = target.path() + "/Experiments/" + kDir + "/ExpData";
    const QString empty = target.path() + "/empty-index.mdb";
    // Taken before the first import, this copy of the target's index is what reset puts back.
    QFile::copy(index, empty);
    FillPathInfo(target.path());
    ImportFeedback fb;
    fb.log = [](const QString&) {};
    fb.advance = [](int) {};
    // Never asks to stop, so that each import can run to its end.
    fb.stopRequested = [] { return false; };
    // Undoes an import. Without it the next run would meet groups that are already listed, and the
    // Python script skips those and would time almost nothing. The index has to be removed first
    // because QFile::copy does not overwrite. Its -wal and -shm files go too, since they belong to
    // the old index and must not be paired with the fresh one.
    auto reset = [&] {
        plat::CloseAllDatabases();
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(index + suffix);
        QFile::copy(empty, index);
        QDir(data).removeRecursively();
        QDir().mkpath(data);
    };
    // Counts one .mdb file per imported group; names ending in -wal or -shm do not match the
    // pattern.
    auto imported = [&] { return int(QDir(data).entryList({"*.mdb"}, QDir::Files).size()); };
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    std::vector<double> product, anchor;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            reset();
            QElapsedTimer t;
            t.start();
            ImportTestType(source.path(), kDir, kDir, fb, 95);
            product.push_back(t.nsecsElapsed() / 1e6);
            // Closed after the time is taken, so this is not charged to the product, and before
            // Python writes to the same files.
            plat::CloseAllDatabases();
            if (imported() != 500)
                state.SkipWithError("not every group was imported");
            reset();
            QProcess p;
            // With -c the script's sys.argv[1:4] are the source root, the target root and the test
            // type folder. The script times itself, so starting the interpreter is not counted.
            p.start(python, {"-c", kImportAnchor, source.path(), target.path(), kDir});
            p.waitForFinished(600000);
            // Empty or non-numeric output converts to 0, which the next check rejects. This also
            // covers a python3 that was not found or did not start.
            const double seconds = p.readAllStandardOutput().trimmed().toDouble();
            if (p.exitCode() != 0 || seconds <= 0 || imported() != 500) {
                state.SkipWithError(("the Python anchor failed: " + p.readAllStandardError()).constData());
                return;
            }
            anchor.push_back(seconds * 1000);
        }
    }
    const double pm = Median(product), am = Median(anchor);
    // The framework's own time includes the resets and both importers, so the comparison is
    // reported through these counters.
    state.counters["product_ms"] = pm;
    state.counters["anchor_ms"] = am;
    state.counters["ratio"] = am > 0 ? pm / am : 0;
    std::printf("import of 500 groups: product %.1f ms, anchor (Python sqlite3) %.1f ms, ratio %.2f (goal <= 3)\n", pm, am,
                am > 0 ? pm / am : 0.0);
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
