/*
 * Fills cells into the first worksheet of an .xlsx template and writes the result as a new
 * archive, treating the XML as bytes and scanning for tags instead of building a tree.
 * WriteFilledXlsx checks the ranges and the template, finds the sheet through the workbook and its
 * relationships, and merges the template's rows with the new cells in FillSheet. It then copies
 * the archive entry by entry into a temporary file, swapping in the changed parts, and commits
 * that file last. Failures travel upward as operator messages, an empty string or a true result
 * meaning success. Size and count limits are applied while reading, before the data is stored.
 */
#include "main/records/xlsx_fill.h"

#include <cstdio>
#include <memory>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include "platform/temp_beside.h"

namespace {

const QString kNotXlsx = QStringLiteral("只能读取 .xlsx 格式（Excel 2007 及以后）的模板：");

// A part of the template read into memory may take this much once inflated: a
// template holds a few sheets of layout, and a small archive can inflate a
// thousandfold.
constexpr zip_uint64_t kMaxPartBytes = 32u << 20;
// Cells of the template's first sheet, and cells the export writes.
constexpr size_t kMaxTemplateCells = 500000;
constexpr size_t kMaxWrittenCells = 8000000;
// These repeat the header's sheet limits; the parser and the export both test against them, so a
// template position and a written position are refused at the same bounds.
constexpr int kMaxRow = kXlsxMaxRow;
constexpr int kMaxCol = kXlsxMaxCol;

// Discarding closes an archive without writing it, so an early return while the destination is
// open abandons the changes. Whoever closes an archive properly must first release the pointer, or
// it would be freed twice.
struct ZipCloser {
    void operator()(zip_t* z) const
    {
        if (z)
            zip_discard(z);
    }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// Returns a null pointer with the library's reason in `error`. A failed open yields only a code,
// so a temporary error object is built to get its text and has to be finished afterwards.
ZipPtr OpenZip(const QString& path, int flags, QString& error)
{
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), flags, &code);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        error = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
    }
    return ZipPtr(z);
}

