#include "main/platforms/platform_programs.h"

#include <QFileInfo>
#include <QProcess>

#include "main/core/app_error.h"
#include "main/platforms/upload_settings.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace {

constexpr int kStarted = 42;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kBadFormat = 11;

// The file a setting names: "\" taken as "/", found without regard to letter case and
// without a ".exe" ending when it is not there as written.
QString ResolveProgram(const QString& path)
{
    QString p = path.trimmed();
    p.replace(u'\\', u'/');
    if (p.isEmpty() || QFileInfo::exists(p))
        return p;
    const QFileInfo fi(p);
    QString found = plat::FindNoCase(fi.path(), fi.fileName());
    if (!QFileInfo::exists(found) && fi.fileName().endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        found = plat::FindNoCase(fi.path(), fi.fileName().chopped(4));
    return QFileInfo::exists(found) ? found : p;
}

} // namespace

int StartPlatformProgram(const QString& path, const QStringList& args, qint64* startedPid)
{
    const QString target = ResolveProgram(path);
    if (target.isEmpty())
        return kFileNotFound;
    const QFileInfo info(target);
    if (!info.exists())
        return QFileInfo(info.absolutePath()).isDir() ? kFileNotFound : kPathNotFound;
    // A folder, a device or a document is no program, whatever the settings say.
    if (!info.isFile())
        return kBadFormat;
    if (!info.isExecutable())
        return info.fileName().endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ? kBadFormat : kAccessDenied;
    qint64 pid = 0;
    if (!QProcess::startDetached(info.absoluteFilePath(), args, info.absolutePath(), &pid))
        return kBadFormat;
    if (startedPid)
        *startedPid = pid;
    return kStarted;
}

void RaiseShellError(int code)
{
    if (code > 32)
        return;
    const QString text = plat::ShellErrorText(code);
    throw AppError(text.isEmpty() ? QStringLiteral("程序启动失败（%1）").arg(code) : text);
}

QString UploaderPath()
{
    return UploadFolder() + QStringLiteral("Upload.exe");
}

int StartUploader()
{
    const QString path = ResolveProgram(UploaderPath());
    // A second copy would send the same queue rows twice.
    if (QFileInfo(path).isFile() && plat::CountProgramsAt(path) > 0)
        return kStarted;
    return StartPlatformProgram(path);
}

bool RegisterComDll(const QString& path, QString* reason)
{
    if (reason)
        *reason = QStringLiteral("本系统不支持注册COM组件，未加载：") + path;
    return false;
}

QString DataLinkEditorUnavailableText()
{
    return QStringLiteral("本系统没有数据连接编辑程序，请用文本编辑器修改数据连接文件（UTF-16编码，[oledb] Provider）。");
}
