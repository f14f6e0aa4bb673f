/*
 * Turns a head's entry into a rectangle in page coordinates and tests it against its margin band
 * and the cells of its page. HeadTextSize estimates the text, HeadRect places it, and CheckHead
 * compares the result with HeadBand first and the cells second. CheckHeads runs this over a
 * caller's list and cells, while CheckPrintedHeads groups a whole model's heads and cells by page
 * number first. Both stop at the first fault, and an empty fault string means the heads are clear.
 */
#include "report/page_heads.h"

#include <algorithm>
#include <cmath>
#include <QHash>

namespace rpt {

namespace {

// A missing or non-numeric field gives 0, which matches no alignment case in HeadRect and leaves
// that coordinate at 0, the page's edge rather than the band's.
int Code(const QString& f)
{
    bool ok = false;
    const int v = f.trimmed().toInt(&ok);
    return ok ? v : 0;
}

} // namespace

QString HeadPage(const QString& name)
{
    return getIdxFromNameStr(name, 2, u'_');
}

bool IsFooterHead(const QString& name)
{
    return name.contains(QLatin1String("rr"), Qt::CaseInsensitive);
}

// The text size must already be measured at scale s, since only the margins and insets are
// multiplied by it. With s = 1, a page 800 wide, side margins of 50 and text 100 wide, x is 60 for
// left, 350 for centred and 640 for right.
QRect HeadRect(const PageSize& ps, const QString& name, const QStringList& fields, QSize text, double s)
{
    const bool footer = IsFooterHead(name);
    const double x0 = ps.left, x1 = ps.width - ps.right;
    const double y0 = footer ? ps.height - ps.bottom : 0, y1 = footer ? ps.height : ps.top;
    int x = 0, y = 0;
    switch (Code(fields.value(9))) {
    case 1: x = int(10 * s + s * x0); break;
    case 2: x = int(s * x0 + (s * x1 - s * x0 - text.width()) / 2); break;
    case 3: x = int(s * x0 + (s * x1 - s * x0 - text.width() - 10 * s)); break;
    default: break;
    }
    switch (Code(fields.value(10))) {
    case 1: y = int(15 * s + s * y0); break;
    case 2: y = int(s * y0 + (s * y1 - s * y0 - text.height()) / 2); break;
    case 3: y = int(s * y0 + (s * y1 - s * y0 - text.height() - 15 * s)); break;
    default: break;
    }
    return QRect(x, y, text.width() + 1, text.height());
}

QRect HeadBand(const PageSize& ps, const QString& name)
{
    const int x0 = ps.left, x1 = ps.width - ps.right;
    // QRect built from two points includes both corners, hence the - 1: the band's width is
    // exactly x1 - x0.
    if (IsFooterHead(name))
        return QRect(QPoint(x0, ps.height - ps.bottom), QPoint(x1 - 1, ps.height - 1));
    return QRect(QPoint(x0, 0), QPoint(x1 - 1, ps.top - 1));
}

QSize HeadTextSize(const QString& text, int points)
{
    // An entry without a readable point size arrives as 0 and is measured as 1 point, so the size
    // never collapses to nothing.
    const double em = std::max(1, points) * kDesignDpi / 72.0;
    double width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x2E80 ? em : 0.6 * em;
    return QSize(int(std::ceil(width)), int(std::ceil(1.5 * em)));
}

namespace {

HeadFault CheckHead(const PageSize& ps, const QString& name, const QString& entry, const std::vector<QRect>& cells)
{
    const QStringList f = splitStr(entry);
    const QString text = f.value(1).trimmed();
    if (text.isEmpty())
        return {};
    const bool footer = IsFooterHead(name);
    const QString what = footer ? QStringLiteral("页码") : QStringLiteral("页眉");
    const QRect r = HeadRect(ps, name, f, HeadTextSize(text, f.value(3).trimmed().toInt()));
    const QRect band = HeadBand(ps, name);
    if (!band.contains(r)) {
        const bool across = r.left() < band.left() || r.right() > band.right();
        // All values go into one arg call, so a percent sign and digit inside the head's own text
        // are not taken for a placeholder.
        return {QStringLiteral("%1“%2”放不进%3（页边距之间宽 %4、高 %5 毫米，它需要宽 %6、高 %7 毫米）")
                    .arg(what, text, footer ? QStringLiteral("下边距") : QStringLiteral("上边距"), Mm(band.width()),
                         Mm(band.height()), Mm(r.width()), Mm(r.height())),
                !footer, across};
    }
    for (const QRect& c : cells)
        if (c.intersects(r))
            return {QStringLiteral("%1“%2”压在表格上（%3边距 %4 毫米，表格从页面上 %5 毫米处起到 %6 毫米处止）")
                        .arg(what, text, footer ? QStringLiteral("下") : QStringLiteral("上"),
                             Mm(footer ? ps.bottom : ps.top), Mm(c.top()), Mm(c.bottom() + 1)),
                    !footer, false};
    return {};
}

} // namespace

HeadFault CheckHeads(const PageSize& ps, const EntryList& heads, const QString& page, const std::vector<QRect>& cells)
{
    for (int i = 0; i < heads.size(); ++i) {
        const QString name = heads.name(i).trimmed();
        if (!page.isEmpty() && HeadPage(name) != page)
            continue;
        if (HeadFault h = CheckHead(ps, name, heads.value(i), cells); !h.fault.isEmpty())
            return h;
    }
    return {};
}

std::vector<QRect> CellRects(const EntryList& cells, const QString& page)
{
    std::vector<QRect> out;
    for (int i = 0; i < cells.size(); ++i) {
        const Fcell c = strToCell(cells.value(i));
        if (!page.isEmpty() && c.pagename.trimmed().compare(page.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        // Cell ends are exclusive: sx 10 and ex 20 cover pixels 10 to 19, so a head that merely
        // touches a cell's edge does not intersect it. Cells without area are dropped.
        if (c.ex > c.sx && c.ey > c.sy)
            out.emplace_back(QPoint(c.sx, c.sy), QPoint(c.ex - 1, c.ey - 1));
    }
    return out;
}

QString CheckPrintedHeads(const ReportModel& m)
{
    // Each list falls back to the template's on its own when its print copy is empty.
    const EntryList& pages = m.prt_pagesizelist.empty() ? m.pagesizelist : m.prt_pagesizelist;
    const EntryList& cells = m.prt_cellslist.empty() ? m.cellslist : m.prt_cellslist;
    const EntryList& heads = m.printHeads();
    // Each list read once: a long group prints hundreds of pages.
    QHash<int, std::vector<QRect>> cellsOf;
    for (int i = 0; i < cells.size(); ++i) {
        const Fcell c = strToCell(cells.value(i));
        if (c.ex > c.sx && c.ey > c.sy)
            cellsOf[PageNumber(c.pagename.trimmed())].emplace_back(QPoint(c.sx, c.sy), QPoint(c.ex - 1, c.ey - 1));
    }
    QHash<int, std::vector<int>> headsOf;
    for (int i = 0; i < heads.size(); ++i)
        headsOf[HeadPage(heads.name(i).trimmed()).toInt()].push_back(i);
    // A named empty vector lets the conditional below bind by reference instead of copying a
    // page's cells for every head.
    const std::vector<QRect> none;
    for (int i = 0; i < pages.size(); ++i) {
        const int page = PageNumber(pages.name(i).trimmed());
        const auto on = cellsOf.constFind(page);
        for (int h : headsOf.value(page)) {
            // Every page prints at the report's page size (the renderer's).
            const HeadFault f = CheckHead(m.pagesize, heads.name(h).trimmed(), heads.value(h),
                                          on == cellsOf.constEnd() ? none : *on);
            if (!f.fault.isEmpty())
                return QStringLiteral("第 %1 页的%2").arg(page).arg(f.fault);
        }
    }
    return {};
}

} // namespace rpt
