// Program entry of Kalmora. The start-up sequence grows here as the main window
// arrives; until then it opens an empty main window.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Kalmora"));
    w.resize(1024, 700);
    w.show();
    return app.exec();
}
