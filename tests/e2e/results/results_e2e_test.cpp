// Three steel bars of one group pulled to the break, one after the other, with the
// simulator's measurement noise on: each gets its end state and its results, rounded
// by the starter rules, equal to what the bar was served: the maximum force is the
// largest load served, exactly; the upper yield the largest before the load first
// fell and the lower yield the lowest on the plateau after that fall, within the load
// noise the yield search may smooth (±0.03 kN). The link polls every 100 ms of the simulated test,
// as the program does on a machine at real speed, so the results are also the
// simulator's steel model once rounded (20 mm bar: upper yield 455 MPa, lower yield
// 435 MPa, tensile strength 610 MPa).
#include <cmath>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QSqlQuery>
#include <QTest>

#include "e2e/served_samples.h"
#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/datapoints.h"
#include "main/core/ui/pnl_uiframe.h"
#include "main/core/grids.h"
#include "main/core/rounding/rounding.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/records/query_page.h"
#include "main/records/ui/curve_chart.h"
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
    // Sampled as at real speed: the results can be held against the standard's values.
    bench.realSpeedSampling = true;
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
        } expected[] = {{"最大力", y.top, 0.01, 0, 0}, // the largest load served, as served
                        {"抗拉强度", y.top * 1000 / area, 5, 610, 0},
                        {"上屈服强度", y.upper * 1000 / area, 5, 455, stressNoise},
                        {"下屈服强度", y.lower * 1000 / area, 5, 435, stressNoise}};
        for (const Expect& e : expected) {
            const QString text = BaseParam(sampleID, QString::fromUtf8(e.name));
            EXPECT_TRUE(RoundsTo(text, e.served, e.step, e.band))
                << e.name << " = " << text.toStdString() << ", served " << e.served << " (specimen " << n << ")";
            if (e.model > 0)
                EXPECT_EQ(text.toDouble(), e.model) << e.name << " (specimen " << n << ")";
        }
        // GB/T 228.1: the upper yield is the highest force measured before the first
        // fall (the drop to the lower yield is 20 MPa, 6.3 kN; the load noise is ±30 N).
        // A single lower sample is no fall: a loaded machine may hand one over late.
        {
            const std::vector<DataPoint> pts = LoadDataPoints(TypeDb.Series, sampleID);
            const DataPoint* top = nullptr;
            for (size_t i = 0; i < pts.size(); ++i) {
                if (!top || pts[i].LoadValue > top->LoadValue)
                    top = &pts[i];
                else if (i + 1 < pts.size() && top->LoadValue - pts[i].LoadValue > 1000 &&
                         top->LoadValue - pts[i + 1].LoadValue > 1000)
                    break;
            }
            ASSERT_NE(top, nullptr);
            EXPECT_GT(top->PressValue, 440) << "the top of the elastic rise, the model's 455 MPa";
            EXPECT_EQ(BaseParam(sampleID, "上屈服力"), RoundByRule(plat::SingleToStr(top->LoadValue / 1000), "(~)0.01"))
                << "specimen " << n;
            EXPECT_EQ(BaseParam(sampleID, "上屈服强度"),
                      RoundByRule(plat::SingleToStr(top->PressValue), "(~200]1;(200~1000]5;(1000~)10;"))
                << "specimen " << n;
        }
        // GB/T 228.1: Rp0.2 is where the line parallel to the program's modulus line,
        // 0.2 % to its right, crosses the curve: by hand on the stored points, each load
        // one served, between the two that bracket the crossing (on the plateau, near
        // 437 MPa), not at a sample past it. The program reads a noisy curve
        // smoothed, so the crossing may stand within the load noise.
        {
            const std::vector<DataPoint> pts = LoadDataPoints(TypeDb.Series, sampleID);
            std::vector<double> loads;
            for (const DataPoint& p : pts)
                if (p.DataNo > 0)
                    loads.push_back(p.LoadValue);
            const std::vector<ServedSample> took = ServedOfStoredLoads(loads, bar, bench.LoadZero());
            ASSERT_EQ(took.size(), loads.size()) << "a stored load that was never served";
            ASSERT_FALSE(took.empty());
            size_t first = 0;
            while (pts[first].DataNo == 0)
                ++first;
            QSqlQuery m = RunSql(TypeDb.Series,
                                 "select ParamValue, ParamSubvalue1 from sampleParam where sampleID = ? and "
                                 "ParamType = '基本参数' and ParamName = '弹性模量端点'",
                                 {sampleID});
            ASSERT_TRUE(m.next());
            const double k = BaseParam(sampleID, "弹性模量").toDouble() / 100; // MPa per %
            ASSERT_GT(k, 0);
            const double e0 = m.value(1).toDouble() - m.value(0).toDouble() / k;
            // Stress from the load served, strain as stored (the travel over the 200 mm
            // parallel length).
            auto above = [&](size_t i) {
                return (took[i].load - bench.LoadZero()) * 1000 / area - k * (pts[first + i].ExpdValue - e0 - 0.2);
            };
            double rp = 0;
            for (size_t j = 1; j < took.size() && rp == 0; ++j)
                if (above(j - 1) > 0 && above(j) <= 0) {
                    const double s0 = (took[j - 1].load - bench.LoadZero()) * 1000 / area;
                    const double s1 = (took[j].load - bench.LoadZero()) * 1000 / area;
                    rp = s0 + above(j - 1) / (above(j - 1) - above(j)) * (s1 - s0);
                }
            ASSERT_GT(rp, 0);
            EXPECT_TRUE(RoundsTo(BaseParam(sampleID, "规定塑性延伸强度"), rp, 5, stressNoise))
                << "Rp0.2 " << BaseParam(sampleID, "规定塑性延伸强度").toStdString() << ", by hand " << rp
                << " (specimen " << n << ")";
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

    // The last bar on the query page: its force charts, force over the travel (chart 1,
    // the tab in front) as well as force over time, draw the marks of the maximum force
    // and the yield at the points their results keep, also after an item of the marks
    // list is clicked.
    TFrm_main* w = bench.App().MainWindow();
    Child<QPushButton>(w, "Btn_Exp_report")->click();
    auto* list = Child<QTableView>(w, "SG_Rep_Info");
    int row = -1;
    for (size_t i = 0; i < Query().rows.size(); ++i)
        if (!Query().rows[i].group && Query().rows[i].text == "3")
            row = int(i);
    ASSERT_GE(row, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 1)).center());
    ASSERT_EQ(SltSeries.sampleID, done.back());
    Child<QTabWidget>(w, "PG_Rep")->setCurrentWidget(Child<QWidget>(w, "TS_Rep_Chart"));
    auto* charts = Child<QTabWidget>(w, "PC_Rep");
    ASSERT_EQ(charts->tabText(0), "力值——位移");
    charts->setCurrentIndex(0);
    const std::vector<DataPoint> pts = LoadDataPoints(TypeDb.Series, done.back());
    auto index = [&](const char* name) {
        QSqlQuery q = RunSql(TypeDb.Series,
                             "select ParamSubvalue1 from sampleParam where sampleID = ? and ParamType = '基本参数' and "
                             "ParamName = ?",
                             {done.back(), QString::fromUtf8(name)});
        return q.next() ? q.value(0).toInt() : -1;
    };
    // Fm where the curve is highest (the page marks the chart's highest point), the
    // yield where the results keep it.
    int fm = 0;
    for (size_t i = 0; i < pts.size(); ++i)
        if (pts[i].LoadValue > pts[size_t(fm)].LoadValue)
            fm = int(i);
    const int feH = index("上屈服力"), feL = index("下屈服力");
    ASSERT_TRUE(fm > 0 && feH > 0 && feL > feH) << fm << " " << feH << " " << feL;
    auto* list2 = Child<QListWidget>(w, "LV_Rep_Param");
    ASSERT_TRUE(!list2->findItems("上屈服力", Qt::MatchExactly).isEmpty());
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass ? "after clicking 上屈服力" : "shown");
        if (pass)
            list2->setCurrentItem(list2->findItems("上屈服力", Qt::MatchExactly).first());
        auto* chart = Child<CurveChart>(w, "CT_Rp1");
        chart->replot();
        QCPGraph* marks = chart->graph(1);
        ASSERT_TRUE(marks->visible());
        ASSERT_EQ(marks->dataCount(), 3);
        // At (position in mm, force in kN) of each stored index; the chart keeps its
        // points in the order of the travel: the yield before the maximum.
        const int at[] = {feH, feL, fm};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(marks->data()->at(k)->key, pts[size_t(at[k])].PosiValue, 1e-4) << k;
            EXPECT_NEAR(marks->data()->at(k)->value, pts[size_t(at[k])].LoadValue / 1000, 1e-4) << k;
        }
        QStringList labels;
        for (int i = 0; i < chart->itemCount(); ++i)
            if (auto* t = qobject_cast<QCPItemText*>(chart->item(i)))
                labels << t->text();
        EXPECT_EQ(labels, QStringList({"Fm", "FeH", "FeL"}));
    }

    bench.Stop();
}

