// The report of a group, the whole way: an installation made by `xovadmin create` and
// nothing else, a rebar specimen pulled to its break against xovsim, the query page's
// "预览/打印" starting the installation's own xovreport, and the PDF it prints
// compared with the results the run stored; the report program started by hand
// before and after the hand-over, as the README shows it.
#include <vector>
#include <QDialogButtonBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

#include "e2e/report/starter_report_fixture.h"
#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/exptype.h"
#include "main/core/report_program.h"
#include "main/core/setup_files.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/records/query_page.h"
#include "platform/ini.h"

namespace {

TEST(ReportHandOverE2e, TheQueryPagePrintsTheGroupRunAgainstTheSimulatorWithItsStoredResults)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    SteelBench bench;
    bench.installer = QStringLiteral(XOVADMIN_EXE);
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
    ASSERT_TRUE(QFileInfo(bench.Home() + "/Bin/xovreport").isExecutable()) << "xovadmin installed the report program";

    // Nothing handed over yet: the report program started by hand says so and writes
    // nothing.
    QString log;
    EXPECT_EQ(PrintByHand(bench.Home(), bench.Home() + "/early.pdf", log), 3);
    EXPECT_TRUE(log.contains(QStringLiteral("还没有交来的试验组"))) << log.toStdString();
    EXPECT_FALSE(QFile::exists(bench.Home() + "/early.pdf"));

    // The standard buttons Qt draws speak Chinese in Kalmora too.
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), "取消");

    // A group of two rebar specimens; the first pulled to its break, the second not yet.
    ASSERT_TRUE(bench.NewRebarGroup("R-7", 2, error)) << error.toStdString();
    plat::IniFile(CurExpParamIniPath()).writeInteger("BaseParam", "PrintCurve", 1); // the record with its chart
    const QString seriesID = CurSeries.SeriesID;
    ASSERT_TRUE(bench.StartSpecimen(error)) << error.toStdString();
    const QString sampleID = CurSeries.SampleID;
    ASSERT_TRUE(bench.WaitIdle(90000)) << "phase " << RunState;

    // The results as the run stored them.
    QMap<QString, QString> stored;
    {
        QSqlQuery q = RunSql(TypeDb.Series,
                             "select ParamName, ParamValue from sampleParam where sampleID = ? and ParamType = '结果参数'",
                             {sampleID});
        while (q.next())
            if (!q.value(1).toString().trimmed().isEmpty())
                stored.insert(q.value(0).toString().trimmed(), q.value(1).toString().trimmed());
    }
    ASSERT_TRUE(stored.contains("最大力")) << QStringList(stored.keys()).join(' ').toStdString();
    ASSERT_TRUE(stored.contains("抗拉强度"));

    // The query page, the group's row, "预览/打印": the report program prints unattended.
    TFrm_main* w = bench.App().MainWindow();
    Child<QPushButton>(w, "Btn_Exp_report")->click();
    ASSERT_EQ(w->PC_main->currentWidget(), w->TS_query);
    auto* list = Child<QTableView>(w, "SG_Rep_Info");
    int row = -1;
    for (size_t i = 0; i < Query().rows.size(); ++i)
        if (Query().rows[i].seriesID == seriesID && Query().rows[i].group)
            row = int(i);
    ASSERT_GE(row, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(row, 1)).center());
    const QString pdf = bench.Home() + "/report.pdf";
    qputenv("KALMORA_REPORT_PDF", pdf.toUtf8());
    bench.prompt.ClearShown();
    Child<QPushButton>(w, "Btn_Rep_PreView")->click();
    qunsetenv("KALMORA_REPORT_PDF");
    EXPECT_TRUE(bench.prompt.Shown().empty()) << bench.prompt.ShownTexts().join('|').toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(pdf) && RunningReportPrograms() == 0; }, 60000))
        << "no report from the installation's report program";

    // The printed record against what was stored.
    const QString text = Pdftotext(pdf);
    EXPECT_TRUE(text.contains("钢筋拉伸试验记录")) << text.toStdString();
    EXPECT_TRUE(text.contains("R-7"));
    EXPECT_TRUE(text.contains("admin"));
    // The specimen tables (the record lists the results in two): the heads of each and
    // the row of specimen 1, column by column.
    const QStringList lines = text.split(u'\n');
    std::vector<std::pair<QStringList, QStringList>> tables; // heads, specimen 1's row
    for (const QString& l : lines) {
        const QStringList cells = l.split(u' ', Qt::SkipEmptyParts);
        if (!cells.isEmpty() && cells[0] == "试件序号")
            tables.push_back({cells, {}});
        else if (!tables.empty() && tables.back().second.isEmpty() && cells.size() == tables.back().first.size() &&
                 cells[0] == "1")
            tables.back().second = cells;
    }
    ASSERT_FALSE(tables.empty()) << text.toStdString();
    int compared = 0;
    for (const auto& [header, first] : tables) {
        ASSERT_EQ(first.size(), header.size()) << text.toStdString();
        for (int c = 1; c < header.size(); ++c) {
            const QString name = header[c].section(u'(', 0, 0);
            if (stored.contains(name)) {
                ++compared;
                EXPECT_EQ(first[c], stored.value(name)) << name.toStdString();
            } else if (name == "断后伸长率") {
                EXPECT_EQ(first[c], "--") << "measured after the break by the operator: not yet stored";
            }
        }
    }
    EXPECT_GE(compared, 3) << text.toStdString();
    // The chart carries the specimen's curve with its quantities.
    EXPECT_TRUE(text.contains("力值(kN)")) << text.toStdString();

    // Started by hand after the hand-over, the report program prints the same group.
    const QString again = bench.Home() + "/again.pdf";
    ASSERT_EQ(PrintByHand(bench.Home(), again, log), 0) << log.toStdString();
    const QString againText = Pdftotext(again);
    EXPECT_TRUE(againText.contains("R-7")) << againText.toStdString();
    for (const auto& [header, first] : tables) {
        bool sameRow = false;
        for (const QString& l : againText.split(u'\n'))
            sameRow = sameRow || l.split(u' ', Qt::SkipEmptyParts) == first;
        EXPECT_TRUE(sameRow) << "the specimen's row as printed before\n" << againText.toStdString();
    }
    bench.Stop();
}

} // namespace
