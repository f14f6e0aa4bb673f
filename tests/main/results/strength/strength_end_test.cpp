// The end of compressive and flexural specimens on a fresh starter installation: each
// specimen's force and strength, the group values once the group is complete, the
// loading-line answer of beams kept per specimen, re-tests and deleted specimens.
#include "support/starter_home.h"

#include <optional>

#include "main/core/datapoints.h"
#include "main/core/grid_model.h"
#include "main/core/series.h"
#include "main/core/state.h"
#include "main/core/workbench_model.h"
#include "main/records/record_marks.h"
#include "main/results/axial_tensile.h"
#include "main/results/compressive_results.h"
#include "main/results/finish_sample.h"
#include "main/results/group_values.h"
#include "main/results/tensile_engine.h"
#include "main/run/run_values.h"
#include "main/testtypes/install.h"
#include "main/testtypes/new_group.h"
#include "main/testtypes/run_params.h"

namespace {

struct BenchHost : NewGroupHost {
    GridModel* SeriesGrid() override { return &Workbench().seriesGrid; }
    GridModel* PreTestGrid() override { return &Workbench().prevGrid; }
    GridModel* PostTestGrid() override { return &Workbench().lastGrid; }
    void BuildSpecimenTree(const QString&, int count) override { Workbench().BuildTree("G-1", count, {}); }
};

class StrengthEndTest : public StarterHomeTest {
public:
    void Open(const char* typeID, int count, const QString& series = QStringLiteral("G-1"))
    {
        RunParams = TRunParams();
        InstallTestTypeServices();
        ResetRunValues();
        OpenType(typeID);
        Workbench().ResetGrids();
        BenchHost host;
        NewGroupForm f = InitNewGroupForm();
        f.series = series;
        f.count = QString::number(count);
        ASSERT_EQ(CreateTestGroup(f, host), NewGroupResult::Created);
        end.Hooks.CalcCompressive = [] { CalcCompressiveFamily(); };
        end.Hooks.CalcFlexural = [] { CalcFlexuralFamily(); };
    }
    void TearDown() override
    {
        CloseDataPointWriter();
        StarterHomeTest::TearDown();
    }

    // Specimen n loaded up to `peakN` newtons and broken.
    void Run(int n, double peakN)
    {
        Workbench().SelectNode(n);
        CurSeries.SampleIndex = n;
        CurSeries.NextIndex1 = n;
        CurSeries.SampleID = QStringLiteral("RUN-%1-%2").arg(n).arg(++runs_);
        CreateSampleParams();
        {
            DataPointBatch batch;
            const double steps[] = {0, 0.3, 0.6, 0.9, 1.0, 0.8};
            int i = 0;
            for (double s : steps) {
                InsertDataPoint(CurSeries.SampleID, i, Single(i * 0.1), Single(i * 0.01), Single(s * peakN), 0, 0, 0, 0,
                                0, 0, 0);
                ++i;
            }
            batch.Commit();
        }
        CurSeries.MaxLoad = Single(peakN);
        RunState = 0;
        end.FinishSample();
    }

    QString Base(const QString& id, const char* name)
    {
        return Value(TypeDb.Series,
                     "select ParamValue from sampleParam where sampleID = ? and ParamType = '基本参数' and ParamName = ?",
                     {id, QString::fromUtf8(name)});
    }
    QString Group(const char* name)
    {
        return Value(TypeDb.Series, "select pValue from SeriesParam where SeriesID = ? and pName = ?",
                     {CurSeries.SeriesID, QString::fromUtf8(name)});
    }

    bool HasRow(const char* name)
    {
        return Count(TypeDb.Series, "select count(*) from SeriesParam where SeriesID = ? and pName = ?",
                     {CurSeries.SeriesID, QString::fromUtf8(name)}) > 0;
    }

