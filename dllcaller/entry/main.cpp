// Program entry of the example caller of the machine-control library.
#include <QApplication>
#include <QScreen>

#include "dllcaller/ui/trevin_form.h"
#include "main/core/prompt.h"
#include "main/core/ui/font_fallback.h"
#include "main/core/ui/prompt_widgets.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Trevin"));
    InstallFontFallback();
    WidgetPrompt prompt;
    PromptScope scope(&prompt);
    // The library sits beside the program, whichever installation it serves.
    TForm_Trevin window(QCoreApplication::applicationDirPath());
    prompt.SetMainWindow(&window);
    window.resize(1100, 760);
    window.move(window.screen()->availableGeometry().center() - window.rect().center());
    window.show();
    return app.exec();
}
