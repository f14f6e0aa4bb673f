// Filling the starter template on a starter installation with a recorded group and
// the PrintList rows Kalmora hands over.
#include <gtest/gtest.h>

#include <QFile>

#include "platform/db.h"
#include "platform/ini.h"
#include "report/database.h"
#include "report/fill.h"
#include "report/template_file.h"
#include "support/starter_home.h"

using namespace rpt;

namespace {

const QString kType = QStringLiteral("钢筋原材试验");

class ReportFillTest : public StarterHomeTest {
protected:
    void SetUp() override
    {
        StarterHomeTest::SetUp();
        group_ = Path("Experiments/" + kType + "/ExpData/G1.mdb");
        ASSERT_TRUE(QFile::copy(Path("Experiments/" + kType + "/ExpParam/ExpResult.mdb"), group_));
        RunSql(group_, "insert into SeriesInfo(seriesID, seriesName, Username, expdate, Shape) values(?, ?, ?, ?, ?)",
               {"G1", "G-001", "tester", "2024-03-05 09:00:00", "圆形"});
        for (int i = 1; i <= 3; ++i) {
            const QString id = QStringLiteral("S%1").arg(i);
            Param(id, "最大力", QString::number(100 + i), "无关");
            Param(id, "断后伸长率", QString::number(20 + i), "圆形");
        }
        Param("S2", "抗拉强度", "", "无关");  // empty value
        Param("S1", "抗拉强度", "560", "矩形"); // another shape
        Set("ExpPath", Root() + "/");
        Set("ExpPathName", kType);
        Set("SeriesID", "G1");
        Set("ShowType", "2");
        Set("PrintType", "0");
    }
    void TearDown() override
    {
        CloseAllReadOnly();
        StarterHomeTest::TearDown();
    }
    void Param(const QString& sample, const QString& name, const QString& value, const QString& shape,
               const QString& type = QStringLiteral("结果参数"))
    {
        RunSql(group_, "insert into sampleParam(sampleID, ParamType, ParamName, ParamValue, Shape) values(?, ?, ?, ?, ?)",
               {sample, type, name, value, shape});
    }
    void Set(const QString& key, const QString& value)
    {
        plat::IniFile(Path("Bin/setup.ini")).writeString("report", key, value);
    }
    void Specimens(int count)
    {
        // Written out of order: the report orders them by number.
        for (int i = count; i >= 1; --i)
            RunSql(Path("Bin/database/PrintList.mdb"), "insert into PrintList(sampleID, sampleNo) values(?, ?)",
                   {QStringLiteral("S%1").arg(i), i});
    }
    // The starter template, changed by `edit`, saved under another name.
    void TemplateFrom(const std::function<void(ReportModel&)>& edit, const QString& name = "t.tsr")
    {
        ReportModel t;
        readfile(t, Path("Bin/templet/标准格式报表.tsr"));
        edit(t);
        writeTemplate(t, Path("Bin/templet/" + name));
        Set("LastModule", name);
    }
    FillOutcome Fill()
    {
        plat::CloseAllDatabases();
        return FillForPreview(m, DataModuleCreate(Path("Bin")), [this] { return now_; });
    }
    // The filled value of a data label ("" when it was not filled).
    QString Value(const char* key) const
    {
        const QStringList f = splitStr(m.prt_lb_datas.valueOf(QString::fromLatin1(key)));
        return f.size() > 11 ? f[11] : QString();
    }
    QString NameField(const char* key) const
    {
        return splitStr(m.prt_lb_datas.valueOf(QString::fromLatin1(key))).value(0);
    }
    FGrid PrintGrid(int gid) const { return strToGrid(m.prt_gridslist.valueOf(gridKey(gid))); }

    QString group_;
    ReportModel m;
};

} // namespace