    // Axial-tension prism n (100 × 100 mm) with the axial result rows, its curve and
    // the answer to the fracture-position question, ended.
    void RunAxial(int n, double peakMPa, int answer, bool extensometer)
    {
        Workbench().SelectNode(n);
        Workbench().useExtensometer = extensometer;
        RunParams.tickIn = 0; // on the prism from the start
        CurSeries.oGauge = 150;
        CurSeries.Le1 = 0;
        RunVals.RemovalTick = 0;
        CurSeries.SampleIndex = n;
        CurSeries.SampleID = QStringLiteral("AX-%1").arg(n);
        CreateSampleParams();
        int pos = 100;
        for (const char* name : {"破坏载荷", "轴向抗拉强度", "极限拉伸值", "断裂位置符合要求", "弹性模量"}) {
            for (const char* type : {"基本参数", "结果参数"})
                RunSql(TypeDb.Series,
                       "insert into sampleParam(sampleID, ParamType, ParamName, ParamValue, ParamSubType1, "
                       "ParamSubvalue1, Shape, ShowSign, ParamPosition) values(?, ?, ?, '', ?, ?, '无关', 0, ?)",
                       {CurSeries.SampleID, QString::fromUtf8(type), QString::fromUtf8(name),
                        QString::fromUtf8(type) == "结果参数" ? QStringLiteral("基本参数") : QString(),
                        QString::fromUtf8(type) == "结果参数" ? QString::fromUtf8(name) : QString(), pos++});
        }
        {
            // 100 × 100 mm: 1 MPa is 10 kN; 30 GPa up to the peak, then the fall. The
            // platen travels over the whole prism, three and a half times the gauge
            // length's extension.
            DataPointBatch batch;
            const double stress[] = {0, 0.25, 0.5, 0.75, 1.0, 0.6};
            int i = 0;
            for (double r : stress) {
                const double s = r * peakMPa;
                const double e = i < 5 ? s / 30000 * 100 : 1.05 * peakMPa / 30000 * 100;
                const double extn = extensometer ? e / 100 * 150 : 0;
                InsertDataPoint(CurSeries.SampleID, i, Single(i * 0.1), Single(e / 100 * 550), Single(s * 10000),
                                Single(extn), Single(e), 0, 0, Single(s), 0, 0);
                ++i;
            }
            batch.Commit();
        }
        prompt_.AnswerBox(answer);
        RunState = 0;
        end.FinishSample();
    }

