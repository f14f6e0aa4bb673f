// A starter installation holding a recorded group of three steel specimens with their
// curves, the PrintList and ParamSign rows Kalmora hands over, and a template with
// the specimen table, a chart, a header and a page-number footer.
#pragma once

#include <functional>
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

// A poppler tool's standard output.
QString Tool(const QString& tool, const QStringList& args);

// A word of a PDF page with its box (points, from the top left), as poppler reads it.
struct PdfWord {
    QString text;
    QRectF box;
};
QList<PdfWord> PdfWords(const QString& pdf, int page = 1);
QSizeF PdfPageSize(const QString& pdf, int page = 1);

// Answers the printer dialog (a modal dialog without a name) the next time it comes
// up: `poll` looks for it and `answer` runs once, outside the polling timer.
class QPrintDialog;
void AnswerPrintDialog(QTimer& poll, std::function<void(QPrintDialog*)> answer);

// The chart table's cell and the chart entry the fixture template carries.
inline const char* kChartKey = "Cht_3_A1";
