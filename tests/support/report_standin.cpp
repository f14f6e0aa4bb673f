// Stands in for the report program where a test only checks the hand-over: it
// records how it was started and keeps a copy of the files it was handed (its own
// folder's setup.ini and database/PrintList.mdb) under "standin_seen/<n>/", then
// stays for XOV_STANDIN_LINGER_MS milliseconds (default 0) so tests can see it run.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QThread>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString home = QCoreApplication::applicationDirPath();
    QDir seen(home + QStringLiteral("/standin_seen"));
    seen.mkpath(QStringLiteral("."));
    int n = 1;
    while (seen.exists(QString::number(n)))
        ++n;
    const QString run = QString::number(n);
    seen.mkpath(run);
    const QString out = seen.filePath(run);
    QFile::copy(home + QStringLiteral("/setup.ini"), out + QStringLiteral("/setup.ini"));
    QFile::copy(home + QStringLiteral("/database/PrintList.mdb"), out + QStringLiteral("/PrintList.mdb"));
    QFile args(out + QStringLiteral("/args.txt"));
    if (args.open(QIODevice::WriteOnly)) {
        QTextStream s(&args);
        s << QDir::currentPath() << '\n';
        for (const QString& a : app.arguments().mid(1))
            s << a << '\n';
    }
    QFile done(out + QStringLiteral("/done"));
    done.open(QIODevice::WriteOnly);
    const int linger = qEnvironmentVariableIntValue("XOV_STANDIN_LINGER_MS");
    if (linger > 0)
        QThread::msleep(static_cast<unsigned long>(linger));
    return 0;
}
