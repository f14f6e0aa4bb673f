// Speed of the VLQP queue (goals on a 2-core machine): the export of one tensile
// specimen with a 10,000-point curve (curve text, picture, row) at most 100 ms; 1,000
// rows appended to the queue table at most 5 s. Each prints its median and the goal.
#include <benchmark/benchmark.h>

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
#include "main/platforms/upload_settings.h"
#include "main/platforms/ui/exporters_vlqp.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "platform/system.h"
#include "support/starter_home.h"

namespace {

// A starter installation set to platform 1 with a rebar group of `count` specimens,
// each with its results and a curve of `points` points; the specimens' IDs.
struct Installation {
    QTemporaryDir home;
    QStringList ids;
    TDM_xov dm;

    Installation(int count, int points)
    {
        CopyTree(StarterInstallation(), home.path());
        qputenv("KALMORA_HOME", home.path().toUtf8());
        ResetProgramState();
        FillPathInfo(home.path());
        DM_xov = &dm;
        QDir().mkpath(home.path() + "/shangchuan");
        plat::IniFile pz(PzSetIniPath());
        pz.writeString("SC_Param", "upload", "1");
        pz.writeInteger("SC_Flag", "ULServer", 1);
        pz.writeString("SC_Param", "ClientID", "LAB-1");
        LoadUploadSettings();
        CurUser.UserName = "tester";
        CurExpType.ExpID = QString::fromLatin1(kRebarID);
        OpenExpType();
        CurSeries.SeriesID = plat::NewGuid();
        CurSeries.SeriesName = "BENCH-1";
        CurSeries.SampleCount = count;
        const QString db = CurGroupDbPath();
        QFile::copy(TypeParamFolder(CurExpType.DirName) + "ExpResult.mdb", db);
        TypeDb.Series = db;
        RunSql(db, "insert into SeriesParam (SeriesID, pName, pValue) values (?, '牌号', 'HRB400')", {CurSeries.SeriesID});
        QSqlDatabase sql = OpenDb(db);
        DbTransaction tx(sql);
        QSqlQuery point(sql), param(sql);
        point.prepare("insert into DataList (SampleID, DataNo, TickCount, LoadValue, PosiValue, ExtnValue) "
                      "values (?, ?, ?, ?, ?, 0)");
        param.prepare("insert into sampleParam (sampleID, ParamType, ParamName, ParamValue) values (?, '基本参数', ?, ?)");
        for (int n = 1; n <= count; ++n) {
            const QString id = plat::NewGuid();
            ids << id;
            RunSql(sql, "insert into sampleInfo (SeriesID, SampleID, SampleNo) values (?, ?, ?)",
                   {CurSeries.SeriesID, id, n});
            for (const char* name : {"直径", "原始横截面积", "原始标距", "下屈服力", "下屈服强度", "最大力", "抗拉强度"}) {
                param.addBindValue(id);
                param.addBindValue(QString::fromUtf8(name));
                param.addBindValue(QStringLiteral("123.45"));
                param.exec();
            }
            for (int i = 1; i <= points; ++i) {
                point.addBindValue(id);
                point.addBindValue(i);
                point.addBindValue(0.01 * i);
                point.addBindValue(175000.0 * i / points);
                point.addBindValue(0.005 * i);
                point.exec();
            }
        }
        tx.Commit();
    }
    ~Installation()
    {
        plat::CloseAllDatabases();
        DM_xov = nullptr;
    }
};

void Export(const QString& id, int n)
{
    CurSeries.SampleID = id;
    CurSeries.SampleIndex = n;
    UploadS1Tensile();
}

void BM_ExportOneSpecimenOf10000Points(benchmark::State& state)
{
    Installation inst(1, 10000);
    std::vector<double> ms;
    for (auto _ : state) {
        const qint64 t0 = plat::TickMs();
        Export(inst.ids[0], 1);
        ms.push_back(double(plat::TickMs() - t0));
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["goal_ms"] = 100;
}
BENCHMARK(BM_ExportOneSpecimenOf10000Points)->Unit(benchmark::kMillisecond)->Iterations(15);

// 1,000 specimens of a few points each, one row each, into a queue that grows by them.
void BM_Append1000QueueRows(benchmark::State& state)
{
    Installation inst(1000, 20);
    for (auto _ : state) {
        for (int n = 1; n <= 1000; ++n)
            Export(inst.ids[n - 1], n);
    }
    state.counters["goal_s"] = 5;
}
BENCHMARK(BM_Append1000QueueRows)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