// Reads a part of the archive; false with the reason in `error`.
enum class Part { Read, Missing, TooLarge, Broken };
// The size is taken from the archive's directory and tested before the buffer is allocated, so one
// part can claim no more than 32 MB (33554432 bytes). The result kind matters to callers: they
// pass the TooLarge message on as it is but often replace the others with a broader one.
Part ReadEntry(zip_t* z, const QString& name, QByteArray& out, QString& error)
{
    zip_stat_t st;
    zip_stat_init(&st);
    const QByteArray n = name.toUtf8();
    // The size field means something only when its valid bit is set, so an entry without a known
    // size is treated like an absent one.
    if (zip_stat(z, n.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        error = QStringLiteral("模板中缺少") + name;
        return Part::Missing;
    }
    if (st.size > kMaxPartBytes) {
        error = QStringLiteral("模板中的%1解压后超过%2MB，无法读取").arg(name).arg(kMaxPartBytes >> 20);
        return Part::TooLarge;
    }
    zip_file_t* f = zip_fopen(z, n.constData(), 0);
    if (!f) {
        error = QStringLiteral("模板无法读取：") + name;
        return Part::Broken;
    }
    out.resize(qsizetype(st.size));
    // An empty part needs no read and counts as Read with an empty buffer; for others, a short
    // read is reported as Broken below.
    const zip_int64_t got = st.size ? zip_fread(f, out.data(), st.size) : 0;
    zip_fclose(f);
    if (got != zip_int64_t(st.size)) {
        error = QStringLiteral("模板无法读取：") + name;
        return Part::Broken;
    }
    return Part::Read;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// One attribute of a start tag: where its text begins (the blank before its name)
// and ends, its name and its value.
struct TagAttr {
    qsizetype begin = 0, end = 0;
    QByteArray name, value;
};

// The attributes of a start tag ("<name a="1" b='2'" or with its ">"), read in one
// pass; an attribute that is not well formed ends the list.
std::vector<TagAttr> Attrs(const QByteArray& tag)
{
    std::vector<TagAttr> out;
    const qsizetype n = tag.size();
    // Starts behind the opening bracket, and the next loop steps over the element name. Scanning
    // stops at the closing bracket or slash, so a whole cell element can be passed in as well as a
    // bare tag: its content is never taken for attributes.
    qsizetype i = 1;
    while (i < n && !IsSpace(tag[i]) && tag[i] != '>' && tag[i] != '/')
        ++i;
    while (i < n) {
        TagAttr a;
        // The start is noted before the blanks are skipped, so cutting begin to end removes the
        // separator too. In a row tag whose first attribute is r="7", the blank is at offset 4 and
        // the end at 10, one past the closing quote.
        a.begin = i;
        while (i < n && IsSpace(tag[i]))
            ++i;
        const qsizetype nameFrom = i;
        while (i < n && tag[i] != '=' && !IsSpace(tag[i]) && tag[i] != '>' && tag[i] != '/')
            ++i;
        if (i == nameFrom)
            break;
        a.name = tag.mid(nameFrom, i - nameFrom);
        while (i < n && IsSpace(tag[i]))
            ++i;
        if (i >= n || tag[i] != '=')
            break;
        ++i;
        while (i < n && IsSpace(tag[i]))
            ++i;
        if (i >= n || (tag[i] != '"' && tag[i] != '\''))
            break;
        const char quote = tag[i++];
        const qsizetype valueFrom = i;
        while (i < n && tag[i] != quote)
            ++i;
        if (i >= n)
            break;
        // The value is kept as raw bytes, with entities left encoded, so it can be put back into
        // XML unchanged.
        a.value = tag.mid(valueFrom, i - valueFrom);
        a.end = ++i;
        out.push_back(std::move(a));
    }
    return out;
}

// Whether an attribute's name is `name`, or with `anyPrefix` `name` under any
// namespace prefix (r:id, x:id ...).
bool NameIs(const QByteArray& attr, const char* name, bool anyPrefix)
{
    // With `anyPrefix` a prefix is required: "r:id" matches "id", while plain "id" and "sheetId"
    // do not. That keeps a sheet's own number from being mistaken for its relationship id.
    if (!anyPrefix)
        return attr == name;
    const qsizetype colon = attr.lastIndexOf(':');
    return colon > 0 && attr.mid(colon + 1) == name;
}

// The value of attribute `name` in a start tag ("" when absent).
QByteArray Attr(const QByteArray& tag, const char* name, bool anyPrefix = false)
{
    for (const TagAttr& a : Attrs(tag))
        if (NameIs(a.name, name, anyPrefix))
            return a.value;
    return QByteArray();
}

// Copies the stretches between the matching attributes. As each match includes its leading blank,
// a row tag with r="7" spans="1:3" that loses spans ends directly after r="7", with no stray blank
// left.
QByteArray WithoutAttr(const QByteArray& tag, const char* name)
{
    QByteArray out;
    qsizetype from = 0;
    for (const TagAttr& a : Attrs(tag))
        if (NameIs(a.name, name, false)) {
            out += tag.mid(from, a.begin - from);
            from = a.end;
        }
    out += tag.mid(from);
    return out;
}

// A start tag: from `at` (the "<") to its ">"; -1 when unterminated.
qsizetype TagEnd(const QByteArray& xml, qsizetype at)
{
    return xml.indexOf('>', at);
}

// The byte after the name must be a delimiter, so a search for "c" does not accept "col" and one
// for "sheet" does not accept "sheets". The length test comes first because the comparison reads
// that many bytes; a name ending exactly at the end of the data is no match.
bool IsElementStart(const QByteArray& xml, qsizetype at, const char* name)
{
    const qsizetype n = qsizetype(strlen(name));
    if (at + n + 1 > xml.size() || xml[at] != '<' || memcmp(xml.constData() + at + 1, name, size_t(n)) != 0)
        return false;
    const char next = at + n + 1 < xml.size() ? xml.at(at + n + 1) : '\0';
    return next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\r' || next == '\n';
}

// Calls `each(start, end)` for every start tag of element `name` in `xml` (end at
// its ">"), in order, in one pass: the search goes on after the tag it found, and
// an unterminated tag ends it. `each` returns false to stop.
template <typename F>
void ForEachTag(const QByteArray& xml, const char* name, F each)
{
    const QByteArray open = QByteArray("<") + name;
    qsizetype at = 0;
    while ((at = xml.indexOf(open, at)) >= 0) {
        if (!IsElementStart(xml, at, name)) {
            at += open.size();
            continue;
        }
        const qsizetype te = TagEnd(xml, at);
        if (te < 0)
            return;
        if (!each(at, te))
            return;
        at = te + 1;
    }
}

// `xml` without the empty elements `name` ("<name .../>") that `drop` picks.
template <typename F>
QByteArray WithoutElements(const QByteArray& xml, const char* name, F drop)
{
    QByteArray out;
    qsizetype from = 0;
    ForEachTag(xml, name, [&](qsizetype at, qsizetype te) {
        if (xml[te - 1] == '/' && drop(xml.mid(at, te - at))) {
            out += QByteArrayView(xml.constData() + from, at - from);
            from = te + 1;
        }
        return true;
    });
    // Dropping an element always moves `from` past its closing bracket, so zero proves nothing was
    // dropped and the input can be returned as it is.
    if (from == 0)
        return xml;
    out += QByteArrayView(xml.constData() + from, xml.size() - from);
    return out;
}

// Where the first worksheet of the workbook lives in the archive ("xl/worksheets/sheet1.xml").
QString FirstSheetPath(zip_t* z, QString& error)
{
    QByteArray wb, rels;
    for (auto [name, out] : {std::pair{QStringLiteral("xl/workbook.xml"), &wb},
                             std::pair{QStringLiteral("xl/_rels/workbook.xml.rels"), &rels}}) {
        const Part read = ReadEntry(z, name, *out, error);
        // The size message names the part and the limit, so it is kept; other read failures are
        // replaced by the general message that there is no workbook.
        if (read == Part::TooLarge)
            return QString();
        if (read != Part::Read) {
            error = QStringLiteral("模板中没有工作簿（xl/workbook.xml）");
            return QString();
        }
    }
    QByteArray rid;
    bool found = false;
    ForEachTag(wb, "sheet", [&](qsizetype at, qsizetype te) {
        // Only the first sheet entry is looked at, in the order the workbook lists them. `found`
        // is kept apart from the id so that a workbook without sheets gets its own message.
        rid = Attr(wb.mid(at, te - at), "id", true);
        found = true;
        return false;
    });
    if (!found) {
        error = QStringLiteral("模板中没有工作表");
        return QString();
    }
    QString target;
    bool worksheet = false, matched = false;
    ForEachTag(rels, "Relationship", [&](qsizetype at, qsizetype te) {
        const QByteArray tag = rels.mid(at, te - at);
        if (Attr(tag, "Id") != rid)
            return true;
        matched = true;
        // The slash belongs to the test: a chart sheet's type ends in "/chartsheet" and must be
        // refused, as it has no cell area to fill.
        worksheet = Attr(tag, "Type").endsWith("/worksheet");
        target = QString::fromUtf8(Attr(tag, "Target"));
        return false;
    });
    if (!matched) {
        error = QStringLiteral("模板中找不到第一张工作表");
        return QString();
    }
    if (!worksheet) {
        error = QStringLiteral("模板的第一张表不是工作表");
        return QString();
    }
    // A target starting with a slash counts from the archive root, any other from the xl folder,
    // so "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml". Cleaning resolves "../"
    // steps; the result must equal the entry name exactly, because WriteFilledXlsx later compares
    // it with the archive's names.
    target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
    return QDir::cleanPath(target);
}

// Works on UTF-8 bytes. The bytes of a multi-byte character are all 0x80 or higher, so neither the
// escapes nor the control character test can hit part of one.
void AppendEscaped(QByteArray& out, const QString& text)
{
    const QByteArray u = text.toUtf8();
    for (char c : u) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // Control characters other than tab and line breaks are not allowed in XML.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                break;
            out += c;
        }
    }
}

