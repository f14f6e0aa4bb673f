/*
 * Reads folder names and ini sections into string lists and hands folder deletion to the platform
 * layer. Lists passed in by the caller are emptied first, so nothing from an earlier call remains.
 */
#include "main/core/folders.h"
#include "main/core/setup_files.h"

#include <QDir>

#include "main/core/state.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/system.h"

void ListSubDirs(const QString& folder, QStringList& out)
{
    out.clear();
    // QDir takes an empty path as the current directory, whose sub-folders would then be listed.
    if (folder.isEmpty())
        return;
    // Plain folders only: hidden folders and links are not test types.
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& fi : entries) {
        if (fi.isSymLink() || fi.isHidden())
            continue;
        out.append(fi.fileName());
    }
}

void LoadReleReportList(const QString& /*unused*/, QStringList& out)
{
    out.clear();
    const plat::IniFile ini(ReportSetupIniPath());
    const QString sec = QStringLiteral("ReleReport");
    for (const QString& key : ini.readSection(sec))
        out.append(key + QLatin1Char('=') + ini.readString(sec, key).trimmed());
}

bool DeleteFolder(const QString& path)
{
    // The trimming serves this test alone; the path itself is passed on as given.
    if (path.trimmed().isEmpty())
        return false;
    return plat::DeleteFolder(path);
}

QStringList PickListChoices(const QString& expParamIniPath, const QString& paramName)
{
    QStringList out;
    const plat::IniFile ini(expParamIniPath);
    const QString sec = paramName.trimmed();
    // A blank name would read an unnamed section, so it yields no choices.
    if (sec.isEmpty())
        return out;
    for (const QString& key : ini.readSection(sec))
        out.append(ini.readString(sec, key).trimmed());
    return out;
}
