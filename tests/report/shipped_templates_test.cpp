// The report templates the installation ships for the hand-overs of the main program:
// each one read from the build's starter installation and filled on a recorded
// group of its kind (or on calibration rows).
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

#include "platform/db.h"
#include "platform/ini.h"
#include "report/database.h"
#include "report/fill.h"
#include "report/page_flow.h"
#include "report/page_heads.h"
#include "report/report_error.h"
#include "report/template_file.h"
#include "support/starter_home.h"

using namespace rpt;

namespace {

// One specimen column of a template: the parameter it shows and where its value stands.
struct Column {
    const char* param;
    const char* cell; // column letter of the specimen table (data row 2)
    int table = 2;    // a record too wide for one table goes on in a second one below
};

struct TestTemplate {
    const char* file;
    bool chart;
    const char* title;
    const char* type; // the starter type whose group fills it
    std::vector<Column> columns;
    // A group parameter of table 1, row 3 (empty: the template has no such row).
    const char* groupParam = "";
    const char* groupValue = "";
    // The group's representative values as the program stores them (group parameters),
    // with the cell of table 1 where each stands.
    std::vector<Column> results = {};
};

const std::vector<Column> kTensile = {
    {"原始横截面积", "B"},        {"最大力", "C"},       {"上屈服强度", "D"},        {"下屈服力", "E"},
    {"下屈服强度", "F"},          {"规定塑性延伸强度", "B", 3}, {"抗拉强度", "C", 3}, {"最大力总延伸率", "D", 3},
    {"断后标距", "E", 3},         {"断后伸长率", "F", 3}, {"屈强比", "G", 3}};
const std::vector<Column> kAxial = {{"破坏载荷", "B"}, {"轴向抗拉强度", "C"}, {"极限拉伸值", "D"}, {"弹性模量", "E"},
                                    {"断裂位置符合要求", "F"}};
const std::vector<Column> kCover = {{"最大力", "B"}, {"残留变形", "C"}, {"是否有裂纹", "D"}};
// Each metal piece's own S0 beside its strengths: the group has no size that gives it.
const std::vector<Column> kMetal = {{"原始横截面积S0", "B"},    {"最大压缩力", "C"},         {"最大抗压强度", "D"},
                                     {"压缩弹性模量", "E"},      {"上压缩屈服强度", "B", 3}, {"下压缩屈服强度", "C", 3},
                                     {"规定非比例压缩强度", "D", 3}};
const std::vector<Column> kModulusGroup = {{"有效力值(kN)", "B7"}, {"有效强度(MPa)", "D7"}};
const std::vector<Column> kCompressive = {{"最大力", "B"}, {"抗压强度", "C"}};
const std::vector<Column> kFlexural = {{"最大力", "B"}, {"抗折强度", "C"}};
const std::vector<Column> kCompressiveGroup = {{"有效力值(kN)", "B4"}, {"有效强度(MPa)", "D4"}};
const std::vector<Column> kFlexuralGroup = {{"有效力值(N)", "B4"}, {"有效强度(MPa)", "D4"}};
const std::vector<Column> kAxialGroup = {
    {"平均抗拉强度(MPa)", "B5"}, {"平均极限拉伸值(10⁻⁶)", "D5"}, {"平均弹性模量(MPa)", "B6"}};
const std::vector<Column> kStatisticsGroup = {{"平均值(MPa)", "B5"}, {"标准差(MPa)", "D5"}, {"变异系数(%)", "B6"}};
const std::vector<Column> kStandardValueGroup = {{"平均值(MPa)", "B5"}, {"标准差(MPa)", "D5"}, {"标准值(MPa)", "B6"}};

const char* kRebar = "钢筋原材试验";
const char* kConcrete = "普通混凝土抗压";
const char* kBeam = "普通混凝土抗折";
const char* kPrism = "混凝土轴向拉伸";
const char* kCoverType = "铸铁检查井盖试验";

const TestTemplate kTestTemplates[] = {
    {"物理力学试验记录.tsr", true, "钢筋拉伸试验记录", kRebar, kTensile, "牌号", "HRB400E"},
    {"物理力学试验记录(无图表).tsr", false, "钢筋拉伸试验记录", kRebar, kTensile, "牌号", "HRB400E"},
    {"轴向抗拉试验记录.tsr", true, "轴向抗拉试验记录", kPrism, kAxial, "强度等级", "C30", kAxialGroup},
    {"轴向抗拉试验记录(无图表).tsr", false, "轴向抗拉试验记录", kPrism, kAxial, "强度等级", "C30", kAxialGroup},
    {"铸铁检查井盖试验记录.tsr", true, "铸铁检查井盖试验记录", kCoverType, kCover, "试件规格(mm)", "700"},
    {"铸铁检查井盖试验记录(无图表).tsr", false, "铸铁检查井盖试验记录", kCoverType, kCover, "试件规格(mm)", "700"},
    {"混凝土弹性模量试验记录.tsr", true, "混凝土弹性模量试验记录", "混凝土弹性模量试验", kCompressive, "强度等级", "C30",
     kModulusGroup},
    {"圆柱体弹性模量试验记录.tsr", true, "圆柱体弹性模量试验记录", "圆柱体弹性模量试验", kCompressive, "试件规格(mm)",
     "Φ150*300"},
    {"金属压缩试验记录.tsr", true, "金属压缩试验记录", "金属压缩试验铸铁", kMetal, "牌号", "HT200"},
    {"抗压试验记录.tsr", true, "抗压强度试验记录", kConcrete, kCompressive, "强度等级", "C30", kCompressiveGroup},
    {"抗压试验记录(无图表).tsr", false, "抗压强度试验记录", kConcrete, kCompressive, "强度等级", "C30", kCompressiveGroup},
    {"抗折试验记录.tsr", true, "抗折强度试验记录", kBeam, kFlexural, "强度等级", "C30", kFlexuralGroup},
    {"抗折试验记录(无图表).tsr", false, "抗折强度试验记录", kBeam, kFlexural, "强度等级", "C30", kFlexuralGroup},
    {"混凝土抗压强度统计试验记录.tsr", false, "混凝土抗压强度统计试验记录", "混凝土抗压强度统计", kCompressive,
     "强度等级", "C30", kStatisticsGroup},
    {"混凝土抗压强度标准值试验记录.tsr", false, "混凝土抗压强度标准值试验记录", "混凝土抗压强度标准值", kCompressive,
     "强度等级", "C30", kStandardValueGroup},
};

const char* const kCalibrationTemplates[] = {"力值标定打印.tsr", "位移标定打印.tsr", "引伸计1标定打印.tsr",
                                             "引伸计2标定打印.tsr"};

class ShippedTemplatesTest : public StarterHomeTest {
protected:
    void TearDown() override
    {
        CloseAllReadOnly();
        plat::CloseAllDatabases();
        StarterHomeTest::TearDown();
    }
    void Set(const QString& key, const QString& value)
    {
        plat::IniFile(Path("Bin/setup.ini")).writeString("report", key, value);
    }
    // A recorded group G1 of `specimens` specimens of `type`: specimen i holds 100·k + i
    // for the k-th column's parameter, and its group parameter.
    void RecordGroup(const TestTemplate& t, int specimens = 3)
    {
        const QString type = QString::fromUtf8(t.type);
        const QString group = NewGroup(type);
        if (*t.groupParam)
            RunSql(group, "insert into SeriesParam(SeriesID, pName, pValue) values('G1', ?, ?)",
                   {QString::fromUtf8(t.groupParam), QString::fromUtf8(t.groupValue)});
        for (size_t k = 0; k < t.results.size(); ++k)
            RunSql(group, "insert into SeriesParam(SeriesID, pName, pValue) values('G1', ?, ?)",
                   {QString::fromUtf8(t.results[k].param), QString::number(900 + k)});
        for (int i = 1; i <= specimens; ++i) {
            const QString id = QStringLiteral("S%1").arg(i);
            for (size_t k = 0; k < t.columns.size(); ++k)
                RunSql(group,
                       "insert into sampleParam(sampleID, ParamType, ParamName, ParamValue, Shape) "
                       "values(?, '结果参数', ?, ?, ?)",
                       {id, QString::fromUtf8(t.columns[k].param), QString::number(100 * (k + 1) + i),
                        k == 0 ? "圆形" : "无关"});
            RunSql(Path("Bin/database/PrintList.mdb"), "insert into PrintList(sampleID, sampleNo) values(?, ?)", {id, i});
        }
        HandOver(type, t.file);
    }
    // The empty group G1 "G-001" of `type`, recorded by "tester"; its database.
    QString NewGroup(const QString& type)
    {
        const QString group = Path("Experiments/" + type + "/ExpData/G1.mdb");
        QFile::remove(group);
        EXPECT_TRUE(QFile::copy(Path("Experiments/" + type + "/ExpParam/ExpResult.mdb"), group));
        RunSql(group, "insert into SeriesInfo(seriesID, seriesName, Username, expdate, Shape) values(?, ?, ?, ?, ?)",
               {"G1", "G-001", "tester", "2024-03-05 09:00:00", "圆形"});
        return group;
    }
    // Group G1 of `type` handed over for a preview with the template `file`.
    void HandOver(const QString& type, const char* file)
    {
        Set("ExpPath", Root() + "/");
        Set("ExpPathName", type);
        Set("SeriesID", "G1");
        Set("ShowType", "2");
        Set("PrintType", "0");
        Set("LastModule", QString::fromUtf8(file));
    }
    FillOutcome Fill()
    {
        plat::CloseAllDatabases();
        return FillForPreview(m, DataModuleCreate(Path("Bin")), [this] { return now_; });
    }
    QString Value(const QString& key) const
    {
        const QStringList f = splitStr(m.prt_lb_datas.valueOf(key));
        return f.size() > 11 ? f[11] : QString();
    }