// Text is stored inside the cell itself, so the template's shared string part needs no change, and
// the preserve mark keeps leading and trailing blanks. Number text goes out unescaped, which is
// why the caller must supply a valid number. An empty `style` leaves the style attribute out.
void AppendCell(QByteArray& out, int row, int col, const XlsxCell& cell, const QByteArray& style)
{
    out += "<c r=\"";
    out += XlsxColumnName(col).toLatin1();
    out += QByteArray::number(row);
    out += '"';
    if (!style.isEmpty()) {
        out += " s=\"";
        out += style;
        out += '"';
    }
    if (cell.number) {
        out += "><v>";
        out += cell.text.toLatin1();
        out += "</v></c>";
    } else {
        out += " t=\"inlineStr\"><is><t xml:space=\"preserve\">";
        AppendEscaped(out, cell.text);
        out += "</t></is></c>";
    }
}

// The column of a cell reference ("B7" 2), checked: 0 when the letters are missing
// or name a column beyond the sheet's last.
int ColumnOfRef(const QByteArray& ref)
{
    // Letters are digits of base 26 running from 1 to 26, and reading stops at the first other
    // character: "AB12" gives 1, then 1 * 26 + 2 = 28. Testing the limit inside the loop keeps a
    // long run of letters from overflowing the int.
    int col = 0;
    for (char c : ref) {
        if (c < 'A' || c > 'Z')
            break;
        col = col * 26 + (c - 'A' + 1);
        if (col > kMaxCol)
            return 0;
    }
    return col;
}

