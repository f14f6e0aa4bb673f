// The page renderer on a page image at scales 1 and 1.5.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTemporaryDir>
#include <qcustomplot.h>

#include "main/core/scripted_prompt.h"
#include "report/render/page_image.h"
#include "report/render/page_renderer.h"
#include "report/render/report_charts.h"

using namespace rpt;

namespace {

// Builds the stored text of one cell. Coordinates are page pixels at scale 1, the group id is
// fixed at 1 to match the cel_1_ keys, and `hidden` runs left, right, top, bottom, where 1 leaves
// that side undrawn.
QString Cell(const QString& cid, int sx, int sy, int ex, int ey, const QString& page = "pg_1",
             std::array<int, 4> hidden = {0, 0, 0, 0})
{
    Fcell c;
    c.gid = 1;
    c.cid = cid;
    c.sx = sx;
    c.sy = sy;
    c.ex = ex;
    c.ey = ey;
    c.pagename = page;
    c.NSLeft = hidden[0];
    c.NSRight = hidden[1];
    c.NSTop = hidden[2];
    c.NSBottom = hidden[3];
    return cellToStr(c);
}

// Yields an entry of 11 fields, with `h` and `v` as the ninth and tenth: 2 centres the text, 3
// sets it against the right or bottom side. Entries in `datas` need a twelfth field, which the
// tests append themselves.
QString Label(const QString& name, const QString& text, int size, int h, int v)
{
    // Name and text go in together, so neither is searched for the other's marker. The later arg
    // calls do search them, so neither may contain a percent sign followed by a digit.
    return QStringLiteral("%1(|)%2(|)宋体(|)%3(|)0,0,0,0(|)0(|)0(|)0(|)%4(|)%5(|)0").arg(name, text).arg(size).arg(h).arg(v);
}

// The threshold lets black lines and text count while the silver margin marks, grey 192, do not.
// The point must lie inside the image.
bool Dark(const QImage& img, int x, int y)
{
    return qGray(img.pixel(x, y)) < 128;
}

// Bounding box of the dark pixels inside `area`.
QRect Ink(const QImage& img, const QRect& area)
{
    // Starts null and stays null when no pixel is dark, which is how the tests assert that nothing
    // was drawn. Each hit is a 1 by 1 rectangle, so right() and bottom() of the result are the
    // last dark column and row.
    QRect r;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (Dark(img, x, y))
                r = r.isNull() ? QRect(x, y, 1, 1) : r.united(QRect(x, y, 1, 1));
    return r;
}

class RendererTest : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override
    {
        m.setpagegrid("pg_1", 210, 297, 25, 25, 25, 25); // 793 × 1122, margins 94
        m.pagesizelist.put("pg_3", "793(|)1122(|)94(|)94(|)94(|)94");
        // Two cells side by side, one with every side hidden, one with its left side hidden.
        cells.put("cel_1_A1", Cell("A1", 100, 100, 200, 150));
        cells.put("cel_1_B1", Cell("B1", 200, 100, 300, 150));
        cells.put("cel_1_C1", Cell("C1", 400, 100, 500, 150, "pg_1", {1, 1, 1, 1}));
        cells.put("cel_1_D1", Cell("D1", 100, 200, 300, 240, "pg_1", {1, 0, 0, 0}));
        cells.put("cel_1_A3", Cell("A3", 100, 300, 300, 340, "pg_3"));
    }
    // The page drawn looking through every entry, and again through the index of each
    // page's entries that print jobs and the preview use: both draw alike.
    QImage Draw(double s, const QString& page = "pg_1", int kind = kScreen)
    {
        // Built anew on every call, so entries that a test puts or replaces between two draws are
        // in the index.
        const PageContents contents(m, cells, captions, datas, m.printHeads());
        QImage drawn[2];
        // The cast gives both list elements the same type, without which the braced list could not
        // be deduced.
        for (const PageContents* index : {static_cast<const PageContents*>(nullptr), &contents}) {
            QImage& img = drawn[index ? 1 : 0];
            preparePageImage(img, m.pagesize, s);
            QCPPainter p(&img);
            PageRenderer r(m, &charts, status);
            r.setContents(index);
            r.drawCellBorders(p, page, s, cells);
            r.drawCellContents(p, page, cells, kind, ChartRatios{}, s, datas, m.prt_chartslist, captions);
            r.drawPageHeads(p, page, kind, s, m.pagesize);
            // Keeps the font left on the painter by the last text drawn; the indexed pass
            // overwrites that of the first.
            lastFont = p.font();
        }
        // An EXPECT, since the fatal ASSERT form cannot be used in a function that returns a
        // value.
        EXPECT_EQ(drawn[0], drawn[1]) << page.toStdString();
        return drawn[1];
    }
    ReportModel m;
    EntryList cells, captions, datas;
    ReportCharts charts;
    ReportStatus status;
    QFont lastFont;
    ScriptedPrompt prompt_;
    // Declared after the prompt it points to, so it is destroyed first.
    PromptScope scope_{&prompt_};
};

} // namespace

