// The printed records of the concrete types whose window shows more than the kind's
// record holds: the strength statistics of a large group of cubes (its mean, deviation
// and coefficient of variation, or its standard value) and the axial tension of concrete
// prisms (strength, ultimate extension, modulus, the fracture verdict). Each group run
// to its end from the main window against xovsim and printed by the installation's own
// report program from the workbench's "打印" and the query page's "预览/打印" (the
// curve on): every result the window showed for a specimen stands in its row, and the
// group's values of the group grid in the group's part of the page. Groups with runs
// left unfinished print the finished ones, and a print refused for want of any keeps
// the last hand-over. A specimen deleted on the query page leaves its group's values
// on every surface (a group of cubes left with two has none, and its page says why),
// and counts in them again once restored from the recycle bin.
#include <cmath>
#include <set>
#include <QCheckBox>
#include <QSqlQuery>

#include "e2e/report/starter_report_fixture.h"
#include "main/core/rounding/rounding.h"
#include "main/link/calib.h"
#include "main/link/regimage.h"
#include "main/link/regmap.h"
#include "main/records/excel_export.h"
#include "main/run/run_values.h"
#include "platform/numtext.h"

namespace {

// A value by hand, rounded as the starter types' rules round it (32-bit values, halves
// up).
QString Fixed(double v, int decimals)
{
    static const char* steps[] = {"(~)1", "(~)0.1", "(~)0.01"};
    return RoundByRule(plat::FloatToStr(v), QString::fromLatin1(steps[decimals]));
}

// The group grid's values each record is about.
const std::map<int, QStringList> kRepresentative = {
    {200, {"平均值(MPa)", "标准差(MPa)", "变异系数(%)"}},
    {201, {"平均值(MPa)", "标准差(MPa)", "标准值(MPa)"}},
    {51, {"平均抗拉强度(MPa)", "平均极限拉伸值(10⁻⁶)", "平均弹性模量(MPa)"}},
};

class ConcreteReportE2e : public StarterReportE2e {
protected:
    // The axial prisms: the operator picks each specimen in the tree (its section and
    // gauge length come up in the pre-test grid) and answers the fracture question. They
    // run with the extensometer on from before the load, without which their ultimate
    // strain and modulus are not measured: the broken prism out, a fresh one in, and
    // the start only once the program reads the fresh prism's extensometer.
    void BeforeStart(int n) override
    {
        if (GetParam().code != 51)
            return;
        PickSpecimen(n);
        auto* extn = Child<QCheckBox>(main, "CB_Exp_Extn");
        if (!extn->isChecked())
            extn->click();
        ASSERT_TRUE(Workbench().useExtensometer);
        ASSERT_TRUE(bench.WaitMachineAtRest(10000));
        ASSERT_TRUE(bench.sim.Command("specimen auto").startsWith("ok"));
        ASSERT_TRUE(QTest::qWaitFor([] { return std::fabs(ExtnCodeToValue(RegValue(Reg::ExtnCode))) < 0.001; }, 5000));
        bench.prompt.AnswerBox(6);
    }

    std::vector<double> ShownValues(const char* name)
    {
        std::vector<double> out;
        for (const auto& [n, results] : shown)
            out.push_back(plat::StrToFloatDef(results.at(QString::fromUtf8(name)), -1));
        return out;
    }

    static double Mean(const std::vector<double>& v)
    {
        double sum = 0;
        for (double x : v)
            sum += x;
        return sum / double(v.size());
    }

    // The group's values the window shows, computed here from the specimens' values it
    // shows: the page that equals the window then prints them right.
    void ExpectGroupValuesByHand()
    {
        const int code = GetParam().code;
        if (code == 51) {
            EXPECT_EQ(group["平均抗拉强度(MPa)"], Fixed(Mean(ShownValues("轴向抗拉强度")), 2));
            EXPECT_EQ(group["平均极限拉伸值(10⁻⁶)"], Fixed(Mean(ShownValues("极限拉伸值")), 0));
            EXPECT_EQ(group["平均弹性模量(MPa)"], Fixed(Mean(ShownValues("弹性模量")), 0));
            return;
        }
        // The deviation about the rounded mean, the coefficient from the rounded values.
        const std::vector<double> s = ShownValues("抗压强度");
        ASSERT_EQ(int(s.size()), GetParam().count);
        const QString mean = Fixed(Mean(s), 2);
        const double m = mean.toDouble();
        double squares = 0;
        for (double x : s)
            squares += (x - m) * (x - m);
        const double dev = std::sqrt(squares / double(s.size() - 1));
        EXPECT_EQ(group["平均值(MPa)"], mean);
        EXPECT_EQ(group["标准差(MPa)"], Fixed(dev, 2));
        if (code == 200)
            EXPECT_EQ(group["变异系数(%)"], Fixed(Fixed(dev, 2).toDouble() / m * 100, 2));
        else // mean − 1.83 × deviation, taken unrounded in 32 bits: within the last place
            EXPECT_NEAR(group["标准值(MPa)"].toDouble(), Mean(s) - 1.83 * dev, 0.01);
    }

