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
    // The design size where the screen's work area holds it with a window manager's
    // frame around it; on a smaller screen (a 1366 × 768 laptop) the window is
    // maximised over the work area and its form scrolls.
    const QSize design(1100, 760);
    const QSize frame(16, 48);
    const QRect area = window.screen()->availableGeometry();
    if (area.width() >= design.width() + frame.width() && area.height() >= design.height() + frame.height()) {
        window.resize(design);
        window.move(area.center() - window.rect().center());
        window.show();
    } else {
        window.showMaximized();
    }
    return app.exec();
}