    ReportModel m;
};

} // namespace

TEST_F(ShippedTemplatesTest, EveryTemplateTheHandOversNameIsInstalledAndReadable)
{
    QStringList names;
    for (const TestTemplate& t : kTestTemplates)
        names << QString::fromUtf8(t.file);
    for (const char* c : kCalibrationTemplates)
        names << QString::fromUtf8(c);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ReportModel t;
        const QString path = Path("Bin/templet/" + name);
        ASSERT_TRUE(QFile::exists(path));
        try {
            readfile(t, path);
        } catch (const ReportError& e) {
            FAIL() << e.text().toStdString();
        }
        EXPECT_EQ(t.pagesizelist.size(), 1);
        EXPECT_EQ(t.headlist.size(), 1);
        EXPECT_GE(t.gridslist.size(), 2);
        EXPECT_EQ(t.basecells.lines(), t.cellslist.lines());
        // Every caption and data label sits in a cell of the template.
        for (const EntryList* labels : {&t.lbs_list, &t.lb_datas})
            for (int i = 0; i < labels->size(); ++i) {
                const QStringList parts = labels->name(i).split(u'_');
                ASSERT_EQ(parts.size(), 3) << labels->name(i).toStdString();
                EXPECT_GE(t.cellslist.indexOfName("cel_" + parts[1] + "_" + parts[2]), 0)
                    << labels->name(i).toStdString();
            }
    }
}