    // The group run, and the values its record is about shown and right.
    void RunGroup() override
    {
        StarterReportE2e::RunGroup();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(CurSeries.SampleCount, GetParam().count);
        for (const QString& name : Representative()) {
            ASSERT_TRUE(group.count(name)) << name.toStdString() << " is not shown";
            EXPECT_GT(group[name].toDouble(), 0) << name.toStdString();
        }
        ExpectGroupValuesByHand();
    }

    void ExpectPage(const QString& pdf) override
    {
        ExpectPageShowsTheWindow(pdf, Representative(), int(Representative().size()));
    }

    const QStringList& Representative() const { return kRepresentative.at(GetParam().code); }

    // The specimens the page lists in its tables (the first cell of each row under a
    // head starting with 试件序号, up to the first line that is no row of it: the
    // chart's scale below the table is none).
    static std::set<int> PrintedSpecimens(const QString& pdf)
    {
        std::set<int> out;
        int columns = 0;
        for (const QString& l : Pdftotext(pdf).split(u'\n')) {
            const QStringList cells = l.split(u' ', Qt::SkipEmptyParts);
            if (cells.value(0) == QStringLiteral("试件序号"))
                columns = int(cells.size());
            else if (columns > 0 && cells.size() == columns && cells[0].toInt() >= 1)
                out.insert(cells[0].toInt());
            else if (!cells.isEmpty())
                columns = 0;
        }
        return out;
    }

