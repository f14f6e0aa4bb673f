// The end of a specimen on a fresh starter installation: a rebar group of two
// specimens, the first run's curve written as if the run had stored it.
#include "support/starter_home.h"

#include <QApplication>

#include "main/core/datapoints.h"
#include "main/core/exptype.h"
#include "main/core/series.h"
#include "main/core/state.h"
#include "main/core/workbench_model.h"
#include "main/link/protocol.h"
#include "main/core/setup_files.h"
#include "main/records/chart_pick.h"
#include "main/results/finish_sample.h"
#include "main/results/tensile_engine.h"
#include "main/run/run_values.h"
#include "main/testtypes/install.h"
#include "main/testtypes/new_group.h"
#include "main/testtypes/run_params.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "main/results/tensile/curves.h"

namespace {

struct BenchHost : NewGroupHost {
    GridModel* SeriesGrid() override { return &Workbench().seriesGrid; }
    GridModel* PreTestGrid() override { return &Workbench().prevGrid; }
    GridModel* PostTestGrid() override { return &Workbench().lastGrid; }
    void BuildSpecimenTree(const QString&, int count) override { Workbench().BuildTree("G-1", count, {}); }
};

class EndOfSpecimenTest : public StarterHomeTest {
public:
    void SetUp() override
    {
        StarterHomeTest::SetUp();
        RunParams = TRunParams();
        InstallTestTypeServices();
        ResetRunValues();
        OpenType(kRebarID);
        Workbench().ResetGrids();
        BenchHost host;
        NewGroupForm f = InitNewGroupForm();
        f.series = "G-1";
        f.count = "2";
        ASSERT_EQ(CreateTestGroup(f, host), NewGroupResult::Created);
        CommandQueue.clear();
    }
    void TearDown() override
    {
        CloseDataPointWriter();
        StarterHomeTest::TearDown();
    }

    // What the start and the run leave for specimen n: its rows and its curve.
    void RunSpecimen(int n, const TensileCurves& c)
    {
        Workbench().SelectNode(n);
        CurSeries.SampleIndex = n;
        CurSeries.NextIndex1 = n;
        CurSeries.SampleID = QStringLiteral("RUN-%1-%2").arg(n).arg(++runs_);
        CreateSampleParams();
        CurSeries.area = 100;
        CurSeries.parallel = 200;
        CurSeries.MaxLoad = 0;
        {
            DataPointBatch batch;
            for (int i = 0; i < c.Size(); ++i) {
                InsertDataPoint(CurSeries.SampleID, i, c.load[i].y, c.posi[i], c.load[i].x, 0, c.stress[i].y, 0, 0,
                                c.stress[i].x, 0, 0);
                CurSeries.MaxLoad = std::max(CurSeries.MaxLoad, c.load[i].x);
            }
            batch.Commit();
        }
        RunState = 0;
    }

    QString Param(const char* name)
    {
        return Value(TypeDb.Series,
                     "select ParamValue from sampleParam where sampleID = ? and ParamType = '基本参数' and ParamName = ?",
                     {CurSeries.SampleID, QString::fromUtf8(name)});
    }

