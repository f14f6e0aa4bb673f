// Compressive and flexural groups run from the main window against xovsim, which holds
// the specimens their groups name (150 mm cubes for the C30 template, 40 mm mortar
// prisms in bending, bricks, beams, prisms in tension), each of its own strength: the
// type chosen in the test chooser, a new group through the new-group dialog, the start
// button pressed for every specimen and the piston-rise prompt answered. Every stored
// force must be the largest load the specimen was served; the specimen strengths and
// the group values and marks those computed here by hand from it by the standards'
// formulas. And the after-break dialog of a tensile specimen, answered in its own
// window.
#include <algorithm>
#include <set>
#include <cmath>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTest>
#include <QToolButton>

#include "e2e/served_samples.h"
#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/datapoints.h"
#include "main/core/grid_model.h"
#include "main/core/rounding/rounding.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/link/calib.h"
#include "main/link/regimage.h"
#include "main/link/regmap.h"
#include "main/records/ui/curve_chart.h"
#include "main/run/test_run.h"
#include "main/testtypes/run_params.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

class StrengthE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error, QStringLiteral("auto"))) << error.toStdString();
        main = bench.App().MainWindow();
        ASSERT_NE(main, nullptr);
        bench.Run()->SetTimeScale(SteelBench::kScale);
        answers.Start();
        AnswerNewGroups(answers, [this] { return std::pair{series, count}; });
    }

    // The type chosen in the chooser and a new group of its standard count.
    void NewGroup(const char* typeName, int code, const char* groupName, const char* rate)
    {
        ASSERT_TRUE(ChooseTestType(main, QString::fromUtf8(typeName))) << typeName;
        ASSERT_EQ(CurExpType.TypeSign1, code);
        series = QString::fromUtf8(groupName);
        Child<QPushButton>(main, "Btn_Exp_add")->click();
        ASSERT_EQ(CurSeries.SeriesName, series);
        rate_ = QString::fromUtf8(rate);
    }

    // All three steps quicker than the group's standard rate (which the workbench sets
    // again for every specimen), for a short run.
    void TypeRates()
    {
        for (const char* name : {"Et_one", "Et_two", "Et_three"}) {
            auto* edit = Child<QLineEdit>(main, name);
            edit->selectAll();
            QTest::keyClicks(edit, rate_);
        }
    }

    // The next specimen with the simulator holding `specimen` ("auto": the one the
    // group names); its stored force, which must be the largest load the program was
    // served of it (kept in served[n], kN).
    double RunSpecimen(const QString& specimen, const char* forceName = "最大力")
    {
        EXPECT_TRUE(bench.sim.Command("specimen " + specimen).startsWith("ok"));
        const int n = Workbench().SelectedSpecimen();
        TypeRates();
        Child<QPushButton>(main, "Btn_start1")->click();
        ids[n] = CurSeries.SampleID;
        EXPECT_EQ(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
        EXPECT_TRUE(KrtmKindText.isEmpty()) << "the start empties the platform texts of the last specimen";
        EXPECT_TRUE(bench.WaitIdle(60000)) << "specimen " << n << " phase " << RunState;
        QTest::qWait(20);
        served[n] = bench.LargestServedLoad();
        const QString text = Base(ids[n], forceName);
        // Forces of bending types in N, of the others in kN.
        const bool bending = CurExpType.TypeSign1 >= 81 && CurExpType.TypeSign1 <= 119;
        EXPECT_TRUE(RoundsTo(text, bending ? served[n] * 1000 : served[n], StepOf(text)))
            << "specimen " << n << ": stored " << text.toStdString() << ", served " << served[n] << " kN; "
            << bench.sim.Command("status").toStdString() << " " << bench.prompt.ShownTexts().join("|").toStdString();
        return plat::StrToFloatDef(text, -1);
    }

    // The rounding step a stored text was rounded to, by its places.
    static double StepOf(const QString& text)
    {
        const int dot = int(text.indexOf(QLatin1Char('.')));
        return dot < 0 ? 1 : std::pow(10.0, -(int(text.size()) - dot - 1));
    }

    QString Base(const QString& id, const char* name)
    {
        return StoredSampleParam(id, QStringLiteral("基本参数"), QString::fromUtf8(name));
    }
    QString Result(const QString& id, const char* name)
    {
        return StoredSampleParam(id, QStringLiteral("结果参数"), QString::fromUtf8(name));
    }
    QString Group(const QString& name)
    {
        QSqlQuery q = RunSql(TypeDb.Series, "select pValue from SeriesParam where SeriesID = ? and pName = ?",
                             {CurSeries.SeriesID, name});
        return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
    }

    SteelBench bench;
    TFrm_main* main = nullptr;
    ModalAnswers answers;
    QString series, rate_;
    int count = 0; // specimens of a new group; 0: the type's standard count
    std::map<int, QString> ids;
    std::map<int, double> served; // kN
};

