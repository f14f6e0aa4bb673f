// A 20-page report of ten specimens with their curves: filled, its chart built,
// rendered and printed to PDF; one page of the preview redrawn; and a day's rebar lot
// on the shipped tensile record, 1,000 and 10,000 specimens side by side, printed as
// the report program prints it (filled, laid out on its pages, the group's chart with
// a curve, a legend line and a mark a specimen, PDF).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "tools/admin/installation.h"
#include "main/core/ui/font_fallback.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "report/database.h"
#include "report/fill.h"
#include "report/page_flow.h"
#include "report/preview/sample_chart.h"
#include "report/preview/ut_preview.h"
#include "report/print/print_job.h"
#include "report/render/report_charts.h"
#include "report/template_file.h"

using namespace rpt;

namespace {

// Times the way of a report from its group database to a PDF, on temporary installations that are
// built once and reused for the rest of the run. Home() holds a 20-page template laid out by
// Table() and serves the full print and the preview redraw. LongHome() holds a long lot for the
// shipped record and serves PrintLongGroup(), which clocks fill, page flow, chart, PDF and preview
// apart. Each run starts from the StartupState that DataModuleCreate() makes from the
// installation's Bin folder, and the model has to be filled before it is charted, printed or
// shown.
const QString kType = QStringLiteral("钢筋原材试验");
constexpr int kPages = 20;
constexpr int kSpecimens = 10;
constexpr int kPoints = 500;
// Used twice by Table(): as the header text of row 1 and, with '@' in front, as the data label of
// row 2. The two middle names must stay equal to the ParamName values that Home() inserts.
const char* kFields[] = {"试件序号", "最大力", "断后伸长率", "试验组号"};

// Binds by position, so the order of `binds` must follow the question marks. A failed statement
// ends the program, which keeps a half-filled database from being measured.
void Exec(QSqlDatabase& db, const QString& sql, const QVariantList& binds = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : binds)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("bench setup failed: %s", qPrintable(sql));
}

// Adds one page to the template: a grid of four columns and three rows (headers, data labels, an
// empty row), the page's size and its two header entries. The page number doubles as the grid's
// gid, so each page has a grid of its own.
void Table(ReportModel& m, int page)
{
    const QString pg = QStringLiteral("pg_%1").arg(page);
    const int gid = page;
    // Page 1 starts its table lower because Home() puts the chart at 120 to 520 there.
    const int top = page == 1 ? 560 : 120;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c) {
            Fcell cell;
            cell.gid = gid;
            cell.cid = makeCid(c, r);
            // Columns are 151 wide and touch: column 3 runs from 94 + 302 = 396 to 547, and column
            // 4 ends at 698, the right edge given to the grid below.
            cell.sx = 94 + (c - 1) * 151;
            cell.ex = cell.sx + 151;
            cell.sy = top + (r - 1) * 30;
            cell.ey = cell.sy + 30;
            cell.pagename = pg;
            FCharProp p;
            p.Fontname = QStringLiteral("宋体");
            p.size1 = 10;
            p.lRposStyle = p.tBposStyle = 2;
            p.Rect = QStringLiteral("0,0,0,0");
            if (r == 1) {
                cell.lb_name = captionKey(gid, cell.cid);
                p.name = cell.lb_name;
                p.caption = QString::fromUtf8(kFields[c - 1]);
                m.lbs_list.put(p.name, charPropToStr(p));
            } else if (r == 2) {
                p.name = dataLabelKey(gid, cell.cid);
                p.caption = u'@' + QString::fromUtf8(kFields[c - 1]);
                m.lb_datas.put(p.name, charPropToStr(p));
            }
            m.putCell(cell, 1);
            m.putCell(cell, 0);
        }
    // The bounds and counts repeat what the loops laid out: three rows of 30 make top + 90, and 4
    // columns by 3 rows make 12 cells. Change them together.
    const FGrid g{gid, 94, top, 94 + 4 * 151, top + 90, 4, 3, 12, pg};
    m.putGrid(g, 1);
    m.putGrid(g, 0);
    // One entry a page, so that after kPages calls the list holds 20; the PDF benchmark checks
    // that number after the fill.
    m.pagesizelist.put(pg, "793(|)1122(|)94(|)94(|)94(|)94");
    m.headlist.put(QStringLiteral("hd_m_%1").arg(page),
                   QStringLiteral("hd_m_%1(|)钢筋拉伸试验报告(|)宋体(|)16(|)0(|)0(|)1(|)0(|)0(|)2(|)2(|)0").arg(page));
    // The first arg() replaces both places marked %1, the second the page total: page 3 gives
    // "rr_m_3" and "第 3 页 共 20 页".
    m.headlist.put(QStringLiteral("rr_m_%1").arg(page),
                   QStringLiteral("rr_m_%1(|)第 %1 页 共 %2 页(|)宋体(|)9(|)0(|)0(|)0(|)0(|)0(|)3(|)1(|)0")
                       .arg(page)
                       .arg(kPages));
}