TEST_F(ShippedTemplatesTest, TestRecordTemplatesFillTheGroupAndEverySpecimenRow)
{
    for (const TestTemplate& t : kTestTemplates) {
        SCOPED_TRACE(t.file);
        RecordGroup(t);
        m = ReportModel();
        const FillOutcome out = Fill();
        ASSERT_EQ(out.statusCode, 0) << out.text.toStdString();
        EXPECT_EQ(m.chartslist.size(), t.chart ? 1 : 0);
        EXPECT_TRUE(m.headlist.value(0).contains(QString::fromUtf8(t.title)));
        EXPECT_EQ(Value("LD_1_B1"), "G-001");
        EXPECT_EQ(Value("LD_1_B2"), "tester");
        EXPECT_TRUE(Value("LD_1_D1").startsWith("2024-03-05")) << Value("LD_1_D1").toStdString();
        EXPECT_EQ(Value("LD_1_D2"), "2024-03-05"); // the print date: the fixed clock
        if (*t.groupParam)
            EXPECT_EQ(Value("LD_1_B3"), QString::fromUtf8(t.groupValue));
        // The group's values once, in the group's part of the page.
        for (size_t k = 0; k < t.results.size(); ++k)
            EXPECT_EQ(Value(QStringLiteral("LD_1_") + QLatin1String(t.results[k].cell)), QString::number(900 + k))
                << t.results[k].param;
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(Value(QStringLiteral("LD_2_A%1").arg(i + 1)), QString::number(i));
            for (size_t k = 0; k < t.columns.size(); ++k)
                EXPECT_EQ(Value(QStringLiteral("LD_%1_%2%3")
                                    .arg(t.columns[k].table)
                                    .arg(QLatin1String(t.columns[k].cell))
                                    .arg(i + 1)),
                          QString::number(100 * (k + 1) + i))
                    << t.columns[k].param << " of specimen " << i;
            // A second specimen table numbers its rows too; a record without one has none.
            const bool second = std::any_of(t.columns.begin(), t.columns.end(), [](const Column& c) { return c.table == 3; });
            EXPECT_EQ(Value(QStringLiteral("LD_3_A%1").arg(i + 1)), second ? QString::number(i) : QString());
        }
        // The next kind starts from an empty hand-over.
        CloseAllReadOnly();
        plat::CloseAllDatabases();
        RunSql(Path("Bin/database/PrintList.mdb"), "delete from PrintList");
        QFile::remove(Path(QStringLiteral("Experiments/%1/ExpData/G1.mdb").arg(QString::fromUtf8(t.type))));
    }
}

