#include "main/records/xlsx_fill.h"

#include <cstdio>
#include <memory>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <zip.h>

namespace {

const QString kNotXlsx = QStringLiteral("只能读取 .xlsx 格式（Excel 2007 及以后）的模板：");

struct ZipCloser {
    void operator()(zip_t* z) const
    {
        if (z)
            zip_discard(z);
    }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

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

bool ReadEntry(zip_t* z, const QString& name, QByteArray& out)
{
    zip_stat_t st;
    zip_stat_init(&st);
    const QByteArray n = name.toUtf8();
    if (zip_stat(z, n.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return false;
    zip_file_t* f = zip_fopen(z, n.constData(), 0);
    if (!f)
        return false;
    out.resize(qsizetype(st.size));
    zip_int64_t got = st.size ? zip_fread(f, out.data(), st.size) : 0;
    zip_fclose(f);
    return got == zip_int64_t(st.size);
}

// The value of attribute `name` in a start tag ("" when absent). The name may carry
// any namespace prefix when `anyPrefix` is set (r:id, x:id ...).
QByteArray Attr(const QByteArray& tag, const char* name, bool anyPrefix = false)
{
    const QString pattern = anyPrefix ? QStringLiteral("[\\s][A-Za-z0-9_]+:%1\\s*=\\s*\"([^\"]*)\"")
                                      : QStringLiteral("[\\s]%1\\s*=\\s*\"([^\"]*)\"");
    const QRegularExpression re(pattern.arg(QString::fromLatin1(name)));
    const auto m = re.match(QString::fromUtf8(tag));
    return m.hasMatch() ? m.captured(1).toUtf8() : QByteArray();
}

// Where the first worksheet of the workbook lives in the archive ("xl/worksheets/sheet1.xml").
QString FirstSheetPath(zip_t* z, QString& error)
{
    QByteArray wb, rels;
    if (!ReadEntry(z, QStringLiteral("xl/workbook.xml"), wb) || !ReadEntry(z, QStringLiteral("xl/_rels/workbook.xml.rels"), rels)) {
        error = QStringLiteral("模板中没有工作簿（xl/workbook.xml）");
        return QString();
    }
    const qsizetype s = wb.indexOf("<sheet ");
    const qsizetype e = s < 0 ? -1 : wb.indexOf('>', s);
    if (e < 0) {
        error = QStringLiteral("模板中没有工作表");
        return QString();
    }
    const QByteArray rid = Attr(wb.mid(s, e - s), "id", true);
    static const QRegularExpression relRe(QStringLiteral("<Relationship\\b[^>]*>"));
    for (auto it = relRe.globalMatch(QString::fromUtf8(rels)); it.hasNext();) {
        const QByteArray tag = it.next().captured(0).toUtf8();
        if (Attr(tag, "Id") != rid)
            continue;
        if (!Attr(tag, "Type").endsWith("/worksheet")) {
            error = QStringLiteral("模板的第一张表不是工作表");
            return QString();
        }
        QString target = QString::fromUtf8(Attr(tag, "Target"));
        target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
        return QDir::cleanPath(target);
    }
    error = QStringLiteral("模板中找不到第一张工作表");
    return QString();
}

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

int ColumnOfRef(const QByteArray& ref)
{
    int col = 0;
    for (char c : ref) {
        if (c >= 'A' && c <= 'Z')
            col = col * 26 + (c - 'A' + 1);
        else
            break;
    }
    return col;
}

// A start tag: from `at` (the "<") to its ">"; -1 when unterminated.
qsizetype TagEnd(const QByteArray& xml, qsizetype at)
{
    return xml.indexOf('>', at);
}

bool IsElementStart(const QByteArray& xml, qsizetype at, const char* name)
{
    const qsizetype n = qsizetype(strlen(name));
    if (xml.mid(at, n + 1) != QByteArray("<") + name)
        return false;
    const char next = at + n + 1 < xml.size() ? xml.at(at + n + 1) : '\0';
    return next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\r' || next == '\n';
}

struct SheetCell {
    int col = 0;
    QByteArray raw;   // the cell element as the template has it
    QByteArray style; // its s attribute
};
struct SheetRow {
    int row = 0;
    QByteArray startTag; // without the closing ">" or "/>"
    std::vector<SheetCell> cells;
    QByteArray rest;     // anything in the row after its cells
};

// Gives a start tag an r attribute when it has none (positions implied by order).
QByteArray WithRef(const QByteArray& tag, const char* element, const QByteArray& ref)
{
    if (!Attr(tag, "r").isEmpty())
        return tag;
    const qsizetype n = qsizetype(strlen(element)) + 1;
    return tag.left(n) + " r=\"" + ref + "\"" + tag.mid(n);
}

bool ParseRows(const QByteArray& data, std::vector<SheetRow>& rows, QString& error)
{
    qsizetype at = 0;
    int lastRow = 0;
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
        r.row = rn.isEmpty() ? lastRow + 1 : rn.toInt();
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
                    return error = QStringLiteral("工作表内容不完整"), false;
                qsizetype cellEnd = ce + 1;
                if (content.at(ce - 1) != '/') {
                    cellEnd = content.indexOf("</c>", ce);
                    if (cellEnd < 0)
                        return error = QStringLiteral("工作表内容不完整"), false;
                    cellEnd += 4;
                }
                SheetCell cell;
                const QByteArray tag = content.mid(c, ce - c);
                const QByteArray ref = Attr(tag, "r");
                cell.col = ref.isEmpty() ? lastCol + 1 : ColumnOfRef(ref);
                lastCol = cell.col;
                cell.style = Attr(tag, "s");
                cell.raw = content.mid(c, cellEnd - c);
                if (ref.isEmpty())
                    cell.raw = WithRef(cell.raw, "c", XlsxColumnName(cell.col).toLatin1() + QByteArray::number(r.row));
                r.cells.push_back(std::move(cell));
                c = restFrom = cellEnd;
            }
            r.rest = content.mid(restFrom).trimmed();
        }
        rows.push_back(std::move(r));
        at = end;
    }
    error = QStringLiteral("工作表内容不完整");
    return false;
}

QByteArray WithoutAttr(QByteArray tag, const char* name)
{
    const QRegularExpression re(QStringLiteral("\\s%1\\s*=\\s*\"[^\"]*\"").arg(QString::fromLatin1(name)));
    return QString::fromUtf8(tag).remove(re).toUtf8();
}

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
    QByteArray head = xml.left(s);
    // The dimension of the template is no longer right; it is optional.
    static const QRegularExpression dimRe(QStringLiteral("<dimension\\b[^>]*/>"));
    head = QString::fromUtf8(head).remove(dimRe).toUtf8();
    out += head;
    out += "<sheetData>";
    auto o = rows.begin();
    auto n = cells.begin();
    while (o != rows.end() || n != cells.end()) {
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
    QString t = QString::fromUtf8(wb);
    static const QRegularExpression calcRe(QStringLiteral("<calcPr\\b([^>]*?)(/?)>"));
    const auto m = calcRe.match(t);
    if (m.hasMatch()) {
        QString attrs = m.captured(1);
        static const QRegularExpression fullRe(QStringLiteral("\\sfullCalcOnLoad\\s*=\\s*\"[^\"]*\""));
        attrs.remove(fullRe);
        t.replace(m.capturedStart(0), m.capturedLength(0),
                  QStringLiteral("<calcPr%1 fullCalcOnLoad=\"1\"%2>").arg(attrs, m.captured(2)));
        return t.toUtf8();
    }
    // calcPr follows sheets, definedNames; placing it before the elements that come
    // after it in the schema keeps the order valid.
    static const char* const later[] = {"<oleSize", "<customWorkbookViews", "<pivotCaches", "<smartTagPr",
                                        "<smartTagTypes", "<webPublishing", "<fileRecoveryPr",
                                        "<webPublishObjects", "<extLst", "</workbook>"};
    for (const char* l : later) {
        const qsizetype at = t.indexOf(QString::fromLatin1(l));
        if (at >= 0) {
            t.insert(at, QStringLiteral("<calcPr fullCalcOnLoad=\"1\"/>"));
            break;
        }
    }
    return t.toUtf8();
}

QByteArray WithoutMatches(const QByteArray& xml, const QString& pattern)
{
    return QString::fromUtf8(xml).remove(QRegularExpression(pattern)).toUtf8();
}

bool LooksLikeLegacyWorkbook(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(4) == QByteArray("\xD0\xCF\x11\xE0", 4);
}

} // namespace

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
    if (!ReadEntry(z.get(), sheet, xml) || xml.indexOf("<sheetData") < 0)
        return QStringLiteral("模板的第一张工作表无法读取：") + sheet;
    return QString();
}

