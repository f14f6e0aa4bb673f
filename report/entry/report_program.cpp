#include "report/entry/report_program.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>

#include "main/core/prompt.h"
#include "main/core/ui/font_fallback.h"
#include "main/core/ui/prompt_widgets.h"
#include "main/core/ui/qt_translations.h"
#include "platform/db.h"
#include "report/database.h"
#include "report/designer/designer_run.h"
#include "report/preview/report_run.h"
#include "report/preview/sample_chart.h"
#include "report/preview/ut_preview.h"
#include "report/print/print_job.h"
#include "report/render/report_charts.h"
#include "report/startup.h"

namespace rpt {

QString PdfTarget(const QStringList& args)
{
    for (int i = 0; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--pdf"))
            return args[i + 1];
    return qEnvironmentVariable(kPdfEnv);
}

void PrepareReportApplication()
{
    QApplication::setApplicationName(QStringLiteral("XOVReport"));
    InstallFontFallback();
    InstallQtTranslations();
}

void WireDesignerHooks(DesignerHooks& hooks, PreviewDialogs& dialogs)
{
    hooks.ChooseFile = [](QWidget* parent, bool save, const QString& folder, const QString& filter) {
        return save ? QFileDialog::getSaveFileName(parent, QString(), folder, filter)
                    : QFileDialog::getOpenFileName(parent, QString(), folder, filter);
    };
    hooks.Preview = [&dialogs](ReportModel& m, const StartupState& now) {
        ReportCharts charts;
        ReportStatus status;
        TFrm_preview preview(m, charts, status, now, dialogs);
        preview.exec();
    };
    hooks.Print = [&dialogs](ReportModel& m, const StartupState& now) {
        ReportCharts charts;
        ReportStatus status;
        BuildChartForPrint(m, charts, now);
        QPrinter printer(QPrinter::HighResolution);
        if (!dialogs.PrinterSetup(nullptr, printer))
            return false;
        return PrintOnPrinter(m, charts, status, printer, ReadPrintRatios(now.programFolder));
    };
}

namespace {

// A connection that only read leaves the log files of the exchange file behind when
// it closes; the close of a writing connection folds them into the file and removes
// them, unless another program still has the file open.
void FoldLogIntoFile(const QString& db)
{
    if (db.isEmpty() || (!QFileInfo::exists(db + QStringLiteral("-wal")) &&
                         !QFileInfo::exists(db + QStringLiteral("-shm"))))
        return;
    if (plat::OpenDatabase(db).isOpen())
        plat::CloseDatabase(db);
}

int Run(const QStringList& args, const StartupState& start)
{
    const QString pdf = PdfTarget(args);
    // Without a window nobody answers a box: messages go to the log, the exit code tells.
    if (!pdf.isEmpty())
        return RunToPdf(start, pdf);

    WidgetPrompt prompt;
    PromptScope scope(&prompt);
    WidgetPreviewDialogs dialogs;
    if (start.settings.ShowType == 2)
        return RunPreviewAndExit(start, dialogs);
    // ShowType 1 and any other: the designer.
    DesignerHooks hooks;
    WireDesignerHooks(hooks, dialogs);
    return RunDesigner(start, hooks);
}

} // namespace

int RunReportProgram(const QStringList& args)
{
    const StartupState start = DataModuleCreate(ReportProgramFolder());
    const int code = Run(args, start);
    // Every database file complete in itself when the program ends: the main program
    // (or a copy of the .mdb) reads the chart row without the write-ahead log.
    CloseAllReadOnly();
    plat::CloseAllDatabases();
    FoldLogIntoFile(start.exchangeDb);
    return code;
}

} // namespace rpt