TEST_F(ReportFillTest, ThreeSpecimensRepeatTheirRowAndMoveTheTableBelow)
{
    Specimens(3);
    const FillOutcome out = Fill();
    ASSERT_EQ(out.statusCode, 0) << out.text.toStdString();
    EXPECT_EQ(m.groupids.lines(), (QStringList{"S1=1", "S2=2", "S3=3"}));
    EXPECT_EQ(PrintGrid(1).traw, 5);
    EXPECT_EQ(PrintGrid(1).ey, 270);
    EXPECT_EQ(PrintGrid(2).sy, 300);
    EXPECT_EQ(strToCell(m.prt_cellslist.valueOf("cel_2_A1")).sy, 300);
    EXPECT_EQ(strToCell(m.prt_cellslist.valueOf("cel_1_A5")).lb_name, "lb_1_A5");
    const char* keys[] = {"LD_1_B2", "LD_1_B3", "LD_1_B4"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Value(keys[i]), QString::number(101 + i)) << keys[i];
        EXPECT_EQ(NameField(keys[i]), QString::fromLatin1(keys[i])); // placed in its own row
        EXPECT_EQ(Value(QStringLiteral("LD_1_A%1").arg(i + 2).toLatin1()), QString::number(i + 1));
        EXPECT_EQ(Value(QStringLiteral("LD_1_D%1").arg(i + 2).toLatin1()), QString::number(21 + i));
    }
    EXPECT_EQ(Value("LD_1_C2"), "--"); // only for another shape
    EXPECT_EQ(Value("LD_1_C3"), "--"); // empty
    EXPECT_EQ(Value("LD_2_B1"), "G-001");
    EXPECT_EQ(Value("LD_2_B2"), "tester");
    EXPECT_EQ(Value("LD_2_D2"), "2024-03-05");
    EXPECT_EQ(m.getGrid(1).traw, 3); // the template stays
}

TEST_F(ReportFillTest, OneSpecimenFillsTheTemplateAsItIs)
{
    Specimens(1);
    ASSERT_EQ(Fill().statusCode, 0);
    EXPECT_EQ(m.prt_cellslist.lines(), m.cellslist.lines());
    EXPECT_EQ(m.prt_gridslist.lines(), m.gridslist.lines());
    EXPECT_EQ(Value("LD_1_B2"), "101");
    EXPECT_EQ(Value("LD_1_A2"), "1");
}

TEST_F(ReportFillTest, NoSpecimenFillsOnceWithMissingValues)
{
    ASSERT_EQ(Fill().statusCode, 0);
    EXPECT_EQ(Value("LD_1_A2"), "1");
    EXPECT_EQ(Value("LD_1_B2"), "--");
    EXPECT_EQ(Value("LD_2_B1"), "G-001");
}

TEST_F(ReportFillTest, GroupMissingFromItsDatabaseLeavesLabelsBlank)
{
    Specimens(2);
    Set("SeriesID", "G1");
    RunSql(group_, "delete from SeriesInfo");
    ASSERT_EQ(Fill().statusCode, 0);
    EXPECT_EQ(Value("LD_1_B2"), " ");
    EXPECT_EQ(Value("LD_2_B1"), " ");
}

TEST_F(ReportFillTest, ASecondSpecimenTableIsFilledToo)
{
    TemplateFrom([](ReportModel& t) {
        t.lb_datas.put("LD_2_B2", "LD_2_B2(|)@最大力(|)宋体(|)10(|)247,272,147,26(|)0(|)0(|)0(|)2(|)2(|)0");
    });
    Specimens(3);
    ASSERT_EQ(Fill().statusCode, 0);
    EXPECT_EQ(PrintGrid(1).traw, 5);
    EXPECT_EQ(PrintGrid(2).traw, 4);
    EXPECT_EQ(PrintGrid(2).sy, 300);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Value(QStringLiteral("LD_2_B%1").arg(i + 2).toLatin1()), QString::number(101 + i));
        EXPECT_EQ(Value(QStringLiteral("LD_1_B%1").arg(i + 2).toLatin1()), QString::number(101 + i));
    }
}

TEST_F(ReportFillTest, ParameterNamesWithAnApostropheAreOrdinaryText)
{
    Param("S1", "d'x", "7.5", "无关");
    RunSql(Path("Experiments/" + kType + "/ExpParam/ExpParam.mdb"),
           "insert into Exp_Std_Params(ParamType, ParamName) values('结果参数', ?)", {"d'x"});
    TemplateFrom([](ReportModel& t) {
        t.lb_datas.put("LD_1_C2", "LD_1_C2(|)@d'x(|)宋体(|)10(|)398,152,147,26(|)0(|)0(|)0(|)2(|)2(|)0");
    });
    Specimens(1);
    ASSERT_EQ(Fill().statusCode, 0);
    EXPECT_EQ(Value("LD_1_C2"), "7.5");
}