TEST_P(RendererTest, BordersFollowTheScaleAndTheHiddenFlags)
{
    const double s = GetParam();
    const QImage img = Draw(s);
    const auto S = [s](int v) { return Scaled(s, v); };
    EXPECT_EQ(img.width(), S(793));
    EXPECT_EQ(img.height(), S(1122));
    EXPECT_TRUE(Dark(img, S(100), S(125)));  // left side of A1
    EXPECT_TRUE(Dark(img, S(150), S(100)));  // top of A1
    EXPECT_TRUE(Dark(img, S(200), S(125)));  // the edge A1 and B1 share
    EXPECT_TRUE(Dark(img, S(300), S(125)));  // right side of B1
    EXPECT_FALSE(Dark(img, S(150), S(125))); // inside
    // The area reaches 5 beyond each side of C1, so a border line drawn slightly off its place
    // would be caught too.
    EXPECT_TRUE(Ink(img, QRect(S(395), S(95), S(110), S(60))).isNull()); // C1 hides all four sides
    EXPECT_FALSE(Dark(img, S(100), S(220)));                             // D1 hides its left side
    EXPECT_TRUE(Dark(img, S(300), S(220)));
    EXPECT_TRUE(Ink(img, QRect(S(95), S(295), S(210), S(50))).isNull()); // a cell of page 3
    // The silver margin mark at the top left corner.
    EXPECT_EQ(img.pixel(S(94) - 2, S(94)), qRgb(192, 192, 192));
}