    // Specimen `n` started with the case's rate on each step and run to its end, or,
    // with `loseLink`, its controller link dropped under load (xovsim drops the
    // connection): it ends unfinished, the operator told so, and the link comes back.
    // The run's sampleID in `sampleID`.
    void RunSpecimen(int n, bool loseLink, QString* sampleID = nullptr)
    {
        for (const char* step : {"Et_one", "Et_two", "Et_three"})
            TypeRate(step, QString::fromUtf8(GetParam().rate));
        BeforeStart(n);
        bench.prompt.ClearShown();
        auto* start = Child<QPushButton>(main, "Btn_start1");
        start->click();
        ASSERT_EQ(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
        if (sampleID)
            *sampleID = CurSeries.SampleID;
        if (!loseLink) {
            ASSERT_TRUE(bench.WaitIdle(120000)) << "specimen " << n << " phase " << RunState;
            return;
        }
        // Under load, and with more than ten points of its curve stored (a busy computer
        // samples fewer of them on the way to 8 kN).
        ASSERT_TRUE(QTest::qWaitFor([] { return LoadValue > 8000.f && RunVals.PointNo > 11; }, 60000))
            << "not under load";
        ASSERT_TRUE(bench.sim.Command(QStringLiteral("drop now")).startsWith("ok"));
        ASSERT_TRUE(QTest::qWaitFor([] { return RunState == 0; }, 15000)) << "the run goes on";
        EXPECT_TRUE(QTest::qWaitFor([&] { return start->isEnabled(); }, 20000)) << "the link is not back";
        EXPECT_EQ(bench.prompt.ShownTexts().filter(QStringLiteral("该试件未完成，没有试验结果")).size(), 1)
            << bench.prompt.ShownTexts().join('|').toStdString();
        // The piece left under load taken out, a fresh one in.
        ASSERT_TRUE(bench.WaitMachineAtRest(10000));
        ASSERT_TRUE(bench.sim.Command("specimen auto").startsWith("ok"));
    }

    // The query page's row of group `seriesID`, unfolded: its specimens' rows follow it.
    int UnfoldedQueryGroup(const QString& seriesID)
    {
        auto* list = Child<QTableView>(main, "SG_Rep_Info");
        int row = -1;
        for (size_t i = 0; i < Query().rows.size(); ++i)
            if (Query().rows[i].group && Query().rows[i].seriesID == seriesID)
                row = int(i);
        if (row >= 0 && !Query().rows[size_t(row)].unfolded)
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
        EXPECT_TRUE(row >= 0 && Query().rows[size_t(row)].unfolded) << "group " << seriesID.toStdString();
        return row;
    }

    void PickSpecimen(int n)
    {
        auto* tree = Child<QTreeWidget>(main, "TV_test");
        QTreeWidgetItem* node = tree->topLevelItem(0)->child(n - 1);
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    }
};

TEST_P(ConcreteReportE2e, ThePrintedRecordShowsWhatTheWindowShows)
{
    PrintBothWays();
}

// The statistics groups are as large as their standards ask (a standard value from no
// fewer than ten cubes); their related record prints with either button.
INSTANTIATE_TEST_SUITE_P(
    Types, ConcreteReportE2e,
    ::testing::Values(ReportCase{"混凝土抗压强度统计", 200, "12", 12, "混凝土抗压强度统计试验记录.tsr",
                                 "混凝土抗压强度统计试验记录.tsr"},
                      ReportCase{"混凝土抗压强度标准值", 201, "20", 20, "混凝土抗压强度标准值试验记录.tsr",
                                 "混凝土抗压强度标准值试验记录.tsr"},
                      ReportCase{"混凝土轴向拉伸", 51, "2", 3, "轴向抗拉试验记录(无图表).tsr", "轴向抗拉试验记录.tsr"}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return "Code" + std::to_string(info.param.code); });

// A specimen that ended without a result prints as the window shows it. Of three
// prisms the first two run to their ends and the third loses its controller link under
// load (xovsim drops the connection): it ends unfinished, its curve kept, and the
// workbench shows no result for it. Printed from the workbench's "打印" and the query
// page's "预览/打印" (the curve on), the record holds the rows of specimens 1 and 2 as
// the window shows them and no row for specimen 3 (before, a row of 0 kN and 0 MPa
// beside its curve), and the group's values are the window's, from specimens 1 and 2.
// The query page lists specimen 3 as unfinished, with no maximum force.
class UnfinishedSpecimenE2e : public ConcreteReportE2e {
protected:
    void ExpectPage(const QString& pdf) override
    {
        QStringList representative;
        for (const QString& name : Representative())
            if (group.count(name))
                representative << name;
        ExpectPageShowsTheWindow(pdf, representative, int(representative.size()));
        EXPECT_EQ(PrintedSpecimens(pdf), (std::set<int>{1, 2})) << Pdftotext(pdf).toStdString();
    }
};

TEST_P(UnfinishedSpecimenE2e, PrintsAsTheWindowShowsIt)
{
    const ReportCase& c = GetParam();
    ASSERT_TRUE(ChooseTestType(main, QString::fromUtf8(c.name)));
    Child<QPushButton>(main, "Btn_Exp_add")->click();
    ASSERT_EQ(CurSeries.SeriesName, QStringLiteral("R-%1").arg(c.code));
    QString lostID;
    for (int n = 1; n <= 3; ++n)
        ASSERT_NO_FATAL_FAILURE(RunSpecimen(n, n == 3, &lostID));
    // Specimen 3 is stored unfinished, with the curve up to the loss.
    {
        QSqlQuery q = RunSql(TypeDb.ExpsList, "select status from sampleInfo where SampleID = ?", {lostID});
        ASSERT_TRUE(q.next());
        ASSERT_EQ(q.value(0).toInt(), 1);
        QSqlQuery points = RunSql(TypeDb.Series, "select count(*) from DataList where SampleID = ?", {lostID});
        ASSERT_TRUE(points.next());
        ASSERT_GT(points.value(0).toInt(), 10) << "the curve up to the loss";
    }
    // What the window shows: results for 1 and 2, none for 3. A specimen picked in the
    // tree shows its results; the workbench's chart keeps the curve of the run that
    // went last (the help page sends the operator to the query page for the others).
    const size_t lastCurve = Workbench().charts[0].x.size();
    ASSERT_GT(lastCurve, 10u);
    for (int n = 1; n <= 3; ++n) {
        PickSpecimen(n);
        ASSERT_EQ(Workbench().SelectedSpecimen(), n);
        const auto results = Shown(Workbench().lastGrid);
        if (n == 3) {
            EXPECT_TRUE(results.empty()) << "the unfinished specimen shows results";
            continue;
        }
        ASSERT_FALSE(results.empty()) << "specimen " << n << " shows no results";
        shown[n] = results;
    }
    group = Shown(Workbench().seriesGrid);
    EXPECT_EQ(Workbench().charts[0].x.size(), lastCurve);

    const QString printed = bench.Home() + "/printed.pdf";
    EXPECT_EQ(Print("Btn_Exp_print", printed), QString::fromUtf8(c.printed));
    ExpectPage(printed);

    const QString preview = bench.Home() + "/preview.pdf";
    EXPECT_EQ(PreviewFromTheQueryPage(CurSeries.SeriesID, true, preview), QString::fromUtf8(c.preview));
    ExpectPage(preview);

    // The query page's list, the group unfolded: specimen 3 is unfinished, without a
    // force; the others show the force the index stores, in the heading's unit.
    auto* list = Child<QTableView>(main, "SG_Rep_Info");
    EXPECT_EQ(list->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("最大力值(kN)"));
    const int groupRow = UnfoldedQueryGroup(CurSeries.SeriesID);
    ASSERT_GE(groupRow, 0);
    for (int n = 1; n <= 3; ++n) {
        const QString cell = list->model()->index(groupRow + n, 5).data().toString();
        if (n == 3) {
            EXPECT_EQ(cell, QStringLiteral("未完成"));
            continue;
        }
        QSqlQuery q = RunSql(TypeDb.ExpsList, "select MaxLoad from sampleInfo where SeriesID = ? and SampleNo = ? and status = 2",
                             {CurSeries.SeriesID, n});
        ASSERT_TRUE(q.next());
        EXPECT_DOUBLE_EQ(cell.toDouble(), q.value(0).toDouble()) << "specimen " << n;
    }
    // Picked there, a finished specimen shows its curve.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(groupRow + 1, 1)).center());
    ASSERT_EQ(SltSeries.sampleNo, "1");
    EXPECT_GT(Query().charts[0].x.size(), 10u);
    bench.Stop();
}

// A new axial group shows no pre-test grid until the operator picks a specimen in the
// tree: a start before that is refused for want of the gauge length, and a print of the
// group that has no tested specimen yet tells so instead of printing a record of empty
// rows. Picked and run, the specimen prints.
class UntestedGroupE2e : public ConcreteReportE2e {};

TEST_P(UntestedGroupE2e, PrintsNoEmptyRecord)
{
    const ReportCase& c = GetParam();
    ASSERT_TRUE(ChooseTestType(main, QString::fromUtf8(c.name)));
    Child<QPushButton>(main, "Btn_Exp_add")->click();
    ASSERT_EQ(CurSeries.SeriesName, QStringLiteral("R-%1").arg(c.code));
    bench.prompt.ClearShown();
    Child<QPushButton>(main, "Btn_start1")->click();
    EXPECT_EQ(RunState, 0);
    ASSERT_NE(bench.prompt.Last(), nullptr);
    EXPECT_TRUE(bench.prompt.Last()->text.startsWith(QStringLiteral("试验前参数中【原始标距】输入错误")));

    const QString pdf = bench.Home() + "/untested.pdf";
    qputenv("KALMORA_REPORT_PDF", pdf.toUtf8());
    bench.prompt.ClearShown();
    Child<QPushButton>(main, "Btn_Exp_print")->click();
    qunsetenv("KALMORA_REPORT_PDF");
    ASSERT_NE(bench.prompt.Last(), nullptr);
    EXPECT_EQ(bench.prompt.Last()->text, QStringLiteral("该试验编号还没有试验完成的试件，没有可打印的试验记录。"));
    EXPECT_EQ(RunningReportPrograms(), 0);
    EXPECT_FALSE(QFile::exists(pdf));

    // Specimen 1 picked: its section and gauge length come up, and it runs and prints.
    PickSpecimen(1);
    EXPECT_EQ(GetGridParam(&Workbench().prevGrid, "原始标距"), "150");
    bench.prompt.AnswerBox(6);
    Child<QPushButton>(main, "Btn_start1")->click();
    ASSERT_EQ(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
    ASSERT_TRUE(bench.WaitIdle(120000));
    PickSpecimen(1);
    shown[1] = Shown(Workbench().lastGrid);
    EXPECT_EQ(Print("Btn_Exp_print", pdf), QString::fromUtf8(c.printed));
    ExpectPageShowsTheWindow(pdf, {}, 0);
    bench.Stop();
}

// A refused print changes nothing of the last hand-over, and a record's date is that
// of what it prints. Group K-1 of two cubes: cube 1 runs to its end, cube 2 (started
// later) loses its link under load. 打印 prints cube 1 alone, under cube 1's start as
// 试验日期 (the group's own date is cube 2's start). Group K-2's only cube is lost the
// same way: the workbench's 打印 and the query page's 预览/打印 of its row and of its
// specimen are refused with their messages, and [report] and the exchange database
// stay as K-1's print left them (before, the refused group was handed over and the
// report program started by hand printed it as a blank record). The query page lists
// K-2 with its date and specimen count. The report program started by hand, as the
// README shows it, prints K-1 as before.
class KeptHandOverE2e : public ConcreteReportE2e {
protected:
    // What the report program reads: the [report] keys a hand-over writes and the rows
    // of the exchange database.
    QStringList HandOver() const
    {
        QStringList out;
        const plat::IniFile ini(bench.Home() + "/Bin/setup.ini");
        for (const char* key : {"ShowType", "SeriesID", "SampleCount", "ExpPathName", "PrintType", "LastModule", "YAxis",
                                "YSign", "XAxis", "XSign"})
            out << QString::fromLatin1(key) + '=' + ini.readString("report", key, "<missing>");
        const QString exchange = bench.Home() + "/Bin/database/PrintList.mdb";
        for (QSqlQuery q = RunSql(exchange, "select sampleID, sampleNo from PrintList order by sampleNo"); q.next();)
            out << "PrintList " + q.value(0).toString() + ' ' + q.value(1).toString();
        for (QSqlQuery q = RunSql(exchange, "select sampleID, paramsign from ParamSign order by sampleID, paramsign");
             q.next();)
            out << "ParamSign " + q.value(0).toString() + ' ' + q.value(1).toString();
        return out;
    }

    // A press on `button` that is refused with `text`: no report program, nothing of the
    // hand-over changed.
    void ExpectRefused(const char* button, const QString& text, const QStringList& handOver)
    {
        bench.prompt.ClearShown();
        Child<QPushButton>(main, button)->click();
        ASSERT_NE(bench.prompt.Last(), nullptr) << button;
        EXPECT_EQ(bench.prompt.Last()->text, text) << button;
        EXPECT_EQ(RunningReportPrograms(), 0) << button;
        EXPECT_EQ(HandOver().join('\n').toStdString(), handOver.join('\n').toStdString()) << button;
    }

    // A PDF's text with each run of white space as one blank.
    static QString Words(const QString& pdf)
    {
        return Pdftotext(pdf).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).join(u' ');
    }

    QString StartOf(const QString& sampleID) const
    {
        QSqlQuery q = RunSql(TypeDb.Series, "select ExpDate from SampleInfo where SampleID = ?", {sampleID});
        return q.next() ? q.value(0).toString() : QString();
    }

    QString groupName;
    int groupCount = 0;
};

TEST_P(KeptHandOverE2e, ARefusedPrintKeepsTheLastHandOverAndTheDateIsThatOfWhatIsPrinted)
{
    AnswerNewGroups(answers, [this] { return std::pair{groupName, groupCount}; });
    ASSERT_TRUE(ChooseTestType(main, QString::fromUtf8(GetParam().name)));

    // K-1: cube 1 finished; cube 2 started in a later second and lost.
    groupName = "K-1";
    groupCount = 2;
    Child<QPushButton>(main, "Btn_Exp_add")->click();
    ASSERT_EQ(CurSeries.SeriesName, groupName);
    const QString first = CurSeries.SeriesID;
    QString finished, lost;
    ASSERT_NO_FATAL_FAILURE(RunSpecimen(1, false, &finished));
    const QString finishedStart = StartOf(finished);
    ASSERT_FALSE(finishedStart.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return DbDateText(DbNow()) > finishedStart; }, 5000));
    ASSERT_NO_FATAL_FAILURE(RunSpecimen(2, true, &lost));
    const QString lostStart = StartOf(lost);
    ASSERT_GT(lostStart, finishedStart);
    {
        QSqlQuery q = RunSql(TypeDb.Series, "select ExpDate from SeriesInfo where SeriesID = ?", {first});
        ASSERT_TRUE(q.next());
        ASSERT_EQ(q.value(0).toString(), lostStart) << "the group's own date is its latest start";
    }
    PickSpecimen(1);
    shown[1] = Shown(Workbench().lastGrid);
    ASSERT_FALSE(shown[1].empty());