// A new installation at `root` whose type has the group G1, its database still empty;
// the group database's path.
QString InstallWithGroup(const QString& root)
{
    CreateInstallation(root);
    const QString type = root + "/Experiments/" + kType;
    const QString group = type + "/ExpData/G1.mdb";
    // QFile::copy does not overwrite, so `root` must not hold a G1.mdb yet. The copy brings the
    // result database's tables, into which the callers insert their rows.
    QFile::copy(type + "/ExpParam/ExpResult.mdb", group);
    return group;
}

QString Home()
{
    // The static's initialiser runs on the first call only; later calls just return the path, so
    // the benchmarks share one installation.
    static QTemporaryDir* dir = [] {
        auto* d = new QTemporaryDir;
        const QString root = d->path();
        const QString group = InstallWithGroup(root);
        {
            QSqlDatabase g = plat::OpenDatabase(group);
            // One transaction for each database: the loop below inserts over 5,000 rows, and
            // SQLite would otherwise commit every one by itself.
            g.transaction();
            Exec(g, "insert into SeriesInfo(seriesID, seriesName, Shape) values('G1', 'G-001', '圆形')");
            QSqlDatabase x = plat::OpenDatabase(root + "/Bin/database/PrintList.mdb");
            x.transaction();
            for (int s = 1; s <= kSpecimens; ++s) {
                const QString id = QStringLiteral("S%1").arg(s);
                Exec(g,
                     "insert into sampleParam(sampleID, ParamType, ParamName, ParamValue, Shape, ParamSubType1, "
                     "ParamSubvalue1) values(?, '结果参数', '最大力', ?, '无关', '', '300')",
                     {id, QString::number(100 + s)});
                Exec(g, "insert into sampleParam(sampleID, ParamType, ParamName, ParamValue, Shape) "
                        "values(?, '结果参数', '断后伸长率', ?, '无关')",
                     {id, QString::number(20 + s)});
                // A straight rise in load: specimen 1 ends at 41 * 1000 = 41000, specimen 10 at
                // 50000, both at tick 25. The factor 40.0 keeps the arithmetic in floating point,
                // so no step is truncated.
                for (int n = 1; n <= kPoints; ++n)
                    Exec(g, "insert into DataList(SampleID, DataNo, TickCount, LoadValue) values(?, ?, ?, ?)",
                         {id, n, n * 0.05, (40.0 + s) * 1000 * n / kPoints});
                Exec(x, "insert into PrintList(sampleID, sampleNo) values(?, ?)", {id, s});
                Exec(x, "insert into ParamSign(sampleID, paramsign) values(?, '最大力')", {id});
            }
            g.commit();
            x.commit();
        }
        // Comes after the block, so that the database handles above are gone before their
        // connections are closed.
        plat::CloseAllDatabases();

        ReportModel m;
        // Start from an empty list, so that it holds the pages Table() adds and no others.
        m.pagesizelist.clear();
        for (int p = 1; p <= kPages; ++p)
            Table(m, p);
        Fcell chartCell;
        // Outside the gids 1 to 20 that the tables use. The chart's key below is made of this gid
        // and the cell's cid, Cht_99_A1, so the three must change together.
        chartCell.gid = 99;
        chartCell.cid = "A1";
        chartCell.sx = 94;
        chartCell.sy = 120;
        chartCell.ex = 698;
        chartCell.ey = 520;
        chartCell.pagename = "pg_1";
        m.putCell(chartCell, 1);
        m.putCell(chartCell, 0);
        const FGrid cg{99, 94, 120, 698, 520, 1, 1, 1, "pg_1"};
        m.putGrid(cg, 1);
        m.putGrid(cg, 0);
        m.chartslist.put("Cht_99_A1", "Cht_99_A1(|)宋体(|)力值(kN)(|)20(|)0(|)90(|)宋体(|)时间(s)(|)20(|)0(|)0");
        writeTemplate(m, root + "/Bin/templet/bench.tsr");
        plat::IniFile ini(root + "/Bin/setup.ini");
        ini.writeString("report", "ExpPath", root + "/");
        ini.writeString("report", "ExpPathName", kType);
        ini.writeString("report", "SeriesID", "G1");
        ini.writeString("report", "ShowType", "2");
        // Names the template written just above; SeriesID likewise has to match both the
        // SeriesInfo row and the file name G1.mdb.
        ini.writeString("report", "LastModule", "bench.tsr");
        ini.writeString("report", "XAxis", "时间");
        ini.writeString("report", "YAxis", "力值");
        ini.writeString("report", "CtColor", "1");
        return d;
    }();
    return dir->path();
}

