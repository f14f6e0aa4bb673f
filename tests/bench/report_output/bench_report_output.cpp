// A 20-page report of ten specimens with their curves: filled, its chart built,
// rendered and printed to PDF; and one page of the preview redrawn.
#include <benchmark/benchmark.h>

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
#include "report/preview/sample_chart.h"
#include "report/preview/ut_preview.h"
#include "report/print/print_job.h"
#include "report/render/report_charts.h"
#include "report/template_file.h"

using namespace rpt;

namespace {

const QString kType = QStringLiteral("钢筋原材试验");
constexpr int kPages = 20;
constexpr int kSpecimens = 10;
constexpr int kPoints = 500;
const char* kFields[] = {"试件序号", "最大力", "断后伸长率", "试验组号"};

void Exec(QSqlDatabase& db, const QString& sql, const QVariantList& binds = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : binds)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("bench setup failed: %s", qPrintable(sql));
}

void Table(ReportModel& m, int page)
{
    const QString pg = QStringLiteral("pg_%1").arg(page);
    const int gid = page;
    const int top = page == 1 ? 560 : 120;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c) {
            Fcell cell;
            cell.gid = gid;
            cell.cid = makeCid(c, r);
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
    const FGrid g{gid, 94, top, 94 + 4 * 151, top + 90, 4, 3, 12, pg};
    m.putGrid(g, 1);
    m.putGrid(g, 0);
    m.pagesizelist.put(pg, "793(|)1122(|)94(|)94(|)94(|)94");
    m.headlist.put(QStringLiteral("hd_m_%1").arg(page),
                   QStringLiteral("hd_m_%1(|)钢筋拉伸试验报告(|)宋体(|)16(|)0(|)0(|)1(|)0(|)0(|)2(|)2(|)0").arg(page));
    m.headlist.put(QStringLiteral("rr_m_%1").arg(page),
                   QStringLiteral("rr_m_%1(|)第 %1 页 共 %2 页(|)宋体(|)9(|)0(|)0(|)0(|)0(|)0(|)3(|)1(|)0")
                       .arg(page)
                       .arg(kPages));
}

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
                for (int n = 1; n <= kPoints; ++n)
                    Exec(g, "insert into DataList(SampleID, DataNo, TickCount, LoadValue) values(?, ?, ?, ?)",
                         {id, n, n * 0.05, (40.0 + s) * 1000 * n / kPoints});
                Exec(x, "insert into PrintList(sampleID, sampleNo) values(?, ?)", {id, s});
                Exec(x, "insert into ParamSign(sampleID, paramsign) values(?, '最大力')", {id});
            }
            g.commit();
            x.commit();
        }
        plat::CloseAllDatabases();

        ReportModel m;
        m.pagesizelist.clear();
        for (int p = 1; p <= kPages; ++p)
            Table(m, p);
        Fcell chartCell;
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
        ini.writeString("report", "LastModule", "bench.tsr");
        ini.writeString("report", "XAxis", "时间");
        ini.writeString("report", "YAxis", "力值");
        ini.writeString("report", "CtColor", "1");
        return d;
    }();
    return dir->path();
}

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

class NoDialogs : public PreviewDialogs {
public:
    QString SaveBitmapName(QWidget*, const QString&, bool* cancelled) override
    {
        *cancelled = true;
        return {};
    }
    bool PrinterSetup(QWidget*, QPrinter&) override { return false; }
};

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

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallFontFallback();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