TEST_P(RendererTest, CaptionsSitInTheirTextBoxMeasuredWithTheCanvasFont)
{
    const double s = GetParam();
    captions.put("lb_1_A1", Label("lb_1_A1", "最大力", 9, 2, 2));
    captions.put("lb_1_D1", Label("lb_1_D1", QString(40, u'宽'), 9, 2, 2)); // wider than its cell
    captions.put("lb_1_B1", Label("lb_1_B1", "Fm", 9, 3, 3));
    const QImage img = Draw(s);

    QFont f(QStringLiteral("宋体"));
    f.setPointSize(Scaled(s, 9));
    // Point sizes become pixels through the resolution of the paint device, so the font is
    // measured on an image made like the page. Nothing is drawn on it, so its size does not
    // matter.
    QImage probe = NewPageImage(10, 10);
    QPainter pp(&probe);
    pp.setFont(f);
    const QFontMetrics fm = pp.fontMetrics();
    pp.end();
    const int w = fm.horizontalAdvance(QStringLiteral("最大力")), h = fm.height();
    // The spare room is halved and the whole sum cut to an integer. At scale 1 a text 36 wide and
    // 12 high would start at 100 + (100 - 36) / 2 = 132 and 100 + (50 - 12) / 2 = 119.
    const int left = int(s * 100 + (s * 200 - s * 100 - w) / 2), top = int(s * 100 + (s * 150 - s * 100 - h) / 2);
    // Searches inside the border lines only, columns 101 to 198 at scale 1, as the dark borders
    // would otherwise count as text.
    const QRect ink = Ink(img, QRect(Scaled(s, 100) + 1, Scaled(s, 100) + 1, Scaled(s, 100) - 2, Scaled(s, 50) - 2));
    ASSERT_FALSE(ink.isNull());
    EXPECT_TRUE(QRect(left, top, w, h).contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x"
                                                      << ink.height();
    // The wide caption starts 3 (scaled) inside the left side and is clipped 3 inside the right one.
    const QRect wide = Ink(img, QRect(Scaled(s, 100) + 1, Scaled(s, 200) + 1, Scaled(s, 200) - 2, Scaled(s, 40) - 2));
    ASSERT_FALSE(wide.isNull());
    EXPECT_GE(wide.left(), int(s * 100 + 3 * s));
    // At scale 1 the limit is 103 + 194 = 297; at 1.5 it is 154 + 291 = 445.
    EXPECT_LE(wide.right(), int(s * 100 + 3 * s) + int(s * 300 - s * 100 - 6 * s));
    // Shows that the text really runs on to the clip edge, so the limit above is not met merely by
    // a short text.
    EXPECT_GT(wide.right(), Scaled(s, 280));
    // Right and bottom: the box ends 3 (scaled) inside the cell.
    const int wf = fm.horizontalAdvance(QStringLiteral("Fm"));
    const QRect fmInk = Ink(img, QRect(Scaled(s, 200) + 1, Scaled(s, 100) + 1, Scaled(s, 100) - 2, Scaled(s, 50) - 2));
    EXPECT_LE(fmInk.right(), int(s * 300 - wf - 3 * s) + wf);
    EXPECT_GE(fmInk.left(), int(s * 300 - wf - 3 * s));
    EXPECT_LE(fmInk.bottom(), int(s * 150 - h - 3 * s) + h);
}

TEST_P(RendererTest, PageIndexDrawsThePageNumberOfItsPage)
{
    const double s = GetParam();
    datas.put("LD_1_A3", Label("LD_1_A3", "@页码", 10, 1, 1) + "(|)pageindex");
    const QImage withIndex = Draw(s, "pg_3");
    datas.put("LD_1_A3", Label("LD_1_A3", "@页码", 10, 1, 1) + "(|)第 3 页");
    EXPECT_EQ(withIndex, Draw(s, "pg_3"));
    datas.put("LD_1_A3", Label("LD_1_A3", "@页码", 10, 1, 1) + "(|)第 1 页");
    // Guards the equality above, which would also hold if the text were never drawn.
    EXPECT_NE(withIndex, Draw(s, "pg_3"));
    // A label not yet filled (11 fields) draws nothing.
    datas.put("LD_1_A3", Label("LD_1_A3", "@页码", 10, 1, 1));
    EXPECT_TRUE(Ink(Draw(s, "pg_3"), QRect(Scaled(s, 101), Scaled(s, 301), Scaled(s, 198), Scaled(s, 38))).isNull());
}

TEST_P(RendererTest, FooterEndsTenLeftOfTheMarginAndFifteenAboveTheEdge)
{
    const double s = GetParam();
    m.headlist.put("rr_m_1", "rr_m_1(|)第 1 页 共 1 页(|)宋体(|)9(|)0(|)0(|)0(|)0(|)0(|)3(|)3(|)0");
    m.headlist.put("rr_m_3", "rr_m_3(|)第 3 页 共 3 页(|)宋体(|)9(|)0(|)0(|)0(|)0(|)0(|)3(|)3(|)0");
    const QImage img = Draw(s);
    const QRect ink = Ink(img, QRect(0, Scaled(s, 1122 - 94) + 2, img.width(), img.height() - Scaled(s, 1122 - 94) - 2));
    ASSERT_FALSE(ink.isNull());
    // The right margin lies at 793 - 94 = 699. At scale 1 the text box ends at 689 and 1107, at
    // 1.5 at 1033 and 1660.
    const int right = int(s * 699 - 10 * s), bottom = int(s * 1122 - 15 * s);
    EXPECT_LE(ink.right(), right);
    // The glyphs may stop a little short of their box, hence the few pixels of slack here and for
    // the bottom.
    EXPECT_GE(ink.right(), right - 4);
    EXPECT_LE(ink.bottom(), bottom);
    EXPECT_GE(ink.bottom(), bottom - Scaled(s, 8));
}

TEST_P(RendererTest, ScreenFontsFollowTheZoomPrinterFontsKeepTheirPoints)
{
    const double s = GetParam();
    captions.put("lb_1_A1", Label("lb_1_A1", "最大力", 9, 1, 1));
    Draw(s, "pg_1", kScreen);
    // 9 × 1.5 = 13.5 is cut to 13 whole points.
    EXPECT_EQ(lastFont.pointSize(), s == 1.5 ? 13 : 9);
    Draw(s, "pg_1", kPrinter);
    EXPECT_EQ(lastFont.pointSize(), 9);
}

INSTANTIATE_TEST_SUITE_P(Scales, RendererTest, ::testing::Values(1.0, 1.5));

TEST(RendererLogo, AnUnreadableLogoIsToldOnceAndThePagesDrawWithoutIt)
{
    ScriptedPrompt prompt;
    PromptScope scope(&prompt);
    QTemporaryDir dir;
    ReportModel m;
    m.setpagegrid("pg_1", 210, 297, 25, 25, 25, 25);
    QImage red(20, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.filePath("logo.png")));
    // The numbers are left, top, right and bottom: at scale 2 the square picture is stretched over
    // 20 to 100 across and 20 to 80 down.
    m.picturelist.put("lg_1", "10(|)10(|)50(|)40(|)" + dir.filePath("logo.png"));
    ReportStatus status;
    // A leftover code, so the 0 expected below proves that a successful draw resets it.
    status.statusCode = 3;
    const PageRenderer r(m, nullptr, status);
    QImage img;
    preparePageImage(img, m.pagesize, 2.0);
    QPainter p(&img);
    r.drawPageHeads(p, "pg_1", kScreen, 2.0, m.pagesize);
    EXPECT_EQ(status.statusCode, 0);
    EXPECT_EQ(img.pixel(30, 30), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(99, 79), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(101, 81), qRgb(255, 255, 255));

    m.picturelist.put("lg_1", "10(|)10(|)50(|)40(|)" + dir.filePath("missing.png"));
    // The same renderer draws all three pages, and the failure must prompt just once while the
    // code stays 4.
    for (int page = 0; page < 3; ++page)
        r.drawPageHeads(p, "pg_1", kPrinter, 2.0, m.pagesize);
    EXPECT_EQ(status.statusCode, 4);
    ASSERT_EQ(prompt.Shown().size(), 1u);
    EXPECT_EQ(prompt.Shown()[0].caption, "提示 E—4");
    EXPECT_EQ(prompt.Shown()[0].text, kLogoFailed);
}

