// The area a start through the remote-control record is given is the area of the
// specimen on every surface: the strengths are worked over it, and it is what the
// specimen's stored rows, the Excel export and the printed record show beside them. A
// rebar group made for Φ20 bars (314.16 mm²) pulled over the caller's 254.47 mm² (a
// Φ18 bar's), and a modulus prism group of 100 × 100 mm prisms loaded over the
// caller's 22,500 mm². Groups of axial-tension prisms, modulus prisms and cylinders
// printed and exported after specimens ran over areas their size does not give, and a
// group of metal compression pieces, which has no size, with each piece's S0. The
// type's own area kept for the groups made after such a specimen. Against
// xovsim holding the group's specimen; the strengths checked by hand from the peak of
// the stored curve, or from the printed force, over the caller's area. A group of
// prisms over areas of their own takes its value from their own strengths.
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

#include "e2e/query_page_driver.h"
#include "e2e/remote_soak.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/datapoints.h"
#include "main/core/grid_model.h"
#include "main/core/grids.h"
#include "main/core/report_program.h"
#include "main/core/setup_files.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/link/linkruntime.h"
#include "main/records/query_page.h"
#include "main/run/remote_record.h"
#include "platform/codec.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

QJsonObject Told(const RemoteRecord& rec)
{
    return QJsonDocument::fromJson(plat::DecodeGbk(rec.ResultBytes()).toUtf8()).object();
}

// The highest load of a specimen's stored curve, N.
double CurvePeak(const QString& id)
{
    double top = 0;
    for (const DataPoint& p : LoadDataPoints(TypeDb.Series, id))
        top = std::max(top, double(p.LoadValue));
    return top;
}

QString FinishedSampleID(int n)
{
    QSqlQuery q = RunSql(TypeDb.ExpsList,
                         "select SampleID from SampleInfo where SeriesID = ? and SampleNo = ? and status = 2 "
                         "order by SaveTotal desc",
                         {CurSeries.SeriesID, n});
    return q.next() ? q.value(0).toString() : QString();
}

// The cells of the first worksheet of the workbook at `path`, read with the standard
// library's zip and XML readers (shared strings resolved): "row,col<TAB>text" lines.
std::map<std::pair<int, int>, QString> SheetCells(const QString& path)
{
    static const char* script = R"(
import re, sys, zipfile
import xml.etree.ElementTree as ET
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
z = zipfile.ZipFile(sys.argv[1])
shared = []
if 'xl/sharedStrings.xml' in z.namelist():
    for si in ET.fromstring(z.read('xl/sharedStrings.xml')).findall('m:si', ns):
        shared.append(''.join(t.text or '' for t in si.iter('{%s}t' % ns['m'])))
for c in ET.fromstring(z.read('xl/worksheets/sheet1.xml')).iter('{%s}c' % ns['m']):
    ref = re.match(r'([A-Z]+)(\d+)', c.get('r'))
    col = 0
    for ch in ref.group(1):
        col = col * 26 + ord(ch) - 64
    v = c.find('m:v', ns)
    if c.get('t') == 's':
        text = shared[int(v.text)]
    elif c.get('t') == 'inlineStr':
        text = ''.join(t.text or '' for t in c.iter('{%s}t' % ns['m']))
    else:
        text = v.text if v is not None else ''
    sys.stdout.write('%s,%d\t%s\n' % (ref.group(2), col, text))
)";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    p.waitForFinished(60000);
    std::map<std::pair<int, int>, QString> cells;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        const QString at = line.section(u'\t', 0, 0);
        cells[{at.section(u',', 0, 0).toInt(), at.section(u',', 1, 1).toInt()}] = line.section(u'\t', 1);
    }
    return cells;
}

// Under each name the workbook holds (a name in one row, its value below it), the value.
std::map<QString, QString> ValuesByName(const std::map<std::pair<int, int>, QString>& cells)
{
    std::map<QString, QString> out;
    for (const auto& [at, text] : cells) {
        const auto below = cells.find({at.first + 1, at.second});
        if (below != cells.end())
            out.try_emplace(text, below->second);
    }
    return out;
}

// The text of a PDF as pdftotext reads it, its lines as laid out.
QString PdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Head name (its unit dropped) → value of specimen `n`'s row in the tables of a printed
// page whose heads start with 试件序号.
std::map<QString, QString> PrintedRow(const QString& pdf, int n)
{
    std::map<QString, QString> out;
    QStringList heads;
    for (const QString& line : PdfText(pdf).split(u'\n')) {
        const QStringList cells = line.split(u' ', Qt::SkipEmptyParts);
        if (cells.value(0) == QStringLiteral("试件序号")) {
            heads = cells;
            continue;
        }
        if (heads.isEmpty() || cells.size() != heads.size() || cells[0].toInt() != n)
            continue;
        for (int c = 1; c < cells.size(); ++c)
            out.try_emplace(heads[c].section(u'(', 0, 0), cells[c]);
    }
    return out;
}

