/*
 * Builds the data, settings and templates that report tests work on, and reads finished pages
 * back. SetUp records a group in the database at group_, lists its specimens in the exchange
 * database and writes the hand-over into setup.ini. A template writer then stores a .tsr file and
 * names it in LastModule, and FillTemplate runs that step, Start and the fill in order. The free
 * functions need no fixture: they put cells straight into a model, answer the print dialog, or
 * measure a PDF or an image.
 */
#include "report_home.h"

#include <QApplication>
#include <QFile>
#include <QPrintDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include "main/core/type_databases.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "report/database.h"
#include "report/fill.h"
#include "report/template_file.h"

using namespace rpt;

// Blocks for up to 60 seconds. A tool that cannot be started gives an empty string, which PdfWords
// turns into an empty list and PdfPageSize into an invalid size.
QString Tool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The handler holds `poll` by reference, so the timer must outlive the wait for the dialog.
void AnswerPrintDialog(QTimer& poll, std::function<void(QPrintDialog*)> answer)
{
    poll.setInterval(5);
    // Drops the handler of an earlier call, so a reused timer gives one answer per dialog, not one
    // for each past call.
    QObject::disconnect(&poll, nullptr, nullptr, nullptr);
    QObject::connect(&poll, &QTimer::timeout, [&poll, answer = std::move(answer)] {
        auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        poll.stop();
        // Queued so that `answer` runs after the timeout handler has returned, inside the dialog's
        // own event loop. With `d` as context the call is dropped if the dialog is destroyed
        // first.
        QTimer::singleShot(0, d, [d, answer] { answer(d); });
    });
    poll.start();
}

