// The all-samples chart of a test-record report, its pictures and its JpgData row.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include <QFile>
#include <QFileDevice>
#include <qcustomplot.h>

#include "main/core/type_databases.h"
#include "report/fill.h"
#include "report/preview/sample_chart.h"
#include "report/print/print_job.h"
#include "report_home.h"

using namespace rpt;

namespace {

class SampleChartTest : public ReportHome {
protected:
    SampleChartResult Build()
    {
        FillTemplate(m, start);
        return BuildSampleChart(m, charts, start);
    }
    QCPGraph* Marks(QCustomPlot* c) const
    {
        for (int i = 0; i < c->graphCount(); ++i)
            if (c->graph(i)->name() == "marks")
                return c->graph(i);
        return nullptr;
    }
    StartupState start;
    ReportModel m;
    ReportCharts charts;
};

} // namespace

// The workbench's rule: a tenth of the maximum where that has two significant digits
// (1.2 × a round value), else the next step of 1, 2, 2.5 or 5 times a power of ten. A
// group near 192 kN printed 46, 92, 138, 184 kN: now 25, 50, ... 225.
TEST(AxisScale, MaximumIsAFifthAboveTheLargestValueAndTicksStandAtRoundValues)
{
    struct Case {
        double largest, maximum, increment;
    } cases[] = {{1.0, 1.2, 0.12}, {40.0, 48.0, 4.8},    {41.0, 49.2, 5.0},  {191.9, 230.28, 25.0},
                 {12.5, 15.0, 1.5}, {56.3, 67.56, 10.0}, {2.61, 3.132, 0.5}, {1650.0, 1980.0, 200.0}};
    for (const Case& c : cases) {
        const AxisScale sc = ScaleFor(c.largest);
        EXPECT_DOUBLE_EQ(sc.maximum, c.maximum) << c.largest;
        EXPECT_NEAR(sc.increment, c.increment, 1e-9 * c.increment) << c.largest;
    }
}

TEST_F(SampleChartTest, OneColouredCurvePerSpecimenWithTheAxisRulesAndTheMaximumForceMark)
{
    const SampleChartResult r = Build();
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    ASSERT_TRUE(r.pictureError.isEmpty()) << r.pictureError.toStdString();
    QCustomPlot* c = r.chart;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c, charts.chart(kChartKey));
    const QColor colours[] = {QColor(255, 0, 0), QColor(0, 128, 0), QColor(0, 0, 255)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c->graph(i)->name(), QStringLiteral("试件%1").arg(i + 1));
        EXPECT_EQ(c->graph(i)->pen().color(), colours[i]);
        EXPECT_EQ(c->graph(i)->data()->size(), 200);
    }
    EXPECT_TRUE(c->legend->visible());
    auto* title = c->findChild<QCPTextElement*>("legendTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "试件颜色");
    // Under the title one item per curve, in the specimens' order and in their colours;
    // the marks of the characteristic points have none.
    ASSERT_EQ(c->legend->itemCount(), 4);
    for (int i = 0; i < 3; ++i) {
        auto* item = qobject_cast<QCPPlottableLegendItem*>(c->legend->item(i + 1));
        ASSERT_NE(item, nullptr) << i;
        EXPECT_EQ(item->plottable(), c->graph(i));
        EXPECT_EQ(item->textColor(), colours[i]);
    }
    ASSERT_EQ(c->graphCount(), 4);
    EXPECT_FALSE(c->legend->hasItemWithPlottable(c->graph(3)));
    EXPECT_EQ(c->yAxis->label(), "力值(kN)");
    EXPECT_EQ(c->xAxis->label(), "时间(s)");
    EXPECT_EQ(charts.fonts(c).yTitle, 10);
    // Largest load 41 kN → 49.2 with a step of 5; largest time 20 s → 24, step 2.4.
    EXPECT_DOUBLE_EQ(c->yAxis->range().upper, 1.2 * 41.0);
    EXPECT_DOUBLE_EQ(c->yAxis->range().lower, 0.0);
    auto yt = c->yAxis->ticker().dynamicCast<QCPAxisTickerFixed>();
    ASSERT_TRUE(yt);
    EXPECT_DOUBLE_EQ(yt->tickStep(), 5.0);
    c->replot();
    EXPECT_EQ(c->yAxis->tickVectorLabels(), QVector<QString>({"0", "5", "10", "15", "20", "25", "30", "35", "40", "45"}));
    EXPECT_DOUBLE_EQ(c->xAxis->range().upper, 24.0);

    // Only specimen 1 has a maximum-force point (number 120); the others read "0".
    QCPGraph* marks = Marks(c);
    ASSERT_NE(marks, nullptr);
    EXPECT_EQ(marks->pen().color(), QColor(128, 128, 128));
    ASSERT_EQ(marks->data()->size(), 1);
    EXPECT_NEAR(marks->data()->at(0)->key, 12.0, 1e-4);
    EXPECT_NEAR(marks->data()->at(0)->value, 39.0 * 120 / 200, 1e-4);
    ASSERT_EQ(c->itemCount(), 1);
    EXPECT_EQ(qobject_cast<QCPItemText*>(c->item(0))->text(), "Fm");

    // Pictures beside the program and the JpgData row for the main program.
    EXPECT_TRUE(QFile::exists(Path("Bin/ChartData.bmp")));
    QFile jpg(Path("Bin/ChartData.jpg"));
    ASSERT_TRUE(jpg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(jpg.read(2) == QByteArray("\xFF\xD8", 2));
    QSqlQuery q = RunSql(ExchangeDb(), "select seriesID, JpgData from JpgData");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "G1");
    EXPECT_TRUE(q.value(1).toByteArray().startsWith(QByteArray("\xFF\xD8", 2)));
    EXPECT_FALSE(q.next());
}

