// The query page's rules that need no window: the report template of a test type,
// the characters a group number may not hold, and a grid save that fails stopping
// what called it.
#include <gtest/gtest.h>

#include "records_home.h"

#include "main/core/datapoints.h"
#include "main/core/setup_files.h"
#include "main/core/state.h"
#include "main/core/text_codecs.h"
#include "main/records/chart_pick.h"
#include "main/records/query_page.h"
#include "main/core/series.h"
#include "main/records/report_handover.h"
#include "main/testtypes/run_params.h"
#include "platform/ini.h"

#include <QFile>
#include <QSqlQuery>

namespace {

class QueryPageLogic : public RecordsHome {
protected:
    void TearDown() override
    {
        QueryModel& m = Query();
        m.rows.clear();
        m.SeriesParamEdited = m.PrevParamEdited = m.LastParamEdited = false;
        m.ResetGrids();
        RecordsHome::TearDown();
    }
};

TEST_F(QueryPageLogic, TheTemplateFollowsKindCodeAndChartAndNeverAPreviousHandOver)
{
    using K = ReportHandOverKind;
    struct Case {
        K kind;
        const char* type;
        int code;
        bool curve;
        const char* expected;
    };
    const Case cases[] = {
        {K::Preview, "拉伸试验", 1, true, "物理力学试验记录.tsr"},
        {K::Preview, "拉伸试验", 1, false, "物理力学试验记录(无图表).tsr"},
        {K::Preview, "拉伸试验", 51, true, "轴向抗拉试验记录.tsr"},
        {K::Print, "拉伸试验", 51, true, "轴向抗拉试验记录(无图表).tsr"},
        {K::Print, "拉伸试验", 1, false, "物理力学试验记录.tsr"},
        {K::Preview, "抗压试验", 130, false, "铸铁检查井盖试验记录(无图表).tsr"},
        {K::Print, "抗压试验", 130, false, "铸铁检查井盖试验记录.tsr"},
        {K::Preview, "抗压试验", 61, false, "抗压试验记录.tsr"},
        {K::Print, "抗压试验", 61, true, "抗压试验记录(无图表).tsr"},
        {K::Preview, "抗折试验", 81, true, "抗折试验记录.tsr"},
        {K::Print, "抗折试验", 81, true, "抗折试验记录(无图表).tsr"},
        // A kind the tables do not know gets the standard template.
        {K::Preview, "弯曲试验", 140, true, "标准格式报表.tsr"},
        {K::Print, "", 0, false, "标准格式报表.tsr"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportTemplateFor(c.kind, "某试验", QString::fromUtf8(c.type), c.code, c.curve), QString::fromUtf8(c.expected))
            << c.type << " " << c.code;
    // The association of the test type wins, also for an unknown kind.
    plat::IniFile(ReportSetupIniPath()).writeString("ReleReport", "某试验", " 我的模板.tsr ");
    EXPECT_EQ(ReportTemplateFor(K::Preview, "某试验", "弯曲试验", 140, true), "我的模板.tsr");
    EXPECT_EQ(ReportTemplateFor(K::Print, " 某试验 ", "拉伸试验", 1, true), "我的模板.tsr");
    EXPECT_EQ(ReportTemplateFor(K::Print, "别的试验", "拉伸试验", 1, true), "物理力学试验记录.tsr");
    // An installation without the kind's own template prints with the standard one.
    ASSERT_TRUE(QFile::remove(PathInfo.sBinPath + "templet/抗折试验记录.tsr"));
    EXPECT_EQ(ReportTemplateFor(K::Preview, "别的试验", "抗折试验", 81, true), "标准格式报表.tsr");
}

TEST_F(QueryPageLogic, AGroupNumberRefusesFileAndQuoteCharacters)
{
    for (const char* bad : {"A=1", "A“1", "A\\1", "A/1", "A:1", "A*1", "A?1", "A<1", "A>1", "A|1", "A”1", "A'1"})
        EXPECT_TRUE(GroupNumberRefused(QString::fromUtf8(bad))) << bad;
    for (const char* good : {"A-1", "2026-03 #5", "钢筋_01", "A\"1"})
        EXPECT_FALSE(GroupNumberRefused(QString::fromUtf8(good))) << good;
}

TEST_F(QueryPageLogic, AFailedGridSaveStopsTheSelection)
{
    QueryModel& m = Query();
    QueryRow g;
    g.seriesID = "S-1";
    g.text = "G-1";
    m.rows = {g};
    CurSeries.SeriesID = "S-1";
    SltSeries.SeriesName = "before";
    m.lastGrid.setRowCount(2);
    m.lastGrid.setCell(1, 1, "断后标距");
    m.lastGrid.setCell(2, 1, "abc");
    m.lastRow = 1;
    m.LastParamEdited = true;
    EXPECT_FALSE(m.Select(0));
    EXPECT_EQ(SltSeries.SeriesName, "before");
    EXPECT_TRUE(m.LastParamEdited);
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_TRUE(prompt_.Last()->text.contains("断后标距")) << prompt_.Last()->text.toStdString();
}

TEST_F(QueryPageLogic, AMissingExchangeDatabaseStopsTheHandOverBeforeTheStart)
{
    OpenType(kRebarID);
    MakeGroup("H-1", 1);
    RunSql(TypeDb.ExpsList, "insert into SampleInfo(SeriesID, SampleID, SampleNo, SaveTotal, status) values(?, ?, 1, 1, 2)",
           {CurSeries.SeriesID, "RUN-1"});
    plat::IniFile report(ReportSetupIniPath());
    report.writeString("report", "SeriesID", "BEFORE");
    report.writeString("report", "ShowType", "2");
    report.writeString("report", "SampleCount", "5");
    ASSERT_TRUE(QFile::remove(Path("Bin/database/PrintList.mdb")));
    QFile::remove(Path("Bin/xovreport"));
    ReportHandOver h;
    h.seriesID = CurSeries.SeriesID;
    h.sampleCount = 1;
    EXPECT_FALSE(HandOverToReport(h));
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_EQ(prompt_.Last()->type, PromptRecord::Plain);
    EXPECT_NE(prompt_.Last()->text, "指定的文件没有找到. "); // it stopped before the start
    // [report] still names the group handed over before.
    EXPECT_EQ(report.readString("report", "SeriesID"), "BEFORE");
    EXPECT_EQ(report.readString("report", "SampleCount"), "5");
}

// A group of three runs: specimen 1 finished (a beam's 2,795 N kept as 2.795 kN),
// specimen 2 stored unfinished (its link lost under load: status 1, the start's 0 as
// its force), specimen 3 finished at 812.3 kN.
class UnfinishedRunLogic : public QueryPageLogic {
protected:
    void SetUp() override
    {
        QueryPageLogic::SetUp();
        OpenType(kConcreteID);
        MakeGroup("U-1", 3);
        const struct {
            int no, status;
            double maxLoad;
        } runs[] = {{1, 2, 2.795}, {2, 1, 0}, {3, 2, 812.3}};
        for (const auto& r : runs)
            for (const QString& db : {TypeDb.ExpsList, TypeDb.Series})
                RunSql(db,
                       "insert into SampleInfo(SeriesID, SampleID, SampleNo, SaveTotal, status, MaxLoad) "
                       "values(?, ?, ?, ?, ?, ?)",
                       {CurSeries.SeriesID, QStringLiteral("RUN-%1").arg(r.no), r.no, r.status == 2 ? r.no : 0, r.status,
                        r.maxLoad});
        RunParams.LoadDigit = "2";
    }
    QStringList HandedOver()
    {
        QStringList out;
        QSqlQuery q = RunSql(Path("Bin/database/PrintList.mdb"), "select sampleID from PrintList order by sampleNo");
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
};

// The hand-over takes the finished runs only: the unfinished one's rows hold the
// template's "0", which the record would print as a specimen of 0 kN and 0 MPa. Asked
// for that specimen alone, it says why there is nothing to print.
TEST_F(UnfinishedRunLogic, TheHandOverLeavesOutARunThatDidNotFinish)
{
    QFile::remove(Path("Bin/xovreport")); // the start fails after the exchange is written
    ReportHandOver h;
    h.seriesID = CurSeries.SeriesID;
    h.sampleCount = 3;
    EXPECT_FALSE(HandOverToReport(h));
    EXPECT_EQ(HandedOver(), (QStringList{"RUN-1", "RUN-3"}));

    h.sampleNo = "2";
    h.sampleCount = 9;
    prompt_.ClearShown();
    EXPECT_FALSE(HandOverToReport(h));
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_EQ(prompt_.Last()->text, "该试件未完成，没有试验结果，没有可打印的试验记录。");
    // Refused, it leaves the hand-over before it as it was.
    EXPECT_EQ(HandedOver(), (QStringList{"RUN-1", "RUN-3"}));
    EXPECT_EQ(plat::IniFile(ReportSetupIniPath()).readString("report", "SampleCount"), "3");
    h.sampleCount = 3;
    h.sampleNo = "3";
    EXPECT_FALSE(HandOverToReport(h));
    EXPECT_EQ(HandedOver(), QStringList{"RUN-3"});
}

// The list shows the index's force as stored, in kN with every digit it was stored
// with (never 2.79 for 2.795), and an unfinished specimen as such; picked, that
// specimen shows no result values.
TEST_F(UnfinishedRunLogic, TheListShowsTheStoredForceAndMarksTheUnfinishedRun)
{
    QueryModel& m = Query();
    ASSERT_EQ(m.ListAll(), 1);
    m.ToggleFold(0);
    ASSERT_EQ(m.rows.size(), 4u);
    EXPECT_EQ(m.rows[1].maxLoad, "2.795");
    EXPECT_EQ(m.rows[2].maxLoad, "未完成");
    EXPECT_FALSE(m.rows[2].finished);
    EXPECT_EQ(m.rows[3].maxLoad, "812.30");

    RunSql(TypeDb.Series,
           "insert into sampleParam(sampleID, ParamType, ParamName, ParamValue, ParamUnit, Shape, ShowSign) "
           "values('RUN-2', '结果参数', '抗压强度', '0', 'MPa', '无关', 0)");
    ASSERT_TRUE(m.Select(2));
    bool listed = false;
    for (int r = 1; r < m.lastGrid.rowCount(); ++r)
        if (m.lastGrid.cell(1, r).trimmed() == "抗压强度") {
            listed = true;
            EXPECT_EQ(m.lastGrid.cell(2, r), "") << "a result of a run that did not finish";
        }
    EXPECT_TRUE(listed);
}

// The curves of a cube loaded to 400 kN: specimen 1 broke there and its maximum force
// keeps the point; specimen 2 stopped there unbroken, its rows as the start wrote them
// with the index of the start's template. Only specimen 1's curve is marked; specimen
// 2 shows its curve without a mark, and a pick or a recalculation on it is refused.
TEST_F(UnfinishedRunLogic, AnUnfinishedSpecimensCurveCarriesNoResultMarks)
{
    const int peak = 40;
    for (const char* run : {"RUN-1", "RUN-2"}) {
        CurSeries.SampleID = run;
        RunSql(TypeDb.Series,
               "insert into sampleParam(sampleID, ParamType, ParamName, ParamValue, ParamSubvalue1, Shape, ShowSign) "
               "values(?, '基本参数', '最大力', '0', ?, '无关', 0)",
               {QString::fromLatin1(run), QString(run) == "RUN-1" ? QString::number(peak) : QStringLiteral("12")});
        DataPointBatch batch;
        for (int i = 0; i <= peak; ++i)
            InsertDataPoint(run, i, Single(0.1 * i), Single(0.01 * i), Single(10000.0 * i), 0, 0, 0, 0,
                            Single(0.444 * i), 0, 0);
    }
    QueryModel& m = Query();
    ASSERT_EQ(m.ListAll(), 1);
    m.ToggleFold(0);
    auto marks = [&] {
        QStringList all;
        size_t points = 0;
        for (const LiveChart& c : m.charts) {
            all << c.markLabels;
            points = std::max(points, c.x.size());
        }
        EXPECT_EQ(points, size_t(peak + 1)) << "the curve is shown";
        return all;
    };
    ASSERT_TRUE(m.Select(1));
    EXPECT_TRUE(marks().contains("Fm")) << marks().join(' ').toStdString();
    ASSERT_TRUE(m.Select(2));
    EXPECT_EQ(marks().join(' ').toStdString(), "");

    prompt_.ClearShown();
    QString from, to;
    ChartPick.YieldPickMode = true;
    ChartPick.FirstPointPicked = false;
    EXPECT_TRUE(m.YieldPickClick({1, 100}, from, to));
    EXPECT_FALSE(ChartPick.YieldPickMode);
    ChartPick.ModulusPickMode = true;
    EXPECT_TRUE(m.ModulusPickClick({1, 100}, from, to));
    EXPECT_FALSE(ChartPick.ModulusPickMode);
    EXPECT_EQ((from + "|" + to).toStdString(), "|") << "no end of a refused pick";
    EXPECT_FALSE(m.RecalcRp("0.2"));
    EXPECT_FALSE(m.RecalcRt("0.5"));
    EXPECT_EQ(prompt_.ShownTexts().join('|').toStdString(),
              QStringList(4, "该试件未完成，没有试验结果。").join('|').toStdString());
    EXPECT_EQ(marks().join(' ').toStdString(), "");
    EXPECT_EQ(Count(TypeDb.Series, "select count(*) from sampleParam where sampleID = 'RUN-2'"), 1);
}

} // namespace