// Model and charts are new in each round, since the fill writes into the model; what is timed is
// therefore the whole way from template to PDF.
void BM_TwentyPagesFilledRenderedAndPrintedToPdf(benchmark::State& state)
{
    const StartupState start = DataModuleCreate(Home() + "/Bin");
    const QString pdf = Home() + "/bench.pdf";
    for (auto _ : state) {
        ReportModel m;
        m.setpagegrid("pg_1", 210, 297, 25, 25, 25, 25);
        ReportCharts charts;
        ReportStatus status;
        QString error;
        if (FillForPreview(m, start).statusCode != 0 || m.pagesizelist.size() != kPages)
            state.SkipWithError("fill failed");
        if (!BuildSampleChart(m, charts, start).chart)
            state.SkipWithError("no chart");
        if (!PrintReportToPdf(m, charts, status, pdf, ChartRatios{}, &error))
            state.SkipWithError(qPrintable(error));
    }
    CloseAllReadOnly();
}
BENCHMARK(BM_TwentyPagesFilledRenderedAndPrintedToPdf)->Unit(benchmark::kMillisecond);

// Answers the preview's questions without opening a window, so that an unattended run cannot stop
// at a dialog: saving counts as cancelled and the printer setup returns false.
class NoDialogs : public PreviewDialogs {
public:
    QString SaveBitmapName(QWidget*, const QString&, bool* cancelled) override
    {
        *cancelled = true;
        return {};
    }
    bool PrinterSetup(QWidget*, QPrinter&) override { return false; }
};

// Filling and opening the window stay outside the loop, so only imgrefresh() is timed. No chart is
// built here; `charts` is handed over as constructed.
void BM_PreviewPageRedrawnAtFullSize(benchmark::State& state)
{
    StartupState start = DataModuleCreate(Home() + "/Bin");
    ReportModel m;
    m.setpagegrid("pg_1", 210, 297, 25, 25, 25, 25);
    FillForPreview(m, start);
    ReportCharts charts;
    ReportStatus status;
    NoDialogs dialogs;
    TFrm_preview preview(m, charts, status, start, dialogs);
    preview.show();
    for (auto _ : state)
        preview.imgrefresh("pg_1");
    CloseAllReadOnly();
}
BENCHMARK(BM_PreviewPageRedrawnAtFullSize)->Unit(benchmark::kMillisecond);

