// What the designer asks of the rest of the report program: the page renderer's
// preview and print, and the file dialogs (so tests never wait on one). The report
// program's entry binds them.
#pragma once

#include <QString>

#include "main/core/hook.h"
#include "report/model.h"
#include "report/startup.h"

class QWidget;

namespace rpt {

struct DesignerHooks {
    // Shows the filled print copies in the preview window (modal), with the settings
    // the designer holds now (its template, the chart colours).
    Hook<void(ReportModel&, const StartupState&)> Preview{"rpt.Designer.Preview"};
    // Prints the filled print copies with those settings; false when the job failed
    // (the print path has told the operator).
    Hook<bool(ReportModel&, const StartupState&)> Print{"rpt.Designer.Print"};
    // A file chosen in an open (save false) or save dialog starting in `folder` with
    // the filter; "" when cancelled.
    Hook<QString(QWidget* parent, bool save, const QString& folder, const QString& filter)> ChooseFile{
        "rpt.Designer.ChooseFile"};
};

} // namespace rpt
