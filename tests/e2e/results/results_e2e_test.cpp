// Three steel bars of one group pulled to the break, one after the other, with the
// simulator's measurement noise on: each gets its end state and its results, rounded
// by the starter rules, within 0.5 % of the simulator's steel model (20 mm bar: upper yield 455 MPa, lower yield 435 MPa,
// tensile strength 610 MPa, so Fm = 610 × π × 10² = 191.64 kN).
#include <cmath>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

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
    QSqlQuery q = RunSql(TypeDb.Series,
                         "select ParamValue from sampleParam where sampleID = ? and ParamType = '基本参数' and "
                         "ParamName = ?",
                         {sampleID, name});
    return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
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
    // The upper yield is a sharp peak: a machine under load may sample it a little
    // after its top, so it may read up to one rounding step low.
    struct Expect {
        const char* name;
        double model;
        double below = 0; // how far under the model the stored value may read
    } expected[] = {{"最大力", 610 * area / 1000}, {"抗拉强度", 610}, {"上屈服强度", 455, 5}, {"下屈服强度", 435}};
    QStringList done;
    for (int n = 1; n <= 3; ++n) {
        ASSERT_EQ(Workbench().SelectedSpecimen(), n);
        // A fresh bar between the grips.
        if (n > 1) {
            ASSERT_TRUE(bench.sim.Command("specimen steel").startsWith("ok"));
        }
        bench.SetSpecimen(Single(area));
        ASSERT_TRUE(bench.StartSpecimen(error)) << error.toStdString();
        const QString sampleID = CurSeries.SampleID;
        ASSERT_TRUE(bench.WaitIdle(60000)) << "specimen " << n << " phase " << RunState;
        QTest::qWait(50);
        for (const Expect& e : expected) {
            const QString text = BaseParam(sampleID, QString::fromUtf8(e.name));
            const auto v = plat::ParseReal(text);
            ASSERT_TRUE(v.has_value()) << e.name << " = " << text.toStdString() << " (specimen " << n << ")";
            EXPECT_LE(std::fabs(*v - e.model) / e.model, 0.005 + e.below / e.model)
                << e.name << " = " << text.toStdString() << ", model " << e.model << " (specimen " << n << ")";
            EXPECT_LE(*v, e.model * 1.005) << e.name << " (specimen " << n << ")";
            // The simulator's load carries its measurement noise: the strengths still
            // agree with the model's once rounded to their 5 MPa interval.
            if (QString::fromUtf8(e.name).endsWith(QStringLiteral("强度"))) {
                const double rounded = std::round(e.model / 5) * 5;
                EXPECT_TRUE(*v == rounded || (e.below > 0 && *v == rounded - 5))
                    << e.name << " = " << *v << " (specimen " << n << ")";
            }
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