// A bar whose load carries a noise of ±0.4 kN, polled by the link about three times
// between two sampling ticks: the smoothing the results use overshoots the top of such
// a curve, and a tick takes only the newest of the replies it finds. The maximum force
// is the largest load served all the same, and every place shows that one value: the
// stored result and its strength, the specimen's record, the stored curve and the
// value frame of the maximum.
TEST(ResultsE2e, ANoisyBarPolledFasterThanSampledKeepsItsLargestLoad)
{
    SteelBench bench;
    bench.beforeProgram = [](const QString& home) {
        plat::IniFile(home + "/SystemSet/setup.ini").writeString("LinkSet", "ms", "3");
    };
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
    ASSERT_TRUE(bench.sim.Command("noise 400,0.001,0.0002").startsWith("ok"));
    ASSERT_TRUE(bench.NewRebarGroup("N-1", 1, error)) << error.toStdString();
    const double area = M_PI * 100;
    bench.SetSpecimen(Single(area));
    ASSERT_TRUE(bench.StartSpecimen(error)) << error.toStdString();
    const QString sampleID = CurSeries.SampleID;
    ASSERT_TRUE(bench.WaitIdle(60000)) << "phase " << RunState;
    const ServedSpecimen bar = bench.LastServed();
    ASSERT_EQ(bar.kind, "steel");
    const double top = bench.LargestServedLoad(); // kN
    ASSERT_GT(top, 150);

    const QString fm = BaseParam(sampleID, "最大力");
    EXPECT_TRUE(RoundsTo(fm, top, 0.01)) << fm.toStdString() << " for " << top;
    EXPECT_TRUE(RoundsTo(BaseParam(sampleID, "抗拉强度"), top * 1000 / area, 5));
    QSqlQuery q = RunSql(TypeDb.ExpsList, "select maxload, status from sampleInfo where SampleID = ?", {sampleID});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toInt(), 2);
    EXPECT_TRUE(RoundsTo(q.value(0).toString(), top, 0.01)) << q.value(0).toString().toStdString();
    Single curveTop = 0;
    for (const DataPoint& p : LoadDataPoints(TypeDb.Series, sampleID))
        curveTop = std::max(curveTop, p.LoadValue / 1000);
    EXPECT_TRUE(RoundsTo(RoundByRule(plat::SingleToStr(curveTop), "(~)0.01"), top, 0.01)) << curveTop << " for " << top;
    TUIFrame* maxFrame = bench.App().MainWindow()->Pnl_line->findChild<TUIFrame*>("UimaxLoad");
    ASSERT_NE(maxFrame, nullptr);
    EXPECT_TRUE(RoundsTo(maxFrame->DataText(), top, 0.01)) << maxFrame->DataText().toStdString();

    bench.Stop();
}

} // namespace