QString WriteFilledXlsx(const QString& templatePath, const XlsxCells& cells, const QString& targetPath)
{
    const QString bad = CheckXlsxTemplate(templatePath);
    if (!bad.isEmpty())
        return bad;
    QString error;
    ZipPtr src = OpenZip(templatePath, ZIP_RDONLY, error);
    if (!src)
        return error;
    const QString sheetPath = FirstSheetPath(src.get(), error);
    QByteArray sheet, filled, workbook, rels, types;
    if (!ReadEntry(src.get(), sheetPath, sheet) || !ReadEntry(src.get(), QStringLiteral("xl/workbook.xml"), workbook) ||
        !ReadEntry(src.get(), QStringLiteral("xl/_rels/workbook.xml.rels"), rels) ||
        !ReadEntry(src.get(), QStringLiteral("[Content_Types].xml"), types))
        return QStringLiteral("模板无法读取：") + templatePath;
    if (!FillSheet(sheet, cells, filled, error))
        return error;
    sheet.clear();
    workbook = WithFullCalc(workbook);
    // The calculation chain lists formula cells; some of them may now hold values.
    // The program that opens the workbook rebuilds it.
    const bool dropChain = zip_name_locate(src.get(), "xl/calcChain.xml", 0) >= 0;
    if (dropChain) {
        rels = WithoutMatches(rels, QStringLiteral("<Relationship\\b[^>]*calcChain[^>]*/>"));
        types = WithoutMatches(types, QStringLiteral("<Override\\b[^>]*calcChain[^>]*/>"));
    }

    const QFileInfo target(targetPath);
    QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    tmp.setAutoRemove(true);
    if (!tmp.open())
        return QStringLiteral("无法在目标文件夹中写入：") + target.absolutePath();
    const QString tmpPath = tmp.fileName();
    tmp.close();

    {
        ZipPtr dst = OpenZip(tmpPath, ZIP_CREATE | ZIP_TRUNCATE, error);
        if (!dst)
            return error;
        const zip_int64_t count = zip_get_num_entries(src.get(), 0);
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
            zip_source_t* source = replacement
                ? zip_source_buffer(dst.get(), replacement->constData(), zip_uint64_t(replacement->size()), 0)
                : zip_source_zip(dst.get(), src.get(), zip_uint64_t(i), 0, 0, -1);
            if (!source)
                return QString::fromUtf8(zip_strerror(dst.get()));
            const zip_int64_t idx = zip_file_add(dst.get(), raw, source, ZIP_FL_ENC_UTF_8);
            if (idx < 0) {
                zip_source_free(source);
                return QString::fromUtf8(zip_strerror(dst.get()));
            }
            // The big worksheet is compressed quickly rather than tightly.
            if (replacement == &filled)
                zip_set_file_compression(dst.get(), zip_uint64_t(idx), ZIP_CM_DEFLATE, 1);
        }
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
    if (std::rename(QFile::encodeName(tmpPath).constData(), QFile::encodeName(targetPath).constData()) != 0)
        return QStringLiteral("无法写入文件：") + targetPath;
    tmp.setAutoRemove(false); // renamed away
    return QString();
}