    ResultsEndOfSpecimen end;
    int runs_ = 0;
};

TEST_F(StrengthEndTest, ConcreteCubesGetTheirGroupValueOnceTheGroupIsComplete)
{
    Open(kConcreteID, 3);
    Run(1, 700000);
    EXPECT_EQ(Base("RUN-1-1", "最大力"), "700.00");
    EXPECT_EQ(Base("RUN-1-1", "抗压强度"), "31.1"); // 700 kN on 150 × 150 mm
    EXPECT_EQ(Group("试件1力值(kN)"), "700.00");
    EXPECT_EQ(Group("试件1强度(MPa)"), "31.1");
    EXPECT_EQ(Group("有效力值(kN)"), "");          // two still to come
    EXPECT_EQ(CurSeries.IsSGEdit, 0);
    EXPECT_EQ(Value(TypeDb.ExpsList, "select reserve from SeriesInfo where seriesID = ?", {CurSeries.SeriesID}), "0");
    Run(2, 720000);
    Run(3, 850000); // 18 % above the median 720 kN
    EXPECT_EQ(Group("有效力值(kN)"), "720.00");
    EXPECT_EQ(Group("有效强度(MPa)"), "32.0");
    EXPECT_EQ(Group("试件3力值(kN)"), "*850.00");
    EXPECT_EQ(Group("试件3强度(MPa)"), "*37.8");
    EXPECT_EQ(Group("试件1力值(kN)"), "700.00");
    // The workbench grid shows what is stored.
    EXPECT_EQ(GetGridParam(&Workbench().seriesGrid, "有效强度(MPa)"), "32.0");

    // Specimen 3 tested again: only its latest run counts, and its mark goes.
    Run(3, 740000);
    EXPECT_EQ(Group("试件3力值(kN)"), "740.00");
    EXPECT_EQ(Group("有效力值(kN)"), "720.00"); // the mean of 700, 720 and 740
    EXPECT_EQ(prompt_.Shown().size(), 0u) << prompt_.Last()->text.toStdString();

    // With specimen 2 deleted the group is no longer complete: its values are emptied.
    Run(1, 700000);
    ASSERT_EQ(Group("有效力值(kN)"), "720.00");
    RunSql(TypeDb.ExpsList, "update SampleInfo set DelTotal = 9 where SeriesID = ? and SampleNo = 2",
           {CurSeries.SeriesID});
    Run(1, 700000);
    EXPECT_EQ(Group("有效力值(kN)"), "");
    EXPECT_EQ(Group("有效强度(MPa)"), "");
}

// What the printed record says of a C30 group's values beside them, from the rows its
// rule stored: the cube it left out (18 % above the median) named with the values the
// rule judged, for a record printing that cube; nothing where the group's values stand
// with none left out; and why the group has none: a cube still to be run, or two left of
// the three GB/T 50081 evaluates.
TEST_F(StrengthEndTest, ThePrintedRecordIsToldTheLeftOutCubeOrWhyTheGroupHasNoValues)
{
    Open(kConcreteID, 3);
    const QString id = CurSeries.SeriesID;
    Run(1, 700000);
    RecordMarks m = ReadRecordMarks(id, {1});
    EXPECT_TRUE(m.leftOut.empty());
    EXPECT_EQ(m.note, "注：该组还有试件没有试验完成，没有组结果。");

    Run(2, 720000);
    Run(3, 850000);
    ASSERT_EQ(Group("试件3强度(MPa)"), "*37.8");
    m = ReadRecordMarks(id, {1, 2, 3});
    EXPECT_EQ(m.leftOut, std::vector<qlonglong>{3});
    EXPECT_EQ(m.values, QStringList({"最大力", "抗压强度"}));
    EXPECT_EQ(m.note, "注：标*的试件3按标准规定剔除，不计入组结果。");
    // A record of cube 1 alone: the group's values stand, no cube of it is left out.
    m = ReadRecordMarks(id, {1});
    EXPECT_TRUE(m.leftOut.empty());
    EXPECT_EQ(m.note, "");

    Run(3, 740000); // tested again, within 15 %: the mean of the three, none marked
    m = ReadRecordMarks(id, {1, 2, 3});
    EXPECT_TRUE(m.leftOut.empty());
    EXPECT_EQ(m.note, "");

    RunSql(TypeDb.ExpsList, "update SampleInfo set DelTotal = 9 where SeriesID = ? and SampleNo = 2", {id});
    RenewGroupValues(id);
    ASSERT_EQ(Group("有效强度(MPa)"), "");
    m = ReadRecordMarks(id, {1, 3});
    EXPECT_TRUE(m.leftOut.empty());
    EXPECT_EQ(m.note, "注：该组剩下2个试件，少于标准规定的3个，没有组结果。");
}

// Codes 200 and 201: once the group is complete, the statistics of the stored strengths
// (20, 22 and 24 MPa on 150 mm cubes) are stored as the group's values.
TEST_F(StrengthEndTest, StatisticsOfCodes200And201FollowTheCompleteGroup)
{
    struct Case {
        const char* typeID;
        const char* third; // "变异系数(%)" or "标准值(MPa)"
        const char* value;
    } cases[] = {{"1673AB66-09C5-40B9-B598-4C7E3D4EEA00", "变异系数(%)", "9.09"},
                 {"81E30EEF-815A-4C54-92DE-116E844387BA", "标准值(MPa)", "18.34"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.third);
        Open(c.typeID, 3);
        Run(1, 450000);
        EXPECT_EQ(Base(CurSeries.SampleID, "抗压强度"), "20.0");
        EXPECT_EQ(Group("平均值(MPa)"), ""); // two still to come
        Run(2, 495000);
        Run(3, 540000);
        EXPECT_EQ(Group("试件2强度(MPa)"), "22.0");
        EXPECT_EQ(Group("平均值(MPa)"), "22.00");
        EXPECT_EQ(Group("标准差(MPa)"), "2.00");
        EXPECT_EQ(Group(c.third), c.value);
        EXPECT_EQ(GetGridParam(&Workbench().seriesGrid, "平均值(MPa)"), "22.00");
        EXPECT_EQ(prompt_.Shown().size(), 0u);
        // A deleted specimen leaves the group incomplete: no statistics stand as its own.
        RunSql(TypeDb.ExpsList, "update SampleInfo set DelTotal = 9 where SeriesID = ? and SampleNo = 2",
               {CurSeries.SeriesID});
        Run(1, 450000);
        EXPECT_EQ(Group("平均值(MPa)"), "");
        EXPECT_EQ(Group("标准差(MPa)"), "");
        EXPECT_EQ(Group(c.third), "");
    }

    // A group of one: the mean stands, the deviation and what follows from it are not
    // determined, and the stored specimen is no failure: no box.
    Open(cases[0].typeID, 1, QStringLiteral("G-2"));
    const size_t shown = prompt_.Shown().size();
    Run(1, 450000);
    EXPECT_EQ(Group("平均值(MPa)"), "20.00");
    EXPECT_EQ(Group("标准差(MPa)"), "");
    EXPECT_EQ(Group("变异系数(%)"), "");
    EXPECT_EQ(prompt_.Shown().size(), shown) << (prompt_.Last() ? prompt_.Last()->text.toStdString() : "");
}

// Mortar halves on 40 × 40 mm (the template's size): each specimen's force and
// strength rounded from its measured peak, the group's values by GB/T 17671-2021 from
// the measured peaks, rounded once.
TEST_F(StrengthEndTest, MortarHalvesFollowTheStandardsEditionFromTheMeasuredPeaks)
{
    Open(kMortarID, 6);
    ASSERT_EQ(CurExpType.Standard, "GB/T 17671-2021");
    // 64.00, 63.96, 63.01, 63.79, 79.71 and 57.58 kN: the mean of the six is 65.342 kN,
    // 10 % of it 6.534; 79.71 lies 14.37 above, 57.58 7.76 below. Two beyond: invalid.
    const double halves[] = {64000, 63960, 63010, 63790, 79710, 57580};
    for (int n = 1; n <= 6; ++n)
        Run(n, halves[n - 1]);
    // Strengths: 40.000, 39.975, 39.381, 39.869, 49.819, 35.988 MPa.
    const char* strengths[] = {"40.0", "40.0", "39.4", "39.9", "49.8", "36.0"};
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(Base(QStringLiteral("RUN-%1-%1").arg(n), "抗压强度"), strengths[n - 1]) << n;
    EXPECT_EQ(Group("有效力值(kN)"), "无效");
    EXPECT_EQ(Group("有效强度(MPa)"), "无效");
    EXPECT_EQ(Group("试件5力值(kN)"), "*79.71");
    EXPECT_EQ(Group("试件6强度(MPa)"), "*36.0");
    EXPECT_EQ(Group("试件1力值(kN)"), "64.00");

    // Specimen 6 again at 63918.4 N, and 1 to 5 at 63758.4 N: none beyond. The mean of
    // the measured peaks is 63785.07 N → "63.79" kN and 39.866 MPa → "39.9" (the mean
    // of the stored strengths, five 39.8 and one 39.9, would round to 39.8).
    for (int n = 1; n <= 5; ++n)
        Run(n, 63758.4);
    Run(6, 63918.4);
    EXPECT_EQ(Base(CurSeries.SampleID, "抗压强度"), "39.9");
    EXPECT_EQ(Group("试件1强度(MPa)"), "39.8");
    EXPECT_EQ(Group("有效力值(kN)"), "63.79");
    EXPECT_EQ(Group("有效强度(MPa)"), "39.9");
    // A force corrected by hand stands as corrected: specimen 6's stored 63.92 kN made
    // 80.00 puts it beyond 10 % of the mean, so it is left out and the five count.
    RunSql(TypeDb.Series,
           "update sampleParam set ParamValue = '80.00' where sampleID = ? and ParamType = '基本参数' and ParamName = '最大力'",
           {CurSeries.SampleID});
    Run(1, 63758.4);
    EXPECT_EQ(Group("试件6力值(kN)"), "*80.00");
    EXPECT_EQ(Group("有效力值(kN)"), "63.76");
    EXPECT_EQ(prompt_.Shown().size(), 0u);
}

// The elastic-modulus types store each specimen's force and compressive strength, and
// the group grid shows them in the rows their groups were made with: code 120 in
// "试件n力值(N)" and "试件n强度(MPa)" with the group's plain means, code 158 in
// "试件n力值(N)" only. No row of another unit is added.
TEST_F(StrengthEndTest, ModulusTypesFillTheirGroupsOwnRows)
{
    Open("466415C4-F1F9-5A38-803D-7ED89C730DCE", 3);
    ASSERT_EQ(CurExpType.TypeSign1, 120);
    ASSERT_EQ(GetGridParam(&Workbench().seriesGrid, "试件规格(mm)"), "100*100*300");
    Run(1, 300120);
    Run(2, 310500);
    Run(3, 320000);
    EXPECT_EQ(Base("RUN-1-1", "最大力"), "300.12");
    EXPECT_EQ(Base("RUN-1-1", "抗压强度"), "30.0"); // 300120 N / (100 × 100 mm²)
    EXPECT_EQ(Group("试件1力值(N)"), "300120");
    EXPECT_EQ(Group("试件2强度(MPa)"), "31.1"); // 31.05 rounds up
    EXPECT_EQ(Group("试件3力值(N)"), "320000");
    EXPECT_FALSE(HasRow("试件1力值(kN)"));
    EXPECT_EQ(Group("有效力值(kN)"), "310.21"); // (300.12 + 310.50 + 320.00) / 3
    EXPECT_EQ(Group("有效强度(MPa)"), "31.0");
    EXPECT_EQ(prompt_.Shown().size(), 0u) << prompt_.Last()->text.toStdString();

    // Cylinders Φ150 × 300: the strength on the circle, π · 75² = 17671.46 mm².
    Open("5E8C993C-1AB7-50E2-9BF1-3BB1B417CE3C", 3, QStringLiteral("G-2"));
    ASSERT_EQ(CurExpType.TypeSign1, 158);
    Run(1, 530000);
    EXPECT_EQ(Base(CurSeries.SampleID, "抗压强度"), "30.0"); // 29.99 MPa, not 530000
    EXPECT_EQ(Group("试件1力值(N)"), "530000");
    EXPECT_FALSE(HasRow("试件1力值(kN)"));
    EXPECT_FALSE(HasRow("试件1强度(MPa)"));
    EXPECT_EQ(prompt_.Shown().size(), 0u) << prompt_.Last()->text.toStdString();
}

TEST_F(StrengthEndTest, ASizeWithoutAnAreaGivesNoStrengthAndSaysSo)
{
    Open(kConcreteID, 1);
    CurExpType.TypeSign1 = 66; // a size rule that finds no area in such a text
    SetGridParam(&Workbench().seriesGrid, "试件规格(mm)", "Φ150*300");
    Run(1, 500000);
    EXPECT_EQ(Base("RUN-1-1", "最大力"), "500.00");
    EXPECT_EQ(Base("RUN-1-1", "抗压强度"), ""); // not 500000 / 1
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_TRUE(prompt_.Last()->text.contains("Φ150*300")) << prompt_.Last()->text.toStdString();
    EXPECT_EQ(Group("有效力值(kN)"), "500.00");
    EXPECT_EQ(Group("有效强度(MPa)"), "");
}

TEST_F(StrengthEndTest, BeamsKeepTheLoadingLineAnswerPerSpecimen)
{
    Open(kBeamID, 3);
    // Inside, outside, inside: the two inside differ by 6.5 % of the smaller.
    prompt_.AnswerBox(6);
    Run(1, 31000);
    prompt_.AnswerBox(7);
    Run(2, 30000);
    prompt_.AnswerBox(6);
    Run(3, 33000);
    EXPECT_EQ(prompt_.Shown()[0].text, "是否位于集中载荷作用线之内？");
    EXPECT_EQ(Base("RUN-2-2", "最大力"), "30000");
    EXPECT_EQ(Base("RUN-2-2", "抗折强度"), "4.00"); // 30 kN on 150 × 150² / 450
    EXPECT_EQ(Group("试件2力值(N)"), "*30000");
    EXPECT_EQ(Group("有效力值(N)"), "32000");
    EXPECT_EQ(Group("有效强度(MPa)"), "4.27");

    // Specimen 3 again, now 37 kN: the two inside differ by more than 15 % of the smaller.
    prompt_.AnswerBox(6);
    Run(3, 37000);
    EXPECT_EQ(Group("有效力值(N)"), "无效");
    EXPECT_EQ(Group("有效强度(MPa)"), "无效");
    EXPECT_EQ(Group("试件2力值(N)"), "*30000") << "specimen 2's answer is kept with it";
}

} // namespace

