// The report model's codecs, cell ids, naming helpers and hit test.
#include <gtest/gtest.h>

#include "report/model.h"
#include "report/report_error.h"

using namespace rpt;

TEST(ReportCellIds, LettersAndPositions)
{
    // Column letters count without a zero digit: 26 is Z, 27 starts again at AA, and 703 = 26*26 +
    // 26 + 1 is the first with three letters. Zero and negative numbers give an empty text.
    const std::pair<int, const char*> letters[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {703, "AAA"}, {0, ""}, {-3, ""}};
    for (const auto& [n, s] : letters)
        EXPECT_EQ(colToLetters(n), QString::fromLatin1(s)) << n;
    // Parsing takes lower case and surrounding blanks, and a missing part reads as 0: "a1" has the
    // column letter but expects column 0, "Z" has no row.
    struct {
        const char* cid;
        int col, row;
    } ids[] = {{"AB12", 28, 12}, {"AAA100", 703, 100}, {"a1", 0, 1}, {"", 0, 0}, {" B3 ", 2, 3}, {"Z", 26, 0}};
    for (const auto& c : ids) {
        const Fdot d = cidToColRow(QString::fromLatin1(c.cid));
        EXPECT_EQ(d.x, c.col) << c.cid;
        EXPECT_EQ(d.y, c.row) << c.cid;
    }
    // Going there and back covers columns of one, two and three letters; ASSERT stops at the first
    // number that fails.
    for (int n = 1; n < 2000; ++n)
        ASSERT_EQ(cidToColRow(makeCid(n, n)).x, n);
}

TEST(ReportNames, RowsAndParts)
{
    // The row is added to as a number, so B9 plus 3 becomes B12; a name without a cell part comes
    // back unchanged.
    struct {
        const char* name;
        int inc;
        const char* want;
    } rows[] = {{"LD_1_A3", 2, "LD_1_A5"}, {"LD_2_B9", 3, "LD_2_B12"}, {"lb_1_AA1", 0, "lb_1_AA1"}, {"LD_1", 1, "LD_1"}};
    for (const auto& r : rows)
        EXPECT_EQ(inccid(QString::fromLatin1(r.name), r.inc), QString::fromLatin1(r.want)) << r.name;
    EXPECT_EQ(setname1("lb_1_A1", " B2 "), "lb_1_B2");
    // Parts count from 0. An index past the last part gives an empty text, and so does a name
    // without the separator, even for index 0.
    EXPECT_EQ(getIdxFromNameStr("cel_3_B2", 1, u'_'), "3");
    EXPECT_EQ(getIdxFromNameStr("cel_3_B2", 5, u'_'), "");
    EXPECT_EQ(getIdxFromNameStr("cel3", 0, u'_'), "");
    // Blank text reads as -1 and stays empty when written to, but an index past the end of a
    // filled list throws.
    EXPECT_EQ(getRect("10,20,30,40", 2), 30);
    EXPECT_EQ(getRect(" ", 0), -1);
    EXPECT_EQ(setRect("10,20,30,40", 0, 7), "7,20,30,40");
    EXPECT_EQ(setRect("", 0, 7), "");
    EXPECT_THROW(getRect("10,20", 3), ReportError);
}

TEST(ReportNames, TemplateNameIsThePartAfterTheLastSeparator)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("D:\\x\\templet\\标准格式报表.tsr"), QStringLiteral("标准格式报表.tsr")},
        {QStringLiteral("/home/a/Bin/templet/my report.tsr"), QStringLiteral("my report.tsr")},
        {QStringLiteral("D:\\x/y\\z.tsr"), QStringLiteral("z.tsr")},
        {QStringLiteral("标准格式报表.tsr"), QString()},
    };
    for (const auto& [path, want] : cases)
        EXPECT_EQ(getTempletName(path), want) << path.toStdString();
}

TEST(ReportUnits, PixelsAndPagePositions)
{
    // At 96 dpi the fraction is cut off, not rounded: 210 mm is 793.7 and gives 793. Lengths of
    // zero or less give -1.
    const std::pair<double, int> mm[] = {{25.4, 96}, {0, -1}, {-5, -1}, {210, 793}, {297, 1122}, {25, 94}, {1, 3}};
    for (const auto& [v, px] : mm)
        EXPECT_EQ(mmtopixels(v), px) << v;
    // Each page before the wanted one adds its height and 55 pixels: pg_3 starts at 2 * (1122 +
    // 55) = 2354. A name without a page number gives -1.
    const std::pair<const char*, int> pages[] = {{"pg_3", 2354}, {"pg_1", 0}, {"", -1}, {"pg", -1}};
    for (const auto& [p, y] : pages)
        EXPECT_EQ(getImgVertPos(QString::fromLatin1(p), 1122), y) << p;
    ReportModel m;
    EXPECT_EQ(m.pagesize.width, 793);
    EXPECT_EQ(m.pagesize.height, 1122);
    EXPECT_EQ(m.pagesize.left, 94);
    // The sizes are stored in pixels in the order of the arguments, so 297 mm comes first as 1122
    // and each 10 mm becomes 37.
    m.setpagegrid("pg_2", 297, 210, 10, 10, 10, 10);
    EXPECT_EQ(m.pagesizelist.valueOf("PG_2"), "1122(|)793(|)37(|)37(|)37(|)37");
}

