// Program entry of Kalmora: the application object (no error leaves an event
// handler), then the program's life as KalmoraApp runs it (single instance, start-up,
// message loop, shutdown).
#include "main/app/guarded_application.h"
#include "main/app/kalmora_app.h"

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kalmora"));
    // The main window decides when the program ends (its closing question).
    QApplication::setQuitOnLastWindowClosed(false);
    KalmoraOptions options;
    options.arguments = QCoreApplication::arguments().mid(1);
    KalmoraApp kalmora(options);
    return kalmora.Exec();
}
