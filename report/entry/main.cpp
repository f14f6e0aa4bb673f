// Program entry of the report designer and printer.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("xovreport"));
    w.show();
    return app.exec();
}
