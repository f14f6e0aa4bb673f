// Groups and specimens: creation, the per-specimen rows by test code, runs,
// listing, soft deletion and the proposed group number.
#include "installation_fixture.h"

#include <QSqlQuery>

#include "main/core/datapoints.h"
#include "main/core/exptype.h"
#include "main/core/neighbour_services.h"
#include "main/core/series.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"

namespace {

class SeriesTest : public InstallationTest {
protected:
    QStringList SeriesParamRows()
    {
        QStringList rows;
        QSqlQuery q = RunSql(TypeDb.Series, "select pName, pValue, pType from SeriesParam order by pType, pName");
        while (q.next())
            rows << QString("%1=%2@%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return rows;
    }
    QStringList Samples()
    {
        QStringList list;
        ListSeriesSamples(CurSeries.SeriesID, list);
        return list;
    }
};

// A group of three specimens: each run gets its rows in both databases, its
// parameter rows and its curve points; lists, deletion and renaming follow.
TEST_F(SeriesTest, GroupOfThreeSpecimens)
{
    OpenType(kConcreteID);
    NewGroup("24030500001", 3);
    const QString group = TypeDb.Series;
    EXPECT_EQ(group, CurGroupDbPath());
    EXPECT_EQ(Value(group, "select seriesName from SeriesInfo where seriesID = ?", {CurSeries.SeriesID}), "24030500001");
    EXPECT_EQ(Value(group, "select status from SeriesInfo"), "0");
    // the template's eight rows, then force and strength of every specimen
    const QStringList rows = SeriesParamRows();
    ASSERT_EQ(rows.size(), 14);
    EXPECT_EQ(rows[0], "强度等级=C30@1");
    EXPECT_EQ(rows[2], "试件规格(mm)=150*150*150@3");
    EXPECT_EQ(rows[8], "试件1力值(kN)=@9");
    EXPECT_EQ(rows[9], "试件1强度(MPa)=@10");
    EXPECT_EQ(rows[13], "试件3强度(MPa)=@14");

    const int typeRows = Count(TypeDb.ExpParam, "select count(*) from Exp_Std_Params where Shape = '无关'");
    QStringList runs;
    for (int n = 1; n <= 3; ++n) {
        runs << StartSpecimen(n);
        for (int p = 0; p < 50; ++p)
            InsertDataPoint(runs.last(), p, p * 0.1f, p * 0.01f, p * 1000.0f * n, 0, 0, 0, 0, p * 0.5f, 0, 0);
    }
    for (const QString& db : {TypeDb.ExpsList, group}) {
        EXPECT_EQ(Count(db, "select count(*) from SampleInfo where SeriesID = ?", {CurSeries.SeriesID}), 3);
        EXPECT_EQ(Value(db, "select status from SeriesInfo where seriesID = ?", {CurSeries.SeriesID}), "1");
        EXPECT_EQ(Value(db, "select SampleNo || '/' || status || '/' || SaveTotal from SampleInfo where SampleID = ?",
                        {runs[1]}),
                  "2/1/0");
    }
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(Count(group, "select count(*) from sampleParam where sampleID = ?", {runs[n]}), typeRows);
        const auto points = LoadDataPoints(group, runs[n]);
        ASSERT_EQ(points.size(), 50u);
        EXPECT_EQ(points[49].DataNo, 49);
        EXPECT_FLOAT_EQ(points[49].LoadValue, 49000.0f * (n + 1));
        EXPECT_FLOAT_EQ(points[10].PressValue, 5.0f);
    }
    EXPECT_EQ(Samples(), (QStringList{"1=0", "2=0", "3=0"}));

    // a second run of specimen 3 is listed once, with its higher save count
    RunSql(TypeDb.ExpsList, "update SampleInfo set SaveTotal = 1 where SampleID = ?", {runs[2]});
    StartSpecimen(3);
    RunSql(TypeDb.ExpsList, "update SampleInfo set SaveTotal = 2, DelTotal = null where SampleID = ?", {CurSeries.SampleID});
    EXPECT_EQ(Samples(), (QStringList{"1=0", "2=0", "3=2"}));