// What a printed page says of the areas its specimens were worked over: specimen
// number → area (mm²) by its note ("试件1、2的强度按截面积…mm²计算，试件3按…mm²计算"),
// and the section it gives the group's size (试件规格 → area) as a reader finds it there.
struct PrintedAreas {
    std::map<int, double> own;
    QString size;
    double sizeArea = 0;
};
PrintedAreas ReadPrintedAreas(const QString& pageText)
{
    QString t = pageText;
    t.remove(QRegularExpression(QStringLiteral("\\s")));
    PrintedAreas out;
    const QRegularExpression part(QStringLiteral("试件([0-9、]+)(?:的强度)?按(?:截面积)?([0-9.]+)mm²计算"));
    for (auto it = part.globalMatch(t); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        for (const QString& n : m.captured(1).split(u'、'))
            out.own[n.toInt()] = m.captured(2).toDouble();
    }
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("试件规格([^的]+)的截面积为([0-9.]+)mm²")).match(t);
    if (size.hasMatch()) {
        out.size = size.captured(1);
        out.sizeArea = size.captured(2).toDouble();
    }
    return out;
}

// Under the heading `heading` of a workbook (a name in the row below it, its value
// below that), the value of `name`; empty where there is none.
QString BlockValue(const std::map<std::pair<int, int>, QString>& cells, const QString& heading, const QString& name)
{
    for (const auto& [at, text] : cells) {
        if (text != heading)
            continue;
        for (const auto& [at2, text2] : cells)
            if (at2.first == at.first + 1 && text2 == name) {
                const auto v = cells.find({at.first + 2, at2.second});
                return v == cells.end() ? QString() : v->second;
            }
    }
    return {};
}

class RemoteAreaE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With the installation's own report program, as an operator's xovadmin makes it.
        soak.bench.installer = QStringLiteral(XOVADMIN_EXE);
        ASSERT_TRUE(soak.Start(1, SoakPace(), error) && soak.OpenRecord(error)) << error.toStdString();
    }
    void TearDown() override { soak.bench.Stop(); }

    // Specimen `n` of the open group through the record over the caller's `area` (once
    // the group has taken it), up to its result text; the text as the caller reads it.
    QJsonObject RunOver(float area, int n = 1)
    {
        RemoteRecord rec = soak.Rec();
        rec.SetFloat(remote::Area, area);
        if (!QTest::qWaitFor([area] { return CurSeries.area == area; }, 5000)) {
            ADD_FAILURE() << "the area was not taken";
            return {};
        }
        SoakSpecimen s;
        s.n = n;
        QString stall;
        if (!soak.RunBar(s, stall)) {
            ADD_FAILURE() << stall.toStdString();
            return {};
        }
        return Told(rec);
    }

    // The workbench's "打印" of the open group into `pdf`, by the installation's own
    // report program, with no box shown.
    ::testing::AssertionResult PrintFromTheWorkbench(TFrm_main* main, const QString& pdf)
    {
        ScriptedPrompt& prompt = soak.bench.prompt;
        qputenv("KALMORA_REPORT_PDF", pdf.toUtf8());
        prompt.ClearShown();
        Child<QPushButton>(main, "Btn_Exp_print")->click();
        qunsetenv("KALMORA_REPORT_PDF");
        if (!prompt.Shown().empty())
            return ::testing::AssertionFailure() << prompt.ShownTexts().join('|').toStdString();
        if (!QTest::qWaitFor([&] { return QFile::exists(pdf) && RunningReportPrograms() == 0; }, 90000))
            return ::testing::AssertionFailure() << "no report";
        return ::testing::AssertionSuccess();
    }

    // The open group printed both ways: the workbench's "打印", and the report program
    // started on its own after it. The two PDFs, none where either failed.
    QStringList PrintBothWays(TFrm_main* main, const QString& tag)
    {
        const QString printed = soak.bench.Home() + QStringLiteral("/printed-%1.pdf").arg(tag);
        const QString alone = soak.bench.Home() + QStringLiteral("/alone-%1.pdf").arg(tag);
        const ::testing::AssertionResult fromWorkbench = PrintFromTheWorkbench(main, printed);
        EXPECT_TRUE(fromWorkbench);
        if (!fromWorkbench)
            return {};
        QProcess report;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KALMORA_HOME"), soak.bench.Home());
        report.setProcessEnvironment(env);
        report.start(soak.bench.Home() + QStringLiteral("/Bin/xovreport"), {QStringLiteral("--pdf"), alone});
        EXPECT_TRUE(report.waitForFinished(90000));
        EXPECT_EQ(report.exitCode(), 0) << report.readAllStandardError().toStdString();
        if (report.state() != QProcess::NotRunning || report.exitCode() != 0)
            return {};
        return {printed, alone};
    }

    RemoteSoak soak;
    QString error;
};

