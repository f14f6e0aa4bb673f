/*
 * Edits the report model for the designer. Tables and cells stand in two sets of lists: the drawn
 * ones (target 1), where a cell may cover several rows or columns, and the base ones (target 0),
 * the plain raster under them; an edit that changes geometry has to bring both along. Row and
 * column edits share one code path through Axis. Controls are freed, placed or rebuilt through
 * ControlPlacer, and labels are placed after the cells they stand in have been stored.
 */
#include "report/designer/design_ops.h"

#include <QFileInfo>


namespace rpt {

namespace {

// The start and end of a cell or table along one axis: rows (y) or columns (x).
struct Axis {
    bool rows;
    int& s(Fcell& c) const { return rows ? c.sy : c.sx; }
    int& e(Fcell& c) const { return rows ? c.ey : c.ex; }
    int s(const Fcell& c) const { return rows ? c.sy : c.sx; }
    int e(const Fcell& c) const { return rows ? c.ey : c.ex; }
    int& e(FGrid& g) const { return rows ? g.ey : g.ex; }
    // A cell id holds column (x) and row (y); pos is the index along the axis and other the one
    // across it.
    int pos(const QString& cid) const { return rows ? cidToColRow(cid).y : cidToColRow(cid).x; }
    int other(const QString& cid) const { return rows ? cidToColRow(cid).x : cidToColRow(cid).y; }
    // The reverse of pos and other: for rows, id(3, 2) is makeCid(2, 3), column 2 in row 3.
    QString id(int along, int across) const { return rows ? makeCid(across, along) : makeCid(along, across); }
};


// A value other than 1 becomes 1, so a flag is 0 or 1 after its first toggle.
int Flip(int v)
{
    return v == 1 ? 0 : 1;
}

} // namespace

bool SamePage(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

int NextTableNumber(const ReportModel& m)
{
    // Cells are searched as well as tables, so a number still carried by a cell counts as used
    // even without its table entry. A model with no tables gives 1.
    int high = 0;
    for (const EntryList* l : {&m.gridslist, &m.basegrids})
        for (int i = 0; i < l->size(); ++i)
            high = std::max(high, strToGrid(l->value(i)).gid);
    for (const EntryList* l : {&m.cellslist, &m.basecells})
        for (int i = 0; i < l->size(); ++i)
            high = std::max(high, strToCell(l->value(i)).gid);
    return high + 1;
}

FGrid CreateGrid(ReportModel& m, const QString& page, int sx, int sy, int ex, int ey, int rows, int cols)
{
    FGrid g;
    if (cols <= 0 || rows <= 0)
        return g;
    g.gid = NextTableNumber(m);
    g.tcol = cols;
    g.traw = rows;
    g.cnum = cols * rows;
    // Integer division drops the remainder, and the table shrinks to fit: a band 100 wide with 3
    // columns gives cells of 33 and a table 99 wide.
    const int cw = (ex - sx) / cols, rh = (ey - sy) / rows;
    g.sx = sx;
    g.sy = sy;
    g.ex = sx + cw * cols;
    g.ey = sy + rh * rows;
    g.pagename = page.trimmed();
    m.putGrid(g, 1);
    m.putGrid(g, 0);
    for (int i = 1; i <= cols; ++i)
        for (int j = 1; j <= rows; ++j) {
            Fcell c;
            c.gid = g.gid;
            c.cid = makeCid(i, j);
            c.sx = g.sx + cw * (i - 1);
            c.sy = g.sy + rh * (j - 1);
            c.ex = i == cols ? g.ex : g.sx + cw * i;
            c.ey = j == rows ? g.ey : g.sy + rh * j;
            c.pagename = g.pagename;
            // A new table has one drawn cell on each base cell, so the same cell goes into both
            // lists.
            m.putCell(c, 1);
            m.putCell(c, 0);
        }
    return g;
}

QString PageName(int n)
{
    return QStringLiteral("pg_%1").arg(n);
}

int PageCount(const ReportModel& m)
{
    return m.pagesizelist.size();
}

// The remaining pages keep their numbers: removing pg_2 of three leaves pg_1 and pg_3.
bool DeletePage(ReportModel& m, ControlPlacer& controls, const QString& page)
{
    const int n = PageNumber(page);
    if (page.trimmed().isEmpty() || m.pagesizelist.size() <= 1)
        return false;
    // A label, data or chart entry is traced to its page through the cell list. The entries
    // therefore have to go before the cells do; with the cells gone, their page could not be
    // found.
    auto onPage = [&](const QString& key) {
        const QString pg = m.get_PG_name(m.cellslist, key);
        return !pg.isEmpty() && SamePage(pg, page);
    };
    // The loops run from the end because removeAt shifts the entries behind the index.
    for (EntryList* l : {&m.lb_datas, &m.lbs_list, &m.chartslist})
        for (int i = l->size() - 1; i >= 0; --i)
            if (onPage(l->name(i))) {
                controls.freeControl(l->name(i));
                l->removeAt(i);
            }
    for (int i = m.headlist.size() - 1; i >= 0; --i) {
        const QString key = m.headlist.name(i);
        // The page number is the second part of a logo name such as lg_2, but the third of a head
        // name such as hd_m_2.
        const int part = key.startsWith(QStringLiteral("lg"), Qt::CaseInsensitive) ? 1 : 2;
        if (getIdxFromNameStr(key, part, u'_') == QString::number(n)) {
            controls.freeControl(key);
            m.headlist.removeAt(i);
        }
    }
    // The page's logo goes with it: a later page of that number gets page 1's again.
    m.picturelist.remove(QStringLiteral("lg_%1").arg(n));
    for (EntryList* l : {&m.cellslist, &m.basecells})
        for (int i = l->size() - 1; i >= 0; --i)
            if (SamePage(strToCell(l->value(i)).pagename, page))
                l->removeAt(i);
    for (EntryList* l : {&m.gridslist, &m.basegrids})
        for (int i = l->size() - 1; i >= 0; --i)
            if (SamePage(strToGrid(l->value(i)).pagename, page))
                l->removeAt(i);
    for (int i = m.pagesizelist.size() - 1; i >= 0; --i)
        if (PageNumber(m.pagesizelist.name(i)) == n)
            m.pagesizelist.removeAt(i);
    controls.freeControl(page.trimmed());
    m.cur_page = QStringLiteral("pg_1");
    return true;
}

void AddColumn(ReportModel& m, const Fcell& first)
{
    FGrid g = m.getBaseGrid(first.gid);
    if (g.gid < 0)
        return;
    // The width comes from the given cell, so a cell that covers two columns adds one column as
    // wide as both.
    const int w = first.ex - first.sx;
    g.ex += w;
    g.tcol += 1;
    g.cnum = g.tcol * g.traw;
    m.putGrid(g, 1);
    m.putGrid(g, 0);
    for (int r = 1; r <= g.traw; ++r) {
        // The base cell of the last old column in the same row supplies the height and the
        // remaining settings. With the old right edge at 300 and a width of 50, the new cell runs
        // from 300 to 350.
        const Fcell base = m.getBaseCell(g.gid, makeCid(g.tcol - 1, r));
        if (base.gid < 0)
            continue;
        Fcell c = base;
        c.cid = makeCid(g.tcol, r);
        c.sx = g.ex - w;
        c.ex = g.ex;
        // Caption, picture and spans belong to the copied cell and must not appear twice.
        c.lb_name = kNil;
        c.isdraw = -1;
        c.durcol = c.durraw = 1;
        c.picture = kNil;
        // The new column stands on its table's page, whichever page was worked on last.
        c.pagename = base.pagename;
        m.putCell(c, 1);
        m.putCell(c, 0);
    }
}

void ToggleBorders(ReportModel& m, const QList<Fcell>& selection, Border side)
{
    // Set once a selected cell has had its own flag toggled; the selected cells after it then
    // toggle theirs too, even without a neighbour that fits.
    bool toggledOwn = false;
    for (const Fcell& sel : selection) {
        // Read again from the model, since an earlier round may have changed this cell as the
        // neighbour of another.
        Fcell c = m.getCell(sel.gid, sel.cid);
        if (c.gid < 0)
            continue;
        const FGrid g = m.getGrid(c.gid);
        // A cell on the table's outer edge has no neighbour there, so its own flag toggles without
        // a search.
        bool onEdge = false;
        switch (side) {
        case Border::Bottom: onEdge = c.ey == g.ey; break;
        case Border::Top: onEdge = c.sy == g.sy; break;
        case Border::Left: onEdge = c.sx == g.sx; break;
        case Border::Right: onEdge = c.ex == g.ex; break;
        }
        bool any = false;
        if (!onEdge) {
            for (int i = 0; i < m.cellslist.size(); ++i) {
                Fcell x = strToCell(m.cellslist.value(i));
                if (x.gid != c.gid)
                    continue;
                bool touches = false;
                switch (side) {
                // A neighbour counts when it shares the edge and lies within the cell's extent
                // along it; one that reaches beyond the cell is left as it is.
                case Border::Bottom: touches = x.sy == c.ey && x.sx >= c.sx && x.ex <= c.ex; break;
                case Border::Top: touches = x.ey == c.sy && x.sx >= c.sx && x.ex <= c.ex; break;
                case Border::Left: touches = x.ex == c.sx && x.sy >= c.sy && x.ey <= c.ey; break;
                case Border::Right: touches = x.sx == c.ex && x.sy >= c.sy && x.ey <= c.ey; break;
                }
                if (!touches)
                    continue;
                // The facing flag is the opposite one: the bottom of the cell meets the top of the
                // neighbour below.
                int& f = side == Border::Bottom ? x.NSTop
                         : side == Border::Top  ? x.NSBottom
                         : side == Border::Left ? x.NSRight
                                                : x.NSLeft;
                f = Flip(f);
                m.putCell(x, 1);
                any = true;
            }
        }
        if (onEdge || any || toggledOwn) {
            int& f = side == Border::Bottom ? c.NSBottom
                     : side == Border::Top  ? c.NSTop
                     : side == Border::Left ? c.NSLeft
                                            : c.NSRight;
            f = Flip(f);
            c.isdraw = -1;
            m.putCell(c, 1);
            toggledOwn = true;
        }
    }
}

namespace {

// Rebuilds the lists from copies: cells outside the span are kept or shifted, those inside it
// dropped, and those that overlap it cut. The copies must be made before the lists are cleared.
bool DeleteSpan(ReportModel& m, ControlPlacer& controls, const Fcell& s, bool rows)
{
    if (s.gid < 0)
        return false;
    const Axis a{rows};
    m.makePrintCopies();
    TableOps ops(m, controls);
    const int S0 = a.s(s), S1 = a.e(s), w = S1 - S0, Sc = a.pos(s.cid);
    auto span = [&](int from, int to) {
        return rows ? ops.baseRowSpan(s.pagename, s.gid, from, to) : ops.baseColSpan(s.pagename, s.gid, from, to);
    };
    // k is one less than the number of base lines covered. Deleting columns 2 and 3 gives k = 1,
    // and column 4 becomes 4 - 1 - 1 = 2. A negative k ends the work before the design's lists are
    // cleared.
    const int k = span(S0, S1);
    if (k < 0)
        return false;
    m.cellslist.clear();
    m.lbs_list.clear();
    m.lb_datas.clear();
    m.chartslist.clear();
    m.prt_cellslist.sortByText();
    m.prt_lbs_list.sortByText();
    const int sDur = rows ? s.durraw : s.durcol;
    for (int i = 0; i < m.prt_cellslist.size(); ++i) {
        const Fcell c0 = strToCell(m.prt_cellslist.value(i));
        Fcell c = c0;
        // Cells of other tables pass through unchanged. Their items still have to be carried over,
        // because the label, data and chart lists were emptied above.
        if (c.gid != s.gid || !SamePage(c.pagename, s.pagename)) {
            m.putCell(c, 1);
            ops.moveCellItemsFrom(c0, c, m.prt_lbs_list, m.prt_chartslist, m.prt_lb_datas);
            continue;
        }
        int& dur = rows ? c.durraw : c.durcol;
        // The caption's key is made from the cell id, so both change together.
        auto rekey = [&](int along) {
            c.cid = a.id(along, a.other(c0.cid));
            if (c.lb_name != kNil)
                c.lb_name = captionKey(c.gid, c.cid);
        };
        const int cs = a.s(c0), ce = a.e(c0);
        // A cell wholly inside the span loses its controls and is not written back, nor are its
        // items.
        if (cs >= S0 && ce <= S1) {
            if (c0.lb_name != kNil)
                controls.freeControl(c0.lb_name);
            controls.freeControl(dataLabelKey(c0.gid, c0.cid));
            controls.freeControl(chartKey(c0.gid, c0.cid));
            continue;
        }
        if (cs >= S1) {
            a.s(c) -= w;
            a.e(c) -= w;
            rekey(a.pos(c0.cid) - k - 1);
        } else if (cs >= S0 && cs < S1 && S1 < ce) {
            // The cell starts in the span and ends beyond it, so the remainder moves to the span's
            // start and takes the deleted cell's index. Deleting 100 to 200 turns a cell from 150
            // to 250 into one from 100 to 150.
            a.s(c) = S0;
            a.e(c) -= w;
            dur = span(S1, ce);
            rekey(Sc);
        } else if (cs < S0 && ce <= S0) {
        } else if (cs < S0 && S0 < ce && ce <= S1) {
            // The cell ends in the span and keeps the part before it: with 100 to 200 deleted, 50
            // to 150 becomes 50 to 100.
            a.e(c) = S0;
            dur = span(cs, S0);
        } else if (cs < S0 && ce > S1) {
            // The cell reaches over both sides and shrinks by the whole width: 50 to 250 becomes
            // 50 to 150.
            a.e(c) -= w;
            dur -= sDur;
        }
        m.putCell(c, 1);
        ops.moveCellItemsFrom(c0, c, m.prt_lbs_list, m.prt_chartslist, m.prt_lb_datas);
    }
    FGrid g = m.getGrid(s.gid);
    if (g.gid >= 0) {
        a.e(g) -= w;
        (rows ? g.traw : g.tcol) -= k + 1;
        // A table with no width or height left leaves both table lists.
        if (g.ex - g.sx <= 0 || g.ey - g.sy <= 0) {
            m.gridslist.remove(gridKey(g.gid));
            m.basegrids.remove(gridKey(g.gid));
        } else {
            // The count across the axis did not change, so a table of 4 columns and 3 rows that
            // loses one column has 12 - 1 * 3 = 9 cells.
            g.cnum -= (k + 1) * (rows ? g.tcol : g.traw);
            m.putGrid(g, 1);
            m.putGrid(g, 0);
        }
    }
    m.basecells.clear();
    for (int i = 0; i < m.prt_basecells.size(); ++i) {
        Fcell c = strToCell(m.prt_basecells.value(i));
        if (c.gid == s.gid && SamePage(c.pagename, s.pagename)) {
            // Base cells are not cut: those behind the span shift, those that overlap it go whole,
            // and those before it stay.
            if (a.s(c) >= S1) {
                const QString id = a.id(a.pos(c.cid) - k - 1, a.other(c.cid));
                a.s(c) -= w;
                a.e(c) -= w;
                c.cid = id;
            } else if (a.e(c) > S0) {
                continue;
            }
        }
        m.putCell(c, 0);
    }
    // Comes last, when drawn cells, items and tables agree again.
    controls.rebuild();
    return true;
}

} // namespace

bool DeleteColumns(ReportModel& m, ControlPlacer& controls, const Fcell& s)
{
    return DeleteSpan(m, controls, s, false);
}

bool DeleteRows(ReportModel& m, ControlPlacer& controls, const Fcell& s)
{
    return DeleteSpan(m, controls, s, true);
}

int DragLine(ReportModel& m, ControlPlacer& controls, int gid, int L, int d, bool ns)
{
    const Axis a{ns};
    // The reference cell: the cell of the table that ends on or below the line and
    // starts nearest above it.
    Fcell p;
    for (int i = 0; i < m.cellslist.size(); ++i) {
        const Fcell c = strToCell(m.cellslist.value(i));
        if (c.gid != gid || !(a.s(c) < L && L <= a.e(c)))
            continue;
        // On a tie the later cell in the list wins.
        if (p.gid < 0 || L - a.s(c) <= L - a.s(p))
            p = c;
    }
    if (p.gid < 0)
        return 0;
    // Counting in one column (or row) alone gives the number of base lines between the cell's
    // start and the line; counting over the whole table would multiply it.
    const int pAcross = a.other(p.cid);
    int n = 0;
    for (int i = 0; i < m.basecells.size(); ++i) {
        const Fcell b = strToCell(m.basecells.value(i));
        if (b.gid == gid && SamePage(b.pagename, p.pagename) && a.other(b.cid) == pAcross && a.s(b) >= a.s(p) &&
            a.e(b) <= L)
            ++n;
    }
    // With the cell's start at 100, the line at 160 and n = 2, the line may not pass 120, so a
    // drag of -50 becomes -40.
    if (L + d < a.s(p) + kMinLine * n)
        d = a.s(p) + kMinLine * n - L;
    // A cell that ends at the line stretches or shrinks, one that crosses it moves its end, and
    // one that starts at or behind it shifts whole. Cells that end before the line stay.
    auto moveCell = [&](Fcell& c) {
        bool changed = false;
        if (a.e(c) == L) {
            a.e(c) += d;
            changed = true;
        } else if (a.e(c) > L) {
            a.e(c) += d;
            if (a.s(c) >= L)
                a.s(c) += d;
            changed = true;
        }
        return changed;
    };
    QStringList moved;
    for (int i = m.cellslist.size() - 1; i >= 0; --i) {
        Fcell c = strToCell(m.cellslist.value(i));
        if (c.gid != gid || !moveCell(c))
            continue;
        m.cellslist.removeAt(i);
        m.putCell(c, 1);
        moved << (c.lb_name != kNil ? c.lb_name : QString());
    }
    // The labels wait until the cells have their new bounds.
    for (const QString& name : moved)
        if (!name.isEmpty())
            controls.placeLabel(name);
    FGrid g = m.getGrid(gid);
    a.e(g) += d;
    m.putGrid(g, 1);
    // An index along the axis, so a column index when a column line is dragged.
    const int pRow = a.pos(p.cid);
    for (int i = 0; i < m.basecells.size(); ++i) {
        Fcell b = strToCell(m.basecells.value(i));
        if (b.gid != gid)
            continue;
        // When the line moves outward, base cells follow the same rule as drawn ones. When it
        // moves back, the base lines of the reference cell have to be packed to stay inside it.
        if (d >= 0) {
            if (!moveCell(b))
                continue;
        } else if (a.s(b) == a.s(p) && a.e(b) == L) {
            a.e(b) += d;
        } else if (a.s(b) < L && a.e(b) < L && a.s(b) >= a.s(p)) {
            // Base lines before the last get the minimum size, stacked from the reference cell's
            // start: with start 100, the second one runs from 110 to 120.
            a.s(b) = a.s(p) + kMinLine * (a.pos(b.cid) - pRow);
            a.e(b) = a.s(b) + kMinLine;
        } else if (a.e(b) == L && a.s(b) > a.s(p)) {
            // The last base line takes what is left. With start 100, n = 3, the line at 190 and d
            // = -20, the three run 100 to 110, 110 to 120 and 120 to 170.
            a.s(b) = a.s(p) + kMinLine * n - kMinLine;
            a.e(b) += d;
        } else if (a.s(b) >= L) {
            a.s(b) += d;
            a.e(b) += d;
        } else {
            continue;
        }
        m.basecells.put(m.basecells.name(i), cellToStr(b));
    }
    FGrid bg = m.getBaseGrid(gid);
    if (bg.gid >= 0) {
        a.e(bg) += d;
        m.putGrid(bg, 0);
    }
    // Data labels are placed again for the whole model, not just for this table.
    for (int i = 0; i < m.lb_datas.size(); ++i)
        controls.placeLabel(m.lb_datas.name(i));
    return d;
}

void MoveTable(ReportModel& m, ControlPlacer& controls, int gid, int d, bool ns)
{
    const Axis a{ns};
    for (EntryList* l : {&m.cellslist, &m.basecells})
        for (int i = 0; i < l->size(); ++i) {
            Fcell c = strToCell(l->value(i));
            if (c.gid != gid)
                continue;
            a.s(c) += d;
            a.e(c) += d;
            l->put(l->name(i), cellToStr(c));
            // Placed after the cell is stored. Base cells are skipped, since captions follow the
            // drawn cell.
            if (l == &m.cellslist && c.lb_name != kNil)
                controls.placeLabel(c.lb_name);
        }
    // Drawn and base table are each read from their own list, so differences between the two
    // survive the move.
    for (int target : {1, 0}) {
        FGrid g = target == 1 ? m.getGrid(gid) : m.getBaseGrid(gid);
        if (g.gid < 0)
            continue;
        (ns ? g.sy : g.sx) += d;
        a.e(g) += d;
        m.putGrid(g, target);
    }
    for (int i = 0; i < m.lb_datas.size(); ++i)
        controls.placeLabel(m.lb_datas.name(i));
}

QString PutChart(ReportModel& m, ControlPlacer& controls, const Fcell& c)
{
    for (int i = m.chartslist.size() - 1; i >= 0; --i) {
        controls.freeControl(m.chartslist.name(i));
        m.chartslist.removeAt(i);
    }
    const QString key = chartKey(c.gid, c.cid.trimmed());
    // The key and the ten fields of the default tail make up the eleven fields that the chart
    // dialog asks for before it fills in or changes an entry.
    m.chartslist.put(key, key + kSep + kDefaultChartTail);
    return key;
}

bool DesignEmpty(const ReportModel& m)
{
    // Page sizes and head texts are not looked at, so a design with nothing but a title counts as
    // empty.
    for (const EntryList* l : {&m.gridslist, &m.cellslist, &m.lbs_list, &m.picturelist, &m.chartslist, &m.cht_datas,
                               &m.lb_datas})
        if (!l->empty())
            return false;
    return true;
}

QString TemplateSaveName(const QString& chosen)
{
    const QString name = chosen.trimmed();
    if (name.isEmpty())
        return name;
    // The dot is sought in the file name alone: a.b/report becomes a.b/report.tsr, while report.v2
    // stays as it is.
    return QFileInfo(name).fileName().contains(u'.') ? name : name + QStringLiteral(".tsr");
}

QString PageNumberText(int n, int count, bool withCount)
{
    return withCount ? QStringLiteral("第 %1 页 共 %2 页").arg(n).arg(count) : QStringLiteral("第 %1 页").arg(n);
}

QString LogoEntry(const PageSize& p, const QString& path)
{
    // With left and top both 95 the numbers are 100, 30, 180 and 85: the logo's room grows with
    // the top margin.
    return joinStr({QString::number(p.left + 5), QStringLiteral("30"), QString::number(p.left + p.top - 10),
                    QString::number(p.top - 10), path.trimmed()});
}

} // namespace rpt
