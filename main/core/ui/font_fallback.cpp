#include "main/core/ui/font_fallback.h"

#include <mutex>
#include <QFont>

QStringList SongTiStandIns()
{
    return {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")};
}

void InstallFontFallback()
{
    static std::once_flag once;
    std::call_once(once, [] { QFont::insertSubstitutions(kSongTi, SongTiStandIns()); });
}
