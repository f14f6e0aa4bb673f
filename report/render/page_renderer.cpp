// The page renderer of the report program.
#include "report/render/page_renderer.h"

#include <algorithm>
#include <cmath>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <qcustomplot.h>

#include "main/core/prompt.h"
#include "report/page_heads.h"
#include "report/report_error.h"
#include "report/render/report_charts.h"
#include "report/render/report_fonts.h"

namespace rpt {

namespace {

// Only "1", with or without blanks around it, switches a flag on; an empty field or any other text
// means off.
bool On(const QString& flag)
{
    return flag.trimmed() == QLatin1String("1");
}

// A field of a split entry that must be there: a short entry is a damaged list, and
// the caller reports it like any other failure of the job.
const QString& Field(const QStringList& f, int i, const QString& entry)
{
    if (i >= f.size())
        throw ReportError(QStringLiteral("列表项字段不足：") + entry);
    // The reference points into f, so the split list must outlive its use.
    return f[i];
}

// The cell named by a label, caption or chart key ("xx_" + table + "_" + cell id).
Fcell CellOfName(const EntryList& cells, const QString& name, bool* found)
{
    // A name such as "lb_3_0102" yields "3" and "0102" and is looked up as "cel_3_0102". A name
    // without both parts, or without such a cell, leaves found false and returns a default cell.
    const QString g = getIdxFromNameStr(name, 1, u'_');
    const QString cid = getIdxFromNameStr(name, 2, u'_');
    *found = false;
    if (g.isEmpty() || cid.isEmpty())
        return {};
    const int i = cells.indexOfName(QStringLiteral("cel_") + g.trimmed() + u'_' + cid.trimmed());
    if (i < 0)
        return {};
    *found = true;
    return strToCell(cells.value(i));
}

// One axis of the text box: start and length (floating point) of the text in a cell
// edge pair at scale s.
void Place(double s, int a, int b, double text, int align, double* start, double* len)
{
    // A margin of 3 design pixels is kept at both ends. With s = 1, a = 100, b = 200 and a text of
    // 40, avail is 94: code 2 centres it at 130, code 3 ends it at 197 (start 157), any other code
    // starts it at 103. A text of 120 starts at 103 and is cut to 94, whatever the code. An edge
    // pair closer than the two margins gives a negative length, which drawInCell rejects.
    const double m3 = 3 * s, m6 = 6 * s;
    const double avail = s * b - s * a - m6;
    if (align == 2 || align == 3) {
        if (text > avail) {
            *start = s * a + m3;
            *len = avail;
        } else if (align == 2) {
            *start = s * a + (s * b - s * a - text) / 2;
            *len = text;
        } else {
            *start = s * b - text - m3;
            *len = text;
        }
        return;
    }
    *start = s * a + m3;
    *len = std::min(avail, text);
}

int AlignCode(const QString& f)
{
    // A code that is not a number becomes 0, which Place treats as start-aligned.
    bool ok = false;
    const int v = f.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// Calls f(i) for the entries a page draws: those the index names, or all n.
template <class F>
void ForEntries(const std::vector<int>* indexed, int n, F&& f)
{
    // A null pointer means there is no index and the whole list is walked; a pointer to an empty
    // vector means the page has nothing to draw.
    if (indexed) {
        for (int i : *indexed)
            f(i);
        return;
    }
    for (int i = 0; i < n; ++i)
        f(i);
}

// The page of a data label: that of the cell its first field names.
QString DataLabelPage(const ReportModel& m, const EntryList& cells, const QString& entry)
{
    return m.get_PG_name(cells, Field(splitStr(entry), 0, entry)).trimmed();
}

} // namespace

// Indexes the entries by page, so that drawing a page need not read the whole lists. Only the
// addresses of the lists and positions in them are kept: the lists must outlive this object and
// must not be changed or reordered while it is in use.
PageContents::PageContents(const ReportModel& m, const EntryList& cells, const EntryList& captions,
                           const EntryList& dataLabels, const EntryList& heads)
    : cells_(&cells), captions_(&captions), dataLabels_(&dataLabels), heads_(&heads)
{
    // Each entry under its page, as the drawing compares it; an entry that does not
    // read goes everywhere.
    const auto sort = [this](std::vector<int> Entries::*list, const EntryList& l, const auto& pageOf) {
        for (int i = 0; i < l.size(); ++i) {
            // pageOf runs before the map lookup, so an entry that throws creates no page of its
            // own and lands only in everywhere_.
            try {
                (pages_[pageOf(i)].*list).push_back(i);
            } catch (const ReportError&) {
                (everywhere_.*list).push_back(i);
            }
        }
    };
    sort(&Entries::cells, cells, [&cells](int i) { return strToCell(cells.value(i)).pagename.trimmed(); });
    // Captions are sorted by their entry name alone, as drawCellContents tests them, so a damaged
    // caption value still goes to its own page.
    sort(&Entries::captions, captions,
         [&](int i) { return m.get_PG_name(cells, captions.name(i)).trimmed(); });
    sort(&Entries::dataLabels, dataLabels, [&](int i) { return DataLabelPage(m, cells, dataLabels.value(i)); });
    // Heads by the number of their page, under a key no page name has.
    sort(&Entries::heads, heads, [&heads](int i) { return QStringLiteral("#") + HeadPage(heads.name(i)); });
    // Unreadable entries join the page's own in list order, so drawing with the index keeps the
    // order of drawing without it: {1, 4} and {2} become {1, 2, 4}.
    const auto merge = [](std::vector<int>& into, const std::vector<int>& more) {
        if (more.empty())
            return;
        into.insert(into.end(), more.begin(), more.end());
        std::sort(into.begin(), into.end());
    };
    for (Entries& e : pages_) {
        merge(e.cells, everywhere_.cells);
        merge(e.captions, everywhere_.captions);
        merge(e.dataLabels, everywhere_.dataLabels);
        merge(e.heads, everywhere_.heads);
    }
}

const PageContents::Entries& PageContents::of(const QString& key) const
{
    // A page with no entries of its own still gets the unreadable ones, so drawing it fails on
    // them just as it would without an index.
    const auto it = pages_.constFind(key);
    return it == pages_.constEnd() ? everywhere_ : *it;
}

const std::vector<int>* PageContents::cells(const EntryList& cells, const QString& page) const
{
    // Lists are matched by address, not by content: for another list, even an equal copy, the
    // answer is null and ForEntries walks all of it.
    return &cells == cells_ ? &of(page.trimmed()).cells : nullptr;
}

const std::vector<int>* PageContents::captions(const EntryList& cells, const EntryList& captions,
                                               const QString& page) const
{
    // Both lists must be the indexed ones, because a caption's page is found through its cell.
    return &cells == cells_ && &captions == captions_ ? &of(page.trimmed()).captions : nullptr;
}

const std::vector<int>* PageContents::dataLabels(const EntryList& cells, const EntryList& dataLabels,
                                                 const QString& page) const
{
    return &cells == cells_ && &dataLabels == dataLabels_ ? &of(page.trimmed()).dataLabels : nullptr;
}

const std::vector<int>* PageContents::heads(const EntryList& heads, const QString& number) const
{
    return &heads == heads_ ? &of(QStringLiteral("#") + number).heads : nullptr;
}

// charts may be null, and drawCellContents then draws no plots. measure serves only the page heads
// drawn for the screen; without one, the fallback below is used.
PageRenderer::PageRenderer(const ReportModel& model, ReportCharts* charts, ReportStatus& status, Measure measure)
    : m_(model), charts_(charts), status_(status), measure_(std::move(measure))
{
    if (!measure_)
        measure_ = [](const QFont& f, const QString& t) {
            // These metrics know no paint device, unlike the p.fontMetrics() used for the other
            // kinds of output.
            const QFontMetrics fm(f);
            return QSize(fm.horizontalAdvance(t), fm.height());
        };
}

void PageRenderer::drawCellBorders(QPainter& p, const QString& page, double s, const EntryList& cells) const
{
    if (cells.empty())
        return;
    QPen pen = p.pen();
    pen.setColor(Qt::black);
    pen.setStyle(Qt::SolidLine);
    p.setPen(pen);
    const QString pg = page.trimmed();
    ForEntries(contents_ ? contents_->cells(cells, pg) : nullptr, cells.size(), [&](int i) {
        const Fcell c = strToCell(cells.value(i));
        // Still needed with an index: the page's list also holds the entries that did not read,
        // and without an index the whole list comes through here. The comparison is
        // case-sensitive, like the index's keys.
        if (c.pagename.trimmed() != pg)
            return;
        // Edges are scaled, not widths, so neighbouring cells that share a design coordinate draw
        // their common border on the same pixel.
        const int sx = Scaled(s, c.sx), sy = Scaled(s, c.sy), ex = Scaled(s, c.ex), ey = Scaled(s, c.ey);
        // A side is drawn when its NS flag is 0; PutNoteBelow sets all four to 1 to get a table
        // without borders.
        if (c.NSLeft == 0)
            p.drawLine(sx, ey, sx, sy);
        if (c.NSTop == 0)
            p.drawLine(sx, sy, ex, sy);
        if (c.NSRight == 0)
            p.drawLine(ex, sy, ex, ey);
        if (c.NSBottom == 0)
            p.drawLine(sx, ey, ex, ey);
    });
}

void PageRenderer::setFont(QPainter& p, const QString& name, int size, int kind, double s, bool bold, bool italic,
                           bool underline) const
{
    // The screen size follows the scale, so 9 points at s = 2 become 18. On the printer the point
    // size is taken unscaled, since the device's resolution already enlarges it. Any other kind
    // keeps the size of the font ReportFont returned.
    QFont f = ReportFont(p.font(), name);
    int pt = f.pointSize();
    if (kind == kScreen)
        pt = Scaled(s, size);
    else if (kind == kPrinter)
        pt = size;
    // A font sized in pixels reports -1 points, and Qt accepts only sizes above zero.
    if (pt > 0)
        f.setPointSize(pt);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    // Report texts need no shaping; unshaped glyphs keep the PDF's text layer readable
    // (shaped alternates, such as the digits after "-", have no character to map back to).
    f.setStyleStrategy(QFont::PreferNoShaping);
    p.setFont(f);
}

void PageRenderer::drawInCell(QPainter& p, const Fcell& c, double s, int hAlign, int vAlign, const QString& text,
                              QSize measured) const
{
    double l = 0, w = 0, t = 0, h = 0;
    // Place has already aligned the text on both axes, so the box is drawn left and top aligned.
    // Without TextDontClip, a text longer than its cell is cut at the box.
    Place(s, c.sx, c.ex, measured.width(), hAlign, &l, &w);
    Place(s, c.sy, c.ey, measured.height(), vAlign, &t, &h);
    const int left = int(l), top = int(t);
    const QRect box(left, top, int(w), int(h));
    // Reached by an empty text, whose width is 0, and by a cell too small for its margins.
    if (box.width() <= 0 || box.height() <= 0)
        return;
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

void PageRenderer::drawCellContents(QCPPainter& p, const QString& page, const EntryList& cells, int kind,
                                    const ChartRatios& r, double s, const EntryList& dataLabels,
                                    const EntryList& charts, const EntryList& captions) const
{
    const QString pg = page.trimmed();
    // Reads the painter's current font at the moment of the call, so setFont must come first for
    // each text.
    const auto measure = [&p](const QString& t) {
        const QFontMetrics fm = p.fontMetrics();
        return QSize(fm.horizontalAdvance(t), fm.height());
    };

    ForEntries(contents_ ? contents_->captions(cells, captions, pg) : nullptr, captions.size(), [&](int i) {
        // The page first, by the entry's name: a damaged caption spoils only its own page.
        if (m_.get_PG_name(cells, captions.name(i)).trimmed() != pg)
            return;
        const FCharProp c = strToCharProp(captions.value(i));
        setFont(p, c.Fontname, c.size1, kind, s, c.bold == 1, c.italic == 1, c.udline == 1);
        bool found = false;
        const Fcell cell = CellOfName(cells, c.name, &found);
        // A caption whose cell is not in the list is skipped silently rather than reported as
        // damage.
        if (!found)
            return;
        const QString text = c.caption.trimmed();
        drawInCell(p, cell, s, c.lRposStyle, c.tBposStyle, text, measure(text));
    });

    for (int i = 0; i < charts.size(); ++i) {
        const QStringList f = splitStr(charts.value(i));
        QCustomPlot* plot = charts_ ? charts_->chart(f.value(0).trimmed()) : nullptr;
        if (!plot)
            continue;
        // Comes before the page test, so plots of other pages get the ratios too; PrintReport
        // resets the charts once the job is over.
        charts_->applyRatios(plot, r);
        bool found = false;
        const Fcell cell = CellOfName(cells, charts.name(i), &found);
        if (!found || cell.gid <= 0 || cell.pagename.trimmed() != pg)
            continue;
        // The plot stands 3 design pixels inside the cell: at s = 1 a cell from 100 to 300 gives a
        // left of 103 and a width of 194.
        const int left = Scaled(s, cell.sx + 3), top = Scaled(s, cell.sy + 3);
        const QRect rect(left, top, Scaled(s, cell.ex - cell.sx - 6), Scaled(s, cell.ey - cell.sy - 6));
        charts_->paint(plot, p, rect, s);
    }

    ForEntries(contents_ ? contents_->dataLabels(cells, dataLabels, pg) : nullptr, dataLabels.size(), [&](int i) {
        const QString entry = dataLabels.value(i);
        const QStringList f = splitStr(entry);
        const QString name = Field(f, 0, entry);
        if (m_.get_PG_name(cells, name).trimmed() != pg)
            return;
        setFont(p, Field(f, 2, entry), toInt(Field(f, 3, entry)), kind, s, On(Field(f, 5, entry)),
                On(Field(f, 6, entry)), On(Field(f, 7, entry)));
        QString text;
        QSize size(5, 5);
        // The text is the twelfth field and may be missing: such an entry prints nothing, but its
        // fields up to the alignment codes are still required.
        if (f.size() >= 12) {
            text = f[11];
            // The whole text is replaced, not just the word: on pg_3 any text containing
            // "pageindex" prints as "第 3 页".
            if (text.contains(QLatin1String("pageindex")))
                text = QStringLiteral("第 ") + QString::number(PageNumber(pg)) + QStringLiteral(" 页");
            text = text.trimmed();
            size = measure(text);
        }
        bool found = false;
        const Fcell cell = CellOfName(cells, name, &found);
        if (!found)
            return;
        drawInCell(p, cell, s, AlignCode(Field(f, 8, entry)), AlignCode(Field(f, 9, entry)), text, size);
    });
}

void PageRenderer::drawPageHeads(QPainter& p, const QString& page, int kind, double s, const PageSize& ps) const
{
    const QString number = QString::number(PageNumber(page));
    const EntryList& heads = m_.printHeads();
    // Heads are matched by page number, not by page name, and come from the model; the index
    // applies only if it was built from that same list.
    ForEntries(contents_ ? contents_->heads(heads, number) : nullptr, heads.size(), [&](int i) {
        const QString name = heads.name(i);
        if (HeadPage(name) != number)
            return;
        const QString entry = heads.value(i);
        const QStringList f = splitStr(entry);
        // An empty entry means no head here and is passed over; only a partly filled one that is
        // too short counts as damaged.
        if (f.isEmpty() || (f.size() == 1 && f[0].isEmpty()))
            return;
        const QString text = Field(f, 1, entry).trimmed();
        const int size = toInt(Field(f, 3, entry));
        setFont(p, Field(f, 2, entry), size, kind, s, On(Field(f, 6, entry)), On(Field(f, 7, entry)),
                On(Field(f, 8, entry)));
        QSize wh;
        // The screen goes through the replaceable measure_; other output is measured with the
        // painter's own metrics, which fit its device.
        if (kind == kScreen) {
            wh = measure_(p.font(), text);
        } else {
            const QFontMetrics fm = p.fontMetrics();
            wh = QSize(fm.horizontalAdvance(text), fm.height());
        }
        (void)Field(f, 10, entry); // an entry cut short is damaged
        // TextDontClip lets a head run past its rectangle, whereas cell texts are cut.
        p.drawText(HeadRect(ps, name, f, wh, s), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
    });
    if (!m_.picturelist.empty())
        drawLogo(p, s);
}

void PageRenderer::drawLogo(QPainter& p, double s) const
{
    if (m_.picturelist.empty())
        return;
    // Only the first picture entry is used: left, top, right and bottom in design pixels, then the
    // file.
    const QString entry = m_.picturelist.value(0);
    const QStringList f = splitStr(entry);
    if (f.isEmpty() || (f.size() == 1 && f[0].trimmed().isEmpty()))
        return;
    const int l = Scaled(s, toInt(Field(f, 0, entry))), t = Scaled(s, toInt(Field(f, 1, entry)));
    const int r = Scaled(s, toInt(Field(f, 2, entry))), b = Scaled(s, toInt(Field(f, 3, entry)));
    // Unlike the coordinates, a missing file name does not throw: it gives a null image and is
    // reported as a bad logo.
    QString file = f.value(4).trimmed();
    file.replace(u'\\', u'/');
    const QImage logo(file);
    if (logo.isNull()) {
        status_.statusCode = 4;
        // Every page of a job draws the logo; the operator hears of the bad file once.
        if (!status_.logoReported) {
            status_.logoReported = true;
            Prompt()->SetTitleStr(QStringLiteral("提示 E—4"), kLogoFailed, 1);
        }
        return;
    }
    p.drawImage(QRect(l, t, r - l, b - t), logo);
    // Clears the code of an earlier failure but leaves logoReported set.
    status_.statusCode = 0;
}

// Draws borders, cell contents and heads in that order, without clearing the page first. A
// ReportError leaves what was already drawn; PrintReport catches it, restores the painter and goes
// on with the next page. The cells are passed in so that a job can use its shifted copy;
// everything else comes from the model, and the PageContents must have been built from that same
// copy to take effect.
void PageRenderer::drawPage(QCPPainter& p, const QString& page, int kind, double s, const ChartRatios& r,
                            const EntryList& cells) const
{
    drawCellBorders(p, page, s, cells);
    drawCellContents(p, page, cells, kind, r, s, m_.prt_lb_datas, m_.prt_chartslist, m_.prt_lbs_list);
    drawPageHeads(p, page, kind, s, m_.pagesize);
}

} // namespace rpt
