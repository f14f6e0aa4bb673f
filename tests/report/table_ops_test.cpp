// Table editing of the report model, with the model's invariants checked after
// every operation.
#include <gtest/gtest.h>

#include <QSet>

#include "report/table_ops.h"

using namespace rpt;

namespace {

// Records what the model asked of the designer's controls.
class RecordingControls : public ControlPlacer {
public:
    // A call becomes one line of text, the verb and then the names, kept in call order; tests look
    // for a line such as "free lb_1_A3".
    void placeLabel(const QString& n) override { calls << "place " + n; }
    void renameControl(const QString& a, const QString& b) override { calls << "rename " + a + " " + b; }
    void freeControl(const QString& n) override { calls << "free " + n; }
    void rebuild() override { calls << "rebuild"; }
    QStringList calls;
};

// A table of cols × rows cells of w × h pixels at (x, y) in the template and base lists.
void AddTable(ReportModel& m, int gid, int x, int y, int cols, int rows, int w = 50, int h = 20,
              const QString& page = "pg_1")
{
    // The right and lower edges are the start plus the full size: three columns of 50 from x = 100
    // end at 250.
    const FGrid g{gid, x, y, x + cols * w, y + rows * h, cols, rows, cols * rows, page};
    // The second argument picks the list: 1 is the template, 0 the base grid that keeps the
    // unmerged layout.
    m.putGrid(g, 1);
    m.putGrid(g, 0);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            Fcell cell;
            cell.gid = gid;
            // makeCid takes the column first, so column 2 of row 1 is "B1".
            cell.cid = makeCid(c, r);
            // Neighbours share an edge: with x = 100 and w = 50, column 2 runs from 150 to 200,
            // where column 3 starts.
            cell.sx = x + (c - 1) * w;
            cell.ex = cell.sx + w;
            cell.sy = y + (r - 1) * h;
            cell.ey = cell.sy + h;
            cell.pagename = page;
            m.putCell(cell, 1);
            m.putCell(cell, 0);
        }
}

// Links both ways: the template cell names the caption, and the caption is stored under that same
// name. The base cell is left without it. The cell must already be in the template list.
void AddCaption(ReportModel& m, int gid, const QString& cid, const QString& text)
{
    Fcell c = m.getCell(gid, cid);
    c.lb_name = captionKey(gid, cid);
    m.putCell(c, 1);
    FCharProp p;
    p.name = c.lb_name;
    p.caption = text;
    m.lbs_list.put(p.name, charPropToStr(p));
}

// A data label is tied to its cell by its key alone; the cell itself is not changed and holds no
// reference to it.
void AddDataLabel(ReportModel& m, int gid, const QString& cid, const QString& caption)
{
    FCharProp p;
    p.name = dataLabelKey(gid, cid);
    p.caption = caption;
    m.lb_datas.put(p.name, charPropToStr(p));
}