    const QString printed = bench.Home() + "/printed.pdf";
    EXPECT_EQ(Print("Btn_Exp_print", printed), QString::fromUtf8(GetParam().printed));
    ExpectPageShowsTheWindow(printed, {}, 0);
    const QString printedText = Words(printed);
    EXPECT_TRUE(printedText.contains(QStringLiteral("试验日期 ") + finishedStart)) << printedText.toStdString();
    EXPECT_FALSE(printedText.contains(lostStart)) << printedText.toStdString();
    const QStringList handOver = HandOver();
    ASSERT_TRUE(handOver.contains("SeriesID=" + first)) << handOver.join('|').toStdString();
    ASSERT_TRUE(handOver.contains("PrintList " + finished + " 1")) << handOver.join('|').toStdString();

    // K-2: its only cube lost. The workbench's print is refused.
    groupName = "K-2";
    groupCount = 1;
    Child<QPushButton>(main, "Btn_Exp_add")->click();
    ASSERT_EQ(CurSeries.SeriesName, groupName);
    const QString second = CurSeries.SeriesID;
    ASSERT_NO_FATAL_FAILURE(RunSpecimen(1, true));
    ASSERT_NO_FATAL_FAILURE(
        ExpectRefused("Btn_Exp_print", QStringLiteral("该试验编号还没有试验完成的试件，没有可打印的试验记录。"), handOver));