TEST(RendererChart, RatiosActOnTheBaseSizesOnEveryCall)
{
    ReportModel m;
    m.chartslist.put("Cht_1_A1", "Cht_1_A1(|)宋体(|)力值(kN)(|)20(|)0(|)90(|)宋体(|)时间(s)(|)20(|)0(|)0");
    m.prt_chartslist.assign(m.chartslist);
    ReportCharts charts;
    QCustomPlot* plot = charts.CreateCharts(m, 1, false);
    ASSERT_NE(plot, nullptr);
    EXPECT_FALSE(plot->xAxis->grid()->visible());
    const ChartRatios r{2.0, 1.0, 1.5, 1.5};
    // The second round would give 36 instead of 18 for the y labels if ratios were applied to the
    // current sizes rather than the base size of 9.
    for (int call = 0; call < 2; ++call) {
        charts.applyRatios(plot, r);
        const ChartFonts f = charts.fonts(plot);
        EXPECT_EQ(f.yTitle, 14) << call; // 13.5 rounds to even
        EXPECT_EQ(f.xTitle, 14);
        EXPECT_EQ(f.yLabel, 18);
        EXPECT_EQ(f.xLabel, 9);
    }
    EXPECT_TRUE(plot->xAxis->grid()->visible());
    charts.ResetChart(m.prt_chartslist);
    const ChartFonts f = charts.fonts(plot);
    EXPECT_EQ(f.yTitle, 9);
    EXPECT_EQ(f.yLabel, 9);
}
