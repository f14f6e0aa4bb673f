// Program entry of the report designer and printer.
#include <QApplication>
#include <QFileDialog>
#include <QMainWindow>

#include "main/core/prompt.h"
#include "main/core/ui/prompt_widgets.h"
#include "report/designer/designer_run.h"
#include "report/startup.h"

namespace {

// The designer's seams in this program. Preview and print belong to the page
// renderer; until it is joined here they say so instead of doing nothing.
void WireDesignerHooks(rpt::DesignerHooks& hooks)
{
    hooks.ChooseFile = [](QWidget* parent, bool save, const QString& folder, const QString& filter) {
        return save ? QFileDialog::getSaveFileName(parent, QString(), folder, filter)
                    : QFileDialog::getOpenFileName(parent, QString(), folder, filter);
    };
    const auto missing = [] {
        Prompt()->SetTitleStr(QStringLiteral("提示"), QStringLiteral("此版本的报表程序尚不能预览和打印。"), 1);
    };
    hooks.Preview = [missing](rpt::ReportModel&) { missing(); };
    hooks.Print = [missing](rpt::ReportModel&) {
        missing();
        return false;
    };
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    WidgetPrompt prompt;
    PromptScope promptScope(&prompt);
    const rpt::StartupState start = rpt::DataModuleCreate(rpt::ReportProgramFolder());
    if (start.settings.ShowType != 2) {
        rpt::DesignerHooks hooks;
        WireDesignerHooks(hooks);
        return rpt::RunDesigner(start, hooks);
    }
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("xovreport"));
    w.show();
    return app.exec();
}
