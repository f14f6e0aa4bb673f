// Print jobs of the report program.
#include "report/print/print_job.h"

#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <qcustomplot.h>

#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/temp_beside.h"
#include "report/render/report_charts.h"
#include "report/startup.h"
#include "report/report_error.h"

namespace rpt {

namespace {

// The print copies moved 4 design pixels to the left for one job: the paper's
// printable area starts a little right of the page image. The filled layout stays,
// so every job prints alike and the preview does not move.
EntryList ShiftedCells(const ReportModel& m)
{
    EntryList cells;
    cells.assign(m.prt_cellslist);
    if (m.prt_gridslist.empty())
        return cells;
    for (int i = 0; i < cells.size(); ++i) {
        Fcell c = strToCell(cells.value(i));
        c.sx -= 4;
        c.ex -= 4;
        cells.put(cells.name(i), cellToStr(c));
    }
    return cells;
}

void SetPage(QPrinter& printer, const PageSize& ps)
{
    if (ps.width > 0 && ps.height > 0) {
        const QSizeF mm(ps.width * 25.4 / kDesignDpi, ps.height * 25.4 / kDesignDpi);
        const QPageSize size(mm, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
        printer.setPageSize(size);
        printer.setPageOrientation(mm.width() > mm.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    printer.setFullPage(true);
}

} // namespace

ChartRatios ReadPrintRatios(const QString& programFolder)
{
    const plat::IniFile ini(plat::FindNoCase(programFolder, QString::fromLatin1(plat::names::SetupIni)));
    const QString sec = QStringLiteral("report");
    ChartRatios r;
    r.xTitle = ini.readFloat(sec, QStringLiteral("XTitle"), 1.0);
    r.yTitle = ini.readFloat(sec, QStringLiteral("YTitle"), 1.0);
    r.xLabel = ini.readFloat(sec, QStringLiteral("XScale"), 1.0);
    r.yLabel = ini.readFloat(sec, QStringLiteral("YScale"), 1.0);
    return r;
}

bool PrintReport(const ReportModel& m, ReportCharts& charts, ReportStatus& status, QPrinter& printer,
                 const ChartRatios& ratios, QString* error)
{
    const int pages = m.pagesizelist.size();
    if (pages == 0)
        return true;
    bool ok = true;
    const EntryList cells = ShiftedCells(m);
    printer.setDocName(kPrintTitle);
    printer.setCreator(kPrintTitle);
    SetPage(printer, m.pagesize);
    QCPPainter p;
    if (!p.begin(&printer)) {
        *error = QStringLiteral("无法开始打印");
        ok = false;
    } else {
        p.setMode(QCPPainter::pmVectorized);
        const double s = double(printer.logicalDpiX()) / kDesignDpi;
        const PageRenderer renderer(m, &charts, status);
        try {
            for (int i = 1; i <= pages && ok; ++i) {
                if (i > 1 && !printer.newPage()) {
                    *error = QStringLiteral("无法开始新的一页");
                    ok = false;
                    break;
                }
                renderer.drawPage(p, QStringLiteral("pg_%1").arg(i), kPrinter, s, ratios, cells);
            }
        } catch (const ReportError& e) {
            *error = e.text();
            ok = false;
        }
        if (!ok)
            printer.abort();
        if (p.isActive() && !p.end() && ok) {
            *error = QStringLiteral("打印作业未能完成");
            ok = false;
        }
    }
    charts.ResetChart(m.prt_chartslist);
    return ok;
}

bool PrintReportToPdf(const ReportModel& m, ReportCharts& charts, ReportStatus& status, const QString& path,
                      const ChartRatios& ratios, QString* error)
{
    // The PDF is written under a hidden name beside the target and renamed over it
    // at the end; what a killed run left there goes at the next run.
    const QString journal = plat::JoinPath(ReportProgramFolder(), QStringLiteral("PdfOutput.pending"));
    plat::RemoveLeftoverTemps(journal);
    plat::TempBeside file(path, journal);
    if (!file.Ok()) {
        *error = QStringLiteral("无法写入文件：") + path;
        return false;
    }
    const QString temp = file.Path();
    bool ok = false;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(600);
        printer.setOutputFileName(temp);
        ok = PrintReport(m, charts, status, printer, ratios, error);
    }
    if (ok && QFileInfo(temp).size() == 0) {
        *error = QStringLiteral("无法写入文件：") + path;
        ok = false;
    }
    if (ok) {
        ok = file.Commit();
        if (!ok)
            *error = QStringLiteral("无法写入文件：") + path;
    }
    return ok;
}

} // namespace rpt