// An installation whose group holds `count` specimens with the values the shipped
// tensile record prints and a short curve each with its maximum force marked, all
// handed over in PrintList and ParamSign as the main program hands a group over, and
// that record chosen with coloured charts: what an operator prints for a day's lot,
// the group's chart with one curve and one legend line a specimen.
QString LongHome(int count)
{
    // Keyed by specimen count: the first call for a count builds the folder, later ones return it.
    // The unique_ptr removes the folders at program end.
    static std::map<int, std::unique_ptr<QTemporaryDir>> homes;
    auto& dir = homes[count];
    if (dir)
        return dir->path();
    dir = std::make_unique<QTemporaryDir>();
    const QString root = dir->path();
    const QString group = InstallWithGroup(root);
    {
        QSqlDatabase g = plat::OpenDatabase(group);
        QSqlDatabase x = plat::OpenDatabase(root + "/Bin/database/PrintList.mdb");
        g.transaction();
        x.transaction();
        Exec(g, "insert into SeriesInfo(seriesID, seriesName, Username, expdate, Shape) "
                "values('G1', 'G-001', 'tester', '2024-03-05 09:00:00', '圆形')");
        const QStringList names = {QStringLiteral("原始横截面积"), QStringLiteral("最大力"), QStringLiteral("下屈服强度"),
                                   QStringLiteral("抗拉强度"), QStringLiteral("断后伸长率")};
        // Prepared once and run again for each row, unlike Exec(), which prepares every time:
        // 10,000 specimens take twelve inserts each, 120,000 in all. Every exec() needs its values
        // bound anew in the order of the question marks.
        QSqlQuery param(g), point(g), listed(x), sign(x);
        param.prepare("insert into sampleParam(sampleID, ParamType, ParamName, ParamValue, Shape, ParamSubType1, "
                      "ParamSubvalue1) values(?, ?, ?, ?, '圆形', '', ?)");
        sign.prepare("insert into ParamSign(sampleID, paramsign) values(?, '最大力')");
        point.prepare("insert into DataList(SampleID, DataNo, TickCount, LoadValue) values(?, ?, ?, ?)");
        listed.prepare("insert into PrintList(sampleID, sampleNo) values(?, ?)");
        for (int s = 1; s <= count; ++s) {
            const QString id = QStringLiteral("S%1").arg(s);
            for (int k = 0; k < names.size(); ++k) {
                param.addBindValue(id);
                param.addBindValue(k == 0 ? QStringLiteral("用户参数") : QStringLiteral("结果参数"));
                param.addBindValue(names[k]);
                // Values vary but repeat from run to run: specimen 100 has 100 + 3 + 1 = 104 for k
                // = 2.
                param.addBindValue(QString::number(100 + s % 97 + k * 0.5));
                param.addBindValue(k == 1 ? QStringLiteral("5") : QString()); // the maximum force at the last point
                param.exec();
            }
            for (int n = 1; n <= 5; ++n) {
                point.addBindValue(id);
                point.addBindValue(n);
                point.addBindValue(n * 0.1);
                // The load climbs with n, so point 5 is the highest, as the mark set above says:
                // specimen 7 ends at 37 * 200 * 5 = 37000.
                point.addBindValue((30.0 + s % 10) * 200.0 * n);
                point.exec();
            }
            listed.addBindValue(id);
            listed.addBindValue(s);
            listed.exec();
            sign.addBindValue(id);
            sign.exec();
        }
        g.commit();
        x.commit();
    }
    plat::CloseAllDatabases();
    plat::IniFile ini(root + "/Bin/setup.ini");
    ini.writeString("report", "ExpPath", root + "/");
    ini.writeString("report", "ExpPathName", kType);
    ini.writeString("report", "SeriesID", "G1");
    ini.writeString("report", "ShowType", "2");
    ini.writeString("report", "LastModule", QStringLiteral("物理力学试验记录.tsr"));
    ini.writeString("report", "XAxis", "时间");
    ini.writeString("report", "YAxis", "力值");
    ini.writeString("report", "CtColor", "1");
    return root;
}

struct LongPrint {
    int pages = 0;
    double fill = 0, flow = 0, chart = 0, print = 0; // ms of each step
    double total() const { return fill + flow + chart + print; }
    double cpu = 0; // CPU seconds of the process for the four steps: what the machine spent, whatever else it ran
    // The preview of the same report: opened and shown at 100 % (ms, and CPU seconds),
    // and the memory its pages hold while it is open (MB).
    double preview = 0, previewCpu = 0, previewMb = 0;
};