// The hand-over's note (the areas specimens were worked over where the group's size does
// not give them) prints below the table of the specimens, in lines across its width,
// and what stood below that table (the chart) moves down by it: nothing stands over the
// note, on the template's page as on the further pages of a group too long for one,
// where the note follows the last specimen's row. Without a note the page is laid out
// as the template lays it out.
TEST_F(ShippedTemplatesTest, AHandedOverNotePrintsBelowTheSpecimens)
{
    const QString note = QStringLiteral("注：试件2的强度按截面积9025 mm²计算，试件3、4按9216 mm²计算，"
                                        "试件5按8836 mm²计算，试件7按9409 mm²计算（试件规格100*100*550的截面积为10000 mm²）。");
    const TestTemplate& axial = kTestTemplates[2];
    ASSERT_STREQ(axial.file, "轴向抗拉试验记录.tsr");
    for (const int specimens : {3, 40}) {
        for (const bool noted : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 specimens, %2").arg(specimens).arg(noted ? "note" : "none").toStdString());
            CloseAllReadOnly();
            plat::CloseAllDatabases();
            RunSql(Path("Bin/database/PrintList.mdb"), "delete from PrintList");
            RecordGroup(axial, specimens);
            Set("AreaNote", noted ? note : QString());
            m = ReportModel();
            ASSERT_EQ(Fill().statusCode, 0);
            FlowReportPages(m);
            ASSERT_TRUE(CheckPrintedHeads(m).isEmpty()) << CheckPrintedHeads(m).toStdString();
            struct Placed {
                Fcell cell;
                QString text;
            };
            std::vector<Placed> lines;
            std::vector<Fcell> others;
            int lastRowEnd = 0;
            QString lastRowPage;
            for (int i = 0; i < m.prt_cellslist.size(); ++i) {
                const Fcell c = strToCell(m.prt_cellslist.value(i));
                const QString caption = strToCharProp(m.prt_lbs_list.valueOf(c.lb_name)).caption;
                if (c.lb_name != kNil && m.getGrid(c.gid % 10000).gid < 0 && !caption.isEmpty()) {
                    lines.push_back({c, caption});
                    continue;
                }
                others.push_back(c);
                // The row of the last specimen: its number in the table's first column.
                const QString value = splitStr(m.prt_lb_datas.valueOf(dataLabelKey(c.gid, c.cid))).value(11);
                if (c.gid == 2 && value == QString::number(specimens)) {
                    lastRowEnd = c.ey;
                    lastRowPage = c.pagename;
                }
            }
            ASSERT_FALSE(lastRowPage.isEmpty());
            if (!noted) {
                EXPECT_TRUE(lines.empty());
                EXPECT_EQ(m.prt_gridslist.size(), m.gridslist.size());
                continue;
            }
            ASSERT_GE(lines.size(), 2u) << "a note longer than the table is wide";
            QString read;
            int top = lastRowEnd;
            const FGrid table = m.getGrid(2);
            for (const Placed& l : lines) {
                read += l.text;
                EXPECT_EQ(l.cell.pagename, lastRowPage) << "the note beside the last specimen";
                EXPECT_EQ(l.cell.sy, top) << l.text.toStdString();
                top = l.cell.ey;
                EXPECT_EQ(l.cell.sx, table.sx);
                EXPECT_EQ(l.cell.ex, table.ex);
                EXPECT_LE(HeadTextSize(l.text, 9).width(), table.ex - table.sx - 6) << l.text.toStdString();
                EXPECT_EQ(l.cell.NSLeft + l.cell.NSRight + l.cell.NSTop + l.cell.NSBottom, 4) << "no borders";
                for (const Fcell& o : others)
                    if (o.pagename == l.cell.pagename)
                        EXPECT_TRUE(o.ey <= l.cell.sy || o.sy >= l.cell.ey || o.ex <= l.cell.sx || o.sx >= l.cell.ex)
                            << "cell " << o.gid << " " << o.cid.toStdString() << " over the note";
            }
            EXPECT_EQ(read.remove(u' '), QString(note).remove(u' ')) << "the whole note, in order";
            // The chart follows the note, below it or on a further page.
            bool chartBelow = false;
            for (const Fcell& o : others)
                if (o.gid % 10000 == 3)
                    chartBelow = PageNumber(o.pagename) > PageNumber(lastRowPage) ||
                                 (o.pagename == lastRowPage && o.sy >= top);
            EXPECT_TRUE(chartBelow);
        }
    }
}

