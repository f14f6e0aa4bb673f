#include "report/record_note.h"

#include <algorithm>

#include "report/page_heads.h"
#include "report/table_ops.h"

namespace rpt {

namespace {

// As the heads of the columns of a record's tables print.
const QString kNoteFont = QStringLiteral("宋体");
constexpr int kNotePoints = 9;
constexpr int kLineHeight = 24;
// A cell's text stands 3 pixels in from either side.
constexpr int kCellPadding = 6;

int TextWidth(const QString& text)
{
    return HeadTextSize(text, kNotePoints).width();
}

bool Wide(QChar c)
{
    return c.unicode() >= 0x2E80;
}

// Marks that stay with the text before them, and those that stay with the text after.
bool Closing(QChar c)
{
    return QStringView(u"，、；：。！？）》」』,.;:!?)%").contains(c);
}
bool Opening(QChar c)
{
    return QStringView(u"（《「『(").contains(c);
}

// Whether a line may break between `a` and `b`: beside a Chinese character, as
// Chinese text is set, but never inside a run of narrow characters (a value with its
// unit, "9604 mm²", or a size, "150*150*550"), before a closing mark or after an
// opening one.
bool MayBreak(QChar a, QChar b)
{
    if (Closing(b) || Opening(a))
        return false;
    return Wide(a) || Wide(b);
}

} // namespace

QStringList NoteLines(const QString& note, int width)
{
    // The note in pieces that are never parted.
    const QString text = note.trimmed();
    QStringList pieces;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i == 0 || MayBreak(text[i - 1], text[i]))
            pieces << QString();
        pieces.last() += text[i];
    }
    QStringList lines;
    QString line;
    const auto fits = [width](const QString& t) { return TextWidth(t.trimmed()) <= width; };
    for (const QString& piece : pieces) {
        if (fits(line + piece)) {
            line += piece;
            continue;
        }
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
        line.clear();
        // A piece wider than a line on its own (no note has one) is parted where it
        // reaches the edge.
        for (const QChar c : piece) {
            if (line.size() > 0 && !fits(line + c)) {
                lines << line.trimmed();
                line.clear();
            }
            line += c;
        }
    }
    if (!line.trimmed().isEmpty())
        lines << line.trimmed();
    return lines;
}

void PutNoteBelow(ReportModel& m, int gid, const QStringList& notes)
{
    const int at = m.prt_gridslist.indexOfName(gridKey(gid));
    if (at < 0)
        return;
    const FGrid g = strToGrid(m.prt_gridslist.value(at));
    QStringList lines;
    for (const QString& note : notes)
        lines << NoteLines(note, g.ex - g.sx - kCellPadding);
    if (lines.isEmpty())
        return;
    const int height = kLineHeight * int(lines.size());
    // The note's table takes the next free number; the tables below move down by it.
    int id = 0;
    NoControls none;
    TableOps ops(m, none);
    for (int i = 0; i < m.prt_gridslist.size(); ++i) {
        FGrid t = strToGrid(m.prt_gridslist.value(i));
        id = std::max(id, t.gid);
        if (t.gid == gid || t.sy < g.ey || t.pagename.trimmed().compare(g.pagename.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        t.sy += height;
        t.ey += height;
        m.prt_gridslist.put(gridKey(t.gid), gridToStr(t));
        ops.shiftGridCells(t.gid, height);
    }
    ++id;
    const int rows = int(lines.size());
    m.prt_gridslist.put(gridKey(id), gridToStr(FGrid{id, g.sx, g.ey, g.ex, g.ey + height, 1, rows, rows, g.pagename}));
    for (int r = 0; r < rows; ++r) {
        Fcell c;
        c.gid = id;
        c.cid = makeCid(1, r + 1);
        c.sx = g.sx;
        c.ex = g.ex;
        c.sy = g.ey + r * kLineHeight;
        c.ey = c.sy + kLineHeight;
        c.lb_name = captionKey(id, c.cid);
        c.pagename = g.pagename;
        c.NSLeft = c.NSRight = c.NSTop = c.NSBottom = 1; // a note, not a table: no borders
        m.prt_cellslist.put(cellKey(id, c.cid), cellToStr(c));
        FCharProp p;
        p.name = c.lb_name;
        p.caption = lines[r];
        p.Fontname = kNoteFont;
        p.size1 = kNotePoints;
        p.Rect = QStringLiteral("%1,%2,%3,%4").arg(c.sx + 2).arg(c.sy + 2).arg(c.ex - c.sx - 4).arg(kLineHeight - 4);
        p.lRposStyle = 1; // left
        p.tBposStyle = 2; // middle
        m.prt_lbs_list.put(c.lb_name, charPropToStr(p));
    }
}

} // namespace rpt
