// The windows name their fonts as the program always did ("宋体" for the live value
// frames); on Linux no font of that name exists. The fallback maps it to an installed
// CJK serif (then the sans) so Chinese text never shows as boxes.
#pragma once

#include <QStringList>

// The family "宋体" and the fonts that stand in for it, in order of preference.
inline const QString kSongTi = QStringLiteral("宋体");
QStringList SongTiStandIns();

// Registers the stand-ins with QFont once per process; later calls do nothing.
void InstallFontFallback();