TEST_F(ShippedTemplatesTest, CalibrationTemplatesFillEveryPointRow)
{
    for (int i = 1; i <= 5; ++i)
        RunSql(Path("Bin/database/PrintList.mdb"),
               "insert into BD_print(pType, bIndex, bSetValue, bTestValue, bAD, bWC) values(1, ?, ?, ?, ?, ?)",
               {QStringLiteral("第 %1 标定点").arg(i), QString::number(i * 10), QStringLiteral("%1.1").arg(i * 10),
                QString::number(1000 * i), QStringLiteral("0.%1").arg(i)});
    Set("ExpPath", Root() + "/");
    Set("ShowType", "2");
    Set("SampleCount", "5");
    for (int channel = 0; channel < 4; ++channel) {
        SCOPED_TRACE(kCalibrationTemplates[channel]);
        Set("PrintType", QString::number(channel + 1));
        Set("LastModule", QString::fromUtf8(kCalibrationTemplates[channel]));
        m = ReportModel();
        const FillOutcome out = Fill();
        ASSERT_EQ(out.statusCode, 0) << out.text.toStdString();
        EXPECT_TRUE(m.chartslist.empty());
        EXPECT_EQ(Value("LD_1_B1"), "2024-03-05");
        EXPECT_EQ(Value("LD_1_D1"), "09:30:00");
        for (int i = 1; i <= 5; ++i) {
            const int row = i + 1;
            EXPECT_EQ(Value(QStringLiteral("LD_2_A%1").arg(row)), QStringLiteral("第 %1 标定点").arg(i));
            EXPECT_EQ(Value(QStringLiteral("LD_2_B%1").arg(row)), QString::number(i * 10));
            EXPECT_EQ(Value(QStringLiteral("LD_2_C%1").arg(row)), QStringLiteral("%1.1").arg(i * 10));
            EXPECT_EQ(Value(QStringLiteral("LD_2_D%1").arg(row)), QString::number(1000 * i));
            EXPECT_EQ(Value(QStringLiteral("LD_2_E%1").arg(row)), QStringLiteral("0.%1").arg(i));
        }
    }
}

