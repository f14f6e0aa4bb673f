// Where a page's heads print: the title in the top margin, the page number in the
// bottom margin, each placed in its margin's band by its alignment. The renderer
// draws them there; reading a template, the page dialog and a filled report check by
// the same placement that every head fits its band and stands clear of the tables.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <vector>

#include "report/model.h"

namespace rpt {

// The page number a head entry belongs to: the third part of its name ("hd_m_2": "2").
QString HeadPage(const QString& name);
// Whether a head is a page number (an "rr" entry, in the bottom margin).
bool IsFooterHead(const QString& name);

// The rectangle a head's text of `text` size takes on a page of `ps`, at scale `s`
// (design pixels to device pixels): in the band of the top margin (or the bottom one
// for a page number), the margins' band across; left, centred or right by field 9,
// top, middle or bottom by field 10 of its entry.
QRect HeadRect(const PageSize& ps, const QString& name, const QStringList& fields, QSize text, double s = 1);
// The band a head prints in, in design pixels.
QRect HeadBand(const PageSize& ps, const QString& name);
// A head's text size in design pixels as every check takes it: a wide (CJK) character
// an em, any other 0.6 em, a line 1.5 em high, of the entry's point size. It is no
// smaller than the fonts the report prints with make it, so what passes prints clear.
QSize HeadTextSize(const QString& text, int points);

// What is wrong with the heads `heads` (entries of a head list) of page number `page`
// on a page of `ps` whose cells stand at `cells`: a head that does not fit its band, or
// that stands over a cell. "" when they fit. `top` tells whether the top margin (a
// title) is at fault rather than the bottom one (a page number).
struct HeadFault {
    QString fault;
    bool top = false;
    bool across = false; // the band is too narrow: the left and right margins are at fault
};
HeadFault CheckHeads(const PageSize& ps, const EntryList& heads, const QString& page, const std::vector<QRect>& cells);
// The cells of `page` of a cell list as rectangles (every page's when `page` is empty).
std::vector<QRect> CellRects(const EntryList& cells, const QString& page);

// The filled report as laid out on its pages: the first page whose heads do not fit
// or stand over its cells, told as the template's damage; "" when every page is clear.
QString CheckPrintedHeads(const ReportModel& m);

} // namespace rpt