// A value by hand, rounded as the starter types' rules round it: to 1, 0.1 or 0.01 by
// the rule text's own arithmetic (32-bit values, halves up).
QString Fixed(double v, int decimals)
{
    static const char* steps[] = {"(~)1", "(~)0.1", "(~)0.01"};
    return RoundByRule(plat::FloatToStr(v), QString::fromLatin1(steps[decimals]));
}

TEST_F(StrengthE2e, ConcreteCubesGetTheMedianWithTheDeviatingCubeMarked)
{
    NewGroup("普通混凝土抗压", 61, "E-61", "50");
    // The charts carry this type's axes, not those of the rebar type open before.
    EXPECT_EQ(Child<QTabWidget>(main, "PC_Exp_chart")->tabText(0), "力值——时间");
    EXPECT_EQ(Child<CurveChart>(main, "CT_Test1")->xAxis->label(), "时间(s)");
    // The template's 150 mm cubes of 28, 30 and 36 MPa: about 630, 675 and 810 kN.
    const double f1 = RunSpecimen("auto:28");
    EXPECT_FALSE(plat::IsReal(Group("有效力值(kN)"))) << "the group is not complete yet";
    const double f2 = RunSpecimen("auto:30");
    const double f3 = RunSpecimen("auto:36");
    // By hand: the median f2; f3 is more than 15 % above it, f1 within.
    ASSERT_GT(std::fabs(f3 - f2), 0.15 * f2);
    ASSERT_LE(std::fabs(f1 - f2), 0.15 * f2);
    EXPECT_EQ(Group("有效力值(kN)"), Fixed(f2, 2));
    EXPECT_EQ(Group("有效强度(MPa)"), Fixed(f2 * 1000 / 22500, 1));
    EXPECT_EQ(Group("试件3力值(kN)"), "*" + Fixed(f3, 2));
    EXPECT_EQ(Group("试件1力值(kN)"), Fixed(f1, 2));
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(RoundsTo(Base(ids[n], "抗压强度"), served[n] * 1000 / 22500, 0.1)) << n;
    // The workbench's group grid shows the stored values.
    EXPECT_EQ(GetGridParam(&Workbench().seriesGrid, "有效力值(kN)"), Fixed(f2, 2));
    // The group tab is brought forward, and the platform context is the group's.
    EXPECT_EQ(Child<QTabWidget>(main, "PC_set")->currentWidget(), Child<QWidget>(main, "SG_Exp_series1"));
    EXPECT_EQ(KrtmKindText, "抗压");
    EXPECT_EQ(KrtmAgeText, "28");
    EXPECT_EQ(KrtmSizeText, "150*150*150");
}

// Φ150 × 300 cylinders by GB/T 50081, as its cubes (17671.46 mm²): of cylinders near
// 30, 31 and 37.5 MPa the third lies more than 15 % above the middle one, which stands
// for the group with its own force and strength; the third is marked. Cylinder 1
// tested again near 25 MPa lies more than 15 % below: both extremes out, "无效". At
// 10 kN/s the samples near a peak lie 2 % of it apart at most.
TEST_F(StrengthE2e, CylindersGetTheMiddleValueAndInvalidWithBothExtremesOut)
{
    NewGroup("混凝土圆柱体抗压", 141, "E-141", "10");
    ASSERT_EQ(CurSeries.SampleCount, 3);
    const double area = 17671.459;
    std::vector<double> f;
    for (const char* specimen : {"auto:30", "auto:31", "auto:37.5"})
        f.push_back(RunSpecimen(QString::fromLatin1(specimen)));
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(RoundsTo(Base(ids[n], "抗压强度"), served[n] * 1000 / area, 0.1)) << n;
    // By hand on the stored forces: the median f[1]; f[2] beyond 15 % of it, f[0] within.
    ASSERT_GT(f[2] - f[1], 0.15 * f[1]);
    ASSERT_LE(std::fabs(f[0] - f[1]), 0.15 * f[1]);
    EXPECT_EQ(Group("有效力值(kN)"), Fixed(f[1], 2));
    EXPECT_EQ(Group("有效强度(MPa)"), Base(ids[2], "抗压强度")) << "the middle cylinder's own strength";
    EXPECT_EQ(Group("试件3力值(kN)"), "*" + Fixed(f[2], 2));
    EXPECT_EQ(Group("试件3强度(MPa)"), "*" + Base(ids[3], "抗压强度"));
    EXPECT_EQ(Group("试件1力值(kN)"), Fixed(f[0], 2));
    EXPECT_EQ(Result(ids[3], "有效强度"), Base(ids[2], "抗压强度"));
    EXPECT_EQ(GetGridParam(&Workbench().seriesGrid, "有效力值(kN)"), Fixed(f[1], 2));

    auto* tree = Child<QTreeWidget>(main, "TV_test");
    QTreeWidgetItem* first = tree->topLevelItem(0)->child(0);
    tree->scrollToItem(first);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(first).center());
    ASSERT_EQ(Workbench().SelectedSpecimen(), 1);
    bench.prompt.AnswerBox(6); // "试件序号【1】已经采集过……是否要继续采集？"
    f[0] = RunSpecimen(QStringLiteral("auto:25"));
    ASSERT_GT(f[1] - f[0], 0.15 * f[1]);
    EXPECT_EQ(Group("有效力值(kN)"), "无效");
    EXPECT_EQ(Group("有效强度(MPa)"), "无效");
    EXPECT_EQ(Group("试件1力值(kN)"), "*" + Fixed(f[0], 2));
    EXPECT_EQ(Group("试件2力值(kN)"), Fixed(f[1], 2));
    EXPECT_EQ(Group("试件3力值(kN)"), "*" + Fixed(f[2], 2));
    EXPECT_EQ(Result(ids[1], "有效强度"), "无效");
}

