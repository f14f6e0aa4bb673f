/*
 * Joins file names to the PathInfo folders anew at each call, so PathInfo must be filled before a
 * path is asked for.
 */
#include "main/core/setup_files.h"

#include "main/core/state.h"
#include "platform/paths.h"

QString SetupIniPath()
{
    return plat::JoinPath(PathInfo.sSysPath, QString::fromLatin1(plat::names::SetupIni));
}

QString ReportSetupIniPath()
{
    return plat::JoinPath(PathInfo.sBinPath, QString::fromLatin1(plat::names::SetupIni));
}

QString ControlParamIniPath()
{
    return plat::JoinPath(PathInfo.sSysPath, QStringLiteral("ControlParam.ini"));
}
