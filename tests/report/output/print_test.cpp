// The print job: a page that cannot be drawn, the chart at any printer resolution,
// the labels of the characteristic points; the PDFs read back with poppler.
#include <algorithm>
#include <gtest/gtest.h>

#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>

#include "main/core/scripted_prompt.h"
#include "report/fill.h"
#include "report/preview/sample_chart.h"
#include "report/print/print_job.h"
#include "report/render/report_charts.h"
#include "report_home.h"

using namespace rpt;

namespace {

class PrintJobTest : public ReportHome {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            GTEST_SKIP() << "poppler-utils are not installed";
        ReportHome::SetUp();
    }
    // The fixture's group filled into the template with the chart, and the chart built.
    void FillAndChart()
    {
        FillTemplate(m, start);
        const SampleChartResult r = BuildSampleChart(m, charts, start);
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        ASSERT_NE(r.chart, nullptr);
    }
    // The job on a PDF printer of the given resolution (a queue's printer has its own).
    void Print(const QString& pdf, int dpi)
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(dpi);
        printer.setOutputFileName(pdf);
        QString error;
        ASSERT_TRUE(PrintReport(m, charts, status, printer, ChartRatios{}, &error)) << error.toStdString();
    }
    // The words inside the chart's cell (where the fill moved it) of the print.
    QList<PdfWord> ChartWords(const QString& pdf)
    {
        const double pt = 72.0 / kDesignDpi;
        const Fcell c = strToCell(m.prt_cellslist.valueOf(cellKey(3, "A1")));
        const QRectF cell(QPointF((c.sx - 4) * pt, c.sy * pt), QPointF((c.ex - 4) * pt, c.ey * pt));
        QList<PdfWord> out;
        for (const PdfWord& w : PdfWords(pdf))
            if (cell.contains(w.box.center()))
                out << w;
        return out;
    }

    StartupState start;
    ReportModel m;
    ReportCharts charts;
    ReportStatus status;
};

} // namespace

TEST_F(PrintJobTest, APageThatCannotBeDrawnIsToldAndTheOtherPagesPrint)
{
    // Page 2's caption carries a size that is no number: that page cannot be drawn.
    CaptionedPages(m, 3, [](int n) { return n == 2 ? QStringLiteral("x") : QStringLiteral("10"); });
    m.prt_gridslist.put("grd_1", "1(|)100(|)100(|)300(|)140(|)1(|)1(|)1(|)pg_1");
    const QString pdf = Path("pages.pdf");
    QString error;
    int failed = -1;
    ASSERT_TRUE(PrintReportToPdf(m, charts, status, pdf, ChartRatios{}, &error, &failed)) << error.toStdString();
    EXPECT_EQ(failed, 1) << prompt_.ShownTexts().join("\n").toStdString();
    ASSERT_EQ(prompt_.Shown().size(), 1u) << prompt_.ShownTexts().join("\n").toStdString();
    EXPECT_TRUE(prompt_.Shown()[0].text.startsWith(kPrintFailed));
    EXPECT_TRUE(prompt_.Shown()[0].text.contains("第 2 页"));
    EXPECT_TRUE(Tool("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+3")));
    EXPECT_TRUE(Tool("pdftotext", {"-f", "1", "-l", "1", pdf, "-"}).contains("第1页的表"));
    EXPECT_TRUE(Tool("pdftotext", {"-f", "3", "-l", "3", pdf, "-"}).contains("第3页的表"));
}

TEST_F(PrintJobTest, TheChartPrintsAlikeOnPrintersOfEveryResolutionWithItsLastTickLabel)
{
    // Curves of 25 s: the time axis ends at 30 with ticks every 3 (the workbench chart's
    // tenths), the last at its end.
    RunSql(group_, "delete from DataList");
    for (int i = 1; i <= 3; ++i)
        Curve(QStringLiteral("S%1").arg(i), 250, 38.0 + i);
    FillAndChart();
    QList<PdfWord> first;
    for (int dpi : {300, 600, 1200}) {
        const QString pdf = Path(QStringLiteral("chart%1.pdf").arg(dpi));
        Print(pdf, dpi);
        QList<PdfWord> words = ChartWords(pdf);
        // Compared word by word in one order: poppler's reading order of labels on one
        // line may differ as the device rounds their tops.
        std::sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
            return a.text != b.text ? a.text < b.text : a.box.left() < b.box.left();
        });
        QStringList texts;
        for (const PdfWord& w : words)
            texts << w.text;
        for (const char* t : {"0", "3", "6", "9", "12", "15", "18", "21", "24", "27", "30", "时间(s)", "力值(kN)"})
            EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t << " at " << dpi << " dpi: " << texts.join(' ').toStdString();
        if (first.isEmpty()) {
            first = words;
            continue;
        }
        ASSERT_EQ(words.size(), first.size()) << dpi << " dpi: " << texts.join(' ').toStdString();
        // The same layout: each device's font metrics round a little apart (under 1 mm).
        for (int i = 0; i < words.size(); ++i) {
            EXPECT_EQ(words[i].text, first[i].text) << dpi;
            EXPECT_NEAR(words[i].box.left(), first[i].box.left(), 2.5) << words[i].text.toStdString() << " " << dpi;
            EXPECT_NEAR(words[i].box.top(), first[i].box.top(), 2.5) << words[i].text.toStdString() << " " << dpi;
        }
    }
}

TEST_F(PrintJobTest, LabelsOfCharacteristicPointsCloseTogetherDoNotCoverEachOther)
{
    // The upper and lower yield of a steel bar lie a few points apart on its curve.
    RunSql(ExchangeDb(), "delete from ParamSign");
    const char* marks[][2] = {{"上屈服力", "100"}, {"下屈服力", "103"}, {"最大力", "106"}};
    for (const auto& [name, point] : marks) {
        RunSql(group_,
               "insert into sampleParam(sampleID, ParamType, ParamName, ParamValue, Shape, ParamSubType1, "
               "ParamSubvalue1) values('S2', '结果参数', ?, '1', '无关', '', ?)",
               {QString::fromUtf8(name), QString::fromLatin1(point)});
        RunSql(ExchangeDb(), "insert into ParamSign(sampleID, paramsign) values('S2', ?)", {QString::fromUtf8(name)});
    }
    RunSql(group_, "delete from sampleParam where sampleID = 'S2' and ParamName = '最大力' and ParamType = '结果参数' "
                   "and ParamSubvalue1 = '0'");
    FillAndChart();
    const QString pdf = Path("marks.pdf");
    Print(pdf, 600);
    QList<PdfWord> labels;
    for (const PdfWord& w : ChartWords(pdf))
        if (w.text == "FeH" || w.text == "FeL" || w.text == "Fm")
            labels << w;
    ASSERT_EQ(labels.size(), 3) << "the three marks, each readable";
    for (int i = 0; i < labels.size(); ++i)
        for (int k = i + 1; k < labels.size(); ++k)
            EXPECT_FALSE(labels[i].box.intersects(labels[k].box))
                << labels[i].text.toStdString() << " covers " << labels[k].text.toStdString();
}