// Mortar cubes by JGJ/T 70-2009, the starter type's groups of three 70.7 mm cubes:
// each strength 1.35 · F / 4998.49 mm² from the force served; of 9.8, 12.5 and 10.1 MPa
// (the simulator's cubes of those strengths ÷ 1.35) the second lies more than 15 %
// above the middle one: the middle cube's values stand for the group. At 1 kN/s the
// samples near a peak lie 3 % of it apart at most.
TEST_F(StrengthE2e, MortarCubesInThreesGetTheMiddleValue)
{
    NewGroup("建筑砂浆抗压", 63, "E-63", "1");
    ASSERT_EQ(CurSeries.SampleCount, 3) << "the standard's three cubes";
    const double area = 4998.49 / 1.35;
    std::vector<double> f;
    for (double mpa : {9.8, 12.5, 10.1})
        f.push_back(RunSpecimen(QStringLiteral("auto:%1").arg(mpa / 1.35, 0, 'f', 4)));
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(bench.LastServed().kind, "mortar");
        EXPECT_TRUE(RoundsTo(Base(ids[n], "抗压强度"), served[n] * 1000 / area, 0.1))
            << Base(ids[n], "抗压强度").toStdString() << " from " << served[n] << " kN";
    }
    // By hand on the stored forces: the median f[2]; f[1] beyond 15 % of it, f[0] within.
    ASSERT_GT(f[1] - f[2], 0.15 * f[2]);
    ASSERT_LE(std::fabs(f[0] - f[2]), 0.15 * f[2]);
    EXPECT_EQ(Group("有效力值(kN)"), Fixed(f[2], 2));
    EXPECT_EQ(Group("有效强度(MPa)"), Base(ids[3], "抗压强度"));
    EXPECT_NEAR(Group("有效强度(MPa)").toDouble(), 10.1, 0.2);
    EXPECT_EQ(Group("试件2力值(kN)"), "*" + Fixed(f[1], 2));
    EXPECT_EQ(Group("试件2强度(MPa)"), "*" + Base(ids[2], "抗压强度"));
    EXPECT_EQ(Group("试件1强度(MPa)"), Base(ids[1], "抗压强度"));
    EXPECT_EQ(GetGridParam(&Workbench().seriesGrid, "有效强度(MPa)"), Base(ids[3], "抗压强度"));
}

// A C30 group as the laboratory gets it: three 150 mm cubes of the grade, scattering a
// few per cent, none beyond 15 % of the median: the group's strength is the mean of
// the three, near 30 MPa.
TEST_F(StrengthE2e, AC30GroupOf150MillimetreCubesIsNear30MPa)
{
    NewGroup("普通混凝土抗压", 61, "C-30", "50");
    std::vector<double> f;
    for (int n = 1; n <= 3; ++n)
        f.push_back(RunSpecimen("auto"));
    const double mean = (f[0] + f[1] + f[2]) / 3;
    EXPECT_EQ(Group("有效力值(kN)"), Fixed(mean, 2));
    const QString strength = Group("有效强度(MPa)");
    EXPECT_EQ(strength, Fixed(mean * 1000 / 22500, 1));
    EXPECT_NEAR(strength.toDouble(), 30, 1.5) << "C30 cubes of 150 mm";
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(RoundsTo(Base(ids[n], "抗压强度"), served[n] * 1000 / 22500, 0.1)) << n;
}

// GB/T 17671-2021 on six halves (kN, on 40 × 40 mm): a half beyond 10 % of the mean of
// the six is left out; two or more beyond, or one of the five beyond 10 % of their
// mean, make the group "无效". Values from the measured peaks, rounded once. Returns
// the group's force and strength texts and the halves left out (1-based).
struct MortarGroup {
    QString force, strength;
    std::set<int> out;
};
MortarGroup MortarByHand(const std::vector<double>& kN)
{
    auto beyond = [&](const std::vector<int>& keep) {
        double mean = 0;
        for (int i : keep)
            mean += kN[size_t(i)] / keep.size();
        std::vector<int> far;
        for (int i : keep)
            if (std::fabs(kN[size_t(i)] - mean) > 0.1 * mean)
                far.push_back(i);
        return far;
    };
    MortarGroup g;
    std::vector<int> keep = {0, 1, 2, 3, 4, 5};
    std::vector<int> far = beyond(keep);
    if (far.size() == 1) {
        keep.erase(std::find(keep.begin(), keep.end(), far[0]));
        g.out.insert(far[0] + 1);
        far = beyond(keep);
    }
    if (!far.empty()) {
        for (int i : far)
            g.out.insert(i + 1);
        g.force = g.strength = "无效";
        return g;
    }
    double sum = 0;
    for (int i : keep)
        sum += kN[size_t(i)];
    g.force = Fixed(sum / keep.size(), 2);
    g.strength = Fixed(sum / keep.size() * 1000 / 1600, 1);
    return g;
}