// The bar pulled over 254.47 mm² (Φ18) in a group made for Φ20: its stored area, the
// area in the export and on the printed record are 254.47, and its strengths are its
// forces over that area by GB/T 228.1 (steps of 5 MPa): the tensile strength the curve's
// peak over 254.47 mm², each strength the stored force over it (within the force's
// rounding to 0.01 kN). Before, the rows said 314.159 beside strengths worked over
// 254.47, and a reader of the page got 440 and 610 MPa from the page's own numbers
// where it said 540 and 750.
TEST_F(RemoteAreaE2e, ARebarPulledOverTheCallersAreaShowsThatAreaEverywhere)
{
    constexpr float kGiven = 254.47f;
    const QJsonObject told = RunOver(kGiven);
    ASSERT_EQ(told.value("results").toString().toStdString(), "成功") << QJsonDocument(told).toJson().toStdString();
    const QString id = FinishedSampleID(1);
    ASSERT_FALSE(id.isEmpty());

    // The stored rows.
    const QString area = StoredSampleParam(id, QStringLiteral("用户参数"), QStringLiteral("原始横截面积"));
    EXPECT_EQ(area.toStdString(), "254.47");
    EXPECT_EQ(StoredSampleParam(id, QStringLiteral("用户参数"), QStringLiteral("直径")).toDouble(), 20)
        << "the group's dimension stays as the group has it";
    const double peak = CurvePeak(id);
    ASSERT_GT(peak, 150000);
    const QString rm = StoredSampleParam(id, QStringLiteral("结果参数"), QStringLiteral("抗拉强度"));
    EXPECT_TRUE(RoundsTo(rm, peak / kGiven, 5)) << rm.toStdString() << " MPa, by hand " << peak / kGiven;
    const struct {
        const char *force, *strength, *key;
    } pairs[] = {{"最大力", "抗拉强度", "Rm"}, {"下屈服力", "下屈服强度", "ReL"}, {"上屈服力", "上屈服强度", "ReH"}};
    std::map<QString, QString> stored;
    for (const auto& p : pairs) {
        const QString force = StoredSampleParam(id, QStringLiteral("基本参数"), QString::fromUtf8(p.force));
        const QString strength = StoredSampleParam(id, QStringLiteral("结果参数"), QString::fromUtf8(p.strength));
        if (force.toDouble() <= 0)
            continue; // a yield the run did not determine
        stored[QString::fromUtf8(p.force)] = force;
        stored[QString::fromUtf8(p.strength)] = strength;
        EXPECT_TRUE(RoundsTo(strength, force.toDouble() * 1000 / kGiven, 5, 5.0 / kGiven))
            << p.strength << " " << strength.toStdString() << " MPa stored beside " << p.force << " "
            << force.toStdString() << " kN over " << kGiven << " mm²";
        EXPECT_EQ(told.value(p.key).toString(), strength) << p.key;
    }
    ASSERT_TRUE(stored.count(QStringLiteral("下屈服强度"))) << "the bar's lower yield";

    TFrm_main* main = soak.bench.App().MainWindow();
    ASSERT_NE(main, nullptr);
    main->show(); // the tray's window, as the lab opens it to look at the day's bars
    ScriptedPrompt& prompt = soak.bench.prompt;
    PromptScope asked(&prompt); // the operator at the screen answers the boxes of the export and print

    // The workbench's "打印", into a PDF by the installation's own report program.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        ADD_FAILURE() << "poppler-utils are not installed";
    } else {
        const QString pdf = soak.bench.Home() + QStringLiteral("/printed.pdf");
        ASSERT_TRUE(PrintFromTheWorkbench(main, pdf));
        const std::map<QString, QString> row = PrintedRow(pdf, 1);
        ASSERT_TRUE(row.count(QStringLiteral("原始横截面积"))) << "no area printed";
        EXPECT_EQ(row.at(QStringLiteral("原始横截面积")).toDouble(), 254.47);
        for (const auto& [name, value] : stored)
            if (row.count(name))
                EXPECT_EQ(row.at(name).toDouble(), value.toDouble()) << name.toStdString();
        EXPECT_TRUE(row.count(QStringLiteral("抗拉强度"))) << "no tensile strength printed";
    }

    // The query page's "导出EXCEL" on the group.
    plat::IniFile(soak.bench.Home() + QStringLiteral("/SystemSet/setup.ini")).writeString("LinkSet", "IsExcel", "1");
    ExcelSwitch = 1;
    const QString seriesID = CurSeries.SeriesID;
    Child<QPushButton>(main, "Btn_Exp_report")->click();
    ASSERT_TRUE(ClickQueryGroup(main, seriesID));
    const QString out = soak.bench.Home() + QStringLiteral("/remote.xlsx");
    prompt.ClearShown();
    prompt.AnswerFile(out);
    Child<QPushButton>(main, "Btn_Rep_Excel")->click();
    ASSERT_TRUE(QFile::exists(out)) << prompt.ShownTexts().join('|').toStdString();
    const std::map<QString, QString> sheet = ValuesByName(SheetCells(out));
    ASSERT_TRUE(sheet.count(QStringLiteral("原始横截面积"))) << "no area exported";
    EXPECT_EQ(sheet.at(QStringLiteral("原始横截面积")).toDouble(), 254.47);
    for (const auto& [name, value] : stored)
        if (sheet.count(name))
            EXPECT_EQ(sheet.at(name).toDouble(), value.toDouble()) << name.toStdString();
}

