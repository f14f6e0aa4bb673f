// The fonts report texts are drawn with, on screen and on paper. Templates name the
// Windows Chinese fonts ("宋体", "黑体", ...), which do not exist here. A PDF keeps
// the text of each glyph through the font's character map read backwards; in the
// Noto CJK fonts one glyph serves an ideograph and its radical (力 and ⼒, 页 and ⻚),
// and the lower code, the radical, is what a reader would find. AR PL UMing (the
// Ming face that stands for 宋体) gives radicals glyphs of their own, so every
// character of a report is searched and copied as itself.
#pragma once

#include <QFont>
#include <QStringList>

namespace rpt {

inline const QString kReportCjkFamily = QStringLiteral("AR PL UMing CN");

// The families, in order, for a font name of a template: a Chinese name (or none)
// becomes the report's CJK font; a Latin font keeps its name with the CJK font behind
// it for the Chinese characters. The Noto fonts follow should the CJK font be missing.
QStringList ReportFamilies(const QString& templateFamily);

// `font` with the families of `templateFamily` (its size and style kept).
QFont ReportFont(QFont font, const QString& templateFamily);

} // namespace rpt
