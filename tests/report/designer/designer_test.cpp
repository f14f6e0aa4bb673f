// The designer window driven with mouse and key events on a starter installation.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QProcess>
#include <QTreeWidgetItemIterator>

#include "designer_fixture.h"
#include "platform/ini.h"
#include "report/template_file.h"

using namespace rpt;

namespace {

// Plain lines grouped by their list number.
QMap<QString, QStringList> ByList(const QStringList& plain)
{
    // The key is the two-digit list number. Lines keep their order within a list, while the order
    // of the lists among each other drops out of a comparison, and keys() comes back sorted.
    QMap<QString, QStringList> out;
    for (const QString& l : plain)
        out[l.left(2)] << l.mid(2);
    return out;
}

// A missing control or one that is no label gives an empty string, so a comparison with the
// expected text fails instead of crashing.
QString Text(QWidget* w)
{
    auto* l = qobject_cast<QLabel*>(w);
    return l ? l->text() : QString();
}

} // namespace

// Loads a template and writes it again under another name; the decoded lines of both files must
// agree list by list, in the same order within each list.
TEST_F(DesignerTest, OpenThenSaveKeepsEveryListLineByLine)
{
    Set("LastModule", "none.tsr"); // start on an empty design
    Start();
    // Messages from the start are dropped, so that the check after opening sees those of the
    // opening alone.
    prompt_.ClearShown();
    nextFile = Template("标准格式报表.tsr");
    Trigger("Btn_open");
    EXPECT_TRUE(prompt_.Shown().empty()) << prompt_.ShownTexts().join('\n').toStdString();
    EXPECT_TRUE(w->control("LB_1_a1") || m.lbs_list.empty()); // controls by key, any case
    // Chosen without an extension; the save adds .tsr.
    nextFile = Path("copy");
    Trigger("Btn_save");
    ASSERT_TRUE(QFile::exists(Path("copy.tsr")));
    EXPECT_EQ(ByList(Plain(Path("copy.tsr"))), ByList(Plain(Template("标准格式报表.tsr"))));
    EXPECT_EQ(w->statusText(4), "保存完毕 ！");
    // The setting holds the bare file name, not the folder, although the file was saved by its
    // full path.
    EXPECT_EQ(plat::IniFile(Path("Bin/setup.ini")).readString("report", "LastModule"), "copy.tsr");

    // A design of tables only writes lists 01, 02, 06, 07 and 11.
    Trigger("Btn_new");
    DrawTable(2, 2, {100, 100}, {300, 200});
    nextFile = Path("tables.tsr");
    Trigger("Btn_save");
    EXPECT_EQ(ByList(Plain(Path("tables.tsr"))).keys(), (QStringList{"01", "02", "06", "07", "11"}));
}

// Checks which designs count as worth saving and how the chosen name becomes the written one.
TEST_F(DesignerTest, SaveNamesAndEmptyDesigns)
{
    Set("LastModule", "none.tsr");
    Start();
    nextFile = Path("empty");
    Trigger("Btn_save"); // nothing to save
    // The record is put straight into the model, without the page dialog, so that the design holds
    // a header and no table.
    m.headlist.put("hd_m_1", "hd_m_1(|)标题(|)宋体(|)11(|)0(|)0(|)0(|)0(|)0(|)2(|)3(|)0");
    Trigger("Btn_save"); // a page header alone is no design either
    EXPECT_FALSE(QFile::exists(Path("empty.tsr")));
    DrawTable(1, 1, {100, 100}, {200, 200});
    // The folder has to exist before the save into it, and its name has a dot on purpose.
    QDir(Root()).mkdir("a.b");
    const struct {
        QString chosen, written;
    } cases[] = {{Path("a"), Path("a.tsr")}, {Path("a.b/r"), Path("a.b/r.tsr")}, {Path("x.tsr"), Path("x.tsr")}};
    // The extension is looked for in the file name alone: a.b/r becomes a.b/r.tsr, since the dot
    // belongs to the folder, while x.tsr is kept without a second extension.
    for (const auto& c : cases) {
        nextFile = c.chosen;
        Trigger("Btn_save");
        EXPECT_TRUE(QFileInfo(c.written).isFile()) << c.written.toStdString();
    }
    EXPECT_FALSE(QFileInfo(Path("a.b.tsr")).exists());
    nextFile.clear(); // cancelled
    Trigger("Btn_save");
}

