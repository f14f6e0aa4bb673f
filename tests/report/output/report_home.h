// A starter installation holding a recorded group of three steel specimens with their
// curves, the PrintList and ParamSign rows Kalmora hands over, and a template with
// the specimen table, a chart, a header and a page-number footer.
#pragma once

#include <functional>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QTimer>
#include <QStringList>

#include "report/model.h"
#include "report/startup.h"
#include "support/starter_home.h"

inline const QString kSteelType = QStringLiteral("钢筋原材试验");

class ReportHome : public StarterHomeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A [report] key of Bin/setup.ini.
    void Set(const QString& key, const QString& value);
    // The starter template with the chart table, header and footer, changed by `edit`.
    void WriteTemplate(const std::function<void(rpt::ReportModel&)>& edit = {}, const QString& name = "t.tsr");
    // Curve of one specimen: `points` rows, load rising to `peakKN`.
    void Curve(const QString& sample, int points, double peakKN);
    // The group grown to `count` specimens S1 … S<count> numbered 1 … count, each with
    // the five values the tensile record prints and a short curve, all in the PrintList.
    void LongGroup(int count);
    // A value of a specimen as the group database holds it.
    QString Stored(const QString& sample, const QString& param);
    // A shipped template (the tensile record unless named) changed by `edit`, written
    // as `name` and chosen.
    void EditShippedTemplate(const std::function<void(rpt::ReportModel&)>& edit, const QString& name,
                             const QString& shipped = QStringLiteral("物理力学试验记录.tsr"));
    // A shipped template with its chart beside the specimen rows: the head and specimen
    // cell of table `gid`'s column `col` merged into the chart's cell, which grows with
    // the rows. Chosen as the template. By default the tensile record's last column.
    void WriteChartBesideRows(const QString& shipped = QStringLiteral("物理力学试验记录.tsr"), int gid = 2,
                              const QString& col = QStringLiteral("F"));
    // Calibration variant: PrintType 1, five BD_print rows, a template of one table.
    void MakeCalibration();
    rpt::StartupState Start() const { return rpt::DataModuleCreate(Path("Bin")); }
    // The fixture template written and filled into `m` as the preview start fills it.
    void FillTemplate(rpt::ReportModel& m, rpt::StartupState& start);
    QString ExchangeDb() const { return Path("Bin/database/PrintList.mdb"); }

    QString group_;
};

// Print copies of `pages` pages, each with one table cell (100, 100)–(300, 140)
// holding the caption "第n页的表" of font size `size(n)` (10 when not given).
void CaptionedPages(rpt::ReportModel& m, int pages, const std::function<QString(int)>& size = {});

// A table of one cell (its id A1) with the given edges, in the template lists and
// their base lists; with a caption, left-aligned and vertically centred.
void PutOneCellTable(rpt::ReportModel& t, int gid, const QRect& edges, const QString& page,
                     const QString& caption = {});

// Red pixels (a first specimen's curve) of `image` inside x0 ≤ x < x1, y0 ≤ y < y1.
int RedPixels(const QImage& image, int x0, int y0, int x1, int y1);

// A poppler tool's standard output.
QString Tool(const QString& tool, const QStringList& args);

// A word of a PDF page with its box (points, from the top left), as poppler reads it.
struct PdfWord {
    QString text;
    QRectF box;
};
QList<PdfWord> PdfWords(const QString& pdf, int page = 1);
QSizeF PdfPageSize(const QString& pdf, int page = 1);

// The values a long group stores for each specimen (of those the tensile record shows).
inline const QStringList kTensileRow = {QStringLiteral("原始横截面积"), QStringLiteral("最大力"),
                                        QStringLiteral("下屈服强度"), QStringLiteral("抗拉强度"),
                                        QStringLiteral("断后伸长率")};

// Answers the printer dialog (a modal dialog without a name) the next time it comes
// up: `poll` looks for it and `answer` runs once, outside the polling timer.
class QPrintDialog;
void AnswerPrintDialog(QTimer& poll, std::function<void(QPrintDialog*)> answer);

// The chart table's cell and the chart entry the fixture template carries.
inline const char* kChartKey = "Cht_3_A1";
