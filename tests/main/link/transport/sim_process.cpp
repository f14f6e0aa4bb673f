/*
 * Runs the simulator as a child process and talks to it in text lines, and prepares an
 * installation folder for the link under test. Start() must succeed before Command() is used,
 * since it consumes the start-up lines and picks the TCP port out of them. Both take their lines
 * from ReadLine(), which keeps unread output in `pending_` between calls. CopyStarterSettings()
 * should come before UseLinkSettings() on the same folder, because it replaces setup.ini.
 */
#include "sim_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "main/core/startup_settings.h"
#include "main/core/state.h"
#include "main/link/link_settings.h"
#include "main/link/linkruntime.h"
#include "main/link/reply_apply.h"
#include "platform/ini.h"

SimProcess::~SimProcess()
{
    Stop();
}

bool SimProcess::Start(const QStringList& args)
{
    proc_.setProgram(QStringLiteral(XOVSIM_PATH));
    proc_.setArguments(args);
    // Error output stays apart so that it cannot break into the lines parsed below.
    proc_.setProcessChannelMode(QProcess::SeparateChannels);
    proc_.start();
    if (!proc_.waitForStarted(5000)) {
        error_ = QStringLiteral("xovsim did not start: ") + proc_.errorString();
        return false;
    }
    for (;;) {
        // The bound only keeps a simulator that never gets ready from hanging the test:
        // on a loaded computer its start (and the test's database server beside it)
        // may take many seconds.
        const QString line = ReadLine(60000);
        if (line.isNull()) {
            error_ = QStringLiteral("xovsim is not ready: ") + QString::fromUtf8(proc_.readAllStandardError());
            return false;
        }
        if (line.startsWith(QLatin1String("xovsim: tcp ")))
            tcpPort_ = quint16(line.section(QLatin1Char(':'), -1).toUInt());
        if (line == QLatin1String("xovsim: ready"))
            return true;
    }
}

QString SimProcess::ReadLine(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        const int nl = pending_.indexOf('\n');
        if (nl >= 0) {
            // Bytes are decoded once the line is complete, so a UTF-8 character split between two
            // reads survives.
            const QString line = QString::fromUtf8(pending_.left(nl)).trimmed();
            pending_.remove(0, nl + 1);
            return line;
        }
        const qint64 left = timeoutMs - t.elapsed();
        if (left <= 0 || proc_.state() != QProcess::Running)
            return QString();
        proc_.waitForReadyRead(int(left));
        pending_ += proc_.readAllStandardOutput();
    }
}

QString SimProcess::Command(const QString& line)
{
    proc_.write((line + QLatin1Char('\n')).toUtf8());
    proc_.waitForBytesWritten(2000);
    // Other output is skipped until the reply. The 5 seconds apply to each line, and a null string
    // means time-out or a simulator that has ended.
    for (;;) {
        const QString reply = ReadLine(5000);
        if (reply.isNull() || reply.startsWith(QLatin1String("ok")) || reply.startsWith(QLatin1String("error")))
            return reply;
    }
}

void SimProcess::Stop()
{
    if (proc_.state() == QProcess::NotRunning)
        return;
    proc_.kill();
    proc_.waitForFinished(3000);
}

bool CopyStarterSettings(const QString& starterHome, const QString& home)
{
    QDir(home).mkpath(QStringLiteral("SystemSet"));
    for (const char* name : {"setup.ini", "ControlParam.ini"}) {
        const QString from = starterHome + QStringLiteral("/SystemSet/") + QLatin1String(name);
        const QString to = home + QStringLiteral("/SystemSet/") + QLatin1String(name);
        // QFile::copy does not overwrite an existing file.
        QFile::remove(to);
        if (!QFile::copy(from, to))
            return false;
        // The copy takes over the source's permissions, and a read-only starter file would block
        // later writes.
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    }
    return true;
}

void UseLinkSettings(const QString& home, const std::map<QString, QString>& linkSet)
{
    ResetProgramState();
    ResetLinkState();
    ResetReceiveState();
    FillPathInfo(home);
    // LinkSettingsFile() is asked after FillPathInfo() has set the paths. Keys absent from
    // `linkSet` keep the values already in the file.
    plat::IniFile ini(LinkSettingsFile());
    for (const auto& [key, value] : linkSet)
        ini.writeString(QStringLiteral("LinkSet"), key, value);
    UpDateLinkParam();
}