    ResultsEndOfSpecimen end;
    int runs_ = 0;
};

TEST_F(EndOfSpecimenTest, TensileSpecimenGetsItsEndStateStopAndRoundedResults)
{
    RunSpecimen(1, ContinuousYieldCurve());
    end.FinishSample();

    // The stop of a code up to 60 comes first.
    ASSERT_FALSE(CommandQueue.isEmpty());
    EXPECT_EQ(CommandQueue.first(), BuildWriteFloatFrame(28, 603.0f));
    for (const QString& db : {TypeDb.ExpsList, TypeDb.Series}) {
        EXPECT_EQ(Value(db, "select status from sampleInfo where SampleID = ?", {CurSeries.SampleID}), "2");
        EXPECT_EQ(Value(db, "select SaveTotal from sampleInfo where SampleID = ?", {CurSeries.SampleID}), "1");
        EXPECT_NE(Value(db, "select EndDate from sampleInfo where SampleID = ?", {CurSeries.SampleID}), "");
        EXPECT_EQ(Value(db, "select status from seriesInfo where SeriesID = ?", {CurSeries.SeriesID}), "2");
    }
    EXPECT_DOUBLE_EQ(Value(TypeDb.ExpsList, "select maxload from sampleInfo where SampleID = ?", {CurSeries.SampleID})
                         .toDouble(),
                     49);

    // Rounded by the starter rules: strengths to 5 MPa between 200 and 1000, the rest to 0.01.
    EXPECT_EQ(Param("最大力"), "49.00");
    EXPECT_EQ(Param("抗拉强度"), "490");
    EXPECT_EQ(Param("规定塑性延伸强度"), "410"); // the crossing 410.26 to 5 MPa
    EXPECT_EQ(Param("下屈服强度"), "410");       // Rp0.2 stands in
    EXPECT_EQ(Param("上屈服强度"), "");          // not determined
    EXPECT_EQ(Param("弹性模量"), "200000.00");
    EXPECT_EQ(Param("最大力塑性延伸"), "3.51");
    EXPECT_EQ(Value(TypeDb.Series,
                    "select ParamSubvalue1 from sampleParam where sampleID = ? and ParamType = '基本参数' and "
                    "ParamName = '最大力'",
                    {CurSeries.SampleID}),
              "100");
    EXPECT_EQ(Value(TypeDb.Series,
                    "select ParamValue from sampleParam where sampleID = ? and ParamName = '弹性模量端点'",
                    {CurSeries.SampleID}),
              "240.000");
    EXPECT_EQ(prompt_.Shown().size(), 0u) << prompt_.Last()->text.toStdString();

    // The workbench moved on to specimen 2.
    EXPECT_EQ(Workbench().selectedNode, 2);
    EXPECT_EQ(CurSeries.SampleIndex, 2);
}

// Holes in the samples (DataNo first..last at their edges) against the continuous
// yielding curve: the maximum at index 100, the modulus line measured at 30 % and 50 %
// of it (indices 4 and 6), Rp0.2 where the offset line crosses near index 20, Rt0.5 at
// index 25. A result read at an edge ends the specimen without a result; a hole away
// from every such point leaves the results as they are without it.
TEST_F(EndOfSpecimenTest, AResultReadAtTheEdgeOfAHoleIsNone)
{
    struct Case {
        const char* what;
        SampleHole hole;
        const char* endedAt; // "" the results stand
    } cases[] = {
        {"the maximum", {1.5, 99, 100, false}, "最大力"},
        {"the Rp0.2 crossing", {1.5, 21, 22, false}, "规定塑性延伸强度"},
        {"a point of the modulus line", {1.2, 6, 7, false}, "弹性模量"},
        {"the break read after it", {1.8, 101, 102, true}, "断裂"},
        {"on the hardening, away from all", {1.5, 50, 51, false}, ""},
        {"in the elastic rise between the modulus line and Rp", {1.5, 12, 13, false}, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunSpecimen(1 + n++ % 2, ContinuousYieldCurve());
        CurSeries.maxIndex = 100;
        CommandQueue.clear();
        std::vector<SampleHole> holes{c.hole};
        QString endedAt;
        end.Hooks.SampleHoles = [&] { return holes; };
        end.Hooks.ResultAtHole = [&](const SampleHole& h, const QString& what) {
            EXPECT_EQ(h.first, c.hole.first);
            endedAt = what;
        };
        end.FinishSample();
        EXPECT_EQ(endedAt.toStdString(), c.endedAt);
        const QString status = Value(TypeDb.Series, "select status from sampleInfo where SampleID = ?", {CurSeries.SampleID});
        if (*c.endedAt) {
            EXPECT_EQ(status, "1") << "stored as started, no end";
            EXPECT_FALSE(Param("最大力").toDouble() > 0) << Param("最大力").toStdString();
            EXPECT_TRUE(CommandQueue.isEmpty()) << "the run stops the machine as it ends the specimen";
        } else {
            EXPECT_EQ(status, "2");
            EXPECT_EQ(Param("最大力"), "49.00");
            EXPECT_EQ(Param("规定塑性延伸强度"), "410");
            EXPECT_EQ(Param("弹性模量"), "200000.00");
        }
    }
    end.Hooks.SampleHoles = nullptr;
    end.Hooks.ResultAtHole = nullptr;
}

// A bar with a yield point whose upper yield fell in a hole: the elastic rise at
// 200 GPa sampled every 0.02 % to 440 MPa at 0.22 % (index 11), then, after the hole,
// the plateau at 425 MPa from 0.45 % (index 12), hardening to 600 MPa at 10 %, the
// break. The peak before the fall is the last point before the hole, and the 0.2 %
// offset line (0.4125 % at 425 MPa) crosses the segment over the hole too: both
// results touch it as near, and the hole is told by the upper yield.
TEST_F(EndOfSpecimenTest, AHoleAtTheUpperYieldIsToldByTheUpperYield)
{
    TensileCurves c;
    auto add = [&](double e, double s) {
        const int i = c.Size();
        c.load.push_back({Single(s * 100), Single(i * 0.1)});
        c.stress.push_back({Single(s), Single(e)});
        c.posi.push_back(Single(e * 2));
    };
    for (int i = 0; i <= 11; ++i)
        add(i * 0.02, 2000 * i * 0.02);
    for (double e = 0.45; e < 2.0; e += 0.02)
        add(e, 425);
    for (double e = 2.0; e <= 10.0 + 1e-9; e += 0.1)
        add(e, 425 + (600 - 425) * (e - 2.0) / 8.0);
    add(10.05, 300);
    add(10.1, 50);
    RunSpecimen(1, c);
    CurSeries.maxIndex = c.Size() - 3;
    QString endedAt;
    end.Hooks.SampleHoles = [] { return std::vector<SampleHole>{{0.7, 11, 12, false}}; };
    end.Hooks.ResultAtHole = [&](const SampleHole&, const QString& what) { endedAt = what; };
    end.FinishSample();
    EXPECT_TRUE(endedAt.startsWith(QStringLiteral("上屈服"))) << endedAt.toStdString();
    EXPECT_EQ(Value(TypeDb.Series, "select status from sampleInfo where SampleID = ?", {CurSeries.SampleID}), "1");
    // Away from the hole the same bar keeps its upper yield and its Rp0.2.
    RunSpecimen(2, c);
    CurSeries.maxIndex = c.Size() - 3;
    endedAt.clear();
    end.Hooks.SampleHoles = [] { return std::vector<SampleHole>{{0.7, 60, 61, false}}; };
    end.FinishSample();
    EXPECT_EQ(endedAt, "");
    EXPECT_EQ(Param("上屈服强度"), "440");
    EXPECT_EQ(Param("规定塑性延伸强度"), "425");
    end.Hooks.SampleHoles = nullptr;
    end.Hooks.ResultAtHole = nullptr;
}

TEST_F(EndOfSpecimenTest, ResultsAreMarkedOnTheWorkbenchCharts)
{
    // The rebar type plots stress over extension on chart 2 and force in kN over time
    // on chart 3.
    ASSERT_EQ(StressStrainChartIdx, 2);
    ASSERT_EQ(LoadTimeChartIdx, 3);
    Workbench().ClearCharts();
    Workbench().AddChartMark(3, 1, 1, "Fm"); // the specimen before's mark
    // A yield plateau (upper 50 kN at 0.5 s, lowest trough 41 kN at 1.1 s) and Fm 65 kN at 2 s.
    RunSpecimen(1, ForceCurve({0, 10, 20, 30, 40, 50, 44, 42, 45, 46, 43, 41, 44, 47, 43, 42.5, 46, 48, 55, 60, 65}));
    end.FinishSample();
    EXPECT_EQ(Param("上屈服强度"), "500");
    EXPECT_EQ(Param("下屈服强度"), "410");

    const LiveChart& ft = Workbench().Chart(3);
    EXPECT_TRUE(ft.marksActive);
    EXPECT_EQ(ft.markLabels, QStringList({"Fm", "FeH", "FeL"}));
    const std::vector<double> t{2.0, 0.5, 1.1}, kN{65, 50, 41};
    ASSERT_EQ(ft.markX.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(ft.markX[i], t[i], 1e-6) << i;
        EXPECT_NEAR(ft.markY[i], kN[i], 1e-6) << i;
    }
    // Rp: the modulus line of 1000 MPa per % through the origin, offset to 0.2 %,
    // crosses the curve between 440 MPa at 0.6 % and 420 MPa at 0.7 %: at 433.33 MPa
    // and 0.6333 %, stored to 5 MPa.
    EXPECT_EQ(Param("规定塑性延伸强度"), "435");
    const LiveChart& se = Workbench().Chart(2);
    EXPECT_TRUE(se.auxActive);
    ASSERT_EQ(se.auxX.size(), 2u);
    EXPECT_NEAR(se.auxX[0], 0.2, 1e-5);
    EXPECT_EQ(se.auxY[0], 0);
    EXPECT_NEAR(se.auxX[1], 0.63333, 1e-5);
    EXPECT_NEAR(se.auxY[1], 433.3333, 1e-3);
    EXPECT_TRUE(se.markX.empty());
}

TEST_F(EndOfSpecimenTest, AYieldRangePickedOnTheChartReplacesTheYieldValues)
{
    plat::IniFile(SetupIniPath()).writeString("BaseParam", "QFFS", "0");
    RunSpecimen(1, ForceCurve({0, 10, 20, 30, 40, 50, 44, 42, 45, 46, 43, 41, 44, 47, 43, 42.5, 46, 48, 55, 60, 65}));
    const QString id = CurSeries.SampleID;
    end.FinishSample();
    auto param = [&](const char* name) {
        return Value(TypeDb.Series,
                     "select ParamValue from sampleParam where sampleID = ? and ParamType = '基本参数' and ParamName = ?",
                     {id, QString::fromUtf8(name)});
    };
    ASSERT_EQ(param("上屈服强度"), "500");
    // The operator picks 1.2 s to 2.0 s: the peak 47 kN at 1.3 s and the trough
    // 42.5 kN at 1.5 s, through the workbench pick's own hook.
    ASSERT_TRUE(YieldPick.CalcYieldByModeLive);
    YieldPick.CalcYieldByModeLive(LoadTimeChartIdx, id, 12, 20, 20);
    EXPECT_EQ(param("上屈服强度"), "470");
    EXPECT_EQ(param("下屈服强度"), "425");
    EXPECT_EQ(param("最大力"), "65.00") << "the other results stay";
    const LiveChart& ft = Workbench().Chart(LoadTimeChartIdx);
    EXPECT_EQ(ft.markLabels, QStringList({"Fm", "FeH", "FeL"}));
    ASSERT_EQ(ft.markX.size(), 3u);
    EXPECT_NEAR(ft.markX[1], 1.3, 1e-6);
    EXPECT_NEAR(ft.markY[2], 42.5, 1e-6);
}

TEST_F(EndOfSpecimenTest, ATypeWithoutChartsGetsItsResultsAndNoMarks)
{
    StressStrainChartIdx = LoadTimeChartIdx = -1;
    Workbench().ClearCharts();
    RunSpecimen(1, ForceCurve({0, 10, 20, 30, 40, 50, 44, 42, 45, 46, 43, 41, 44, 47, 43, 42.5, 46, 48, 55, 60, 65}));
    end.FinishSample();
    EXPECT_EQ(Param("上屈服强度"), "500");
    EXPECT_EQ(Param("规定塑性延伸强度"), "435");
    for (int n = 1; n <= 4; ++n) {
        EXPECT_TRUE(Workbench().Chart(n).markX.empty()) << n;
        EXPECT_FALSE(Workbench().Chart(n).auxActive) << n;
    }
}

TEST_F(EndOfSpecimenTest, StopFrameAndEndStateForEveryKind)
{
    struct Case {
        const char* kind;
        int code;
        float stop;
    } cases[] = {{"拉伸试验", 60, 603}, {"拉伸试验", 61, 121}, {"抗压试验", 130, 121}, {"其它试验", 5, 603}};
    int n = 0;
    for (const Case& k : cases) {
        RunSpecimen(1, ContinuousYieldCurve());
        CurExpType.ExpType = QString::fromUtf8(k.kind);
        CurExpType.TypeSign1 = k.code;
        CommandQueue.clear();
        end.FinishSample();
        ++n;
        ASSERT_FALSE(CommandQueue.isEmpty()) << k.kind << k.code;
        EXPECT_EQ(CommandQueue.first(), BuildWriteFloatFrame(28, k.stop)) << k.code;
        EXPECT_EQ(Value(TypeDb.Series, "select status from sampleInfo where SampleID = ?", {CurSeries.SampleID}), "2")
            << k.kind;
        // The group's highest save count plus one, every time.
        EXPECT_EQ(Value(TypeDb.ExpsList, "select SaveTotal from sampleInfo where SampleID = ?", {CurSeries.SampleID}),
                  QString::number(n))
            << k.kind;
    }
}

// The duration ends with the test, on the run's clock: the after-break input that
// follows does not lengthen it, and a kind without the tensile calculation gets one too.
TEST_F(EndOfSpecimenTest, TheTestDurationIsTakenOnTheRunClockWhenTheSpecimenEnds)
{
    uint64_t clock = 0;
    int asked = 0;
    end.Hooks.TickMs = [&] { return clock; };
    end.Hooks.AfterBreakInput = [&] {
        ++asked;
        clock += 30000; // the operator types for half a minute
    };
    UploadFlag = 1;
    ULServer = 15;
    struct Case {
        const char* kind;
        int code;
        uint64_t start, end;
        float seconds;
    } cases[] = {{"拉伸试验", 1, 5000, 67250, 62.25f}, {"其它试验", 5, 100000, 100500, 0.5f}};
    for (const Case& c : cases) {
        RunSpecimen(1, ContinuousYieldCurve());
        CurExpType.ExpType = QString::fromUtf8(c.kind);
        CurExpType.TypeSign1 = c.code;
        RunVals.TestStartTick = c.start;
        clock = c.end;
        end.FinishSample();
        EXPECT_FLOAT_EQ(RunVals.TestSeconds, c.seconds) << c.kind;
    }
    EXPECT_EQ(asked, 1) << "only the tensile specimen asks after the break";
    UploadFlag = 0;
    ULServer = 0;
}

TEST_F(EndOfSpecimenTest, NoStaleRpFromTheSpecimenBefore)
{
    // A specimen without extension: no modulus, so no Rp of its own. An Rp left over
    // from elsewhere must not become its lower yield.
    TensileCurves c = ContinuousYieldCurve();
    for (TArr& p : c.stress)
        p.y = 0;
    RunSpecimen(1, c);
    RpText = "999";
    end.FinishSample();
    EXPECT_EQ(Param("下屈服强度"), "");
    EXPECT_EQ(Param("规定塑性延伸强度"), "0");
    EXPECT_EQ(RpText, "0");
}

TEST_F(EndOfSpecimenTest, AMissingResultRowIsReportedOnce)
{
    RunSpecimen(1, ContinuousYieldCurve());
    RunSql(TypeDb.Series, "delete from sampleParam where sampleID = ? and ParamName = '最大力塑性延伸'",
           {CurSeries.SampleID});
    end.FinishSample();
    ASSERT_EQ(prompt_.Shown().size(), 1u);
    EXPECT_TRUE(prompt_.Last()->text.contains(QStringLiteral("最大力塑性延伸")));
    // The other results are stored all the same.
    EXPECT_EQ(Param("抗拉强度"), "490");

    RunSpecimen(2, ContinuousYieldCurve());
    RunSql(TypeDb.Series, "delete from sampleParam where sampleID = ? and ParamName = '最大力塑性延伸'",
           {CurSeries.SampleID});
    end.FinishSample();
    // Once for each specimen that loses the value.
    ASSERT_EQ(prompt_.Shown().size(), 2u);
    EXPECT_TRUE(prompt_.Last()->text.contains(QStringLiteral("最大力塑性延伸")));
}

TEST_F(EndOfSpecimenTest, ATypedRpPercentageIsAppliedWheneverAModulusLineExists)
{
    const TensileCurves c = ContinuousYieldCurve();
    RunSpecimen(1, c);
    end.FinishSample();
    SltSeries.sampleID = CurSeries.SampleID;
    SltSeries.k = 2000;
    SltSeries.kX = -0.01f; // the line meets zero stress just before the origin
    ASSERT_TRUE(RecalcRpFromInput("0.5", c));
    // Offset -0.01 + 0.5: the line (e - 0.49) × 2000 crosses the curve between 0.68 %
    // (line 380 < 424) and 0.70 % (line 420 < 425) and 0.72 % (line 460 > 426): index 36.
    EXPECT_EQ(Value(TypeDb.Series,
                    "select ParamSubvalue1 from sampleParam where sampleID = ? and ParamType = '基本参数' and "
                    "ParamName = '规定塑性延伸强度'",
                    {CurSeries.SampleID}),
              "36");
    EXPECT_EQ(Value(TypeDb.Series,
                    "select ParamValue from sampleParam where sampleID = ? and ParamType = '用户参数' and "
                    "ParamName = '规定塑性延伸率'",
                    {CurSeries.SampleID}),
              "0.5");
    SltSeries.k = 0; // no modulus line: nothing to apply
    EXPECT_FALSE(RecalcRpFromInput("0.6", c));
    EXPECT_FALSE(RecalcRpFromInput("abc", c));
}

} // namespace
