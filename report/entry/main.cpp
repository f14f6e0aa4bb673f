// Program entry of the report designer and printer. Kalmora starts it without
// arguments; everything it is to do comes from [report] of the setup.ini beside it.
// `--pdf FILE` (or KALMORA_REPORT_PDF) runs the preview-and-exit start without a
// window and prints the report into FILE.
#include <QApplication>

#include "report/entry/report_program.h"

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (!rpt::PdfTarget(args).isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    rpt::PrepareReportApplication();
    return rpt::RunReportProgram(QApplication::arguments().mid(1));
}
