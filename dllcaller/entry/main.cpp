// Program entry of the example caller of the machine-control library.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Trevin"));
    w.show();
    return app.exec();
}