// Cells name their own key and table; each table is tiled by its cells without gap
// or overlap; tcol × traw = cnum; and, with base lists, one base cell per row and
// column inside the table; captions and their cells name each other.
void CheckTables(const EntryList& grids, const EntryList& cells, const EntryList* bgrids = nullptr,
                 const EntryList* bcells = nullptr, const EntryList* lbs = nullptr)
{
    for (int i = 0; i < grids.size(); ++i) {
        const FGrid g = strToGrid(grids.value(i));
        ASSERT_EQ(grids.name(i), gridKey(g.gid));
        // cnum counts grid places, not listed cells, so it still equals tcol × traw after a merge
        // has removed cells from the list.
        ASSERT_EQ(g.cnum, g.tcol * g.traw) << grids.line(i).toStdString();
        // Summing areas finds gaps: if the cells lie inside the table, do not overlap, and their
        // areas add up to the table's, nothing is left uncovered.
        long long area = 0;
        for (int k = 0; k < cells.size(); ++k) {
            const Fcell c = strToCell(cells.value(k));
            // This comes before the table filter, so the cells of other tables have their keys
            // checked too.
            ASSERT_EQ(cells.name(k), cellKey(c.gid, c.cid));
            if (c.gid != g.gid)
                continue;
            ASSERT_EQ(c.pagename, g.pagename);
            ASSERT_TRUE(c.sx >= g.sx && c.ex <= g.ex && c.sy >= g.sy && c.ey <= g.ey) << c.cid.toStdString();
            area += (long long)(c.ex - c.sx) * (c.ey - c.sy);
            // Starting at k + 1 compares a pair once and never a cell with itself.
            for (int j = k + 1; j < cells.size(); ++j) {
                const Fcell d = strToCell(cells.value(j));
                if (d.gid != c.gid)
                    continue;
                // The comparisons are strict, so a shared edge is no overlap: for 100 to 150 and
                // 150 to 200, 150 < 150 is false.
                ASSERT_FALSE(c.sx < d.ex && d.sx < c.ex && c.sy < d.ey && d.sy < c.ey)
                    << c.cid.toStdString() << " overlaps " << d.cid.toStdString();
            }
        }
        ASSERT_EQ(area, (long long)(g.ex - g.sx) * (g.ey - g.sy)) << "table " << g.gid;
        if (bgrids && bcells) {
            const int bi = bgrids->indexOfName(gridKey(g.gid));
            ASSERT_GE(bi, 0);
            const FGrid bg = strToGrid(bgrids->value(bi));
            // Ids are kept as a set and their columns and rows are checked to be in range, so tcol
            // × traw different ids fill the whole grid, nine for a 3 × 3 table.
            QSet<QString> ids;
            for (int k = 0; k < bcells->size(); ++k) {
                const Fcell b = strToCell(bcells->value(k));
                if (b.gid != g.gid)
                    continue;
                const Fdot p = cidToColRow(b.cid);
                ASSERT_TRUE(p.x >= 1 && p.x <= bg.tcol && p.y >= 1 && p.y <= bg.traw) << b.cid.toStdString();
                ASSERT_TRUE(b.sx >= bg.sx && b.ex <= bg.ex && b.sy >= bg.sy && b.ey <= bg.ey);
                ids << b.cid;
            }
            ASSERT_EQ(ids.size(), bg.tcol * bg.traw);
        }
    }
    // The first loop finds cells naming a caption that is not there, the second finds captions no
    // cell names. Names are compared in lower case.
    if (lbs) {
        QSet<QString> named;
        for (int k = 0; k < cells.size(); ++k) {
            const Fcell c = strToCell(cells.value(k));
            if (c.lb_name != kNil) {
                ASSERT_TRUE(lbs->contains(c.lb_name)) << c.lb_name.toStdString();
                named << c.lb_name.toLower();
            }
        }
        for (int k = 0; k < lbs->size(); ++k) {
            ASSERT_TRUE(named.contains(lbs->name(k).toLower())) << lbs->name(k).toStdString();
            ASSERT_EQ(strToCharProp(lbs->value(k)).name, lbs->name(k));
        }
    }
}

// A failed ASSERT in CheckTables returns from that function only, so the calling test goes on with
// its own checks.
void CheckTemplate(const ReportModel& m)
{
    CheckTables(m.gridslist, m.cellslist, &m.basegrids, &m.basecells, &m.lbs_list);
}

Fcell Cell(const EntryList& l, int gid, const char* cid)
{
    const int i = l.indexOfName(cellKey(gid, QString::fromLatin1(cid)));
    // An unknown key gives a default Fcell, so a missing cell shows up as a failed comparison in
    // the test.
    return i < 0 ? Fcell{} : strToCell(l.value(i));
}

// Table 1 covers (100,100) to (250,160) and table 2, below it, (100,200) to (200,240): 9 + 4 = 13
// cells. Expected positions in the tests follow from this layout and the row height of 20.
class TableOpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddTable(m, 1, 100, 100, 3, 3);
        AddTable(m, 2, 100, 200, 2, 2);
        AddCaption(m, 1, "A1", "序号");
        AddCaption(m, 1, "A3", "备注");
        AddDataLabel(m, 1, "B2", "@最大力");
        AddDataLabel(m, 2, "B1", "@试验组号");
        // The chart belongs to cell C2 through the end of its key; the tests look only at the key,
        // to see which row the chart moved to.
        m.chartslist.put("Cht_1_C2", "Cht_1_C2(|)宋体(|)力值(kN)(|)20(|)0(|)90(|)宋体(|)时间(s)(|)20(|)0(|)0");
        // The starting state is checked as well, so a later failure points at the operation under
        // test.
        CheckTemplate(m);
    }
    ReportModel m;
    RecordingControls controls;
    // ops works on the two members above, so they have to stay declared before it: members are
    // initialised in order of declaration.
    TableOps ops{m, controls};
};

} // namespace