// A prism of the elastic-modulus test (100 × 100 × 300 in the group) loaded through the
// record over the caller's 22,500 mm², as the other types and the record's own
// description take it: its compressive strength is the peak over 22,500 mm² (GB/T
// 50081, to 0.1 MPa), told as stored. Before, 120 divided by the group's 10,000 mm²
// whatever the record said (19.8 MPa where 8.8 was due).
TEST_F(RemoteAreaE2e, AModulusPrismIsWorkedOverTheCallersArea)
{
    ASSERT_TRUE(soak.bench.sim.Command(QStringLiteral("specimen auto")).startsWith(QStringLiteral("ok")));
    ASSERT_TRUE(soak.bench.NewGroup(QStringLiteral("466415C4-F1F9-5A38-803D-7ED89C730DCE"), QStringLiteral("T-120"), 1,
                                    error))
        << error.toStdString();
    ASSERT_EQ(CurExpType.TypeSign1, 120);
    // Short holds, as a lab shortens them for a trial run; the type's own step modes.
    SetGridParam(&Workbench().seriesGrid, QStringLiteral("对中定荷时间(s)"), QStringLiteral("2"));
    SetGridParam(&Workbench().seriesGrid, QStringLiteral("预压定荷时间(s)"), QStringLiteral("1"));
    soak.LeaveStepsToTheType();
    constexpr float kGiven = 22500;
    const QJsonObject told = RunOver(kGiven);
    ASSERT_EQ(told.value("results").toString().toStdString(), "成功") << QJsonDocument(told).toJson().toStdString();
    EXPECT_EQ(soak.bench.LastServed().kind.toStdString(), "prism");
    const QString id = FinishedSampleID(1);
    ASSERT_FALSE(id.isEmpty());
    const double peak = CurvePeak(id);
    ASSERT_GT(peak, 0);
    const QString strength = StoredSampleParam(id, QStringLiteral("结果参数"), QStringLiteral("抗压强度"));
    EXPECT_TRUE(RoundsTo(strength, peak / kGiven, 0.1)) << strength.toStdString() << " MPa, by hand " << peak / kGiven
                                                        << " over the caller's area, " << peak / 10000
                                                        << " over the group's";
    EXPECT_EQ(told.value("Rm").toString(), strength);
}

// The type's row of an area, as the next group of the type starts from it.
struct TypeAreaRow {
    QString value, subType1, subValue1;
};
TypeAreaRow TypeArea(const QString& name, const QString& shape)
{
    QSqlQuery q = RunSql(TypeDb.ExpParam,
                         "select ParamValue, ParamSubType1, ParamSubvalue1 from Exp_Std_Params where "
                         "ParamType = '用户参数' and ParamName = ? and Shape = ? order by ID",
                         {name, shape});
    if (!q.next())
        return {QStringLiteral("<no row>"), {}, {}};
    return {q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed()};
}