namespace {

// Cylinders Φ150 × 300 by GB/T 50081, as its cubes: strengths on the full circle; one
// cylinder more than 15 % from the middle value leaves the middle cylinder's values,
// which also stand as results of the specimen ended last; two make the group invalid.
TEST_F(StrengthEndTest, CylindersGetTheMiddleValueAlsoAsResults)
{
    Open("8A52E0C7-4B19-4F6D-9E3A-1C7D2B0F5141", 3);
    ASSERT_EQ(CurExpType.TypeSign1, 141);
    ASSERT_EQ(CurExpType.Standard, "GB/T 50081-2019");
    ASSERT_EQ(GetGridParam(&Workbench().seriesGrid, "试件规格(mm)"), "Φ150*300");
    Run(1, 530000);
    Run(2, 560000);
    Run(3, 650000); // 90 kN above the middle 560 kN, 15 % of which is 84
    EXPECT_EQ(Base("RUN-1-1", "抗压强度"), "30.0"); // 530000 / (π · 75²) = 29.99
    EXPECT_EQ(Group("有效力值(kN)"), "560.00");
    EXPECT_EQ(Group("有效强度(MPa)"), "31.7"); // 560000 / 17671.46 = 31.69
    EXPECT_EQ(Group("试件3力值(kN)"), "*650.00");
    EXPECT_EQ(Group("试件3强度(MPa)"), "*36.8");
    EXPECT_EQ(Group("试件1力值(kN)"), "530.00");
    EXPECT_EQ(Base("RUN-3-3", "有效力值(kN)"), "560.00");
    // Shown among the specimen's results by the type's rules.
    auto shown = [&](const QString& id, const char* name) {
        return Value(TypeDb.Series,
                     "select ParamValue from sampleParam where sampleID = ? and ParamType = '结果参数' and ParamName = ?",
                     {id, QString::fromUtf8(name)});
    };
    EXPECT_EQ(shown("RUN-3-3", "有效强度"), "31.7");

    // Cylinder 1 again at 470 kN, 90 below the middle: both extremes out.
    Run(1, 470000);
    EXPECT_EQ(Group("有效力值(kN)"), "无效");
    EXPECT_EQ(Group("有效强度(MPa)"), "无效");
    EXPECT_EQ(Group("试件1力值(kN)"), "*470.00");
    EXPECT_EQ(Group("试件2力值(kN)"), "560.00");
    EXPECT_EQ(Base(CurSeries.SampleID, "有效力值(kN)"), "无效");
    EXPECT_EQ(shown(CurSeries.SampleID, "有效强度"), "无效");
    EXPECT_EQ(prompt_.Shown().size(), 0u) << prompt_.Last()->text.toStdString();
}

// Mortar cubes by JGJ/T 70-2009: the starter type makes groups of three; the strength
// is 1.35 · F / (70.7 mm)²; 9.8, 11.7 and 10.1 MPa leave the middle value, as 11.7 lies
// more than 15 % above it. A group of six made on purpose keeps the six-cube rule.
TEST_F(StrengthEndTest, MortarCubesInThreesGetTheMiddleValueAndSixKeepTheirRule)
{
    const char* mortarCubes = "C0639215-C253-405A-BF3B-79241AAA30C0";
    RunParams = TRunParams();
    InstallTestTypeServices();
    OpenType(mortarCubes);
    EXPECT_EQ(InitNewGroupForm().count, "3");
    Open(mortarCubes, 3);
    ASSERT_EQ(CurExpType.TypeSign1, 63);
    const double peaks[] = {36290, 43320, 37400};
    const char* strengths[] = {"9.8", "11.7", "10.1"}; // 9.801, 11.700, 10.101
    for (int n = 1; n <= 3; ++n) {
        Run(n, peaks[n - 1]);
        EXPECT_EQ(Base(CurSeries.SampleID, "抗压强度"), strengths[n - 1]) << n;
    }
    EXPECT_EQ(Group("有效力值(kN)"), "37.40");
    EXPECT_EQ(Group("有效强度(MPa)"), "10.1");
    EXPECT_EQ(Group("试件2力值(kN)"), "*43.32");
    EXPECT_EQ(Group("试件2强度(MPa)"), "*11.7");
    EXPECT_EQ(Group("试件1强度(MPa)"), "9.8");

    // Six: 10.0 four times, 12.5 and 7.0 (mean 9.92); the two beyond 20 % are left out.
    Open(mortarCubes, 6, QStringLiteral("G-2"));
    const double six[] = {37030, 37030, 37030, 37030, 46280, 25920};
    for (int n = 1; n <= 6; ++n)
        Run(n, six[n - 1]);
    EXPECT_EQ(Base(CurSeries.SampleID, "抗压强度"), "7.0");
    EXPECT_EQ(Group("有效力值(kN)"), "37.03");
    EXPECT_EQ(Group("有效强度(MPa)"), "10.0");
    EXPECT_EQ(Group("试件5强度(MPa)"), "*12.5");
    EXPECT_EQ(Group("试件6力值(kN)"), "*25.92");
    EXPECT_EQ(prompt_.Shown().size(), 0u) << prompt_.Last()->text.toStdString();
}

} // namespace

