// The report model's lists, codecs and helpers.
#include "report/model.h"

#include <algorithm>
#include <cmath>

#include "platform/numtext.h"
#include "report/report_error.h"

namespace rpt {

// ---- EntryList ----

QString EntryList::name(int i) const
{
    // The split is at the first '=', so a value may itself hold '=': "a=b=c" gives name "a" and
    // value "b=c". A line without '=' has neither name nor value.
    const QString& l = lines_[i];
    const qsizetype eq = l.indexOf(u'=');
    return eq < 0 ? QString() : l.left(eq);
}

QString EntryList::value(int i) const
{
    const QString& l = lines_[i];
    const qsizetype eq = l.indexOf(u'=');
    return eq < 0 ? QString() : l.mid(eq + 1);
}

namespace {
// The form in which names are compared, trimmed and case-folded. Lookups must fold their argument
// the same way, as indexOfName does, or they miss entries.
QString NameKey(QStringView line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.left(eq).trimmed().toString().toCaseFolded();
}
} // namespace

// Builds the name index on the first lookup after a change, so runs of edits cost nothing extra.
// Code that moves lines or changes their names must reset indexed_, or lookups return wrong
// positions.
void EntryList::index() const
{
    if (indexed_)
        return;
    index_.clear();
    index_.reserve(lines_.size());
    for (int i = 0; i < lines_.size(); ++i) {
        // Lines without '=' stay in the list but can't be found by name.
        if (!lines_[i].contains(u'='))
            continue;
        const QString key = NameKey(lines_[i]);
        // The first of several lines with the same name wins; later ones can be reached only by
        // position.
        if (!index_.contains(key))
            index_.insert(key, i);
    }
    indexed_ = true;
}

int EntryList::indexOfName(const QString& name) const
{
    index();
    return index_.value(name.trimmed().toCaseFolded(), -1);
}

void EntryList::append(const QString& line)
{
    lines_.append(line);
    // A built index is extended in place, so alternating appends and lookups don't rebuild it each
    // time. An index not yet built is left to the next lookup.
    if (indexed_ && line.contains(u'=')) {
        const QString key = NameKey(line);
        if (!index_.contains(key))
            index_.insert(key, int(lines_.size() - 1));
    }
}

void EntryList::removeAt(int i)
{
    lines_.removeAt(i);
    // Every line after the removed one has moved up by one, so the stored positions no longer
    // hold.
    indexed_ = false;
}

void EntryList::clear()
{
    lines_.clear();
    index_.clear();
    indexed_ = false;
}

void EntryList::assign(const EntryList& other)
{
    lines_ = other.lines_;
    // Only the lines are taken over; this list's old index describes its former content.
    indexed_ = false;
}

void EntryList::appendAll(const EntryList& other)
{
    for (const QString& l : other.lines_)
        append(l);
}

QString EntryList::valueOf(const QString& name) const
{
    const int i = indexOfName(name);
    return i < 0 ? QString() : value(i);
}

void EntryList::put(const QString& name, const QString& value)
{
    const int i = indexOfName(name);
    // The stored spelling of the name is kept and only the value changes. Position and key stay
    // the same, so the index remains valid.
    if (i >= 0)
        lines_[i] = this->name(i) + u'=' + value;
    else
        append(name + u'=' + value);
}

// Removes only the first line of that name. If there is a duplicate, the next lookup finds that
// one instead.
bool EntryList::remove(const QString& name)
{
    const int i = indexOfName(name);
    if (i < 0)
        return false;
    removeAt(i);
    return true;
}

void EntryList::sortByText()
{
    // Whole lines are compared as text, so "cel_1_A10" comes before "cel_1_A2". Values take part
    // too: of "a=2" and "a=1" the latter moves ahead and becomes the one found by name.
    std::stable_sort(lines_.begin(), lines_.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    indexed_ = false;
}

// ---- BindingList ----

int BindingList::indexOfName(const QString& name) const
{
    // No lazy build is needed here: append and clear keep the index in step with the two parallel
    // lists.
    return index_.value(name.trimmed().toCaseFolded(), -1);
}

void BindingList::append(const QString& name, const QString& value)
{
    const QString key = name.trimmed().toCaseFolded();
    // As in EntryList, the first entry of a name is the one found, though duplicates are still
    // stored.
    if (!index_.contains(key))
        index_.insert(key, int(names_.size()));
    names_.append(name);
    values_.append(value);
}

void BindingList::clear()
{
    names_.clear();
    values_.clear();
    index_.clear();
}

// ---- codecs ----

QStringList splitStr(const QString& text, const QString& sep)
{
    QStringList parts;
    if (text.isEmpty())
        return parts;
    parts = text.split(sep);
    // One empty part at the end is dropped, and only one: with "_" as separator, "a_b_" gives two
    // parts and "a__" gives "a" and an empty part. A record whose last field is empty therefore
    // comes back one field short, which decoders must allow for.
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

QString joinStr(const QStringList& items)
{
    // Nothing is escaped, so a field must not contain kSep itself, or the fields after it shift on
    // decoding.
    return items.join(kSep);
}

int toInt(const QString& text)
{
    const auto v = plat::ParseInt(text);
    // A number beyond 32 bits is refused with an exception instead of being cut down to a wrong
    // value.
    if (!v || *v < INT32_MIN || *v > INT32_MAX)
        throw ReportError(QStringLiteral("'%1' 不是有效的整数").arg(text));
    return int(*v);
}

namespace {

// Access to a required field: a record that is too short raises ReportError. The reference points
// into the list, which must outlive it.
const QString& Field(const QStringList& f, int i)
{
    if (i >= f.size())
        throw ReportError(QStringLiteral("列表索引越界 (%1)").arg(i));
    return f[i];
}

// Access to an optional field: a missing one reads as empty.
QString Opt(const QStringList& f, int i)
{
    return i < f.size() ? f[i].trimmed() : QString();
}

QString I(int v)
{
    return QString::number(v);
}

// Accepts the words true and false in any case, otherwise a number where anything but 0 is true.
// This covers the "-1" that charPropToStr writes.
bool ToBool(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
        return false;
    return toInt(t) != 0;
}

} // namespace

// The order of the fields is the storage format; strToCell reads them back by position, so both
// must change together.
QString cellToStr(const Fcell& c)
{
    return joinStr({I(c.gid), c.cid.trimmed(), I(c.sx), I(c.sy), I(c.ex), I(c.ey), c.lb_name.trimmed(), I(c.isdraw),
                    I(c.durcol), I(c.durraw), c.picture.trimmed(), c.pagename.trimmed(), I(c.NSLeft), I(c.NSRight),
                    I(c.NSTop), I(c.NSBottom)});
}

Fcell strToCell(const QString& text)
{
    Fcell c;
    // A blank value decodes to a default cell and is not an error.
    if (text.trimmed().isEmpty())
        return c;
    const QStringList f = splitStr(text);
    c.gid = toInt(Field(f, 0));
    c.cid = Field(f, 1).trimmed();
    c.sx = toInt(Field(f, 2));
    c.sy = toInt(Field(f, 3));
    c.ex = toInt(Field(f, 4));
    c.ey = toInt(Field(f, 5));
    c.lb_name = Field(f, 6).trimmed();
    c.isdraw = toInt(Field(f, 7));
    c.durcol = toInt(Field(f, 8));
    c.durraw = toInt(Field(f, 9));
    c.picture.clear();
    // The first ten fields are required; picture and page name come only with longer records. With
    // ten fields the picture is empty here, and getCell replaces it with kNil.
    if (f.size() >= 11) {
        c.picture = Opt(f, 10);
        c.pagename = Opt(f, 11);
    }
    // The four NS values are read only when all are present; a record of 12 to 15 fields keeps
    // their defaults.
    if (f.size() >= 16) {
        c.NSLeft = toInt(f[12]);
        c.NSRight = toInt(f[13]);
        c.NSTop = toInt(f[14]);
        c.NSBottom = toInt(f[15]);
    }
    return c;
}

QString gridToStr(const FGrid& g)
{
    return joinStr({I(g.gid), I(g.sx), I(g.sy), I(g.ex), I(g.ey), I(g.tcol), I(g.traw), I(g.cnum),
                    g.pagename.trimmed()});
}

FGrid strToGrid(const QString& text)
{
    FGrid g;
    if (text.trimmed().isEmpty())
        return g;
    const QStringList f = splitStr(text);
    g.gid = toInt(Field(f, 0));
    g.sx = toInt(Field(f, 1));
    g.sy = toInt(Field(f, 2));
    g.ex = toInt(Field(f, 3));
    g.ey = toInt(Field(f, 4));
    g.tcol = toInt(Field(f, 5));
    g.traw = toInt(Field(f, 6));
    g.cnum = toInt(Field(f, 7));
    // An empty page name is written as a trailing separator, which splitStr drops, leaving eight
    // fields. Reading it as a required field would reject such grids.
    g.pagename = Opt(f, 8);
    return g;
}

QString charPropToStr(const FCharProp& p)
{
    return joinStr({p.name.trimmed(), p.caption.trimmed(), p.Fontname.trimmed(), I(p.size1), p.Rect.trimmed(),
                    I(p.bold), I(p.italic), I(p.udline), I(p.lRposStyle), I(p.tBposStyle),
                    p.WordWrap ? QStringLiteral("-1") : QStringLiteral("0")});
}

// The order is the one setpagegrid writes: width, height, left, top, right, bottom. Unlike the
// other decoders, this one throws on an empty text.
PageSize strToPageSize(const QString& text)
{
    const QStringList f = splitStr(text);
    return {toInt(Field(f, 0)), toInt(Field(f, 1)), toInt(Field(f, 2)),
            toInt(Field(f, 3)), toInt(Field(f, 4)), toInt(Field(f, 5))};
}

FCharProp strToCharProp(const QString& text)
{
    FCharProp p;
    if (text.trimmed().isEmpty())
        return p;
    const QStringList f = splitStr(text);
    p.name = Field(f, 0).trimmed();
    p.caption = Field(f, 1).trimmed();
    p.Fontname = Field(f, 2).trimmed();
    p.size1 = toInt(Field(f, 3));
    p.Rect = Field(f, 4).trimmed();
    p.bold = toInt(Field(f, 5));
    p.italic = toInt(Field(f, 6));
    p.udline = toInt(Field(f, 7));
    p.lRposStyle = toInt(Field(f, 8));
    p.tBposStyle = toInt(Field(f, 9));
    p.WordWrap = ToBool(Field(f, 10));
    return p;
}

// ---- cell ids ----

QString colToLetters(int col)
{
    // Columns count from 1 and there is no zero digit, hence the col - 1 in both steps. For 28: 27
    // % 26 = 1 gives B, 27 / 26 = 1 then gives A, so "AB"; 26 gives "Z". Zero or less gives an
    // empty text.
    QString s;
    while (col > 0) {
        s.prepend(QChar(u'A' + (col - 1) % 26));
        col = (col - 1) / 26;
    }
    return s;
}

// The reverse of makeCid: "AB12" gives column 1 * 26 + 2 = 28 and row 12. Characters other than
// A-Z and 0-9 are skipped, and a missing part stays 0.
Fdot cidToColRow(const QString& cid)
{
    Fdot d;
    long long col = 0, row = 0;
    for (QChar ch : cid.trimmed()) {
        if (ch >= u'A' && ch <= u'Z')
            col = std::min<long long>(col * 26 + (ch.unicode() - u'A' + 1), INT32_MAX);
        else if (ch >= u'0' && ch <= u'9')
            row = std::min<long long>(row * 10 + (ch.unicode() - u'0'), INT32_MAX);
    }
    d.x = int(col);
    d.y = int(row);
    return d;
}

QString makeCid(int col, int row)
{
    return colToLetters(col) + QString::number(row);
}

QString gridKey(int gid)
{
    return QStringLiteral("grd_%1").arg(gid);
}
// The pattern prefix_gid_cid is shared by the cell, caption, data label and chart keys.
// get_PG_name, setname1 and inccid rely on the grid being the second part and the cell id the
// third.
QString cellKey(int gid, const QString& cid)
{
    return QStringLiteral("cel_%1_%2").arg(gid).arg(cid.trimmed());
}
QString captionKey(int gid, const QString& cid)
{
    return QStringLiteral("lb_%1_%2").arg(gid).arg(cid.trimmed());
}
QString dataLabelKey(int gid, const QString& cid)
{
    return QStringLiteral("LD_%1_%2").arg(gid).arg(cid.trimmed());
}
QString chartKey(int gid, const QString& cid)
{
    return QStringLiteral("Cht_%1_%2").arg(gid).arg(cid.trimmed());
}

// ---- naming helpers ----

namespace {

// The list's delimited-text rule: parts separated by `sep` and also by blanks and
// control characters; a part in double quotes is taken whole.
QStringList Delimited(const QString& text, QChar sep)
{
    QStringList parts;
    const QString t = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = t.size();
    while (i < n) {
        QString part;
        if (t[i] == u'"') {
            // Inside quotes separators and blanks are ordinary characters, and a doubled quote
            // stands for one quote. A missing closing quote takes everything to the end.
            ++i;
            while (i < n) {
                if (t[i] == u'"') {
                    if (i + 1 < n && t[i + 1] == u'"') {
                        part += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                part += t[i++];
            }
        } else {
            // A blank ends a part just as the separator does, so "25 30,40" gives three parts.
            while (i < n && t[i] != sep && t[i] > u' ')
                part += t[i++];
        }
        parts << part;
        while (i < n && t[i] <= u' ' && t[i] != sep)
            ++i;
        if (i < n && t[i] == sep) {
            ++i;
            while (i < n && t[i] <= u' ' && t[i] != sep)
                ++i;
            // A separator at the very end stands for one more empty part: "a," gives "a" and an
            // empty one. splitStr would drop it.
            if (i == n)
                parts << QString();
        }
    }
    return parts;
}

} // namespace

QString setname1(const QString& oldName, const QString& newCid)
{
    QStringList p = Delimited(oldName, u'_');
    // A name without a cell part is returned unchanged. Otherwise "cel_3_B2" with "C5" becomes
    // "cel_3_C5", and parts after the third are kept.
    if (p.size() < 3)
        return oldName;
    p[2] = newCid.trimmed();
    return p.join(u'_');
}

QString inccid(const QString& name, int incnum)
{
    QStringList p = splitStr(name, QStringLiteral("_"));
    if (p.size() < 3)
        return name;
    // Only the row moves: "LD_1_B3" with 2 becomes "LD_1_B5". A negative incnum moves up, with no
    // check that the row stays positive.
    const Fdot cr = cidToColRow(p[2]);
    p[2] = makeCid(cr.x, cr.y + incnum);
    return p.join(u'_');
}

QString getIdxFromNameStr(const QString& name, int index, QChar sep)
{
    const QString t = name.trimmed();
    // The index counts from 0. A text without the separator gives an empty result even for index
    // 0, not the whole text.
    if (!t.contains(sep) || index < 0)
        return QString();
    const QStringList p = Delimited(t, sep);
    return index < p.size() ? p[index] : QString();
}

int getRect(const QString& rect, int idx)
{
    // A blank rectangle gives -1, while an index beyond its parts throws; callers must tell the
    // two cases apart.
    if (rect.trimmed().isEmpty())
        return -1;
    const QStringList p = Delimited(rect, u',');
    if (idx < 0 || idx >= p.size())
        throw ReportError(QStringLiteral("列表索引越界 (%1)").arg(idx));
    return toInt(p[idx]);
}

QString setRect(const QString& rect, int idx, int value)
{
    if (rect.trimmed().isEmpty())
        return QString();
    QStringList p = Delimited(rect, u',');
    if (idx < 0 || idx >= p.size())
        throw ReportError(QStringLiteral("列表索引越界 (%1)").arg(idx));
    p[idx] = QString::number(value);
    return p.join(u',');
}

bool PageSizeFits(const PageSize& ps)
{
    for (int v : {ps.width, ps.height, ps.left, ps.top, ps.right, ps.bottom})
        if (v < -1 || v > kMaxPagePixels)
            return false;
    return true;
}

QString Mm(int pixels, bool needed)
{
    const double mm = std::max(0, pixels) * 25.4 / kDesignDpi;
    // A needed size is rounded up so that the message never asks for too little: 96 pixels are
    // 25.4 mm, shown as 26 when needed and 25 otherwise. The 1e-9 keeps an exact whole number from
    // being pushed to the next one.
    return QString::number(needed ? int(std::ceil(mm - 1e-9)) : int(std::lround(mm)));
}

PageHold CheckPageHolds(const PageSize& ps, int right, int bottom)
{
    // A margin of -1 means none and must count as 0, or it would widen the printable area by a
    // pixel.
    const auto margin = [](int v) { return std::max(0, v); };
    const int across = ps.width - margin(ps.left) - margin(ps.right);
    const int down = ps.height - margin(ps.top) - margin(ps.bottom);
    // Checked first, since a page without printable area is a problem whatever lies on it. The
    // flag returned with the message is true when the width is at fault, also when both directions
    // are.
    if (ps.width <= 0 || ps.height <= 0 || across <= 0 || down <= 0)
        return {QStringLiteral("页面可打印区域为空：页面宽 %1、高 %2 毫米，边距左 %3、上 %4、右 %5、下 %6 毫米，"
                               "页面减去边距后不剩任何区域")
                    .arg(Mm(ps.width), Mm(ps.height), Mm(ps.left), Mm(ps.top), Mm(ps.right), Mm(ps.bottom)),
                ps.width <= 0 || across <= 0};
    // The reach of the cells is compared with the whole page, not with the area inside the
    // margins. In the message, a direction that does fit shows the page's own size.
    if (right > ps.width || bottom > ps.height)
        return {QStringLiteral("页面（宽 %1、高 %2 毫米）容不下模板放在其上的表格（需要宽 %3、高 %4 毫米）")
                    .arg(Mm(ps.width), Mm(ps.height), Mm(std::max(right, ps.width), true),
                         Mm(std::max(bottom, ps.height), true)),
                right > ps.width};
    return {};
}

void CellsReach(const ReportModel& m, const QString& page, int* right, int* bottom)
{
    *right = *bottom = 0;
    for (int i = 0; i < m.cellslist.size(); ++i) {
        const Fcell c = strToCell(m.cellslist.value(i));
        // An empty page name takes in the cells of all pages. When no cell matches, both results
        // stay 0.
        if (!page.isEmpty() && c.pagename.trimmed().compare(page.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        *right = std::max(*right, c.ex);
        *bottom = std::max(*bottom, c.ey);
    }
}

int mmtopixels(double mm)
{
    if (mm <= 0)
        return -1;
    // The small allowance keeps whole inches whole (25.4 mm is 96 pixels, not 95).
    return int(std::trunc(kDesignDpi * mm / 25.4 + 1e-9));
}

int getImgVertPos(const QString& pagename, int pageHeight)
{
    const QString n = getIdxFromNameStr(pagename, 1, u'_');
    if (n.isEmpty())
        return -1;
    // Pages are stacked from top to bottom with a gap between them: page 1 starts at 0, page 3 at
    // 2 * (pageHeight + kPageGap). A second part that isn't a number throws, unlike in PageNumber.
    return (toInt(n) - 1) * (pageHeight + kPageGap);
}

QString getTempletName(const QString& path)
{
    const QString t = path.trimmed();
    // Either kind of slash may come last in a path. A path with neither gives an empty name, not
    // the path itself.
    const qsizetype cut = std::max(t.lastIndexOf(u'/'), t.lastIndexOf(u'\\'));
    if (cut < 0)
        return QString();
    return t.mid(cut + 1).trimmed();
}

bool isinteger(const QString& s)
{
    const QString t = s.trimmed();
    if (t.contains(u'e') && t.contains(u'E'))
        return false;
    return plat::IsInt(t);
}

bool isreal(const QString& s)
{
    return plat::IsReal(s);
}

// ---- the model ----

ReportModel::ReportModel()
{
    // Starts with A4 upright and 25 mm margins. The empty page name keeps this default out of
    // pagesizelist.
    setpagegrid(QString(), 210, 297, 25, 25, 25, 25);
}

EntryList* ReportModel::listByNumber(int number)
{
    // Numbers run from 1 in this fixed order. A list added here also needs the limit below and the
    // loop in clearTemplate raised.
    EntryList* lists[] = {&gridslist, &cellslist, &lbs_list,  &picturelist, &chartslist,  &basegrids,
                          &basecells, &cht_datas, &lb_datas,  &headlist,    &pagesizelist};
    return number >= 1 && number <= 11 ? lists[number - 1] : nullptr;
}

const EntryList* ReportModel::listByNumber(int number) const
{
    return const_cast<ReportModel*>(this)->listByNumber(number);
}

void ReportModel::clearTemplate()
{
    // Clears only the eleven numbered lists; the bindings, the current page size and the print
    // copies stay.
    for (int i = 1; i <= 11; ++i)
        listByNumber(i)->clear();
}

FGrid ReportModel::getGrid(int gid) const
{
    if (gid <= 0 || gridslist.empty())
        return {};
    const int i = gridslist.indexOfName(gridKey(gid));
    return i < 0 ? FGrid{} : strToGrid(gridslist.value(i));
}

FGrid ReportModel::getBaseGrid(int gid) const
{
    if (gid < 0)
        return {};
    // Searches by the grid number inside each value, not by the entry's name, so the name doesn't
    // matter here. Unlike getGrid, number 0 is accepted.
    for (int i = 0; i < basegrids.size(); ++i) {
        const QStringList f = splitStr(basegrids.value(i));
        if (!f.isEmpty() && f[0].trimmed() == QString::number(gid))
            return strToGrid(basegrids.value(i));
    }
    return {};
}

Fcell ReportModel::getCell(int gid, const QString& cid) const
{
    if (cellslist.empty() || cid.trimmed().isEmpty())
        return {};
    const int i = cellslist.indexOfName(cellKey(gid, cid));
    if (i < 0)
        return {};
    const QString v = cellslist.value(i);
    const QStringList f = splitStr(v);
    // The record must carry the same grid and cell id as its key; a mismatch counts as not found.
    // The size test comes first because f[1] is read here.
    if (f.size() < 2 || f[0].trimmed() != QString::number(gid) ||
        f[1].trimmed().compare(cid.trimmed(), Qt::CaseInsensitive) != 0)
        return {};
    Fcell c = strToCell(v);
    if (f.size() < 11)
        c.picture = kNil;
    return c;
}

Fcell ReportModel::getBaseCell(int gid, const QString& cid) const
{
    if (basecells.empty() || cid.trimmed().isEmpty())
        return {};
    const int i = basecells.indexOfName(cellKey(gid, cid));
    return i < 0 ? Fcell{} : strToCell(basecells.value(i));
}

bool ReportModel::putGrid(const FGrid& g, int target)
{
    // Target 1 is the working list, any other value the base list. A negative grid number is
    // ignored, yet the result is still true.
    if (g.gid >= 0)
        (target == 1 ? gridslist : basegrids).put(gridKey(g.gid), gridToStr(g));
    return true;
}

bool ReportModel::putCell(const Fcell& c, int target)
{
    if (c.gid >= 0 && !c.cid.trimmed().isEmpty())
        (target == 1 ? cellslist : basecells).put(cellKey(c.gid, c.cid), cellToStr(c));
    return true;
}

Fcell ReportModel::cellAtPoint(int x, int y)
{
    // A grid number of -1 tells the caller that no cell was hit. In that case cur_grid and
    // cell_index keep their earlier values.
    CurParaValue.cur_cell.gid = -1;
    if (gridslist.empty() || cellslist.empty())
        return CurParaValue.cur_cell;
    const QString page = cur_page.trimmed();
    for (int i = 0; i < cellslist.size(); ++i) {
        const Fcell c = strToCell(cellslist.value(i));
        // All four edges belong to the cell, so on a border shared by two cells the one earlier in
        // the list is chosen.
        if (c.sx <= x && x <= c.ex && c.sy <= y && y <= c.ey && c.pagename.compare(page, Qt::CaseInsensitive) == 0) {
            // Read again through getCell, which applies its kNil rule for short records.
            CurParaValue.cur_cell = getCell(c.gid, c.cid);
            CurParaValue.cur_grid = getGrid(c.gid);
            CurParaValue.cell_index = i;
            break;
        }
    }
    return CurParaValue.cur_cell;
}

void ReportModel::makePrintCopies()
{
    // Filling changes these copies, so the template lists stay as loaded and can be filled again.
    prt_gridslist.assign(gridslist);
    prt_cellslist.assign(cellslist);
    prt_lbs_list.assign(lbs_list);
    prt_chartslist.assign(chartslist);
    prt_basegrids.assign(basegrids);
    prt_basecells.assign(basecells);
    prt_lb_datas.assign(lb_datas);
    prt_cht_datas.assign(cht_datas);
    // A new fill lays its pages out anew.
    prt_pagesizelist.clear();
    // The head list is emptied, not copied, and the counters are reset, so nothing of an earlier
    // fill carries over.
    prt_headlist.clear();
    prt_unplaced = 0;
    prt_moved = {};
}

QString ReportModel::get_PG_name(const EntryList& list, const QString& compName) const
{
    const QString g = getIdxFromNameStr(compName, 1, u'_');
    const QString cid = getIdxFromNameStr(compName, 2, u'_');
    const auto gid = plat::ParseInt(g);
    if (!gid || *gid <= 0 || cid.isEmpty())
        return QString();
    // Finds the component's cell by rebuilding its key: "lb_2_B3" leads to "cel_2_B3". The
    // caller's choice of list decides between template and print copy.
    const int i = list.indexOfName(cellKey(int(*gid), cid));
    return i < 0 ? QString() : strToCell(list.value(i)).pagename;
}

void ReportModel::setpagegrid(const QString& pageName, double wd, double hg, double left, double top, double right,
                              double bottom)
{
    pagesize = {mmtopixels(wd), mmtopixels(hg), mmtopixels(left), mmtopixels(top), mmtopixels(right),
                mmtopixels(bottom)};
    // The current size changes in any case, but only a named page is stored; storing the same name
    // again replaces its entry.
    if (!pageName.trimmed().isEmpty())
        pagesizelist.put(pageName.trimmed(), joinStr({I(pagesize.width), I(pagesize.height), I(pagesize.left),
                                                      I(pagesize.top), I(pagesize.right), I(pagesize.bottom)}));
}

int ReportModel::getassotype(const QString& caption) const
{
    // The caption's first character isn't part of the binding name and is cut off before the
    // lookup.
    const int i = bindinglist.indexOfName(caption.mid(1));
    if (i < 0)
        return -1;
    const QStringList f = splitStr(bindinglist.value(i));
    // A missing or unreadable type gives -1 here, where toInt would throw.
    const auto t = f.isEmpty() ? std::nullopt : plat::ParseInt(f[0]);
    return t ? int(*t) : -1;
}

void ReportModel::PageSizeFromList()
{
    // The first stored page sets the current size; with an empty list the present size stays.
    if (!pagesizelist.empty())
        pagesize = strToPageSize(pagesizelist.value(0));
}

QString ReportModel::getLOGOPath() const
{
    if (picturelist.empty())
        return QString();
    const QStringList f = splitStr(picturelist.value(0));
    return f.size() > 4 ? f[4] : QString();
}

int PageNumber(const QString& pageName)
{
    bool ok = false;
    const int v = getIdxFromNameStr(pageName, 1, u'_').toInt(&ok);
    // Page names without a readable number count as page 0, so callers need no exception handling.
    return ok ? v : 0;
}

} // namespace rpt
