// The report templates the installation ships for the hand-overs of the main program:
// each one read from the build's starter installation and filled on a recorded
// group of its kind (or on calibration rows).
#include <gtest/gtest.h>

#include <QFile>

#include "platform/db.h"
#include "platform/ini.h"
#include "report/database.h"
#include "report/fill.h"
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
const std::vector<Column> kAxial = {{"原始横截面积", "B"}, {"最大力", "C"}, {"抗拉强度", "D"}};
const std::vector<Column> kCover = {{"最大力", "B"}};
const std::vector<Column> kCompressive = {{"最大力", "B"}, {"抗压强度", "C"}};
const std::vector<Column> kFlexural = {{"最大力", "B"}, {"抗折强度", "C"}};
const std::vector<Column> kCompressiveGroup = {{"有效力值(kN)", "B4"}, {"有效强度(MPa)", "D4"}};
const std::vector<Column> kFlexuralGroup = {{"有效力值(N)", "B4"}, {"有效强度(MPa)", "D4"}};

const char* kRebar = "钢筋原材试验";
const char* kConcrete = "普通混凝土抗压";
const char* kBeam = "普通混凝土抗折";

const TestTemplate kTestTemplates[] = {
    {"物理力学试验记录.tsr", true, "钢筋拉伸试验记录", kRebar, kTensile, "牌号", "HRB400E"},
    {"物理力学试验记录(无图表).tsr", false, "钢筋拉伸试验记录", kRebar, kTensile, "牌号", "HRB400E"},
    {"轴向抗拉试验记录.tsr", true, "轴向抗拉试验记录", kRebar, kAxial},
    {"轴向抗拉试验记录(无图表).tsr", false, "轴向抗拉试验记录", kRebar, kAxial},
    {"铸铁检查井盖试验记录.tsr", true, "铸铁检查井盖试验记录", kConcrete, kCover},
    {"铸铁检查井盖试验记录(无图表).tsr", false, "铸铁检查井盖试验记录", kConcrete, kCover},
    {"抗压试验记录.tsr", true, "抗压强度试验记录", kConcrete, kCompressive, "强度等级", "C30", kCompressiveGroup},
    {"抗压试验记录(无图表).tsr", false, "抗压强度试验记录", kConcrete, kCompressive, "强度等级", "C30", kCompressiveGroup},
    {"抗折试验记录.tsr", true, "抗折强度试验记录", kBeam, kFlexural, "强度等级", "C30", kFlexuralGroup},
    {"抗折试验记录(无图表).tsr", false, "抗折强度试验记录", kBeam, kFlexural, "强度等级", "C30", kFlexuralGroup},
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
    // A recorded group G1 of three specimens of `type`: specimen i holds 100·k + i for
    // the k-th column's parameter, and its group parameter.
    void RecordGroup(const TestTemplate& t)
    {
        const QString type = QString::fromUtf8(t.type);
        const QString group = Path("Experiments/" + type + "/ExpData/G1.mdb");
        ASSERT_TRUE(QFile::copy(Path("Experiments/" + type + "/ExpParam/ExpResult.mdb"), group));
        RunSql(group, "insert into SeriesInfo(seriesID, seriesName, Username, expdate, Shape) values(?, ?, ?, ?, ?)",
               {"G1", "G-001", "tester", "2024-03-05 09:00:00", "圆形"});
        if (*t.groupParam)
            RunSql(group, "insert into SeriesParam(SeriesID, pName, pValue) values('G1', ?, ?)",
                   {QString::fromUtf8(t.groupParam), QString::fromUtf8(t.groupValue)});
        for (size_t k = 0; k < t.results.size(); ++k)
            RunSql(group, "insert into SeriesParam(SeriesID, pName, pValue) values('G1', ?, ?)",
                   {QString::fromUtf8(t.results[k].param), QString::number(900 + k)});
        for (int i = 1; i <= 3; ++i) {
            const QString id = QStringLiteral("S%1").arg(i);
            for (size_t k = 0; k < t.columns.size(); ++k)
                RunSql(group,
                       "insert into sampleParam(sampleID, ParamType, ParamName, ParamValue, Shape) "
                       "values(?, '结果参数', ?, ?, ?)",
                       {id, QString::fromUtf8(t.columns[k].param), QString::number(100 * (k + 1) + i),
                        k == 0 ? "圆形" : "无关"});
            RunSql(Path("Bin/database/PrintList.mdb"), "insert into PrintList(sampleID, sampleNo) values(?, ?)", {id, i});
        }
        Set("ExpPath", Root() + "/");
        Set("ExpPathName", type);
        Set("SeriesID", "G1");
        Set("ShowType", "2");
        Set("PrintType", "0");
        Set("LastModule", QString::fromUtf8(t.file));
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
        }
        // The next kind starts from an empty hand-over.
        CloseAllReadOnly();
        plat::CloseAllDatabases();
        RunSql(Path("Bin/database/PrintList.mdb"), "delete from PrintList");
        QFile::remove(Path(QStringLiteral("Experiments/%1/ExpData/G1.mdb").arg(QString::fromUtf8(t.type))));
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