// A specimen started through the record over an area of its own, shown again on the
// workbench by the operator's click in the tree, and then a new group of the type made
// through the workbench's "新建试验编号": the area stays with the specimen that was
// given it. The type keeps its own area, and the new group starts from the area its own
// size gives: a rebar group of Φ16 from π·16²/4 (the type's area stays the formula of
// the diameter), a group of axial-tension prisms of 100 × 100 mm from 10,000 mm².
// Before, showing the specimen copied the caller's area into the type for good: every
// later rebar group was tested over 300 mm² whatever diameter was typed, and a later
// prism group over 19,600 mm².
TEST_F(RemoteAreaE2e, AnAreaGivenThroughTheRecordStaysWithItsSpecimen)
{
    ASSERT_TRUE(soak.bench.sim.Command(QStringLiteral("specimen auto")).startsWith(QStringLiteral("ok")));
    TFrm_main* main = soak.bench.App().MainWindow();
    ASSERT_NE(main, nullptr);
    main->show();
    ModalAnswers answers;
    answers.Start();
    QString number, diameter;
    AnswerNewGroupsWith(answers, [&] { return NewGroupInput{number, 1, {}, diameter}; });
    auto* tree = Child<QTreeWidget>(main, "TV_test");
    auto* prev = Child<QTableWidget>(main, "SG_Exp_Prev");
    ASSERT_TRUE(tree && prev);
    // The operator's click on specimen 1 of the tree.
    auto showSpecimenOne = [&] {
        QTreeWidgetItem* root = tree->topLevelItem(0);
        if (!root || root->childCount() < 1)
            return false;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(root->child(0)).center());
        return Workbench().SelectedSpecimen() == 1;
    };
    auto newGroup = [&](const QString& n, const QString& d) {
        number = n;
        diameter = d;
        Child<QPushButton>(main, "Btn_Exp_add1")->click();
        return QTest::qWaitFor([&] { return CurSeries.SeriesName == n; }, 5000);
    };
    auto gridArea = [&] { return plat::ParseReal(NamedValue(prev, QStringLiteral("原始横截面积"))).value_or(-1); };

    // A rebar of the Φ20 group over 300 mm², then a group of Φ16 bars.
    const QJsonObject bar = RunOver(300);
    ASSERT_EQ(bar.value("results").toString().toStdString(), "成功") << QJsonDocument(bar).toJson().toStdString();
    const QString barID = FinishedSampleID(1);
    ASSERT_FALSE(barID.isEmpty());
    ASSERT_TRUE(showSpecimenOne());
    EXPECT_EQ(StoredSampleParam(barID, QStringLiteral("用户参数"), QStringLiteral("原始横截面积")).toStdString(), "300");
    TypeAreaRow row = TypeArea(QStringLiteral("原始横截面积"), QStringLiteral("圆形"));
    EXPECT_EQ((row.subType1 + " " + row.subValue1).toStdString(), "基本参数 直径平方") << "the type's formula";
    ASSERT_TRUE(newGroup(QStringLiteral("R-16"), QStringLiteral("16")));
    ASSERT_TRUE(showSpecimenOne());
    EXPECT_NEAR(gridArea(), M_PI * 16 * 16 / 4, 0.005) << "the Φ16 group's area";
    EXPECT_NEAR(TypeArea(QStringLiteral("原始横截面积"), QStringLiteral("圆形")).value.toDouble(), M_PI * 16 * 16 / 4,
                0.005);

    // A prism of a 100 × 100 mm group of axial tension over 19,600 mm², then a group
    // of the type's own size.
    ASSERT_TRUE(soak.bench.NewGroup(QStringLiteral("A9713124-971F-4C45-9802-996F1C79C5EF"), QStringLiteral("A-1"), 1,
                                    error))
        << error.toStdString();
    ASSERT_EQ(CurExpType.TypeSign1, 51);
    soak.LeaveStepsToTheType();
    const QJsonObject prism = RunOver(19600);
    ASSERT_EQ(prism.value("results").toString().toStdString(), "成功") << QJsonDocument(prism).toJson().toStdString();
    const QString prismID = FinishedSampleID(1);
    ASSERT_FALSE(prismID.isEmpty());
    main->Services().WorkbenchShow();
    ASSERT_TRUE(showSpecimenOne());
    EXPECT_EQ(StoredSampleParam(prismID, QStringLiteral("用户参数"), QStringLiteral("原始横截面积")).toStdString(),
              "19600");
    EXPECT_EQ(TypeArea(QStringLiteral("原始横截面积"), QStringLiteral("无关")).value.toDouble(), 100.0 * 100);
    ASSERT_TRUE(newGroup(QStringLiteral("A-2"), QString()));
    ASSERT_TRUE(showSpecimenOne());
    EXPECT_EQ(GetGridParam(&Workbench().seriesGrid, QStringLiteral("试件规格(mm)")).toStdString(), "100*100*550");
    EXPECT_EQ(gridArea(), 100.0 * 100) << "the new prism group's area";
}

// A group whose strengths are the force over the specimen's own section, started
// through the record over areas other than the one its size gives. The record printed
// from the workbench's hand-over shows the group's 试件规格; below the specimens it says
// the area each other specimen was worked over, so that every strength on the page is
// the page's force over an area on the page (GB/T 50081 and DL/T 5150, the force
// rounded to 0.01 kN). A specimen over the size's own section is not named. The same
// page comes from `xovreport --pdf` started on its own after the hand-over. The export
// says each such area beside the specimen. Before, 51 printed 100*100*550 beside a
// strength worked over 9,025 mm², and 120 and 158 kept no area at all.
struct AreaCase {
    const char* expID;
    int code;
    const char* size;      // the group's 试件规格, as its template gives it
    double sizeArea;       // its section, by hand
    std::vector<float> areas; // the caller's area for specimen 1, 2, ...
    const char* force;     // the stored and printed force, kN
    const char* strength;  // the stored and printed strength
    double step;           // its rounding
    std::vector<std::pair<const char*, const char*>> group; // short holds, as a lab shortens them for a trial
};

