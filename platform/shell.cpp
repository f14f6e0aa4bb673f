// Starting programs and opening documents, answered with the shell's result codes
// that the callers test and show.
#include "platform/system.h"

#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

namespace plat {

namespace {

enum ShellCode {
    kOutOfResources = 0,
    kFileNotFound = 2,
    kPathNotFound = 3,
    kAccessDenied = 5,
    kBadFormat = 11,
    kNoAssociation = 31,
    kStarted = 42, // any value above 32 means success
};

// Paths written for the old platform use "\" between folders.
QString UnixPath(QString path)
{
    path.replace(u'\\', u'/');
    return path;
}

// The file the caller meant: as written, else with other letter case, else
// without a ".exe" ending (programs of this installation have none on Linux).
QString Resolve(const QString& path)
{
    if (QFileInfo::exists(path))
        return path;
    const QFileInfo fi(path);
    QStringList names{fi.fileName()};
    if (fi.fileName().endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        names << fi.fileName().chopped(4);
    for (const QString& name : names) {
        const QString found = FindNoCase(fi.path(), name);
        if (QFileInfo::exists(found))
            return found;
    }
    return QString();
}

bool HasWindowsProgramEnding(const QString& path)
{
    static const char* endings[] = {".exe", ".com", ".bat", ".cmd"};
    for (const char* e : endings)
        if (path.endsWith(QLatin1String(e), Qt::CaseInsensitive))
            return true;
    return false;
}

// A file the system can run: an ELF binary or a script with "#!".
bool IsRunnableFormat(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return true; // execute-only: the start itself will tell
    const QByteArray head = f.read(4);
    return head.startsWith("\x7F" "ELF") || head.startsWith("#!");
}

ShellResult StartDetached(const QString& program, const QStringList& args, const QString& dir)
{
    qint64 pid = 0;
    if (QProcess::startDetached(program, args, dir, &pid))
        return {kStarted};
    return {access(QFile::encodeName(program).constData(), X_OK) == 0 ? kBadFormat : kAccessDenied};
}

} // namespace

ShellResult ShellExecute(const QString& verb, const QString& file, const QString& params, const QString& dir)
{
    const QString v = verb.trimmed();
    const QString path = UnixPath(file.trimmed());
    if (path.isEmpty())
        return {kFileNotFound};

    QString target = Resolve(path);
    if (target.isEmpty()) {
        // A bare program name is looked up along PATH, as the shell searched its folders.
        if (!path.contains(u'/')) {
            target = QStandardPaths::findExecutable(path);
            if (target.isEmpty() && path.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
                target = QStandardPaths::findExecutable(path.chopped(4));
        }
        if (target.isEmpty()) {
            const QString folder = QFileInfo(path).absolutePath();
            return {QFileInfo(folder).isDir() ? kFileNotFound : kPathNotFound};
        }
    }

    QString workDir = UnixPath(dir.trimmed());
    if (!workDir.isEmpty() && !QFileInfo(workDir).isDir())
        return {kPathNotFound};

    if (!v.isEmpty() && v.compare(QLatin1String("open"), Qt::CaseInsensitive) != 0)
        return {kNoAssociation}; // no other verb has a handler here

    const QFileInfo info(target);
    const bool executable = info.isFile() && info.isExecutable();
    if (executable) {
        if (!IsRunnableFormat(target))
            return {kBadFormat};
        if (workDir.isEmpty())
            workDir = info.absolutePath();
        return StartDetached(info.absoluteFilePath(), QProcess::splitCommand(params), workDir);
    }
    if (info.isFile() && !info.isReadable())
        return {kAccessDenied};
    // A Windows program copied over from an old installation cannot run here, and
    // handing it to a document viewer would not run it either.
    if (info.isFile() && HasWindowsProgramEnding(target))
        return {kBadFormat};

    // A document or folder: the desktop's handler opens it.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return {kNoAssociation};
    return StartDetached(opener, {info.absoluteFilePath()}, workDir.isEmpty() ? QDir::homePath() : workDir);
}

QString ShellErrorText(int code)
{
    switch (code) {
    case 0: return QStringLiteral("操作系统资源溢出! ");
    case 2: return QStringLiteral("指定的文件没有找到. ");
    case 3: return QStringLiteral("指定的文件路径没有找到. ");
    case 5: return QStringLiteral("操作系统拒绝访问指定的文件. ");
    case 8: return QStringLiteral("没有足够的内存来完成此操作 ");
    case 11: return QStringLiteral("指定的.EXE文件非法(不是一个有效的Win32程序) ");
    case 26: return QStringLiteral("发生了一个访问共享冲突 ");
    case 27: return QStringLiteral("文件名的关联不完整或是一个非法关联 ");
    case 28: return QStringLiteral("由于请求时间超期,DDE   事务无法完成 ");
    case 29: return QStringLiteral("事务失败 ");
    case 30: return QStringLiteral("其它DDE事务正在处理无法响应当前请求事务. ");
    case 31: return QStringLiteral("没有与当前文件扩展名相关联的服务程序 ");
    case 32: return QStringLiteral("指定的动态连接库没有找到 ");
    default: return QString();
    }
}

} // namespace plat
