// Laying a filled report out on pages.
#include "report/page_flow.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>
#include <QHash>
#include <QSet>

#include "report/report_error.h"

namespace rpt {

namespace {

// A table repeated on a further page, or the part of a cell that a page break cuts
// off, is numbered gid + kCopyStride × (the page's place among the pages of its
// template page): a template holds far fewer tables, so the copies' cells, captions
// and data labels never meet a name of the template.
constexpr int kCopyStride = 10000;
// A report longer than this is not laid out further (a runaway, not a group).
constexpr int kMaxPages = 10000;

QString PageName(int n)
{
    return QStringLiteral("pg_%1").arg(n);
}

QString PageNumberText(int n, int count, bool withCount)
{
    return withCount ? QStringLiteral("第 %1 页 共 %2 页").arg(n).arg(count) : QStringLiteral("第 %1 页").arg(n);
}

// An entry's value with its first field (the name) replaced.
QString WithEntryName(const QString& value, const QString& name)
{
    const qsizetype sep = value.indexOf(kSep);
    return sep < 0 ? name : name + value.mid(sep);
}

struct TemplatePage {
    int number = 0;
    QString name, size;
    int foot = 0; // the lowest y the page's content may reach
};

// One template page on its printed pages: the region from the first specimen row down
// is cut into segments [tops[k], bottoms[k]), segment k printed on the page's k-th
// page right below what stood above the rows (which starts every page again).
struct PageLayout {
    int head = 0; // top of the first specimen row
    std::vector<int> tops, bottoms;
    std::vector<int> body, above; // print cells below and above `head`
    std::vector<int> rowTables; // tables whose rows filling repeated on this page
    int followsFrom = 0; // the first segment of what moved below a table that could not go on; 0 none
    // Lists in the rows region (below the first specimen row, or among what followed a
    // table that could not go on) whose specimen rows go on over further pages: the rows
    // above their first specimen row (the heads of their columns) start each segment
    // their rows go on to, as on the template's page.
    struct FollowHeads {
        int gid = 0;
        int top = 0, height = 0; // of the head rows, as they stand in the region
        int firstRowEnd = 0;     // the bottom of its first specimen row
        int rowsEnd = 0;         // the bottom of the list's last specimen row
        std::vector<int> cells;
    };
    std::vector<FollowHeads> followHeads;
};

struct Flow {
    ReportModel& m;
    std::vector<Fcell> cells; // the print copy's cells, in list order
    std::vector<TemplatePage> pages;
    bool moved = false; // cells taken back to their template places, cut at a foot or left out
    std::vector<bool> dropped; // rows of specimens no page could take
    // The rows of each table that filling repeated, as the print copy numbers them:
    // from the first repeated row to the last specimen's.
    QHash<int, std::pair<int, int>> specimenRows;

    bool specimenRow(const Fcell& c) const
    {
        const auto it = specimenRows.constFind(c.gid);
        if (it == specimenRows.constEnd())
            return false;
        const int row = cidToColRow(c.cid).y;
        return row >= it->first && row <= it->second;
    }