// A row number ("7"), checked: 0 when it is none or beyond the sheet's last row.
int RowNumber(const QByteArray& text)
{
    // The largest row, 1048576, has seven digits, so longer text is refused before it is converted
    // and the value always fits an int. "0" also comes back as 0 and so counts as invalid.
    if (text.isEmpty() || text.size() > 7)
        return 0;
    int row = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        row = row * 10 + (c - '0');
    }
    return row <= kMaxRow ? row : 0;
}

// One template cell. If no new value lands on it, `raw` is written back byte for byte, formula
// included; if one does, only `style` survives.
struct SheetCell {
    int col = 0;
    QByteArray raw;   // the cell element as the template has it
    QByteArray style; // its s attribute
};
struct SheetRow {
    int row = 0;
    // Left open so that attributes can be added or removed, and the row then closed either as an
    // empty element or with content.
    QByteArray startTag; // without the closing ">" or "/>"
    std::vector<SheetCell> cells;
    QByteArray rest;     // anything in the row after its cells
};

// Gives a start tag an r attribute when it has none (positions implied by order).
QByteArray WithRef(const QByteArray& tag, const char* element, const QByteArray& ref)
{
    // The attribute is inserted straight after the element name, whose length plus one covers the
    // opening bracket. A cell with only s="4" at C7 thus gets r="C7" in front of it. Explicit
    // positions are needed because new cells inserted ahead would shift an implied one.
    if (!Attr(tag, "r").isEmpty())
        return tag;
    const qsizetype n = qsizetype(strlen(element)) + 1;
    return tag.left(n) + " r=\"" + ref + "\"" + tag.mid(n);
}

// Only the first 24 bytes of the reference are shown, which bounds the length of the message.
QString BadRef(const QByteArray& ref)
{
    return QStringLiteral("模板的第一张工作表中有无效的单元格引用：") + QString::fromLatin1(ref.left(24));
}

