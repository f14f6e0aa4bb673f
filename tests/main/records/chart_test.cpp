// The chart layer and the workbench page, offscreen.
#include "records_home.h"

#include <cmath>
#include <QImage>
#include <QTreeWidget>
#include <QTableWidget>
#include <QComboBox>

#include "main/core/grid_model.h"
#include "main/core/state.h"
#include "main/core/workbench_model.h"
#include "main/records/ui/curve_chart.h"
#include "main/records/ui/workbench_page.h"
#include "main/records/workbench.h"
#include "main/testtypes/curve_axes.h"

namespace {

bool Reddish(QRgb c) { return qRed(c) > 180 && qGreen(c) < 120 && qBlue(c) < 120; }

// Any red pixel within `r` pixels of (x, y) (lines are one pixel wide).
bool RedNear(const QImage& img, QPointF p, int r = 2)
{
    for (int dx = -r; dx <= r; ++dx)
        for (int dy = -r; dy <= r; ++dy) {
            const int x = int(std::lround(p.x())) + dx, y = int(std::lround(p.y())) + dy;
            if (img.rect().contains(x, y) && Reddish(img.pixel(x, y)))
                return true;
        }
    return false;
}

TEST(ChartLayer, ThinningKeepsPeaksAndTheLastPoint)
{
    std::vector<double> y(100000);
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = std::sin(double(i) / 500.0);
    y[54321] = 50; // a spike the eye must see
    y[70001] = -50;
    const std::vector<int> idx = ThinForDisplay(y);
    EXPECT_LE(idx.size(), size_t(kChartDisplayPoints) + 2);
    EXPECT_NE(std::find(idx.begin(), idx.end(), 54321), idx.end());
    EXPECT_NE(std::find(idx.begin(), idx.end(), 70001), idx.end());
    EXPECT_EQ(idx.back(), 99999);
    EXPECT_TRUE(std::is_sorted(idx.begin(), idx.end()));
    // A short curve is drawn whole.
    EXPECT_EQ(ThinForDisplay(std::vector<double>(10, 1.0)).size(), 10u);
}

TEST(ChartLayer, ReadOutFormat)
{
    struct Case { double v; const char* text; };
    for (const Case c : {Case{1234.5678, "1,234.568"}, Case{0.5, "0.5"}, Case{12, "12"}, Case{-0.0001, "0"},
                         Case{-2500.25, "-2,500.25"}, Case{1000000, "1,000,000"}})
        EXPECT_EQ(FormatReadOut(c.v), c.text) << c.v;
}

// The tick labels of `axis` as drawn: each label's extent along the axis, in pixels.
std::vector<std::pair<double, double>> LabelSpans(QCPAxis* axis)
{
    const QFontMetricsF fm(axis->tickLabelFont());
    std::vector<std::pair<double, double>> spans;
    const QVector<double> ticks = axis->tickVector();
    const QVector<QString> labels = axis->tickVectorLabels();
    for (int i = 0; i < ticks.size() && i < labels.size(); ++i) {
        if (!axis->range().contains(ticks[i]))
            continue;
        const double at = axis->coordToPixel(ticks[i]);
        const double half = (axis->orientation() == Qt::Horizontal ? fm.horizontalAdvance(labels[i]) : fm.height()) / 2;
        spans.emplace_back(std::min(at - half, at + half), std::max(at - half, at + half));
    }
    std::sort(spans.begin(), spans.end());
    return spans;
}

// The narrow chart of the query page (a third of a 1024-pixel screen beside its lists)
// and a low one: the tick labels of each axis stand apart, at round values, and as
// many of them as the width holds; a wide chart keeps its ten steps.
TEST(ChartLayer, TickLabelsOfANarrowChartStandApart)
{
    const double kRound[] = {1, 2, 2.5, 5};
    struct Case {
        QSize size;
        double xMax, yMax;
    };
    for (const Case c : {Case{{300, 260}, 1200, 2400}, Case{{260, 120}, 360, 12}, Case{{900, 500}, 1200, 2400}}) {
        SCOPED_TRACE(QStringLiteral("%1×%2").arg(c.size.width()).arg(c.size.height()).toStdString());
        CurveChart chart;
        chart.resize(c.size);
        chart.SetAxes("力值(kN)", c.yMax, "位移(mm)", c.xMax);
        chart.RenderImage(c.size.width(), c.size.height()); // laid out as it is drawn
        for (QCPAxis* axis : {chart.xAxis, chart.yAxis}) {
            const auto spans = LabelSpans(axis);
            ASSERT_GE(spans.size(), 3u) << "too few ticks to read the axis";
            for (size_t i = 1; i < spans.size(); ++i)
                EXPECT_GE(spans[i].first - spans[i - 1].second, 2)
                    << axis->tickVectorLabels().toList().join(' ').toStdString();
            // Round values: the axis's tenth, or a step of 1, 2, 2.5 or 5 times a power of ten.
            const double step = axis->tickVector().value(1) - axis->tickVector().value(0);
            const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
            EXPECT_TRUE(std::fabs(step - axis->range().upper / 10) < 1e-9 ||
                        std::any_of(std::begin(kRound), std::end(kRound),
                                    [&](double m) { return std::fabs(mantissa - m) < 1e-9; }))
                << step;
        }
        if (c.size.width() >= 900)
            EXPECT_DOUBLE_EQ(chart.xAxis->tickVector().value(1), c.xMax / 10) << "a wide chart keeps its tenths";
    }
}

class ChartRender : public RecordsHome {};

TEST_F(ChartRender, CurveIsDrawnAndAxesFollowTheModel)
{
    WorkbenchModel& m = Workbench();
    m.SetChartMaxima(1, 200, 1000);
    for (int i = 0; i <= 100; ++i)
        m.AddChartPoint(1, i, 5.0 * i); // (0,0) .. (100,500)
    CurveChart chart;
    chart.resize(400, 250);
    chart.ShowChart(m.Chart(1));
    chart.replot();
    const QImage img = chart.RenderImage(400, 250).toImage();
    EXPECT_TRUE(RedNear(img, {chart.xAxis->coordToPixel(50), chart.yAxis->coordToPixel(250)}));
    EXPECT_TRUE(RedNear(img, {chart.xAxis->coordToPixel(90), chart.yAxis->coordToPixel(450)}));
    EXPECT_FALSE(RedNear(img, {chart.xAxis->coordToPixel(150), chart.yAxis->coordToPixel(900)}, 4));
    EXPECT_FALSE(RedNear(img, {chart.xAxis->coordToPixel(50), chart.yAxis->coordToPixel(800)}, 4));

    // A point beyond both maxima grows each axis to 1.2 times it.
    m.AddChartPoint(1, 250, 2000);
    chart.ShowChart(m.Chart(1));
    EXPECT_DOUBLE_EQ(chart.xAxis->range().upper, 300);
    EXPECT_DOUBLE_EQ(chart.yAxis->range().upper, 2400);
    EXPECT_EQ(chart.ShownPoints(), 102);

    // The read-out gives axis units.
    const QPoint px(int(chart.xAxis->coordToPixel(150)), int(chart.yAxis->coordToPixel(1200)));
    const QString text = chart.ReadOut(px);
    ASSERT_TRUE(text.startsWith("x: ")) << text.toStdString();
    const QStringList parts = text.mid(3).split("; y: ");
    ASSERT_EQ(parts.size(), 2);
    EXPECT_NEAR(QString(parts[0]).remove(',').toDouble(), 150, 2);
    EXPECT_NEAR(QString(parts[1]).remove(',').toDouble(), 1200, 20);

    // A cleared chart shows nothing again.
    m.ClearChart(1);
    chart.ShowChart(m.Chart(1));
    EXPECT_EQ(chart.ShownPoints(), 0);
}

TEST_F(ChartRender, MarksAndLongCurvesThinOnlyOnScreen)
{
    WorkbenchModel& m = Workbench();
    m.SetChartMaxima(2, 200, 1000);
    for (int i = 0; i < 20000; ++i)
        m.AddChartPoint(2, i / 100.0, 400 + (i % 7));
    m.AddChartMark(2, 50, 403, "Fm");
    CurveChart chart;
    chart.resize(400, 250);
    chart.ShowChart(m.Chart(2));
    EXPECT_LE(chart.ShownPoints(), kChartDisplayPoints + 2);
    EXPECT_EQ(m.Chart(2).x.size(), 20000u); // the model keeps every point
    EXPECT_TRUE(chart.graph(1)->visible());
    EXPECT_EQ(chart.graph(1)->dataCount(), 1);
    EXPECT_EQ(chart.itemCount(), 1);
}

// A long curve that grows while it is shown gets buckets twice as long now and then,
// made from the points on screen: it must show exactly what a chart that draws the
// whole curve at once shows (each bucket's first lowest and first highest point, in
// order, ties included), keep its spikes and end at the newest point.
TEST_F(ChartRender, GrowingCurveShowsWhatTheWholeCurveShows)
{
    WorkbenchModel& m = Workbench();
    m.SetChartMaxima(3, 2000, 1000);
    CurveChart growing;
    growing.resize(400, 250);
    int added = 0;
    for (int chunk : {1, 7, 300, 2500, 999, 12345, 40000, 43848}) {
        for (int i = 0; i < chunk; ++i, ++added)
            m.AddChartPoint(3, added / 50.0, (added * 7919) % 13 + (added == 77777 ? 900 : 0) - (added == 31313 ? 500 : 0));
        growing.ShowChart(m.Chart(3));
    }
    ASSERT_EQ(added, 100000);
    CurveChart whole;
    whole.resize(400, 250);
    whole.ShowChart(m.Chart(3));
    auto points = [](CurveChart& c) {
        std::vector<std::pair<double, double>> p;
        for (auto it = c.graph(0)->data()->constBegin(); it != c.graph(0)->data()->constEnd(); ++it)
            p.emplace_back(it->key, it->value);
        return p;
    };
    const auto a = points(growing), b = points(whole);
    EXPECT_LE(a.size(), size_t(kChartDisplayPoints) + 64);
    EXPECT_EQ(a, b);
    auto has = [&](double y) { return std::any_of(a.begin(), a.end(), [y](const auto& p) { return p.second == y; }); };
    EXPECT_TRUE(has(77777 * 7919 % 13 + 900));
    EXPECT_TRUE(has(31313 * 7919 % 13 - 500));
    EXPECT_EQ(a.back().first, 99999 / 50.0);
}

TEST_F(ChartRender, PageShowsTheGroupAndTheTypeAxes)
{
    OpenType(kConcreteID);
    MakeGroup("G-020", 3);
    QWidget params, chartsPlace;
    WorkbenchPage page(&params, &chartsPlace);
    page.TS_testShow();
    ASSERT_EQ(page.TV_test->topLevelItemCount(), 1);
    EXPECT_EQ(page.TV_test->topLevelItem(0)->text(0), "试验编号：G-020");
    EXPECT_EQ(page.TV_test->topLevelItem(0)->childCount(), 3);
    EXPECT_EQ(page.SG_Exp_series1->rowCount(), Workbench().seriesGrid.rowCount() - 1);
    EXPECT_EQ(page.CB_steps[0]->currentIndex(), Workbench().steps[0].mode);

    // Clicking specimen 2 in the tree selects it in the model.
    QTreeWidgetItem* second = page.TV_test->topLevelItem(0)->child(1);
    emit page.TV_test->itemClicked(second, 0);
    EXPECT_EQ(Workbench().SelectedSpecimen(), 2);
    EXPECT_EQ(CurSeries.NextIndex1, 3);

    // A press on the size cell drops the pick list; choosing an item stores it.
    const int sizeRow = FindGridRow(&Workbench().seriesGrid, "试件规格(mm)");
    ASSERT_GE(sizeRow, 1);
    CurSeries.IsSGEdit = 1;
    emit page.SG_Exp_series1->cellPressed(sizeRow - 1, 2);
    ASSERT_EQ(page.CB_Param_list->count(), 3);
    EXPECT_FALSE(page.CB_Param_list->isHidden());
    page.CB_Param_list->setCurrentIndex(2);
    emit page.CB_Param_list->activated(2);
    EXPECT_TRUE(page.CB_Param_list->isHidden());
    EXPECT_EQ(Value(CurGroupDbPath(), "select PValue from SeriesParam where Pname = '试件规格(mm)'"), "200*200*200");
    EXPECT_EQ(page.SG_Exp_series1->item(sizeRow - 1, 2)->text(), "200*200*200");
    CurSeries.IsSGEdit = 0; // a locked group offers nothing
    emit page.SG_Exp_series1->cellPressed(sizeRow - 1, 2);
    EXPECT_TRUE(page.CB_Param_list->isHidden());

    // The chart settings of the type reach the model and the charts.
    page.ApplyCurveAxes();
    const std::vector<ChartAxes> axes = CurveAxesFromList();
    ASSERT_FALSE(axes.empty());
    const ChartAxes& a = axes.front();
    CurveChart* c = page.charts[size_t(a.chart - 1)];
    EXPECT_EQ(c->yAxis->label(), a.leftTitle);
    EXPECT_DOUBLE_EQ(c->yAxis->range().upper, a.leftMax);
    EXPECT_DOUBLE_EQ(Workbench().Chart(a.chart).yMax, a.leftMax);
    EXPECT_EQ(page.PC_Exp_chart->tabText(a.chart - 1), a.sheetCaption);
}

// The rebar type's chart settings: titles, 0 to the maximum
// in ten steps, and the sheet captions.
TEST_F(ChartRender, ChartsTakeTheRebarTypesAxes)
{
    OpenType(kRebarID);
    QWidget params, chartsPlace;
    WorkbenchPage page(&params, &chartsPlace);
    page.ApplyCurveAxes();
    CurveChart* first = page.charts[0];
    EXPECT_EQ(first->yAxis->label(), "力值(kN)");
    EXPECT_EQ(first->xAxis->label(), "位移(mm)");
    EXPECT_DOUBLE_EQ(first->yAxis->range().upper, 100);
    EXPECT_DOUBLE_EQ(first->yAxis->range().lower, 0);
    EXPECT_DOUBLE_EQ(qSharedPointerCast<QCPAxisTickerFixed>(first->yAxis->ticker())->tickStep(), 10);
    EXPECT_EQ(page.PC_Exp_chart->tabText(0), "力值——位移");
    EXPECT_EQ(page.PC_Exp_chart->tabText(1), "应力——延伸率");
}

} // namespace
