// Filling a report for 1,000 specimens of ten fields each, and reading and writing
// a template of 5,000 lines, on a fresh installation in a temporary folder.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "main/core/admin/installation.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "report/database.h"
#include "report/fill.h"
#include "report/template_file.h"

using namespace rpt;

namespace {

const QString kType = QStringLiteral("钢筋原材试验");
constexpr int kSpecimens = 1000;
constexpr int kFields = 10;

void Exec(QSqlDatabase& db, const QString& sql, const QVariantList& binds = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : binds)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("bench setup failed: %s", qPrintable(sql));
}

// An installation with one group of 1,000 specimens and a template whose second
// row holds ten result labels.
QString Home()
{
    static QTemporaryDir* dir = [] {
        auto* d = new QTemporaryDir;
        const QString root = d->path();
        CreateInstallation(root);
        const QString type = root + "/Experiments/" + kType;
        const QString group = type + "/ExpData/G1.mdb";
        QFile::copy(type + "/ExpParam/ExpResult.mdb", group);
        {
            QSqlDatabase g = plat::OpenDatabase(group);
            g.transaction();
            Exec(g, "insert into SeriesInfo(seriesID, seriesName, Shape) values('G1', 'G-001', '圆形')");
            for (int s = 1; s <= kSpecimens; ++s)
                for (int f = 0; f < kFields; ++f)
                    Exec(g, "insert into sampleParam(sampleID, ParamType, ParamName, ParamValue, Shape) "
                            "values(?, '结果参数', ?, ?, '无关')",
                         {QStringLiteral("S%1").arg(s), QStringLiteral("P%1").arg(f), QString::number(s * 0.5 + f)});
            g.commit();
            QSqlDatabase t = plat::OpenDatabase(type + "/ExpParam/ExpParam.mdb");
            for (int f = 0; f < kFields; ++f)
                Exec(t, "insert into Exp_Std_Params(ParamType, ParamName) values('结果参数', ?)",
                     {QStringLiteral("P%1").arg(f)});
            QSqlDatabase x = plat::OpenDatabase(root + "/Bin/database/PrintList.mdb");
            x.transaction();
            for (int s = 1; s <= kSpecimens; ++s)
                Exec(x, "insert into PrintList(sampleID, sampleNo) values(?, ?)", {QStringLiteral("S%1").arg(s), s});
            x.commit();
        }
        plat::CloseAllDatabases();

        ReportModel m;
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= kFields; ++c) {
                Fcell cell;
                cell.gid = 1;
                cell.cid = makeCid(c, r);
                cell.sx = 50 + (c - 1) * 60;
                cell.ex = cell.sx + 60;
                cell.sy = 100 + (r - 1) * 20;
                cell.ey = cell.sy + 20;
                cell.pagename = "pg_1";
                m.putCell(cell, 1);
                m.putCell(cell, 0);
                if (r == 2) {
                    FCharProp p;
                    p.name = dataLabelKey(1, cell.cid);
                    p.caption = QStringLiteral("@P%1").arg(c - 1);
                    m.lb_datas.put(p.name, charPropToStr(p));
                }
            }
        const FGrid g{1, 50, 100, 50 + kFields * 60, 140, kFields, 2, kFields * 2, "pg_1"};
        m.putGrid(g, 1);
        m.putGrid(g, 0);
        writeTemplate(m, root + "/Bin/templet/bench.tsr");
        plat::IniFile ini(root + "/Bin/setup.ini");
        ini.writeString("report", "ExpPath", root + "/");
        ini.writeString("report", "ExpPathName", kType);
        ini.writeString("report", "SeriesID", "G1");
        ini.writeString("report", "ShowType", "2");
        ini.writeString("report", "LastModule", "bench.tsr");
        return d;
    }();
    return dir->path();
}

void BM_FillThousandSpecimens(benchmark::State& state)
{
    const StartupState start = DataModuleCreate(Home() + "/Bin");
    for (auto _ : state) {
        ReportModel m;
        const FillOutcome out = FillForPreview(m, start);
        if (out.statusCode != 0 || m.prt_lb_datas.size() < kSpecimens * kFields)
            state.SkipWithError("fill failed");
        benchmark::DoNotOptimize(m.prt_lb_datas.size());
    }
    CloseAllReadOnly();
}
BENCHMARK(BM_FillThousandSpecimens)->Unit(benchmark::kMillisecond);

void BM_TemplateOf5000LinesReadAndWritten(benchmark::State& state)
{
    ReportModel m;
    m.pagesizelist.clear();
    for (int i = 0; i < 2500; ++i) {
        Fcell c;
        c.gid = 1 + i / 100;
        c.cid = makeCid(1 + i % 10, 1 + (i % 100) / 10);
        c.ex = c.ey = 20;
        c.pagename = "pg_1";
        m.putCell(c, 1);
        m.putCell(c, 0);
    }
    const QString path = Home() + "/Bin/templet/big.tsr";
    for (auto _ : state) {
        writeTemplate(m, path);
        ReportModel back;
        readfile(back, path);
        if (back.cellslist.size() != m.cellslist.size())
            state.SkipWithError("round trip failed");
    }
}
BENCHMARK(BM_TemplateOf5000LinesReadAndWritten)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