// The records of the starter types that run by their own step programs (a load held,
// displacements read at given loads, a proof load held, the slip of a joint): the
// installation relates each type to its own record, and each field of that record is
// one the type stores, so a group recorded as the program records it fills every
// field and leaves none at "--".
namespace {

struct HoldRecord {
    const char* type;
    const char* file;
    const char* title;
    std::vector<const char*> results; // the specimen's results its window shows, in the columns' order
    // A group parameter the program renames (a constant-load group switched to a
    // displacement hold holds its total as "定荷总位移(mm)"): the record shows either.
    const char* renamed = "";
    const char* renamedTo = "";
};

const HoldRecord kRecords[] = {
    {"定荷试验", "定荷试验记录.tsr", "定荷试验记录", {"最大力"}, "定荷总载荷(kN)", "定荷总位移(mm)"},
    {"测定位移试验", "测定位移试验记录.tsr", "测定位移试验记录", {"位移值1", "位移值2"}},
    {"持荷试验", "持荷试验记录.tsr", "持荷试验记录", {"最大力"}},
    {"保证载荷试验", "保证载荷试验记录.tsr", "紧固件保证载荷试验记录", {"最大力"}},
    {"抗滑移系数试验", "抗滑移系数试验记录.tsr", "抗滑移系数试验记录", {"滑移载荷"}},
};

class HoldRecordsTest : public ShippedTemplatesTest {
protected:
    // The parameters of the type's starter group template, as a new group stores them.
    QStringList GroupParams(const HoldRecord& r) const
    {
        const QString types = Path(QStringLiteral("Experiments/%1/ExpParam/ExpParam.mdb").arg(QString::fromUtf8(r.type)));
        QSqlQuery q = RunSql(types, "select mParam from moduleInfo order by moduleID");
        EXPECT_TRUE(q.next());
        return q.value(0).toString().split(QStringLiteral("{|}"));
    }
    // A group G1 of two specimens of the record's type: group parameter k holds
    // "1k.5" (`from` stored under the name `to`), result k of specimen i "10k.i".
    void RecordHoldGroup(const HoldRecord& r, const QString& from = {}, const QString& to = {})
    {
        const QString type = QString::fromUtf8(r.type);
        const QString group = NewGroup(type);
        const QStringList params = GroupParams(r);
        for (int k = 0; k < params.size(); ++k)
            RunSql(group, "insert into SeriesParam(SeriesID, pName, pValue, pType) values('G1', ?, ?, ?)",
                   {params[k] == from ? to : params[k], QStringLiteral("1%1.5").arg(k), k});
        RunSql(Path("Bin/database/PrintList.mdb"), "delete from PrintList");
        for (int i = 1; i <= 2; ++i) {
            const QString id = QStringLiteral("S%1").arg(i);
            for (size_t k = 0; k < r.results.size(); ++k)
                RunSql(group,
                       "insert into sampleParam(sampleID, ParamType, ParamName, ParamValue, Shape) "
                       "values(?, '结果参数', ?, ?, '无关')",
                       {id, QString::fromUtf8(r.results[k]), QStringLiteral("10%1.%2").arg(k).arg(i)});
            RunSql(Path("Bin/database/PrintList.mdb"), "insert into PrintList(sampleID, sampleNo) values(?, ?)", {id, i});
        }
        HandOver(type, r.file);
    }
    // The filled text of each data label of the page, by the name it binds (a
    // specimen's label once per specimen, "名称#2" for the second).
    std::map<QString, QString> Filled()
    {
        CloseAllReadOnly();
        m = ReportModel();
        const FillOutcome out = Fill();
        EXPECT_EQ(out.statusCode, 0) << out.text.toStdString();
        std::map<QString, QString> filled;
        for (int i = 0; i < m.prt_lb_datas.size(); ++i) {
            const QStringList f = splitStr(m.prt_lb_datas.value(i));
            if (f.size() <= 11)
                continue;
            QString name = f[1].mid(1);
            for (int n = 2; filled.count(name); ++n)
                name = f[1].mid(1) + QStringLiteral("#%1").arg(n);
            filled[name] = f[11];
        }
        return filled;
    }
};

} // namespace

