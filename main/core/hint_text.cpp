/*
 * Looks up one control's hint text, building the ini reader anew on each call, with a fixed
 * fallback.
 */
#include "main/core/hint_text.h"

#include "main/core/state.h"
#include "platform/ini.h"
#include "platform/paths.h"

QString ReadHintText(const QString& key)
{
    const plat::IniFile ini(plat::JoinPath(PathInfo.sSysPath, QStringLiteral("sysParam.ini")));
    return ini.readString(QStringLiteral("Title"), key.trimmed(), QStringLiteral("ReadError"));
}
