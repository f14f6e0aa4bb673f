#include "report/render/report_fonts.h"

#include "main/core/ui/font_fallback.h"

namespace rpt {

QStringList ReportFamilies(const QString& templateFamily)
{
    const QString name = templateFamily.trimmed();
    QStringList families{kReportCjkFamily};
    families << SongTiStandIns();
    // A name with characters beyond Latin-1 is one of the Windows Chinese fonts.
    bool latin = !name.isEmpty();
    for (const QChar c : name)
        latin = latin && c.unicode() < 0x100;
    if (latin)
        families.prepend(name);
    return families;
}

QFont ReportFont(QFont font, const QString& templateFamily)
{
    font.setFamilies(ReportFamilies(templateFamily));
    return font;
}

} // namespace rpt
