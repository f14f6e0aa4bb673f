/*
 * Fills QFont's substitution table, which Qt turns to when a requested family is not installed, so
 * windows and templates keep their font names unchanged.
 */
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
    // Callers racing here wait until the table is filled.
    std::call_once(once, [] {
        QFont::insertSubstitutions(kSongTi, SongTiStandIns());
        // Report templates name the other Windows Chinese fonts too; none exists here.
        for (const char* name : {"新宋体", "黑体", "楷体", "仿宋", "隶书", "幼圆", "微软雅黑", "楷体_GB2312",
                                 "仿宋_GB2312", "华文宋体", "华文中宋", "迷你简中倩"})
            QFont::insertSubstitutions(QString::fromUtf8(name), SongTiStandIns());
    });
}
