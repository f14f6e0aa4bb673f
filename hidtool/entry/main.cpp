// Program entry of the USB HID download tool. `--fake-device` shows the simulated
// boot loader instead of the machine's HID devices.
#include <QApplication>

#include "hidtool/ui/devreader.h"
#include "hidtool/ui/quorvel_app.h"
#include "main/core/prompt.h"
#include "main/core/ui/font_fallback.h"
#include "main/core/ui/prompt_widgets.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    InstallFontFallback();
    WidgetPrompt prompt;
    PromptScope scope(&prompt);
    const std::unique_ptr<QuorvelTool> tool = CreateQuorvelTool(ParseQuorvelArgs(app.arguments()));
    TMainForm window(*tool);
    prompt.SetMainWindow(&window);
    tool->timers().start();
    window.show();
    return app.exec();
}
