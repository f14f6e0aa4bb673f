// The preview-and-exit start of the report program (ShowType 2): the last template
// is filled from the hand-over, shown in the preview (or written to a PDF file
// without a window) and the program ends.
#pragma once

#include <QString>

#include "report/startup.h"

namespace rpt {

class PreviewDialogs;

// Exit code of a report written without some of its rows: the template's table
// cannot go on to a further page, and the rows below the page's foot were left out.
inline constexpr int kRowsLeftOut = 2;

// Fills, opens the preview modally and returns when it closes. A failed fill is
// told (提示 E—3) and the preview opens all the same.
int RunPreviewAndExit(const StartupState& start, PreviewDialogs& dialogs);

// Fills and prints straight into `pdf`. Exit code 0 when the file was written, 3 when
// the template or data could not be read or a test record has no specimen to print
// (no file then either), 1 when printing failed (no file then),
// kRowsLeftOut when the file holds the report without the rows no page could take.
int RunToPdf(const StartupState& start, const QString& pdf);

} // namespace rpt
