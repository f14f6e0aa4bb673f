/*
 * Runs a Python script as a child process that plays the receiving side, and lets a test read back
 * what reached it. The constructor writes the JSON script, starts the child and waits for one line
 * naming its two ports; if a step fails, it sets the error text and leaves both ports at 0. After
 * that the two sides share only files in a temporary record folder, which the accessors read
 * afresh on each call. The destructor ends the child before that folder is removed.
 */
#include "labiface/vo_standin.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

VoStandIn::VoStandIn(const QString& folder, const QByteArray& scriptJson)
{
    const QString script = record_.filePath(QStringLiteral("script.json"));
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly) || f.write(scriptJson) != scriptJson.size()) {
        error_ = QStringLiteral("cannot write the script");
        return;
    }
    // Closing flushes the script to disk, so the child started below finds it complete.
    f.close();
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The Debian package scripts/install-deps installs (a python3 earlier on PATH may be
    // a slow wrapper).
    process_.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(VO_STANDIN_SCRIPT), QStringLiteral("--ini"), folder + QStringLiteral("/VoInterface.ini"),
                    QStringLiteral("--record"), record_.path(), QStringLiteral("--script"), script});
    if (!process_.waitForStarted(10000)) {
        error_ = QStringLiteral("/usr/bin/python3 did not start");
        return;
    }
    QByteArray out;
    QDeadlineTimer deadline(20000);
    // Leaves on the first newline, after 20 seconds, or as soon as the child dies, so a crash at
    // start does not cost the whole wait.
    while (!out.contains('\n') && !deadline.hasExpired() && process_.state() == QProcess::Running) {
        process_.waitForReadyRead(200);
        out += process_.readAllStandardOutput();
    }
    const QList<QByteArray> parts = out.trimmed().split(' ');
    // "READY 40001 40002" gives command port 40001 and upload port 40002; one word more or less
    // counts as a failure.
    if (parts.size() != 3 || parts[0] != "READY") {
        error_ = QStringLiteral("no READY line: ") + QString::fromUtf8(out);
        return;
    }
    commandPort_ = parts[1].toInt();
    uploadPort_ = parts[2].toInt();
}

VoStandIn::~VoStandIn()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // The child sees the end of its input and gets five seconds to leave before it is killed.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QByteArray VoStandIn::Command(int n) const
{
    return ReadAll(record_.filePath(QStringLiteral("command-%1.bin").arg(n)));
}

bool VoStandIn::HasUpload(int n) const
{
    return QFile::exists(record_.filePath(QStringLiteral("upload-%1.bin").arg(n)));
}

QByteArray VoStandIn::Upload(int n, int waitMs) const
{
    QDeadlineTimer deadline(waitMs);
    while (!HasUpload(n) && !deadline.hasExpired())
        QThread::msleep(20);
    return ReadAll(record_.filePath(QStringLiteral("upload-%1.bin").arg(n)));
}

QStringList VoStandIn::Events() const
{
    return QString::fromUtf8(ReadAll(record_.filePath(QStringLiteral("events.txt")))).split(u'\n', Qt::SkipEmptyParts);
}

bool VoStandIn::WaitForEvent(const QString& text, int waitMs) const
{
    QDeadlineTimer deadline(waitMs);
    // The events are looked at before the deadline, so a wait of 0 still checks once.
    while (Events().filter(text).isEmpty()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}
