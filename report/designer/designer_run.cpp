/*
 * Builds the model before the window that uses it, so it is destroyed after it, and shows any
 * startup message before FormShowStart runs.
 */
#include "report/designer/designer_run.h"

#include <QApplication>

#include "main/core/prompt.h"
#include "report/designer/ut_main.h"

namespace rpt {

int RunDesigner(const StartupState& start, DesignerHooks& hooks)
{
    ReportModel model;
    TFrm_main w(model, start, hooks);
    w.showMaximized();
    if (!start.startupMessage.isEmpty())
        Prompt()->SetTitleStr(QStringLiteral("提示"), start.startupMessage, 1);
    w.FormShowStart();
    return QApplication::exec();
}

} // namespace rpt