TEST_F(HoldRecordsTest, EachTypeIsRelatedToItsOwnRecord)
{
    const plat::IniFile setup(Path("Bin/setup.ini"));
    for (const HoldRecord& r : kRecords) {
        SCOPED_TRACE(r.type);
        EXPECT_EQ(setup.readString("ReleReport", QString::fromUtf8(r.type), QString()), QString::fromUtf8(r.file));
        ReportModel t;
        readfile(t, Path(QStringLiteral("Bin/templet/") + QString::fromUtf8(r.file)));
        ASSERT_EQ(t.headlist.size(), 1);
        EXPECT_TRUE(t.headlist.value(0).contains(QString::fromUtf8(r.title)));
        EXPECT_EQ(t.chartslist.size(), 1) << "the curve is part of the record";
    }
}

// Every field filled from the group the type records: the group's programme values,
// each specimen's results in its row; none "--", none left empty but the total a
// constant-load group does not hold in its control mode.
TEST_F(HoldRecordsTest, EveryFieldOfTheRecordIsOneTheTypeStores)
{
    for (const HoldRecord& r : kRecords) {
        std::vector<std::pair<QString, QString>> variants = {{}};
        if (*r.renamed)
            variants.push_back({QString::fromUtf8(r.renamed), QString::fromUtf8(r.renamedTo)});
        for (const auto& [from, to] : variants) {
            SCOPED_TRACE(std::string(r.type) + " " + to.toStdString());
            RecordHoldGroup(r, from, to);
            const std::map<QString, QString> filled = Filled();
            const QStringList params = GroupParams(r);
            // The group's values, each under its name as the group holds it.
            for (int k = 0; k < params.size(); ++k) {
                const QString name = params[k] == from ? to : params[k];
                if (name.startsWith(QStringLiteral("试件")))
                    continue; // each specimen's value: its row's result
                ASSERT_TRUE(filled.count(name)) << name.toStdString() << " is not on the page";
                EXPECT_EQ(filled.at(name), QStringLiteral("1%1.5").arg(k)) << name.toStdString();
            }
            for (int i = 1; i <= 2; ++i) {
                for (size_t k = 0; k < r.results.size(); ++k) {
                    const QString name =
                        QString::fromUtf8(r.results[k]) + (i > 1 ? QStringLiteral("#%1").arg(i) : QString());
                    ASSERT_TRUE(filled.count(name)) << name.toStdString();
                    EXPECT_EQ(filled.at(name), QStringLiteral("10%1.%2").arg(k).arg(i)) << name.toStdString();
                }
            }
            const QString absent = !from.isEmpty() ? from : QString::fromUtf8(r.renamedTo);
            for (const auto& [name, value] : filled) {
                EXPECT_NE(value, "--") << name.toStdString();
                if (name != absent) {
                    EXPECT_FALSE(value.isEmpty()) << name.toStdString();
                }
            }
        }
    }
}