    int pageIndex(const QString& name) const
    {
        const QString n = name.trimmed();
        for (size_t i = 0; i < pages.size(); ++i)
            if (pages[i].name.compare(n, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }

    // Whether a print cell may be cut by a page break: a chart or a picture is drawn
    // whole into its cell, a bordered text cell can close on one page and go on on the next.
    bool divisible(const Fcell& c) const
    {
        return c.picture.trimmed().compare(kNil, Qt::CaseInsensitive) == 0 &&
               !m.prt_chartslist.contains(chartKey(c.gid, c.cid));
    }
};

// The lowest cell edge of the template on a page: the template's own layout always fits.
int TemplateBottom(const ReportModel& m, const QString& page)
{
    int bottom = 0;
    for (int i = 0; i < m.cellslist.size(); ++i) {
        const Fcell c = strToCell(m.cellslist.value(i));
        if (c.pagename.trimmed().compare(page, Qt::CaseInsensitive) == 0)
            bottom = std::max(bottom, c.ey);
    }
    return bottom;
}

// Rows whose cells cross y (start above it and end below it), of cells sorted by
// their tops and by their bottoms.
int Crossing(const std::vector<int>& tops, const std::vector<int>& bottoms, int y)
{
    const auto above = std::lower_bound(tops.begin(), tops.end(), y) - tops.begin();
    const auto ended = std::upper_bound(bottoms.begin(), bottoms.end(), y) - bottoms.begin();
    return int(above - ended);
}

// Cuts the cells `region` (indices of f.cells), from y `start` down, into segments of
// at most `room`, appended to tops and bottoms. Breaks fall between rows; a divisible
// cell is cut only when no row edge is free, and an undividable one never: false when
// it stands across every possible break. `forced` cuts through whatever stands there
// when nothing else is left: what follows a page that could not go on goes on however
// tall it is, since nothing may be left off the paper.
bool Cut(const Flow& f, const std::vector<int>& region, int start, int room, bool forced, std::vector<int>& segTops,
         std::vector<int>& segBottoms, int laterRoom = -1, const std::function<int(int)>& headsAt = {},
         const std::vector<std::pair<int, int>>& together = {})
{
    if (room <= 0)
        return false;
    const int firstSegment = int(segTops.size());
    std::vector<int> tops, bottoms, edges;
    std::vector<const Fcell*> whole;
    int bottom = start;
    for (int i : region) {
        const Fcell& c = f.cells[size_t(i)];
        bottom = std::max(bottom, c.ey);
        if (c.ey <= c.sy)
            continue;
        tops.push_back(c.sy);
        bottoms.push_back(c.ey);
        edges.push_back(c.sy);
        edges.push_back(c.ey);
        if (!f.divisible(c))
            whole.push_back(&c);
    }
    std::sort(tops.begin(), tops.end());
    std::sort(bottoms.begin(), bottoms.end());
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    const auto splitsWhole = [&whole, &together](int y) {
        return std::any_of(whole.begin(), whole.end(), [y](const Fcell* c) { return c->sy < y && y < c->ey; }) ||
               std::any_of(together.begin(), together.end(), [y](const auto& t) { return t.first < y && y < t.second; });
    };

    int top = start;
    while (true) {
        if (int(segTops.size()) >= kMaxPages)
            return false;
        const bool later = int(segTops.size()) > firstSegment;
        if (later && laterRoom > 0)
            room = laterRoom;
        // A further page gives the heads it repeats their room at its top.
        const int here = later && headsAt ? room - headsAt(top) : room;
        if (bottom <= top + here) {
            segTops.push_back(top);
            segBottoms.push_back(bottom);
            return true;
        }
        int clean = -1, cut = -1, any = -1;
        for (auto it = std::upper_bound(edges.begin(), edges.end(), top + here); it != edges.begin();) {
            const int y = *--it;
            if (y <= top)
                break;
            if (any < 0)
                any = y;
            if (splitsWhole(y))
                continue;
            if (cut < 0)
                cut = y;
            if (Crossing(tops, bottoms, y) == 0) {
                clean = y;
                break;
            }
        }
        int at = clean > 0 ? clean : cut;
        if (at < 0 && forced)
            at = any > 0 ? any : top + here;
        if (at < 0)
            return false;
        segTops.push_back(top);
        segBottoms.push_back(at);
        // The next page starts with the next row: the space between the rows (the gap
        // above a table) does not start a page.
        top = at;
        if (Crossing(tops, bottoms, at) == 0) {
            const auto next = std::lower_bound(tops.begin(), tops.end(), at);
            if (next != tops.end())
                top = *next;
        }
    }
}

// The heads of the lists among `region` (of tables `lists`) whose heads stand there:
// each list's rows above its first specimen row. The tallest heads' height.
int FindListHeads(const Flow& f, const std::vector<int>& region, const QSet<int>& lists, PageLayout& l)
{
    l.followHeads.clear();
    int headRoom = 0;
    for (int gid : lists) {
        const auto rowsOf = f.specimenRows.constFind(gid);
        if (rowsOf == f.specimenRows.constEnd())
            continue;
        PageLayout::FollowHeads h;
        h.gid = gid;
        int firstRowTop = -1;
        for (int i : region) {
            const Fcell& c = f.cells[size_t(i)];
            if (c.gid != gid)
                continue;
            const int row = cidToColRow(c.cid).y;
            if (row < rowsOf->first)
                h.cells.push_back(i);
            else if (row == rowsOf->first) {
                firstRowTop = firstRowTop < 0 ? c.sy : std::min(firstRowTop, c.sy);
                h.firstRowEnd = std::max(h.firstRowEnd, c.ey);
            }
            if (f.specimenRow(c))
                h.rowsEnd = std::max(h.rowsEnd, c.ey);
        }
        if (h.cells.empty() || firstRowTop < 0)
            continue;
        h.top = firstRowTop;
        for (int i : h.cells)
            h.top = std::min(h.top, f.cells[size_t(i)].sy);
        h.height = firstRowTop - h.top;
        if (h.height <= 0)
            continue;
        headRoom = std::max(headRoom, h.height);
        l.followHeads.push_back(std::move(h));
    }
    return headRoom;
}

// Cuts the rows region [head, bottom) of one page into page-high segments. A list
// below the first (a second table of the specimens) whose rows go on to a further
// page has its heads repeated there, and that page keeps room for them; its heads
// never stand alone at a page's foot, away from its first row.
bool Segment(const Flow& f, PageLayout& l, int foot)
{
    QSet<int> lists;
    for (int i : l.body)
        if (f.specimenRow(f.cells[size_t(i)]))
            lists.insert(f.cells[size_t(i)].gid);
    FindListHeads(f, l.body, lists, l);
    const auto headsAt = [&l](int top) {
        int room = 0;
        for (const PageLayout::FollowHeads& h : l.followHeads)
            if (h.top < top && h.rowsEnd > top)
                room = std::max(room, h.height);
        return room;
    };
    std::vector<std::pair<int, int>> together;
    for (const PageLayout::FollowHeads& h : l.followHeads)
        together.emplace_back(h.top, h.firstRowEnd);
    return Cut(f, l.body, l.head, foot - l.head, false, l.tops, l.bottoms, -1, headsAt, together);
}

// The rows filling repeated whose first row lies on page `name`: (table, template top).
void RepeatedRows(const ReportModel& m, const QString& name, PageLayout& l)
{
    l.head = -1;
    for (int i = 0; i < m.insertedrows.size(); ++i) {
        const QStringList mark = m.insertedrows.name(i).trimmed().split(u'_');
        bool okG = false, okR = false;
        const int gid = mark.value(0).toInt(&okG), row = mark.value(1).toInt(&okR);
        if (!okG || !okR)
            continue;
        for (int j = 0; j < m.cellslist.size(); ++j) {
            const Fcell c = strToCell(m.cellslist.value(j));
            if (c.gid != gid || cidToColRow(c.cid).y != row || c.pagename.trimmed().compare(name, Qt::CaseInsensitive))
                continue;
            l.head = l.head < 0 ? c.sy : std::min(l.head, c.sy);
            if (std::find(l.rowTables.begin(), l.rowTables.end(), gid) == l.rowTables.end())
                l.rowTables.push_back(gid);
            break;
        }
    }
}

// Filling moves every table that stands lower than a table whose rows it repeated
// down by the rows that table grew by, on whatever page it stands. On paper only the
// rows of its own page move a table: on a page that passes its foot, the push that
// came from another page's rows goes back (all of it on a page without repeated rows
// of its own), so that its tables stand where the template and their own page's rows
// put them, and nothing below the rows is carried beyond the paper.
void TakeBackOtherPagesPush(Flow& f, const std::vector<int>& pageOf, int page, const std::vector<int>& rowTables)
{
    struct Table {
        FGrid printed, templ;
    };
    const auto table = [&f](int gid) -> std::optional<Table> {
        try {
            const FGrid t = f.m.getGrid(gid);
            const QString printed = f.m.prt_gridslist.valueOf(gridKey(gid));
            if (t.gid < 0 || printed.isEmpty())
                return std::nullopt;
            return Table{strToGrid(printed), t};
        } catch (const ReportError&) {
            return std::nullopt; // a damaged entry is the renderer's to tell
        }
    };
    // The height each of the page's own repeated tables grew by, below its template bottom.
    struct Growth {
        int gid, bottom, added;
    };
    // A table filling put right below one of them (a note of the record) grew it too.
    const auto addedBelow = [&f](const FGrid& printed) {
        int added = 0;
        for (int i = 0; i < f.m.prt_gridslist.size(); ++i) {
            try {
                const FGrid n = strToGrid(f.m.prt_gridslist.value(i));
                if (n.sy == printed.ey && n.gid != printed.gid && f.m.getGrid(n.gid).gid < 0 &&
                    n.pagename.trimmed().compare(printed.pagename.trimmed(), Qt::CaseInsensitive) == 0)
                    added += n.ey - n.sy;
            } catch (const ReportError&) {
                // a damaged entry is the renderer's to tell
            }
        }
        return added;
    };
    std::vector<Growth> growth;
    for (int gid : rowTables)
        if (const auto t = table(gid))
            growth.push_back({gid, t->templ.ey,
                              (t->printed.ey - t->printed.sy) - (t->templ.ey - t->templ.sy) + addedBelow(t->printed)});
    QHash<int, int> back; // table → how far it goes back up
    for (size_t i = 0; i < f.cells.size(); ++i) {
        if (pageOf[i] != page)
            continue;
        Fcell& c = f.cells[i];
        auto it = back.find(c.gid);
        if (it == back.end()) {
            int push = 0;
            if (const auto t = table(c.gid)) {
                push = t->printed.sy - t->templ.sy;
                for (const Growth& g : growth)
                    if (g.gid != c.gid && g.bottom <= t->templ.sy)
                        push -= g.added;
            }
            it = back.insert(c.gid, std::max(0, push));
        }
        if (*it > 0) {
            c.sy -= *it;
            c.ey -= *it;
            f.moved = true;
        }
    }
}

// The print rows of each table whose rows filling repeated: each repeated template
// row took the rows the table grew by, shared among them, so the last specimen's row
// is the last repeated template row moved down by all of that growth.
void FindSpecimenRows(Flow& f)
{
    QHash<int, std::pair<int, int>> rows; // table → first and last repeated template row
    for (int i = 0; i < f.m.insertedrows.size(); ++i) {
        const QStringList mark = f.m.insertedrows.name(i).trimmed().split(u'_');
        bool okG = false, okR = false;
        const int gid = mark.value(0).toInt(&okG), row = mark.value(1).toInt(&okR);
        if (!okG || !okR)
            continue;
        auto it = rows.find(gid);
        if (it == rows.end())
            rows.insert(gid, {row, row});
        else
            *it = {std::min(it->first, row), std::max(it->second, row)};
    }
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        try {
            const FGrid t = f.m.getGrid(it.key());
            const FGrid p = strToGrid(f.m.prt_gridslist.valueOf(gridKey(it.key())));
            if (t.gid >= 0 && p.gid >= 0)
                f.specimenRows.insert(it.key(), {it->first, it->second + std::max(0, p.traw - t.traw)});
        } catch (const ReportError&) {
        }
    }
}

// Rows of repeated table `gid` that pass the foot of a page that cannot go on: the
// specimens (or calibration points) that page cannot show.
int RowsBelowFoot(const Flow& f, const PageLayout& l, int foot, int gid)
{
    // The template's rows of that table and the rows of the print copy: the rows filling
    // added, shared among the table's repeated rows, are one per specimen after the first.
    FGrid t, p;
    try {
        t = f.m.getGrid(gid);
        p = strToGrid(f.m.prt_gridslist.valueOf(gridKey(gid)));
    } catch (const ReportError&) {
        return 0;
    }
    int repeated = 0;
    int firstRow = 0;
    for (int i = 0; i < f.m.insertedrows.size(); ++i) {
        const QStringList mark = f.m.insertedrows.name(i).trimmed().split(u'_');
        if (mark.value(0).toInt() != gid)
            continue;
        ++repeated;
        const int r = mark.value(1).toInt();
        firstRow = firstRow == 0 ? r : std::min(firstRow, r);
    }
    if (repeated == 0 || t.gid < 0 || p.gid < 0)
        return 0;
    const int count = (p.traw - t.traw) / repeated + 1;
    if (count <= 0)
        return 0;
    std::vector<int> rowBottom(size_t(count), 0);
    for (int i : l.body) {
        const Fcell& c = f.cells[size_t(i)];
        const int k = cidToColRow(c.cid).y - firstRow;
        if (c.gid == gid && k >= 0 && k < count)
            rowBottom[size_t(k)] = std::max(rowBottom[size_t(k)], c.ey);
    }
    return int(std::count_if(rowBottom.begin(), rowBottom.end(), [foot](int ey) { return ey > foot; }));
}

// A page whose table cannot go on ends at its foot. The tables whose rows filling
// repeated and that start above the foot stop there: their rows of specimens below it
// are left out and counted (in `unplaced`, the specimens of the table that lost most).
// An undividable cell (the chart beside the rows) ends at the foot. What stood below
// the rows (a remark row, the group's table, a chart, a further list of the specimens)
// follows on as many further pages as it needs, from the top of their rows region, and
// is counted in `moved`. False when nothing follows.
bool EndAtFoot(Flow& f, PageLayout& l, int foot, int& unplaced, ReportModel::Moved& moved)
{
    const auto has = [](const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); };
    std::vector<int> stopped;
    for (int i : l.body) {
        const Fcell& c = f.cells[size_t(i)];
        if (c.sy < foot && has(l.rowTables, c.gid) && !has(stopped, c.gid))
            stopped.push_back(c.gid);
    }
    for (int gid : stopped)
        unplaced = std::max(unplaced, RowsBelowFoot(f, l, foot, gid));
    l.tops.assign(1, l.head);
    l.bottoms.assign(1, foot);
    std::vector<int> follow;
    for (int i : l.body) {
        Fcell& c = f.cells[size_t(i)];
        if (c.ey <= foot)
            continue;
        f.moved = true;
        if (!f.divisible(c) && c.sy < foot)
            c.ey = foot;
        else if (f.specimenRow(c) && has(stopped, c.gid))
            f.dropped[size_t(i)] = true;
        else
            follow.push_back(i);
    }
    if (follow.empty())
        return false;
    int top = f.cells[size_t(follow.front())].sy;
    for (int i : follow)
        top = std::min(top, f.cells[size_t(i)].sy);
    // Below the foot, so that the further pages take them whole and nothing else.
    const int shift = std::max(0, foot - top);
    QSet<int> tables;
    QSet<QString> rows; // rows of a stopped table (its remark row), by table and row
    for (int i : follow) {
        Fcell& c = f.cells[size_t(i)];
        c.sy += shift;
        c.ey += shift;
        if (has(stopped, c.gid))
            rows.insert(QStringLiteral("%1_%2").arg(c.gid).arg(cidToColRow(c.cid).y));
        else
            tables.insert(c.gid);
    }
    moved.rows += int(rows.size());
    moved.tables += int(tables.size());
    l.followsFrom = int(l.tops.size());
    // The heads of a following list's columns: its rows above its first specimen row.
    const int headRoom = FindListHeads(f, follow, tables, l);
    // A further page keeps room at its top for the heads it repeats.
    const int room = foot - l.head;
    if (!Cut(f, follow, top + shift, room, true, l.tops, l.bottoms, room - headRoom > 0 ? room - headRoom : -1)) {
        // Past the most pages a report may have: the rest on one last page.
        int bottom = top + shift;
        for (int i : follow)
            bottom = std::max(bottom, f.cells[size_t(i)].ey);
        l.tops.push_back(l.bottoms.back());
        l.bottoms.push_back(bottom);
    }
    return true;
}

// The labels of a print cell copied under the name of its copy on a further page
// (its caption and data label; a chart is drawn once, where the cell first prints).
void CopyLabels(ReportModel& m, const Fcell& from, Fcell& to)
{
    const QString lb = from.lb_name.trimmed();
    if (lb.compare(kNil, Qt::CaseInsensitive) != 0 && m.prt_lbs_list.contains(lb)) {
        to.lb_name = captionKey(to.gid, to.cid);
        m.prt_lbs_list.append(to.lb_name + u'=' + WithEntryName(m.prt_lbs_list.valueOf(lb), to.lb_name));
    } else {
        to.lb_name = kNil;
    }
    const QString ld = dataLabelKey(from.gid, from.cid);
    if (m.prt_lb_datas.contains(ld)) {
        const QString name = dataLabelKey(to.gid, to.cid);
        m.prt_lb_datas.append(name + u'=' + WithEntryName(m.prt_lb_datas.valueOf(ld), name));
    }
}

// The heads of the printed pages: each page carries the heads of its template page,
// and the page numbers count the printed pages. A report that runs to further pages
// gets page numbers even when its template has none, so that its sheets can be put
// in order.
void LayOutHeads(ReportModel& m, const std::vector<TemplatePage>& pages, const std::vector<int>& first,
                 const std::vector<int>& count, int total)
{
    const QString rr1 = m.headlist.valueOf(QStringLiteral("rr_m_1"));
    bool anyNumber = false;
    for (int i = 0; i < m.headlist.size(); ++i)
        anyNumber = anyNumber || m.headlist.name(i).trimmed().startsWith(QLatin1String("rr_m"), Qt::CaseInsensitive);
    const bool withCount = !anyNumber || rr1.contains(QStringLiteral("页 共"));
    for (size_t p = 0; p < pages.size(); ++p) {
        const QString number = QString::number(pages[p].number);
        for (int k = 0; k < count[p]; ++k) {
            const int n = first[p] + k;
            for (int i = 0; i < m.headlist.size(); ++i) {
                const QString key = m.headlist.name(i).trimmed();
                if (getIdxFromNameStr(key, 2, u'_') != number)
                    continue;
                const QString kind = key.section(u'_', 0, 1);
                const QString name = kind + u'_' + QString::number(n);
                QStringList f = splitStr(m.headlist.value(i));
                if (!f.isEmpty())
                    f[0] = name;
                if (kind.compare(QLatin1String("rr_m"), Qt::CaseInsensitive) == 0 && f.size() > 1)
                    f[1] = PageNumberText(n, total, withCount);
                m.prt_headlist.append(name + u'=' + f.join(kSep));
            }
            if (!anyNumber) {
                // As the designer makes a page number: 宋体 11, right, below the bottom margin.
                const QString name = QStringLiteral("rr_m_%1").arg(n);
                m.prt_headlist.append(name + u'=' +
                                      QStringList{name, PageNumberText(n, total, true), QStringLiteral("宋体"),
                                                  QStringLiteral("11"), QStringLiteral("0"), QStringLiteral("0"),
                                                  QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                                                  QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("0")}
                                          .join(kSep));
            }
        }
    }
}

} // namespace

FlowOutcome FlowReportPages(ReportModel& m)
{
    m.prt_pagesizelist.clear();
    m.prt_headlist.clear();
    m.prt_unplaced = 0;
    m.prt_moved = {};
    FlowOutcome out;
    out.pages = m.pagesizelist.size();
    // Only repeated rows make a page longer than its template.
    if (m.pagesizelist.empty() || m.insertedrows.empty())
        return out;

    Flow f{m, {}, {}};
    std::vector<PageLayout> layouts;
    try {
        for (int i = 0; i < m.pagesizelist.size(); ++i) {
            TemplatePage p;
            p.name = m.pagesizelist.name(i).trimmed();
            p.number = PageNumber(p.name);
            p.size = m.pagesizelist.value(i);
            const PageSize ps = strToPageSize(p.size);
            p.foot = std::max(ps.height - ps.bottom, TemplateBottom(m, p.name));
            f.pages.push_back(p);
        }
        std::stable_sort(f.pages.begin(), f.pages.end(),
                         [](const TemplatePage& a, const TemplatePage& b) { return a.number < b.number; });
        f.cells.reserve(size_t(m.prt_cellslist.size()));
        for (int i = 0; i < m.prt_cellslist.size(); ++i)
            f.cells.push_back(strToCell(m.prt_cellslist.value(i)));
        layouts.resize(f.pages.size());
        for (size_t p = 0; p < f.pages.size(); ++p)
            RepeatedRows(m, f.pages[p].name, layouts[p]);
    } catch (const ReportError&) {
        // A damaged entry: the pages print as they are, and the renderer says what is wrong.
        return out;
    }

    std::vector<int> pageOf(f.cells.size(), -1);
    for (size_t i = 0; i < f.cells.size(); ++i)
        pageOf[i] = f.pageIndex(f.cells[i].pagename);
    f.dropped.assign(f.cells.size(), false);
    FindSpecimenRows(f);

    bool flows = false;
    int unplaced = 0;
    for (size_t p = 0; p < f.pages.size(); ++p) {
        PageLayout& l = layouts[p];
        const auto pageBottom = [&] {
            int bottom = 0;
            for (size_t i = 0; i < f.cells.size(); ++i)
                if (pageOf[i] == int(p))
                    bottom = std::max(bottom, f.cells[i].ey);
            return bottom;
        };
        int bottom = pageBottom();
        if (bottom > f.pages[p].foot) {
            TakeBackOtherPagesPush(f, pageOf, int(p), l.rowTables);
            bottom = pageBottom();
        }
        if (bottom <= f.pages[p].foot || l.head < 0) {
            l.head = -1; // printed as it is
            continue;
        }
        for (size_t i = 0; i < f.cells.size(); ++i)
            if (pageOf[i] == int(p))
                (f.cells[i].ey > l.head ? l.body : l.above).push_back(int(i));
        if (!Segment(f, l, f.pages[p].foot)) {
            int lost = 0;
            flows = EndAtFoot(f, l, f.pages[p].foot, lost, m.prt_moved) || flows;
            unplaced += lost;
            continue;
        }
        flows = flows || l.tops.size() > 1;
    }
    m.prt_unplaced = unplaced;
    out.unplaced = unplaced;
    if (!flows) {
        if (f.moved) {
            EntryList cells;
            for (size_t i = 0; i < f.cells.size(); ++i)
                if (!f.dropped[i])
                    cells.append(m.prt_cellslist.name(int(i)) + u'=' + cellToStr(f.cells[i]));
            m.prt_cellslist.assign(cells);
        }
        return out;
    }

    // Printed page numbers: the template pages in order, each followed by its further pages.
    std::vector<int> first(f.pages.size()), count(f.pages.size());
    int total = 0;
    for (size_t p = 0; p < f.pages.size(); ++p) {
        first[p] = total + 1;
        count[p] = layouts[p].head < 0 ? 1 : int(layouts[p].tops.size());
        total += count[p];
        if (layouts[p].head >= 0 && layouts[p].followsFrom > 0) {
            ReportModel::Moved& moved = m.prt_moved;
            const int from = first[p] + layouts[p].followsFrom, to = first[p] + count[p] - 1;
            moved.firstPage = moved.firstPage > 0 ? std::min(moved.firstPage, from) : from;
            moved.lastPage = std::max(moved.lastPage, to);
        }
    }

    // The further pages of the rows region (of what followed a table that could not go
    // on): a list whose specimen rows go on to a page without its heads gets them again
    // at the page's top, its rows below them.
    std::vector<std::vector<int>> lift(f.pages.size());
    std::vector<std::pair<Fcell, Fcell>> copies; // (from, to): labels to copy
    for (size_t p = 0; p < f.pages.size(); ++p) {
        PageLayout& l = layouts[p];
        if (l.head < 0)
            continue;
        lift[p].assign(l.tops.size(), 0);
        for (size_t k = size_t(l.followsFrom) + 1; k < l.tops.size(); ++k)
            for (const PageLayout::FollowHeads& h : l.followHeads) {
                if (h.top >= l.tops[k])
                    continue; // its heads stand on this page already
                const bool rowsHere = std::any_of(l.body.begin(), l.body.end(), [&](int i) {
                    const Fcell& c = f.cells[size_t(i)];
                    return !f.dropped[size_t(i)] && c.gid == h.gid && f.specimenRow(c) && c.sy < l.bottoms[k] &&
                           c.ey > l.tops[k];
                });
                if (!rowsHere)
                    continue;
                lift[p][k] = h.height;
                for (int i : h.cells) {
                    const Fcell& c = f.cells[size_t(i)];
                    Fcell copy = c;
                    copy.sy = l.head + (c.sy - h.top);
                    copy.ey = l.head + (c.ey - h.top);
                    copy.gid = c.gid + kCopyStride * int(k);
                    copy.pagename = PageName(first[p] + int(k));
                    copies.emplace_back(c, copy);
                }
                break; // one list goes on over a page break: the next starts with its heads
            }
    }

    EntryList cells;
    // A cell under its own name, or a copy or part under the name of its new table number.
    const auto put = [&cells](const Fcell& c, const QString& name = {}) {
        cells.append((name.isEmpty() ? cellKey(c.gid, c.cid) : name) + u'=' + cellToStr(c));
    };
    for (size_t i = 0; i < f.cells.size(); ++i) {
        Fcell c = f.cells[i];
        const QString own = m.prt_cellslist.name(int(i));
        const int p = pageOf[i];
        // A cell of a page the template does not list prints on no page, and must not
        // come up on a printed page that took that page's number.
        if (p < 0 || f.dropped[i])
            continue;
        const PageLayout& l = layouts[size_t(p)];
        if (l.head < 0 || c.ey <= l.head) {
            c.pagename = PageName(first[size_t(p)]);
            put(c, own);
            continue;
        }
        // A cell of the rows region: on the page of each segment it reaches, moved to
        // the top of that page's rows; its labels go with its first part.
        const auto seg = std::upper_bound(l.bottoms.begin(), l.bottoms.end(), c.sy) - l.bottoms.begin();
        bool firstPart = true;
        for (size_t k = size_t(seg); k < l.tops.size() && (k == 0 || l.tops[k] < c.ey); ++k) {
            const int top = k == 0 ? c.sy : std::max(c.sy, l.tops[k]);
            const int end = std::min(c.ey, l.bottoms[k]);
            if (end <= top && !(firstPart && c.ey <= c.sy))
                continue;
            Fcell part = c;
            part.sy = top - l.tops[k] + l.head + lift[size_t(p)][k];
            part.ey = end - l.tops[k] + l.head + lift[size_t(p)][k];
            part.pagename = PageName(first[size_t(p)] + int(k));
            if (!firstPart) {
                part.gid = c.gid + kCopyStride * int(k);
                part.lb_name = kNil;
            }
            put(part, firstPart ? own : QString());
            firstPart = false;
        }
        if (firstPart) { // a line of no height at the very foot of the rows
            c.sy = c.ey = l.bottoms.back() - l.tops.back() + l.head + lift[size_t(p)].back();
            c.pagename = PageName(first[size_t(p)] + int(l.tops.size()) - 1);
            put(c, own);
        }
    }
    // What stood above the rows starts every further page; the heads of a repeated
    // table's columns only where rows of its specimens follow.
    for (size_t p = 0; p < f.pages.size(); ++p) {
        const PageLayout& l = layouts[p];
        if (l.head < 0)
            continue;
        // The tables whose specimen rows reach each segment, in one pass over the rows.
        std::vector<std::vector<int>> tablesOn(l.tops.size());
        for (int i : l.body) {
            const Fcell& c = f.cells[size_t(i)];
            if (f.dropped[size_t(i)] || !f.specimenRow(c))
                continue;
            for (auto k = size_t(std::upper_bound(l.bottoms.begin(), l.bottoms.end(), c.sy) - l.bottoms.begin());
                 k < l.tops.size() && l.tops[k] < c.ey; ++k)
                if (std::find(tablesOn[k].begin(), tablesOn[k].end(), c.gid) == tablesOn[k].end())
                    tablesOn[k].push_back(c.gid);
        }
        for (size_t k = 1; k < l.tops.size(); ++k) {
            const std::vector<int>& tablesHere = tablesOn[k];
            for (int i : l.above) {
                const Fcell& c = f.cells[size_t(i)];
                const bool rowTable =
                    std::find(l.rowTables.begin(), l.rowTables.end(), c.gid) != l.rowTables.end();
                if (rowTable && std::find(tablesHere.begin(), tablesHere.end(), c.gid) == tablesHere.end())
                    continue;
                Fcell copy = c;
                copy.gid = c.gid + kCopyStride * int(k);
                copy.pagename = PageName(first[p] + int(k));
                copies.emplace_back(c, copy);
            }
        }
    }
    for (auto& [from, to] : copies) {
        CopyLabels(m, from, to);
        put(to);
    }
    m.prt_cellslist.assign(cells);

    for (size_t p = 0; p < f.pages.size(); ++p)
        for (int k = 0; k < count[p]; ++k)
            m.prt_pagesizelist.append(PageName(first[p] + k) + u'=' + f.pages[p].size);
    LayOutHeads(m, f.pages, first, count, total);
    out.pages = total;
    return out;
}

QString UnplacedText(const ReportModel& m, bool calibration)
{
    if (m.prt_unplaced <= 0)
        return {};
    QString text = QStringLiteral("报表模板的表格无法续页：有 %1 个%2超出页面，未能排入报表")
                       .arg(m.prt_unplaced)
                       .arg(calibration ? QStringLiteral("标定点") : QStringLiteral("试件"));
    const ReportModel::Moved& moved = m.prt_moved;
    if (moved.firstPage > 0 && moved.rows + moved.tables > 0) {
        QStringList what;
        if (moved.rows > 0)
            what << QStringLiteral("%1 行").arg(moved.rows);
        if (moved.tables > 0)
            what << QStringLiteral("%1 个表格").arg(moved.tables);
        const QString pages = moved.lastPage > moved.firstPage
                                  ? QStringLiteral("第 %1 至 %2 页").arg(moved.firstPage).arg(moved.lastPage)
                                  : QStringLiteral("第 %1 页").arg(moved.firstPage);
        text += QStringLiteral("；%1下方的 %2移到%3")
                    .arg(calibration ? QStringLiteral("标定点行") : QStringLiteral("试件行"), what.join(QStringLiteral("和 ")),
                         pages);
    }
    return text + QStringLiteral(" 。");
}

} // namespace rpt