// CPU time of this process (every thread), in seconds.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Resident memory of this process now, in MB.
double ResidentMb()
{
    // The second field of statm counts resident pages: 25600 pages of 4096 bytes give 100 MB. An
    // unreadable or short file gives 0.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> f = statm.readAll().split(' ');
    return f.size() > 1 ? f[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

double Since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// One print of the lot as the report program's PDF start makes it, step by step.
LongPrint PrintLongGroup(int count)
{
    // LongHome() may have to build the installation first; that happens here, before any clock
    // starts.
    const StartupState start = DataModuleCreate(LongHome(count) + "/Bin");
    const QString pdf = LongHome(count) + "/lot.pdf";
    LongPrint out;
    ReportModel m;
    m.setpagegrid("pg_1", 210, 297, 25, 25, 25, 25);
    const double cpu0 = CpuSeconds();
    auto t0 = std::chrono::steady_clock::now();
    if (FillForPreview(m, start).statusCode != 0)
        qFatal("fill failed");
    out.fill = Since(t0);
    // Restarted before each step, so that setting up the objects in between falls into no step's
    // time.
    t0 = std::chrono::steady_clock::now();
    out.pages = FlowReportPages(m).pages;
    out.flow = Since(t0);
    ReportCharts charts;
    ReportStatus status;
    t0 = std::chrono::steady_clock::now();
    BuildChartForPrint(m, charts, start);
    out.chart = Since(t0);
    QString error;
    t0 = std::chrono::steady_clock::now();
    if (!PrintReportToPdf(m, charts, status, pdf, ReadPrintRatios(start.programFolder), &error))
        qFatal("print failed: %s", qPrintable(error));
    out.print = Since(t0);
    out.cpu = CpuSeconds() - cpu0;
    {
        NoDialogs dialogs;
        // The figure is growth over this level, so memory the process already holds and uses again
        // is not counted.
        const double before = ResidentMb();
        const double previewCpu0 = CpuSeconds();
        t0 = std::chrono::steady_clock::now();
        TFrm_preview preview(m, charts, status, start, dialogs);
        preview.show();
        out.preview = Since(t0);
        out.previewCpu = CpuSeconds() - previewCpu0;
        out.previewMb = ResidentMb() - before;
    }
    CloseAllReadOnly();
    plat::CloseAllDatabases();
    return out;
}

// The two lots side by side: a print whose cost grows with its pages and its chart's
// points (the specimens' curves) costs about the same per page for both, and so does
// the chart per specimen.
void PrintLongGroupCosts()
{
    std::printf("%-10s %6s %9s %9s %9s %9s %10s %9s %8s   %11s %12s %11s\n", "specimens", "pages", "fill ms",
                "flow ms", "chart ms", "print ms", "total ms", "ms/page", "cpu s", "preview ms", "preview cpu s",
                "preview MB");
    for (int count : {1000, 10000}) {
        // Its result is dropped; this call also builds the installation for the count.
        PrintLongGroup(count); // warm the files and the fonts
        const LongPrint p = PrintLongGroup(count);
        std::printf("%-10d %6d %9.0f %9.0f %9.0f %9.0f %10.0f %9.1f %8.2f   %11.0f %12.2f %11.0f\n", count, p.pages,
                    p.fill, p.flow, p.chart, p.print, p.total(), p.total() / p.pages, p.cpu, p.preview, p.previewCpu,
                    p.previewMb);
    }
    std::fflush(stdout);
}

// Times all of PrintLongGroup(), the preview included, which total() leaves out.
void BM_LongGroupPrintedToPdf(benchmark::State& state)
{
    for (auto _ : state)
        state.counters["pages"] = PrintLongGroup(int(state.range(0))).pages;
}
// One iteration, as a single call already prints a whole lot.
BENCHMARK(BM_LongGroupPrintedToPdf)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed; a value set by
    // the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallFontFallback();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // After the argument check, so that a mistyped option ends the program before the long prints
    // start.
    PrintLongGroupCosts();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