// Eleven colours, then the same colours dashed, dotted, dash-dotted, dash-dot-dotted,
// then all of it heavier: no two of 110 specimens' curves are drawn alike, and each
// legend name is written in its curve's colour.
TEST_F(SampleChartTest, NoTwoCurvesOfALongGroupAreDrawnAlike)
{
    LongGroup(110);
    const SampleChartResult r = Build();
    ASSERT_NE(r.chart, nullptr);
    const auto look = [&r](int i) {
        const QPen p = r.chart->graph(i)->pen();
        return std::tuple(p.color().rgb(), int(p.style()), p.widthF());
    };
    std::set<std::tuple<QRgb, int, double>> seen;
    for (int i = 0; i < 110; ++i) {
        EXPECT_EQ(r.chart->graph(i)->name(), QStringLiteral("试件%1").arg(i + 1));
        EXPECT_TRUE(seen.insert(look(i)).second) << "curve " << i + 1 << " looks like an earlier one";
    }
    for (int i = 1; i < r.chart->legend->elementCount(); ++i)
        if (auto* item = qobject_cast<QCPPlottableLegendItem*>(r.chart->legend->elementAt(i)))
            EXPECT_EQ(item->textColor(), item->plottable()->pen().color()) << item->plottable()->name().toStdString();
}

