// Program entry of the USB HID download tool.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Quorvel"));
    w.show();
    return app.exec();
}
