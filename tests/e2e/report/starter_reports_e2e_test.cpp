// The printed record of each starter type against its window: a group run to its end
// from the main window against xovsim (its specimens those the group names), printed
// with the template the workbench's "打印" chooses and with the one the query page's
// "预览/打印" chooses with the curve (the 无图表 twin and the one with the chart), by
// the installation's own report program. Every result the window showed for a
// specimen (its results grid, SG_Exp_Last, after its run) stands in that specimen's
// row of the page and is equal, and the group's representative values of the group
// grid (SG_Exp_series1) stand in the group's part of the page; no printed field is
// "--" or 0 where the window shows a value.
#include "e2e/report/starter_report_fixture.h"

namespace {

TEST_P(StarterReportE2e, ThePrintedRecordShowsWhatTheWindowShows)
{
    PrintBothWays();
}

INSTANTIATE_TEST_SUITE_P(
    Types, StarterReportE2e,
    ::testing::Values(
        ReportCase{"普通混凝土抗压", 61, "50", 0, "抗压试验记录(无图表).tsr", "抗压试验记录.tsr"},
        ReportCase{"水泥胶砂抗压", 62, "20", 0, "抗压试验记录(无图表).tsr", "抗压试验记录.tsr"},
        ReportCase{"建筑砂浆抗压", 63, "5", 0, "抗压试验记录(无图表).tsr", "抗压试验记录.tsr"},
        ReportCase{"混凝土劈裂抗拉", 64, "20", 0, "抗压试验记录(无图表).tsr", "抗压试验记录.tsr"},
        ReportCase{"砌墙砖抗压", 67, "20", 0, "抗压试验记录(无图表).tsr", "抗压试验记录.tsr"},
        ReportCase{"烧结普通砖抗压", 71, "20", 0, "抗压试验记录(无图表).tsr", "抗压试验记录.tsr"},
        ReportCase{"混凝土圆柱体抗压", 141, "50", 0, "抗压试验记录(无图表).tsr", "抗压试验记录.tsr"},
        ReportCase{"普通混凝土抗折", 81, "10", 0, "抗折试验记录(无图表).tsr", "抗折试验记录.tsr"},
        ReportCase{"水泥胶砂抗折", 82, "0.2", 0, "抗折试验记录(无图表).tsr", "抗折试验记录.tsr"},
        ReportCase{"截面模量抗弯", 93, "5", 0, "抗折试验记录(无图表).tsr", "抗折试验记录.tsr"}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return "Code" + std::to_string(info.param.code); });

} // namespace