// The axes follow the curve however small it is: a concrete prism in axial tension
// moves the platen about 0.05 mm up to its 28 kN, a mortar load of 0.5 kN, a curve of
// zeros alone keeps the smallest designed range. An axis that started at 1.0 put the
// prism's curve into the left 4 % of the chart.
TEST_F(SampleChartTest, TheAxesFollowAShortCurveAndOneSpecimenHasNoLegend)
{
    struct Case {
        const char* what;
        const char* x;
        double lastX, peakKN; // the curve's last travel (mm) and its load there
        double xUpper, xStep, yUpper, yStep;
    } cases[] = {
        // The chart takes the points as 32-bit values: 1.2 × 0.05f is just above 0.06,
        // and the next round step above a tenth of it is 0.01.
        {"prism 0.05 mm", "位移", 0.05, 28.0, 0.06, 0.01, 33.6, 5.0},
        {"mortar 0.5 kN", "时间", 0.05, 0.5, 6.0, 0.6, 0.6, 0.06},
        {"nothing measured", "位移", 0.0, 0.0, 1.2, 0.12, 1.2, 0.12},
    };
    RunSql(ExchangeDb(), "delete from PrintList where sampleID <> 'S1'");
    Set("CtColor", "0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunSql(group_, "delete from DataList");
        // 50 points rising evenly; time 0.1 s apart.
        for (int n = 1; n <= 50; ++n)
            RunSql(group_, "insert into DataList(SampleID, DataNo, TickCount, LoadValue, PosiValue) values('S1', ?, ?, ?, ?)",
                   {n, n * 0.1, c.peakKN * 1000.0 * n / 50, c.lastX * n / 50});
        Set("XAxis", QString::fromUtf8(c.x));
        Set("XSign", QString::fromUtf8(std::string(c.x) == "位移" ? "mm" : "s"));
        // A print of its own for each curve: its model and charts made anew.
        ReportModel model;
        ReportCharts own;
        StartupState started;
        FillTemplate(model, started);
        const SampleChartResult r = BuildSampleChart(model, own, started);
        ASSERT_NE(r.chart, nullptr);
        EXPECT_EQ(r.chart->graphCount(), 2); // the curve and the marks
        EXPECT_EQ(r.chart->graph(0)->pen().color(), QColor(Qt::black));
        EXPECT_FALSE(r.chart->legend->visible());
        EXPECT_DOUBLE_EQ(r.chart->xAxis->range().lower, 0.0);
        EXPECT_NEAR(r.chart->xAxis->range().upper, c.xUpper, 1e-6 * c.xUpper);
        EXPECT_NEAR(r.chart->yAxis->range().upper, c.yUpper, 1e-6 * c.yUpper);
        for (const auto& [axis, step] : {std::pair{r.chart->xAxis, c.xStep}, std::pair{r.chart->yAxis, c.yStep}}) {
            auto ticks = axis->ticker().dynamicCast<QCPAxisTickerFixed>();
            ASSERT_TRUE(ticks);
            EXPECT_NEAR(ticks->tickStep(), step, 1e-9 * step); // the workbench's round steps
        }
        EXPECT_EQ(Marks(r.chart)->data()->size(), 0); // point 120 does not exist
    }
}

TEST_F(SampleChartTest, AnUnwritableProgramFolderKeepsTheChartAndSaysWhy)
{
    // A folder in place of the picture file makes the write fail whatever the user's rights.
    ASSERT_TRUE(QDir().mkpath(Path("Bin/ChartData.bmp")));
    const SampleChartResult r = Build();
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_FALSE(r.pictureError.isEmpty());
    ASSERT_NE(r.chart, nullptr);
    EXPECT_EQ(r.chart->graph(0)->data()->size(), 200);
    EXPECT_EQ(Count(ExchangeDb(), "select count(*) from JpgData"), 0);
}

TEST_F(SampleChartTest, PrintingAppliesTheRatiosOfSetupIniAndResetsTheFontsAfterwards)
{
    Set("YScale", "2");
    Set("XScale", "1");
    Set("YTitle", "1.5");
    const ChartRatios r = ReadPrintRatios(Path("Bin"));
    EXPECT_DOUBLE_EQ(r.yLabel, 2.0);
    EXPECT_DOUBLE_EQ(r.xLabel, 1.0);
    EXPECT_DOUBLE_EQ(r.yTitle, 1.5);
    EXPECT_DOUBLE_EQ(r.xTitle, 1.0);

    const SampleChartResult built = Build();
    ASSERT_NE(built.chart, nullptr);
    EXPECT_EQ(charts.fonts(built.chart).yTitle, 10);
    ReportStatus status;
    QString error;
    ASSERT_TRUE(PrintReportToPdf(m, charts, status, Path("r.pdf"), r, &error)) << error.toStdString();
    const ChartFonts after = charts.fonts(built.chart);
    EXPECT_EQ(after.yLabel, 9);
    EXPECT_EQ(after.yTitle, 9);
}