TEST_F(StrengthE2e, MortarHalvesGetTheOutlierRule)
{
    // Six halves of 64.00, 63.96, 63.01, 63.79, 79.71 and 57.58 kN on 40 × 40 mm (in
    // MPa for the simulator). By hand on those: the mean of the six is 65.342 kN,
    // 79.71 lies 14.37 and 57.58 lies 7.76 from it, both beyond 6.53: "无效".
    NewGroup("水泥胶砂抗压", 62, "E-62", "20");
    const double halves[] = {64.00, 63.96, 63.01, 63.79, 79.71, 57.58};
    std::vector<double> measured(6);
    // The highest stored load (N) of a half. Its force and strength are 32-bit values
    // like every measured value, so a peak of 59,694.996 N is 59.695 kN before rounding.
    auto peakN = [&](int n) {
        Single top = 0;
        for (const DataPoint& p : LoadDataPoints(TypeDb.Series, ids[n]))
            top = std::max(top, p.LoadValue);
        return double(top);
    };
    // The force as it is stored and as the group's rule reads it: the 32-bit kN.
    auto kN = [](double n) { return plat::StrToFloatDef(plat::SingleToStr(Single(n / 1000)), -1); };
    for (int n = 1; n <= 6; ++n) {
        const double f = RunSpecimen(QStringLiteral("mortar:%1").arg(halves[n - 1] / 1.6, 0, 'f', 5));
        const double top = peakN(n);
        measured[size_t(n - 1)] = kN(top);
        EXPECT_EQ(Fixed(measured[size_t(n - 1)], 2), Fixed(f, 2)) << "the stored force is the measured peak";
        EXPECT_EQ(Base(ids[n], "抗压强度"), RoundByRule(plat::SingleToStr(Single(top / 1600)), "(~)0.1"));
        // Rounded once, from the force served.
        EXPECT_TRUE(RoundsTo(Base(ids[n], "抗压强度"), served[n] * 1000 / 1600, 0.1)) << Base(ids[n], "抗压强度").toStdString();
    }
    MortarGroup hand = MortarByHand(measured);
    EXPECT_EQ(Group("有效力值(kN)"), hand.force);
    EXPECT_EQ(Group("有效强度(MPa)"), hand.strength);
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(Group(QStringLiteral("试件%1力值(kN)").arg(n)).startsWith('*'), hand.out.count(n) > 0) << n;
    // Half 6 tested again at 64 kN: only 79.71 is beyond; the other five average.
    ASSERT_EQ(Workbench().SelectedSpecimen(), 6);
    bench.prompt.AnswerBox(6); // "试件序号【6】已经采集过……是否要继续采集？"
    RunSpecimen(QStringLiteral("mortar:40"));
    measured[5] = kN(peakN(6));
    hand = MortarByHand(measured);
    EXPECT_EQ(Group("有效力值(kN)"), hand.force);
    EXPECT_EQ(Group("有效强度(MPa)"), hand.strength);
    EXPECT_TRUE(Group("试件5力值(kN)").startsWith('*'));
}