TEST_F(RemoteAreaE2e, ThePrintedRecordAndTheExportSayTheAreaEachStrengthWasWorkedOver)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    const AreaCase cases[] = {
        // Axial tension of 100 × 100 mm prisms: the first over the group's 10,000 mm², the
        // second over a measured 95 × 95 mm.
        {"A9713124-971F-4C45-9802-996F1C79C5EF", 51, "100*100*550", 100.0 * 100, {10000, 9025}, "破坏载荷",
         "轴向抗拉强度", 0.01, {}},
        // A modulus prism of a 100 × 100 mm group over 15,000 mm².
        {"466415C4-F1F9-5A38-803D-7ED89C730DCE", 120, "100*100*300", 100.0 * 100, {15000}, "最大力", "抗压强度", 0.1,
         {{"对中定荷时间(s)", "2"}, {"预压定荷时间(s)", "1"}}},
        // A Φ150 cylinder group loaded over a Φ100 section.
        {"5E8C993C-1AB7-50E2-9BF1-3BB1B417CE3C", 158, "Φ150*300", M_PI * 75 * 75, {7853.98f}, "最大力", "抗压强度",
         0.1, {{"定荷时间(s)", "2"}, {"载荷速度(kN/s)", "10"}}},
    };
    ASSERT_TRUE(soak.bench.sim.Command(QStringLiteral("specimen auto")).startsWith(QStringLiteral("ok")));
    TFrm_main* main = soak.bench.App().MainWindow();
    ASSERT_NE(main, nullptr);
    main->show();
    ScriptedPrompt& prompt = soak.bench.prompt;
    plat::IniFile(soak.bench.Home() + QStringLiteral("/SystemSet/setup.ini")).writeString("LinkSet", "IsExcel", "1");
    ExcelSwitch = 1;
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(c.code);
        const int count = int(c.areas.size());
        ASSERT_TRUE(soak.bench.NewGroup(QString::fromLatin1(c.expID), QStringLiteral("A-%1").arg(c.code), count, error))
            << error.toStdString();
        ASSERT_EQ(CurExpType.TypeSign1, c.code);
        ASSERT_EQ(GetGridParam(&Workbench().seriesGrid, QStringLiteral("试件规格(mm)")).toStdString(), c.size);
        for (const auto& [row, value] : c.group)
            SetGridParam(&Workbench().seriesGrid, QString::fromUtf8(row), QString::fromUtf8(value));
        soak.LeaveStepsToTheType();
        std::map<int, QString> force, strength;
        for (int n = 1; n <= count; ++n) {
            const QJsonObject told = RunOver(c.areas[size_t(n - 1)], n);
            ASSERT_EQ(told.value("results").toString().toStdString(), "成功")
                << QJsonDocument(told).toJson().toStdString();
            const QString id = FinishedSampleID(n);
            ASSERT_FALSE(id.isEmpty());
            force[n] = StoredSampleParam(id, QStringLiteral("结果参数"), QString::fromUtf8(c.force));
            strength[n] = StoredSampleParam(id, QStringLiteral("结果参数"), QString::fromUtf8(c.strength));
            EXPECT_EQ(StoredSampleParam(id, QStringLiteral("用户参数"), QStringLiteral("原始横截面积")),
                      plat::SingleToStr(c.areas[size_t(n - 1)]))
                << "the area specimen " << n << " was worked over stays with it";
        }

        // The workbench's "打印", and the report program started on its own after it;
        // the operator at the screen answers the boxes of the print and the export.
        PromptScope asked(&prompt);
        const QStringList pdfs = PrintBothWays(main, QString::number(c.code));
        ASSERT_EQ(pdfs.size(), 2);
        for (const QString& pdf : pdfs) {
            SCOPED_TRACE(pdf.toStdString());
            const QString text = PdfText(pdf);
            SCOPED_TRACE(text.toStdString());
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.size))) << "the group's size";
            const PrintedAreas areas = ReadPrintedAreas(text);
            EXPECT_EQ(areas.size.toStdString(), c.size);
            EXPECT_NEAR(areas.sizeArea, c.sizeArea, 0.005) << "the section of the group's size";
            for (int n = 1; n <= count; ++n) {
                SCOPED_TRACE(n);
                const double given = c.areas[size_t(n - 1)];
                const bool ownArea = std::fabs(given - c.sizeArea) > 0.01;
                EXPECT_EQ(areas.own.count(n), ownArea ? 1u : 0u) << "a specimen named beside the size";
                const double area = ownArea && areas.own.count(n) ? areas.own.at(n) : areas.sizeArea;
                EXPECT_NEAR(area, given, 0.005);
                // The page's strength from the page's force over the page's area.
                const std::map<QString, QString> row = PrintedRow(pdf, n);
                const QString f = row.count(c.force) ? row.at(c.force) : QString();
                const QString r = row.count(c.strength) ? row.at(c.strength) : QString();
                EXPECT_EQ(f, force[n]) << c.force;
                EXPECT_EQ(r, strength[n]) << c.strength;
                EXPECT_TRUE(area > 0 && RoundsTo(r, f.toDouble() * 1000 / area, c.step, 5.0 / area))
                    << r.toStdString() << " MPa printed beside " << f.toStdString() << " kN over " << area << " mm²";
            }
        }

        // The query page's "导出EXCEL": each specimen's area under its own heading.
        Child<QPushButton>(main, "Btn_Exp_report")->click();
        ASSERT_TRUE(ClickQueryGroup(main, CurSeries.SeriesID));
        const QString out = soak.bench.Home() + QStringLiteral("/area-%1.xlsx").arg(c.code);
        prompt.ClearShown();
        prompt.AnswerFile(out);
        Child<QPushButton>(main, "Btn_Rep_Excel")->click();
        ASSERT_TRUE(QFile::exists(out)) << prompt.ShownTexts().join('|').toStdString();
        const auto sheet = SheetCells(out);
        EXPECT_EQ(ValuesByName(sheet)[QStringLiteral("试件规格(mm)")].toStdString(), c.size);
        for (int n = 1; n <= count; ++n) {
            const QString heading = QStringLiteral("试件%1试验前参数：").arg(n);
            const QString area = BlockValue(sheet, heading, QStringLiteral("原始横截面积"));
            // The tensile export lists every specimen's parameters; the others name an
            // area the group's size does not give.
            if (c.code <= 60 || std::fabs(c.areas[size_t(n - 1)] - c.sizeArea) > 0.01)
                EXPECT_EQ(area, plat::SingleToStr(c.areas[size_t(n - 1)])) << heading.toStdString();
            else
                EXPECT_TRUE(area.isEmpty()) << heading.toStdString();
        }
        Child<QPushButton>(main, "Btn_Rep_Return")->click();
    }
}

