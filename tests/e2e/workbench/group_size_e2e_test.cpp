// A group is tested as the size it was given, also when the laboratory comes back to
// it: through the real main window against xovsim, groups of the types whose size is
// typed in the new-group dialog are made one after another with another diameter, and
// the first is taken up again through the dialog and after the program was started
// again. Its next specimen is shown, loaded, stored and worked out over the group's
// own diameter, area, gauge length and loading rate, never those of the group before.
#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "e2e/served_samples.h"
#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/datapoints.h"
#include "main/core/dm_timers.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/link/linkruntime.h"
#include "main/link/protocol.h"
#include "main/link/regmap.h"
#include "main/run/test_run.h"

namespace {

// One type whose group size is typed in the new-group dialog.
struct SizeCase {
    const char* type;      // its name in the test chooser
    int code;
    const char* specimen;  // what the simulator holds
    const char* area;      // the type's area row
    const char* own;       // the diameter of the group taken up again, mm
    const char* other;     // the diameter of the group made in between, mm
    const char* corrected; // a finished specimen's diameter as measured after its run
    // The strength worked over the area and the step it is rounded to.
    const char* strength;
    double strengthStep;
    bool bar; // a bar: gauge length 5 d / 10 d and the rate of step 1 in force control
};

const SizeCase kCases[] = {
    // GB/T 228.1: Rm in steps of 5 MPa (200 to 1000 MPa).
    {"钢筋原材试验", 1, "steel", "原始横截面积", "25", "16", "24.6", "抗拉强度", 5, true},
    // GB/T 7314: the compressive strength to 1 MPa; the gauge is the type's own L0.
    {"金属压缩试验(低碳钢)", 150, "auto", "原始横截面积S0", "10", "14", "10.1", "最大抗压强度", 1, false},
};

double Number(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : std::nan("");
}

double Area(double d) { return M_PI * d * d / 4; }
// The gauge length of a bar (5 d above 14 mm, 10 d up to 14 mm).
double Gauge(double d) { return d > 14 ? 5 * d : 10 * d; }
// GB/T 228.1's lowest stress rate in the elastic range of a steel (E ≥ 150 GPa),
// 6 MPa/s, on the bar's area: the force rate of step 1 in kN/s, to 0.01.
double Rate(double d) { return std::round(6 * Area(d) / 1000 * 100) / 100; }

QString LoadRateFrame(double kNs) { return CompactFrameText(BuildWriteFloatFrame(Reg::LoadRateSet, Single(kNs))); }

class GroupSizeE2e : public ::testing::TestWithParam<SizeCase> {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error, QString::fromLatin1(GetParam().specimen)))
            << error.toStdString();
        Paced();
        answers.Start();
        // A new group: its number typed, the shape and the diameter given.
        answers.On(QStringLiteral("Frm_newgroup"), [this](QWidget* w) {
            auto* series = Child<QLineEdit>(w, "Et_series");
            series->selectAll();
            QTest::keyClicks(series, number);
            if (!diameter.isEmpty()) {
                auto* shape = Child<QComboBox>(w, "CB_shape");
                shape->setCurrentIndex(shape->findText(QStringLiteral("圆形")));
                emit shape->activated(shape->currentIndex());
                Child<QLineEdit>(w, "Et_NewGrp_Value1")->setText(diameter);
            }
            // What the dialog shows once the number is typed.
            shownShape = Child<QComboBox>(w, "CB_shape")->currentText();
            shownDiameter = Child<QLineEdit>(w, "Et_NewGrp_Value1")->text();
            Child<QPushButton>(w, "Btn_ok")->click();
        });
    }
    void Paced()
    {
        w = bench.App().MainWindow();
        bench.Run()->SetTimeScale(SteelBench::kScale);
        bench.App().Timers()->SetTimeScale(SteelBench::kScale);
    }

    QTableWidget* Prev() { return Child<QTableWidget>(w, "SG_Exp_Prev"); }
    // The group `n` made, or taken up again when `d` is empty, through the dialog.
    void OpenGroup(const QString& n, const QString& d)
    {
        number = n;
        diameter = d;
        Child<QPushButton>(w, "Btn_Exp_add")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return CurSeries.SeriesName == n; }, 10000)) << n.toStdString();
    }
    // What the workbench shows for the selected specimen is a specimen of diameter `d`.
    void ExpectShown(double d)
    {
        const SizeCase& c = GetParam();
        EXPECT_EQ(Number(NamedValue(Prev(), QStringLiteral("直径"))), d);
        EXPECT_NEAR(Number(NamedValue(Prev(), QString::fromUtf8(c.area))), Area(d), 0.005);
        if (c.bar) {
            EXPECT_EQ(Number(NamedValue(Prev(), QStringLiteral("原始标距"))), Gauge(d));
            EXPECT_EQ(Number(Child<QLineEdit>(w, "Et_one")->text()), Rate(d));
            // The group's own loading rate row says what step 1 runs at.
            EXPECT_EQ(Number(NamedValue(Child<QTableWidget>(w, "SG_Exp_series1"), QStringLiteral("载荷速度(kN/s)"))),
                      Rate(d));
        }
    }
    // The selected specimen run to its end; its stored run.
    QString RunSelected()
    {
        const int before = int(bench.ReceivedFrames().size());
        Child<QPushButton>(w, "Btn_start1")->click();
        EXPECT_EQ(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
        EXPECT_TRUE(bench.WaitIdle(90000)) << "phase " << RunState;
        frames = bench.ReceivedFrames().mid(before);
        const std::vector<StoredRun> runs = StoredRuns(TypeDb.ExpsList, CurSeries.SeriesID);
        return runs.empty() || runs.back().status != 2 ? QString() : runs.back().id;
    }
    // The run `id` is stored as a specimen of diameter `d`, its strength over that area,
    // and was loaded at the rate of that area.
    void ExpectStored(const QString& id, double d)
    {
        const SizeCase& c = GetParam();
        EXPECT_EQ(StoredSampleParam(id, QStringLiteral("用户参数"), QStringLiteral("直径")).toDouble(), d);
        const double area = Area(d);
        EXPECT_NEAR(StoredSampleParam(id, QStringLiteral("用户参数"), QString::fromUtf8(c.area)).toDouble(), area, 0.005);
        double peak = 0;
        for (const DataPoint& p : LoadDataPoints(TypeDb.Series, id))
            peak = std::max(peak, double(p.LoadValue));
        ASSERT_GT(peak, 10000);
        const QString strength = StoredSampleParam(id, QStringLiteral("结果参数"), QString::fromUtf8(c.strength));
        EXPECT_TRUE(RoundsTo(strength, peak / area, c.strengthStep))
            << strength.toStdString() << " MPa, by hand " << peak / area;
        if (c.bar) {
            EXPECT_EQ(StoredSampleParam(id, QStringLiteral("用户参数"), QStringLiteral("原始标距")).toDouble(), Gauge(d));
            EXPECT_TRUE(frames.contains(LoadRateFrame(Rate(d)))) << frames.join(' ').toStdString();
            EXPECT_FALSE(frames.contains(LoadRateFrame(Rate(QString::fromLatin1(c.other).toDouble()))));
        }
    }

    SteelBench bench;
    TFrm_main* w = nullptr;
    ModalAnswers answers;
    QString number, diameter, shownShape, shownDiameter;
    QStringList frames;
};

