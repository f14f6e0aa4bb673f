// Template files and their line cipher.
#include "report/template_file.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

#include "report/page_heads.h"
#include "report/report_error.h"

namespace rpt {

namespace {

void AppendHex4(QString& out, quint32 v)
{
    static const char16_t digits[] = u"0123456789ABCDEF";
    const char16_t group[4] = {digits[(v >> 12) & 0xF], digits[(v >> 8) & 0xF], digits[(v >> 4) & 0xF], digits[v & 0xF]};
    out.append(reinterpret_cast<const QChar*>(group), 4);
}

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// The four digits at `at`; nullopt when they are not all there or not hexadecimal.
std::optional<quint32> ReadHex4(const QString& s, qsizetype at)
{
    if (at + 4 > s.size())
        return std::nullopt;
    quint32 v = 0;
    for (qsizetype i = at; i < at + 4; ++i) {
        const int d = HexDigit(s[i]);
        if (d < 0)
            return std::nullopt;
        v = v * 16 + quint32(d);
    }
    return v;
}

} // namespace

QString EncipherLine(const QString& src, const QString& key, quint16 seed)
{
    QString out;
    out.reserve(4 * (src.size() + 1));
    AppendHex4(out, seed);
    quint32 prev = seed;
    int k = 0;
    for (QChar c : src) {
        quint32 v = (prev + c.unicode()) % 65535;
        v ^= key[k].unicode();
        k = (k + 1) % key.size();
        AppendHex4(out, v);
        prev = v;
    }
    return out;
}

QString Encrypkey(const QString& src, const QString& key)
{
    return EncipherLine(src, key, quint16(QRandomGenerator::global()->bounded(65536)));
}

std::optional<QString> DecipherLine(const QString& src, const QString& key)
{
    if (src.isEmpty())
        return QString();
    if (src.size() < 5)
        return QString();
    const auto seed = ReadHex4(src, 0);
    if (!seed)
        return std::nullopt;
    QString out;
    out.reserve(src.size() / 4);
    quint32 prev = *seed;
    int k = 0;
    for (qsizetype p = 4; p < src.size(); p += 4) {
        const auto v = ReadHex4(src, p);
        if (!v)
            return std::nullopt;
        const quint32 c = *v ^ key[k].unicode();
        k = (k + 1) % key.size();
        const quint32 code = c > prev ? c - prev : c + 65535 - prev;
        out += QChar(char16_t(code));
        prev = *v;
    }
    return out;
}

bool CipherCarries(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() == 0 || c.unicode() == 0xFFFF)
            return false;
    return true;
}

QStringList EncodeLines(const QStringList& plain)
{
    QStringList out;
    out.reserve(plain.size());
    for (const QString& l : plain) {
        if (!CipherCarries(l))
            throw ReportError(QStringLiteral("内容含有无法保存的字符：") + l.left(40));
        out << Encrypkey(l, kTemplateKey);
    }
    return out;
}

QStringList DecodeLines(const QStringList& lines, const QString& what)
{
    QStringList out;
    out.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const auto plain = DecipherLine(lines[i].trimmed(), kTemplateKey);
        if (!plain)
            throw ReportError(QStringLiteral("%1 第 %2 行已损坏").arg(what).arg(i + 1));
        out << *plain;
    }
    return out;
}

namespace {

// The file's lines; `whole` false when its last line has no line end.
QStringList ReadLines(const QString& path, bool* whole)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("无法读取模板文件 %1：%2").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    *whole = bytes.isEmpty() || bytes.endsWith('\n');
    QStringList lines = QString::fromLatin1(bytes).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    return lines;
}

// Reads an entry as every later step will: a list entry that does not convert
// (a number that is none, fields missing) makes the line a damaged one, so no
// fill, preview or print meets it later.
void CheckEntry(int number, const QString& entry)
{
    const qsizetype eq = entry.indexOf(u'=');
    const QString name = eq < 0 ? QString() : entry.left(eq).trimmed();
    const QString value = eq < 0 ? QString() : entry.mid(eq + 1);
    switch (number) {
    case 1:
    case 6:
        strToGrid(value);
        break;
    case 2:
    case 7:
        strToCell(value);
        break;
    case 3:
    case 9:
        strToCharProp(value);
        break;
    case 4:
        // A logo: its rectangle, then the file.
        if (name.startsWith(QLatin1String("lg_"), Qt::CaseInsensitive)) {
            const QStringList f = splitStr(value);
            for (int i = 0; i < 4; ++i)
                toInt(f.value(i));
        }
        break;
    case 10: {
        // A head text: name, text, font, size, position, bold, italic, underline,
        // alignment codes; an empty entry stands for a removed head.
        const QStringList f = splitStr(value);
        if (f.isEmpty() || (f.size() == 1 && f[0].isEmpty()))
            break;
        if (f.size() < 11)
            throw ReportError(QStringLiteral("页头记录不完整"));
        toInt(f[3]);
        break;
    }
    case 11:
        if (!PageSizeFits(strToPageSize(value)))
            throw ReportError(QStringLiteral("页面尺寸超出打印范围（每边最大 %1 毫米）").arg(kMaxPageMm));
        break;
    default:
        break;
    }
}