    // The query page lists K-2 as run, with its date and count; its row's and its
    // specimen's 预览/打印 are refused.
    Child<QPushButton>(main, "Btn_Exp_report")->click();
    auto* list = Child<QTableView>(main, "SG_Rep_Info");
    const int row = UnfoldedQueryGroup(second);
    ASSERT_GE(row, 0);
    EXPECT_FALSE(list->model()->index(row, 2).data().toString().isEmpty()) << "no date";
    EXPECT_EQ(list->model()->index(row, 3).data().toString(), list->model()->index(row + 1, 3).data().toString());
    EXPECT_EQ(list->model()->index(row, 4).data().toString(), "1");
    EXPECT_EQ(list->model()->index(row + 1, 5).data().toString(), "未完成");
    ASSERT_TRUE(ClickQueryGroup(main, second));
    ASSERT_NO_FATAL_FAILURE(
        ExpectRefused("Btn_Rep_PreView", QStringLiteral("该试验编号还没有试验完成的试件，没有可打印的试验记录。"), handOver));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row + 1, 1)).center());
    ASSERT_EQ(SltSeries.sampleNo, "1");
    ASSERT_NO_FATAL_FAILURE(
        ExpectRefused("Btn_Rep_PreView", QStringLiteral("该试件未完成，没有试验结果，没有可打印的试验记录。"), handOver));

    // The report program started by hand prints K-1 as 打印 printed it.
    const QString byHand = bench.Home() + "/by-hand.pdf";
    QString log;
    ASSERT_EQ(PrintByHand(bench.Home(), byHand, log), 0) << log.toStdString();
    ExpectPageShowsTheWindow(byHand, {}, 0);
    EXPECT_EQ(PrintedSpecimens(byHand), std::set<int>{1});
    const QString byHandText = Words(byHand);
    EXPECT_TRUE(byHandText.contains(QStringLiteral("K-1"))) << byHandText.toStdString();
    EXPECT_FALSE(byHandText.contains(QStringLiteral("K-2"))) << byHandText.toStdString();
    EXPECT_TRUE(byHandText.contains(QStringLiteral("试验日期 ") + finishedStart)) << byHandText.toStdString();
    bench.Stop();
}

