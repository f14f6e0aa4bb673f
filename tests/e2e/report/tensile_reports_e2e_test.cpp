// The printed record of the starter tensile types of bar (钢筋原材试验 and the joint's
// 接头单向拉伸) against their window: a group of 20 mm bars run to its end from the
// main window against xovsim, the gauge after fracture typed into the results grid as
// the operator measures it, printed by the installation's own report program with the
// template the workbench's "打印" chooses, and with those the query page's "预览/打印"
// chooses with the curve and without it (the chartless twin). Every result the window
// showed for a specimen stands in that specimen's row of the page and is equal; none
// is "--" or 0 where the window shows a value.
#include "e2e/report/starter_report_fixture.h"

#include <QTableWidget>

namespace {

class TensileReportE2e : public StarterReportE2e {
protected:
    // Types `text` into the value cell of row `name` of a workbench grid and leaves the
    // cell, as the operator does.
    void TypeIntoGrid(const char* grid, const QString& name, const QString& text)
    {
        ASSERT_TRUE(TypeIntoValueCell(main, Child<QTableWidget>(main, grid), name, text))
            << "no row or editor for " << name.toStdString() << " in " << grid;
        Child<QTreeWidget>(main, "TV_test")->setFocus();
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return !Workbench().PrevParamEdited && !Workbench().LastParamEdited; }, 5000));
    }

    void BeforeStart(int /*n*/) override
    {
        TypeRate("Et_three", QStringLiteral("100")); // mm/min of the hardening stage: a short run
        // The joint pauses at its target load, which the starter group leaves to the
        // operator: 0.6 × 400 MPa × 314.16 mm² of the HRB400E bar.
        if (GetParam().code == 22)
            TypeIntoGrid("SG_Exp_Prev", QStringLiteral("目标力值"), QStringLiteral("75.4"));
    }

    // The gauge after fracture, measured on the broken bar: 120 mm, 121 mm, … over
    // the gauge of 100 mm.
    void AfterEnd(int n) override
    {
        // The broken bar picked in the tree, as the operator does to type its values.
        auto* tree = Child<QTreeWidget>(main, "TV_test");
        const auto pick = [tree](int number) {
            QTreeWidgetItem* node = tree->topLevelItem(0)->child(number - 1);
            tree->scrollToItem(node);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        };
        pick(n);
        ASSERT_EQ(Workbench().selectedNode, n);
        TypeIntoGrid("SG_Exp_Last", QStringLiteral("断后标距"), QString::number(119 + n));
        if (n < CurSeries.SampleCount)
            pick(n + 1); // and the next bar picked for its start
    }
};

TEST_P(TensileReportE2e, ThePrintedRecordShowsWhatTheWindowShows)
{
    const ReportCase& c = GetParam();
    RunGroup();
    if (HasFatalFailure())
        return;
    for (const auto& [n, results] : shown)
        EXPECT_EQ(results.count(QStringLiteral("断后伸长率")), 1u) << "specimen " << n << ": the gauge typed in";
    const QString seriesID = CurSeries.SeriesID;
    // The group grid holds no result of a bar; its grade stands on the page.
    const QStringList grade = {QStringLiteral("牌号")};

    // The workbench's "打印".
    const QString printed = bench.Home() + "/printed.pdf";
    EXPECT_EQ(Print("Btn_Exp_print", printed), QString::fromUtf8(c.printed));
    ExpectPageShowsTheWindow(printed, grade, 1);

    // The query page's "预览/打印" on the group's row, with the curve and without.
    Child<QPushButton>(main, "Btn_Exp_report")->click();
    ASSERT_TRUE(ClickQueryGroup(main, seriesID));
    for (const int curve : {1, 0}) {
        SCOPED_TRACE(curve ? "with the curve" : "without the curve");
        plat::IniFile(CurExpParamIniPath()).writeInteger("BaseParam", "PrintCurve", curve);
        const QString preview = bench.Home() + QStringLiteral("/preview-%1.pdf").arg(curve);
        EXPECT_EQ(Print("Btn_Rep_PreView", preview), QString::fromUtf8(curve ? c.preview : c.plain));
        ExpectPageShowsTheWindow(preview, grade, 1);
    }
    bench.Stop();
}

INSTANTIATE_TEST_SUITE_P(
    Types, TensileReportE2e,
    ::testing::Values(
        ReportCase{"钢筋原材试验", 1, "20", 0, "物理力学试验记录.tsr", "物理力学试验记录.tsr", "物理力学试验记录(无图表).tsr"},
        ReportCase{"接头单向拉伸", 22, "20", 0, "物理力学试验记录.tsr", "物理力学试验记录.tsr", "物理力学试验记录(无图表).tsr"}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return "Code" + std::to_string(info.param.code); });

} // namespace