// Metal compression pieces (GB/T 7314) are measured one by one: the group has no size,
// and each piece's strengths are its forces over its own S0. Two pieces started through
// the record over areas of their own, 100 mm² (a 10 × 10 mm prism's) and 113.1 mm² (a
// Φ12 mm one's): the printed record, from the workbench's "打印" and from `xovreport
// --pdf` started on its own after it, lists each piece's S0 in its row, and each
// strength on the page is the page's force over the page's S0 (to 1 MPa); the export
// says each S0 under the piece's own heading. Before, the S0 stood on no printed record
// and in no export, and two pieces of nearly equal force printed strengths apart by an
// eighth with nothing on the page to tell why.
TEST_F(RemoteAreaE2e, AMetalCompressionPiecesS0StandsBesideItsStrengthsOnTheRecordAndInTheExport)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    ASSERT_TRUE(soak.bench.sim.Command(QStringLiteral("specimen auto")).startsWith(QStringLiteral("ok")));
    ASSERT_TRUE(soak.bench.NewGroup(QStringLiteral("2050234F-42A4-55D4-B38A-761154B7C91F"), QStringLiteral("M-150"), 2,
                                    error))
        << error.toStdString();
    ASSERT_EQ(CurExpType.TypeSign1, 150);
    soak.LeaveStepsToTheType();
    const float areas[] = {100, 113.1f};
    std::map<int, QString> s0, force, strength;
    RemoteRecord rec = soak.Rec();
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        if (LoadValue >= 500) {
            // The piece left in the machine unloaded (油缸下降, then 油缸暂停), as the
            // caller does between pieces.
            auto send = [&](int word) {
                rec.SetInt(remote::Command, word);
                return QTest::qWaitFor([&] { return rec.Int(remote::Command) == 0; }, 10000);
            };
            ASSERT_TRUE(send(remote::CylinderDown));
            ASSERT_TRUE(QTest::qWaitFor([] { return LoadValue < 200; }, 60000)) << soak.State().toStdString();
            ASSERT_TRUE(send(remote::CylinderPause));
        }
        const QJsonObject told = RunOver(areas[n - 1], n);
        ASSERT_EQ(told.value("results").toString().toStdString(), "成功") << QJsonDocument(told).toJson().toStdString();
        const QString id = FinishedSampleID(n);
        ASSERT_FALSE(id.isEmpty());
        s0[n] = StoredSampleParam(id, QStringLiteral("用户参数"), QStringLiteral("原始横截面积S0"));
        EXPECT_EQ(s0[n], plat::SingleToStr(areas[n - 1])) << "the area the piece was worked over stays with it";
        force[n] = StoredSampleParam(id, QStringLiteral("结果参数"), QStringLiteral("最大压缩力"));
        strength[n] = StoredSampleParam(id, QStringLiteral("结果参数"), QStringLiteral("最大抗压强度"));
        ASSERT_GT(force[n].toDouble(), 0);
    }

    TFrm_main* main = soak.bench.App().MainWindow();
    ASSERT_NE(main, nullptr);
    main->show();
    ScriptedPrompt& prompt = soak.bench.prompt;
    PromptScope asked(&prompt); // the operator at the screen answers the boxes of the print and the export
    const QStringList pdfs = PrintBothWays(main, QStringLiteral("150"));
    ASSERT_EQ(pdfs.size(), 2);
    for (const QString& pdf : pdfs) {
        SCOPED_TRACE(pdf.toStdString());
        SCOPED_TRACE(PdfText(pdf).toStdString());
        for (int n = 1; n <= 2; ++n) {
            SCOPED_TRACE(n);
            const std::map<QString, QString> row = PrintedRow(pdf, n);
            const auto value = [&row](const char* name) {
                const auto it = row.find(QString::fromUtf8(name));
                return it == row.end() ? QString() : it->second;
            };
            const QString area = value("原始横截面积S0"), f = value("最大压缩力"), r = value("最大抗压强度");
            EXPECT_EQ(area.toDouble(), s0[n].toDouble()) << "the piece's S0 on its row";
            EXPECT_EQ(f, force[n]);
            EXPECT_EQ(r, strength[n]);
            EXPECT_TRUE(area.toDouble() > 0 && RoundsTo(r, f.toDouble() * 1000 / area.toDouble(), 1, 5.0 / area.toDouble()))
                << r.toStdString() << " MPa printed beside " << f.toStdString() << " kN over " << area.toStdString()
                << " mm²";
        }
    }

    // The query page's "导出EXCEL": each piece's S0 under its own heading.
    plat::IniFile(soak.bench.Home() + QStringLiteral("/SystemSet/setup.ini")).writeString("LinkSet", "IsExcel", "1");
    ExcelSwitch = 1;
    Child<QPushButton>(main, "Btn_Exp_report")->click();
    ASSERT_TRUE(ClickQueryGroup(main, CurSeries.SeriesID));
    const QString out = soak.bench.Home() + QStringLiteral("/metal.xlsx");
    prompt.ClearShown();
    prompt.AnswerFile(out);
    Child<QPushButton>(main, "Btn_Rep_Excel")->click();
    ASSERT_TRUE(QFile::exists(out)) << prompt.ShownTexts().join('|').toStdString();
    const auto sheet = SheetCells(out);
    for (int n = 1; n <= 2; ++n)
        EXPECT_EQ(BlockValue(sheet, QStringLiteral("试件%1试验前参数：").arg(n), QStringLiteral("原始横截面积S0")), s0[n])
            << "specimen " << n;
}