// A specimen deleted on the query page leaves its group's values, and one restored
// from the recycle bin counts in them again. Three axial-tension prisms (the group's
// values the means of its specimens) and three 150 mm cubes of C30 (GB/T 50081: the
// value of a group of three cubes) run to their ends against xovsim; the specimen
// farthest from the group's mean deleted with " 删 除 试 验 " and its confirmation. The
// query page's group grid, the workbench's, the group's stored rows (what the
// workbench shows after a restart), the export's group rows and the record printed by
// xovreport --pdf then hold the means of the two prisms left, computed here from their
// stored results, or no value for the two cubes left, and nothing of the cube deleted.
// Restored from the recycle bin, the three-specimen values are back. Before, every
// surface kept the values with the deleted specimen in them, and only a new run of
// the group's specimens worked them again.
class DeletedSpecimenE2e : public ConcreteReportE2e {
protected:
    // The latest finished run of specimen n.
    QString RunOf(int n) const
    {
        QSqlQuery q = RunSql(TypeDb.ExpsList,
                             "select SampleID from SampleInfo where SeriesID = ? and SampleNo = ? and status = 2 "
                             "order by SaveTotal desc",
                             {seriesID, n});
        return q.next() ? q.value(0).toString() : QString();
    }

    QString Stored(const QString& id, const char* type, const char* name) const
    {
        QSqlQuery q = RunSql(GroupDbPath(CurExpType.DirName, seriesID),
                             "select ParamValue from sampleParam where sampleID = ? and ParamType = ? and ParamName = ?",
                             {id, QString::fromUtf8(type), QString::fromUtf8(name)});
        return q.next() ? q.value(0).toString().trimmed() : QString();
    }

    // The group's stored parameter rows, name → value.
    std::map<QString, QString> StoredRows() const
    {
        std::map<QString, QString> out;
        QSqlQuery q = RunSql(GroupDbPath(CurExpType.DirName, seriesID),
                             "select pName, pValue from SeriesParam where seriesID = ?", {seriesID});
        while (q.next())
            out[q.value(0).toString().trimmed()] = q.value(1).toString().trimmed();
        return out;
    }

    // The group's rows as the export writes them (names in row 3, values in row 4).
    std::map<QString, QString> ExportedRows() const
    {
        XlsxCells cells;
        const QString error = BuildGroupSheet(GroupDbPath(CurExpType.DirName, seriesID), ExpsListPath(CurExpType.DirName),
                                              seriesID, false, cells);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        std::map<QString, QString> out;
        for (const auto& [col, name] : cells[3])
            out[name.text] = cells[4].count(col) ? cells[4].at(col).text : QString();
        return out;
    }

    // The group's values and specimen rows by hand from the stored results of the
    // specimens `counted`: axial tension the means of each value the specimens have (a
    // modulus of 0 is none); cubes by GB/T 50081, the median of three forces where one
    // lies more than 15 % from it, else their mean, the strength that force over the
    // group's area, and no value for fewer than three.
    std::map<QString, QString> ByHand(const std::set<int>& counted) const
    {
        std::map<QString, QString> out;
        if (GetParam().code == 51) {
            const char* names[][2] = {{"平均抗拉强度(MPa)", "轴向抗拉强度"},
                                      {"平均极限拉伸值(10⁻⁶)", "极限拉伸值"},
                                      {"平均弹性模量(MPa)", "弹性模量"}};
            for (int i = 0; i < 3; ++i) {
                std::vector<double> v;
                for (int n : counted)
                    if (const double x = Stored(runs.at(n), "结果参数", names[i][1]).toDouble(); x != 0)
                        v.push_back(x);
                out[QString::fromUtf8(names[i][0])] = v.empty() ? QString() : Fixed(Mean(v), i == 0 ? 2 : 0);
            }
            return out;
        }
        for (int n = 1; n <= 3; ++n) {
            const bool in = counted.count(n) > 0;
            out[QStringLiteral("试件%1力值(kN)").arg(n)] = in ? Stored(runs.at(n), "基本参数", "最大力") : QString();
            out[QStringLiteral("试件%1强度(MPa)").arg(n)] = in ? Stored(runs.at(n), "基本参数", "抗压强度") : QString();
        }
        out["有效力值(kN)"] = out["有效强度(MPa)"] = QString();
        if (counted.size() < 3)
            return out;
        std::vector<double> f;
        for (int n : counted)
            f.push_back(Stored(runs.at(n), "基本参数", "最大力").toDouble());
        std::vector<double> sorted = f;
        std::sort(sorted.begin(), sorted.end());
        const double m = sorted[1];
        int beyond = 0;
        for (double x : f)
            beyond += std::fabs(x - m) > 0.15 * m ? 1 : 0;
        if (beyond >= 2) {
            out["有效力值(kN)"] = out["有效强度(MPa)"] = QStringLiteral("无效");
            return out;
        }
        const QString force = Fixed(beyond == 1 ? m : Mean(f), 2);
        const QStringList size = StoredRows()["试件规格(mm)"].split('*');
        const double area = size.value(0).toDouble() * size.value(1).toDouble() /
                            plat::StrToFloatDef(StoredRows()["修正系数"], 1);
        out["有效力值(kN)"] = force;
        out["有效强度(MPa)"] = Fixed(force.toDouble() * 1000 / area, 1);
        if (beyond == 1) // the one beyond is marked as left out
            for (int n = 1; n <= 3; ++n)
                if (std::fabs(f[size_t(n - 1)] - m) > 0.15 * m)
                    for (const QString& row : {QStringLiteral("试件%1力值(kN)").arg(n), QStringLiteral("试件%1强度(MPa)").arg(n)})
                        out[row] = '*' + out[row];
        return out;
    }

