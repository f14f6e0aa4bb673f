// Compressive and flexural groups run from the main window against xovsim, each
// specimen of its own strength: the type chosen in the test chooser, a new group
// through the new-group dialog, the start button pressed for every specimen and the
// piston-rise prompt answered. The group values and marks that the program stores must
// be those computed here by hand from the specimens' stored forces. The same for the
// brick types, the bending on a section modulus and the axial tension. And the
// after-break dialog of a tensile specimen, answered in its own window.
#include <algorithm>
#include <cmath>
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

#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/grid_model.h"
#include "main/core/rounding/rounding.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/records/ui/curve_chart.h"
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
            if (count > 0)
                Child<QSpinBox>(w, "UpDown1")->setValue(count);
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
        const double f = plat::StrToFloatDef(Base(ids[n], forceName), -1);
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
    QString Result(const QString& id, const char* name)
    {
        QSqlQuery q = RunSql(TypeDb.Series,
                             "select ParamValue from sampleParam where sampleID = ? and ParamType = '结果参数' and "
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
    int count = 0; // specimens of a new group; 0: the type's standard count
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
    // The charts carry this type's axes, not those of the rebar type open before.
    EXPECT_EQ(Child<QTabWidget>(main, "PC_Exp_chart")->tabText(0), "力值——时间");
    EXPECT_EQ(Child<CurveChart>(main, "CT_Test1")->xAxis->label(), "时间(s)");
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
    // The group tab is brought forward, and the platform context is the group's.
    EXPECT_EQ(Child<QTabWidget>(main, "PC_set")->currentWidget(), Child<QWidget>(main, "SG_Exp_series1"));
    EXPECT_EQ(KrtmKindText, "抗压");
    EXPECT_EQ(KrtmAgeText, "28");
    EXPECT_EQ(KrtmSizeText, "150*150*150");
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
        // The stored maximum is the highest sample; a loaded machine may sample a
        // brittle cube's peak late. The check is the area: on 150 × 150 mm the strength
        // would be less than half.
        EXPECT_NEAR(s.back(), 18 + 2 * n, (18 + 2 * n) * 0.15) << "the cube's strength on 100 × 100 mm";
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
        {"砌墙砖抗压", 67, "20", {"cube:12", "cube:14", "cube:15"}, "115*110", 115.0 * 110},
        {"烧结普通砖抗压", 71, "20", {"cube:10", "cube:11", "cube:13"}, "115*110", 115.0 * 110},
        // A centre load on a span of 450 mm over 562.5 cm³: F·L / (4·W) = F / 5000.
        {"截面模量抗弯", 93, "10", {"beam:4.5", "beam:4.6", "beam:5.6"}, "150*150*550", 4000 * 562.5 / 450},
    };
    count = 3;
    int g = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewGroup(c.name, c.code, QStringLiteral("N-%1").arg(++g).toUtf8().constData(), c.rate);
        ASSERT_EQ(CurSeries.SampleCount, 3);
        const bool bending = c.code == 93;
        const char* strengthName = bending ? "抗折强度" : "抗压强度";
        // Forces stored in kN for compression, in N for bending.
        const double toN = bending ? 1 : 1000;
        std::vector<double> forces, strengths;
        for (const char* specimen : c.specimens) {
            forces.push_back(RunSpecimen(QString::fromLatin1(specimen)));
            const int n = int(forces.size());
            strengths.push_back(plat::StrToFloatDef(Base(ids[n], strengthName), -1));
            EXPECT_NEAR(strengths.back(), forces.back() * toN / c.divisor, bending ? 0.006 : 0.06)
                << Base(ids[n], strengthName).toStdString();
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
TEST_F(StrengthE2e, AxialTensionStoresTheAnswerAndTheGroupMean)
{
    count = 3;
    NewGroup("混凝土轴向拉伸", 51, "N-51", "20");
    const double area = 10000; // the type's section, 100 × 100 mm
    std::vector<double> strengths;
    auto* tree = Child<QTreeWidget>(main, "TV_test");
    ASSERT_NE(tree, nullptr);
    for (int answer : {6, 7, 6}) {
        // The operator picks the specimen: its pre-test grid (section, gauge length)
        // comes up with it.
        QTreeWidgetItem* node = tree->topLevelItem(0)->child(int(strengths.size()));
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        EXPECT_EQ(GetGridParam(&Workbench().prevGrid, "原始标距"), "150");
        bench.prompt.AnswerBox(answer);
        const double f = RunSpecimen(QStringLiteral("steel"), "破坏载荷");
        const int n = int(strengths.size()) + 1;
        QSqlQuery q = RunSql(TypeDb.Series,
                             "select ParamValue from sampleParam where sampleID = ? and ParamType = '用户参数' and "
                             "ParamName = '原始横截面积'",
                             {ids[n]});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(plat::StrToFloatDef(q.value(0).toString(), -1), area);
        EXPECT_EQ(Result(ids[n], "断裂位置符合要求"), answer == 6 ? "是" : "否");
        strengths.push_back(plat::StrToFloatDef(Result(ids[n], "轴向抗拉强度"), -1));
        EXPECT_NEAR(strengths.back(), f * 1000 / area, 0.006) << Result(ids[n], "轴向抗拉强度").toStdString();
        EXPECT_TRUE(bench.prompt.ShownTexts().contains("断裂位置与变截面转折点或埋件端点的距离是否在2mm之内？"));
    }
    EXPECT_EQ(Group("平均抗拉强度(MPa)"),
              plat::FormatFixed((strengths[0] + strengths[1] + strengths[2]) / 3, 2));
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