namespace {

// Axial tension (code 51) on a group of the rebar type given the axial result rows:
// the fracture-position question, the specimen's values, and the group means once
// its specimens are all finished, read from the results the formulas gave. The first
// prism is run with the extensometer over its 150 mm gauge length, the second
// without: its strain and modulus are not determined and stay out of the means.
TEST_F(StrengthEndTest, AxialTensionValuesAndGroupMeans)
{
    Open(kRebarID, 2);
    CurExpType.TypeSign1 = 51;
    CurExpType.ExpType = QStringLiteral("拉伸试验");
    end.Hooks.CalcAxialTensile = [] { CalcAxialTensileFamily(); };
    auto value = [&](const char* id, const char* type, const char* name) {
        return Value(TypeDb.Series,
                     "select ParamValue from sampleParam where sampleID = ? and ParamType = ? and ParamName = ?",
                     {QString::fromLatin1(id), QString::fromUtf8(type), QString::fromUtf8(name)});
    };
    RunAxial(1, 2.4, 6, true);
    EXPECT_EQ(prompt_.Shown()[0].text, "断裂位置与变截面转折点或埋件端点的距离是否在2mm之内？");
    EXPECT_EQ(prompt_.Shown()[0].okCaption, "是");
    EXPECT_EQ(value("AX-1", "基本参数", "破坏载荷"), "24.00");
    // Rounded by the writer's default rule of values without one of their own.
    EXPECT_EQ(value("AX-1", "基本参数", "极限拉伸值"), "80.00");     // 0.012 mm over 150 mm = 80 × 10⁻⁶
    EXPECT_EQ(value("AX-1", "基本参数", "弹性模量"), "30000.00");    // 1.2 MPa at 40 × 10⁻⁶
    EXPECT_EQ(value("AX-1", "基本参数", "断裂位置符合要求"), "是");
    EXPECT_EQ(GetGridParam(&Workbench().seriesGrid, "平均抗拉强度(MPa)"), "");
    RunAxial(2, 2.6, 7, false);
    EXPECT_EQ(value("AX-2", "基本参数", "断裂位置符合要求"), "否");
    EXPECT_EQ(value("AX-2", "基本参数", "极限拉伸值"), "");
    EXPECT_EQ(value("AX-2", "基本参数", "弹性模量"), "");
    EXPECT_EQ(value("AX-2", "结果参数", "极限拉伸值"), "");
    EXPECT_EQ(Group("平均抗拉强度(MPa)"), "2.50");
    EXPECT_EQ(Group("平均极限拉伸值(10⁻⁶)"), "80"); // the first prism's alone
    EXPECT_EQ(Group("平均弹性模量(MPa)"), "30000");
    Workbench().useExtensometer = false;
}

// A hole in the samples of an axial-tension prism next to the half-peak point its
// modulus is read at (index 2 of the curve above, the maximum at index 4): with the
// extensometer the modulus is read there and the prism ends without a result; without
// one no modulus is read and its strength stands.
TEST_F(StrengthEndTest, AxialTensionModulusAtTheEdgeOfAHoleIsNone)
{
    Open(kRebarID, 2);
    CurExpType.TypeSign1 = 51;
    CurExpType.ExpType = QStringLiteral("拉伸试验");
    end.Hooks.CalcAxialTensile = [] { CalcAxialTensileFamily(); };
    QString endedAt;
    end.Hooks.SampleHoles = [] { return std::vector<SampleHole>{{1.5, 1, 2, false}}; };
    end.Hooks.ResultAtHole = [&](const SampleHole&, const QString& what) { endedAt = what; };
    RunAxial(1, 2.4, 6, true);
    EXPECT_EQ(endedAt, "弹性模量");
    EXPECT_EQ(Value(TypeDb.ExpsList, "select status from sampleInfo where SampleID = 'AX-1'"), "1");
    endedAt.clear();
    RunAxial(2, 2.4, 6, false);
    EXPECT_EQ(endedAt, "");
    EXPECT_EQ(Value(TypeDb.ExpsList, "select status from sampleInfo where SampleID = 'AX-2'"), "2");
    EXPECT_EQ(Base(QStringLiteral("AX-2"), "轴向抗拉强度"), "2.40");
    end.Hooks.SampleHoles = nullptr;
    end.Hooks.ResultAtHole = nullptr;
    Workbench().useExtensometer = false;
}

} // namespace

