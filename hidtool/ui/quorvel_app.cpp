/*
 * Joins the tool to the system's HID backend and the libusb string reader, and runs its window
 * until the event loop ends.
 */
#include "hidtool/ui/quorvel_app.h"

#include <QApplication>

#include "hidtool/ui/devreader.h"
#include "main/core/prompt.h"
#include "main/core/ui/font_fallback.h"
#include "main/core/ui/prompt_widgets.h"

std::unique_ptr<QuorvelTool> CreateQuorvelTool(double timeScale)
{
    return std::make_unique<QuorvelTool>(CreateSystemHidBackend(), &ReadUsbStrings, timeScale);
}

int RunQuorvelWindow(QuorvelTool& tool)
{
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    InstallFontFallback();
    WidgetPrompt prompt;
    PromptScope scope(&prompt);
    // Declared after the prompt and its scope, so it is destroyed while both still exist.
    TMainForm window(tool);
    prompt.SetMainWindow(&window);
    tool.timers().start();
    window.show();
    return QApplication::exec();
}