    // deletion marks rows; the last specimen takes the group with it
    WorkbenchSeriesList = {"other=X{|}1", "24030500001=" + CurSeries.SeriesID + "{|}3"};
    EXPECT_FALSE(DeleteSamples("24030500001", "2"));
    EXPECT_EQ(Samples(), (QStringList{"1=0", "3=2"}));
    EXPECT_FALSE(DeleteSamples("24030500001", "3"));
    EXPECT_TRUE(DeleteSamples("24030500001", "1"));
    EXPECT_EQ(Value(TypeDb.ExpsList, "select DelTotal from SeriesInfo where seriesID = ?", {CurSeries.SeriesID}), "9");
    EXPECT_EQ(WorkbenchSeriesList, QStringList{"other=X{|}1"});
    EXPECT_TRUE(Samples().isEmpty());
    EXPECT_TRUE(QFile::exists(group)); // the group database stays

    // the next number follows the newest group
    EXPECT_EQ(NextSeriesName(), "24030500002");
}

TEST_F(SeriesTest, DeleteSeriesTellsWhetherItWasTheCurrentGroup)
{
    OpenType(kConcreteID);
    NewGroup("G1", 2);
    const QString first = CurSeries.SeriesID;
    NewGroup("G2", 2);
    WorkbenchSeriesList = {"G1=" + first + "{|}2", "G2=" + CurSeries.SeriesID + "{|}2"};
    EXPECT_FALSE(DeleteSeries(""));
    EXPECT_FALSE(DeleteSeries("unknown"));
    EXPECT_FALSE(DeleteSeries("G1"));
    EXPECT_TRUE(DeleteSeries("G2"));
    EXPECT_EQ(Count(TypeDb.ExpsList, "select count(*) from SeriesInfo where DelTotal = 9"), 2);
    EXPECT_TRUE(WorkbenchSeriesList.isEmpty());
}

// Per-specimen rows of a group by test code (two specimens, a template of k rows).
TEST_F(SeriesTest, PerSpecimenRowsByTestCode)
{
    OpenType(kConcreteID);
    const int k = 8;
    const struct {
        int code;
        const char* rows;
    } cases[] = {
        {61, "试件1力值(kN)@9,试件1强度(MPa)@10,试件2力值(kN)@11,试件2强度(MPa)@12"},
        {60, "试件1力值(kN)@9,试件1强度(MPa)@10,试件2力值(kN)@11,试件2强度(MPa)@12"},
        {88, "试件1力值(N)@9,试件2力值(N)@11"},
        {81, "试件1力值(N)@9,试件1强度(MPa)@10,试件2力值(N)@11,试件2强度(MPa)@12"},
        {51, "试件1偏心率1(%)@9,试件1偏心率2(%)@10,试件2偏心率1(%)@11,试件2偏心率2(%)@12"},
        {53, "试件1总长度L1(mm)@9,试件2总长度L1(mm)@10"},
        {130, "试件1残留变形(mm)@9,试件1是否有裂纹@10,试件2残留变形(mm)@11,试件2是否有裂纹@12"},
        {152, "试件1力值(kN)@9,试件2力值(kN)@10"},
        {158, "试件1力值(N)@9,试件2力值(N)@10"},
        {1, ""},
    };
    for (const auto& c : cases) {
        CurExpType.TypeSign1 = c.code;
        NewGroup(QString("C%1").arg(c.code), 2);
        QStringList got;
        QSqlQuery q = RunSql(TypeDb.Series, "select pName, pType from SeriesParam where pType > ? order by pType", {k});
        while (q.next())
            got << q.value(0).toString() + "@" + q.value(1).toString();
        EXPECT_EQ(got.join(","), QString(c.rows)) << c.code;
    }
}

TEST_F(SeriesTest, TemplateValuesForShapeCountAndLoadRate)
{
    OpenType(kRebarID);
    RunSql(TypeDb.ExpParam, "update moduleInfo set mParam = '试件形状{|}试件数量{|}载荷速度(kN/s)', mValue = 'x{|}y{|}2.28' "
                            "where moduleName = 'HRB400E'");
    LoadModuleInfo();
    QString rate;
    Neighbours.SetStepRates = [&](const QString& r) { rate = r; };
    NewGroup("R1", 2, "圆形");
    EXPECT_EQ(SeriesParamRows(), (QStringList{"试件形状=圆形@1", "试件数量=2@2", "载荷速度(kN/s)=2.28@3"}));
    EXPECT_EQ(rate, "2.28"); // tensile types take the rate into the control steps
}

// A template that lists specimen rows itself keeps them in its own order; the group
// gets no second row of the same name (whose value would stay hidden behind the first).
TEST_F(SeriesTest, SpecimenRowsOfTheTemplateAreNotAddedTwice)
{
    OpenType(kConcreteID);
    RunSql(TypeDb.ExpParam, "update moduleInfo set mParam = '试件规格(mm){|}试件1力值(kN){|}试件1强度(MPa){|}平均值(MPa)', "
                            "mValue = '150*150*150{|}{|}{|}'");
    LoadModuleInfo();
    NewGroup("D1", 2);
    EXPECT_EQ(SeriesParamRows(), (QStringList{"试件规格(mm)=150*150*150@1", "试件1力值(kN)=@2", "试件1强度(MPa)=@3",
                                              "平均值(MPa)=@4", "试件2力值(kN)=@7", "试件2强度(MPa)=@8"}));
}

TEST_F(SeriesTest, TemplateWithoutNamesWritesOnlyTheGroupRow)
{
    OpenType(kConcreteID);
    RunSql(TypeDb.ExpParam, "update moduleInfo set mParam = '', mValue = ''");
    LoadModuleInfo();
    NewGroup("E1", 3);
    EXPECT_EQ(Count(TypeDb.Series, "select count(*) from SeriesInfo"), 1);
    EXPECT_TRUE(SeriesParamRows().isEmpty());
}

TEST_F(SeriesTest, RunRowsFollowTheGroupShapeAndResetComputedResults)
{
    OpenType(kRebarID);
    NewGroup("R2", 1, "矩形");
    RunSql(TypeDb.ExpParam, "update Exp_Std_Params set ParamValue = '555' where ParamType = '结果参数'");
    const QString run = StartSpecimen(1);
    // rows of the shape and of every shape; none of the other shapes
    EXPECT_EQ(Count(TypeDb.Series, "select count(*) from sampleParam where sampleID = ? and Shape = '圆形'", {run}), 0);
    EXPECT_EQ(Count(TypeDb.Series, "select count(*) from sampleParam where sampleID = ? and Shape = '矩形'", {run}), 3);
    EXPECT_EQ(Count(TypeDb.Series, "select count(*) from sampleParam where sampleID = ?", {run}),
              Count(TypeDb.ExpParam, "select count(*) from Exp_Std_Params where Shape in ('无关', '矩形')"));
    // computed results start from 0, typed ones keep their value
    EXPECT_EQ(Value(TypeDb.Series, "select ParamValue from sampleParam where sampleID = ? and ParamType = '结果参数' "
                                   "and ParamName = '抗拉强度'", {run}),
              "0");
    EXPECT_EQ(Value(TypeDb.Series, "select ParamValue from sampleParam where sampleID = ? and ParamName = '断后标距'",
                    {run}),
              "555");
    EXPECT_EQ(Value(TypeDb.Series, "select ParamPosition from sampleParam where sampleID = ? and ParamName = '宽度'", {run}),
              "1");
}

TEST_F(SeriesTest, RefreshCopiesTheRunParametersBackIntoTheType)
{
    OpenType(kRebarID);
    NewGroup("R3", 1, "圆形");
    const QString run = StartSpecimen(1);
    RunSql(TypeDb.Series, "update sampleParam set ParamValue = '16' where sampleID = ? and ParamName = '直径'", {run});
    RunSql(TypeDb.Series, "update sampleParam set ParamValue = '80' where sampleID = ? and ParamName = '原始标距'", {run});
    EXPECT_TRUE(RefreshSampleParams(run));
    EXPECT_EQ(Value(TypeDb.ExpParam, "select ParamValue from Exp_Std_Params where ParamName = '直径'"), "16");
    EXPECT_EQ(Value(TypeDb.ExpParam, "select ParamValue from Exp_Std_Params where ParamName = '原始标距'"), "80");
    // a hidden row is not copied back
    EXPECT_EQ(Value(TypeDb.ExpParam, "select ParamValue from Exp_Std_Params where ParamName = '直径平方'"), "400");
    EXPECT_FALSE(RefreshSampleParams("no-run"));
}

// The area a run was given through the remote-control record is the run's own:
// showing the run again gives the type the run's sizes, never that area. The type's
// area stays the formula of the diameter, worked out for the diameter taken (π·16²/4),
// also from a run an older program marked only by its typed area.
TEST_F(SeriesTest, AnAreaGivenThroughTheRecordIsNotCopiedIntoTheType)
{
    OpenType(kRebarID);
    NewGroup("R5", 1, "圆形");
    const QString run = StartSpecimen(1);
    RunSql(TypeDb.Series, "update sampleParam set ParamValue = '16' where sampleID = ? and ParamName = '直径'", {run});
    KeepSampleArea(run, 300);
    const char* typeArea = "select ParamSubType1 || ' ' || ParamSubvalue1 || ' = ' || ParamValue from Exp_Std_Params "
                           "where ParamName = '原始横截面积' and Shape = '圆形'";
    for (const char* marked : {"远程记录", ""}) {
        SCOPED_TRACE(marked);
        RunSql(TypeDb.Series, "update sampleParam set ParamSubvalue1 = ? where sampleID = ? and ParamName = '原始横截面积'",
               {QString::fromUtf8(marked), run});
        EXPECT_EQ(AreaGivenByRecord(run), *marked != 0);
        EXPECT_TRUE(RefreshSampleParams(run));
        EXPECT_EQ(Value(TypeDb.ExpParam, "select ParamValue from Exp_Std_Params where ParamName = '直径'"), "16");
        EXPECT_EQ(Value(TypeDb.ExpParam, typeArea).toStdString(), "基本参数 直径平方 = 201.06");
        EXPECT_EQ(Value(TypeDb.Series, "select ParamValue from sampleParam where sampleID = ? and ParamName = '原始横截面积'",
                        {run}),
                  "300");
    }
}

// A type table that holds a parameter twice (as copying a run back into a type with a
// hidden row of it used to leave the table): a run still takes each kind and name
// once, the group's own shape before any shape, else the first row.
TEST_F(SeriesTest, ARunTakesEachParameterOnceWhateverTheTypeHolds)
{
    OpenType(kRebarID);
    NewGroup("R4", 1, "圆形");
    RunSql(TypeDb.ExpParam, "insert into Exp_Std_Params(TestStdName, ParamType, ParamName, ParamValue, ParamUnit, "
                            "ParamSubType1, Shape, Flag, ShowSign) select TestStdName, ParamType, ParamName, '90', ParamUnit, "
                            "ParamSubType1, Shape, Flag, 0 from Exp_Std_Params where ParamName = '原始标距'");
    RunSql(TypeDb.ExpParam, "update Exp_Std_Params set Shape = '无关' where ParamName = '直径'");
    RunSql(TypeDb.ExpParam, "insert into Exp_Std_Params(TestStdName, ParamType, ParamName, ParamValue, ParamUnit, "
                            "ParamSubType1, Shape, Flag, ShowSign) select TestStdName, ParamType, ParamName, '25', ParamUnit, "
                            "ParamSubType1, '圆形', Flag, 0 from Exp_Std_Params where ParamName = '直径'");
    const QString run = StartSpecimen(1);
    EXPECT_EQ(Count(TypeDb.Series, "select count(*) from (select ParamType, ParamName from sampleParam where sampleID = ? "
                                   "group by ParamType, ParamName having count(*) > 1)", {run}),
              0);
    EXPECT_EQ(Value(TypeDb.Series, "select ParamValue from sampleParam where sampleID = ? and ParamName = '原始标距'", {run}),
              "100");
    EXPECT_EQ(Value(TypeDb.Series, "select ParamValue || '/' || Shape from sampleParam where sampleID = ? and "
                                   "ParamName = '直径'", {run}),
              "25/圆形");
}

TEST(IncrementPaddedTest, Table)
{
    const struct {
        const char* text;
        int width;
        const char* expected;
    } cases[] = {{"0012", 4, "0013"}, {"-0012", 5, "-0013"}, {"99", 2, "100"},
                 {"0", 5, "00001"},   {"x", 3, ""},          {"1.5", 3, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(IncrementPadded(c.text, c.width), QString(c.expected)) << c.text;
}

TEST_F(SeriesTest, NextGroupNumberTable)
{
    OpenType(kConcreteID);
    EXPECT_EQ(NextSeriesName(), "24030500001"); // no group yet: today's first number
    const struct {
        const char* newest;
        const char* proposed;
    } cases[] = {
        {"24030500007", "24030500008"},
        {"AB-0012", "AB-0013"},
        {"X0099", "X0100"},
        {"ABCDEFGHIJ00000", "ABCDEFGHIJ00001"},   // 15 characters: the suffix rule
        {"999999999999999", "9999999999100000"}, // 15 digits are never one number
        {"ABC", "24030500001"},
        {"12.5", "13.5"},
    };
    for (const auto& c : cases) {
        NewGroup(c.newest, 1);
        EXPECT_EQ(NextSeriesName(), QString(c.proposed)) << c.newest;
    }
    // a proposal that exists already gives today's number
    NewGroup("5", 1);
    NewGroup("6", 1);
    RunSql(TypeDb.ExpsList, "update SeriesInfo set expdate = '2099-01-01 00:00:00' where seriesName = '5'");
    EXPECT_EQ(NextSeriesName(), "24030500001");
}

} // namespace