// Three real 40 × 40 × 160 mm prisms of a P.O 42.5 cement, each broken by a load at
// the middle of its 100 mm span at the standard 50 N/s: by GB/T 17671 each strength
// is Rf = 1.5 Ff L / b³ with L = 100 mm and b = 40 mm, from the force served, and the
// group's the mean of the three, none beyond 10 % of it. With the load channel free of
// noise and the samples close enough near the peak, the stored strength is the
// prism's own within one rounding step. Then a group whose third prism is more than
// 10 % above the mean: the other two stand.
TEST_F(StrengthE2e, MortarPrismsInBendingGetTheirHandValues)
{
    NewGroup("水泥胶砂抗折", 82, "E-82", "0.05");
    EXPECT_EQ(Child<QLineEdit>(main, "Et_one")->text(), "0.05") << "the template's 50 N/s";
    ASSERT_EQ(bench.sim.Command("noise 0"), "ok");
    auto rf = [](double forceN) { return 1.5 * forceN * 100 / (40.0 * 40 * 40); };
    std::vector<double> f, s;
    for (int n = 1; n <= 3; ++n) {
        f.push_back(RunSpecimen("auto"));
        EXPECT_EQ(bench.LastServed().kind, "centrebeam");
        s.push_back(plat::StrToFloatDef(Base(ids[n], "抗折强度"), -1));
        EXPECT_TRUE(RoundsTo(Base(ids[n], "抗折强度"), rf(served[n] * 1000), 0.1))
            << Base(ids[n], "抗折强度").toStdString() << " from " << served[n] * 1000 << " N";
        // The prisms scatter by 3 % about 7.0 MPa (xovsim's spread of a group). Where
        // the samples before the break lie less than half a rounding step (21 N) of
        // loading apart, the peak shows in the stored strength.
        const double model = 7.0 * (n == 1 ? 1 : n == 2 ? 1.03 : 0.97);
        const std::vector<ServedSample> seen = bench.LastServed().samples;
        double gap = 0; // s, between samples near the peak
        for (size_t i = 1; i < seen.size(); ++i)
            if (seen[i].load > 0.9 * served[n])
                gap = std::max(gap, seen[i].t - seen[i - 1].t);
        if (gap * 50 <= 21) {
            EXPECT_NEAR(s.back(), model, 0.1) << "the prism of " << model << " MPa";
        }
    }
    const double mean = (f[0] + f[1] + f[2]) / 3;
    EXPECT_EQ(Group("有效力值(N)"), Fixed(mean, 0));
    EXPECT_EQ(Group("有效强度(MPa)"), Fixed((s[0] + s[1] + s[2]) / 3, 1));
    EXPECT_NEAR(Group("有效强度(MPa)").toDouble(), 7.0, 0.2);

    NewGroup("水泥胶砂抗折", 82, "E-82b", "0.2");
    ASSERT_EQ(bench.sim.Command("noise 30,0.001,0.0002"), "ok");
    std::vector<double> g;
    for (const char* strength : {"auto:6.8", "auto:7", "auto:8.6"})
        g.push_back(RunSpecimen(QString::fromLatin1(strength)));
    const double s1 = plat::StrToFloatDef(Base(ids[1], "抗折强度"), -1);
    const double s2 = plat::StrToFloatDef(Base(ids[2], "抗折强度"), -1);
    EXPECT_TRUE(RoundsTo(Base(ids[3], "抗折强度"), rf(served[3] * 1000), 0.1));
    // The third is more than 10 % above the mean of the three; the first two stand.
    const double all = (g[0] + g[1] + g[2]) / 3;
    ASSERT_GT(g[2] - all, 0.1 * all);
    EXPECT_EQ(Group("试件3力值(N)"), "*" + Fixed(g[2], 0));
    EXPECT_EQ(Group("有效力值(N)"), Fixed((g[0] + g[1]) / 2, 0));
    EXPECT_EQ(Group("有效强度(MPa)"), Fixed((s1 + s2) / 2, 1));
}

// Code 200: the size picked from the group grid's list gives the area (and the cubes
// xovsim holds), the group's rate runs all three steps in displacement control; three
// cubes of 20, 22 and 24 MPa, and
// once the last has ended the group's mean, deviation and coefficient of variation
// are those computed here from the stored strengths.
TEST_F(StrengthE2e, Code200PicksItsSizeAndStoresTheStatisticsOfItsCubes)
{
    NewGroup("混凝土抗压强度统计", 200, "S-200", "12");
    auto* grid = Child<QTableWidget>(main, "SG_Exp_series1");
    auto* list = Child<QComboBox>(main, "CB_Param_list");
    EXPECT_FLOAT_EQ(CurSeries.area, 22500); // the template's 150 mm cube
    PressValueCell(grid, "试件规格(mm)");
    ASSERT_TRUE(ClickListItem(list, "100*100*100"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, 2000));
    EXPECT_EQ(NamedValue(grid, "试件规格(mm)"), "100*100*100");
    EXPECT_FLOAT_EQ(CurSeries.area, 10000);
    for (const char* step : {"CB_one", "CB_two", "CB_three"})
        EXPECT_EQ(Child<QComboBox>(main, step)->currentText(), "位移(mm/min)") << step;
    for (const char* step : {"Et_one", "Et_two", "Et_three"})
        EXPECT_EQ(Child<QLineEdit>(main, step)->text(), "0.5") << step;
    EXPECT_EQ(plat::IniFile(CurExpParamIniPath()).readInteger("CtrlParam", "twomode", -1), 2);

    std::vector<double> s;
    for (int n = 1; n <= 3; ++n) {
        // The group's size picked: 100 mm cubes.
        RunSpecimen(QStringLiteral("auto:%1").arg(18 + 2 * n));
        EXPECT_EQ(bench.LastServed().kind, "cube");
        s.push_back(plat::StrToFloatDef(Base(ids[n], "抗压强度"), -1));
        EXPECT_TRUE(RoundsTo(Base(ids[n], "抗压强度"), served[n] * 1000 / 10000, StepOf(Base(ids[n], "抗压强度"))))
            << Base(ids[n], "抗压强度").toStdString() << " from " << served[n] << " kN on 100 × 100 mm";
        if (n == 1) {
            EXPECT_FALSE(plat::IsReal(Group("平均值(MPa)"))) << "the group is not complete yet";
        }
    }
    // By hand: the deviation about the rounded mean, the coefficient from the rounded
    // values.
    const QString mean = Fixed((s[0] + s[1] + s[2]) / 3, 2);
    const double m = mean.toDouble();
    const QString dev =
        Fixed(std::sqrt(((s[0] - m) * (s[0] - m) + (s[1] - m) * (s[1] - m) + (s[2] - m) * (s[2] - m)) / 2), 2);
    EXPECT_EQ(Group("平均值(MPa)"), mean);
    EXPECT_EQ(Group("标准差(MPa)"), dev);
    EXPECT_EQ(Group("变异系数(%)"), Fixed(dev.toDouble() / m * 100, 2));
    EXPECT_EQ(NamedValue(grid, "平均值(MPa)"), mean);
}

