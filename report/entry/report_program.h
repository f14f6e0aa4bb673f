// The report program as its entry runs it, kept apart from main() so that tests run
// the same start-up and the same bindings: the application's set-up, the designer's
// seams bound to the preview window and the print job, and the start path that
// [report] chooses.
#pragma once

#include <QString>
#include <QStringList>

namespace rpt {

struct DesignerHooks;
class PreviewDialogs;

// Started by another program (which passes no arguments), the report program prints
// into the file this variable names in place of `--pdf FILE`: for unattended runs.
inline constexpr char kPdfEnv[] = "KALMORA_REPORT_PDF";

// The PDF file to print into without a window (`--pdf FILE` or kPdfEnv); "" for none.
QString PdfTarget(const QStringList& args);

// Name, Chinese fonts and Qt's own Chinese texts; once the application object exists.
void PrepareReportApplication();

// The designer's preview and print run on the settings the designer holds when they
// are asked for (a template opened or the chart colours changed since the start).
void WireDesignerHooks(DesignerHooks& hooks, PreviewDialogs& dialogs);

// Everything after the application object: the settings, then `--pdf FILE`, the
// preview-and-exit start or the designer. The exit code; the databases are closed
// before it comes back.
int RunReportProgram(const QStringList& args);

} // namespace rpt
