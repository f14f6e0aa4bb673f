// The printed records of the starter compression types that have records of their own,
// against their windows: the elastic modulus of prisms and of cylinders, the compression
// of low-carbon steel and of cast iron, and the manhole cover. A group run to its end
// from the main window against xovsim, printed by the installation's own report program
// with the template the workbench's "打印" chooses, and with those the query page's
// "预览/打印" chooses with the curve and without it. Every result the window showed for a
// specimen stands in its row of the page and is equal, and every value of the group grid
// stands in the group's part: the group's programme (loads, holds, rate, size), its
// grade or its material, and its valid values where the type has them.
#include "e2e/report/starter_report_fixture.h"
#include "platform/numtext.h"

namespace {

class CompressionRecordE2e : public StarterReportE2e {
protected:
    // The group's holds shortened and its rate raised, as the operator does for a
    // quicker run.
    void GroupOpened() override
    {
        auto set = [](const char* row, const char* value) {
            SetGridParam(&Workbench().seriesGrid, QString::fromUtf8(row), QString::fromUtf8(value));
        };
        switch (GetParam().code) {
        case 120:
            set("对中定荷时间(s)", "2");
            set("预压定荷时间(s)", "1");
            break;
        case 158:
            set("定荷时间(s)", "2");
            set("载荷速度(kN/s)", "10");
            break;
        case 130:
            set("载荷速度(kN/s)", "20");
            bench.prompt.AnswerBox(6); // "井盖、支座是否出现裂纹？": the cover cracked
            break;
        default:
            break;
        }
    }
    // A metal piece ends at its strain limit or crushed, still carrying load: the
    // operator lowers the piston (油缸下降) until it bears none, then stops it (油缸暂停).
    void BeforeSpecimen(int n) override
    {
        if (n == 1 || (GetParam().code != 150 && GetParam().code != 151))
            return;
        Child<QPushButton>(main, "Btn_Exp_down")->click();
        ASSERT_TRUE(QTest::qWaitFor([] { return LoadValue < 200; }, 30000)) << bench.sim.Command("status").toStdString();
        Child<QPushButton>(main, "Btn_Exp_pause")->click();
        ASSERT_TRUE(QTest::qWaitFor([this] { return bench.sim.Command("status").contains("drive=idle"); }, 30000));
    }
};

// The template "预览/打印" chooses with the curve off: the 无图表 twin of the cover's
// record; a type related to its own record prints that one whatever the choice.
QString PlainPreview(const ReportCase& c)
{
    return QString::fromUtf8(c.code == 130 ? "铸铁检查井盖试验记录(无图表).tsr" : c.preview);
}

TEST_P(CompressionRecordE2e, ThePrintedRecordShowsWhatTheWindowShows)
{
    const ReportCase& c = GetParam();
    RunGroup();
    if (HasFatalFailure())
        return;
    const QString seriesID = CurSeries.SeriesID;
    // A run whose window shows a result 0 would prove nothing of the page.
    for (const auto& [n, results] : shown)
        for (const auto& [name, value] : results)
            EXPECT_NE(plat::ParseReal(value).value_or(1), 0) << name.toStdString() << " of specimen " << n;

    // The workbench's "打印".
    const QString printed = bench.Home() + "/printed.pdf";
    EXPECT_EQ(Print("Btn_Exp_print", printed), QString::fromUtf8(c.printed));
    ExpectListsAndGroupShowTheWindow(printed);

    // The query page's "预览/打印" on the group's row, with the curve and without.
    for (const bool curve : {true, false}) {
        SCOPED_TRACE(curve ? "with the curve" : "without the curve");
        const QString preview = bench.Home() + (curve ? "/preview.pdf" : "/plain.pdf");
        EXPECT_EQ(PreviewFromTheQueryPage(seriesID, curve, preview), curve ? QString::fromUtf8(c.preview) : PlainPreview(c));
        ExpectListsAndGroupShowTheWindow(preview);
    }
    bench.Stop();
}

INSTANTIATE_TEST_SUITE_P(
    Types, CompressionRecordE2e,
    ::testing::Values(
        ReportCase{"混凝土弹性模量试验", 120, "10", 0, "混凝土弹性模量试验记录.tsr", "混凝土弹性模量试验记录.tsr"},
        ReportCase{"圆柱体弹性模量试验", 158, "10", 0, "圆柱体弹性模量试验记录.tsr", "圆柱体弹性模量试验记录.tsr"},
        // The metal pieces run on the platen's travel (mm/min). At 1 mm/min the bar's
        // elastic rise holds enough samples for its modulus on the bench's time scale;
        // at 5 it holds one, and the record would show the modulus as not determined.
        ReportCase{"金属压缩试验(低碳钢)", 150, "1", 0, "金属压缩试验记录.tsr", "金属压缩试验记录.tsr"},
        ReportCase{"金属压缩试验(铸铁)", 151, "5", 0, "金属压缩试验记录.tsr", "金属压缩试验记录.tsr"},
        ReportCase{"铸铁检查井盖试验", 130, "20", 0, "铸铁检查井盖试验记录.tsr", "铸铁检查井盖试验记录.tsr"}),
    CaseCode);

} // namespace