// Splits the inside of sheetData into rows. Row numbers must rise strictly, since FillSheet merges
// in that order; a repeated or earlier number, like an unterminated row, leaves the loop and ends
// in the incomplete message. Running out of row tags is the normal way to finish.
bool ParseRows(const QByteArray& data, std::vector<SheetRow>& rows, QString& error)
{
    const QString incomplete = QStringLiteral("工作表内容不完整");
    qsizetype at = 0;
    int lastRow = 0;
    size_t cellCount = 0;
    while (true) {
        at = data.indexOf("<row", at);
        if (at < 0)
            return true;
        if (!IsElementStart(data, at, "row")) {
            ++at;
            continue;
        }
        const qsizetype te = TagEnd(data, at);
        if (te < 0)
            break;
        SheetRow r;
        const bool empty = data.at(te - 1) == '/';
        r.startTag = data.mid(at, (empty ? te - 1 : te) - at);
        const QByteArray rn = Attr(r.startTag, "r");
        // A row without a number follows the one before it, so after row 4 it is row 5, and the
        // first one is row 1.
        r.row = rn.isEmpty() ? lastRow + 1 : RowNumber(rn);
        if (r.row == 0 || r.row > kMaxRow)
            return error = BadRef(rn.isEmpty() ? QByteArray::number(lastRow + 1) : rn), false;
        if (r.row <= lastRow)
            break;
        lastRow = r.row;
        r.startTag = WithRef(r.startTag, "row", QByteArray::number(r.row));
        qsizetype end = te + 1;
        if (!empty) {
            end = data.indexOf("</row>", te);
            if (end < 0)
                break;
            const QByteArray content = data.mid(te + 1, end - te - 1);
            end += 6;
            qsizetype c = 0;
            int lastCol = 0;
            qsizetype restFrom = 0;
            while (true) {
                c = content.indexOf("<c", c);
                if (c < 0)
                    break;
                if (!IsElementStart(content, c, "c")) {
                    ++c;
                    continue;
                }
                const qsizetype ce = TagEnd(content, c);
                if (ce < 0)
                    return error = incomplete, false;
                qsizetype cellEnd = ce + 1;
                if (content.at(ce - 1) != '/') {
                    cellEnd = content.indexOf("</c>", ce);
                    if (cellEnd < 0)
                        return error = incomplete, false;
                    cellEnd += 4;
                }
                // Counted over the whole sheet, not per row, and tested before the cell is stored,
                // so the limit also bounds the memory taken.
                if (++cellCount > kMaxTemplateCells) {
                    error = QStringLiteral("模板的第一张工作表单元格过多（超过%1个），无法读取").arg(kMaxTemplateCells);
                    return false;
                }
                SheetCell cell;
                const QByteArray tag = content.mid(c, ce - c);
                const QByteArray ref = Attr(tag, "r");
                // A cell without a reference sits one column right of the previous cell. Behind
                // the last column that gives 16385, which the next test refuses.
                cell.col = ref.isEmpty() ? lastCol + 1 : ColumnOfRef(ref);
                if (cell.col == 0 || cell.col > kMaxCol)
                    return error = BadRef(ref.isEmpty() ? XlsxColumnName(cell.col).toLatin1() : ref), false;
                lastCol = cell.col;
                cell.style = Attr(tag, "s");
                cell.raw = content.mid(c, cellEnd - c);
                if (ref.isEmpty())
                    cell.raw = WithRef(cell.raw, "c", XlsxColumnName(cell.col).toLatin1() + QByteArray::number(r.row));
                r.cells.push_back(std::move(cell));
                // Both positions move past the finished cell. When the loop ends, `restFrom`
                // stands behind the last cell, or at 0 in a row without cells, so whatever follows
                // the cells is carried over as `rest`.
                c = restFrom = cellEnd;
            }
            r.rest = content.mid(restFrom).trimmed();
        }
        rows.push_back(std::move(r));
        at = end;
    }
    error = incomplete;
    return false;
}