namespace {

// What the end of a specimen leaves beside its results, by kind and code: the tab
// brought forward on the workbench, the KRTM writer's context texts, which routine
// ran and which question was asked. The routines of codes 150 to 154 come from the
// process modes; here they only record that they ran.
struct EndCase {
    const char* typeID;
    int code; // 0: the type's own
    std::optional<WorkbenchModel::ResultTab> tab;
    const char* kindWord;
    const char* question; // "" none
    bool ownRoutine;
};

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << (c.code ? "code " + std::to_string(c.code) : std::string("own code")) << " of " << c.typeID;
}

class EndOfKindTest : public StrengthEndTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndOfKindTest, ShowsTheResultTabAndKeepsThePlatformContext)
{
    const EndCase& c = GetParam();
    Open(c.typeID, 2);
    if (c.code)
        CurExpType.TypeSign1 = c.code;
    SetGridParam(&Workbench().seriesGrid, "试件龄期(天)", " 28 ");
    int ownRuns = 0;
    for (int code : {150, 151, 152, 153, 154})
        end.CodeResults[code] = [&] { ++ownRuns; };
    Workbench().shownResultTab.reset();
    KrtmGroupNo = KrtmSampleNo = QStringLiteral("stale");
    prompt_.AnswerBox(6);
    Run(1, 30000);
    EXPECT_EQ(Workbench().shownResultTab, c.tab);
    EXPECT_EQ(ownRuns, c.ownRoutine ? 1 : 0);
    EXPECT_EQ(KrtmKindText, QString::fromUtf8(c.kindWord));
    if (*c.kindWord) {
        EXPECT_EQ(KrtmAgeText, "28");
        EXPECT_EQ(KrtmSizeText, GetGridParam(&Workbench().seriesGrid, "试件规格(mm)").trimmed());
        EXPECT_FALSE(KrtmSizeText.isEmpty());
    }
    EXPECT_EQ(KrtmGroupNo, "stale") << "only platform 9 numbers the upload";
    const QStringList asked = prompt_.ShownTexts();
    if (*c.question)
        EXPECT_TRUE(asked.contains(QString::fromUtf8(c.question))) << asked.join("|").toStdString();
    // The calculation went through: a failure would name the step it stopped in.
    for (const QString& t : asked)
        EXPECT_FALSE(t.startsWith("数据计算异常")) << t.toStdString();

    // Platform 9 gets the group and specimen number of the upload.
    UploadFlag = 1;
    ULServer = 9;
    prompt_.AnswerBox(6);
    Run(2, 31000);
    EXPECT_EQ(KrtmGroupNo, "G-1");
    EXPECT_EQ(KrtmSampleNo, "2");
}

using Tab = WorkbenchModel::ResultTab;
INSTANTIATE_TEST_SUITE_P(Kinds, EndOfKindTest,
                         ::testing::Values(EndCase{kConcreteID, 0, Tab::Series, "抗压", "", false},
                                           EndCase{kConcreteID, 150, Tab::Last, "抗压", "", true},
                                           EndCase{kConcreteID, 151, Tab::Last, "抗压", "", true},
                                           EndCase{kConcreteID, 153, std::nullopt, "抗压", "", true},
                                           EndCase{kConcreteID, 130, std::nullopt, "抗压",
                                                   "井盖、支座是否出现裂纹？", false},
                                           EndCase{kBeamID, 0, Tab::Series, "抗折", "是否位于集中载荷作用线之内？",
                                                   false},
                                           EndCase{kMortarID, 0, Tab::Series, "抗压", "", false},
                                           EndCase{kRebarID, 0, Tab::Last, "", "", false}));

} // namespace
