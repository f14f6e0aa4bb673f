// Three steel bars of one group pulled to the break, one after the other, with the
// simulator's measurement noise on: each gets its end state and its results, rounded
// by the starter rules, equal to what the bar was served within the load noise the
// tensile results may smooth (±0.03 kN): the maximum force is the largest load served,
// the upper yield the largest before the load first fell, the lower yield the lowest
// on the plateau after that fall. Where the peak is flat enough
// for any sampling to find it, the result is also the simulator's steel model once
// rounded (20 mm bar: lower yield 435 MPa, tensile strength 610 MPa); its sharp upper
// yield (455 MPa) falls between samples by as much as the load rises between two.
#include <cmath>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

#include "e2e/served_samples.h"
#include "e2e/steel_bench.h"
#include "main/core/grids.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/run/test_run.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

QString BaseParam(const QString& sampleID, const QString& name)
{
    return StoredSampleParam(sampleID, QStringLiteral("基本参数"), name);
}

TEST(ResultsE2e, TensileGroupOfThreeGetsRoundedResults)
{
    SteelBench bench;
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();

    // Step 1 in displacement control at 1 mm/min: no runaway across the yield plateau
    // between two samples, so the peaks and troughs are on the stored curve.
    {
        plat::IniFile ini(bench.Home() + "/Experiments/钢筋原材试验/ExpParam/ExpParam.ini");
        ASSERT_TRUE(ini.writeString("CtrlParam", "onemode", "2"));
        ASSERT_TRUE(ini.writeString("CtrlParam", "oneParam", "1"));
    }
    ASSERT_TRUE(bench.NewRebarGroup("R-1", 3, error)) << error.toStdString();
    TestRun* run = bench.Run();
    ASSERT_NE(run, nullptr);

    const double area = M_PI * 100;
    const double stressNoise = kServedLoadNoise * 1000 / area; // MPa
    QStringList done;
    for (int n = 1; n <= 3; ++n) {
        ASSERT_EQ(Workbench().SelectedSpecimen(), n);
        bench.SetSpecimen(Single(area));
        ASSERT_TRUE(bench.StartSpecimen(error)) << error.toStdString();
        const QString sampleID = CurSeries.SampleID;
        ASSERT_TRUE(bench.WaitIdle(60000)) << "specimen " << n << " phase " << RunState;
        QTest::qWait(50);
        // A fresh bar at every start.
        const ServedSpecimen bar = bench.LastServed();
        ASSERT_EQ(bar.kind, "steel");
        // The served loads as the program reads them: the largest, the largest before
        // the load first fell (by 1 kN, far beyond the noise of 0.03 kN and far within
        // the fall of 6 kN to the lower yield), and the lowest after that fall until
        // the load rose past that peak again.
        const ServedYield y = ServedTensileMarks(bar, bench.LoadZero(), 1);
        ASSERT_TRUE(y.found) << "no yield in what the bar was served";
        struct Expect {
            const char* name;
            double served; // the result computed from the served samples
            double step;   // of the starter rounding rule
            double model;  // 0: the sampling decides, not the model
            double band;   // the load noise in the result's unit
        } expected[] = {{"最大力", y.top, 0.01, 0, kServedLoadNoise},
                        {"抗拉强度", y.top * 1000 / area, 5, 610, stressNoise},
                        {"上屈服强度", y.upper * 1000 / area, 5, 0, stressNoise},
                        {"下屈服强度", y.lower * 1000 / area, 5, 435, stressNoise}};
        for (const Expect& e : expected) {
            const QString text = BaseParam(sampleID, QString::fromUtf8(e.name));
            EXPECT_TRUE(RoundsTo(text, e.served, e.step, e.band))
                << e.name << " = " << text.toStdString() << ", served " << e.served << " (specimen " << n << ")";
            if (e.model > 0)
                EXPECT_EQ(text.toDouble(), e.model) << e.name << " (specimen " << n << ")";
        }
        // Rounded by the starter rules: kN to 0.01, strengths between 200 and 1000 MPa to 5.
        EXPECT_TRUE(BaseParam(sampleID, "最大力").contains(QRegularExpression("^\\d+\\.\\d\\d$")));
        EXPECT_EQ(plat::StrToIntDef(BaseParam(sampleID, "抗拉强度"), 1) % 5, 0);
        EXPECT_EQ(plat::StrToIntDef(BaseParam(sampleID, "下屈服强度"), 1) % 5, 0);
        QSqlQuery q = RunSql(TypeDb.ExpsList, "select status, SaveTotal from sampleInfo where SampleID = ?", {sampleID});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 2);
        EXPECT_EQ(q.value(1).toInt(), n);
        done << sampleID;
    }
    EXPECT_EQ(done.size(), 3);
    EXPECT_EQ(done.removeDuplicates(), 0);

    bench.Stop();
}

} // namespace