// Writes one row from the template row, the new cells or both. At least one must be given: without
// `fresh` the template row goes out with its content unchanged, without `old` a new row is
// started.
void AppendMergedRow(QByteArray& out, const SheetRow* old, int rowNo, const XlsxRow* fresh)
{
    if (!fresh) {
        out += old->startTag;
        if (old->cells.empty() && old->rest.isEmpty()) {
            out += "/>";
            return;
        }
        out += '>';
        for (const SheetCell& c : old->cells)
            out += c.raw;
        out += old->rest;
        out += "</row>";
        return;
    }
    // A row style with customFormat applies to the new cells of that row.
    QByteArray rowStyle;
    if (old) {
        // The column span hint of the template no longer holds.
        out += WithoutAttr(old->startTag, "spans");
        if (Attr(old->startTag, "customFormat") == "1" || Attr(old->startTag, "customFormat") == "true")
            rowStyle = Attr(old->startTag, "s");
    } else {
        out += "<row r=\"" + QByteArray::number(rowNo) + "\"";
    }
    out += '>';
    static const std::vector<SheetCell> none;
    const std::vector<SheetCell>& oldCells = old ? old->cells : none;
    auto oc = oldCells.begin();
    auto nc = fresh->begin();
    while (oc != oldCells.end() || nc != fresh->end()) {
        // Merges two lists in column order. With template columns 1, 2, 4 and new columns 2, 3,
        // column 1 is copied, 2 gets the new value in the old cell's style, 3 the new value in the
        // row's style, and 4 is copied.
        if (nc == fresh->end() || (oc != oldCells.end() && oc->col < nc->first)) {
            out += oc->raw;
            ++oc;
        } else if (oc != oldCells.end() && oc->col == nc->first) {
            AppendCell(out, rowNo, nc->first, nc->second, oc->style);
            ++oc;
            ++nc;
        } else {
            AppendCell(out, rowNo, nc->first, nc->second, rowStyle);
            ++nc;
        }
    }
    if (old)
        out += old->rest;
    out += "</row>";
}

// The worksheet XML with the cells filled in.
bool FillSheet(const QByteArray& xml, const XlsxCells& cells, QByteArray& out, QString& error)
{
    // The sheet is cut into the text before sheetData, its rows and the text after it. Only the
    // rows are parsed; a self-closing sheetData has none, and the new cells then form the whole
    // area.
    const qsizetype s = xml.indexOf("<sheetData");
    const qsizetype te = s < 0 ? -1 : TagEnd(xml, s);
    if (te < 0) {
        error = QStringLiteral("模板的第一张工作表没有单元格区域（sheetData）");
        return false;
    }
    const bool empty = xml.at(te - 1) == '/';
    qsizetype dataEnd = te + 1;
    qsizetype after = te + 1;
    if (!empty) {
        dataEnd = xml.indexOf("</sheetData>", te);
        if (dataEnd < 0) {
            error = QStringLiteral("工作表内容不完整");
            return false;
        }
        after = dataEnd + qsizetype(strlen("</sheetData>"));
    }
    std::vector<SheetRow> rows;
    if (!empty && !ParseRows(xml.mid(te + 1, dataEnd - te - 1), rows, error))
        return false;

    out.clear();
    out.reserve(xml.size() + qsizetype(cells.size()) * 64);
    // The dimension of the template is no longer right; it is optional.
    out += WithoutElements(xml.left(s), "dimension", [](const QByteArray&) { return true; });
    out += "<sheetData>";
    auto o = rows.begin();
    auto n = cells.begin();
    while (o != rows.end() || n != cells.end()) {
        // The same ordered merge as within a row, here by row number: template rows 1 and 5 with
        // new rows 3 and 5 give 1 untouched, 3 created and 5 merged. A new row without cells is
        // skipped unless the template has that row.
        if (n == cells.end() || (o != rows.end() && o->row < n->first)) {
            AppendMergedRow(out, &*o, o->row, nullptr);
            ++o;
        } else if (o != rows.end() && o->row == n->first) {
            AppendMergedRow(out, &*o, o->row, &n->second);
            ++o;
            ++n;
        } else {
            if (!n->second.empty())
                AppendMergedRow(out, nullptr, n->first, &n->second);
            ++n;
        }
    }
    out += "</sheetData>";
    out += xml.mid(after);
    return true;
}