// Code 201: its group runs the steps in force control at the group's rate; a rate
// picked from the list moves all three.
TEST_F(StrengthE2e, Code201RunsItsStepsInForceControlAtThePickedRate)
{
    NewGroup("混凝土抗压强度标准值", 201, "S-201", "20");
    auto* grid = Child<QTableWidget>(main, "SG_Exp_series1");
    auto* list = Child<QComboBox>(main, "CB_Param_list");
    EXPECT_FLOAT_EQ(CurSeries.area, 22500);
    EXPECT_EQ(Child<QLineEdit>(main, "Et_two")->text(), "11.25");
    PressValueCell(grid, "加载速率(kN/s)");
    ASSERT_TRUE(ClickListItem(list, "18"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, 2000));
    for (const char* step : {"CB_one", "CB_two", "CB_three"})
        EXPECT_EQ(Child<QComboBox>(main, step)->currentText(), "力值(kN/s)") << step;
    for (const char* step : {"Et_one", "Et_two", "Et_three"})
        EXPECT_EQ(Child<QLineEdit>(main, step)->text(), "18") << step;
    EXPECT_EQ(plat::IniFile(CurExpParamIniPath()).readString("CtrlParam", "threeParam", ""), "18");
    EXPECT_EQ(Group("加载速率(kN/s)"), "18");
}

// The brick types and the bending on a section modulus, each chosen in the chooser,
// given a group of three and run: the specimen strengths on the area of the group's
// size and the group's plain means, as computed here from the stored forces.
TEST_F(StrengthE2e, BricksAndSectionModulusBendingGetThePlainMeans)
{
    struct Case {
        const char* name;
        int code;
        const char* rate;
        const char* specimens[3];
        const char* size;
        double divisor; // strength = force (N) / divisor
    };
    const Case cases[] = {
        // Bricks with a loaded face of 115 × 110 mm.
        {"砌墙砖抗压", 67, "20", {"auto:12", "auto:14", "auto:15"}, "115*110", 115.0 * 110},
        {"烧结普通砖抗压", 71, "20", {"auto:10", "auto:11", "auto:13"}, "115*110", 115.0 * 110},
        // A 150 mm beam, a centre load on a span of 450 mm over 562.5 cm³:
        // F·L / (4·W) = F / 5000.
        {"截面模量抗弯", 93, "5", {"auto:4.5", "auto:4.6", "auto:5.6"}, "150*150*550", 4000 * 562.5 / 450},
    };
    count = 3;
    int g = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewGroup(c.name, c.code, QStringLiteral("N-%1").arg(++g).toUtf8().constData(), c.rate);
        ASSERT_EQ(CurSeries.SampleCount, 3);
        const bool bending = c.code == 93;
        const char* strengthName = bending ? "抗折强度" : "抗压强度";
        // Forces stored in kN for compression, in N for bending (RunSpecimen checks
        // them); the strengths from the force served.
        std::vector<double> forces, strengths;
        for (const char* specimen : c.specimens) {
            forces.push_back(RunSpecimen(QString::fromLatin1(specimen)));
            const int n = int(forces.size());
            strengths.push_back(plat::StrToFloatDef(Base(ids[n], strengthName), -1));
            const QString text = Base(ids[n], strengthName);
            EXPECT_TRUE(RoundsTo(text, served[n] * 1000 / c.divisor, StepOf(text)))
                << text.toStdString() << " from " << served[n] << " kN";
        }
        const double meanF = (forces[0] + forces[1] + forces[2]) / 3;
        if (bending) {
            EXPECT_EQ(Group("有效力值(N)"), Fixed(meanF, 0));
            EXPECT_EQ(Group("有效强度(MPa)"), Fixed((strengths[0] + strengths[1] + strengths[2]) / 3, 2));
            EXPECT_EQ(KrtmKindText, "抗折");
        } else {
            EXPECT_EQ(Group("有效力值(kN)"), Fixed(meanF, 2));
            EXPECT_EQ(Group("有效强度(MPa)"), Fixed(meanF * 1000 / c.divisor, 1));
            EXPECT_EQ(KrtmKindText, "抗压");
        }
        EXPECT_EQ(KrtmSizeText, QString::fromUtf8(c.size));
        EXPECT_EQ(Child<QTabWidget>(main, "PC_set")->currentWidget(), Child<QWidget>(main, "SG_Exp_series1"));
    }
}

