// Program entry of the report designer and printer. Kalmora starts it without
// arguments; everything it is to do comes from [report] of the setup.ini beside it.
// `--pdf FILE` runs the preview-and-exit start without a window and prints the
// report into FILE.
#include <QApplication>
#include <QFileDialog>
#include <QPrinter>

#include "main/core/prompt.h"
#include "main/core/ui/font_fallback.h"
#include "main/core/ui/prompt_widgets.h"
#include "report/designer/designer_run.h"
#include "report/preview/report_run.h"
#include "report/preview/sample_chart.h"
#include "report/preview/ut_preview.h"
#include "report/print/print_job.h"
#include "report/render/report_charts.h"
#include "report/startup.h"

namespace {

// The designer's seams in this program: its preview and print go through the same
// preview window and print job as the preview-and-exit start.
void WireDesignerHooks(rpt::DesignerHooks& hooks, const rpt::StartupState& start,
                       rpt::PreviewDialogs& dialogs)
{
    hooks.ChooseFile = [](QWidget* parent, bool save, const QString& folder, const QString& filter) {
        return save ? QFileDialog::getSaveFileName(parent, QString(), folder, filter)
                    : QFileDialog::getOpenFileName(parent, QString(), folder, filter);
    };
    hooks.Preview = [&start, &dialogs](rpt::ReportModel& m) {
        rpt::ReportCharts charts;
        rpt::ReportStatus status;
        rpt::TFrm_preview preview(m, charts, status, start, dialogs);
        preview.exec();
    };
    hooks.Print = [&start, &dialogs](rpt::ReportModel& m) {
        rpt::ReportCharts charts;
        rpt::ReportStatus status;
        if (start.settings.PrintType == 0) {
            const rpt::SampleChartResult r = rpt::BuildSampleChart(m, charts, start);
            for (const QString& e : {r.error, r.pictureError})
                if (!e.isEmpty())
                    Prompt()->SetTitleStr(QStringLiteral("提示"), e, 1);
        }
        QPrinter printer(QPrinter::HighResolution);
        if (!dialogs.PrinterSetup(nullptr, printer))
            return false;
        QString error;
        const rpt::ChartRatios ratios = rpt::ReadPrintRatios(start.programFolder);
        const bool ok = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()
                            ? rpt::PrintReportToPdf(m, charts, status, printer.outputFileName(), ratios, &error)
                            : rpt::PrintReport(m, charts, status, printer, ratios, &error);
        if (!ok)
            Prompt()->SetTitleStr(QStringLiteral("提示"), rpt::kPrintFailed + u'\n' + error, 1);
        return ok;
    };
}

} // namespace

int main(int argc, char** argv)
{
    QString pdf;
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--pdf") == 0)
            pdf = QString::fromLocal8Bit(argv[i + 1]);
    if (!pdf.isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("XOVReport"));
    InstallFontFallback();
    const rpt::StartupState start = rpt::DataModuleCreate(rpt::ReportProgramFolder());
    // Without a window nobody answers a box: messages go to the log, the exit code tells.
    if (!pdf.isEmpty())
        return rpt::RunToPdf(start, pdf);

    WidgetPrompt prompt;
    PromptScope scope(&prompt);
    rpt::WidgetPreviewDialogs dialogs;
    if (start.settings.ShowType == 2)
        return rpt::RunPreviewAndExit(start, dialogs);
    // ShowType 1 and any other: the designer.
    rpt::DesignerHooks hooks;
    WireDesignerHooks(hooks, start, dialogs);
    return rpt::RunDesigner(start, hooks);
}
