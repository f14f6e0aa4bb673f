// File copy and folder removal in place of the shell's file operations.
#include "platform/system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace plat {

int CopyFile1(const QString& src, const QString& dst)
{
    const QFileInfo from(src);
    if (src.isEmpty() || dst.isEmpty() || !from.isFile())
        return -1;
    const QFileInfo to(dst);
    if (to.exists() && to.canonicalFilePath() == from.canonicalFilePath())
        return 1; // already in place
    // The shell created a missing destination folder on its own.
    if (!QDir().mkpath(to.absolutePath()))
        return -1;

    QFile in(src);
    if (!in.open(QIODevice::ReadOnly))
        return -1;
    // Through a temporary file and rename: a failed copy leaves the old destination
    // as it was, never half a file.
    QSaveFile out(dst);
    if (!out.open(QIODevice::WriteOnly))
        return -1;
    // A replaced file keeps its mode (QSaveFile carries it over); a new one is for its
    // owner only, as the databases and settings files it copies hold passwords and codes.
    if (!to.exists())
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray buf;
    for (;;) {
        buf = in.read(1 << 20);
        if (buf.isEmpty())
            break;
        if (out.write(buf) != buf.size()) {
            out.cancelWriting();
            return -1;
        }
    }
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        return -1;
    }
    return out.commit() ? 1 : -1;
}

bool DeleteFolder(const QString& path)
{
    // An empty path would name the working folder; that is never what a caller means.
    if (path.trimmed().isEmpty())
        return false;
    const QFileInfo info(path);
    if (info.isSymLink())
        return QFile::remove(path); // the link goes, not what it points to
    if (info.isDir()) {
        if (info.isRoot())
            return false;
        return QDir(path).removeRecursively();
    }
    if (info.exists())
        return QFile::remove(path);
    return false; // nothing to delete counts as a failure, as with the shell
}

} // namespace plat