// Axial tension: the fracture-position question answered for every specimen, the
// strength on the section typed before the test and the group's mean strength from
// the specimens' results.
// Three prisms in axial tension: the first without an extensometer, whose platen
// travel spans the whole 550 mm prism (on a machine also the grips and the frame),
// not its 150 mm gauge length: its ultimate strain and modulus are not determined,
// shown empty and left out of the group's means. The other two with the extensometer
// (on the prism from the start): the strain at the maximum force is the extensometer's
// extension over 150 mm, the modulus the secant to the curve at half the maximum
// stress, both by hand from the samples served for the points the program stored.
TEST_F(StrengthE2e, AxialTensionStoresTheAnswerAndTheGroupMean)
{
    count = 3;
    NewGroup("混凝土轴向拉伸", 51, "N-51", "2");
    // The type's extensometer goes on before the load, with no pause at a load.
    EXPECT_EQ(RunParams.tickIn, 0);
    const double area = 10000, gauge = 150; // the type's section, 100 × 100 mm, and gauge length
    std::vector<double> strengths, strains, moduli;
    auto* tree = Child<QTreeWidget>(main, "TV_test");
    ASSERT_NE(tree, nullptr);
    for (int answer : {6, 7, 6}) {
        const int n = int(strengths.size()) + 1;
        const bool extensometer = n > 1;
        // The operator picks the specimen: its pre-test grid (section, gauge length)
        // comes up with it.
        QTreeWidgetItem* node = tree->topLevelItem(0)->child(n - 1);
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        EXPECT_EQ(GetGridParam(&Workbench().prevGrid, "原始标距"), "150");
        auto* extn = Child<QCheckBox>(main, "CB_Exp_Extn");
        ASSERT_TRUE(Workbench().extensometerShown) << "the workbench offers the extensometer";
        if (extn->isChecked() != extensometer)
            extn->click();
        ASSERT_EQ(Workbench().useExtensometer, extensometer);
        if (extensometer) {
            // The broken prism out, a fresh one in with the extensometer on it: its
            // start takes the extensometer's zero from what the program reads of it,
            // not from the last reading of the broken one, which the travel after the
            // break stretched.
            ASSERT_TRUE(bench.WaitMachineAtRest(10000));
            ASSERT_TRUE(bench.sim.Command("specimen auto").startsWith("ok"));
            ASSERT_TRUE(QTest::qWaitFor([] { return std::fabs(ExtnCodeToValue(RegValue(Reg::ExtnCode))) < 0.001; }, 5000))
                << ExtnCodeToValue(RegValue(Reg::ExtnCode)) << " mm";
        }
        bench.prompt.AnswerBox(answer);
        RunSpecimen(QStringLiteral("auto"), "破坏载荷"); // a 100 × 100 mm concrete prism in tension
        QSqlQuery q = RunSql(TypeDb.Series,
                             "select ParamValue from sampleParam where sampleID = ? and ParamType = '用户参数' and "
                             "ParamName = '原始横截面积'",
                             {ids[n]});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(plat::StrToFloatDef(q.value(0).toString(), -1), area);
        EXPECT_EQ(Result(ids[n], "断裂位置符合要求"), answer == 6 ? "是" : "否");
        strengths.push_back(plat::StrToFloatDef(Result(ids[n], "轴向抗拉强度"), -1));
        EXPECT_TRUE(RoundsTo(Result(ids[n], "轴向抗拉强度"), served[n] * 1000 / area, 0.01))
            << Result(ids[n], "轴向抗拉强度").toStdString() << " from " << served[n] << " kN";
        EXPECT_EQ(bench.LastServed().kind, "tension");
        EXPECT_TRUE(bench.prompt.ShownTexts().contains("断裂位置与变截面转折点或埋件端点的距离是否在2mm之内？"));
        if (!extensometer) {
            for (const char* name : {"极限拉伸值", "弹性模量"}) {
                EXPECT_EQ(Base(ids[n], name), "") << name;
                EXPECT_EQ(Result(ids[n], name), "") << name;
                const int row = FindGridRow(&Workbench().lastGrid, QString::fromUtf8(name));
                ASSERT_GT(row, 0) << name;
                EXPECT_EQ(Workbench().lastGrid.cell(2, row), "") << name << " in the window";
            }
            continue;
        }
        // The stored points as the samples served: stress on 100 × 100 mm, the
        // extension counted from the reading the start took as the extensometer's zero.
        const std::vector<DataPoint> points = LoadDataPoints(TypeDb.Series, ids[n]);
        std::vector<double> loads;
        for (const DataPoint& p : points)
            if (p.DataNo > 0)
                loads.push_back(p.LoadValue);
        const std::vector<ServedSample> took = ServedOfStoredLoads(loads, bench.LastServed(), bench.LoadZero());
        ASSERT_EQ(took.size(), loads.size()) << "a stored load that was never served";
        // Axial tension reads the mean of its two extensometers, each from its own zero;
        // their codes round apart, so neither alone is what the program was served.
        auto extnOf = [&](size_t i) { return (took[i].extn - ExtnZero1 + took[i].extn2 - ExtnZero2) / 2; };
        // Every stored point holds the extension served with its load (the log prints
        // each to 0.000001 mm).
        for (size_t i = 0; i < took.size(); ++i)
            EXPECT_NEAR(points[i + 1].ExtnValue, extnOf(i), 2e-6) << "point " << i + 1 << " of " << took.size();
        size_t top = 0;
        for (size_t i = 0; i < took.size(); ++i)
            if (took[i].load > took[top].load)
                top = i;
        const double strain = extnOf(top) / gauge;
        ASSERT_GT(strain, 0) << "the extensometer read no extension: zero " << ExtnZero1 << " and " << ExtnZero2
                             << ", served " << took[top].extn << " and " << took[top].extn2 << ", stored "
                             << points[top + 1].ExtnValue;
        EXPECT_TRUE(RoundsTo(Result(ids[n], "极限拉伸值"), strain * 1e6, 1))
            << Result(ids[n], "极限拉伸值").toStdString() << " × 10⁻⁶, by hand " << strain * 1e6;
        // The secant at half the maximum stress, its extension interpolated between the
        // two samples that bracket it. The log prints each extension to 0.000001 mm:
        // the modulus is known to two of those in the extension at half the stress.
        auto stress = [&](size_t i) { return (took[i].load - bench.LoadZero()) * 1000 / area; };
        const double half = stress(top) / 2;
        double e = 0;
        for (size_t j = 1; j <= top; ++j)
            if (stress(j) >= half) {
                if (stress(j - 1) < half)
                    e = extnOf(j - 1)
                        + (half - stress(j - 1)) / (stress(j) - stress(j - 1)) * (extnOf(j) - extnOf(j - 1));
                break;
            }
        ASSERT_GT(e, 0);
        const double modulus = half / (e / gauge);
        EXPECT_TRUE(RoundsTo(Result(ids[n], "弹性模量"), modulus, 100, modulus * 2e-6 / e))
            << Result(ids[n], "弹性模量").toStdString() << " MPa, by hand " << modulus;
        strains.push_back(plat::StrToFloatDef(Result(ids[n], "极限拉伸值"), -1));
        moduli.push_back(plat::StrToFloatDef(Result(ids[n], "弹性模量"), -1));
    }
    EXPECT_EQ(Group("平均抗拉强度(MPa)"),
              plat::FormatFixed((strengths[0] + strengths[1] + strengths[2]) / 3, 2));
    // The means of the two prisms that have the values.
    ASSERT_EQ(strains.size(), 2u);
    EXPECT_EQ(Group("平均极限拉伸值(10⁻⁶)"), plat::FormatFixed((strains[0] + strains[1]) / 2, 0));
    EXPECT_EQ(Group("平均弹性模量(MPa)"), plat::FormatFixed((moduli[0] + moduli[1]) / 2, 0));
    EXPECT_EQ(Child<QTabWidget>(main, "PC_set")->currentWidget(), Child<QWidget>(main, "SG_Exp_Last"));
    EXPECT_TRUE(KrtmKindText.isEmpty());
}