// The workbook asks for a full recalculation on load.
QByteArray WithFullCalc(const QByteArray& wb)
{
    QByteArray out;
    ForEachTag(wb, "calcPr", [&](qsizetype at, qsizetype te) {
        const bool selfClosing = wb[te - 1] == '/';
        // An existing attribute is removed before the new one is added, because XML does not allow
        // the same attribute twice in a tag.
        const QByteArray tag = WithoutAttr(wb.mid(at, (selfClosing ? te - 1 : te) - at), "fullCalcOnLoad");
        out = wb.left(at) + tag + " fullCalcOnLoad=\"1\"" + (selfClosing ? "/>" : ">") + wb.mid(te + 1);
        return false;
    });
    if (!out.isEmpty())
        return out;
    // calcPr follows sheets, definedNames; placing it before the elements that come
    // after it in the schema keeps the order valid.
    static const char* const later[] = {"<oleSize", "<customWorkbookViews", "<pivotCaches", "<smartTagPr",
                                        "<smartTagTypes", "<webPublishing", "<fileRecoveryPr",
                                        "<webPublishObjects", "<extLst", "</workbook>"};
    // The names are listed in schema order, so the first one present is also the earliest in the
    // text, and the new element goes right before it. The closing workbook tag serves when none of
    // the others occur.
    for (const char* l : later) {
        const qsizetype at = wb.indexOf(l);
        if (at >= 0)
            return wb.left(at) + "<calcPr fullCalcOnLoad=\"1\"/>" + wb.mid(at);
    }
    return wb;
}

// Recognises the older format by its first bytes, whatever the file is called. A file that cannot
// be opened or is too short gives false, and opening it as an archive then reports the problem.
bool LooksLikeLegacyWorkbook(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(4) == QByteArray("\xD0\xCF\x11\xE0", 4);
}

} // namespace

// There is no zero digit, hence the 1 taken off before each division: 28 gives remainder 1, "B",
// then 1 gives "A", so "AB". Zero or a negative number gives an empty name.
QString XlsxColumnName(int col)
{
    QString name;
    while (col > 0) {
        const int r = (col - 1) % 26;
        name.prepend(QChar('A' + r));
        col = (col - 1) / 26;
    }
    return name;
}

// Looks only as far as the presence of sheetData. Rows and cell references are not parsed here, so
// a template that passes can still be refused by FillSheet while writing.
QString CheckXlsxTemplate(const QString& templatePath)
{
    if (!QFileInfo(templatePath).isFile())
        return QStringLiteral("模板文件不存在：") + templatePath;
    if (templatePath.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive) || LooksLikeLegacyWorkbook(templatePath))
        return kNotXlsx + templatePath;
    QString error;
    ZipPtr z = OpenZip(templatePath, ZIP_RDONLY | ZIP_CHECKCONS, error);
    if (!z)
        return kNotXlsx + templatePath + QStringLiteral("（") + error + QStringLiteral("）");
    const QString sheet = FirstSheetPath(z.get(), error);
    if (sheet.isEmpty())
        return error;
    QByteArray xml;
    const Part read = ReadEntry(z.get(), sheet, xml, error);
    if (read == Part::TooLarge)
        return error;
    if (read != Part::Read || xml.indexOf("<sheetData") < 0)
        return QStringLiteral("模板的第一张工作表无法读取：") + sheet;
    return QString();
}