// A template that cannot be read must leave the open design as it was, with one message naming the
// file and, where there is one, the bad line.
TEST_F(DesignerTest, DamagedTemplateKeepsTheDesignAndNamesTheLine)
{
    Set("LastModule", "none.tsr");
    Start();
    DrawTable(2, 2, {100, 100}, {300, 200});
    // The first line is a sound one for a table numbered 9 and the second is broken. If loading
    // changed the design as it read, table 9 would turn up in the model before the error was met.
    QStringList lines = EncodeLines({"01grd_9=9(|)1(|)1(|)2(|)2(|)1(|)1(|)1(|)pg_1"});
    lines << "12G4";
    QFile f(Path("bad.tsr"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((lines.join("\r\n") + "\r\n").toUtf8());
    f.close();
    // Opening for writing creates the file, and the temporary QFile closes it at once, which
    // leaves it with no bytes.
    ASSERT_TRUE(QFile(Path("empty.tsr")).open(QIODevice::WriteOnly)); // a copy cut short
    const struct {
        const char* file;
        const char* told;
    } cases[] = {{"bad.tsr", "第 2 行已损坏"}, {"empty.tsr", "已损坏"}};
    for (const auto& c : cases) {
        prompt_.ClearShown();
        nextFile = Path(c.file);
        Trigger("Btn_open");
        ASSERT_EQ(prompt_.Shown().size(), 1u) << c.file;
        const QString text = prompt_.Shown()[0].text;
        EXPECT_TRUE(text.contains(c.file) && text.contains(c.told)) << text.toStdString();
        // Still the one drawn table, numbered 1, after both failures; the second round also shows
        // that the first one left nothing behind.
        EXPECT_EQ(m.gridslist.size(), 1);
        EXPECT_TRUE(m.getGrid(1).gid == 1);
    }
}

// A template's own entry for page 1 decides the page size, not the A4 entry stored beside it under
// the empty key.
TEST_F(DesignerTest, NonA4TemplateKeepsItsOwnPageSize)
{
    ReportModel t;
    // The four margins differ from one another in part, so a mix-up of top (20) with left or
    // bottom would show in the check of the top margin.
    t.setpagegrid("pg_1", 297, 210, 10, 20, 10, 15);
    t.setpagegrid("", 210, 297, 25, 25, 25, 25);
    CreateGrid(t, "pg_1", 100, 100, 300, 200, 2, 2);
    writeTemplate(t, Template("wide.tsr"));
    Set("LastModule", "wide.tsr");
    Start();
    EXPECT_EQ(m.pagesize.width, mmtopixels(297));
    EXPECT_EQ(m.pagesize.top, mmtopixels(20));
    // The page widget has to follow the model: 297 mm across is 297 × 96 / 25.4 = 1122.5, cut to
    // 1122 pixels.
    EXPECT_EQ(Page(1)->width(), mmtopixels(297));
    EXPECT_EQ(Page(1)->height(), mmtopixels(210));
}

// Follows page headers, logo and page numbers while pages are added, then checks that deleting the
// last page takes its table, captions and header records along.
TEST_F(DesignerTest, PagesAddedAndTheLastOneDeleted)
{
    Set("LastModule", "none.tsr");
    Start();
    const QString logo = Path("logo.bmp");
    QImage(40, 20, QImage::Format_RGB32).save(logo, "BMP");
    // The logo path is captured by value; the answer runs later, when the dialog opens during the
    // trigger.
    modals.On("Frm_setpage", [logo](QWidget* d) {
        Child<QLineEdit>(d, "Et_fstcap")->setText("检测报告");
        Child<QLineEdit>(d, "Et_logo")->setText(logo);
        Child<QCheckBox>(d, "CK_page")->setChecked(true);
        Child<QComboBox>(d, "CB_page")->setCurrentIndex(1);
        QTest::mouseClick(Child<QPushButton>(d, "Btn_ok"), Qt::LeftButton);
    });
    Trigger("Btn_page");
    const QString lg1 = m.picturelist.valueOf("lg_1");
    EXPECT_TRUE(lg1.startsWith("99(|)30(|)178(|)84(|)")) << lg1.toStdString();
    DrawTable(1, 1, {100, 100}, {300, 200});
    Trigger("Btn_addpage");
    Trigger("Btn_addpage");
    ASSERT_TRUE(Page(3));
    // Pages stand below one another with a gap of 55 pixels, so with a page height of 1122 the
    // step from one to the next is 1177.
    EXPECT_EQ(Page(3)->y(), Page(2)->y() + m.pagesize.height + 55);
    // A new page takes over the logo record of the pages before it unchanged.
    EXPECT_EQ(m.picturelist.valueOf("lg_3"), lg1);
    // Adding a page changes the total on the earlier pages too: page 1 has to read 3 pages in all,
    // both in its label and in field 1 of its stored record.
    for (int n = 1; n <= 3; ++n) {
        const QString want = QStringLiteral("第 %1 页 共 3 页").arg(n);
        EXPECT_EQ(Text(w->control(QStringLiteral("rr_m_%1").arg(n))), want);
        EXPECT_EQ(splitStr(m.headlist.valueOf(QStringLiteral("rr_m_%1").arg(n))).value(1), want);
        EXPECT_EQ(Text(w->control(QStringLiteral("hd_m_%1").arg(n))), "检测报告");
    }
    // A table with a caption on page 3, then the last page deleted.
    DrawTable(1, 1, {100, 100}, {300, 200}, 3);
    // The table on page 1 has number 1, so the one on page 3 is number 2; TypeInto finds the page
    // through the cell.
    TypeInto("A1", "page3", 2);
    ASSERT_TRUE(w->control("lb_2_A1"));
    Trigger("Btn_dellast");
    EXPECT_FALSE(Page(3));
    EXPECT_FALSE(w->control("lb_2_A1"));
    // The caption has to leave the model as well as the window, or a later save would still write
    // it.
    EXPECT_FALSE(m.lbs_list.contains("lb_2_A1"));
    EXPECT_FALSE(m.headlist.contains("rr_m_3"));
    EXPECT_EQ(m.getGrid(1).gid, 1); // page 1 keeps its table
    // A lookup that finds no table gives gid -1.
    EXPECT_EQ(m.getGrid(2).gid, -1);
    Trigger("Btn_dellast");
    QAction* dellast = w->findChild<QAction*>("Btn_dellast");
    // With one page left the action is disabled, and a further trigger must not remove that page.
    EXPECT_FALSE(dellast->isEnabled());
    Trigger("Btn_dellast");
    EXPECT_EQ(PageCount(m), 1);
}

// The rubber band is divided into whole-pixel cells, and a band of 20 pixels or less in height
// makes no table.
TEST_F(DesignerTest, NewTableFromTheRubberBand)
{
    Set("LastModule", "none.tsr");
    Start();
    // The band is 305 × 151 for 3 columns and 2 rows: 305 / 3 = 101 and 151 / 2 = 75, remainders
    // dropped. The table therefore ends at 403 and 250, not at 405 and 251.
    DrawTable(2, 3, {100, 100}, {405, 251});
    const Fcell a1 = Cell("A1");
    EXPECT_EQ(QRect(QPoint(a1.sx, a1.sy), QPoint(a1.ex, a1.ey)), QRect(QPoint(100, 100), QPoint(201, 175)));
    const Fcell c2 = Cell("C2");
    EXPECT_EQ(QRect(QPoint(c2.sx, c2.sy), QPoint(c2.ex, c2.ey)), QRect(QPoint(302, 175), QPoint(403, 250)));
    // The tool switches itself off after one table, so the next press on the page selects instead
    // of drawing.
    EXPECT_EQ(w->editMode(), 0);
    // Bands of 20 × 100 (too low) and 21 × 21.
    DrawTable(1, 1, {100, 400}, {200, 420});
    EXPECT_EQ(m.gridslist.size(), 1);
    // 21 pixels each way is just enough, one more than the height refused above.
    DrawTable(1, 1, {100, 400}, {121, 421});
    EXPECT_EQ(m.gridslist.size(), 2);
}

// Table numbers are part of cell and label keys, so a number given twice would mix the cells of
// two tables.
TEST_F(DesignerTest, ANewTableNeverTakesANumberInUse)
{
    Set("LastModule", "none.tsr");
    Start();
    DrawTable(1, 1, {100, 100}, {200, 200});
    DrawTable(1, 1, {100, 300}, {200, 400});
    DrawTable(1, 1, {100, 500}, {200, 600});
    // Table 1 goes away with its only column.
    Click(Center("A1", 1));
    Trigger("Btn_delcol");
    EXPECT_EQ(m.getGrid(1).gid, -1);
    DrawTable(1, 1, {300, 100}, {400, 200});
    // Two tables are left, numbered 2 and 3. Counting them and adding one would give 3 again; the
    // new table has to go past the highest number and gets 4.
    EXPECT_EQ(m.getGrid(4).gid, 4);
    EXPECT_EQ(m.getCell(3, "A1").sy, 500); // table 3's cells untouched
}

// Columns right of a deleted one move left and take over its letter, and their captions are
// renamed with them.
TEST_F(DesignerTest, DeletingColumnBRenamesC)
{
    Set("LastModule", "none.tsr");
    Start();
    DrawTable(2, 3, {100, 100}, {405, 251});
    TypeInto("C1", "third");
    // Widths and positions are read before the deletion, because afterwards B1 is the former C1.
    // Here B is 101 wide and C starts at 302, so the new B starts at 201.
    const int wB = Cell("B1").ex - Cell("B1").sx;
    const int cx = Cell("C1").sx;
    Click(Center("B1"));
    Trigger("Btn_delcol");
    EXPECT_EQ(m.getGrid(1).tcol, 2);
    EXPECT_EQ(Cell("C1").gid, -1);
    EXPECT_EQ(Cell("B1").sx, cx - wB);
    EXPECT_EQ(Cell("B1").lb_name, "lb_1_B1");
    EXPECT_TRUE(w->control("lb_1_B1"));
    // The label's old key must be gone, not just doubled under the new one.
    EXPECT_FALSE(w->control("lb_1_C1"));
    // Field 1 of a label record is its caption; it shows that C's text came along and not an empty
    // label.
    EXPECT_EQ(splitStr(m.lbs_list.valueOf("lb_1_B1")).value(1), "third");
}

// Dragging a row's bottom line resizes that row and shifts the rows below, and the line stops
// before the row gets too low to grab.
TEST_F(DesignerTest, RowLineDragMovesTheLineAndStopsAboveTheRowTop)
{
    Set("LastModule", "none.tsr");
    Start();
    DrawTable(3, 2, {100, 100}, {300, 250}); // rows of 50
    PageView* img = Page(1);
    // Both ends are given as line positions and moved up by 2 pixels, since the line is gripped
    // slightly off its exact place. From 198 to 213 is 15 pixels, which carries the line from 200
    // to 215.
    auto drag = [&](int from, int to) {
        const QPoint a(150, from - 2), b(150, to - 2);
        QTest::mouseMove(img, a);
        // The cursor shape tells that the move has found the line; without it the press would
        // start a cell selection.
        ASSERT_EQ(img->cursor().shape(), Qt::SizeVerCursor);
        QTest::mousePress(img, Qt::LeftButton, {}, a);
        QTest::mouseMove(img, b);
        QTest::mouseRelease(img, Qt::LeftButton, {}, b);
        QCoreApplication::processEvents();
    };
    drag(200, 215); // the bottom line of row 2
    EXPECT_EQ(Cell("A2").ey, 215);
    EXPECT_EQ(Cell("A3").sy, 215);
    // Row 3 keeps its height of 50 and moves down as a whole, from 200..250 to 215..265, and the
    // table's bottom edge follows.
    EXPECT_EQ(Cell("A3").ey, 265);
    EXPECT_EQ(m.getGrid(1).ey, 265);
    // The base grid and base cells are a second set of positions and have to move together with
    // the visible ones.
    EXPECT_EQ(m.getBaseGrid(1).ey, 265);
    EXPECT_EQ(m.getBaseCell(1, "B2").ey, 215);
    drag(215, 100); // far above the row's top (150)
    // Row 2 starts at 150, and the line halts 10 pixels below that, however far the mouse goes.
    EXPECT_EQ(Cell("A2").ey, 160);
    EXPECT_EQ(Cell("B3").sy, 160);
}

// A drag selects cells to the right of the pressed one, in the order in which they stand in the
// row.
TEST_F(DesignerTest, SelectionRunsAlongTheRow)
{
    Set("LastModule", "none.tsr");
    Start();
    DrawTable(3, 4, {100, 100}, {500, 250});
    PageView* img = Page(1);
    QTest::mouseMove(img, Center("B2"));
    QTest::mousePress(img, Qt::LeftButton, {}, Center("B2"));
    // The mouse passes over each cell on its way, so that the page sees C2 before D2.
    QTest::mouseMove(img, Center("C2"));
    QTest::mouseMove(img, Center("D2"));
    QTest::mouseRelease(img, Qt::LeftButton, {}, Center("D2"));
    QStringList keys;
    for (int i = 0; i < m.selectedCells.size(); ++i)
        keys << m.selectedCells.name(i);
    EXPECT_EQ(keys, (QStringList{"cel_1_B2", "cel_1_C2", "cel_1_D2"}));
    // Dragging to the left selects nothing but the pressed cell.
    QTest::mouseMove(img, Center("B2"));
    QTest::mousePress(img, Qt::LeftButton, {}, Center("B2"));
    QTest::mouseMove(img, Center("A2"));
    QTest::mouseRelease(img, Qt::LeftButton, {}, Center("A2"));
    // The new press also drops the earlier selection of three cells.
    EXPECT_EQ(m.selectedCells.size(), 1);
}

// A caption is stored as one field of a record separated by "(|)", so text with that mark has to
// be changed before it is stored.
TEST_F(DesignerTest, CaptionsTypedIntoCells)
{
    Set("LastModule", "none.tsr");
    Start();
    DrawTable(2, 2, {100, 100}, {400, 200});
    prompt_.ClearShown();
    // Stored as typed, the caption would split into "A" and "B" and push the later fields one
    // place on. The mark is reduced to "|" and the operator is told.
    TypeInto("A1", "A(|)B");
    ASSERT_EQ(prompt_.Shown().size(), 1u);
    EXPECT_EQ(prompt_.Shown()[0].text, "标题中不能含有\"(|)\"的字符 。");
    EXPECT_EQ(splitStr(m.lbs_list.valueOf("lb_1_A1")).value(1), "A|B");
    EXPECT_EQ(Text(w->control("lb_1_A1")), "A|B");
    EXPECT_EQ(Cell("A1").lb_name, "lb_1_A1");
    // The record keeps its 11 fields; an unchanged mark would have made 12.
    EXPECT_EQ(splitStr(m.lbs_list.valueOf("lb_1_A1")).size(), 11);
    // Typing nothing deletes the caption: record and label go, and the cell's label name returns
    // to "nil".
    TypeInto("A1", "");
    EXPECT_FALSE(m.lbs_list.contains("lb_1_A1"));
    EXPECT_FALSE(w->control("lb_1_A1"));
    EXPECT_EQ(Cell("A1").lb_name, "nil");
}

// Two cells that touch share one line, so hiding it sets a flag on both sides.
TEST_F(DesignerTest, BorderFlagOfAMiddleCell)
{
    Set("LastModule", "none.tsr");
    Start();
    DrawTable(3, 2, {100, 100}, {300, 250});
    Click(Center("A2"));
    Trigger("Btn_decbottom");
    EXPECT_EQ(Cell("A2").NSBottom, 1);
    // The line under A2 is the line above A3; if one of the flags stayed 0, that cell would still
    // draw the line.
    EXPECT_EQ(Cell("A3").NSTop, 1);
    EXPECT_EQ(Cell("B2").NSBottom, 0);
    Click(Center("A3")); // on the table's edge: its own flag only
    Trigger("Btn_decbottom");
    EXPECT_EQ(Cell("A3").NSBottom, 1);
    // The designer leaves the hidden line out.
    QImage img(Page(1)->size(), QImage::Format_RGB32);
    Page(1)->render(&img);
    // Column A runs from 100 to 200 and B from 200 to 300, with the bottom of row 2 at 200. The
    // first point lies on the hidden line under A2, the second on the line still drawn under B2.
    EXPECT_EQ(QColor(img.pixel(150, 200)), QColor(Qt::white));
    EXPECT_EQ(QColor(img.pixel(250, 200)), QColor(Qt::black));
}

// Putting a chart in a second cell moves the report's chart there instead of adding another.
TEST_F(DesignerTest, OneChartPerReport)
{
    Set("LastModule", "none.tsr");
    Start();
    DrawTable(3, 2, {100, 100}, {400, 400});
    auto chartIn = [&](const char* cid) {
        QTest::mouseMove(Page(1), Center(cid));
        QTest::mousePress(Page(1), Qt::RightButton, {}, Center(cid));
        QTest::mouseRelease(Page(1), Qt::RightButton, {}, Center(cid));
        EXPECT_TRUE(w->cellMenu()->isVisible());
        // The popup menu is closed by hand, and its entry is then triggered directly by name.
        w->cellMenu()->hide();
        Trigger("NChart");
    };
    chartIn("A1");
    chartIn("B3");
    ASSERT_EQ(m.chartslist.size(), 1);
    // Both the key and the first field of the record carry the new cell, and the rest is the
    // default chart setting.
    EXPECT_EQ(m.chartslist.name(0), "Cht_1_B3");
    EXPECT_EQ(m.chartslist.value(0), "Cht_1_B3(|)" + kDefaultChartTail);
    EXPECT_FALSE(w->control("cht_1_a1"));
    EXPECT_TRUE(w->control("cht_1_b3"));
}

// The chart dialog tests its input before it stores anything, so a refused OK leaves the chart
// record and the settings file alike untouched.
TEST_F(DesignerTest, ChartDialogChecksEveryNumberFirst)
{
    Set("LastModule", "none.tsr");
    Start();
    DrawTable(1, 1, {100, 100}, {400, 400});
    // The chart is placed without the menu, and its name is set as the current one, which the
    // dialog edits.
    m.CurParaValue.cur_chartname = PutChart(m, w->placer(), Cell("A1"));
    const QString before = m.chartslist.value(0);
    // The default "none" tells a missing setting from a stored one, so that a value written by
    // mistake shows up in either case.
    const QString ratioBefore = plat::IniFile(Path("Bin/setup.ini")).readString("report", "XTitle", "none");
    // One bad value for each case: no number, a maximum below the minimum, a zero ratio and a
    // number with two points.
    const struct {
        const char* edit;
        const char* text;
        const char* message;
    } cases[] = {
        {"Et_maxX", "abc", "X轴坐标最大值只能为数字，请重新输入"},
        {"Et_maxY", "-5", "Y轴坐标最大值必须大于最小值，请重新输入"},
        {"Et_Yscale", "0", "图表Y轴标尺比率只能为大于 0 的数字，请确认！"},
        {"Et_XTitle", "1.2.3", "图表X轴标题比率只能为大于 0 的数字，请确认！"},
    };
    for (const auto& c : cases) {
        prompt_.ClearShown();
        // Capturing c by reference is sound because the dialog opens and closes within the trigger
        // of the same round.
        modals.On("Frm_setchart", [&](QWidget* d) {
            Child<QComboBox>(d, "CB_x")->setCurrentText("时间");
            Child<QComboBox>(d, "CB_y")->setCurrentText("力值");
            Child<QLineEdit>(d, c.edit)->setText(c.text);
            QTest::mouseClick(Child<QPushButton>(d, "Btn_ok"), Qt::LeftButton);
            // A refused OK leaves the dialog open, so the exit button has to close it before the
            // trigger can return.
            QTest::mouseClick(Child<QPushButton>(d, "Btn_exit"), Qt::LeftButton);
        });
        Trigger("N8");
        EXPECT_TRUE(prompt_.ShownTexts().contains(QString::fromUtf8(c.message)))
            << c.edit << prompt_.ShownTexts().join('\n').toStdString();
        EXPECT_EQ(m.chartslist.value(0), before);
    }
    EXPECT_EQ(plat::IniFile(Path("Bin/setup.ini")).readString("report", "XTitle", "none"), ratioBefore);
    modals.On("Frm_setchart", [](QWidget* d) {
        Child<QComboBox>(d, "CB_x")->setCurrentText("位移");
        Child<QComboBox>(d, "CB_y")->setCurrentText("力值");
        Child<QLineEdit>(d, "Et_maxY")->setText("80");
        Child<QLineEdit>(d, "Et_XTitle")->setText("0.8");
        QTest::mouseClick(Child<QPushButton>(d, "Btn_ok"), Qt::LeftButton);
    });
    Trigger("N8");
    const QStringList f = splitStr(m.chartslist.value(0));
    // In the record, field 2 is the Y quantity, field 3 its maximum and field 7 the X quantity.
    EXPECT_EQ(f.value(2), "力值");
    EXPECT_EQ(f.value(3), "80");
    EXPECT_EQ(f.value(7), "位移");
    // The title ratio is kept in the settings file and not in the chart record.
    EXPECT_DOUBLE_EQ(plat::IniFile(Path("Bin/setup.ini")).readFloat("report", "XTitle", 0), 0.8);
}

// Header settings made while three pages exist have to reach all three, and the dialog has to show
// them again when it is reopened.
TEST_F(DesignerTest, HeadersOnEveryPageAndTheLogo)
{
    Set("LastModule", "none.tsr");
    Start();
    Trigger("Btn_addpage");
    Trigger("Btn_addpage");
    const QString logo = Path("logo.bmp");
    QImage(40, 20, QImage::Format_RGB32).save(logo, "BMP");
    // The logo button asks the file hook, which gives back nextFile, so it has to be set before
    // the dialog opens.
    nextFile = logo;
    modals.On("Frm_setpage", [](QWidget* d) {
        Child<QLineEdit>(d, "Et_fstcap")->setText("主标题");
        QTest::mouseClick(Child<QPushButton>(d, "Btn_logo"), Qt::LeftButton); // the chooser answers
        Child<QCheckBox>(d, "CK_page")->setChecked(true);
        Child<QComboBox>(d, "CB_page")->setCurrentIndex(1);
        Child<QCheckBox>(d, "CB_CtColor")->setChecked(true);
        QTest::mouseClick(Child<QPushButton>(d, "Btn_ok"), Qt::LeftButton);
    });
    Trigger("Btn_page");
    EXPECT_EQ(Text(w->control("rr_m_2")), "第 2 页 共 3 页");
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(m.picturelist.valueOf(QStringLiteral("lg_%1").arg(n)), "99(|)30(|)178(|)84(|)" + logo);
    // The colour choice belongs to the settings file and is stored there as 1.
    EXPECT_EQ(plat::IniFile(Path("Bin/setup.ini")).readInteger("report", "CtColor", 0), 1);
    // The dialog opens with what is set; clearing the main title removes it everywhere.
    modals.On("Frm_setpage", [](QWidget* d) {
        EXPECT_EQ(Child<QLineEdit>(d, "Et_fstcap")->text(), "主标题");
        EXPECT_TRUE(Child<QCheckBox>(d, "CK_page")->isChecked());
        EXPECT_EQ(Child<QComboBox>(d, "CB_page")->currentIndex(), 1);
        Child<QLineEdit>(d, "Et_fstcap")->clear();
        QTest::mouseClick(Child<QPushButton>(d, "Btn_ok"), Qt::LeftButton);
    });
    Trigger("Btn_page");
    EXPECT_FALSE(w->control("hd_m_1"));
    // Clearing the title takes its records off the last page too, while the page numbers, set
    // separately, stay.
    EXPECT_FALSE(m.headlist.contains("hd_m_3"));
    EXPECT_TRUE(m.headlist.contains("rr_m_3"));
}

// A logo file that exists but holds no picture is reported once, however many pages show it and
// however often they are painted.
TEST_F(DesignerTest, UnreadableLogoIsAbsentWithOneMessage)
{
    Set("LastModule", "none.tsr");
    Start();
    Trigger("Btn_addpage");
    QFile bad(Path("bad.bmp"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    prompt_.ClearShown();
    modals.On("Frm_setpage", [this](QWidget* d) {
        Child<QLineEdit>(d, "Et_logo")->setText(Path("bad.bmp"));
        QTest::mouseClick(Child<QPushButton>(d, "Btn_ok"), Qt::LeftButton);
    });
    Trigger("Btn_page");
    // Three rounds over two pages give six paints; a message raised from painting would come again
    // with each.
    for (int i = 0; i < 3; ++i) {
        Page(1)->repaint();
        Page(2)->repaint();
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(prompt_.Shown().size(), 1u);
    EXPECT_TRUE(prompt_.Shown()[0].text.contains("bad.bmp"));
    DrawTable(1, 1, {100, 100}, {200, 200}); // the page stays usable
    EXPECT_EQ(m.gridslist.size(), 1);
}

// A cell holds either a caption or a data field: a drop on a caption is refused, a drop on a cell
// with a field replaces it.
TEST_F(DesignerTest, DropOnACaptionCellIsRefused)
{
    Set("LastModule", "none.tsr");
    Start();
    DrawTable(2, 2, {100, 100}, {400, 200});
    TypeInto("A1", "序号");
    prompt_.ClearShown();
    // DropField requires the page to accept the drag as it enters, so the refusal comes with the
    // drop itself and brings the message.
    DropField("试件序号", Center("A1"));
    ASSERT_EQ(prompt_.Shown().size(), 1u);
    EXPECT_EQ(prompt_.Shown()[0].text, kCaptionCellRefused.trimmed());
    EXPECT_TRUE(m.lb_datas.empty());
    // A node with children is no field: it cannot be dragged.
    QTreeWidget* tree = w->fieldTree();
    const auto group = tree->findItems("组参数", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(group.isEmpty());
    EXPECT_EQ(tree->model()->mimeData({tree->indexFromItem(group.first())}), nullptr);
    DropField("试件序号", Center("B1"));
    DropField("当前日期", Center("B1")); // a second drop replaces the first
    // One record for the cell, not two, and it belongs to the second drop.
    ASSERT_EQ(m.lb_datas.size(), 1);
    // A field is stored and shown with "@" in front of its name.
    EXPECT_EQ(splitStr(m.lb_datas.valueOf("LD_1_B1")).value(1), "@当前日期");
    EXPECT_EQ(Text(w->control("ld_1_b1")), "@当前日期");
}

// Printing first fills the report from the test data; when that fails, the print hook must not be
// reached.
TEST_F(DesignerTest, PrintFillsFirstAndSaysWhenTheFillFails)
{
    Set("LastModule", "none.tsr");
    Start();
    DrawTable(2, 2, {100, 100}, {400, 200});
    DropField("当前日期", Center("A1"));
    // The test type's databases are gone: the fill fails and nothing is printed.
    Set("ExpPathName", "不存在的试验");
    // The old window is destroyed before the new one is built, and the new one then starts under
    // the changed test type.
    w.reset();
    Start();
    DrawTable(2, 2, {100, 100}, {400, 200});
    prompt_.ClearShown();
    Trigger("Btn_print");
    EXPECT_TRUE(printed.isEmpty());
    ASSERT_FALSE(prompt_.Shown().empty());
    // The last message is checked, since reading the data may have told something of its own
    // before.
    EXPECT_EQ(prompt_.Shown().back().text, "未读取到试验数据，请检查模板文件和数据库文件是否正确 ！");
    EXPECT_EQ(w->statusCode(), 3);
}

// The two old dialogs have hidden actions that still work when triggered, and each shows the same
// fixed text.
TEST_F(DesignerTest, LegacyDialogsOnlySayTheSourceIsNotHere)
{
    Set("LastModule", "none.tsr");
    Start();
    for (const char* name : {"Btn_query", "Btn_data"}) {
        QString shown;
        // Comparing with a QString compares the text; two plain char pointers would be compared by
        // address.
        modals.On(name == QStringLiteral("Btn_query") ? "Frm_query" : "Frm_setdata", [&](QWidget* d) {
            shown = d->findChild<QLabel*>()->text();
            QTest::mouseClick(Child<QPushButton>(d, "Btn_exit"), Qt::LeftButton);
        });
        EXPECT_FALSE(w->findChild<QAction*>(name)->isVisible());
        Trigger(name);
        EXPECT_EQ(shown, kLegacySourceText);
    }
}

// Goes the whole way from an empty design over captions and a field to a saved template and a
// filled print.
TEST_F(DesignerTest, ScriptedEditSavedAndPrinted)
{
    // The group Kalmora hands over for design: two specimens.
    const QString type = QStringLiteral("钢筋原材试验");
    const QString group = Path("Experiments/" + type + "/ExpData/G1.mdb");
    // The group gets its own database as a copy of the type's empty result file, and its row is
    // then added there.
    ASSERT_TRUE(QFile::copy(Path("Experiments/" + type + "/ExpParam/ExpResult.mdb"), group));
    RunSql(group, "insert into SeriesInfo(seriesID, seriesName) values(?, ?)", {"G1", "G-001"});
    for (int i = 1; i <= 2; ++i)
        RunSql(Path("Experiments/" + type + "/ExpParam/ExpsList.mdb"),
               "insert into sampleInfo(SeriesID, SampleID, SampleNo, SaveTotal, DelTotal, status) values(?, ?, ?, 1, 0, 2)",
               {"G1", QStringLiteral("S%1").arg(i), i});
    // The group has to be named before Start.
    Set("SeriesID", "G1");
    Set("LastModule", "none.tsr");
    Start();
    DrawTable(2, 3, {100, 100}, {405, 251});
    TypeInto("A1", "序号");
    TypeInto("B1", "试件");
    TypeInto("C1", "备注");
    DropField("试件序号", Center("B2"));
    nextFile = Template("scripted");
    Trigger("Btn_save");
    const QStringList plain = Plain(Template("scripted.tsr"));
    const auto lists = ByList(plain);
    // List 03 holds the captions. The pattern ends with the opening bracket of the separator, so a
    // longer caption would not match.
    EXPECT_TRUE(lists.value("03").filter(QRegularExpression("^lb_1_A1=lb_1_A1\\(\\|\\)序号\\(")).size() == 1)
        << plain.join('\n').toStdString();
    // List 09 holds the data fields, and the one drop must have made exactly one line.
    const QStringList ld = lists.value("09");
    ASSERT_EQ(ld.size(), 1);
    EXPECT_TRUE(ld[0].startsWith("LD_1_B2=LD_1_B2(|)@试件序号(|)")) << ld[0].toStdString();
    Trigger("Btn_print");
    ASSERT_EQ(printed.size(), 1) << prompt_.ShownTexts().join('\n').toStdString();
    // The fill puts specimen 1 into the cell of the drop itself. The second is looked for by its
    // value alone, because the name of its label is not laid down here.
    EXPECT_TRUE(printed[0].contains("LD_1_B2=1") && printed[0].contains("=2")) << printed[0].toStdString();
    // The page as the designer shows it, kept for review.
    const QString artefacts = QStringLiteral(XOV_BINARY_DIR) + "/test-artefacts";
    // mkpath() also succeeds when the folder is already there, so repeated runs replace the
    // picture.
    QDir().mkpath(artefacts);
    EXPECT_TRUE(w->content()->grab().save(artefacts + "/designer_scripted_page.png"));
}

// A new column takes its rows from its neighbour, and one menu entry removes whichever label a
// cell holds, caption or field.
TEST_F(DesignerTest, ColumnAddedAndCaptionDeletedFromTheCellMenu)
{
    Set("LastModule", "none.tsr");
    Start();
    DrawTable(3, 2, {100, 100}, {300, 250});
    Click(Center("B2"));
    Trigger("Btn_addcol");
    EXPECT_EQ(m.getGrid(1).tcol, 3);
    // makeCid takes the column first, so (3, r) is C and (2, r) is B. B ends at 300 and is 100
    // wide, so C runs from 300 to 400 at the same height.
    for (int r = 1; r <= 3; ++r) {
        const Fcell c = Cell(makeCid(3, r)), b = Cell(makeCid(2, r));
        EXPECT_EQ(c.sx, 300);
        EXPECT_EQ(c.ex, 400);
        EXPECT_EQ(c.sy, b.sy);
        EXPECT_EQ(c.ey, b.ey);
        EXPECT_EQ(c.pagename, "pg_1");
    }
    TypeInto("C1", "new");
    DropField("当前日期", Center("C2"));
    // C1 holds a caption and C2 a data field; the right click makes each the current cell before
    // the entry is triggered.
    for (const char* cid : {"C1", "C2"}) {
        QTest::mouseMove(Page(1), Center(cid));
        QTest::mousePress(Page(1), Qt::RightButton, {}, Center(cid));
        QTest::mouseRelease(Page(1), Qt::RightButton, {}, Center(cid));
        w->cellMenu()->hide();
        Trigger("N11");
    }
    EXPECT_EQ(Cell("C1").lb_name, "nil");
    EXPECT_TRUE(m.lbs_list.empty());
    EXPECT_TRUE(m.lb_datas.empty());
    EXPECT_FALSE(w->control("lb_1_C1"));
    EXPECT_FALSE(w->control("LD_1_C2"));
    // A right click beside the tables opens the page menu.
    QTest::mousePress(Page(1), Qt::RightButton, {}, QPoint(600, 700));
    QTest::mouseRelease(Page(1), Qt::RightButton, {}, QPoint(600, 700));
    EXPECT_TRUE(w->pageMenu()->isVisible());
    w->pageMenu()->hide();
}

// A style set on one header label goes to the same kind of label on the other pages and leaves the
// second title alone.
TEST_F(DesignerTest, HeadLabelStyleAppliesToItsKindOnEveryPage)
{
    Set("LastModule", "none.tsr");
    Start();
    Trigger("Btn_addpage");
    modals.On("Frm_setpage", [](QWidget* d) {
        Child<QLineEdit>(d, "Et_fstcap")->setText("报告");
        Child<QLineEdit>(d, "Et_scdcap")->setText("副");
        QTest::mouseClick(Child<QPushButton>(d, "Btn_ok"), Qt::LeftButton);
    });
    Trigger("Btn_page");
    QWidget* head = w->control("hd_m_1");
    ASSERT_TRUE(head);
    // The click on the label makes it the target; without it the style button would have no header
    // to work on.
    QTest::mouseClick(head, Qt::LeftButton);
    Trigger("Btn_left");
    for (const char* key : {"hd_m_1", "hd_m_2"}) {
        EXPECT_EQ(splitStr(m.headlist.valueOf(key)).value(9), "1") << key;
        // Labels are placed on the content around the pages, so their position includes the 55
        // pixels in front of the page, then the left margin and 10 more. With a margin of 94 that
        // is 159.
        EXPECT_EQ(w->control(key)->x(), 55 + m.pagesize.left + 10);
    }
    EXPECT_EQ(splitStr(m.headlist.valueOf("hd_s_2")).value(9), "3"); // the other kind stays
    // Measured from its own page, the title stands at the same height on both pages.
    EXPECT_EQ(w->control("hd_m_2")->y() - Page(2)->y(), w->control("hd_m_1")->y() - Page(1)->y());
}

// Starts the real program without arguments and checks that it stays open instead of ending early.
TEST_F(DesignerTest, ReportProgramStartsTheDesignerInDesignMode)
{
    QProcess p;
    // The present environment is the base, so that the program still finds what it needs, and the
    // home and platform are set on top.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KALMORA_HOME", Root());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(XOV_HOME_DIR) + "/Bin/xovreport", {});
    ASSERT_TRUE(p.waitForStarted());
    // The design mode stays open until the operator closes it.
    EXPECT_FALSE(p.waitForFinished(1500));
    p.kill();
    // Waiting after kill() lets the process end before the QProcess object is destroyed.
    p.waitForFinished();
}

// Merging widens the first cell over the run and removes the others; splitting brings them back at
// their old widths.
TEST_F(DesignerTest, SelectedRunMergedAndSplitAgain)
{
    Set("LastModule", "none.tsr");
    Start();
    DrawTable(2, 3, {100, 100}, {400, 200});
    TypeInto("A1", "merged");
    PageView* img = Page(1);
    QTest::mouseMove(img, Center("A1"));
    QTest::mousePress(img, Qt::LeftButton, {}, Center("A1"));
    QTest::mouseMove(img, Center("B1"));
    QTest::mouseMove(img, Center("C1"));
    QTest::mouseRelease(img, Qt::LeftButton, {}, Center("C1"));
    ASSERT_EQ(m.selectedCells.size(), 3);
    Trigger("Btn_ass");
    // Three columns of 100 from 100 on: A1 now reaches 400, and after the split it ends at 200
    // again.
    EXPECT_EQ(Cell("A1").ex, 400);
    EXPECT_EQ(Cell("B1").gid, -1);
    // The caption of the first cell lives through the merge.
    EXPECT_TRUE(w->control("lb_1_A1"));
    Click(Center("A1"));
    Trigger("Btn_splite");
    EXPECT_EQ(Cell("A1").ex, 200);
    EXPECT_EQ(Cell("C1").gid, 1);
}

// The same press and drag resizes a column on an inner line but moves the whole table on its top
// edge.
TEST_F(DesignerTest, ColumnLineAndWholeTableDragged)
{
    Set("LastModule", "none.tsr");
    Start();
    DrawTable(2, 2, {100, 100}, {300, 200}); // columns of 100
    PageView* img = Page(1);
    auto drag = [&](QPoint from, QPoint to, Qt::CursorShape shape) {
        QTest::mouseMove(img, from);
        ASSERT_EQ(img->cursor().shape(), shape);
        QTest::mousePress(img, Qt::LeftButton, {}, from);
        QTest::mouseMove(img, to);
        QTest::mouseRelease(img, Qt::LeftButton, {}, to);
        QCoreApplication::processEvents();
    };
    // Pressed 2 pixels left of the line at 200 and moved by 20, the line ends at 220. Column B
    // keeps its width, so the table's right edge goes from 300 to 320.
    drag({198, 170}, {218, 170}, Qt::SizeHorCursor); // the line between A and B
    EXPECT_EQ(Cell("A1").ex, 220);
    EXPECT_EQ(Cell("B2").sx, 220);
    EXPECT_EQ(m.getGrid(1).ex, 320);
    TypeInto("A2", "x");
    drag({150, 102}, {150, 142}, Qt::SizeVerCursor); // the table's own top edge: the whole table
    // The move is 40 pixels down, so the top goes from 100 to 140 and row 2 from 150 to 190.
    EXPECT_EQ(m.getGrid(1).sy, 140);
    EXPECT_EQ(Cell("A2").sy, 190);
    EXPECT_EQ(m.getBaseCell(1, "A2").sy, 190);
    // The label stands 5 pixels below the top of its cell, 190 + 5, counted from the top of the
    // page.
    EXPECT_EQ(w->control("lb_1_A2")->y(), Page(1)->y() + 195); // the caption went along
}

// A click within the edited cell leaves the editor open, and a click on another cell stores the
// text as Return does.
TEST_F(DesignerTest, EditorKeptOnItsCellAndCommittedByAClickElsewhere)
{
    Set("LastModule", "none.tsr");
    Start();
    DrawTable(1, 2, {100, 100}, {300, 150});
    QTest::mouseDClick(Page(1), Qt::LeftButton, {}, Center("A1"));
    QTest::mouseRelease(Page(1), Qt::LeftButton, {}, Center("A1"));
    ASSERT_TRUE(w->editor()->isVisible());
    QTest::keyClicks(w->editor(), "kept");
    Click(Center("A1"));
    EXPECT_TRUE(w->editor()->isVisible());
    Click(Center("B1"));
    EXPECT_FALSE(w->editor()->isVisible());
    EXPECT_EQ(splitStr(m.lbs_list.valueOf("lb_1_A1")).value(1), "kept");
    // With the editor open, a new template asks to save first; Cancel only closes it.
    QTest::mouseDClick(Page(1), Qt::LeftButton, {}, Center("B1"));
    QTest::mouseRelease(Page(1), Qt::LeftButton, {}, Center("B1"));
    // The prompt list is emptied and the answer laid ready before the trigger, as the question
    // comes up during it.
    prompt_.ClearShown();
    prompt_.AnswerBox(7);
    Trigger("Btn_new");
    ASSERT_EQ(prompt_.Shown().size(), 1u);
    EXPECT_EQ(prompt_.Shown()[0].text, "当前报表格式是否保存？");
    EXPECT_FALSE(w->editor()->isVisible());
    // The design is emptied after this answer, and the labels go with the records.
    EXPECT_TRUE(m.cellslist.empty());
    EXPECT_FALSE(w->control("lb_1_A1"));
}

// Sends six bad page settings through one open dialog, each refused with its own message, before a
// seventh is accepted.
TEST_F(DesignerTest, PageSizeDialog)
{
    Set("LastModule", "none.tsr");
    Start();
    DrawTable(2, 2, {100, 100}, {300, 200}); // reaching 300 design pixels across: 79.4 mm
    Trigger("Btn_addpage");
    m.headlist.put("hd_m_1", "hd_m_1(|)检测报告(|)宋体(|)16(|)0(|)0(|)1(|)0(|)0(|)1(|)2(|)0"); // left
    QString focused, focusedTop, focusedAcross;
    // A refused OK keeps the dialog open, so one answer runs through all cases and puts the
    // earlier fields right before it spoils the next.
    modals.On("Frm_rptsheetset", [&](QWidget* d) {
        Child<QLineEdit>(d, "Et_hg")->clear();
        QTest::mouseClick(Child<QPushButton>(d, "Btn_ok"), Qt::LeftButton);
        // A page no printer or PDF takes (200 inches a side at most).
        Child<QLineEdit>(d, "Et_hg")->setText("100000");
        QTest::mouseClick(Child<QPushButton>(d, "Btn_ok"), Qt::LeftButton);
        // Margins that leave nothing between them, then a page narrower than the table.
        Child<QLineEdit>(d, "Et_hg")->setText("297");
        Child<QLineEdit>(d, "Et_top")->setText("150");
        Child<QLineEdit>(d, "Et_btm")->setText("150");
        // Margins of 150 + 150 = 300 mm are more than the height of 297, so no printable area is
        // left.
        QTest::mouseClick(Child<QPushButton>(d, "Btn_ok"), Qt::LeftButton);
        focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        Child<QLineEdit>(d, "Et_top")->setText("25");
        Child<QLineEdit>(d, "Et_btm")->setText("25");
        Child<QLineEdit>(d, "Et_wd")->setText("79");
        // 79 mm is 298 pixels and the table reaches 300, which is why the message asks for 80.
        QTest::mouseClick(Child<QPushButton>(d, "Btn_ok"), Qt::LeftButton);
        // A top margin of 80 mm whose title, left in its middle, stands across the table at
        // 100 to 200 design pixels; margins of 105 + 105 mm leaving 1 pixel across.
        Child<QLineEdit>(d, "Et_wd")->setText("210");
        Child<QLineEdit>(d, "Et_top")->setText("80");
        // 80 mm is 302 pixels, and a title in the middle of that margin stands near 151, inside
        // the table's 100 to 200.
        QTest::mouseClick(Child<QPushButton>(d, "Btn_ok"), Qt::LeftButton);
        focusedTop = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        Child<QLineEdit>(d, "Et_top")->setText("25");
        Child<QLineEdit>(d, "Et_left")->setText("105");
        Child<QLineEdit>(d, "Et_right")->setText("105");
        // 105 mm is 396 pixels, so 793 - 2 × 396 leaves 1 pixel, which the message rounds down to
        // a width of 0.
        QTest::mouseClick(Child<QPushButton>(d, "Btn_ok"), Qt::LeftButton);
        focusedAcross = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        Child<QLineEdit>(d, "Et_left")->setText("25");
        Child<QLineEdit>(d, "Et_right")->setText("25");
        Child<QLineEdit>(d, "Et_hg")->setText("210");
        Child<QLineEdit>(d, "Et_wd")->setText("297");
        QTest::mouseClick(Child<QPushButton>(d, "Btn_ok"), Qt::LeftButton);
    });
    prompt_.ClearShown();
    Trigger("Btn_setpage");
    ASSERT_FALSE(prompt_.Shown().empty());
    ASSERT_EQ(prompt_.Shown().size(), 6u) << prompt_.ShownTexts().join(QChar(10)).toStdString();
    EXPECT_EQ(prompt_.Shown()[0].text, "页面高度不能为空，请确认 。");
    EXPECT_EQ(prompt_.Shown()[1].text, "页面高度超出打印范围（最大 5080 毫米），请确认 。");
    EXPECT_EQ(prompt_.Shown()[2].text, "页面可打印区域为空：页面宽 210、高 297 毫米，边距左 25、上 150、右 25、下 150 毫米，"
                                       "页面减去边距后不剩任何区域，请确认 。");
    // The focus goes to a field to be put right, read while the dialog is still open.
    EXPECT_EQ(focused, "Et_hg");
    EXPECT_EQ(prompt_.Shown()[3].text, "页面（宽 79、高 297 毫米）容不下模板放在其上的表格（需要宽 80、高 297 毫米），请确认 。");
    EXPECT_TRUE(prompt_.Shown()[4].text.startsWith("页眉“检测报告”压在表格上（上边距 80 毫米")) << prompt_.Shown()[4].text.toStdString();
    EXPECT_EQ(focusedTop, "Et_top");
    EXPECT_TRUE(prompt_.Shown()[5].text.startsWith("页眉“检测报告”放不进上边距（页边距之间宽 0、高 25 毫米"))
        << prompt_.Shown()[5].text.toStdString();
    EXPECT_EQ(focusedAcross, "Et_left");
    // Width, height and margins are stored in pixels with the fraction cut off: 297 mm gives 1122,
    // 210 mm gives 793 and 25 mm gives 94.
    EXPECT_EQ(m.pagesizelist.valueOf("pg_1"), "1122(|)793(|)94(|)94(|)94(|)94");
    EXPECT_EQ(m.pagesizelist.valueOf("pg_2"), "793(|)1122(|)94(|)94(|)94(|)94"); // kept
    // Page 2 keeps its own stored record, yet its widget is shown at the newly set size.
    EXPECT_EQ(Page(2)->size(), QSize(1122, 793));
    // The first page starts at 55; with its height of 793 and another gap of 55 the second one
    // starts at 903.
    EXPECT_EQ(Page(2)->y(), 903);
}

// With PrintType 1 the tree offers the calibration fields, and the type has to be set before the
// window starts.
TEST_F(DesignerTest, CalibrationFieldTree)
{
    Set("PrintType", "1");
    Set("LastModule", "none.tsr");
    Start();
    QStringList leaves;
    // The iterator visits group nodes too; those have children and are passed over, so the list
    // holds the fields in the order shown.
    for (QTreeWidgetItemIterator it(w->fieldTree()); *it; ++it)
        if ((*it)->childCount() == 0)
            leaves << (*it)->text(0);
    EXPECT_EQ(leaves, (QStringList{"标定点序号", "标定值", "实测值", "AD值", "误差", "当前日期", "当前时间"}));
    // One binding for each of the seven fields listed above.
    EXPECT_EQ(m.bindinglist.size(), 7);
}

// Two cells refer to one picture whose file is missing; it is reported once and not once for each
// cell.
TEST_F(DesignerTest, UnreadableCellPictureIsAbsentWithOneMessage)
{
    ReportModel t;
    t.setpagegrid("pg_1", 210, 297, 25, 25, 25, 25);
    CreateGrid(t, "pg_1", 100, 100, 300, 200, 1, 2);
    for (const char* cid : {"A1", "B1"}) {
        Fcell c = t.getCell(1, cid);
        c.picture = "p1";
        // c is a copy of the cell, so the change has to be written back.
        t.putCell(c, 1);
    }
    t.picturelist.put("p1", "p1(|)0(|)0(|)0(|)0(|)" + Path("missing.bmp"));
    writeTemplate(t, Template("pic.tsr"));
    Set("LastModule", "pic.tsr");
    // Emptied before the start, because the template and its picture are loaded during it.
    prompt_.ClearShown();
    Start();
    QCoreApplication::processEvents();
    EXPECT_EQ(prompt_.Shown().size(), 1u) << prompt_.ShownTexts().join('\n').toStdString();
    // A missing picture does not count as a failed start, and the rest of the design stays usable.
    EXPECT_EQ(w->statusCode(), 0);
    EXPECT_FALSE(w->control("pic_1_A1_pg_1"));
    DrawTable(1, 1, {100, 300}, {200, 400});
    EXPECT_EQ(m.gridslist.size(), 2);
}

// Rows below the deleted one move up and take its number, and their captions are renamed along
// with them.
TEST_F(DesignerTest, RowDeletedFromTheCellMenu)
{
    Set("LastModule", "none.tsr");
    Start();
    DrawTable(3, 2, {100, 100}, {300, 250});
    TypeInto("B3", "last");
    QTest::mouseMove(Page(1), Center("A2"));
    QTest::mousePress(Page(1), Qt::RightButton, {}, Center("A2"));
    QTest::mouseRelease(Page(1), Qt::RightButton, {}, Center("A2"));
    w->cellMenu()->hide();
    Trigger("N_delraw");
    EXPECT_EQ(m.getGrid(1).traw, 2);
    // Three rows of 50 ended at 250; with one gone the table ends at 200, and the former row 3
    // starts at 150.
    EXPECT_EQ(m.getGrid(1).ey, 200);
    EXPECT_EQ(Cell("A3").gid, -1);
    EXPECT_EQ(Cell("B2").sy, 150);
    EXPECT_EQ(Cell("B2").lb_name, "lb_1_B2");
    // The text typed into B3 now belongs to B2, under the new key.
    EXPECT_EQ(Text(w->control("lb_1_b2")), "last");
    // The selection must be empty, as it could otherwise still name cells of the deleted row.
    EXPECT_TRUE(m.selectedCells.empty());
}

// The designer has to open its last template without a folder, a test type or a group set, and
// without any message.
TEST_F(DesignerTest, StartedOnItsOwnOnANewInstallationItOpensItsTemplate)
{
    // Before the main program has ever run: no installation folder, no test type.
    for (const char* key : {"ExpPath", "ExpPathName", "SeriesID"})
        Set(key, "");
    // LastModule is left as the starter home has it, unlike in the tests that begin with an empty
    // design.
    prompt_.ClearShown();
    Start();
    EXPECT_TRUE(prompt_.Shown().empty()) << prompt_.ShownTexts().join('\n').toStdString();
    EXPECT_EQ(w->statusCode(), 0);
    EXPECT_EQ(w->statusText(3).trimmed(), "当前模板：   标准格式报表.tsr");
    // Cells in the model and a caption control together show that the template was both read and
    // drawn.
    EXPECT_FALSE(m.cellslist.empty());
    EXPECT_NE(w->control("lb_1_A1"), nullptr);
    // The fixed fields are offered; the type's own fields wait for a type.
    QStringList leaves;
    for (QTreeWidgetItemIterator it(w->fieldTree()); *it; ++it)
        if ((*it)->childCount() == 0)
            leaves << (*it)->text(0);
    EXPECT_TRUE(leaves.contains("试验组号"));
    EXPECT_TRUE(leaves.contains("试件序号"));
}