TEST_F(TableOpsTest, PrintRowsRepeatTheRowAndMoveWhatLiesBelow)
{
    // The print lists must be filled first. With 1 as its last argument insertRows changes these
    // copies, with 2 the designer's template and base lists.
    m.makePrintCopies();
    const Fcell b2 = m.getCell(1, "B2");
    // Two more copies of row 2 make 3 + 2 = 5 rows, and everything below moves down by 2 × 20 =
    // 40, table 2 included: 200 becomes 240.
    ops.insertRows(b2, 2, 1);
    CheckTables(m.prt_gridslist, m.prt_cellslist);
    const FGrid g = strToGrid(m.prt_gridslist.valueOf("grd_1"));
    EXPECT_EQ(g.traw, 5);
    EXPECT_EQ(g.ey, 100 + 5 * 20);
    const FGrid lower = strToGrid(m.prt_gridslist.valueOf("grd_2"));
    EXPECT_EQ(lower.sy, 240);
    EXPECT_EQ(Cell(m.prt_cellslist, 2, "A1").sy, 240);
    // Row 2 stays at 120, its copies follow at 140 and 160, and the old third row goes from 140 to
    // 180.
    EXPECT_EQ(Cell(m.prt_cellslist, 1, "B3").sy, 140);
    EXPECT_EQ(Cell(m.prt_cellslist, 1, "B4").sy, 160);
    // The old third row is row 5 now, its caption with it.
    const Fcell a5 = Cell(m.prt_cellslist, 1, "A5");
    EXPECT_EQ(a5.sy, 180);
    EXPECT_EQ(a5.lb_name, "lb_1_A5");
    EXPECT_EQ(strToCharProp(m.prt_lbs_list.valueOf("lb_1_A5")).caption, "备注");
    // The copies carry the label's own name: the filling finds the specimen's row from it.
    for (const char* key : {"LD_1_B2", "LD_1_B3", "LD_1_B4"})
        EXPECT_EQ(strToCharProp(m.prt_lb_datas.valueOf(key)).name, "LD_1_B2") << key;
    // The chart goes with the last of the repeated rows 2 to 4, so C2 becomes C4.
    EXPECT_TRUE(m.prt_chartslist.contains("Cht_1_C4"));
    // The template lists stay as they were.
    EXPECT_EQ(m.getGrid(1).traw, 3);
    CheckTemplate(m);
}

TEST_F(TableOpsTest, PrintRowsOfACaptionRowNameTheCaptionOnlyInTheFirstCopy)
{
    m.makePrintCopies();
    ops.insertRows(m.getCell(1, "A1"), 2, 1);
    // The first copy keeps naming the source row's caption lb_1_A1, not a renamed lb_1_A2; the
    // second copy names none.
    EXPECT_EQ(Cell(m.prt_cellslist, 1, "A2").lb_name, "lb_1_A1");
    EXPECT_EQ(Cell(m.prt_cellslist, 1, "A3").lb_name, "nil");
    EXPECT_EQ(Cell(m.prt_cellslist, 1, "A5").lb_name, "lb_1_A5");
}

TEST_F(TableOpsTest, ZeroRowsAppendTheTemplateToThePrintCopies)
{
    // makePrintCopies is not called here: the print lists start empty, and a count of 0 fills them
    // with the whole template, table 2 included.
    ops.insertRows(m.getCell(1, "B2"), 0, 1);
    EXPECT_EQ(m.prt_cellslist.lines(), m.cellslist.lines());
    EXPECT_EQ(m.prt_lb_datas.lines(), m.lb_datas.lines());
    // A default cell belongs to no table, so nothing is inserted or appended, even with a count of
    // 3.
    ops.insertRows(Fcell{}, 3, 1);
    EXPECT_EQ(m.prt_cellslist.lines(), m.cellslist.lines());
}

TEST_F(TableOpsTest, DesignerInsertAtRowOneShiftsEveryRowAndCaption)
{
    // The new row takes the place of row 1 and the old rows move down one, so keys and names
    // change with them: A1 to A2, A3 to A4, B2 to B3.
    ops.insertRows(m.getCell(1, "B1"), 1, 2);
    CheckTemplate(m);
    EXPECT_EQ(m.getGrid(1).traw, 4);
    EXPECT_EQ(m.getBaseGrid(1).traw, 4);
    const Fcell a1 = m.getCell(1, "A1");
    EXPECT_EQ(a1.sy, 100);
    EXPECT_EQ(a1.lb_name, "nil");
    EXPECT_EQ(m.getCell(1, "A2").lb_name, "lb_1_A2");
    EXPECT_EQ(strToCharProp(m.lbs_list.valueOf("lb_1_A2")).caption, "序号");
    EXPECT_EQ(strToCharProp(m.lbs_list.valueOf("lb_1_A4")).caption, "备注");
    EXPECT_EQ(strToCharProp(m.lb_datas.valueOf("LD_1_B3")).caption, "@最大力");
    // The label is moved, not copied: its old key must be gone.
    EXPECT_FALSE(m.lb_datas.contains("LD_1_B2"));
    EXPECT_TRUE(m.chartslist.contains("Cht_1_C3"));
    // Four rows of 20 from 100 end at 180; the base cells have to grow along with the template.
    EXPECT_EQ(m.getBaseCell(1, "C4").ey, 180);
    EXPECT_EQ(m.getCell(2, "A1").sy, 200); // the designer leaves other tables alone
    EXPECT_TRUE(controls.calls.contains("rebuild"));
}