TEST_P(GroupSizeE2e, AGroupTakenUpAgainIsTestedAsItsOwnSize)
{
    const SizeCase& c = GetParam();
    const QString own = QString::fromLatin1(c.own), other = QString::fromLatin1(c.other);
    const double d = own.toDouble();
    ASSERT_TRUE(ChooseTestType(w, QString::fromUtf8(c.type)));
    ASSERT_EQ(CurExpType.TypeSign1, c.code);
    auto* tree = Child<QTreeWidget>(w, "TV_test");
    ASSERT_TRUE(tree && Prev());

    // Two groups, each shown as the size typed in its dialog: the diameter goes
    // through the pre-test grid's rule (area, a bar's gauge and its rate of step 1).
    OpenGroup(QStringLiteral("S-") + own, own);
    ExpectShown(d);
    OpenGroup(QStringLiteral("S-") + other, other);
    ExpectShown(other.toDouble());

    // The first taken up again through the dialog: its number typed shows its own
    // size, and the group's next specimen is that size.
    bench.prompt.AnswerBox(6);
    OpenGroup(QStringLiteral("S-") + own, QString());
    EXPECT_TRUE(bench.prompt.ShownTexts().contains(QStringLiteral("试验编号【S-%1】已经存在，是否要读取？").arg(own)));
    EXPECT_EQ(shownShape, QStringLiteral("圆形"));
    EXPECT_EQ(Number(shownDiameter), d);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("试验编号：S-") + own);
    EXPECT_EQ(Workbench().SelectedSpecimen(), 1);
    ExpectShown(d);
    const QString first = RunSelected();
    ASSERT_FALSE(first.isEmpty());
    ExpectStored(first, d);

    // Specimen 1 measured after its run: its own diameter is corrected (the grid left
    // for the tree stores it with the run), and with it the type's rows the next
    // specimen would start from. The group stays the size it was given.
    auto* item = tree->topLevelItem(0)->child(0);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    ASSERT_EQ(Workbench().SelectedSpecimen(), 1);
    const double corrected = QString::fromLatin1(c.corrected).toDouble();
    ASSERT_TRUE(TypeIntoValueCell(w, Prev(), QStringLiteral("直径"), QString::fromLatin1(c.corrected)));
    tree->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([] { return !Workbench().PrevParamEdited; }, 5000));
    EXPECT_EQ(StoredSampleParam(first, QStringLiteral("用户参数"), QStringLiteral("直径")).toDouble(), corrected);
    if (!c.bar) {
        // A metal piece ends at its strain limit, still carrying load: the operator
        // lowers the piston (油缸下降) until it bears none, then stops it (油缸暂停).
        Child<QPushButton>(w, "Btn_Exp_down")->click();
        ASSERT_TRUE(QTest::qWaitFor([] { return LoadValue < 200; }, 30000)) << bench.sim.Command("status").toStdString();
        Child<QPushButton>(w, "Btn_Exp_pause")->click();
        ASSERT_TRUE(QTest::qWaitFor([this] { return bench.sim.Command("status").contains("drive=idle"); }, 30000));
    }

    // The program started again takes up the group at its next specimen, its own size.
    QString error;
    ASSERT_TRUE(bench.Restart(error)) << error.toStdString();
    Paced();
    tree = Child<QTreeWidget>(w, "TV_test");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(CurSeries.SeriesName, QStringLiteral("S-") + own);
    EXPECT_EQ(Workbench().SelectedSpecimen(), 2);
    ExpectShown(d);
    const QString second = RunSelected();
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(second, first);
    ExpectStored(second, d);
    EXPECT_EQ(StoredSampleParam(first, QStringLiteral("用户参数"), QStringLiteral("直径")).toDouble(), corrected);
}

INSTANTIATE_TEST_SUITE_P(Types, GroupSizeE2e, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SizeCase>& i) { return "Code" + std::to_string(i.param.code); });

} // namespace