// The shared compression and flexural records print the group's correction factor, age
// and loading rates beside its strength: a strength of a 100 mm cube or beam is the
// force over the area times the factor, which the page must show to be checked. Each
// starter type that prints with them fills every one of these fields it stores (its
// group template's names), and leaves the others empty, never "--" or a value of
// another type; no field of the group's part names something none of these types
// stores.
namespace {

struct SharedRecord {
    const char* file;
    std::vector<const char*> types;
    std::vector<const char*> fields; // the group's programme values the record shows
};

const std::vector<const char*> kCompressionFields = {"修正系数", "试件龄期(天)", "应力速度(MPa/s)", "载荷速度(kN/s)"};
// A cement prism's rate is in N/s.
const std::vector<const char*> kFlexuralFields = {"修正系数", "试件龄期(天)", "应力速度(MPa/s)", "载荷速度(kN/s)",
                                                  "载荷速度(N/s)"};
const std::vector<const char*> kCompressionTypes = {"普通混凝土抗压", "水泥胶砂抗压", "建筑砂浆抗压",  "混凝土劈裂抗拉",
                                                    "砌墙砖抗压",     "烧结普通砖抗压", "混凝土圆柱体抗压"};
const std::vector<const char*> kFlexuralTypes = {"普通混凝土抗折", "水泥胶砂抗折", "截面模量抗弯"};

const SharedRecord kSharedRecords[] = {
    {"抗压试验记录.tsr", kCompressionTypes, kCompressionFields},
    {"抗压试验记录(无图表).tsr", kCompressionTypes, kCompressionFields},
    {"抗折试验记录.tsr", kFlexuralTypes, kFlexuralFields},
    {"抗折试验记录(无图表).tsr", kFlexuralTypes, kFlexuralFields},
};

} // namespace

TEST_F(HoldRecordsTest, TheSharedRecordsShowTheFactorAgeAndRateEachTypeStores)
{
    for (const SharedRecord& r : kSharedRecords) {
        QSet<QString> storedByAny;
        for (const char* type : r.types) {
            SCOPED_TRACE(std::string(r.file) + " " + type);
            const HoldRecord asType{type, r.file, "", {"最大力"}};
            RecordHoldGroup(asType);
            const QStringList params = GroupParams(asType);
            for (const QString& p : params)
                storedByAny.insert(p);
            const std::map<QString, QString> filled = Filled();
            for (const char* field : r.fields) {
                const QString name = QString::fromUtf8(field);
                const qsizetype k = params.indexOf(name);
                const auto it = filled.find(name);
                if (k >= 0) {
                    ASSERT_NE(it, filled.end()) << field << " is not on the page";
                    EXPECT_EQ(it->second, QStringLiteral("1%1.5").arg(k)) << field;
                } else {
                    // Printed empty (a label without a value draws nothing).
                    EXPECT_TRUE(it == filled.end() || it->second.isEmpty()) << field << " = " << it->second.toStdString();
                }
            }
            // The factor and the rate of every type that prints with the record.
            EXPECT_TRUE(params.contains(QStringLiteral("修正系数")));
            EXPECT_TRUE(params.contains(QStringLiteral("载荷速度(kN/s)")) || params.contains(QStringLiteral("载荷速度(N/s)")));
        }
        // The group's part binds what at least one of its types stores (or the group's
        // own fields and results).
        ReportModel t;
        readfile(t, Path(QStringLiteral("Bin/templet/") + QString::fromUtf8(r.file)));
        for (int i = 0; i < t.lb_datas.size(); ++i) {
            if (!t.lb_datas.name(i).startsWith(QStringLiteral("LD_1_")))
                continue;
            const QString name = splitStr(t.lb_datas.value(i)).value(1).mid(1);
            static const QStringList own = {"试验组号", "试验日期", "试验人员", "当前日期", "有效力值(kN)", "有效力值(N)",
                                            "有效强度(MPa)"};
            EXPECT_TRUE(own.contains(name) || storedByAny.contains(name)) << r.file << ": " << name.toStdString();
        }
    }
}