TEST_F(ReportFillTest, FiveCalibrationPointsFillFiveRows)
{
    TemplateFrom(
        [](ReportModel& t) {
            t.lb_datas.clear();
            t.lb_datas.put("LD_1_A2", "LD_1_A2(|)@标定点序号(|)宋体(|)10(|)96,152,147,26(|)0(|)0(|)0(|)2(|)2(|)0");
            t.lb_datas.put("LD_1_B2", "LD_1_B2(|)@实测值(|)宋体(|)10(|)247,152,147,26(|)0(|)0(|)0(|)2(|)2(|)0");
            t.lb_datas.put("LD_2_B1", "LD_2_B1(|)@当前时间(|)宋体(|)10(|)247,242,147,26(|)0(|)0(|)0(|)2(|)2(|)0");
        },
        "力值标定打印.tsr");
    Set("PrintType", "1");
    Set("SampleCount", "5");
    for (int i = 1; i <= 5; ++i)
        RunSql(Path("Bin/database/PrintList.mdb"), "insert into BD_print(pType, bIndex, bTestValue) values(1, ?, ?)",
               {QStringLiteral("第 %1 标定点").arg(i), QString::number(i * 10)});
    ASSERT_EQ(Fill().statusCode, 0);
    EXPECT_EQ(PrintGrid(1).traw, 7);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(Value(QStringLiteral("LD_1_A%1").arg(i + 1).toLatin1()), QStringLiteral("第 %1 标定点").arg(i));
        EXPECT_EQ(Value(QStringLiteral("LD_1_B%1").arg(i + 1).toLatin1()), QString::number(i * 10));
    }
    EXPECT_EQ(Value("LD_2_B1"), "09:30:00");
}

TEST_F(ReportFillTest, MissingTemplateIsAFailureNotAnEmptyReport)
{
    Specimens(2);
    Set("LastModule", "none.tsr");
    const FillOutcome out = Fill();
    EXPECT_EQ(out.statusCode, 3);
    EXPECT_EQ(out.caption, "提示 E—3");
    EXPECT_TRUE(out.text.startsWith(kFillFailed));
    EXPECT_TRUE(out.text.contains("none.tsr")) << out.text.toStdString();
    Set("LastModule", "标准格式报表.tsr");
    QFile::remove(group_);
    EXPECT_EQ(Fill().statusCode, 3);
    EXPECT_FALSE(QFile::exists(group_)); // read-only: never made
}

// The runs a start (status 1, no save yet) and an end (status 2, its save) write: a
// specimen is taken at its latest save where that save finished. Specimen 1's later
// start ended without a result (its first run stands), specimen 4's only run did too
// (no row), as the main program hands a group over.
TEST_F(ReportFillTest, DesignerPreviewTakesTheLatestSaveOfEachLiveSpecimenThatFinished)
{
    Set("ShowType", "1");
    const QString list = Path("Experiments/" + kType + "/ExpParam/ExpsList.mdb");
    const struct {
        const char* id;
        int no, save, del, status;
    } rows[] = {{"S1", 1, 1, 0, 2}, {"S1c", 1, 0, 0, 1}, {"S2", 2, 1, 0, 2}, {"S2b", 2, 2, 0, 2},
                {"S3", 3, 1, 9, 2}, {"S4", 4, 0, 0, 1}};
    for (const auto& r : rows)
        RunSql(list,
               "insert into sampleInfo(SeriesID, SampleID, SampleNo, SaveTotal, DelTotal, status) values(?, ?, ?, ?, ?, ?)",
               {"G1", QString::fromLatin1(r.id), r.no, r.save, r.del, r.status});
    Param("S2b", "最大力", "222", "无关");
    Param("S4", "最大力", "0", "无关");
    ASSERT_EQ(Fill().statusCode, 0);
    EXPECT_EQ(m.groupids.lines(), (QStringList{"S1=1", "S2b=2"}));
    EXPECT_EQ(Value("LD_1_B2"), "101");
    EXPECT_EQ(Value("LD_1_B3"), "222");
}

// The record's date is that of the specimens it prints. The group's own date is its
// latest start: here a run of specimen 3 that did not finish (not printed). Specimens 1
// and 2 are printed: the later of their starts. Printed runs without a stored start
// (rows from an older installation) leave the group's date.
TEST_F(ReportFillTest, TheDateIsThatOfThePrintedSpecimens)
{
    const struct {
        const char* id;
        const char* start;
    } runs[] = {{"S2", "2024-03-04 17:00:00"}, {"S1", "2024-03-04 16:30:00"}, {"S3", "2024-03-05 09:00:00"}};
    for (const auto& r : runs)
        RunSql(group_, "insert into SampleInfo(SeriesID, SampleID, ExpDate) values('G1', ?, ?)",
               {QString::fromLatin1(r.id), QString::fromLatin1(r.start)});
    Specimens(2);
    ASSERT_EQ(Fill().statusCode, 0);
    EXPECT_EQ(Value("LD_2_D1"), "2024-03-04 17:00:00");

    RunSql(group_, "update SampleInfo set ExpDate = null where SampleID in ('S1', 'S2')");
    m = ReportModel();
    ASSERT_EQ(Fill().statusCode, 0);
    EXPECT_EQ(Value("LD_2_D1"), "2024-03-05 09:00:00");
}