TEST_F(TableOpsTest, MergeRunsAndRefusals)
{
    const Fcell a1 = m.getCell(1, "A1"), a2 = m.getCell(1, "A2"), a3 = m.getCell(1, "A3"), b2 = m.getCell(1, "B2");
    // A1 and A3 leave a gap at A2, and A1 with B2 is a diagonal; neither forms an unbroken run,
    // and a refusal must leave all 13 cells in place.
    EXPECT_FALSE(ops.mergeCells({a1, a3}));
    EXPECT_FALSE(ops.mergeCells({a1, b2}));
    EXPECT_EQ(m.cellslist.size(), 13);
    CheckTemplate(m);

    // The order of the cells does not matter: A1, the topmost, survives and stretches to 100 + 3 ×
    // 20 = 160.
    EXPECT_TRUE(ops.mergeCells({a3, a1, a2}));
    const Fcell merged = m.getCell(1, "A1");
    EXPECT_EQ(merged.ey, 160);
    // A gid of -1 is how getCell reports a cell that is no longer listed.
    EXPECT_EQ(m.getCell(1, "A3").gid, -1);
    // The swallowed cell's caption leaves the list, and its control is freed too, so the designer
    // keeps no orphan.
    EXPECT_FALSE(m.lbs_list.contains("lb_1_A3"));
    EXPECT_TRUE(controls.calls.contains("free lb_1_A3"));
    // Merging leaves the base cells alone; they hold the single cells' places that a split brings
    // back.
    EXPECT_EQ(m.basecells.size(), 13);
    CheckTemplate(m);

    ops.splitCell(merged);
    EXPECT_EQ(m.getCell(1, "A1").ey, 120);
    EXPECT_EQ(m.getCell(1, "A3").ey, 160);
    EXPECT_EQ(m.getCell(1, "A1").lb_name, "lb_1_A1");
    EXPECT_TRUE(m.selectedCells.empty());
    CheckTables(m.gridslist, m.cellslist, &m.basegrids, &m.basecells);

    // A row run, and a cell that was never merged splits into itself.
    EXPECT_TRUE(ops.mergeCells({m.getCell(2, "A2"), m.getCell(2, "B2")}));
    EXPECT_EQ(m.getCell(2, "A2").ex, 200);
    const QStringList before = m.cellslist.lines();
    ops.splitCell(m.getCell(1, "C3"));
    // Whole lists of lines are compared, so the order of the entries must survive as well.
    EXPECT_EQ(m.cellslist.lines(), before);
}

TEST_F(TableOpsTest, AppendRowAtTheBottom)
{
    m.cur_page = "pg_1";
    // The cell only tells which table is meant: A1 is in the first row, yet the new row goes below
    // the last.
    ops.appendTableRow(m.getCell(2, "A1"));
    CheckTemplate(m);
    EXPECT_EQ(m.getGrid(2).traw, 3);
    EXPECT_EQ(m.getGrid(2).ey, 260);
    const Fcell b3 = m.getBaseCell(2, "B3");
    // The new row starts at the old lower edge, 200 + 2 × 20 = 240, and must appear in the base
    // and the template lists alike.
    EXPECT_EQ(b3.sy, 240);
    EXPECT_EQ(b3.sx, 150);
    EXPECT_EQ(m.getCell(2, "B3").ey, 260);
}

TEST_F(TableOpsTest, SpansAndTheLastOfTwoCells)
{
    // The span is the last column less the first, not a count: 100 to 250 covers three columns and
    // gives 2, and a single column gives 0.
    EXPECT_EQ(ops.baseColSpan("pg_1", 1, 100, 250), 2);
    EXPECT_EQ(ops.baseColSpan("pg_1", 1, 150, 200), 0);
    // An edge that matches no base cell gives -1, and so does a page the table is not on.
    EXPECT_EQ(ops.baseRowSpan("pg_1", 1, 100, 999), -1);
    EXPECT_EQ(ops.baseRowSpan("pg_2", 1, 100, 160), -1);
    const Fcell b3 = m.getCell(1, "B3"), b1 = m.getCell(1, "B1"), c2 = m.getCell(1, "C2"), a2 = m.getCell(1, "A2");
    Fcell t;
    // The later cell of a shared column or row is returned whatever the order of the arguments.
    TableOps::lastOfTwoCells(b3, b1, t);
    EXPECT_EQ(t.cid, "B3");
    TableOps::lastOfTwoCells(a2, c2, t);
    EXPECT_EQ(t.cid, "C2");
    TableOps::lastOfTwoCells(m.getCell(1, "A1"), m.getCell(1, "B2"), t);
    // A1 and B2 share neither row nor column, so t is not written and still holds C2 from the call
    // before.
    EXPECT_EQ(t.cid, "C2");
    ReportModel empty;
    NoControls none;
    // With no base cells at all the answer is 0, not the -1 of an edge that is not found.
    EXPECT_EQ(TableOps(empty, none).baseColSpan("pg_1", 1, 0, 0), 0);
}
