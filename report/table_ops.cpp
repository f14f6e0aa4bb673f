// Table editing of the report model.
#include "report/table_ops.h"

#include <algorithm>

namespace rpt {

namespace {

// Edits tables held as text entries: a cell or grid is decoded from its list, changed, and stored
// again under a key made from its table and cell id. Since a new id means a new key, captions,
// data labels and charts have to follow their cell to the new key. The row insertions therefore
// copy the lists, empty them and refill them from the copies, cells first and grids after.
// Template edits also keep the base cells, the unmerged layout that splitting and span measuring
// rely on, in step, and tell the ControlPlacer what moved.
bool SamePage(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// The entry with its first field (the name) replaced.
QString Renamed(const QString& value, const QString& name)
{
    // Only the first field changes, so the label's other settings survive the move to another key.
    QStringList f = splitStr(value);
    if (f.isEmpty())
        return name;
    f[0] = name;
    return joinStr(f);
}

// The key comes from the cell itself, so a moved cell needs its new cid before it is stored.
void PutCell(EntryList& list, const Fcell& c)
{
    list.put(cellKey(c.gid, c.cid), cellToStr(c));
}

// Copies one label entry to another key, and does nothing when the source has none. `from` may be
// the same list as `list`, because the value is read before put runs. With `rename` the entry's
// name field follows the new key; without it the field still names the source.
void PutIfAny(EntryList& list, const EntryList& from, const QString& fromKey, const QString& toKey, bool rename)
{
    const int i = from.indexOfName(fromKey);
    if (i < 0)
        return;
    list.put(toKey, rename ? Renamed(from.value(i), toKey) : from.value(i));
}

} // namespace

// ---- rows ----

void TableOps::insertRows(const Fcell& c, int n, int mode)
{
    // Tested before the table id, so the plain copy works with any C; neither C nor mode is looked
    // at here.
    if (n == 0) {
        m_.prt_gridslist.appendAll(m_.gridslist);
        m_.prt_cellslist.appendAll(m_.cellslist);
        m_.prt_lbs_list.appendAll(m_.lbs_list);
        m_.prt_chartslist.appendAll(m_.chartslist);
        m_.prt_lb_datas.appendAll(m_.lb_datas);
        return;
    }
    if (c.gid <= 0 || n < 0)
        return;
    m_.cellslist.sortByText();
    if (mode == 1)
        insertPrintRows(c, n);
    else if (mode == 2)
        insertTemplateRows(c, n);
}

void TableOps::insertPrintRows(const Fcell& c, int n)
{
    // The copies are as high as C. With C at 100..120 and n = 3, hC is 20 and dy is 60; the
    // examples below use these numbers.
    const int hC = c.ey - c.sy;
    const int dy = n * hC;
    // An earlier fill is continued: a print list that already has entries is the source, and the
    // template list serves only while the print list is empty. The choice is made for each list
    // separately. The sources are copies because the print lists are cleared next.
    const auto source = [](const EntryList& copy, const EntryList& tmpl) { return copy.empty() ? tmpl : copy; };
    const EntryList grids = source(m_.prt_gridslist, m_.gridslist);
    const EntryList cells = source(m_.prt_cellslist, m_.cellslist);
    const EntryList lbs = source(m_.prt_lbs_list, m_.lbs_list);
    const EntryList datas = source(m_.prt_lb_datas, m_.lb_datas);
    const EntryList charts = source(m_.prt_chartslist, m_.chartslist);
    m_.prt_gridslist.clear();
    m_.prt_cellslist.clear();
    m_.prt_lbs_list.clear();
    m_.prt_lb_datas.clear();
    m_.prt_chartslist.clear();
    const int gi = grids.indexOfName(gridKey(c.gid));
    // g keeps the table's extent from before the insertion; the grid loop compares other tables
    // with this old bottom edge.
    const FGrid g = gi < 0 ? FGrid{} : strToGrid(grids.value(gi));

    // X's labels, unchanged, under X's own keys.
    const auto copyLabels = [&](const Fcell& x) {
        if (x.lb_name != kNil)
            PutIfAny(m_.prt_lbs_list, lbs, x.lb_name, x.lb_name, false);
        PutIfAny(m_.prt_lb_datas, datas, dataLabelKey(x.gid, x.cid), dataLabelKey(x.gid, x.cid), false);
        PutIfAny(m_.prt_chartslist, charts, chartKey(x.gid, x.cid), chartKey(x.gid, x.cid), false);
    };

    for (int i = 0; i < cells.size(); ++i) {
        Fcell x = strToCell(cells.value(i));
        // Cells of other tables are stored unchanged at first; those of tables further down are
        // moved later, by shiftGridCells.
        if (x.gid != c.gid || !SamePage(x.pagename, c.pagename)) {
            PutCell(m_.prt_cellslist, x);
            copyLabels(x);
        } else if (x.ey > c.ey) {
            // The old cell is kept because its labels are still filed under the old id and caption
            // name.
            const Fcell old = x;
            x.ey += dy;
            // A cell wholly below C moves: 120..140 in row 6 becomes 180..200 in row 9. One that
            // starts above C's bottom and ends below it keeps its id and stretches instead:
            // 100..140 becomes 100..200, with durraw 3 larger.
            if (x.sy >= c.ey) {
                x.sy += dy;
                x.cid = makeCid(colOf(old), rowOf(old) + n);
            } else {
                x.durraw += n;
            }
            if (old.lb_name != kNil) {
                x.lb_name = captionKey(x.gid, x.cid);
                PutIfAny(m_.prt_lbs_list, lbs, old.lb_name, x.lb_name, true);
            }
            PutIfAny(m_.prt_lb_datas, datas, dataLabelKey(old.gid, old.cid), dataLabelKey(x.gid, x.cid), true);
            PutIfAny(m_.prt_chartslist, charts, chartKey(old.gid, old.cid), chartKey(x.gid, x.cid), false);
            PutCell(m_.prt_cellslist, x);
        } else if (x.ey < c.ey) {
            PutCell(m_.prt_cellslist, x);
            copyLabels(x);
        } else if (x.sy == c.sy) {
            PutCell(m_.prt_cellslist, x);
            copyLabels(x);
            // C's row itself stays as the first of n + 1 equal rows. Copy k lies k rows further
            // down, so for the cell at 100..120 the copies start at 120, 140 and 160, and the last
            // ends at 180, where the moved cells begin.
            for (int k = 1; k <= n; ++k) {
                Fcell y = x;
                y.cid = makeCid(colOf(x), rowOf(x) + k);
                y.sy = x.sy + k * hC;
                y.ey = x.ey + k * hC;
                y.durcol = c.durcol;
                y.durraw = c.durraw;
                y.picture = kNil;
                if (k > 1)
                    y.lb_name = kNil;
                PutCell(m_.prt_cellslist, y);
                // The copies keep the label's own name in their name field: the
                // filling finds each specimen's row from it.
                PutIfAny(m_.prt_lb_datas, datas, dataLabelKey(x.gid, x.cid), dataLabelKey(y.gid, y.cid), false);
                PutIfAny(m_.prt_chartslist, charts, chartKey(x.gid, x.cid), chartKey(y.gid, y.cid), false);
            }
        } else if (x.sy < c.sy) {
            // The cell starts above C and shares its bottom edge, so it stretches to the bottom of
            // the last copy: 80..120 becomes 80..180.
            x.ey += dy;
            x.durcol = c.durcol;
            x.durraw = c.durraw + n;
            PutCell(m_.prt_cellslist, x);
            copyLabels(x);
        }
        // Any other cell of C's table can only stand beside a C that spans several
        // rows; it is not carried into the print copy.
    }
    m_.prt_cellslist.sortByText();

    for (int i = 0; i < grids.size(); ++i) {
        FGrid t = strToGrid(grids.value(i));
        if (t.gid == c.gid) {
            t.ey += dy;
            t.traw += n;
            t.cnum = t.tcol * t.traw;
        } else if (g.gid >= 0 && t.sy >= g.ey) {
            // Tables that start at or below the old bottom edge make room. Their cells are already
            // in prt_cellslist, so this loop has to come after the cell loop.
            t.sy += dy;
            t.ey += dy;
            shiftGridCells(t.gid, dy);
        }
        m_.prt_gridslist.put(gridKey(t.gid), gridToStr(t));
    }
}

void TableOps::insertTemplateRows(const Fcell& c, int n)
{
    // C may be a merged cell that is higher than one row, so the new rows take their height from
    // the base cell with its id. With C at 100..140, its base cell at 100..120 and n = 2, dy is 40
    // and not 80. Without a base cell C's own height is used.
    const Fcell b = m_.getBaseCell(c.gid, c.cid);
    const int hB = b.gid < 0 ? c.ey - c.sy : b.ey - b.sy;
    const int dy = n * hB;
    // These are copies, not references: the lists are emptied right after and filled again from
    // here, so whatever the loops below do not store is gone.
    const EntryList grids = m_.gridslist, cells = m_.cellslist, lbs = m_.lbs_list, datas = m_.lb_datas,
                    charts = m_.chartslist, bgrids = m_.basegrids, bcells = m_.basecells;
    m_.gridslist.clear();
    m_.cellslist.clear();
    m_.lbs_list.clear();
    m_.lb_datas.clear();
    m_.chartslist.clear();
    m_.basegrids.clear();
    m_.basecells.clear();

    for (int i = 0; i < cells.size(); ++i) {
        const Fcell x = strToCell(cells.value(i));
        Fcell y = x;
        // A cell that ends exactly at C's top edge counts as above it and does not move.
        if (x.gid != c.gid || !SamePage(x.pagename, c.pagename) || x.ey <= c.sy) {
            // stays where it is
        } else if (x.sy >= c.sy) {
            // Everything from C's top edge down moves by n rows. The blank cells take the freed
            // ids: with n = 2 a cell of row 3 goes to row 5, and rows 3 and 4 become blank, so old
            // and new keys do not meet.
            y.sy += dy;
            y.ey += dy;
            y.cid = makeCid(colOf(x), rowOf(x) + n);
            if (x.lb_name != kNil)
                y.lb_name = inccid(x.lb_name, n);
            if (x.sy == c.sy) {
                for (int t = 0; t < n; ++t) {
                    Fcell z = x;
                    z.cid = makeCid(colOf(x), rowOf(x) + t);
                    z.sy = x.sy + t * hB;
                    z.ey = x.sy + (t + 1) * hB;
                    z.lb_name = kNil;
                    z.durcol = z.durraw = 1;
                    z.picture = kNil;
                    z.pagename = c.pagename;
                    PutCell(m_.cellslist, z);
                    controls_.freeControl(captionKey(z.gid, z.cid));
                }
            }
        } else {
            y.ey += dy;
            y.durraw += c.durraw;
        }
        PutCell(m_.cellslist, y);
        // Called for unmoved cells too, since the label lists were emptied and their entries would
        // be lost otherwise. The cell is stored first because placeLabel lays the label out within
        // it.
        moveCellItemsFrom(x, y, lbs, charts, datas);
    }
    m_.cellslist.sortByText();

    for (int i = 0; i < grids.size(); ++i) {
        FGrid t = strToGrid(grids.value(i));
        if (t.gid == c.gid) {
            t.ey += dy;
            t.traw += n;
            t.cnum = t.tcol * t.traw;
        }
        // gridslist and basegrids were both cleared, so the grown table is put back twice, once
        // for each; the base grid is thus made from the gridslist entry.
        m_.putGrid(t, 1);
        m_.putGrid(t, 0);
    }
    // Base grids of tables that gridslist no longer names stay as they were.
    for (int i = 0; i < bgrids.size(); ++i)
        if (!m_.basegrids.contains(bgrids.name(i)))
            m_.basegrids.append(bgrids.line(i));

    for (int i = 0; i < bcells.size(); ++i) {
        const Fcell x = strToCell(bcells.value(i));
        // Base cells above the insertion, of other tables or pages, or all of them when C has no
        // base cell, keep their place.
        if (b.gid < 0 || x.gid != b.gid || !SamePage(x.pagename, b.pagename) || x.sy < b.sy) {
            PutCell(m_.basecells, x);
            continue;
        }
        Fcell y = x;
        y.sy += dy;
        y.ey += dy;
        y.cid = makeCid(colOf(x), rowOf(x) + n);
        PutCell(m_.basecells, y);
        // The base cells of the insertion row also leave n copies in the freed rows, so that the
        // new rows can later be split and measured like the others.
        if (x.sy == b.sy) {
            for (int t = 0; t < n; ++t) {
                Fcell z = x;
                z.cid = makeCid(colOf(x), rowOf(x) + t);
                z.sy = x.sy + t * hB;
                z.ey = x.ey + t * hB;
                z.durcol = b.durcol;
                z.durraw = b.durraw;
                z.lb_name = z.picture = kNil;
                z.pagename = m_.cur_page;
                PutCell(m_.basecells, z);
            }
        }
    }
    // Comes last because the controls are made again from the lists, which are complete only now.
    controls_.rebuild();
}

// Adds a row of C's height below the table, modelled on the last base row. A table of 3 columns
// and 5 rows ending at 200, with h = 20, gets 6 rows and cnum 18 and ends at 220; the new cells
// lie at 200..220. An unknown table is left alone.
void TableOps::appendTableRow(const Fcell& c)
{
    FGrid t = m_.getBaseGrid(c.gid);
    if (t.gid < 0)
        return;
    const int h = c.ey - c.sy;
    // Taken before traw grows: the cells to copy are still in the old last row.
    const int oldLast = t.traw;
    t.ey += h;
    t.traw += 1;
    t.cnum = t.tcol * t.traw;
    t.pagename = m_.cur_page;
    m_.putGrid(t, 1);
    m_.putGrid(t, 0);
    for (int i = 1; i <= t.tcol; ++i) {
        // A column without a base cell in that row gets no new cell. The fields not set below,
        // such as the left and right edges, come from the copied cell.
        Fcell nc = m_.getBaseCell(t.gid, makeCid(i, oldLast));
        if (nc.gid < 0)
            continue;
        nc.cid = makeCid(i, t.traw);
        nc.sy = t.ey - h;
        nc.ey = t.ey;
        nc.lb_name = kNil;
        nc.isdraw = -1;
        nc.durcol = nc.durraw = 1;
        nc.picture = kNil;
        nc.pagename = m_.cur_page;
        m_.putCell(nc, 1);
        m_.putCell(nc, 0);
    }
}

// ---- merge and split ----

bool TableOps::checkMergeable(const QList<Fcell>& s, Fcell* firstOut, Fcell* lastOut) const
{
    if (s.size() < 2)
        return false;
    // The first two cells fix the direction: the same column means a merge downwards, the same row
    // one across. The lambdas below then let one piece of code serve both.
    const Fdot p1 = cidToColRow(s[0].cid), p2 = cidToColRow(s[1].cid);
    const bool column = p1.x == p2.x;
    if (!column && p1.y != p2.y)
        return false;
    const auto size = [column](const Fcell& x) { return column ? x.ex - x.sx : x.ey - x.sy; };
    const auto start = [column](const Fcell& x) { return column ? x.sy : x.sx; };
    const auto end = [column](const Fcell& x) { return column ? x.ey : x.ex; };
    // All cells must belong to one table and be equally wide in a column, or equally high in a
    // row; otherwise the merged area would not be a rectangle.
    for (const Fcell& x : s)
        if (x.gid != s[0].gid || size(x) != size(s[0]))
            return false;
    Fcell first = s[0], last = s[0];
    for (const Fcell& x : s) {
        if (start(x) < start(first))
            first = x;
        if (start(x) > start(last))
            last = x;
    }
    Fcell cur = first;
    // Walks from the first cell to the one that starts where it ends, and so on. Cells at 0..20,
    // 20..40 and 60..80 stop at 40, short of 80, and are refused. The step limit ends the walk
    // even if a cell of no length keeps finding itself.
    for (int step = 0; step < s.size() && end(cur) < end(last); ++step) {
        const auto next = std::find_if(s.begin(), s.end(), [&](const Fcell& x) { return start(x) == end(cur); });
        if (next == s.end())
            break;
        cur = *next;
    }
    // Filled in even when a gap makes the result false, so callers have to go by the return value;
    // the earlier returns leave both untouched.
    if (firstOut)
        *firstOut = first;
    if (lastOut)
        *lastOut = last;
    return end(cur) == end(last);
}

bool TableOps::mergeCells(const QList<Fcell>& s)
{
    Fcell first, last;
    if (!checkMergeable(s, &first, &last))
        return false;
    // The merged cell keeps the first cell's id and caption and reaches to the far corner of the
    // last. The base cells are not touched, which is what lets splitCell undo the merge.
    first.ex = last.ex;
    first.ey = last.ey;
    first.isdraw = -1;
    m_.putCell(first, 1);
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        const Fcell& x = s[i];
        // The first cell now stands for the whole area, so its entry and labels must survive this
        // clearing.
        if (x.gid == first.gid && x.cid.compare(first.cid, Qt::CaseInsensitive) == 0)
            continue;
        // A cell with a caption gives up that caption; one without may hold a data label or a
        // chart, so both keys are cleared from both lists.
        if (x.lb_name != kNil) {
            m_.lbs_list.remove(x.lb_name);
            controls_.freeControl(x.lb_name);
        } else {
            for (const QString& key : {dataLabelKey(x.gid, x.cid), chartKey(x.gid, x.cid)}) {
                m_.lb_datas.remove(key);
                m_.chartslist.remove(key);
                controls_.freeControl(key);
            }
        }
        m_.cellslist.remove(cellKey(x.gid, x.cid));
    }
    controls_.placeLabel(first.lb_name != kNil ? first.lb_name : dataLabelKey(first.gid, first.cid));
    return true;
}

void TableOps::splitCell(const Fcell& c)
{
    if (c.gid < 0)
        return;
    for (int i = 0; i < m_.basecells.size(); ++i) {
        Fcell b = strToCell(m_.basecells.value(i));
        // Only base cells lying wholly inside C come back. A C at 0..40 over base cells 0..20 and
        // 20..40 is replaced by these two.
        if (b.gid != c.gid || !SamePage(b.pagename, c.pagename) || b.sx < c.sx || b.sy < c.sy || b.ex > c.ex ||
            b.ey > c.ey)
            continue;
        // The base cell with C's id takes C's place in the list, and the caption name goes with
        // it; the other parts keep the one from the base layout.
        if (b.cid.compare(c.cid, Qt::CaseInsensitive) == 0)
            b.lb_name = c.lb_name;
        m_.putCell(b, 1);
    }
    controls_.placeLabel(c.lb_name != kNil ? c.lb_name : dataLabelKey(c.gid, c.cid));
    m_.selectedCells.clear();
    controls_.rebuild();
}

// Works on the print lists: a label is copied only if the source cell has it there, and its name
// field is set to the target's key. Caption and chart entries come from the print lists
// themselves, the data label's entry from the template's lb_datas.
void TableOps::copyCellLabels(const Fcell& src, const Fcell& dst)
{
    if (src.lb_name != kNil && m_.prt_lbs_list.contains(captionKey(src.gid, src.cid)))
        PutIfAny(m_.prt_lbs_list, m_.prt_lbs_list, captionKey(src.gid, src.cid), captionKey(dst.gid, dst.cid), true);
    if (m_.prt_lb_datas.contains(dataLabelKey(src.gid, src.cid)))
        PutIfAny(m_.prt_lb_datas, m_.lb_datas, dataLabelKey(src.gid, src.cid), dataLabelKey(dst.gid, dst.cid), true);
    if (m_.prt_chartslist.contains(chartKey(src.gid, src.cid)))
        PutIfAny(m_.prt_chartslist, m_.prt_chartslist, chartKey(src.gid, src.cid), chartKey(dst.gid, dst.cid), true);
}

// ---- measuring ----

int TableOps::baseSpan(const QString& page, int gid, int s, int e, bool columns) const
{
    if (m_.basecells.empty())
        return 0;
    int from = -1, to = -1;
    for (int i = 0; i < m_.basecells.size(); ++i) {
        const Fcell b = strToCell(m_.basecells.value(i));
        if (b.gid != gid || !SamePage(b.pagename, page))
            continue;
        const Fdot p = cidToColRow(b.cid);
        if ((columns ? b.sx : b.sy) == s)
            from = columns ? p.x : p.y;
        if ((columns ? b.ex : b.ey) == e)
            to = columns ? p.x : p.y;
    }
    return from < 0 || to < 0 ? -1 : to - from;
}

int TableOps::baseColSpan(const QString& page, int gid, int sx, int ex) const
{
    return baseSpan(page, gid, sx, ex, true);
}

int TableOps::baseRowSpan(const QString& page, int gid, int sy, int ey) const
{
    return baseSpan(page, gid, sy, ey, false);
}

// Picks the lower of two cells in one column or the right one of two in a row. `target` keeps its
// value when the cells are of different tables or share neither.
void TableOps::lastOfTwoCells(const Fcell& a, const Fcell& b, Fcell& target)
{
    if (a.gid != b.gid)
        return;
    const Fdot pa = cidToColRow(a.cid), pb = cidToColRow(b.cid);
    if (pa.x == pb.x)
        target = pa.y >= pb.y ? a : b;
    else if (pa.y == pb.y)
        target = pa.x >= pb.x ? a : b;
}

void TableOps::shiftGridCells(int gid, int d)
{
    EntryList& l = m_.prt_cellslist;
    for (int i = 0; i < l.size(); ++i) {
        Fcell x = strToCell(l.value(i));
        if (x.gid != gid)
            continue;
        x.sy += d;
        x.ey += d;
        // The table moves as a whole, so ids stay the same and the entry goes back under its old
        // name.
        l.put(l.name(i), cellToStr(x));
    }
}

void TableOps::moveCellItemsFrom(const Fcell& oldCell, const Fcell& newCell, const EntryList& captions,
                                 const EntryList& charts, const EntryList& dataLabels)
{
    // An unmoved cell still has its entries stored below, but its controls need no new name.
    const bool moved = oldCell.cid.trimmed().compare(newCell.cid.trimmed(), Qt::CaseInsensitive) != 0;
    if (oldCell.lb_name != kNil) {
        const QString name = setname1(oldCell.lb_name, newCell.cid);
        const int i = captions.indexOfName(oldCell.lb_name);
        if (i >= 0) {
            // The control is renamed before placeLabel, which looks for it under the new name.
            if (moved)
                controls_.renameControl(oldCell.lb_name, name);
            m_.lbs_list.put(name, Renamed(captions.value(i), name));
            controls_.placeLabel(name);
        }
    } else {
        // A chart is looked for only in a cell without a caption, while the data label further
        // down is handled in either case.
        const int i = charts.indexOfName(chartKey(oldCell.gid, oldCell.cid));
        if (i >= 0) {
            const QString name = chartKey(newCell.gid, newCell.cid);
            m_.chartslist.put(name, Renamed(charts.value(i), name));
            // Chart controls are freed rather than renamed; the rebuild at the end of
            // insertTemplateRows makes them again from chartslist.
            if (moved)
                controls_.freeControl(chartKey(oldCell.gid, oldCell.cid));
        }
    }
    const int d = dataLabels.indexOfName(dataLabelKey(oldCell.gid, oldCell.cid));
    if (d >= 0) {
        const QString name = dataLabelKey(newCell.gid, newCell.cid);
        if (moved)
            controls_.renameControl(dataLabelKey(oldCell.gid, oldCell.cid), name);
        m_.lb_datas.put(name, Renamed(dataLabels.value(d), name));
        controls_.placeLabel(name);
    }
}

} // namespace rpt