    // Every row of `expected` as `rows` hold it (a row without a value may be absent);
    // a workbook holds a number as its value ("30" for 30.0).
    static void ExpectRows(const std::map<QString, QString>& rows, const std::map<QString, QString>& expected,
                           const char* where, bool asNumbers = false)
    {
        for (const auto& [name, value] : expected) {
            const auto it = rows.find(name);
            const QString held = it == rows.end() ? QString() : it->second;
            const auto a = plat::ParseReal(held), b = plat::ParseReal(value);
            if (asNumbers && a && b)
                EXPECT_EQ(*a, *b) << name.toStdString() << " in " << where;
            else
                EXPECT_EQ(held, value) << name.toStdString() << " in " << where;
        }
    }

    // On the printed page: the word after each of the group's values' names is its
    // value, or, where it has none, no number.
    static void ExpectPrinted(const QString& pdf, const std::map<QString, QString>& expected)
    {
        const QString text = Pdftotext(pdf);
        const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (const auto& [name, value] : expected) {
            if (name.startsWith(QStringLiteral("试件")))
                continue; // the specimens' own rows are the rows of the table
            const qsizetype at = words.indexOf(name);
            ASSERT_GE(at, 0) << name.toStdString() << " is not on the page\n" << text.toStdString();
            const QString next = words.value(at + 1);
            if (value.isEmpty())
                EXPECT_FALSE(plat::ParseReal(next).has_value()) << name.toStdString() << " printed " << next.toStdString();
            else
                EXPECT_EQ(next, value) << name.toStdString() << "\n" << text.toStdString();
        }
    }

    // Below the specimens, the page says why the group has no values where it has none
    // ("" where it has them: nothing said).
    static void ExpectWhy(const QString& pdf, const QString& why)
    {
        const QString text = Pdftotext(pdf).remove(QRegularExpression(QStringLiteral("\\s")));
        if (why.isEmpty())
            EXPECT_FALSE(text.contains(QStringLiteral("没有组结果"))) << text.toStdString();
        else
            EXPECT_TRUE(text.contains(why)) << text.toStdString();
    }

    // Every surface against the values by hand of the specimens `counted`: the stored
    // rows, the query page's group grid, the export's rows, the record printed from the
    // query page's 预览/打印 and by xovreport --pdf on its own, and the workbench's
    // group grid; the page lists the specimens counted, and a group of cubes left with
    // fewer than the three GB/T 50081 evaluates says so where its values would stand.
    void ExpectEverywhere(const std::set<int>& counted, const QString& tag)
    {
        SCOPED_TRACE(tag.toStdString());
        const std::map<QString, QString> expected = ByHand(counted);
        const QString why = GetParam().code == 61 && counted.size() < 3
                                ? QStringLiteral("注：该组剩下%1个试件，少于标准规定的3个，没有组结果。").arg(counted.size())
                                : QString();
        ExpectRows(StoredRows(), expected, "the stored rows");
        ASSERT_TRUE(ClickQueryGroup(main, seriesID));
        ExpectRows(Shown(Query().seriesGrid), expected, "the query page's group grid");
        ExpectRows(ExportedRows(), expected, "the export", true);

        plat::IniFile(CurExpParamIniPath()).writeInteger("BaseParam", "PrintCurve", 1);
        const QString preview = bench.Home() + "/preview-" + tag + ".pdf";
        EXPECT_EQ(Print("Btn_Rep_PreView", preview), QString::fromUtf8(GetParam().preview));
        ExpectPrinted(preview, expected);
        ExpectWhy(preview, why);
        EXPECT_EQ(PrintedSpecimens(preview), counted) << Pdftotext(preview).toStdString();
        const QString byHand = bench.Home() + "/by-hand-" + tag + ".pdf";
        QString log;
        ASSERT_EQ(PrintByHand(bench.Home(), byHand, log), 0) << log.toStdString();
        ExpectPrinted(byHand, expected);
        ExpectWhy(byHand, why);
        EXPECT_EQ(PrintedSpecimens(byHand), counted) << Pdftotext(byHand).toStdString();

        Child<QPushButton>(main, "Btn_Rep_Return")->click();
        ExpectRows(Shown(Workbench().seriesGrid), expected, "the workbench's group grid");
        Child<QPushButton>(main, "Btn_Exp_report")->click();
    }

