// xovreport on a fixture installation, started as Kalmora starts it with ShowType 2,
// written straight to a PDF file; the files checked with the poppler tools.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "main/core/type_databases.h"
#include "platform/db.h"
#include "report/database.h"
#include "report/model.h"
#include "report/template_file.h"
#include "report_home.h"

using namespace rpt;

namespace {

QString Program()
{
    return QStringLiteral(XOV_HOME_DIR "/Bin/xovreport");
}

bool HaveTools()
{
    for (const char* t : {"pdfinfo", "pdftotext", "pdftoppm"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(t)).isEmpty())
            return false;
    return true;
}

class ReportProgramTest : public ReportHome {
protected:
    void SetUp() override
    {
        if (!HaveTools())
            GTEST_SKIP() << "poppler-utils (pdfinfo, pdftotext, pdftoppm) are not installed";
        ReportHome::SetUp();
    }
    // Runs the program as the main program does (its own folder, no window) with --pdf.
    int Run(const QString& pdf)
    {
        // As Kalmora leaves them: its connections closed, the files complete.
        CloseAllReadOnly();
        plat::CloseAllDatabases();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KALMORA_HOME", Root());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(Program(), {"--pdf", pdf});
        EXPECT_TRUE(p.waitForFinished(120000));
        log_ = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    // A long group of `count` specimens printed with template `module` into `pdf` of
    // `pages` pages (kept as XOV_KEEP_PDF names, to be looked at).
    void PrintLongGroup(int count, const QString& module, const QString& pdf, int pages)
    {
        LongGroup(count);
        Set("LastModule", module);
        ASSERT_EQ(Run(pdf), 0) << log_.toStdString();
        if (qEnvironmentVariableIsSet("XOV_KEEP_PDF"))
            QFile::copy(pdf, qEnvironmentVariable("XOV_KEEP_PDF"));
        ASSERT_EQ(Info(pdf, "Pages"), QString::number(pages));
    }
    QString Info(const QString& pdf, const QString& key)
    {
        for (const QString& l : Tool("pdfinfo", {pdf}).split('\n'))
            if (l.startsWith(key + ':'))
                return l.mid(key.size() + 1).trimmed();
        return {};
    }
    // The text of the document (or of one page), in drawing order.
    QString Text(const QString& pdf, int page = 0)
    {
        QStringList args;
        if (page > 0)
            args << "-f" << QString::number(page) << "-l" << QString::number(page);
        return Tool("pdftotext", args << "-raw" << pdf << "-");
    }
    QImage Raster(const QString& pdf, const QString& stem, int page = 1)
    {
        const QString n = QString::number(page);
        Tool("pdftoppm", {"-r", "96", "-f", n, "-l", n, "-png", pdf, Path(stem)});
        QDir d(Root());
        const QStringList out = d.entryList({stem + "*.png"});
        return out.isEmpty() ? QImage() : QImage(d.filePath(out.first()));
    }
    // The rows of a list of the specimens (PutSpecimenList, its first column ending at
    // 396) printed on pages first … last: each of `count` specimens once, with its
    // stored value, `perPage` to a page.
    void ExpectSpecimenList(const QString& pdf, int first, int last, int count, int perPage);
    // The starter report's remark row and the group's table below it at the top of the
    // rows region of `page` (from y 150), as the template spaces them.
    void ExpectRemarkAndGroupAtTop(const QString& pdf, int page)
    {
        double remark = 0, group = 0;
        for (const PdfWord& w : PdfWords(pdf, page)) {
            if (w.text == "备注")
                remark = w.box.center().y();
            if (w.text == "试验组号")
                group = w.box.center().y();
        }
        EXPECT_NEAR(remark, 165 * 72.0 / 96, 6);
        EXPECT_NEAR(group, 225 * 72.0 / 96, 6);
    }
    QString log_;
};

} // namespace

TEST_F(ReportProgramTest, ShowTypeTwoPrintsTheFilledReportToPdf)
{
    WriteTemplate();
    const QString pdf = Path("report.pdf");
    ASSERT_EQ(Run(pdf), 0) << log_.toStdString();
    EXPECT_EQ(Info(pdf, "Pages"), "1");
    EXPECT_EQ(Info(pdf, "Title"), "XOV_Report");
    const QString text = Text(pdf);
    for (const char* t : {"G-001", "tester", "101", "102", "103", "21", "22", "23", "钢筋拉伸试验报告", "第 1 页 共 1 页",
                          "最大力(kN)"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains('@'));

    // The table's left rule 4 design pixels left of its layout position.
    const QImage page = Raster(pdf, "p1");
    ASSERT_FALSE(page.isNull());
    if (qEnvironmentVariableIsSet("XOV_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("XOV_KEEP_PDF"));
    EXPECT_NEAR(page.width(), 794, 2);
    int rule = -1;
    for (int x = 0; x < 200 && rule < 0; ++x)
        if (qGray(page.pixel(x, 165)) < 235) // a printer's one-dot rule, seen at 96 dpi
            rule = x;
    EXPECT_NEAR(rule, 94 - 4, 1);
    // The chart drew curves inside its cell.
    EXPECT_GT(RedPixels(page, 95, 335, 690, 625), 20);

    // The program has closed the exchange database: no log beside it, and a copy of
    // the file alone holds the chart's row.
    for (const char* left : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(QFile::exists(ExchangeDb() + left)) << left;
    ASSERT_TRUE(QFile::copy(ExchangeDb(), Path("copy.mdb")));
    QSqlQuery q = RunSql(Path("copy.mdb"), "select JpgData from JpgData");
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(0).toByteArray().startsWith(QByteArray("\xFF\xD8", 2)));

    // A second job prints the same pages.
    const QString again = Path("again.pdf");
    ASSERT_EQ(Run(again), 0);
    EXPECT_EQ(Raster(again, "p2"), page);
}

// A group with no specimen to print (the exchange holds none of its saves) is not
// printed as a page of empty rows reported as written.
TEST_F(ReportProgramTest, AGroupWithNothingToPrintWritesNoFile)
{
    WriteTemplate();
    RunSql(ExchangeDb(), "delete from PrintList");
    const QString pdf = Path("empty.pdf");
    EXPECT_EQ(Run(pdf), 3);
    EXPECT_TRUE(log_.contains(QStringLiteral("没有可打印的试验记录"))) << log_.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(ReportProgramTest, EveryPageOfThePageListIsPrinted)
{
    WriteTemplate([](ReportModel& t) {
        t.pagesizelist.put("pg_2", "793(|)1122(|)94(|)94(|)94(|)94");
        t.headlist.put("rr_m_1", "rr_m_1(|)第 1 页 共 2 页(|)宋体(|)9(|)0(|)0(|)0(|)0(|)0(|)3(|)1(|)0");
        t.headlist.put("rr_m_2", "rr_m_2(|)第 2 页 共 2 页(|)宋体(|)9(|)0(|)0(|)0(|)0(|)0(|)3(|)1(|)0");
    });
    const QString pdf = Path("two.pdf");
    ASSERT_EQ(Run(pdf), 0) << log_.toStdString();
    EXPECT_EQ(Info(pdf, "Pages"), "2");
    EXPECT_TRUE(Text(pdf, 2).contains("第 2 页 共 2 页"));
}

TEST_F(ReportProgramTest, CalibrationRecordsPrintTheirRowsWithoutChart)
{
    MakeCalibration();
    const QString pdf = Path("calib.pdf");
    ASSERT_EQ(Run(pdf), 0) << log_.toStdString();
    const QString text = Text(pdf);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_TRUE(text.contains(QString::number(i * 10))) << i;
        EXPECT_TRUE(text.contains(QStringLiteral("%1.1").arg(i * 10))) << i;
    }
    EXPECT_EQ(Count(ExchangeDb(), "select count(*) from JpgData"), 0);
    EXPECT_FALSE(QFile::exists(Path("Bin/ChartData.jpg")));
}

TEST_F(ReportProgramTest, AFailedJobLeavesNoPartialFileUnderTheChosenName)
{
    // A damaged template (a head entry of page 2 cut short, a cell whose value is a
    // whole template line, an empty file, the shipped tensile record cut at the end of
    // its 41st line of 127: copies cut short, a full disk; a page larger than any PDF;
    // pages that cannot hold the report: 30 × 30 design pixels inside margins of 94,
    // 0 × 0 mm (kept as -1), margins wider than the page, and a page of 100 × 100 mm
    // smaller than the starter table 604 pixels wide; heads that do not fit: a top
    // margin of 1000 pixels whose title stands across the rows below y 120, a bottom
    // margin of 4 pixels under the page number, and A4 with margins of 105 + 105 mm
    // leaving 1 pixel across for the title): told with the file, status 3, no file
    // written; never a blank page.
    const QString pdf = Path("keep.pdf");
    {
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old report");
    }
    const std::function<void()> damage[] = {
        [this] {
            WriteTemplate([](ReportModel& t) {
                t.pagesizelist.put("pg_2", "793(|)1122(|)94(|)94(|)94(|)94");
                t.headlist.put("hd_m_2", "hd_m_2(|)只有两个字段");
            });
        },
        [this] { WriteTemplate([](ReportModel& t) { t.cellslist.put("cel_3_A1", "01grd_1=1"); }); },
        [this] {
            WriteTemplate();
            QFile empty(Path("Bin/templet/t.tsr"));
            EXPECT_TRUE(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
        },
        [this] {
            QFile shipped(Path("Bin/templet/物理力学试验记录.tsr"));
            ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
            const QList<QByteArray> lines = shipped.readAll().split('\n');
            ASSERT_EQ(lines.size(), 128);
            QFile cut(Path("Bin/templet/t.tsr"));
            ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
            for (int i = 0; i < 41; ++i)
                cut.write(lines[i] + '\n');
            Set("LastModule", "t.tsr");
        },
        [this] {
            WriteTemplate([](ReportModel& t) { t.pagesizelist.put("pg_1", "2000000000(|)100000(|)94(|)94(|)94(|)94"); });
        },
        [this] { WriteTemplate([](ReportModel& t) { t.pagesizelist.put("pg_1", "30(|)30(|)94(|)94(|)94(|)94"); }); },
        [this] { WriteTemplate([](ReportModel& t) { t.pagesizelist.put("pg_1", "-1(|)-1(|)94(|)94(|)94(|)94"); }); },
        [this] { WriteTemplate([](ReportModel& t) { t.pagesizelist.put("pg_1", "793(|)1122(|)400(|)94(|)400(|)94"); }); },
        [this] { WriteTemplate([](ReportModel& t) { t.pagesizelist.put("pg_1", "377(|)377(|)37(|)37(|)37(|)37"); }); },
        [this] { WriteTemplate([](ReportModel& t) { t.pagesizelist.put("pg_1", "793(|)1122(|)94(|)1000(|)94(|)94"); }); },
        [this] { WriteTemplate([](ReportModel& t) { t.pagesizelist.put("pg_1", "793(|)1122(|)94(|)94(|)94(|)4"); }); },
        [this] {
            WriteTemplate([](ReportModel& t) {
                t.pagesizelist.put("pg_1", QStringLiteral("793(|)1122(|)%1(|)94(|)%1(|)94").arg(mmtopixels(105)));
            });
        },
    };
    for (const auto& d : damage) {
        d();
        EXPECT_EQ(Run(pdf), 3);
        EXPECT_TRUE(log_.contains("模板文件") && log_.contains("t.tsr") && log_.contains("已损坏"))
            << log_.toStdString();
        QFile kept(pdf);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "old report");
        EXPECT_TRUE(QDir(Root()).entryList({".keep.pdf*"}, QDir::Hidden | QDir::Files).isEmpty());
    }

    // A template that cannot be read: status 3, no file.
    Set("LastModule", "gone.tsr");
    EXPECT_EQ(Run(Path("none.pdf")), 3);
    EXPECT_TRUE(log_.contains("未读取到试验数据"));
    EXPECT_FALSE(QFile::exists(Path("none.pdf")));

    // The job that cannot write its file: status 1.
    WriteTemplate();
    EXPECT_EQ(Run(Path("no-such-folder/r.pdf")), 1);
    EXPECT_TRUE(log_.contains("打印错误")) << log_.toStdString();
}

TEST_F(ReportProgramTest, TheShippedTensileRecordPrintsTheGroupWithItsChart)
{
    // The template as the installation ships it, untouched.
    Set("LastModule", "物理力学试验记录.tsr");
    const QString pdf = Path("tensile.pdf");
    ASSERT_EQ(Run(pdf), 0) << log_.toStdString();
    EXPECT_EQ(Info(pdf, "Pages"), "1");
    const QString text = Text(pdf);
    for (const char* t : {"钢筋拉伸试验记录", "G-001", "tester", "101", "102", "103", "21", "22", "23", "抗拉强度(MPa)",
                          "断后伸长率(%)"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains('@'));
    // The curves stand in the chart table below the three specimen rows.
    const QImage page = Raster(pdf, "t1");
    ASSERT_FALSE(page.isNull());
    if (qEnvironmentVariableIsSet("XOV_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("XOV_KEEP_PDF"));
    EXPECT_GT(RedPixels(page, 95, 395, 690, 685), 20);
}

// The hand-over's note of the areas specimens were worked over, printed by the shipped
// tensile record below its specimen tables: in lines as wide as the tables (a line
// broken only where the next part would not fit), and never between a number and its
// unit. Before, the note broke only after a comma or at a space: its first line ended
// at half the table's width, with "…试件3按9604" on it and "mm²计算…" on the next.
TEST_F(ReportProgramTest, TheAreaNoteRunsAcrossTheTableWithEachValueBesideItsUnit)
{
    const QString note = QStringLiteral(
        "注：试件2的强度按截面积19600 mm²计算，试件3按9604 mm²计算（试件规格150*150*550的截面积为22500 mm²）。");
    Set("LastModule", "物理力学试验记录.tsr");
    Set("AreaNote", note);
    const QString pdf = Path("note.pdf");
    ASSERT_EQ(Run(pdf), 0) << log_.toStdString();
    ReportModel shipped;
    readfile(shipped, Path("Bin/templet/物理力学试验记录.tsr"));
    const FGrid table = shipped.getGrid(2);
    ASSERT_GT(table.ex - table.sx, 0);
    const double width = (table.ex - table.sx) * 72.0 / kDesignDpi; // pt

    // The note's words, from its first to its last, in lines as the page has them.
    const QList<PdfWord> words = PdfWords(pdf);
    struct Line {
        QString text;
        double left = 1e9, right = 0, top = 0;
    };
    std::vector<Line> lines;
    bool in = false;
    for (const PdfWord& w : words) {
        in = in || w.text.startsWith(QStringLiteral("注："));
        if (!in)
            continue;
        if (lines.empty() || std::fabs(w.box.top() - lines.back().top) > 2)
            lines.push_back({QString(), 1e9, 0, w.box.top()});
        Line& l = lines.back();
        l.text += w.text;
        l.left = std::min(l.left, w.box.left());
        l.right = std::max(l.right, w.box.right());
        if (w.text.endsWith(QStringLiteral("。")))
            break;
    }
    ASSERT_GE(lines.size(), 2u) << "a note longer than the table is wide";
    QString read;
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].text.toStdString());
        read += lines[i].text;
        EXPECT_FALSE(lines[i].text.startsWith(QStringLiteral("mm²"))) << "a number parted from its unit";
        if (i + 1 < lines.size())
            EXPECT_GE(lines[i].right - lines[i].left, 0.75 * width)
                << "a line ends short of the table's width (" << width << " pt)";
    }
    EXPECT_EQ(read, QString(note).remove(u' ')) << "the whole note, in order";
}

// The specimen the group rule left out, as the hand-over names it: its values the rule
// judged marked as the group's rows mark them ("*102"), its other values and the other
// specimens' plain; the hand-over's line of the group's values below the specimens,
// each note on lines of its own, the area note after it.
TEST_F(ReportProgramTest, TheLeftOutSpecimensJudgedValuesAreMarkedAndTheGroupNoteStandsBelowTheRows)
{
    WriteTemplate();
    Set("LeftOut", "2");
    Set("LeftOutValues", "最大力,抗压强度");
    const QString groupNote = QStringLiteral("注：标*的试件2按标准规定剔除，不计入组结果。");
    const QString areaNote = QStringLiteral("注：试件2的强度按截面积19600 mm²计算（试件规格150*150*550的截面积为22500 mm²）。");
    Set("GroupNote", groupNote);
    Set("AreaNote", areaNote);
    const QString pdf = Path("marked.pdf");
    ASSERT_EQ(Run(pdf), 0) << log_.toStdString();
    if (qEnvironmentVariableIsSet("XOV_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("XOV_KEEP_PDF"));
    QStringList words;
    double rows = 0, group = -1, area = -1;
    for (const PdfWord& w : PdfWords(pdf)) {
        words << w.text;
        if (w.text == "*102" || w.text == "101")
            rows = std::max(rows, w.box.bottom());
        if (w.text.startsWith(QStringLiteral("注：标*")))
            group = w.box.top();
        if (w.text.startsWith(QStringLiteral("注：试件2")))
            area = w.box.top();
    }
    for (const char* plain : {"101", "103", "21", "22", "23"})
        EXPECT_TRUE(words.contains(QString::fromUtf8(plain))) << plain << "\n" << words.join(' ').toStdString();
    EXPECT_TRUE(words.contains("*102")) << words.join(' ').toStdString();
    EXPECT_FALSE(words.contains("102")) << "specimen 2's force unmarked";
    QStringList marked;
    for (const QString& w : words)
        if (w.startsWith(u'*'))
            marked << w;
    EXPECT_EQ(marked, QStringList{"*102"});
    ASSERT_GT(group, rows) << "the group's line below the specimen rows";
    EXPECT_GT(area, group) << "the area note on lines of its own after it";
    const QString text = Text(pdf).remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(text.contains(groupNote)) << text.toStdString();
    EXPECT_TRUE(text.contains(QString(areaNote).remove(u' '))) << text.toStdString();
}

TEST_F(ReportProgramTest, ALandscapeTemplatePrintsOnLandscapePaperWithEveryColumnInside)
{
    // 297 × 210 mm, 25 mm margins: a table of six columns across the whole width,
    // the title centred above it and the page number at the right.
    WriteTemplate([](ReportModel& t) {
        t.clearTemplate();
        t.setpagegrid("pg_1", 297, 210, 25, 25, 25, 25); // 1122 × 793
        const int left = 94, width = 1122 - 2 * 94, cols = 6, w = width / cols;
        const FGrid g{1, left, 150, left + cols * w, 190, cols, 1, cols, "pg_1"};
        t.putGrid(g, 1);
        t.putGrid(g, 0);
        for (int c = 1; c <= cols; ++c) {
            Fcell cell;
            cell.gid = 1;
            cell.cid = makeCid(c, 1);
            cell.sx = left + (c - 1) * w;
            cell.ex = cell.sx + w;
            cell.sy = 150;
            cell.ey = 190;
            cell.pagename = "pg_1";
            cell.lb_name = captionKey(1, cell.cid);
            t.putCell(cell, 1);
            t.putCell(cell, 0);
            t.lbs_list.put(cell.lb_name, QStringLiteral("%1(|)列%2(|)宋体(|)10(|)0,0,0,0(|)0(|)0(|)0(|)2(|)2(|)0")
                                             .arg(cell.lb_name)
                                             .arg(c));
        }
        t.headlist.put("hd_m_1", "hd_m_1(|)横向报表(|)宋体(|)16(|)0(|)0(|)1(|)0(|)0(|)2(|)3(|)0");
        t.headlist.put("rr_m_1", "rr_m_1(|)第 1 页(|)宋体(|)9(|)0(|)0(|)0(|)0(|)0(|)3(|)1(|)0");
    });
    const QString pdf = Path("landscape.pdf");
    ASSERT_EQ(Run(pdf), 0) << log_.toStdString();
    const QSizeF page = PdfPageSize(pdf);
    EXPECT_NEAR(page.width(), 841.89, 1) << "297 mm wide";
    EXPECT_NEAR(page.height(), 595.28, 1) << "210 mm high";
    const QList<PdfWord> words = PdfWords(pdf);
    const double mm = 72 / 25.4;
    int columns = 0;
    for (const PdfWord& w : words)
        if (w.text.startsWith("列")) {
            ++columns;
            EXPECT_GT(w.box.left(), 20 * mm) << w.text.toStdString();
            EXPECT_LT(w.box.right(), 277 * mm) << w.text.toStdString() << " inside the right margin";
        }
    EXPECT_EQ(columns, 6);
    for (const PdfWord& w : words) {
        if (w.text == "横向报表") {
            // Centred between the margins, in the top margin band.
            EXPECT_NEAR(w.box.center().x(), page.width() / 2, 3 * mm);
            EXPECT_LT(w.box.bottom(), 25 * mm);
        }
        if (w.text == "页") // the page number, at the right below the bottom margin
            EXPECT_GT(w.box.left(), 230 * mm);
    }
}

TEST_F(ReportProgramTest, ChineseTextOfAReportIsSearchableAsThePrintedCharacters)
{
    // Characters whose glyphs the CJK fonts share with radicals (日 ⽇, 力 ⼒, 页 ⻚)
    // must come back as themselves when the PDF's text is read.
    WriteTemplate([](ReportModel& t) {
        t.pagesizelist.put("pg_2", "793(|)1122(|)94(|)94(|)94(|)94");
        t.headlist.put("rr_m_1", "rr_m_1(|)第1页共2页(|)宋体(|)9(|)0(|)0(|)0(|)0(|)0(|)3(|)1(|)0");
        t.headlist.put("hd_s_1", "hd_s_1(|)日期 力值 长度(|)宋体(|)11(|)0(|)0(|)0(|)0(|)0(|)3(|)3(|)0");
        t.headlist.put("rr_m_2", "rr_m_2(|)黑体标题 日期(|)黑体(|)11(|)0(|)0(|)0(|)0(|)0(|)3(|)1(|)0");
    });
    const QString pdf = Path("cjk.pdf");
    ASSERT_EQ(Run(pdf), 0) << log_.toStdString();
    const QString text = Tool("pdftotext", {pdf, "-"});
    for (const char* t : {"日期 力值 长度", "第1页共2页", "黑体标题 日期", "钢筋拉伸试验报告", "最大力(kN)", "力值(kN)",
                          "试件颜色"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
    for (const QChar& c : text)
        EXPECT_FALSE(c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF)
            << "a radical in place of an ideograph: U+" << QString::number(c.unicode(), 16).toStdString();
}

// A PDF job killed while it wrote left its hidden file beside the chosen one; the next
// job removes it, and nothing else the notes might name.
TEST_F(ReportProgramTest, WhatAKilledJobLeftIsRemovedByTheNextOne)
{
    WriteTemplate();
    const QString leftover = Path(".earlier.pdf.Xy12Zw");
    const QString users = Path(".notes.pdf");
    for (const QString& f : {leftover, users}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    QFile journal(Path("Bin/PdfOutput.pending"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write(QFile::encodeName(leftover) + "\n" + QFile::encodeName(users) + "\n");
    journal.close();
    ASSERT_EQ(Run(Path("next.pdf")), 0) << log_.toStdString();
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(QFile::exists(users));
    EXPECT_FALSE(QFile::exists(journal.fileName()));
    EXPECT_TRUE(QDir(Root()).entryList({".next.pdf*"}, QDir::Hidden | QDir::Files).isEmpty());
}

namespace {

// The specimen rows of a printed tensile record: for each specimen number found in the
// table's first column, its page and its row as read (the words of that line, left to right).
struct PrintedRow {
    int page = 0;
    QString text;
};

// The table's first column ends at `columnEnd` (design pixels).
std::map<int, std::vector<PrintedRow>> SpecimenRows(const QString& pdf, int pages, int columnEnd = 174)
{
    std::map<int, std::vector<PrintedRow>> rows;
    const double pt = 72.0 / 96; // design pixels (printed 4 further left) to points
    for (int page = 1; page <= pages; ++page) {
        const QList<PdfWord> words = PdfWords(pdf, page);
        for (const PdfWord& w : words) {
            bool number = false;
            const int n = w.text.toInt(&number);
            if (!number || w.box.left() < (94 - 4) * pt || w.box.right() > (columnEnd - 4) * pt)
                continue;
            QList<PdfWord> line;
            for (const PdfWord& o : words)
                if (std::abs(o.box.center().y() - w.box.center().y()) < 4)
                    line << o;
            std::sort(line.begin(), line.end(),
                      [](const PdfWord& a, const PdfWord& b) { return a.box.left() < b.box.left(); });
            QStringList text;
            for (const PdfWord& o : line)
                text << o.text;
            if (text.size() > 1) // a chart's tick label stands alone
                rows[n].push_back({page, text.join(' ')});
        }
    }
    return rows;
}

// The shipped tensile record: two lists of the specimens, one below the other, their
// first column (试件序号) ending at x 158, then the chart.
constexpr int kFirstColumnEnd = 158;
const QStringList kRecordLists[] = {{"原始横截面积", "最大力", "上屈服强度", "下屈服力", "下屈服强度"},
                                    {"规定塑性延伸强度", "抗拉强度", "最大力总延伸率", "断后标距", "断后伸长率", "屈强比"}};

// The record with its first list alone, the chart below it where the second list
// stood: one list of rows and the chart after them.
void KeepFirstList(ReportModel& t)
{
    for (EntryList* list : {&t.gridslist, &t.basegrids, &t.cellslist, &t.basecells, &t.lbs_list, &t.lb_datas})
        for (int i = list->size() - 1; i >= 0; --i)
            if (getIdxFromNameStr(list->name(i).trimmed(), 1, u'_') == "3")
                list->removeAt(i);
    for (const bool print : {true, false}) {
        FGrid g = strToGrid((print ? t.gridslist : t.basegrids).valueOf(gridKey(4)));
        g.sy -= 90;
        g.ey -= 90;
        t.putGrid(g, print ? 1 : 0);
    }
    Fcell chart = t.getCell(4, "A1");
    chart.sy -= 90;
    chart.ey -= 90;
    t.putCell(chart, 1);
    t.putCell(chart, 0);
}

} // namespace

// A day's rebar lot: a thousand specimens on the shipped tensile record. A page holds
// 25 rows (rows of 30 design pixels from y 270 to the foot at 1122 − 94), so the first
// list takes 40 pages; the second list follows on pages 41 to 82, each starting with
// its heads and 24 rows under them (16 on the last), and the chart, after its last
// row, an 83rd.
TEST_F(ReportProgramTest, ALongGroupGoesOnOverFurtherPagesWithEveryRowAndTheChartAfterTheLast)
{
    const int count = 1000, pages = 83;
    const QString pdf = Path("lot.pdf");
    ASSERT_NO_FATAL_FAILURE(PrintLongGroup(count, "物理力学试验记录.tsr", pdf, pages));

    // The chart's page has no rows (see below).
    const auto rows = SpecimenRows(pdf, pages - 1, kFirstColumnEnd);
    for (int i = 1; i <= count; ++i) {
        const auto it = rows.find(i);
        ASSERT_TRUE(it != rows.end()) << "specimen " << i << " is not printed";
        ASSERT_EQ(it->second.size(), 2u) << "specimen " << i << ": " << it->second.back().text.toStdString() << " p"
                                         << it->second.back().page;
        const int page[] = {(i - 1) / 25 + 1, 40 + (i - 1) / 24 + 1};
        for (int list = 0; list < 2; ++list) {
            QStringList expected{QString::number(i)};
            for (const QString& param : kRecordLists[list]) {
                const QString stored = Stored(QStringLiteral("S%1").arg(i), param);
                expected << (stored.isEmpty() ? QStringLiteral("--") : stored);
            }
            EXPECT_EQ(it->second[size_t(list)].text, expected.join(' ')) << "specimen " << i;
            EXPECT_EQ(it->second[size_t(list)].page, page[list]) << "specimen " << i;
        }
    }
    for (int n = 1; n <= pages; ++n) {
        const QString text = Text(pdf, n);
        // Every page is the template's page: its title, the group's fields and its number.
        for (const QString& t : {QStringLiteral("钢筋拉伸试验记录"), QStringLiteral("G-001"), QStringLiteral("tester"),
                                 QStringLiteral("第 %1 页 共 %2 页").arg(n).arg(pages)})
            EXPECT_TRUE(text.contains(t)) << "page " << n << ": " << t.toStdString();
        // The heads of the columns above the rows, of the list whose rows the page holds;
        // the chart on the last page alone.
        EXPECT_EQ(text.count("试件序号"), n < pages ? 1 : 0) << "page " << n;
        EXPECT_EQ(text.contains("上屈服强度(MPa)"), n <= 40) << "page " << n;
        EXPECT_EQ(text.contains("屈强比"), n > 40 && n < pages) << "page " << n;
        EXPECT_EQ(text.contains("力值(kN)"), n == pages) << "page " << n;
        EXPECT_FALSE(text.contains('@')) << "page " << n;
    }
    // The curves are drawn in the chart's cell, at the top of the last page's rows region.
    const QImage last = Raster(pdf, "last", pages);
    ASSERT_FALSE(last.isNull());
    EXPECT_GT(RedPixels(last, 95, 275, 690, 565), 20);
}

// Twenty-three specimens on the shipped tensile record: the first list's rows end at
// y 960, where the second list's heads would still fit above the foot at 1028 but none
// of its rows. The heads go with the rows they head: the second list starts the
// second page, once, and its 23 rows follow them there; the chart takes a third.
TEST_F(ReportProgramTest, TheHeadsOfTheSecondListGoOnToThePageOfItsFirstRow)
{
    const QString pdf = Path("heads.pdf");
    ASSERT_NO_FATAL_FAILURE(PrintLongGroup(23, "物理力学试验记录.tsr", pdf, 3));
    const QString first = Text(pdf, 1), second = Text(pdf, 2);
    EXPECT_EQ(first.count("试件序号"), 1) << first.toStdString();
    EXPECT_FALSE(first.contains("屈强比")) << first.toStdString();
    EXPECT_EQ(second.count("试件序号"), 1) << second.toStdString();
    EXPECT_TRUE(second.contains("屈强比")) << second.toStdString();
    const auto rows = SpecimenRows(pdf, 2, kFirstColumnEnd);
    for (int i = 1; i <= 23; ++i) {
        const auto it = rows.find(i);
        ASSERT_TRUE(it != rows.end()) << "specimen " << i;
        ASSERT_EQ(it->second.size(), 2u) << "specimen " << i;
        EXPECT_EQ(it->second[0].page, 1) << "specimen " << i;
        EXPECT_EQ(it->second[1].page, 2) << "specimen " << i;
    }
    EXPECT_TRUE(Text(pdf, 3).contains("力值(kN)"));
}

// A template without page numbers on a page whose bottom margin is 4 design pixels: a
// group that fits its page prints; a long group's further pages get page numbers,
// which that margin cannot hold: status 3, the older file kept, the message naming
// the page number.
TEST_F(ReportProgramTest, PageNumbersThatALongGroupGetsMustFitTheBottomMargin)
{
    WriteTemplate([](ReportModel& t) {
        t.headlist.removeAt(t.headlist.indexOfName("rr_m_1"));
        t.pagesizelist.put("pg_1", "793(|)1122(|)94(|)94(|)94(|)4");
    });
    const QString pdf = Path("short.pdf");
    ASSERT_EQ(Run(pdf), 0) << log_.toStdString();
    EXPECT_EQ(Info(pdf, "Pages"), "1");
    LongGroup(40);
    EXPECT_EQ(Run(pdf), 3);
    EXPECT_TRUE(log_.contains("已损坏") && log_.contains("页码") && log_.contains("下边距")) << log_.toStdString();
    EXPECT_EQ(Info(pdf, "Pages"), "1") << "the older report is kept";
}

// The starter report with a chart beside the rows, in a cell that spans the head of the
// last column and the specimen row: it grows with the rows and cannot be parted over
// pages, so the table cannot go on. The page ends at its foot (29 rows of 30 design
// pixels from y 150 to 1028), the other 11 specimens are told and the exit code says
// the report is not whole; what stood below the rows (the remark row, the group's
// table) follows on a second page, without the heads of the specimen columns.
TEST_F(ReportProgramTest, ATableThatCannotGoOnTellsHowManySpecimensDidNotFitAndWhatStoodBelowFollows)
{
    LongGroup(40);
    WriteChartBesideRows("标准格式报表.tsr", 1, "D");
    const QString pdf = Path("side.pdf");
    EXPECT_EQ(Run(pdf), 2);
    if (qEnvironmentVariableIsSet("XOV_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("XOV_KEEP_PDF"));
    EXPECT_TRUE(log_.contains("11 个试件")) << log_.toStdString();
    ASSERT_EQ(Info(pdf, "Pages"), "2");
    const auto rows = SpecimenRows(pdf, 2, 245);
    for (int i = 1; i <= 40; ++i) {
        const auto it = rows.find(i);
        ASSERT_EQ(it != rows.end(), i <= 29) << "specimen " << i;
        if (it == rows.end())
            continue;
        ASSERT_EQ(it->second.size(), 1u) << "specimen " << i;
        EXPECT_EQ(it->second[0].page, 1) << "specimen " << i;
        const QString id = QStringLiteral("S%1").arg(i);
        EXPECT_TRUE(it->second[0].text.startsWith(
            QStringList{QString::number(i), Stored(id, "最大力"), Stored(id, "抗拉强度")}.join(' ')))
            << it->second[0].text.toStdString();
    }
    const QString first = Text(pdf, 1), second = Text(pdf, 2);
    EXPECT_TRUE(first.contains("第 1 页 共 2 页")) << first.toStdString();
    EXPECT_TRUE(first.contains("试件序号"));
    EXPECT_TRUE(second.contains("第 2 页 共 2 页")) << second.toStdString();
    for (const char* t : {"备注", "试验组号", "G-001", "试验日期", "2024-03-05", "试验人员", "tester", "打印日期"}) {
        EXPECT_TRUE(second.contains(QString::fromUtf8(t))) << t << "\n" << second.toStdString();
        EXPECT_FALSE(first.contains(QString::fromUtf8(t))) << t;
    }
    EXPECT_FALSE(second.contains("试件序号"));
    // At the top of the second page's rows region, in the template's order.
    ExpectRemarkAndGroupAtTop(pdf, 2);
}

// A list of the specimens as table `gid` at y `top` of `page`, two columns wide: the
// heads 试件序号 and 断后伸长率(%), then the row that filling repeats per specimen.
void PutSpecimenList(ReportModel& t, int gid, int top, const QString& page)
{
    const FGrid g{gid, 94, top, 698, top + 60, 2, 2, 4, page};
    t.putGrid(g, 1);
    t.putGrid(g, 0);
    const QStringList heads{"试件序号", "断后伸长率(%)"}, fields{"试件序号", "断后伸长率"};
    for (int col = 0; col < 2; ++col)
        for (int row = 1; row <= 2; ++row) {
            Fcell c;
            c.gid = gid;
            c.cid = makeCid(col + 1, row);
            c.sx = 94 + col * 302;
            c.ex = c.sx + 302;
            c.sy = top + (row - 1) * 30;
            c.ey = c.sy + 30;
            c.pagename = page;
            const QString rect = QStringLiteral("%1,%2,298,26").arg(c.sx + 2).arg(c.sy + 2);
            if (row == 1) {
                c.lb_name = captionKey(gid, c.cid);
                t.lbs_list.put(c.lb_name,
                               c.lb_name + "(|)" + heads[col] + "(|)宋体(|)10(|)" + rect + "(|)0(|)0(|)0(|)2(|)2(|)0");
            } else {
                const QString ld = dataLabelKey(gid, c.cid);
                t.lb_datas.put(ld, ld + "(|)@" + fields[col] + "(|)宋体(|)10(|)" + rect + "(|)0(|)0(|)0(|)2(|)2(|)0");
            }
            t.putCell(c, 1);
            t.putCell(c, 0);
        }
}

void ReportProgramTest::ExpectSpecimenList(const QString& pdf, int first, int last, int count, int perPage)
{
    std::map<int, std::vector<PrintedRow>> rows;
    for (auto& [n, printed] : SpecimenRows(pdf, last, 396))
        for (const PrintedRow& r : printed)
            if (r.page >= first)
                rows[n].push_back(r);
    for (int i = 1; i <= count; ++i) {
        ASSERT_EQ(rows[i].size(), 1u) << "specimen " << i;
        EXPECT_EQ(rows[i][0].page, first + (i - 1) / perPage) << "specimen " << i;
        EXPECT_EQ(rows[i][0].text,
                  QStringLiteral("%1 %2").arg(i).arg(Stored(QStringLiteral("S%1").arg(i), "断后伸长率")));
    }
}

// The starter report of the test above on two pages: the second holds a list of the
// specimens (at y 120, above the first page's group table). Filling moves every table
// below a repeated one down, on whatever page it stands, so the first page's group
// table was carried a second time, past the further page's foot, and lost. It follows
// the remark row on the second page; the message says what moved; the template's
// second page prints its 40 rows on the two pages after (29 down to its foot, then 11).
TEST_F(ReportProgramTest, WhatStoodBelowATableThatCannotGoOnFollowsWholeOnATwoPageTemplate)
{
    LongGroup(40);
    WriteChartBesideRows("标准格式报表.tsr", 1, "D");
    EditShippedTemplate(
        [](ReportModel& t) {
            t.pagesizelist.put("pg_2", "793(|)1122(|)94(|)94(|)94(|)94");
            PutSpecimenList(t, 9, 120, "pg_2");
        },
        "two.tsr", "side.tsr");
    const QString pdf = Path("two.pdf");
    EXPECT_EQ(Run(pdf), 2);
    EXPECT_TRUE(log_.contains("11 个试件")) << log_.toStdString();
    EXPECT_TRUE(log_.contains("1 行和 1 个表格移到第 2 页")) << log_.toStdString();
    ASSERT_EQ(Info(pdf, "Pages"), "4");
    const QString second = Text(pdf, 2);
    for (const char* t : {"备注", "试验组号", "G-001", "试验日期", "2024-03-05", "试验人员", "tester", "打印日期",
                          "第 2 页 共 4 页"})
        EXPECT_TRUE(second.contains(QString::fromUtf8(t))) << t << "\n" << second.toStdString();
    // Under the remark row as the template has it, well above the page's foot.
    ExpectRemarkAndGroupAtTop(pdf, 2);
    EXPECT_TRUE(Text(pdf, 3).contains("断后伸长率(%)"));
    ExpectSpecimenList(pdf, 3, 4, 40, 29);
}

// The same list under the group's table of the first page: it does not stand beside the
// chart, so it is not stopped with the rows there but follows them with the remark row
// and the group's table, over as many pages as its 40 rows take (a page's rows region
// runs from y 150 to the foot at 1028: the remark row, the group's table, the list's
// heads and 23 rows on the second page, the heads again and 17 rows on the third).
TEST_F(ReportProgramTest, ASecondListBelowATableThatCannotGoOnGoesOnOverFurtherPages)
{
    LongGroup(40);
    WriteChartBesideRows("标准格式报表.tsr", 1, "D");
    EditShippedTemplate([](ReportModel& t) { PutSpecimenList(t, 9, 320, "pg_1"); }, "below.tsr", "side.tsr");
    const QString pdf = Path("below.pdf");
    EXPECT_EQ(Run(pdf), 2);
    EXPECT_TRUE(log_.contains("有 11 个试件")) << log_.toStdString();
    EXPECT_TRUE(log_.contains("1 行和 2 个表格移到第 2 至 3 页")) << log_.toStdString();
    ASSERT_EQ(Info(pdf, "Pages"), "3");
    EXPECT_TRUE(Text(pdf, 2).contains("试验组号"));
    ExpectSpecimenList(pdf, 2, 3, 40, 23);
    // The third page starts its rows region with the list's heads, right above specimen 24
    // (one row of 30 design pixels, 22.5 points), and none of its rows stands over them.
    double heads = -1, row24 = -1, highestRow = 1e9;
    for (const PdfWord& w : PdfWords(pdf, 3)) {
        if (w.text == "试件序号")
            heads = w.box.center().y();
        bool number = false;
        const int n = w.text.toInt(&number);
        if (number && n >= 24 && n <= 40 && w.box.left() < 200) {
            highestRow = std::min(highestRow, w.box.center().y());
            if (n == 24)
                row24 = w.box.center().y();
        }
    }
    ASSERT_GE(heads, 0) << Text(pdf, 3).toStdString();
    EXPECT_NEAR(row24 - heads, 22.5, 1.5);
    EXPECT_EQ(highestRow, row24);
}

// The same list below the group's table of a report whose rows go on (no chart beside
// them): after the first list's 50 rows, the remark row and the group's table, the
// second list starts and runs over a page break; the page it goes on to starts with
// its heads, right above its first row there, and none of its rows stands over them.
TEST_F(ReportProgramTest, ASecondListThatGoesOnOverAPageBreakStartsThePageWithItsHeads)
{
    LongGroup(50);
    EditShippedTemplate([](ReportModel& t) { PutSpecimenList(t, 9, 320, "pg_1"); }, "below.tsr", "标准格式报表.tsr");
    const QString pdf = Path("below.pdf");
    ASSERT_EQ(Run(pdf), 0) << log_.toStdString();
    const int pages = Info(pdf, "Pages").toInt();
    ASSERT_GE(pages, 3);
    // Every specimen of the second list once, and each page holding its rows headed,
    // the heads one row (30 design pixels, 22.5 points) above the page's first row.
    const auto rows = SpecimenRows(pdf, pages, 396);
    std::map<int, int> seen;
    int continued = 0;
    for (int page = 2; page <= pages; ++page) {
        std::set<QString> here; // the second list's row numbers on this page
        for (const auto& [n, printed] : rows)
            for (const PrintedRow& r : printed)
                if (r.page == page &&
                    r.text == QStringLiteral("%1 %2").arg(n).arg(Stored(QStringLiteral("S%1").arg(n), "断后伸长率"))) {
                    here.insert(QString::number(n));
                    ++seen[n];
                }
        if (here.empty())
            continue;
        ++continued;
        const QList<PdfWord> words = PdfWords(pdf, page);
        double heads = -1, highestRow = 1e9;
        for (const PdfWord& w : words)
            if (w.text == "断后伸长率(%)")
                heads = std::max(heads, w.box.center().y()); // the lowest: the second list's
        ASSERT_GE(heads, 0) << "page " << page << ": the second list's rows without its heads\n"
                            << Text(pdf, page).toStdString();
        for (const PdfWord& w : words)
            if (here.count(w.text) && w.box.left() < 200 && w.box.center().y() > heads)
                highestRow = std::min(highestRow, w.box.center().y());
        EXPECT_NEAR(highestRow - heads, 22.5, 1.5) << "page " << page;
    }
    EXPECT_GE(continued, 2) << "the second list runs over a page break";
    for (int i = 1; i <= 50; ++i)
        EXPECT_EQ(seen[i], 1) << "specimen " << i;
}

// Twenty-nine specimens fill the starter report's first page to its last row; the
// remark row and the group's table go on on the second page, and the heads of the
// specimen columns stay with the rows they head.
TEST_F(ReportProgramTest, WhatFollowsTheLastRowOnItsOwnPageHasNoHeadsOfTheSpecimenColumns)
{
    const QString pdf = Path("std.pdf");
    ASSERT_NO_FATAL_FAILURE(PrintLongGroup(29, "标准格式报表.tsr", pdf, 2));
    EXPECT_EQ(SpecimenRows(pdf, 2, 245).size(), 29u);
    const QString second = Text(pdf, 2);
    for (const char* t : {"备注", "试验组号", "G-001", "tester", "第 2 页 共 2 页"})
        EXPECT_TRUE(second.contains(QString::fromUtf8(t))) << t << "\n" << second.toStdString();
    EXPECT_FALSE(second.contains("试件序号")) << second.toStdString();
}

// A template of two pages, the second with a table of its own at y 400–440 and both
// numbered in the short form. Sixty specimens take the first page's rows to six pages
// (the first list's 25, 25 and 10 rows, the second list's 13, 24 and 23 under its heads,
// the chart after them on the sixth); the template's second page prints as the
// seventh, its table where the template put it, and every number counts the printed
// pages in the template's form.
TEST_F(ReportProgramTest, ATemplatesFurtherPageFollowsThePagesItsRowsTook)
{
    LongGroup(60);
    EditShippedTemplate(
        [](ReportModel& t) {
            t.pagesizelist.put("pg_2", "793(|)1122(|)94(|)94(|)94(|)94");
            PutOneCellTable(t, 9, QRect(QPoint(94, 400), QPoint(698, 440)), "pg_2", "审核签字");
            t.headlist.put("rr_m_1", "rr_m_1(|)第 1 页(|)宋体(|)9(|)0(|)0(|)0(|)0(|)0(|)3(|)1(|)0");
            t.headlist.put("rr_m_2", "rr_m_2(|)第 2 页(|)宋体(|)9(|)0(|)0(|)0(|)0(|)0(|)3(|)1(|)0");
        },
        "two.tsr");
    const QString pdf = Path("two.pdf");
    ASSERT_EQ(Run(pdf), 0) << log_.toStdString();
    ASSERT_EQ(Info(pdf, "Pages"), "7");
    for (int n = 1; n <= 7; ++n) {
        const QString text = Text(pdf, n);
        EXPECT_TRUE(text.contains(QStringLiteral("第 %1 页").arg(n))) << n;
        EXPECT_FALSE(text.contains("共")) << n;
        EXPECT_EQ(text.contains("审核签字"), n == 7) << n;
        EXPECT_EQ(text.contains("力值(kN)"), n == 6) << n;
    }
    const auto rows = SpecimenRows(pdf, 2, kFirstColumnEnd);
    for (int i = 1; i <= 50; ++i)
        EXPECT_EQ(rows.count(i), 1u) << "specimen " << i;
    for (const PdfWord& w : PdfWords(pdf, 7))
        if (w.text == "审核签字")
            EXPECT_NEAR(w.box.center().y(), 420 * 72.0 / 96, 6);
}

// The group's coloured chart on the shipped tensile record with its first list of the
// specimens alone, after the last row: at the top of the last page's rows region, its
// cell at x 94–698, y 270–570. Its legend
// stands beside the plot inside that cell, whatever the group's size: each specimen
// named once and in order (twenty and forty all of them), those no column can take
// counted on its last line, and no legend word over another.
class ChartLegendTest : public ReportProgramTest, public ::testing::WithParamInterface<int> {};

TEST_P(ChartLegendTest, EveryLegendLineStaysInsideTheChartsCell)
{
    const int count = GetParam();
    LongGroup(count);
    EditShippedTemplate(KeepFirstList, "legend.tsr");
    const QString pdf = Path("legend.pdf");
    ASSERT_EQ(Run(pdf), 0) << log_.toStdString();
    const int last = Info(pdf, "Pages").toInt();
    const double pt = 72.0 / 96;
    const QRectF cell(QPointF((94 - 4) * pt, 270 * pt), QPointF((698 - 4) * pt, 570 * pt));
    std::vector<int> named;
    QList<QRectF> boxes;
    int more = 0;
    const QList<PdfWord> words = PdfWords(pdf, last);
    static const QRegularExpression name("^试件(\\d+)$");
    for (int i = 0; i < words.size(); ++i) {
        const PdfWord& w = words[i];
        const auto m = name.match(w.text);
        const bool rest = w.text == "另有" && i + 2 < words.size() && words[i + 2].text == "个试件";
        if (!m.hasMatch() && !rest && w.text != "试件颜色")
            continue;
        if (m.hasMatch())
            named.push_back(m.captured(1).toInt());
        if (rest)
            more = words[i + 1].text.toInt();
        for (int k = 0; k < (rest ? 3 : 1); ++k) {
            const QRectF box = words[i + k].box;
            EXPECT_TRUE(cell.contains(box)) << words[i + k].text.toStdString() << " at " << box.x() << ", " << box.y();
            for (const QRectF& other : boxes)
                EXPECT_FALSE(box.intersects(other)) << words[i + k].text.toStdString();
            boxes << box;
        }
    }
    std::sort(named.begin(), named.end());
    ASSERT_FALSE(named.empty());
    for (size_t k = 0; k < named.size(); ++k)
        EXPECT_EQ(named[k], int(k) + 1);
    EXPECT_EQ(int(named.size()) + more, count);
    if (count <= 40) // a lot of that size is named whole
        EXPECT_EQ(more, 0);
}

INSTANTIATE_TEST_SUITE_P(Specimens, ChartLegendTest, ::testing::Values(20, 40, 200));

// Sixty calibration points on a template of one table (its point row at y 150–180, no
// page number): 29 rows a page down to the foot at 1028, so three pages, each numbered.
TEST_F(ReportProgramTest, ALongCalibrationListGoesOnOverFurtherPagesToo)
{
    MakeCalibration();
    for (int i = 6; i <= 60; ++i)
        RunSql(ExchangeDb(),
               "insert into BD_print(pType, bIndex, bSetValue, bTestValue, bAD, bWC) values(0, ?, ?, ?, ?, ?)",
               {QString::number(i), QString::number(i * 10), QStringLiteral("%1.1").arg(i * 10),
                QString::number(1000 * i), QStringLiteral("0.%1").arg(i)});
    Set("SampleCount", "60");
    const QString pdf = Path("points.pdf");
    ASSERT_EQ(Run(pdf), 0) << log_.toStdString();
    ASSERT_EQ(Info(pdf, "Pages"), "3");
    for (int n = 1; n <= 3; ++n) {
        const QStringList words = Text(pdf, n).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
        EXPECT_TRUE(Text(pdf, n).contains(QStringLiteral("第 %1 页 共 3 页").arg(n))) << n;
        EXPECT_TRUE(words.contains("实测值")) << n;
        for (int i = 29 * (n - 1) + 1; i <= std::min(60, 29 * n); ++i)
            EXPECT_TRUE(words.contains(QStringLiteral("%1.1").arg(i * 10))) << "point " << i << " on page " << n;
    }
}