namespace {

QString Bbox(const QString& pdf, int page)
{
    // The same number for -f and -l limits the output to one page, and the final "-" sends it to
    // standard output, where Tool collects it.
    return Tool("pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
}

} // namespace

QList<PdfWord> PdfWords(const QString& pdf, int page)
{
    QList<PdfWord> out;
    // The text group stops at the next "<" and is kept as it stands in the markup, so an entity
    // such as &amp; is not decoded.
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = word.globalMatch(Bbox(pdf, page)); it.hasNext();) {
        const auto m = it.next();
        // Built from two corners, not from a corner and a size: xMin 10 and xMax 30 give a width
        // of 20.
        out.push_back({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                             QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return out;
}

QSizeF PdfPageSize(const QString& pdf, int page)
{
    static const QRegularExpression size(R"re(<page width="([\d.]+)" height="([\d.]+)">)re");
    const auto m = size.match(Bbox(pdf, page));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

void CaptionedPages(ReportModel& m, int pages, const std::function<QString(int)>& size)
{
    m.setpagegrid("pg_1", 210, 297, 25, 25, 25, 25);
    for (int n = 1; n <= pages; ++n) {
        const QString page = QStringLiteral("pg_%1").arg(n);
        // The page grid above in pixels at 96 per inch, cut to whole numbers: 210 mm is 793.7, 297
        // mm is 1122.5 and 25 mm is 94.5.
        m.pagesizelist.put(page, "793(|)1122(|)94(|)94(|)94(|)94");
        Fcell c;
        c.gid = n;
        c.cid = "A1";
        c.sx = 100;
        c.sy = 100;
        c.ex = 300;
        c.ey = 140;
        c.pagename = page;
        // Goes into the print lists directly, so these pages need no template or fill. The page
        // number doubles as the table id, which keeps the keys of different pages apart.
        m.prt_cellslist.put(cellKey(n, "A1"), cellToStr(c));
        // The first arg replaces both %1 marks and the second the size: page 2 gets the key
        // lb_2_A1 and the text 第2页的表.
        m.prt_lbs_list.put(captionKey(n, "A1"), QStringLiteral("lb_%1_A1(|)第%1页的表(|)宋体(|)%2(|)0,0,0,0(|)0(|)0(|)0(|)1(|)1(|)0")
                                                   .arg(n)
                                                   .arg(size ? size(n) : QStringLiteral("10")));
    }
}

void ReportHome::FillTemplate(ReportModel& m, StartupState& start)
{
    WriteTemplate();
    start = Start();
    m.setpagegrid("pg_1", 210, 297, 25, 25, 25, 25);
    const FillOutcome out = FillForPreview(m, start);
    // A failed fill is recorded but does not stop the calling test, which goes on with `m` as the
    // fill left it.
    EXPECT_EQ(out.statusCode, 0) << out.text.toStdString();
}

int RedPixels(const QImage& image, int x0, int y0, int x1, int y1)
{
    int red = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const QRgb c = image.pixel(x, y);
            // Adds 1 or 0. Strict limits leave out pale edge pixels: (255, 128, 128), red half
            // blended with white, does not count.
            red += qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80;
        }
    return red;
}

void PutOneCellTable(ReportModel& t, int gid, const QRect& edges, const QString& page, const QString& caption)
{
    // Edges as the model keeps them: right and bottom are the next cell's left and top.
    const FGrid g{gid, edges.left(), edges.top(), edges.right(), edges.bottom(), 1, 1, 1, page};
    // Stored once for each flag value, as is the cell below, so that the template lists and their
    // base lists agree.
    t.putGrid(g, 1);
    t.putGrid(g, 0);
    Fcell c;
    c.gid = gid;
    c.cid = "A1";
    c.sx = g.sx;
    c.sy = g.sy;
    c.ex = g.ex;
    c.ey = g.ey;
    c.pagename = page;
    if (!caption.isEmpty()) {
        // Set before the putCell calls so that both stored cells name the caption entry. Without a
        // caption the cell keeps its default lb_name and no entry is made.
        c.lb_name = captionKey(gid, c.cid);
        t.lbs_list.put(c.lb_name, c.lb_name + "(|)" + caption + "(|)宋体(|)10(|)0,0,0,0(|)0(|)0(|)0(|)1(|)2(|)0");
    }
    t.putCell(c, 1);
    t.putCell(c, 0);
}

void ReportHome::SetUp()
{
    StarterHomeTest::SetUp();
    group_ = Path("Experiments/" + kSteelType + "/ExpData/G1.mdb");
    // QFile::copy does not overwrite, so a G1.mdb already in place ends the set-up here.
    ASSERT_TRUE(QFile::copy(Path("Experiments/" + kSteelType + "/ExpParam/ExpResult.mdb"), group_));
    RunSql(group_, "insert into SeriesInfo(seriesID, seriesName, Username, expdate, Shape) values(?, ?, ?, ?, ?)",
           {"G1", "G-001", "tester", "2024-03-05 09:00:00", "圆形"});
    // Specimen 1 gets force 101, elongation 21 and a 39 kN curve; specimen 3 gets 103, 23 and 41
    // kN. LongGroup relies on these two parameters being present for the first three.
    for (int i = 1; i <= 3; ++i) {
        const QString id = QStringLiteral("S%1").arg(i);
        RunSql(group_,
               "insert into sampleParam(sampleID, ParamType, ParamName, ParamValue, Shape, ParamSubType1, "
               "ParamSubvalue1) values(?, '结果参数', '最大力', ?, '无关', '', ?)",
               {id, QString::number(100 + i), i == 1 ? "120" : "0"});
        RunSql(group_,
               "insert into sampleParam(sampleID, ParamType, ParamName, ParamValue, Shape) "
               "values(?, '结果参数', '断后伸长率', ?, '圆形')",
               {id, QString::number(20 + i)});
        RunSql(ExchangeDb(), "insert into PrintList(sampleID, sampleNo) values(?, ?)", {id, i});
        Curve(id, 200, 38.0 + i); // the largest load of the group: 41 kN → axis 49.2
        RunSql(ExchangeDb(), "insert into ParamSign(sampleID, paramsign) values(?, '最大力')", {id});
    }
    Set("ExpPath", Root() + "/");
    Set("ExpPathName", kSteelType);
    Set("SeriesID", "G1");
    Set("ShowType", "2");
    Set("PrintType", "0");
    Set("XAxis", "时间");
    Set("YAxis", "力值");
    Set("XSign", "s");
    Set("YSign", "kN");
    Set("CtColor", "1");
}

void ReportHome::TearDown()
{
    // Connections are closed before the base class takes the home down, so none still holds a file
    // in it.
    CloseAllReadOnly();
    plat::CloseAllDatabases();
    StarterHomeTest::TearDown();
}

void ReportHome::Set(const QString& key, const QString& value)
{
    plat::IniFile(Path("Bin/setup.ini")).writeString("report", key, value);
}

void ReportHome::Curve(const QString& sample, int points, double peakKN)
{
    QSqlDatabase db = plat::OpenDatabase(group_);
    // One transaction for the whole curve, so the rows are not committed one by one.
    db.transaction();
    QSqlQuery q(db);
    q.prepare("insert into DataList(SampleID, DataNo, TickCount, LoadValue, PosiValue) values(?, ?, ?, ?, ?)");
    for (int n = 1; n <= points; ++n) {
        q.addBindValue(sample);
        q.addBindValue(n);
        q.addBindValue(n * 0.1);
        // A straight rise in newtons that reaches the peak at the last row: 41 kN over 200 points
        // starts at 205 and ends at 41000.
        q.addBindValue(peakKN * 1000.0 * n / points);
        q.addBindValue(n * 0.05);
        q.exec();
    }
    db.commit();
}

void ReportHome::WriteTemplate(const std::function<void(ReportModel&)>& edit, const QString& name)
{
    ReportModel t;
    readfile(t, Path("Bin/templet/标准格式报表.tsr"));
    // Table id 3 and cell A1 are what kChartKey refers to. A QRect made from two points returns
    // them unchanged, so right() is 698; one made from a width would return one less than left
    // plus width.
    PutOneCellTable(t, 3, QRect(QPoint(94, 330), QPoint(698, 630)), "pg_1");
    t.chartslist.put(kChartKey, QStringLiteral("%1(|)宋体(|)力值(kN)(|)20(|)0(|)90(|)宋体(|)时间(s)(|)20(|)0(|)0")
                                    .arg(QLatin1String(kChartKey)));
    t.headlist.put("hd_m_1", "hd_m_1(|)钢筋拉伸试验报告(|)宋体(|)16(|)0(|)0(|)1(|)0(|)0(|)2(|)2(|)0");
    t.headlist.put("rr_m_1", "rr_m_1(|)第 1 页 共 1 页(|)宋体(|)9(|)0(|)0(|)0(|)0(|)0(|)3(|)1(|)0");
    // Runs after the defaults are in, so it can alter or discard any of them, as MakeCalibration
    // does.
    if (edit)
        edit(t);
    writeTemplate(t, Path("Bin/templet/" + name));
    Set("LastModule", name);
}

// Expects a `count` of at least 3, since SetUp has already listed S1 to S3.
void ReportHome::LongGroup(int count)
{
    QSqlDatabase db = plat::OpenDatabase(group_);
    db.transaction();
    QSqlQuery q(db);
    q.prepare("insert into sampleParam(sampleID, ParamType, ParamName, ParamValue, Shape) values(?, ?, ?, ?, '圆形')");
    // The ASSERT returns from this lambda alone: a failed insert is reported and the loop carries
    // on.
    const auto put = [&q](const QString& id, const char* type, const QString& name, const QString& value) {
        q.addBindValue(id);
        q.addBindValue(QString::fromUtf8(type));
        q.addBindValue(name);
        q.addBindValue(value);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    };
    for (int i = 1; i <= count; ++i) {
        const QString id = QStringLiteral("S%1").arg(i);
        // The remainders keep values in a plausible span and make them repeat: S1 gets 251.2, S69
        // 319.2 and S70 250.2.
        put(id, "用户参数", kTensileRow[0], QStringLiteral("%1.2").arg(250 + i % 70));
        put(id, "结果参数", kTensileRow[2], QString::number(400 + i % 90));
        put(id, "结果参数", kTensileRow[3], QString::number(560 + i % 80));
        if (i > 3) { // the first three carry these from SetUp
            put(id, "结果参数", kTensileRow[1], QString::number(100 + i));
            put(id, "结果参数", kTensileRow[4], QStringLiteral("%1.5").arg(20 + i % 10));
        }
    }
    db.commit();
    // Follows the commit because Curve opens a transaction of its own on the same database.
    // Starting at 4 avoids second curves and list rows for SetUp's specimens.
    for (int i = 4; i <= count; ++i) {
        const QString id = QStringLiteral("S%1").arg(i);
        RunSql(ExchangeDb(), "insert into PrintList(sampleID, sampleNo) values(?, ?)", {id, i});
        // Peaks stay between 30 and 39 kN, so the 41 kN of S3 remains the largest load of the
        // group.
        Curve(id, 5, 30.0 + i % 10);
    }
}

QString ReportHome::Stored(const QString& sample, const QString& param)
{
    QSqlQuery q = RunSql(group_, "select ParamValue from sampleParam where sampleID = ? and ParamName = ?",
                         {sample, param});
    // A missing row and an empty value both come back as an empty string.
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

void ReportHome::EditShippedTemplate(const std::function<void(ReportModel&)>& edit, const QString& name,
                                     const QString& shipped)
{
    ReportModel t;
    readfile(t, Path("Bin/templet/" + shipped));
    // Called without a check, so unlike in WriteTemplate an empty `edit` is not allowed.
    edit(t);
    writeTemplate(t, Path("Bin/templet/" + name));
    Set("LastModule", name);
}

void ReportHome::WriteChartBesideRows(const QString& shipped, int gid, const QString& col)
{
    EditShippedTemplate(
        [gid, col](ReportModel& t) {
            Fcell side = t.getCell(gid, col + "1");
            // The head cell is stretched to the bottom of row 2. The row 2 cell, its data label
            // and the head's caption then have to go, or they would share the space with the
            // chart.
            side.ey = t.getCell(gid, col + "2").ey;
            side.lb_name = kNil;
            t.putCell(side, 1);
            t.cellslist.remove(cellKey(gid, col + "2"));
            t.lbs_list.remove(captionKey(gid, col + "1"));
            t.lb_datas.remove(dataLabelKey(gid, col + "2"));
            t.chartslist.clear();
            const QString chart = chartKey(gid, col + "1");
            t.chartslist.put(chart, chart + "(|)宋体(|)力值(kN)(|)20(|)0(|)90(|)宋体(|)时间(s)(|)20(|)0(|)0");
        },
        "side.tsr", shipped);
}

void ReportHome::MakeCalibration()
{
    for (int i = 1; i <= 5; ++i)
        RunSql(ExchangeDb(),
               "insert into BD_print(pType, bIndex, bSetValue, bTestValue, bAD, bWC) values(0, ?, ?, ?, ?, ?)",
               {QString::number(i), QString::number(i * 10), QStringLiteral("%1.1").arg(i * 10),
                QString::number(1000 * i), QStringLiteral("0.%1").arg(i)});
    WriteTemplate([](ReportModel& t) {
        // Discards what WriteTemplate put in, page size included, which is why that is set again
        // next.
        t.clearTemplate();
        t.pagesizelist.put("pg_1", "793(|)1122(|)94(|)94(|)94(|)94");
        FGrid g;
        g.gid = 1;
        g.sx = 94;
        g.sy = 120;
        g.ex = 396;
        g.ey = 180;
        g.tcol = 2;
        g.traw = 2;
        g.cnum = 4;
        g.pagename = "pg_1";
        t.gridslist.put(gridKey(1), gridToStr(g));
        t.basegrids.put(gridKey(1), gridToStr(g));
        const char* cols[] = {"A", "B"};
        for (int col = 0; col < 2; ++col)
            for (int row = 1; row <= 2; ++row) {
                Fcell c;
                c.gid = 1;
                c.cid = QStringLiteral("%1%2").arg(QLatin1String(cols[col])).arg(row);
                // Neighbours share an edge: A spans 94 to 245 and B 245 to 396, the rows 120 to
                // 150 and 150 to 180, which together fill the grid exactly.
                c.sx = 94 + col * 151;
                c.ex = c.sx + 151;
                c.sy = 120 + (row - 1) * 30;
                c.ey = c.sy + 30;
                c.pagename = "pg_1";
                if (row == 1)
                    c.lb_name = "lb_1_" + c.cid;
                t.cellslist.put(cellKey(1, c.cid), cellToStr(c));
                t.basecells.put(cellKey(1, c.cid), cellToStr(c));
            }
        // The label box is the cell inset by 2 on each side: A1 at 94, 120 and 151 by 30 gives 96,
        // 122, 147, 26.
        t.lbs_list.put("lb_1_A1", "lb_1_A1(|)标定点(|)宋体(|)10(|)96,122,147,26(|)0(|)0(|)0(|)2(|)2(|)0");
        t.lbs_list.put("lb_1_B1", "lb_1_B1(|)实测值(|)宋体(|)10(|)247,122,147,26(|)0(|)0(|)0(|)2(|)2(|)0");
        t.lb_datas.put("LD_1_A2", "LD_1_A2(|)@标定值(|)宋体(|)10(|)96,152,147,26(|)0(|)0(|)0(|)2(|)2(|)0");
        t.lb_datas.put("LD_1_B2", "LD_1_B2(|)@实测值(|)宋体(|)10(|)247,152,147,26(|)0(|)0(|)0(|)2(|)2(|)0");
        t.chartslist.put(kChartKey, "Cht_3_A1(|)宋体(|)力值(kN)(|)20(|)0(|)90(|)宋体(|)时间(s)(|)20(|)0(|)0");
    });
    // Replaces the 0 from SetUp; SampleCount matches the five rows inserted above.
    Set("PrintType", "1");
    Set("SampleCount", "5");
}