TEST_F(ReportFillTest, GroupParametersAreBoundByTheirWholeNameAnEqualsSignIncluded)
{
    Specimens(1);
    for (const auto& [name, value] : {std::pair{"配合比=1:2", "C30"}, std::pair{"钢筋牌号", "HRB400"},
                                      std::pair{"试验组号", "shadowed"}})
        RunSql(group_, "insert into SeriesParam(SeriesID, pName, pValue) values('G1', ?, ?)",
               {QString::fromUtf8(name), QString::fromUtf8(value)});
    TemplateFrom([](ReportModel& t) {
        const auto caption = [&t](const char* key, const char* text) {
            FCharProp p = strToCharProp(t.lb_datas.valueOf(QString::fromLatin1(key)));
            p.caption = QString::fromUtf8(text);
            t.lb_datas.put(QString::fromLatin1(key), charPropToStr(p));
        };
        caption("LD_2_B2", "@配合比=1:2");
        caption("LD_2_D2", "@钢筋牌号");
    });
    ASSERT_EQ(Fill().statusCode, 0);
    const int bound = m.bindinglist.indexOfName("配合比=1:2");
    ASSERT_GE(bound, 0);
    EXPECT_EQ(m.bindinglist.value(bound), "1(|)SeriesParam(|)Pname(|)PValue");
    EXPECT_EQ(m.getassotype("@配合比=1:2"), 1);
    EXPECT_EQ(Value("LD_2_B2"), "C30");
    EXPECT_EQ(Value("LD_2_D2"), "HRB400");
    EXPECT_EQ(Value("LD_2_B1"), "G-001"); // a parameter named like a fixed field: the fixed field
}

TEST_F(ReportFillTest, ValuesAreFoundAsTheDatabaseComparesNamesAndTheFirstRowOfANameCounts)
{
    // Kalmora may hand a specimen id over in other capitals, and a type may name a
    // value in other capitals than a stored row: the database compares Latin letters
    // without regard to case. A value stored twice shows its first row; a value prints
    // without its outer spaces, an empty one as "--".
    RunSql(Path("Bin/database/PrintList.mdb"), "insert into PrintList(sampleID, sampleNo) values('s1', 1), ('S2', 2)");
    Param("S2", "最大力", "999", "无关"); // a second row of S2's 最大力
    RunSql(group_, "insert into sampleParam(sampleID, ParamType, ParamName, ParamValue, Shape) "
                   "values(NULL, '结果参数', '最大力', '0', '无关')");
    Param("S1", "Rp0.2", "455", "无关");
    Param("S2", "RP0.2", "460", "无关");
    Param("S1", "断口位置", " 标距内　", "无关"); // an ideographic space at its end
    Param("S2", "断口位置", " ", "无关");
    RunSql(Path("Experiments/" + kType + "/ExpParam/ExpParam.mdb"),
           "insert into Exp_Std_Params(ParamType, ParamName) values('结果参数', 'rp0.2'), ('结果参数', '断口位置')");
    TemplateFrom([](ReportModel& t) {
        t.lb_datas.put("LD_1_C2", "LD_1_C2(|)@rp0.2(|)宋体(|)10(|)398,152,147,26(|)0(|)0(|)0(|)2(|)2(|)0");
        t.lb_datas.put("LD_1_D2", "LD_1_D2(|)@断口位置(|)宋体(|)10(|)549,152,147,26(|)0(|)0(|)0(|)2(|)2(|)0");
    });
    ASSERT_EQ(Fill().statusCode, 0);
    EXPECT_EQ(Value("LD_1_B2"), "101");
    EXPECT_EQ(Value("LD_1_B3"), "102");
    EXPECT_EQ(Value("LD_1_C2"), "455");
    EXPECT_EQ(Value("LD_1_C3"), "460");
    EXPECT_EQ(Value("LD_1_D2"), "标距内");
    EXPECT_EQ(Value("LD_1_D3"), "--");
}
