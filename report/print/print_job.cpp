// Print jobs of the report program.
#include "report/print/print_job.h"

#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPrintEngine>
#include <QPrinter>
#include <qcustomplot.h>

#include "main/core/prompt.h"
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
// so every job prints alike and the preview does not move. An entry that does not
// read as a cell stays as it is: its page reports it when it is drawn.
EntryList ShiftedCells(const ReportModel& m)
{
    EntryList cells;
    cells.assign(m.prt_cellslist);
    if (m.prt_gridslist.empty())
        return cells;
    for (int i = 0; i < cells.size(); ++i) {
        try {
            Fcell c = strToCell(cells.value(i));
            c.sx -= 4;
            c.ex -= 4;
            cells.put(cells.name(i), cellToStr(c));
        } catch (const ReportError&) {
        }
    }
    return cells;
}

void TellPageFailed(int page, const QString& why)
{
    Prompt()->SetTitleStr(QStringLiteral("提示"), kPrintFailed + QStringLiteral("\n第 %1 页：").arg(page) + why, 1);
}

// The paper of the report's page size and orientation. A size is named by its
// portrait form, the orientation turns it (a 297 × 210 page is A4 landscape).
void SetPage(QPrinter& printer, const PageSize& ps)
{
    if (ps.width > 0 && ps.height > 0) {
        const QSizeF mm(ps.width * 25.4 / kDesignDpi, ps.height * 25.4 / kDesignDpi);
        const bool landscape = mm.width() > mm.height();
        const QPageSize size(landscape ? mm.transposed() : mm, QPageSize::Millimeter, QString(),
                             QPageSize::FuzzyMatch);
        const QPageLayout::Orientation turn = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
        if (!printer.setPageLayout(QPageLayout(size, turn, QMarginsF()))) {
            // A queue whose paper has unprintable edges refuses zero margins.
            printer.setPageSize(size);
            printer.setPageOrientation(turn);
        }
    }
    printer.setFullPage(true);
}

// What the printer dialog chose, onto the printer of one job. The page follows the
// report (SetPage); the print system's own options (the dialog's properties page)
// travel under their engine key.
void CarrySettings(const QPrinter& from, QPrinter& to)
{
    to.setOutputFormat(from.outputFormat());
    if (from.outputFormat() == QPrinter::NativeFormat)
        to.setPrinterName(from.printerName());
    else
        to.setOutputFileName(from.outputFileName());
    to.setCopyCount(from.copyCount());
    to.setCollateCopies(from.collateCopies());
    to.setDuplex(from.duplex());
    to.setColorMode(from.colorMode());
    to.setPageOrder(from.pageOrder());
    to.setPrintRange(from.printRange());
    to.setPageRanges(from.pageRanges());
    if (from.outputFormat() == QPrinter::NativeFormat) {
        const auto cupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
        const QVariant options = from.printEngine()->property(cupsOptions);
        if (options.isValid())
            to.printEngine()->setProperty(cupsOptions, options);
    }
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
                 const ChartRatios& ratios, QString* error, int* failedPages)
{
    int failed = 0;
    if (failedPages)
        *failedPages = 0;
    const int pages = m.printPages().size();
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
        PageRenderer renderer(m, &charts, status);
        const PageContents contents(m, cells, m.prt_lbs_list, m.prt_lb_datas, m.printHeads());
        renderer.setContents(&contents);
        for (int i = 1; i <= pages; ++i) {
            if (i > 1 && !printer.newPage()) {
                *error = QStringLiteral("无法开始新的一页");
                ok = false;
                break;
            }
            p.save();
            try {
                renderer.drawPage(p, QStringLiteral("pg_%1").arg(i), kPrinter, s, ratios, cells);
            } catch (const ReportError& e) {
                ++failed;
                TellPageFailed(i, e.text());
            }
            p.restore();
        }
        if (failedPages)
            *failedPages = failed;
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
                      const ChartRatios& ratios, QString* error, int* failedPages)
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
        ok = PrintReport(m, charts, status, printer, ratios, error, failedPages);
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

bool PrintOnPrinter(const ReportModel& m, ReportCharts& charts, ReportStatus& status, const QPrinter& chosen,
                    const ChartRatios& ratios)
{
    QString error;
    bool ok = false;
    if (chosen.outputFormat() == QPrinter::PdfFormat && !chosen.outputFileName().isEmpty()) {
        ok = PrintReportToPdf(m, charts, status, chosen.outputFileName(), ratios, &error);
    } else {
        QPrinter job(QPrinter::HighResolution);
        CarrySettings(chosen, job);
        ok = PrintReport(m, charts, status, job, ratios, &error);
    }
    if (!ok)
        Prompt()->SetTitleStr(QStringLiteral("提示"), kPrintFailed + u'\n' + error, 1);
    return ok;
}

} // namespace rpt
