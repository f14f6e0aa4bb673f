// Filling a report for 1,000 and 10,000 specimens of ten fields each, and reading and
// writing a template of 5,000 lines, on a fresh installation in a temporary folder.
//
// The fill's reading is measured against its anchor: the same values read through the
// SQLite C interface as a competent reader reads them, one prepared statement per
// table (the specimens, the group's shape, every specimen's values). Before the
// benchmarks the program prints product, anchor and their ratio (the CPU time of the
// thread, medians of many rounds taken in turn, so that a loaded machine moves the
// figure little; the goal is a ratio of at most 1.2 at either size, so that the
// reading grows as the anchor does), and the whole fill beside them.
#include <algorithm>
#include <map>
#include <memory>
#include <cstdio>
#include <string>
#include <unordered_map>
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
#include "bench/anchor_bench.h"

using namespace rpt;

namespace {

const QString kType = QStringLiteral("钢筋原材试验");
constexpr int kFields = 10;
// The lots the fill is measured on: a day's and a long one.
constexpr int kLots[] = {1000, 10000};

void Exec(QSqlDatabase& db, const QString& sql, const QVariantList& binds = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : binds)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("bench setup failed: %s", qPrintable(sql));
}

// An installation with one group of `specimens` specimens and a template whose second
// row holds ten result labels.
QString Home(int specimens)
{
    // Removed when the program ends.
    static std::map<int, std::unique_ptr<QTemporaryDir>> homes;
    std::unique_ptr<QTemporaryDir>& dir = homes[specimens];
    if (!dir) {
        auto d = std::make_unique<QTemporaryDir>();
        const QString root = d->path();
        CreateInstallation(root);
        const QString type = root + "/Experiments/" + kType;
        const QString group = type + "/ExpData/G1.mdb";
        QFile::copy(type + "/ExpParam/ExpResult.mdb", group);
        {
            QSqlDatabase g = plat::OpenDatabase(group);
            g.transaction();
            Exec(g, "insert into SeriesInfo(seriesID, seriesName, Shape) values('G1', 'G-001', '圆形')");
            for (int s = 1; s <= specimens; ++s)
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
            for (int s = 1; s <= specimens; ++s)
                Exec(x, "insert into PrintList(sampleID, sampleNo) values(?, ?)", {QStringLiteral("S%1").arg(s), s});
            x.commit();
        }
        plat::CloseAllDatabases();

        ReportModel m;
        m.setpagegrid("pg_1", 210, 297, 25, 25, 25, 25);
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
        dir = std::move(d);
    }
    return dir->path();
}

// The preview start's whole fill: template, specimens, values, and the specimen row
// repeated once per specimen in the print copies.
bool FillOnce(const StartupState& start, int specimens)
{
    ReportModel m;
    const FillOutcome out = FillForPreview(m, start);
    return out.statusCode == 0 && m.prt_lb_datas.size() >= specimens * kFields;
}

// The product held to the anchor: the fill's reading of the same values, as the fill
// reads them (the specimens of PrintList, then the group once, each name looked up
// once), each specimen's values taken from where they were put.
bool FillReadOnce(const StartupState& start, int specimens)
{
    ReportModel m;
    ReportFiller filler(m, start.settings, start.exchangeDb);
    filler.readgroupids();
    GroupRequest asked;
    for (int f = 0; f < kFields; ++f)
        asked.sampleParams << QStringLiteral("P%1").arg(f);
    asked.specimens = m.groupids.size();
    const GroupValues g = ReadGroupValues(GroupDbPath(start.settings), start.settings.SeriesID.trimmed(), asked);
    std::vector<int> places;
    for (const QString& name : asked.sampleParams)
        places.push_back(g.slotOf(name));
    int found = 0;
    for (int k = 0; k < m.groupids.size(); ++k) {
        const QString id = m.groupids.name(k);
        for (int place : places)
            found += g.param(id, place) != kMissingValue;
    }
    return g.found && found == specimens * kFields;
}

