// shangchuan/Upload.exe on this system. The platforms' uploaders are Windows programs
// of their makers; this stand-in only says so: it notes in Upload.log beside it that
// it cannot send here and leaves every queued row where it is, then stays while the
// main program runs with the exchange on ([SC_Flag] End_Flag "1" of pz_set.ini) so
// that the main program sees its uploader running and starts no second copy.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "platform/ini.h"

namespace {

bool Running(const QString& pzSet)
{
    if (!QFileInfo::exists(pzSet))
        return false;
    return plat::IniFile(pzSet).readString(QStringLiteral("SC_Flag"), QStringLiteral("End_Flag")).trimmed() ==
           QLatin1String("1");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QDir here(QCoreApplication::applicationDirPath());
    QFile log(here.filePath(QStringLiteral("Upload.log")));
    if (log.open(QIODevice::Append | QIODevice::Text)) {
        log.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                             QStringLiteral(" 上传程序在本系统上不可用：没有发送任何数据，队列中的数据保留在sctemp.mdb中。\n");
        log.write(line.toUtf8());
        log.close();
    }
    const QString pzSet = here.filePath(QStringLiteral("pz_set.ini"));
    // The main program writes End_Flag "1" once it has seen this program start.
    for (int i = 0; i < 20 && !Running(pzSet); ++i)
        QThread::msleep(500);
    while (Running(pzSet))
        QThread::msleep(1000);
    return 0;
}
