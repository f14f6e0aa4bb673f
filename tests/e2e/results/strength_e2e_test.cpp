// Compressive and flexural groups run from the main window against xovsim, each
// specimen of its own strength: the type chosen in the test chooser, a new group
// through the new-group dialog, the start button pressed for every specimen and the
// piston-rise prompt answered. The group values and marks that the program stores must
// be those computed here by hand from the specimens' stored forces. And the after-break
// dialog of a tensile specimen, answered in its own window.
#include <algorithm>
#include <cmath>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/grid_model.h"
#include "main/core/rounding/rounding.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/run/test_run.h"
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
        answers.On(QStringLiteral("Frm_newgroup"), [this](QWidget* w) {
            Child<QLineEdit>(w, "Et_series")->setText(series);
            Child<QPushButton>(w, "Btn_ok")->click();
        });
        answers.On(QStringLiteral("TFrm_IniMotorUp"), [](QWidget* w) { Child<QPushButton>(w, "Btn_ok")->click(); });
    }

    // The type chosen in the chooser and a new group of its standard count.
    void NewGroup(const char* typeName, int code, const char* groupName, const char* rate)
    {
        Child<QToolButton>(main, "Btn_sltType")->click();
        QWidget* chooser = Child<QWidget>(main, "Frm_slttest");
        ASSERT_NE(chooser, nullptr);
        for (QToolButton* b : chooser->findChildren<QToolButton*>())
            if (b->text() == QString::fromUtf8(typeName) && !b->toolTip().isEmpty()) {
                b->click();
                break;
            }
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

    // The next specimen with the simulator holding `specimen`; its stored force.
    double RunSpecimen(const QString& specimen)
    {
        EXPECT_TRUE(bench.sim.Command("specimen " + specimen).startsWith("ok"));
        const int n = Workbench().SelectedSpecimen();
        TypeRates();
        Child<QPushButton>(main, "Btn_start1")->click();
        ids[n] = CurSeries.SampleID;
        EXPECT_EQ(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
        EXPECT_TRUE(bench.WaitIdle(60000)) << "specimen " << n << " phase " << RunState;
        QTest::qWait(20);
        const double f = plat::StrToFloatDef(Base(ids[n], "最大力"), -1);
        EXPECT_GT(f, 15) << "specimen " << n << ": " << bench.sim.Command("status").toStdString() << " "
                         << bench.prompt.ShownTexts().join("|").toStdString();
        return f;
    }

    QString Base(const QString& id, const char* name)
    {
        QSqlQuery q = RunSql(TypeDb.Series,
                             "select ParamValue from sampleParam where sampleID = ? and ParamType = '基本参数' and "
                             "ParamName = ?",
                             {id, QString::fromUtf8(name)});
        return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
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
    std::map<int, QString> ids;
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
    NewGroup("普通混凝土抗压", 61, "E-61", "20");
    // 100 mm cubes of 20, 21 and 25 MPa: about 200, 210 and 250 kN (the stored maximum
    // is the highest sample, a little below the model's peak).
    const double f1 = RunSpecimen("cube:20");
    EXPECT_FALSE(plat::IsReal(Group("有效力值(kN)"))) << "the group is not complete yet";
    const double f2 = RunSpecimen("cube:21");
    const double f3 = RunSpecimen("cube:25");
    for (auto [f, model] : {std::pair{f1, 200.0}, std::pair{f2, 210.0}, std::pair{f3, 250.0}})
        EXPECT_NEAR(f, model, model * 0.05);
    // By hand: the median f2; f3 is more than 15 % above it, f1 within.
    ASSERT_GT(std::fabs(f3 - f2), 0.15 * f2);
    ASSERT_LE(std::fabs(f1 - f2), 0.15 * f2);
    EXPECT_EQ(Group("有效力值(kN)"), Fixed(f2, 2));
    EXPECT_EQ(Group("有效强度(MPa)"), Fixed(f2 * 1000 / 22500, 1)); // the 150 mm template size
    EXPECT_EQ(Group("试件3力值(kN)"), "*" + Fixed(f3, 2));
    EXPECT_EQ(Group("试件1力值(kN)"), Fixed(f1, 2));
    EXPECT_EQ(Base(ids[3], "抗压强度"), Fixed(f3 * 1000 / 22500, 1));
    // The workbench's group grid shows the stored values.
    EXPECT_EQ(GetGridParam(&Workbench().seriesGrid, "有效力值(kN)"), Fixed(f2, 2));
}

TEST_F(StrengthE2e, MortarHalvesAndPrismsGetTheOutlierRule)
{
    // Six halves of 40 MPa on 40 × 40 mm, one of 48 MPa: that one is left out.
    NewGroup("水泥胶砂抗压", 62, "E-62", "20");
    std::vector<double> forces, strengths;
    for (int n = 1; n <= 6; ++n) {
        forces.push_back(RunSpecimen(n == 4 ? "mortar:48" : "mortar:40"));
        strengths.push_back(plat::StrToFloatDef(Base(ids[n], "抗压强度"), -1));
        // Rounded to 0.1 MPa from the unrounded force: within a rounding step of the
        // strength computed from the stored force (0.01 kN).
        EXPECT_NEAR(strengths.back(), forces.back() * 1000 / 1600, 0.06) << Base(ids[n], "抗压强度").toStdString();
    }
    EXPECT_EQ(Group("试件4力值(kN)"), "*" + Fixed(forces[3], 2));
    double fSum = 0, sSum = 0;
    for (int i : {0, 1, 2, 4, 5}) {
        fSum += forces[i];
        sSum += strengths[i];
    }
    EXPECT_EQ(Group("有效力值(kN)"), Fixed(fSum / 5, 2));
    EXPECT_EQ(Group("有效强度(MPa)"), Fixed(sSum / 5, 1));

    // Prisms in bending, forces in N; 40 mm prisms on a 100 mm span: 40³ / 150 mm².
    NewGroup("水泥胶砂抗折", 82, "E-82", "10");
    std::vector<double> n82;
    for (const char* s : {"beam:4.5", "beam:4.6", "beam:5.6"})
        n82.push_back(RunSpecimen(QString::fromLatin1(s)));
    const double area = 40.0 * 40 * 40 / 150;
    EXPECT_EQ(Base(ids[1], "抗折强度"), Fixed(n82[0] / area, 1));
    // The third is more than 10 % above the mean of the three; the first two stand.
    const double mean = (n82[0] + n82[1] + n82[2]) / 3;
    ASSERT_GT(n82[2] - mean, 0.1 * mean);
    EXPECT_EQ(Group("试件3力值(N)"), "*" + Fixed(n82[2], 0));
    EXPECT_EQ(Group("有效力值(N)"), Fixed((n82[0] + n82[1]) / 2, 0));
    const double s1 = plat::StrToFloatDef(Base(ids[1], "抗折强度"), -1);
    const double s2 = plat::StrToFloatDef(Base(ids[2], "抗折强度"), -1);
    EXPECT_EQ(Group("有效强度(MPa)"), Fixed((s1 + s2) / 2, 1));
}

// Code 200: the size picked from the group grid's list gives the area, the group's rate
// runs all three steps in displacement control; three cubes of 20, 22 and 24 MPa, and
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
        RunSpecimen(QStringLiteral("cube:%1").arg(18 + 2 * n));
        s.push_back(plat::StrToFloatDef(Base(ids[n], "抗压强度"), -1));
        EXPECT_NEAR(s.back(), 18 + 2 * n, 1.5) << "the cube's strength on 100 × 100 mm";
        if (n == 1)
            EXPECT_FALSE(plat::IsReal(Group("平均值(MPa)"))) << "the group is not complete yet";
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

// With the laboratory exchange on, a rebar's end asks for the gauge length after
// fracture in "断后输入参数"; the typed value is stored and the elongation follows.
TEST(AfterBreakE2e, TheGaugeLengthTypedAfterTheBreakIsStored)
{
    SteelBench bench;
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
    ASSERT_TRUE(bench.NewRebarGroup("A-1", 1, error)) << error.toStdString();
    UploadFlag = 1;
    ULServer = 7; // a platform without a dialog of its own: the gauge-length dialog for code 1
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
