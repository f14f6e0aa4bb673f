// Program entry of the report designer and printer. Kalmora starts it without
// arguments; everything it is to do comes from [report] of the setup.ini beside it.
// `--pdf FILE` runs the preview-and-exit start without a window and prints the
// report into FILE.
#include <QApplication>
#include <QMainWindow>

#include "main/core/ui/font_fallback.h"
#include "main/core/ui/prompt_widgets.h"
#include "report/preview/report_run.h"
#include "report/preview/ut_preview.h"
#include "report/startup.h"

namespace {

// The designer window (ShowType 1) takes this place.
int RunDesigner(QApplication& app, const rpt::StartupState&)
{
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("xovreport"));
    w.show();
    return app.exec();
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
    return RunDesigner(app, start); // ShowType 1 and any other: the designer
}
