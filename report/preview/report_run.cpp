// The preview-and-exit start.
#include "report/preview/report_run.h"

#include "main/core/prompt.h"
#include "report/fill.h"
#include "report/page_flow.h"
#include "report/page_heads.h"
#include "report/preview/sample_chart.h"
#include "report/preview/ut_preview.h"
#include "report/print/print_job.h"
#include "report/render/report_charts.h"

namespace rpt {

namespace {

// The start of every run: page 1 is A4 portrait with 25 mm margins until the
// template says otherwise, then the template is filled.
ReportStatus Fill(ReportModel& m, const StartupState& start)
{
    if (!start.startupMessage.isEmpty())
        Prompt()->PlainMessage(QStringLiteral("XOVReport"), start.startupMessage);
    m.setpagegrid(QStringLiteral("pg_1"), 210, 297, 25, 25, 25, 25);
    const FillOutcome out = FillForPreview(m, start);
    ReportStatus status;
    status.statusCode = out.statusCode;
    if (out.statusCode != 0) {
        Prompt()->SetTitleStr(out.caption, out.text, 1);
        return status;
    }
    FlowReportPages(m);
    // The page numbers a long group's pages get, and the heads of every printed page,
    // print in their margins clear of the rows; a page that cannot is damaged.
    if (const QString fault = CheckPrintedHeads(m); !fault.isEmpty()) {
        status.statusCode = 3;
        Prompt()->SetTitleStr(QStringLiteral("提示 E—3"),
                              kFillFailed + u'\n' +
                                  QStringLiteral("模板文件 %1 已损坏：%2").arg(start.settings.LastModule, fault),
                              1);
    }
    return status;
}

} // namespace

int RunPreviewAndExit(const StartupState& start, PreviewDialogs& dialogs)
{
    ReportModel m;
    ReportStatus status = Fill(m, start);
    const bool filled = status.statusCode == 0; // drawing the logo changes the status later
    ReportCharts charts;
    TFrm_preview preview(m, charts, status, start, dialogs);
    preview.exec();
    if (!filled)
        return 3;
    return m.prt_unplaced > 0 ? kRowsLeftOut : 0;
}

int RunToPdf(const StartupState& start, const QString& pdf)
{
    ReportModel m;
    ReportStatus status = Fill(m, start);
    if (status.statusCode == 3)
        return 3;
    if (start.settings.PrintType == 0 && m.groupids.empty()) {
        Prompt()->SetTitleStr(QStringLiteral("提示 E—3"), kNothingToPrint, 1);
        return 3;
    }
    ReportCharts charts;
    BuildChartForPrint(m, charts, start);
    QString error;
    int failedPages = 0;
    if (!PrintReportToPdf(m, charts, status, pdf, ReadPrintRatios(start.programFolder), &error, &failedPages)) {
        Prompt()->SetTitleStr(QStringLiteral("提示"), kPrintFailed + u'\n' + error, 1);
        return 1;
    }
    // The pages that could be drawn are in the file; the ones that could not were told.
    if (failedPages > 0)
        return 1;
    // The rows that fit are in the file; the caller learns that the group is not whole.
    if (const QString unplaced = UnplacedText(m, start.settings.PrintType > 0); !unplaced.isEmpty()) {
        Prompt()->SetTitleStr(QStringLiteral("提示"), unplaced, 1);
        return kRowsLeftOut;
    }
    return 0;
}

} // namespace rpt