QString WriteFilledXlsx(const QString& templatePath, const XlsxCells& cells, const QString& targetPath,
                        const QString& journal)
{
    size_t written = 0;
    for (const auto& [row, cols] : cells) {
        // The map is sorted by column, so testing its first and last key covers the whole row. A
        // row without cells has no keys to test.
        if (row < 1 || row > kMaxRow || (!cols.empty() && (cols.begin()->first < 1 || cols.rbegin()->first > kMaxCol)))
            return QStringLiteral("导出的数据超出Excel工作表的范围（%1行、%2列）").arg(kMaxRow).arg(kMaxCol);
        written += cols.size();
    }
    if (written > kMaxWrittenCells)
        return QStringLiteral("导出的数据超过%1个单元格").arg(kMaxWrittenCells);
    const QString bad = CheckXlsxTemplate(templatePath);
    if (!bad.isEmpty())
        return bad;
    QString error;
    ZipPtr src = OpenZip(templatePath, ZIP_RDONLY, error);
    if (!src)
        return error;
    const QString sheetPath = FirstSheetPath(src.get(), error);
    if (sheetPath.isEmpty())
        return error;
    QByteArray sheet, filled, workbook, rels, types;
    // The changed parts are all prepared in memory before the temporary file is created, so a
    // template problem found here leaves the target folder untouched.
    for (auto [name, out] : {std::pair{sheetPath, &sheet}, std::pair{QStringLiteral("xl/workbook.xml"), &workbook},
                             std::pair{QStringLiteral("xl/_rels/workbook.xml.rels"), &rels},
                             std::pair{QStringLiteral("[Content_Types].xml"), &types}}) {
        const Part read = ReadEntry(src.get(), name, *out, error);
        if (read == Part::TooLarge)
            return error;
        if (read != Part::Read)
            return QStringLiteral("模板无法读取：") + templatePath;
    }
    if (!FillSheet(sheet, cells, filled, error))
        return error;
    sheet.clear();
    workbook = WithFullCalc(workbook);
    // The calculation chain lists formula cells; some of them may now hold values.
    // The program that opens the workbook rebuilds it.
    const bool dropChain = zip_name_locate(src.get(), "xl/calcChain.xml", 0) >= 0;
    // Leaving out the chain part also means removing its relationship and its content type entry,
    // or the package would still refer to a part it does not contain.
    if (dropChain) {
        auto chain = [](const QByteArray& tag) { return tag.contains("calcChain"); };
        rels = WithoutElements(rels, "Relationship", chain);
        types = WithoutElements(types, "Override", chain);
    }

    const QFileInfo target(targetPath);
    plat::TempBeside tmp(targetPath, journal);
    if (!tmp.Ok())
        return QStringLiteral("无法在目标文件夹中写入：") + target.absolutePath();
    const QString tmpPath = tmp.Path();
    {
        ZipPtr dst = OpenZip(tmpPath, ZIP_CREATE | ZIP_TRUNCATE, error);
        if (!dst)
            return error;
        const zip_int64_t count = zip_get_num_entries(src.get(), 0);
        // Entries keep the template's order and names; those without a replacement are taken over
        // as they are.
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* raw = zip_get_name(src.get(), zip_uint64_t(i), 0);
            if (!raw)
                return QStringLiteral("模板无法读取：") + templatePath;
            const QString name = QString::fromUtf8(raw);
            const QByteArray* replacement = nullptr;
            if (name == sheetPath)
                replacement = &filled;
            else if (name == QLatin1String("xl/workbook.xml"))
                replacement = &workbook;
            else if (name == QLatin1String("xl/_rels/workbook.xml.rels"))
                replacement = &rels;
            else if (name == QLatin1String("[Content_Types].xml"))
                replacement = &types;
            else if (dropChain && name == QLatin1String("xl/calcChain.xml"))
                continue;
            // Neither kind of source takes a copy: the data is read when the destination is
            // closed. The replacement buffers and `src` must therefore stay alive and unchanged
            // until zip_close below.
            zip_source_t* source = replacement
                ? zip_source_buffer(dst.get(), replacement->constData(), zip_uint64_t(replacement->size()), 0)
                : zip_source_zip(dst.get(), src.get(), zip_uint64_t(i), 0, 0, -1);
            if (!source)
                return QString::fromUtf8(zip_strerror(dst.get()));
            const zip_int64_t idx = zip_file_add(dst.get(), raw, source, ZIP_FL_ENC_UTF_8);
            // The archive owns the source only once the add has succeeded, so after a failure it
            // has to be freed here.
            if (idx < 0) {
                zip_source_free(source);
                return QString::fromUtf8(zip_strerror(dst.get()));
            }
            // The big worksheet is compressed quickly rather than tightly.
            if (replacement == &filled)
                zip_set_file_compression(dst.get(), zip_uint64_t(idx), ZIP_CM_DEFLATE, 1);
        }
        // Closing writes the file and frees the handle on success, so the smart pointer must let
        // go first. On failure the handle is still valid: its message is read, then it is
        // discarded by hand.
        zip_t* d = dst.release();
        if (zip_close(d) != 0) {
            error = QString::fromUtf8(zip_strerror(d));
            zip_discard(d);
            return QStringLiteral("写入失败：") + error;
        }
    }
    // A replaced workbook keeps its permissions; a new one is readable like any
    // document the operator saves.
    QFile::setPermissions(tmpPath, target.exists() ? QFile::permissions(targetPath)
                                                   : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // Only now does the target change, in one step.
    if (!tmp.Commit())
        return QStringLiteral("无法写入文件：") + targetPath;
    return QString();
}