// The anchor: a competent reader of the values the fill puts into the report, in raw
// C: one prepared statement per table (the specimens of PrintList in number order, the
// group's shape, the asked values of every specimen), each value kept in its place.
bool RawReadOnce(int count)
{
    const auto open = [](const QString& file, sqlite3** db) {
        return sqlite3_open_v2(file.toUtf8().constData(), db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    };
    sqlite3* list = nullptr;
    sqlite3* db = nullptr;
    if (!open(Home(count) + "/Bin/database/PrintList.mdb", &list) ||
        !open(Home(count) + "/Experiments/" + kType + "/ExpData/G1.mdb", &db)) {
        sqlite3_close(list);
        sqlite3_close(db);
        return false;
    }
    // The specimens, in number order: where each one's values go.
    std::unordered_map<std::string, int> row;
    std::vector<int> numbers;
    sqlite3_stmt* specimens = nullptr;
    sqlite3_prepare_v2(list, "select sampleID, sampleNo from PrintList order by sampleNo", -1, &specimens, nullptr);
    while (sqlite3_step(specimens) == SQLITE_ROW) {
        row.emplace(reinterpret_cast<const char*>(sqlite3_column_text(specimens, 0)), int(numbers.size()));
        numbers.push_back(sqlite3_column_int(specimens, 1));
    }
    sqlite3_finalize(specimens);

    sqlite3_stmt* shape = nullptr;
    sqlite3_prepare_v2(db, "select Shape from SeriesInfo where SeriesID = ?", -1, &shape, nullptr);
    sqlite3_bind_text(shape, 1, "G1", -1, SQLITE_STATIC);
    std::string groupShape;
    if (sqlite3_step(shape) == SQLITE_ROW)
        groupShape = reinterpret_cast<const char*>(sqlite3_column_text(shape, 0));
    sqlite3_finalize(shape);

    std::string sql = "select sampleID, ParamName, ParamValue from SampleParam where ParamName in (";
    for (int f = 0; f < kFields; ++f)
        sql += f ? ", ?" : "?";
    sql += ") and (shape = ? or shape = ?) and (paramType = ? or paramType = ?)";
    sqlite3_stmt* values = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &values, nullptr);
    std::vector<std::string> names;
    for (int f = 0; f < kFields; ++f)
        names.push_back("P" + std::to_string(f));
    for (int f = 0; f < kFields; ++f)
        sqlite3_bind_text(values, f + 1, names[size_t(f)].c_str(), -1, SQLITE_STATIC);
    const QByteArray none = QStringLiteral("无关").toUtf8(), user = QStringLiteral("用户参数").toUtf8(),
                     result = QStringLiteral("结果参数").toUtf8();
    sqlite3_bind_text(values, kFields + 1, groupShape.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(values, kFields + 2, none.constData(), -1, SQLITE_STATIC);
    sqlite3_bind_text(values, kFields + 3, user.constData(), -1, SQLITE_STATIC);
    sqlite3_bind_text(values, kFields + 4, result.constData(), -1, SQLITE_STATIC);
    std::vector<std::string> placed(numbers.size() * kFields);
    int found = 0;
    while (sqlite3_step(values) == SQLITE_ROW) {
        const auto at = row.find(reinterpret_cast<const char*>(sqlite3_column_text(values, 0)));
        const char* name = reinterpret_cast<const char*>(sqlite3_column_text(values, 1));
        const char* value = reinterpret_cast<const char*>(sqlite3_column_text(values, 2));
        if (at == row.end() || !name || !value || name[0] != 'P')
            continue;
        std::string& slot = placed[size_t(at->second) * kFields + size_t(std::atoi(name + 1))];
        if (slot.empty()) {
            slot = value;
            ++found;
        }
    }
    sqlite3_finalize(values);
    sqlite3_close(db);
    sqlite3_close(list);
    return found == count * kFields;
}

void BM_FillSpecimens(benchmark::State& state)
{
    const int specimens = int(state.range(0));
    const StartupState start = DataModuleCreate(Home(specimens) + "/Bin");
    for (auto _ : state) {
        if (!FillOnce(start, specimens))
            state.SkipWithError("fill failed");
    }
    CloseAllReadOnly();
}
BENCHMARK(BM_FillSpecimens)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FillReadsTheValues(benchmark::State& state)
{
    const int specimens = int(state.range(0));
    const StartupState start = DataModuleCreate(Home(specimens) + "/Bin");
    for (auto _ : state) {
        if (!FillReadOnce(start, specimens))
            state.SkipWithError("reading failed");
    }
    CloseAllReadOnly();
}
BENCHMARK(BM_FillReadsTheValues)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FillValuesReadInRawC(benchmark::State& state)
{
    const int specimens = int(state.range(0));
    for (auto _ : state) {
        if (!RawReadOnce(specimens))
            state.SkipWithError("queries failed");
    }
}
BENCHMARK(BM_FillValuesReadInRawC)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// CPU time of this thread, in ms, of one round: what the reading costs the machine
// itself. A loaded machine stretches wall time by whatever else it runs, unevenly
// for a short and a long round, so that a ratio of wall times drifts from run to run.
template <class F>
double CpuMillis(F&& f)
{
    const double t0 = bench::ThreadCpuMillis();
    if (!f())
        qFatal("a round failed");
    return bench::ThreadCpuMillis() - t0;
}

// Product and anchor in turn, many rounds each, the medians compared; the spread
// (the middle half of the rounds' ratios) printed beside, so that a reader sees how
// far one run's figure can be trusted.
void PrintFillRatio(int specimens)
{
    const StartupState start = DataModuleCreate(Home(specimens) + "/Bin");
    FillOnce(start, specimens); // warm the file cache and the connections alike
    FillReadOnce(start, specimens);
    RawReadOnce(specimens);
    // Fewer rounds of the long lot, for about the same time.
    const int kRounds = specimens > 1000 ? 21 : 61;
    std::vector<double> reading, whole, anchor, ratios;
    for (int round = 0; round < kRounds; ++round) {
        reading.push_back(CpuMillis([&] { return FillReadOnce(start, specimens); }));
        anchor.push_back(CpuMillis([&] { return RawReadOnce(specimens); }));
        ratios.push_back(reading.back() / anchor.back());
        if (round % 4 == 0)
            whole.push_back(CpuMillis([&] { return FillOnce(start, specimens); }));
    }
    CloseAllReadOnly();
    const double r = bench::Median(reading), w = bench::Median(whole), a = bench::Median(anchor);
    std::sort(ratios.begin(), ratios.end());
    std::printf("report fill of %d specimens, its reading of the values (CPU time of the thread, median of %d "
                "rounds in turn): product %.1f ms, anchor (the same values read in raw C, one statement per table) "
                "%.1f ms, ratio %.2f (goal <= 1.2; middle half of the rounds %.2f-%.2f)\n",
                specimens, kRounds, r, a, r / a, ratios[size_t(kRounds / 4)],
                ratios[size_t(kRounds - 1 - kRounds / 4)]);
    // Told beside it, so that nothing hides behind the goal: the whole fill also lays
    // the specimen rows out in the print copies, which no reading does.
    std::printf("report fill of %d specimens, whole (values and rows laid out): %.1f ms, %.1f times the anchor\n",
                specimens, w, w / a);
    std::fflush(stdout);
}

void BM_TemplateOf5000LinesReadAndWritten(benchmark::State& state)
{
    ReportModel m;
    m.pagesizelist.clear();
    m.pagesizelist.put("pg_1", "793(|)1122(|)94(|)94(|)94(|)94"); // a saved template carries its page
    for (int i = 0; i < 2500; ++i) {
        Fcell c;
        c.gid = 1 + i / 100;
        c.cid = makeCid(1 + i % 10, 1 + (i % 100) / 10);
        c.ex = c.ey = 20;
        c.pagename = "pg_1";
        m.putCell(c, 1);
        m.putCell(c, 0);
    }
    const QString path = Home(kLots[0]) + "/Bin/templet/big.tsr";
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
    for (int specimens : kLots)
        PrintFillRatio(specimens);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