// With the laboratory exchange on, a rebar's end asks for the gauge length after
// fracture in "断后输入参数"; the typed value is stored and the elongation follows.
TEST(AfterBreakE2e, TheGaugeLengthTypedAfterTheBreakIsStored)
{
    SteelBench bench;
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
    ASSERT_TRUE(bench.NewRebarGroup("A-1", 1, error)) << error.toStdString();
    UploadFlag = 1;
    ULServer = 3; // a platform without a dialog of its own: the gauge-length dialog for code 1
    ModalAnswers answers;
    answers.Start();
    bool shown = false, positionShown = true;
    answers.On(QStringLiteral("Frm_DLParam"), [&](QWidget* w) {
        shown = true;
        positionShown = Child<QWidget>(w, "MM_DLWZ")->isVisible();
        auto* gauge = Child<QLineEdit>(w, "Et_DHBJ");
        gauge->selectAll();
        QTest::keyClicks(gauge, "12x4"); // the letter is not taken
        Child<QPushButton>(w, "Btn_save")->click();
    });
    ASSERT_TRUE(bench.StartSpecimen(error)) << error.toStdString();
    const QString id = CurSeries.SampleID;
    ASSERT_TRUE(bench.WaitIdle(60000));
    QTest::qWait(20);
    UploadFlag = 0;
    EXPECT_TRUE(shown);
    EXPECT_FALSE(positionShown) << "code 1 asks only the gauge length";
    auto result = [&](const char* name) {
        QSqlQuery q = RunSql(TypeDb.Series,
                             "select ParamValue from sampleParam where sampleID = ? and ParamType = '结果参数' and "
                             "ParamName = ?",
                             {id, QString::fromUtf8(name)});
        return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
    };
    EXPECT_EQ(plat::StrToFloatDef(result("断后标距"), -1), 124.0) << result("断后标距").toStdString();
    EXPECT_EQ(result("断后伸长率"), "24.0"); // over the gauge length of 100 mm
    bench.Stop();
}

} // namespace
