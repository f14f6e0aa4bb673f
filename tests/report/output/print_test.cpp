// The print job: a page that cannot be drawn, the chart at any printer resolution,
// the labels of the characteristic points; the PDFs read back with poppler.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include <QPrinter>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>

#include "main/core/scripted_prompt.h"
#include "platform/db.h"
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

// A steel bar's curve as the rebar record draws it: the load rises steeply to its upper
// yield at 1 s of a 24 s axis, drops to its lower yield and a plateau, hardens to its
// maximum and falls to the break. The labels of the upper and lower yield, a few
// points apart beside the load axis, and of the maximum stand inside the plot, each
// beside its own point, none over another. Before, FeH was centred on its point and
// cut by the load axis, and each label that met another went up above it, away from
// its point.
TEST_F(PrintJobTest, TheLabelOfEachMarkStandsInsideThePlotBesideItsPoint)
{
    RunSql(ExchangeDb(), "delete from ParamSign");
    RunSql(ExchangeDb(), "delete from PrintList where sampleID <> 'S1'");
    RunSql(group_, "delete from DataList");
    // (time s, load kN) of the curve's corners; points every 0.1 s between them.
    const std::vector<std::pair<double, double>> corners = {{0, 0},     {1.0, 30}, {1.2, 27.5}, {3, 28},
                                                            {15, 45}, {20, 40}};
    QSqlDatabase db = plat::OpenDatabase(group_);
    QSqlQuery q(db);
    q.prepare("insert into DataList(SampleID, DataNo, TickCount, LoadValue, PosiValue) values('S1', ?, ?, ?, ?)");
    int n = 0;
    for (size_t k = 1; k < corners.size(); ++k) {
        const auto [t0, f0] = corners[k - 1];
        const auto [t1, f1] = corners[k];
        for (double t = t0 + 0.1; t <= t1 + 1e-9; t += 0.1) {
            q.addBindValue(++n);
            q.addBindValue(t);
            q.addBindValue(1000 * (f0 + (f1 - f0) * (t - t0) / (t1 - t0)));
            q.addBindValue(t / 10);
            ASSERT_TRUE(q.exec());
        }
    }
    // The marks' points (DataNo at 0.1 s each) and where they stand.
    struct Mark {
        const char* name;
        const char* label;
        int point;
        double t, kN;
    };
    const Mark marks[] = {{"上屈服力", "FeH", 10, 1.0, 30}, {"下屈服力", "FeL", 12, 1.2, 27.5},
                          {"最大力", "Fm", 150, 15, 45}};
    RunSql(group_, "delete from sampleParam where sampleID = 'S1' and ParamName = '最大力'");
    for (const Mark& m : marks) {
        RunSql(group_,
               "insert into sampleParam(sampleID, ParamType, ParamName, ParamValue, Shape, ParamSubType1, "
               "ParamSubvalue1) values('S1', '结果参数', ?, '1', '无关', '', ?)",
               {QString::fromUtf8(m.name), QString::number(m.point)});
        RunSql(ExchangeDb(), "insert into ParamSign(sampleID, paramsign) values('S1', ?)", {QString::fromUtf8(m.name)});
    }
    FillAndChart();
    const QString pdf = Path("rebar-marks.pdf");
    Print(pdf, 600);
    const QList<PdfWord> words = ChartWords(pdf);

    // The axes on the page, from their tick labels: the time labels in the lowest row,
    // the load labels right-aligned in one column left of the plot.
    QList<PdfWord> numbers;
    double lowest = 0;
    for (const PdfWord& w : words) {
        bool ok = false;
        w.text.toDouble(&ok);
        if (ok) {
            numbers << w;
            lowest = std::max(lowest, w.box.top());
        }
    }
    QList<PdfWord> times, loads;
    for (const PdfWord& w : numbers)
        (std::fabs(w.box.top() - lowest) < 1 ? times : loads) << w;
    ASSERT_GE(times.size(), 3);
    ASSERT_GE(loads.size(), 3);
    const auto fit = [](const QList<PdfWord>& labels, bool across) {
        // Position = a + b · value, through the first and the last label.
        const auto at = [across](const PdfWord& w) { return across ? w.box.center().x() : w.box.center().y(); };
        const PdfWord& p = labels.front();
        const PdfWord& r = labels.back();
        const double b = (at(r) - at(p)) / (r.text.toDouble() - p.text.toDouble());
        return std::pair{at(p) - b * p.text.toDouble(), b};
    };
    std::sort(times.begin(), times.end(), [](const PdfWord& a, const PdfWord& b) { return a.box.left() < b.box.left(); });
    std::sort(loads.begin(), loads.end(), [](const PdfWord& a, const PdfWord& b) { return a.box.top() < b.box.top(); });
    const auto [x0, xs] = fit(times, true);
    const auto [y0, ys] = fit(loads, false);
    const double axisX = x0;             // the load axis stands at time 0
    const double plotTop = y0 + ys * 54; // the load axis runs to 1.2 × 45 kN

    QList<QRectF> placed;
    for (const Mark& m : marks) {
        SCOPED_TRACE(m.label);
        const auto it = std::find_if(words.begin(), words.end(), [&](const PdfWord& w) { return w.text == m.label; });
        ASSERT_NE(it, words.end()) << "the label is not printed";
        const QRectF box = it->box;
        const QPointF point(x0 + xs * m.t, y0 + ys * m.kN);
        EXPECT_GE(box.left(), axisX) << "cut by the load axis";
        EXPECT_GE(box.top(), plotTop) << "above the plot";
        // Beside its point: the label's box, grown by half its height, holds it.
        const double reach = box.height() / 2 + 1.5;
        EXPECT_TRUE(box.adjusted(-reach, -reach, reach, reach).contains(point))
            << "label at " << box.left() << "," << box.top() << "–" << box.right() << "," << box.bottom()
            << " pt, its point at " << point.x() << "," << point.y();
        for (const QRectF& other : placed)
            EXPECT_FALSE(box.intersects(other)) << "over another label";
        placed << box;
    }
}