    QString seriesID;
    std::map<int, QString> runs; // specimen → its finished run
};

TEST_P(DeletedSpecimenE2e, LeavesItsGroupsValuesAndCountsAgainWhenRestored)
{
    StarterReportE2e::RunGroup();
    if (HasFatalFailure())
        return;
    seriesID = CurSeries.SeriesID;
    for (int n = 1; n <= 3; ++n) {
        runs[n] = RunOf(n);
        ASSERT_FALSE(runs[n].isEmpty()) << "specimen " << n;
    }
    // The specimen to delete: the one farthest from the group's mean (of its strength,
    // or of its force for the cubes), so that the group's values without it differ.
    const char* value = GetParam().code == 51 ? "轴向抗拉强度" : "最大力";
    const char* type = GetParam().code == 51 ? "结果参数" : "基本参数";
    double mean = 0;
    for (int n = 1; n <= 3; ++n)
        mean += Stored(runs[n], type, value).toDouble() / 3;
    int gone = 1;
    for (int n = 2; n <= 3; ++n)
        if (std::fabs(Stored(runs[n], type, value).toDouble() - mean) >
            std::fabs(Stored(runs[gone], type, value).toDouble() - mean))
            gone = n;
    std::set<int> left = {1, 2, 3};
    left.erase(gone);
    ASSERT_NE(ByHand({1, 2, 3}), ByHand(left)) << "the group's values without specimen " << gone << " are the same";
    Child<QPushButton>(main, "Btn_Exp_report")->click();
    ASSERT_NO_FATAL_FAILURE(ExpectEverywhere({1, 2, 3}, "three"));

    // That specimen picked in the unfolded group and deleted.
    auto* list = Child<QTableView>(main, "SG_Rep_Info");
    const int row = UnfoldedQueryGroup(seriesID);
    ASSERT_GE(row, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(row + gone, 1)).center());
    ASSERT_EQ(SltSeries.sampleNo, QString::number(gone));
    bench.prompt.ClearShown();
    bench.prompt.AnswerBox(6);
    Child<QPushButton>(main, "Btn_Rep_Del")->click();
    EXPECT_EQ(bench.prompt.ShownTexts().join('|').toStdString(), "请确认是否删除试验数据？");
    {
        QSqlQuery q = RunSql(TypeDb.ExpsList, "select DelTotal from SampleInfo where SampleID = ?", {runs[gone]});
        ASSERT_TRUE(q.next());
        ASSERT_EQ(q.value(0).toInt(), 9);
    }
    ASSERT_NO_FATAL_FAILURE(ExpectEverywhere(left, "two"));

    // Restored from the recycle bin: the specimen counts again.
    int listed = -1;
    answers.On("TFrm_recycle", [&](QWidget* dlg) {
        auto* bin = Child<QTreeWidget>(dlg, "LV_list");
        listed = bin->topLevelItemCount();
        for (int i = 0; i < bin->topLevelItemCount(); ++i)
            if (bin->topLevelItem(i)->text(1) == QString::number(gone))
                bin->topLevelItem(i)->setCheckState(0, Qt::Checked);
        bench.prompt.AnswerBox(6);
        Child<QPushButton>(dlg, "Btn_restore")->click();
        Child<QPushButton>(dlg, "Btn_cancel")->click();
    });
    Child<QPushButton>(main, "Btn_Recyle")->click();
    ASSERT_EQ(listed, 1);
    ASSERT_NO_FATAL_FAILURE(ExpectEverywhere({1, 2, 3}, "restored"));
    bench.Stop();
}

INSTANTIATE_TEST_SUITE_P(
    Groups, DeletedSpecimenE2e,
    ::testing::Values(ReportCase{"混凝土轴向拉伸", 51, "2", 3, "轴向抗拉试验记录(无图表).tsr", "轴向抗拉试验记录.tsr"},
                      ReportCase{"普通混凝土抗压", 61, "50", 3, "抗压试验记录(无图表).tsr", "抗压试验记录.tsr"}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return "Code" + std::to_string(info.param.code); });

INSTANTIATE_TEST_SUITE_P(
    Axial, UnfinishedSpecimenE2e,
    ::testing::Values(ReportCase{"混凝土轴向拉伸", 51, "2", 3, "轴向抗拉试验记录(无图表).tsr", "轴向抗拉试验记录.tsr"}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return "Code" + std::to_string(info.param.code); });

INSTANTIATE_TEST_SUITE_P(
    Axial, UntestedGroupE2e,
    ::testing::Values(ReportCase{"混凝土轴向拉伸", 51, "2", 3, "轴向抗拉试验记录(无图表).tsr", "轴向抗拉试验记录.tsr"}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return "Code" + std::to_string(info.param.code); });

INSTANTIATE_TEST_SUITE_P(
    Cube, KeptHandOverE2e,
    ::testing::Values(ReportCase{"普通混凝土抗压", 61, "50", 2, "抗压试验记录(无图表).tsr", "抗压试验记录.tsr"}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return "Code" + std::to_string(info.param.code); });

} // namespace