// The page a head entry belongs to: "hd_m_3" and "rr_m_3" stand on page 3.
QString HeadPageName(const QString& key)
{
    const QString n = getIdxFromNameStr(key, 2, u'_');
    return n.isEmpty() ? QString() : QStringLiteral("pg_") + n;
}

// A template the designer saves ends every line with its line end and writes its
// page list last (it keeps page 1 at least), so a file that stops before them was
// cut short: a copy that stopped, a full disk. Every line that is there may read,
// and what is missing (the data labels of the specimen rows, the heads, a page's
// size) would print as a report without its values.
void CheckWhole(const ReportModel& m, const QString& path, int lines, bool lastLineEnded)
{
    const auto cut = [&](const QString& what) {
        return ReportError(QStringLiteral("模板文件 %1 已损坏：文件在第 %2 行后中断，%3").arg(path).arg(lines).arg(what));
    };
    if (!lastLineEnded)
        throw cut(QStringLiteral("最后一行不完整"));
    if (m.pagesizelist.empty())
        throw cut(QStringLiteral("缺少页面设置"));
    const auto needPage = [&](const QString& page) {
        if (!page.trimmed().isEmpty() && !m.pagesizelist.contains(page))
            throw cut(QStringLiteral("缺少 %1 的页面设置").arg(page.trimmed()));
    };
    for (const EntryList* tables : {&m.gridslist, &m.basegrids})
        for (int i = 0; i < tables->size(); ++i)
            needPage(strToGrid(tables->value(i)).pagename);
    for (const EntryList* cells : {&m.cellslist, &m.basecells})
        for (int i = 0; i < cells->size(); ++i)
            needPage(strToCell(cells->value(i)).pagename);
    for (int i = 0; i < m.headlist.size(); ++i)
        needPage(HeadPageName(m.headlist.name(i).trimmed()));
    // A page that cannot hold the report would print nothing readable, or print cut:
    // each on its own size and on the paper every page prints on (the first page's).
    const PageSize paper = strToPageSize(m.pagesizelist.value(0));
    for (int i = 0; i < m.pagesizelist.size(); ++i) {
        const QString page = m.pagesizelist.name(i).trimmed();
        int right = 0, bottom = 0;
        CellsReach(m, page, &right, &bottom);
        for (const PageSize& ps : {strToPageSize(m.pagesizelist.value(i)), paper})
            if (const PageHold h = CheckPageHolds(ps, right, bottom); !h.fault.isEmpty())
                throw ReportError(QStringLiteral("模板文件 %1 已损坏：%2 %3").arg(path, page, h.fault));
        // Its title and page number print in its margins, clear of its tables.
        const HeadFault h = CheckHeads(paper, m.headlist, QString::number(PageNumber(page)), CellRects(m.cellslist, page));
        if (!h.fault.isEmpty())
            throw ReportError(QStringLiteral("模板文件 %1 已损坏：%2 %3").arg(path, page, h.fault));
    }
}

} // namespace

void readfile(ReportModel& model, const QString& path)
{
    model.pagesizelist.clear();
    bool lastLineEnded = true;
    const QStringList lines = ReadLines(path, &lastLineEnded);
    // The designer saves no empty design, so an empty file is one cut short (a copy that
    // stopped, a full disk), not a blank report.
    if (lines.isEmpty())
        throw ReportError(QStringLiteral("模板文件 %1 已损坏：文件是空的").arg(path));
    for (int i = 0; i < lines.size(); ++i) {
        const auto plain = DecipherLine(lines[i].trimmed(), kTemplateKey);
        const auto bad = [&](const QString& why = {}) {
            return ReportError(QStringLiteral("模板文件 %1 第 %2 行已损坏").arg(path).arg(i + 1) +
                               (why.isEmpty() ? QString() : QStringLiteral("：") + why));
        };
        const auto digit = [&](int at) { return plain->at(at) >= u'0' && plain->at(at) <= u'9'; };
        if (!plain || plain->size() < 2 || !digit(0) || !digit(1))
            throw bad();
        const int number = (plain->at(0).unicode() - u'0') * 10 + (plain->at(1).unicode() - u'0');
        EntryList* list = model.listByNumber(number);
        if (!list)
            continue;
        try {
            CheckEntry(number, plain->mid(2));
        } catch (const ReportError& e) {
            throw bad(e.text());
        }
        list->append(plain->mid(2));
    }
    CheckWhole(model, path, int(lines.size()), lastLineEnded);
}

void writeTemplate(const ReportModel& model, const QString& path)
{
    QByteArray bytes;
    for (int n = 1; n <= 11; ++n) {
        const EntryList* list = model.listByNumber(n);
        const QString prefix = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        for (const QString& entry : list->lines()) {
            if (!CipherCarries(entry))
                throw ReportError(QStringLiteral("内容含有无法保存的字符，模板未保存：") + entry.left(40));
            bytes += Encrypkey(prefix + entry, kTemplateKey).toLatin1();
            bytes += "\r\n";
        }
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw ReportError(QStringLiteral("无法保存模板文件 %1：%2").arg(path, f.errorString()));
}

} // namespace rpt
