// Filling a report for 1,000 specimens of ten fields each, and reading and writing
// a template of 5,000 lines, on a fresh installation in a temporary folder.
//
// The fill is measured against its anchor: the same 11,000 queries (the group's shape
// and ten values per specimen) through the SQLite C interface, each statement prepared
// once. Before the benchmarks the program prints product, anchor and their ratio
// (medians of rounds taken in turn); the goal is a ratio of at most 1.5.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "tools/admin/installation.h"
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

// The product: the preview start's whole fill (template, specimens, values).
bool FillOnce(const StartupState& start)
{
    ReportModel m;
    const FillOutcome out = FillForPreview(m, start);
    return out.statusCode == 0 && m.prt_lb_datas.size() >= kSpecimens * kFields;
}

// The anchor: the fill's queries alone, in raw C, each statement prepared once.
bool RawQueriesOnce()
{
    const QByteArray path = (Home() + "/Experiments/" + kType + "/ExpData/G1.mdb").toUtf8();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt* shape = nullptr;
    sqlite3_stmt* value = nullptr;
    sqlite3_prepare_v2(db, "select Shape from SeriesInfo where SeriesID = ?", -1, &shape, nullptr);
    sqlite3_prepare_v2(db,
                       "select ParamValue from SampleParam where ParamName = ? and sampleID = ? and (shape = ? or "
                       "shape = ?) and (paramType = ? or paramType = ?)",
                       -1, &value, nullptr);
    const QByteArray none = QStringLiteral("无关").toUtf8(), user = QStringLiteral("用户参数").toUtf8(),
                     result = QStringLiteral("结果参数").toUtf8();
    int found = 0;
    for (int s = 1; s <= kSpecimens; ++s) {
        sqlite3_bind_text(shape, 1, "G1", -1, SQLITE_STATIC);
        QByteArray groupShape;
        if (sqlite3_step(shape) == SQLITE_ROW)
            groupShape = reinterpret_cast<const char*>(sqlite3_column_text(shape, 0));
        sqlite3_reset(shape);
        const QByteArray id = "S" + QByteArray::number(s);
        for (int f = 0; f < kFields; ++f) {
            const QByteArray name = "P" + QByteArray::number(f);
            sqlite3_bind_text(value, 1, name.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(value, 2, id.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(value, 3, groupShape.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(value, 4, none.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(value, 5, user.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(value, 6, result.constData(), -1, SQLITE_STATIC);
            if (sqlite3_step(value) == SQLITE_ROW && sqlite3_column_text(value, 0))
                ++found;
            sqlite3_reset(value);
        }
    }
    sqlite3_finalize(shape);
    sqlite3_finalize(value);
    sqlite3_close(db);
    return found == kSpecimens * kFields;
}

void BM_FillThousandSpecimens(benchmark::State& state)
{
    const StartupState start = DataModuleCreate(Home() + "/Bin");
    for (auto _ : state) {
        if (!FillOnce(start))
            state.SkipWithError("fill failed");
    }
    CloseAllReadOnly();
}
BENCHMARK(BM_FillThousandSpecimens)->Unit(benchmark::kMillisecond);

void BM_FillQueriesInRawC(benchmark::State& state)
{
    for (auto _ : state) {
        if (!RawQueriesOnce())
            state.SkipWithError("queries failed");
    }
}
BENCHMARK(BM_FillQueriesInRawC)->Unit(benchmark::kMillisecond);

template <class F>
double Millis(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    if (!f())
        qFatal("a round failed");
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Product and anchor in turn, so a machine that gets busier slows both alike.
void PrintFillRatio()
{
    const StartupState start = DataModuleCreate(Home() + "/Bin");
    FillOnce(start); // warm the file cache and the connections alike
    RawQueriesOnce();
    std::vector<double> product, anchor;
    for (int round = 0; round < 5; ++round) {
        product.push_back(Millis([&] { return FillOnce(start); }));
        anchor.push_back(Millis(RawQueriesOnce));
    }
    CloseAllReadOnly();
    const double p = Median(product), a = Median(anchor);
    std::printf("report fill of %d specimens: product %.1f ms, anchor (the same queries in raw C) %.1f ms, "
                "ratio %.2f (goal <= 1.5)\n",
                kSpecimens, p, a, p / a);
    std::fflush(stdout);
}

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

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    PrintFillRatio();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