TEST(ReportCodecs, CellsOf16And12And10Fields)
{
    Fcell c;
    c.gid = 2;
    c.cid = "B3";
    c.sx = 10, c.sy = 20, c.ex = 30, c.ey = 40;
    c.lb_name = "lb_2_B3";
    c.pagename = "pg_1";
    // NSRight is the fourteenth field of the long form; a value other than 0 shows that it
    // survives the round trip.
    c.NSRight = 1;
    const QString text = cellToStr(c);
    EXPECT_EQ(text, "2(|)B3(|)10(|)20(|)30(|)40(|)lb_2_B3(|)-1(|)1(|)1(|)nil(|)pg_1(|)0(|)1(|)0(|)0");
    EXPECT_EQ(cellToStr(strToCell(text)), text);

    // The shorter forms must stay readable: twelve fields end with the page name, ten stop before
    // the picture, and what is absent reads as empty or 0.
    const Fcell c12 = strToCell("2(|)B3(|)10(|)20(|)30(|)40(|)nil(|)-1(|)1(|)1(|)pic(|)pg_2");
    EXPECT_EQ(c12.picture, "pic");
    EXPECT_EQ(c12.pagename, "pg_2");
    EXPECT_EQ(c12.NSRight, 0);
    const Fcell c10 = strToCell("2(|)B3(|)10(|)20(|)30(|)40(|)nil(|)-1(|)1(|)1");
    EXPECT_EQ(c10.picture, "");
    EXPECT_EQ(c10.pagename, "");
    // Blank text is an empty cell with gid -1, whereas a coordinate that is no number, or too few
    // fields, throws.
    EXPECT_EQ(strToCell("  ").gid, -1);
    EXPECT_THROW(strToCell("2(|)B3(|)x(|)20(|)30(|)40(|)nil(|)-1(|)1(|)1"), ReportError);
    EXPECT_THROW(strToCell("2(|)B3(|)10(|)20"), ReportError);

    ReportModel m;
    m.cellslist.put("cel_2_B3", "2(|)B3(|)10(|)20(|)30(|)40(|)nil(|)-1(|)1(|)1");
    const Fcell got = m.getCell(2, "b3");
    EXPECT_EQ(got.gid, 2);
    // For the same ten fields getCell gives the picture as "nil", where strToCell leaves it empty.
    EXPECT_EQ(got.picture, "nil");
    EXPECT_EQ(got.pagename, "");
    EXPECT_EQ(m.getCell(2, "").gid, -1);
    EXPECT_EQ(m.getCell(3, "B3").gid, -1);
}

TEST(ReportCodecs, TablesLabelsAndSplitting)
{
    FGrid g{1, 94, 120, 698, 210, 4, 3, 12, "pg_1"};
    EXPECT_EQ(gridToStr(g), "1(|)94(|)120(|)698(|)210(|)4(|)3(|)12(|)pg_1");
    EXPECT_EQ(strToGrid(gridToStr(g)).cnum, 12);
    EXPECT_EQ(strToGrid("").gid, -1);

    FCharProp p;
    p.name = "LD_1_B2";
    p.caption = " @最大力 ";
    p.Fontname = "宋体";
    p.size1 = 10;
    p.Rect = "1,2,3,4";
    p.WordWrap = true;
    const QString t = charPropToStr(p);
    EXPECT_EQ(t, "LD_1_B2(|)@最大力(|)宋体(|)10(|)1,2,3,4(|)0(|)0(|)0(|)1(|)1(|)-1");
    EXPECT_TRUE(strToCharProp(t).WordWrap);
    EXPECT_EQ(strToCharProp(t + "(|)12.5").caption, "@最大力"); // a filled label's value field is extra
    EXPECT_EQ(strToCharProp("").name, "nil");

    // An empty field in the middle is kept, but a separator at the end adds none; empty text has
    // no fields at all.
    EXPECT_EQ(splitStr("a(|)(|)b(|)"), (QStringList{"a", "", "b"}));
    EXPECT_TRUE(splitStr("").isEmpty());
}

TEST(ReportLists, KeysWithoutRegardToCase)
{
    EntryList l;
    l.put("Cht_1_A1", "x");
    // The second put replaces the value under the existing key, which keeps its first spelling;
    // lookups also ignore surrounding blanks.
    l.put("cht_1_a1", "y");
    EXPECT_EQ(l.size(), 1);
    EXPECT_EQ(l.valueOf(" CHT_1_A1 "), "y");
    EXPECT_EQ(l.name(0), "Cht_1_A1");
    EXPECT_TRUE(l.remove("cHt_1_A1"));
    EXPECT_TRUE(l.empty());
}

TEST(ReportHitTest, FirstCellOfThePageWins)
{
    ReportModel m;
    // One table of 20 by 10 pixels holds two cells side by side that meet at x = 10.
    m.gridslist.put("grd_1", "1(|)0(|)0(|)20(|)10(|)2(|)1(|)2(|)pg_1");
    m.cellslist.put("cel_1_A1", "1(|)A1(|)0(|)0(|)10(|)10(|)nil(|)-1(|)1(|)1(|)nil(|)pg_1(|)0(|)0(|)0(|)0");
    m.cellslist.put("cel_1_B1", "1(|)B1(|)10(|)0(|)20(|)10(|)nil(|)-1(|)1(|)1(|)nil(|)pg_1(|)0(|)0(|)0(|)0");
    m.cur_page = "pg_1";
    EXPECT_EQ(m.cellAtPoint(10, 5).cid, "A1"); // the shared edge belongs to the first cell
    EXPECT_EQ(m.cellAtPoint(15, 10).cid, "B1");
    EXPECT_EQ(m.CurParaValue.cell_index, 1);
    EXPECT_EQ(m.CurParaValue.cur_grid.gid, 1);
    EXPECT_EQ(m.cellAtPoint(25, 5).gid, -1);
    EXPECT_EQ(m.CurParaValue.cell_index, 1); // a miss leaves the rest as it was
    // The point lies inside A1, yet it misses because the cells belong to pg_1.
    m.cur_page = "pg_2";
    EXPECT_EQ(m.cellAtPoint(5, 5).gid, -1);
}