// Three prisms of a modulus group of 100 × 100 mm started through the record over
// 10,000, 10,000 and 8,100 mm²: each strength is its force over its own area, and the
// group's 有效强度 is worked from those strengths by GB/T 50081, computed here from the
// stored ones: the middle value where one lies more than 15 % from it (the prism over
// 8,100 mm², near a quarter above the others), else their mean. The stored group rows
// (what the export and an upload read), the workbench's group grid and the record
// printed from the workbench say it. Before, the group's strength was the mean force
// over the area of the prism run last: 24.7 MPa for 20.0, 20.0 and 24.6.
TEST_F(RemoteAreaE2e, APrismGroupOverAreasOfItsOwnTakesItsValueFromTheirStrengths)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    ASSERT_TRUE(soak.bench.sim.Command(QStringLiteral("specimen auto")).startsWith(QStringLiteral("ok")));
    ASSERT_TRUE(soak.bench.NewGroup(QStringLiteral("466415C4-F1F9-5A38-803D-7ED89C730DCE"), QStringLiteral("P-120"), 3,
                                    error))
        << error.toStdString();
    ASSERT_EQ(CurExpType.TypeSign1, 120);
    ASSERT_EQ(GetGridParam(&Workbench().seriesGrid, QStringLiteral("试件规格(mm)")).toStdString(), "100*100*300");
    SetGridParam(&Workbench().seriesGrid, QStringLiteral("对中定荷时间(s)"), QStringLiteral("2"));
    SetGridParam(&Workbench().seriesGrid, QStringLiteral("预压定荷时间(s)"), QStringLiteral("1"));
    soak.LeaveStepsToTheType();
    const float areas[] = {10000, 10000, 8100};
    std::vector<double> strengths;
    std::vector<QString> strengthTexts, forces;
    for (int n = 1; n <= 3; ++n) {
        const QJsonObject told = RunOver(areas[n - 1], n);
        ASSERT_EQ(told.value("results").toString().toStdString(), "成功") << QJsonDocument(told).toJson().toStdString();
        const QString id = FinishedSampleID(n);
        ASSERT_FALSE(id.isEmpty());
        const QString strength = StoredSampleParam(id, QStringLiteral("结果参数"), QStringLiteral("抗压强度"));
        EXPECT_TRUE(RoundsTo(strength, CurvePeak(id) / areas[n - 1], 0.1)) << "specimen " << n;
        strengths.push_back(strength.toDouble());
        strengthTexts.push_back(strength);
        forces.push_back(StoredSampleParam(id, QStringLiteral("结果参数"), QStringLiteral("最大力")));
    }
    // GB/T 50081 by hand on the three strengths.
    std::vector<double> sorted = strengths;
    std::sort(sorted.begin(), sorted.end());
    const double middle = sorted[1];
    int beyond = 0;
    for (double s : strengths)
        beyond += std::fabs(s - middle) > 0.15 * middle ? 1 : 0;
    ASSERT_EQ(beyond, 1) << "the prism over 8,100 mm² lies beyond 15 % of the others";
    const QString expected = strengthTexts[size_t(std::find(strengths.begin(), strengths.end(), middle) - strengths.begin())];

    const QString groupDb = GroupDbPath(CurExpType.DirName, CurSeries.SeriesID);
    QSqlQuery stored = RunSql(groupDb, "select pValue from SeriesParam where seriesID = ? and pName = '有效强度(MPa)'",
                              {CurSeries.SeriesID});
    ASSERT_TRUE(stored.next());
    EXPECT_EQ(stored.value(0).toString().toStdString(), expected.toStdString());
    EXPECT_EQ(GetGridParam(&Workbench().seriesGrid, QStringLiteral("有效强度(MPa)")).toStdString(), expected.toStdString());
    // The force beside it is the middle prism's own.
    const QString force = GetGridParam(&Workbench().seriesGrid, QStringLiteral("有效力值(kN)"));
    EXPECT_TRUE(std::count(forces.begin(), forces.end(), force) >= 1) << force.toStdString();

    TFrm_main* main = soak.bench.App().MainWindow();
    ASSERT_NE(main, nullptr);
    main->show();
    PromptScope asked(&soak.bench.prompt);
    const QString pdf = soak.bench.Home() + QStringLiteral("/prisms.pdf");
    ASSERT_TRUE(PrintFromTheWorkbench(main, pdf));
    const QStringList words =
        PdfText(pdf).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const qsizetype at = words.indexOf(QStringLiteral("有效强度(MPa)"));
    ASSERT_GE(at, 0) << words.join(' ').toStdString();
    EXPECT_EQ(words.value(at + 1).toStdString(), expected.toStdString()) << words.join(' ').toStdString();
}

} // namespace
