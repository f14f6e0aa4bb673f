// Picking on the charts: the workbench yield-interval pick, its XOR lines, the yield
// button's rules and the marks-list highlight keywords.
#include "records_home.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "main/core/records.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/workbench_model.h"
#include "main/records/chart_pick.h"
#include "main/records/ui/curve_chart.h"
#include "main/records/ui/workbench_page.h"
#include "platform/ini.h"

namespace {

// Checks the yield and modulus pick from its plain rules up to real mouse clicks on the workbench
// page. The pick's progress between two clicks lives in the global ChartPick, so the calls inside
// a test build on one another and their order matters. The fixture resets that state around each
// test. The pick functions return pixel columns, the chart draws them in XOR, and the page joins
// both and hands the picked window to the YieldPick hook as curve indexes.
class ChartPickTest : public RecordsHome {
protected:
    void SetUp() override
    {
        RecordsHome::SetUp();
        ChartPick = ChartPickState();
    }
    void TearDown() override
    {
        ChartPick = ChartPickState();
        // The last test installs a hook that captures its local variables by reference; left in
        // place, it would outlive them.
        YieldPick = YieldPickHooks();
        ULServer = 0;
        RunState = 0;
        LoadCurve.clear();
        RecordsHome::TearDown();
    }
};

TEST(ChartPickRules, YieldButtonAndHighlightKeywords)
{
    // The boundary lies between 10 and 11 points, and a non-zero second argument refuses even 500.
    EXPECT_FALSE(YieldButtonToggles(10, 0));
    EXPECT_TRUE(YieldButtonToggles(11, 0));
    EXPECT_FALSE(YieldButtonToggles(500, 1)); // a running test

    // Each refused row differs from the first accepted one in a single field: upload flag, server,
    // kind or code. The second row shows that server 16 counts as well and that blanks around the
    // kind are ignored.
    struct Offer {
        int server;
        bool upload;
        const char* kind;
        int code;
        bool offered;
    } offers[] = {
        {9, true, "拉伸试验", 1, true},   {16, true, " 拉伸试验 ", 1, true}, {9, false, "拉伸试验", 1, false},
        {7, true, "拉伸试验", 1, false},  {9, true, "抗压试验", 1, false},   {9, true, "拉伸试验", 51, false},
    };
    for (const Offer& o : offers)
        EXPECT_EQ(YieldButtonOffered(o.server, o.upload, QString::fromUtf8(o.kind), o.code), o.offered) << o.server;

    // An empty series list means that nothing is highlighted, which holds for a known caption
    // without a line as well as for a blank one.
    struct Mark {
        const char* caption;
        std::vector<int> series;
    } marks[] = {
        {"规定塑性延伸强度", {3}},
        {"弹性模量", {2}},
        {"最大力总延伸率", {6}},
        {"最大力塑性延伸率", {5}},
        {"抗拉强度", {}},
        {"  ", {}},
    };
    for (const Mark& m : marks)
        EXPECT_EQ(HighlightSeriesForCaption(QString::fromUtf8(m.caption)), m.series) << m.caption;
}

TEST_F(ChartPickTest, TheHighlightLineCopiesTheChosenAuxiliaryLine)
{
    LiveChart c;
    c.auxX = {0.1, 0.3};
    c.auxY = {0, 600};
    c.lines[0] = {{0.4, 1.2}, {0, 500}, false};
    // Series 3 takes its line from lines[0] and switches it on, although it starts inactive here.
    // Slot 4 holds the highlight as a copy of the points.
    HighlightAuxLine(c, 3);
    EXPECT_TRUE(c.lines[0].active);
    EXPECT_TRUE(c.lines[4].active);
    EXPECT_EQ(c.lines[4].x, (std::vector<double>{0.4, 1.2}));
    EXPECT_EQ(c.lines[4].y, (std::vector<double>{0, 500}));
    HighlightAuxLine(c, 2); // the modulus line replaces it
    EXPECT_EQ(c.lines[4].x, c.auxX);
    EXPECT_TRUE(c.auxActive);
    // The revision must stand still for series 7 and 1: a request without a line to highlight does
    // not count as a change of the chart.
    const quint64 revision = c.revision;
    HighlightAuxLine(c, 7); // no auxiliary line
    HighlightAuxLine(c, 1);
    EXPECT_EQ(c.revision, revision);
    ClearHighlight(c);
    EXPECT_FALSE(c.lines[4].active);
    EXPECT_TRUE(c.lines[4].x.empty());
}

TEST_F(ChartPickTest, TheStressChartLinesEndOnTheirResults)
{
    // Elastic at 2000 MPa per percent to 400 MPa, the maximum force at 4 %.
    const std::pair<double, double> points[] = {{0, 0},     {0.1, 200}, {0.2, 400}, {0.3, 450}, {0.4, 480},
                                                {0.5, 500}, {0.6, 510}, {0.8, 520}, {1.0, 530}, {2.0, 560},
                                                {4.0, 600}, {5.0, 580}, {6.0, 500}};
    Tarr2 stress;
    // The curve stores stress first and extension second, the reverse of the pairs above.
    for (const auto& [e, s] : points)
        stress.push_back({Single(s), Single(e)});
    auto near = [](const StressAuxLine& l, std::vector<double> x, std::vector<double> y, const char* what) {
        // A fatal assertion leaves only this lambda, which is enough to keep the loop from
        // indexing past a line of the wrong length.
        ASSERT_EQ(l.x.size(), x.size()) << what;
        for (size_t i = 0; i < x.size(); ++i) {
            EXPECT_NEAR(l.x[i], x[i], 1e-6) << what << " x" << i;
            EXPECT_NEAR(l.y[i], y[i], 1e-4) << what << " y" << i;
        }
    };
    // A modulus line crossing zero stress at 0.05 %: Rp0.2 is the point (0.5, 500),
    // Rt0.5 at 0.55 % halfway between (0.5, 500) and (0.6, 510).
    StressAuxLines l = StressChartLines(stress, 2000, 0.05, 0.2, 0.5, 10);
    // The line rises from 0.05 % to the peak of 600 MPa, at 0.05 + 600 / 2000 = 0.35 %. The last
    // argument, 10, is the zero-based index of the point (4.0, 600).
    near(l.modulus, {0.05, 0.35}, {0, 600}, "modulus");
    // The parallel starts at 0.05 + 0.2 = 0.25 % and meets the curve where 0.25 + 500 / 2000 = 0.5
    // %.
    near(l.plastic, {0.25, 0.5}, {0, 500}, "Rp");
    near(l.total, {0.55, 0.55}, {0, 505}, "Rt");
    // Going back down the slope from the maximum force gives 4.0 - 600 / 2000 = 3.7 %.
    near(l.plasticAtFm, {3.7, 4.0}, {0, 600}, "Ag");
    near(l.totalAtFm, {4.0, 4.0}, {0, 600}, "Agt");

    // Without the maximum force point its lines are not defined; Rp is searched to
    // the end of the curve.
    l = StressChartLines(stress, 2000, 0.05, 0.2, 0.5, 0);
    EXPECT_FALSE(l.plasticAtFm.Defined() || l.totalAtFm.Defined());
    near(l.plastic, {0.25, 0.5}, {0, 500}, "Rp to the end");
    // An extension beyond the curve defines no Rt line; no slope, no line at all.
    EXPECT_FALSE(StressChartLines(stress, 2000, 0.05, 0.2, 7, 10).total.Defined());
    for (double k : {0.0, -5.0}) {
        l = StressChartLines(stress, k, 0, 0.2, 0.5, 10);
        EXPECT_FALSE(l.modulus.Defined() || l.plastic.Defined() || l.total.Defined() || l.plasticAtFm.Defined() ||
                     l.totalAtFm.Defined())
            << k;
    }
}

TEST_F(ChartPickTest, TheQueryCursorLineFollowsThePointerOnlyBetweenTheClicks)
{
    const QRect plot(10, 10, 200, 100);
    EXPECT_FALSE(QueryPickCursorLine({50, 50}, plot)) << "no pick";
    ChartPick.ModulusPickMode = true;
    EXPECT_FALSE(QueryPickCursorLine({50, 50}, plot)) << "before the first click";
    ChartPick.FirstPointPicked = true;
    ChartPick.PickPixel = {20, 100};
    EXPECT_EQ(QueryPickCursorLine({50, 50}, plot), QLine(20, 100, 50, 50));
    // The query also records the pointer in the shared state; leaving the plot sets x to -1, which
    // stands for no line.
    EXPECT_EQ(ChartPick.CursorLine, QPoint(50, 50));
    EXPECT_FALSE(QueryPickCursorLine({5, 50}, plot)) << "outside the plotting rectangle";
    EXPECT_EQ(ChartPick.CursorLine.x(), -1);
    ChartPick.YieldPickMode = true; // the yield pick's vertical line
    // The yield pick wins although ModulusPickMode is still set, and it ignores PickPixel.
    // QRect::bottom() is the last row inside, here 109.
    EXPECT_EQ(QueryPickCursorLine({60, 40}, plot), QLine(60, plot.top(), 60, plot.bottom()));
}

TEST_F(ChartPickTest, WorkbenchPickDrawsAndRemovesItsLines)
{
    // First click: one line at the pointer.
    WorkbenchPickStep s = WorkbenchPickClick({100, 50}, {2.0, 30.0});
    // The lists name columns to draw in XOR, so naming a column that is already drawn erases it.
    EXPECT_EQ(s.lines, std::vector<int>{100});
    EXPECT_FALSE(s.finished);
    // Moves: the left button held draws nothing; outside the plot only the old line goes.
    EXPECT_TRUE(WorkbenchPickMove({120, 50}, true, true).empty());
    EXPECT_EQ(WorkbenchPickMove({120, 50}, true, false), std::vector<int>{120});
    // 120 comes first to erase the old line, then 130 draws the new one.
    EXPECT_EQ(WorkbenchPickMove({130, 50}, true, false), (std::vector<int>{120, 130}));
    EXPECT_EQ(WorkbenchPickMove({900, 50}, false, false), std::vector<int>{130});
    EXPECT_EQ(ChartPick.CursorLine.x(), -1);
    // Second click: the first line and the pointer's both drawn again; a window.
    s = WorkbenchPickClick({140, 60}, {5.0, 40.0});
    EXPECT_EQ(s.lines, (std::vector<int>{100, 140}));
    EXPECT_TRUE(s.finished);
    EXPECT_TRUE(s.recalc);
    EXPECT_DOUBLE_EQ(s.startX, 2.0);
    EXPECT_DOUBLE_EQ(s.endX, 5.0);
    // Cleared, so the next click opens a new pick instead of closing this one.
    EXPECT_FALSE(ChartPick.FirstPointPicked);
    // A pick at x 0 or below ends without a recalculation.
    WorkbenchPickClick({10, 50}, {0.0, 30.0});
    EXPECT_FALSE(WorkbenchPickClick({140, 60}, {5.0, 40.0}).recalc);
}

TEST_F(ChartPickTest, PickLineIsDrawnInXorAndGoneAfterAReplot)
{
    CurveChart chart;
    chart.resize(400, 300);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    chart.replot();
    const QRect r = chart.PlotRect();
    const QPoint probe(r.center().x(), r.center().y() + 7);
    const QRgb before = chart.grab().toImage().pixel(probe);
    chart.DrawPickLine(probe.x());
    ASSERT_EQ(chart.PickLines().size(), 1u);
    const QRgb drawn = chart.grab().toImage().pixel(probe);
    EXPECT_NE(drawn, before);
    // XOR with white inverts every colour bit, so a channel of 255 becomes 0 and drawing again
    // restores it.
    EXPECT_EQ(qRed(drawn), 255 - qRed(before)); // white XOR the background
    chart.DrawPickLine(probe.x()); // twice: gone
    EXPECT_EQ(chart.grab().toImage().pixel(probe), before);
    chart.DrawPickLine(probe.x());
    ChartPick.CursorLine = {probe.x(), probe.y()};
    bool wiped = false;
    // Whoever remembers drawn columns must hear of the wipe: drawing a column again to erase it
    // would now put a line there.
    QObject::connect(&chart, &CurveChart::pickLinesWiped, [&] { wiped = true; });
    chart.replot();
    EXPECT_TRUE(wiped);
    EXPECT_TRUE(chart.PickLines().empty());
    EXPECT_EQ(chart.grab().toImage().pixel(probe), before);
}

TEST_F(ChartPickTest, YieldPickOnTheWorkbenchChartRecalculates)
{
    OpenType(kRebarID);
    MakeGroup("G-040", 1);
    ASSERT_EQ(CurExpType.ExpType.trimmed(), "拉伸试验");
    // Server 9, the upload flag and the tensile type together make the page offer the button.
    ULServer = 9;
    plat::IniFile(PzSetIniPath()).writeString("SC_Param", "TY_UploadFlag", "1");
    LoadTimeChartIdx = 1;
    for (int i = 0; i <= 100; ++i)
        LoadCurve.push_back({Single(i), Single(i) / 10}); // (force, time)
    // Starting at -1 keeps an index the hook never delivered from passing as a real one.
    int calls = 0, start = -1, end = -1;
    YieldPick.CalcYieldByModeLive = [&](int chartNo, const QString&, int s, int e, int) {
        ++calls;
        EXPECT_EQ(chartNo, 1);
        start = s;
        end = e;
    };

    QWidget params, place;
    place.resize(800, 600);
    WorkbenchPage page(&params, &place);
    // isVisible() is true only if all ancestors are shown, so the button checks need the parent on
    // screen.
    place.show();
    page.PC_Exp_chart->setCurrentIndex(0);
    // Called directly because setCurrentIndex emits no change signal when the tab is already
    // current.
    page.PC_Exp_chartChange();
    ASSERT_TRUE(page.Btn_QF->isVisible());
    EXPECT_EQ(page.Btn_QF->parentWidget(), page.charts[0]);
    EXPECT_TRUE(page.Btn_save_upload->isEnabled());

    // Too short a curve: the button stays up.
    page.Btn_QF->click();
    // LoadCurve already holds 101 points, yet the click is refused until the chart itself has been
    // filled and refreshed.
    EXPECT_FALSE(page.Btn_QF->isFlat());
    Workbench().SetChartMaxima(1, 10, 100);
    for (int i = 0; i <= 100; ++i)
        Workbench().AddChartPoint(1, i / 10.0, i);
    page.refresher->Refresh();
    page.Btn_QF->click();
    ASSERT_TRUE(page.Btn_QF->isFlat());

    CurveChart* c = page.charts[0];
    // Taken after the refresh, since the conversion depends on the axis range. Cutting to a whole
    // pixel shifts the time slightly, hence the tolerance of one index below.
    const QPoint p1(int(c->xAxis->coordToPixel(2.0)), c->PlotRect().center().y());
    const QPoint p2(int(c->xAxis->coordToPixel(5.0)), c->PlotRect().center().y());
    // Layout settled and no data coming in: nothing replots from here on.
    page.refresher->timer.stop();
    QCoreApplication::processEvents();
    // Counted from here because a replot wipes the pick lines, so moving the pointer must not
    // cause one.
    int replots = 0;
    QObject::connect(c, &QCustomPlot::afterReplot, [&] { ++replots; });
    QTest::mousePress(c, Qt::LeftButton, {}, p1);
    QTest::mouseRelease(c, Qt::LeftButton, {}, p1);
    EXPECT_EQ(c->PickLines(), std::vector<int>{p1.x()});
    EXPECT_TRUE(ChartPick.FirstPointPicked);
    QTest::mouseMove(c, p2); // the line follows the pointer
    EXPECT_EQ(replots, 0) << "the pointer's line is drawn without a replot";
    EXPECT_EQ(c->PickLines(), (std::vector<int>{p1.x(), p2.x()}));
    QTest::mousePress(c, Qt::LeftButton, {}, p2);
    QTest::mouseRelease(c, Qt::LeftButton, {}, p2);
    EXPECT_TRUE(c->PickLines().empty()) << "both lines removed";
    EXPECT_FALSE(page.Btn_QF->isFlat());
    EXPECT_EQ(calls, 1);
    // Points lie 0.1 s apart, so 2.0 s is index 20 and 5.0 s index 50.
    EXPECT_NEAR(start, 20, 1); // time 2.0 s
    EXPECT_NEAR(end, 50, 1);
    EXPECT_EQ(prompt_.Last(), nullptr) << "the post-test grid was evaluated again without an error";
    EXPECT_FALSE(Workbench().LastParamEdited);

    // Another tab, or no platform switch: the buttons go.
    page.PC_Exp_chart->setCurrentIndex(1);
    EXPECT_FALSE(page.Btn_QF->isVisible());
    // Returning to the first tab has the offer judged again, now with a server that does not
    // qualify.
    ULServer = 7;
    page.PC_Exp_chart->setCurrentIndex(0);
    EXPECT_FALSE(page.Btn_QF->isVisible());
}

} // namespace
