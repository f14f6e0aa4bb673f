// One page of a filled report drawn onto any canvas (the preview's page image, a
// printer, a PDF file) at a given scale: the cell borders, the cell contents
// (captions, the chart, data labels) and the page heads with the logo. Screen and
// paper share this one drawing path, so what the preview shows is what prints.
#pragma once

#include <functional>
#include <vector>
#include <QFont>
#include <QHash>
#include <QSize>
#include <QString>

#include "report/model.h"

class QCPPainter;
class QPainter;

namespace rpt {

class ReportCharts;

// What the renderer draws on: 1 a screen image (font sizes follow the zoom), 2 a
// printer (point sizes as stored; the device scales points itself).
enum RenderKind { kScreen = 1, kPrinter = 2 };

// Font ratios of the chart axes; the preview passes 1 for all four, printing the
// ratios of [report].
struct ChartRatios {
    double yLabel = 1.0, xLabel = 1.0, yTitle = 1.0, xTitle = 1.0;
};

inline const QString kLogoFailed = QStringLiteral("读取LOGO失败，请重新指定LOGO ！");
inline const QString kPrintFailed = QStringLiteral("打印错误，请检查电脑与打印机连接是否正常 。");

// Program-wide status of the last load, fill or logo (0 ok, 1 test databases opened,
// 3 a load or fill failed, 4 the logo could not be read).
struct ReportStatus {
    int statusCode = 0;
    bool logoReported = false; // the logo failure is told once per run, not per page
};

// Target coordinate of a design coordinate: the whole part of scale × value.
inline int Scaled(double s, double v)
{
    return int(s * v);
}

// Which entries of the lists each page draws, found once for a whole job or preview:
// a renderer that looked through every list for every page would cost the square of
// a long report's pages. An entry whose page cannot be read (a damaged entry) stands
// on every page, so each page that meets it reports it, as a page without the
// index would.
class PageContents {
public:
    PageContents(const ReportModel& m, const EntryList& cells, const EntryList& captions,
                 const EntryList& dataLabels, const EntryList& heads);
    // The indices (in list order) of the entries a page draws, for the lists the index
    // was made of; nullptr for other lists. A page by its name, heads by its number.
    const std::vector<int>* cells(const EntryList& cells, const QString& page) const;
    const std::vector<int>* captions(const EntryList& cells, const EntryList& captions, const QString& page) const;
    const std::vector<int>* dataLabels(const EntryList& cells, const EntryList& dataLabels,
                                       const QString& page) const;
    const std::vector<int>* heads(const EntryList& heads, const QString& number) const;

private:
    struct Entries {
        std::vector<int> cells, captions, dataLabels, heads;
    };
    const Entries& of(const QString& key) const;

    const EntryList *cells_, *captions_, *dataLabels_, *heads_;
    QHash<QString, Entries> pages_; // by trimmed page name; heads under "#" + the page's number
    Entries everywhere_;            // entries whose page could not be read
};

class PageRenderer {
public:
    // Measures a head text as the preview's auto-sizing label would show it (kind 1).
    using Measure = std::function<QSize(const QFont&, const QString&)>;

    PageRenderer(const ReportModel& model, ReportCharts* charts, ReportStatus& status, Measure measure = {});
    // Draws each page from the entries the index names, when it was made of the lists
    // a call draws (the caller keeps it alive); without it every entry is looked at.
    void setContents(const PageContents* contents) { contents_ = contents; }

    void drawCellBorders(QPainter& p, const QString& page, double s, const EntryList& cells) const;
    void drawCellContents(QCPPainter& p, const QString& page, const EntryList& cells, int kind, const ChartRatios& r,
                          double s, const EntryList& dataLabels, const EntryList& charts,
                          const EntryList& captions) const;
    void drawPageHeads(QPainter& p, const QString& page, int kind, double s, const PageSize& ps) const;
    void drawLogo(QPainter& p, double s) const;

    // The three stages for one page of the print copies.
    void drawPage(QCPPainter& p, const QString& page, int kind, double s, const ChartRatios& r,
                  const EntryList& cells) const;

private:
    void setFont(QPainter& p, const QString& name, int size, int kind, double s, bool bold, bool italic,
                 bool underline) const;
    void drawInCell(QPainter& p, const Fcell& c, double s, int hAlign, int vAlign, const QString& text,
                    QSize measured) const;

    const ReportModel& m_;
    ReportCharts* charts_;
    ReportStatus& status_;
    Measure measure_;
    const PageContents* contents_ = nullptr;
};


} // namespace rpt
