// The import from another installation as the operator starts it: the main window's
// menu command, its access code, the import window's controls found by name.
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include "e2e/e2e_support.h"
#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/records/query_page.h"
#include "main/records/stored_groups.h"
#include "main/records/ui/record_tools.h"
#include "platform/db.h"
#include "platform/ini.h"

namespace {

// Triggers the same menu command twice, first with a refused code and then with the accepted one.
// The handler is registered once, before both, and its counter shows which trigger opened the
// window.
TEST(RecordsToolsE2E, TheMenuCommandImportsAGroupFromAnotherInstallation)
{
    SteelBench bench;
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
    TFrm_main* w = bench.App().MainWindow();
    const QString dir = QStringLiteral("钢筋原材试验");

    // Another installation with one group of two specimens.
    QTemporaryDir other;
    MakeInstallation(other.path());
    // Each specimen is stored with 5 points, which gives the 2 rows and 2 x 5 = 10 points counted
    // at the end.
    const QString id = StoreGroup(other.path() + "/Experiments/", dir,
                                  {"OTHER-1", "", 0, 0, true, {{1, 1, 0, 5, ""}, {2, 1, 0, 5, ""}}});
    plat::CloseAllDatabases();
    // The program is already running here, so the command has to look the code up when it is
    // triggered.
    plat::IniFile(bench.Home() + "/SystemSet/setup.ini").writeString("LoginCodes", "ImportCode", "77");

    QAction* menu = w->findChild<QAction*>("N_LoadData");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());

    ModalAnswers answers;
    int opened = 0;
    QString log, previewed;
    int progress = 0;
    // Runs while the import window is modal, that is, inside the second trigger() below. Whatever
    // the checks need is copied into locals here, because the window is closed before trigger()
    // returns.
    answers.On("TFrm_inputData", [&](QWidget* dlg) {
        ++opened;
        Child<QLineEdit>(dlg, "Et_path")->setText(other.path() + "/");
        auto* types = Child<QTreeWidget>(dlg, "LV_CurExp");
        for (int i = 0; i < types->topLevelItemCount(); ++i)
            if (types->topLevelItem(i)->text(2) == dir) {
                QTreeWidgetItem* item = types->topLevelItem(i);
                // The check mark picks the type for the import; the preview depends on the click
                // that follows.
                item->setCheckState(0, Qt::Checked);
                // A click on the type previews the other installation's groups.
                types->scrollToItem(item);
                // visualItemRect gives viewport coordinates, so the click goes to the viewport,
                // and the item must be scrolled into view first or its centre could lie outside
                // the visible area.
                QTest::mouseClick(types->viewport(), Qt::LeftButton, {}, types->visualItemRect(item).center());
            }
        auto* preview = Child<QTreeWidget>(dlg, "LV_Data");
        // Stays empty unless exactly one group is listed, so a missing or an extra group fails the
        // comparison with OTHER-1.
        previewed = preview->topLevelItemCount() == 1 ? preview->topLevelItem(0)->text(1) : QString();
        Child<QPushButton>(dlg, "Btn_input")->click();
        // Read straight after click(), which relies on the import running to its end inside the
        // button's handler.
        log = Child<QPlainTextEdit>(dlg, "MM1")->toPlainText();
        progress = Child<QProgressBar>(dlg, "PB_in")->value();
        Child<QPushButton>(dlg, "Btn_close")->click();
    });
    answers.Start();

    // A wrong code opens nothing and says nothing.
    bench.prompt.AnswerInputBox("12345");
    menu->trigger();
    // Keeps events running for a moment, so that a window opened with a delay would still be
    // counted.
    QTest::qWait(100);
    EXPECT_EQ(opened, 0);

    bench.prompt.AnswerInputBox("77");
    menu->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(log.contains("正在导入试验编号：OTHER-1 的试验数据")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("导入完成")) << log.toStdString();
    EXPECT_EQ(previewed, "OTHER-1");
    EXPECT_EQ(progress, 100);

    const QString index = bench.Home() + "/Experiments/" + dir + "/ExpParam/ExpsList.mdb";
    // The group is looked up by the seriesID it had in the other installation, so this also checks
    // that the import keeps it.
    QSqlQuery q = RunSql(index, "select count(*) from SampleInfo where SeriesID = ?", {id});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    QSqlQuery points = RunSql(bench.Home() + "/Experiments/" + dir + "/ExpData/" + id + ".mdb", "select count(*) from DataList");
    ASSERT_TRUE(points.next());
    EXPECT_EQ(points.value(0).toInt(), 10);
}

// The query page's "回 收 箱" and "导出EXCEL" buttons in the running program: the
// recycle bin opens as a modal window of the main window and purges what is checked;
// the export writes the group selected in the page's list.
TEST(RecordsToolsE2E, RecycleBinAndExcelExportFromTheQueryPage)
{
    SteelBench bench;
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
    ASSERT_TRUE(bench.NewRebarGroup("E-1", 2, error)) << error.toStdString();
    TFrm_main* w = bench.App().MainWindow();
    const QString dir = CurExpType.DirName;
    // The value 9 marks what the bin should show: specimen 2 here, and the whole of D-1 below.
    // Specimen 1 carries 0 and has to survive the purge.
    const QString kept = StoreGroup(PathInfo.sExpPath, dir, {"K-1", "", 0, 0, true, {{1, 1, 0, 4, ""}, {2, 1, 9, 4, ""}}});
    const QString gone = StoreGroup(PathInfo.sExpPath, dir, {"D-1", "", 9, 0, true, {{1, 1, 9, 4, ""}}});

    Child<QPushButton>(w, "Btn_Exp_report")->click();
    ASSERT_EQ(w->PC_main->currentWidget(), w->TS_query);

    ModalAnswers answers;
    int listed = -1;
    answers.On("TFrm_recycle", [&](QWidget* dlg) {
        auto* list = Child<QTreeWidget>(dlg, "LV_list");
        listed = list->topLevelItemCount();
        Child<QCheckBox>(dlg, "CB_all")->click();
        // The confirmation opens inside the delete click, so its answer has to be queued
        // beforehand.
        bench.prompt.AnswerBox(6);
        Child<QPushButton>(dlg, "Btn_delete")->click();
        Child<QPushButton>(dlg, "Btn_cancel")->click();
    });
    answers.Start();
    Child<QPushButton>(w, "Btn_Recyle")->click();
    // Two entries: specimen 2 of K-1 and the group D-1.
    EXPECT_EQ(listed, 2);
    const QString index = ExpsListPath(dir);
    QSqlQuery left = RunSql(index, "select count(*) from SampleInfo where SeriesID in (?, ?)", {kept, gone});
    ASSERT_TRUE(left.next());
    EXPECT_EQ(left.value(0).toInt(), 1); // specimen 1 of K-1
    EXPECT_FALSE(QFile::exists(GroupDbPath(dir, gone)));

    // Select K-1 in the page's list and export it.
    auto* table = Child<QTableView>(w, "SG_Rep_Info");
    // Looked up only after the purge, since a position taken earlier could be out of date. The
    // index in Query().rows serves as the table's row below.
    int row = -1;
    for (size_t i = 0; i < Query().rows.size(); ++i)
        if (Query().rows[i].seriesID == kept && Query().rows[i].group)
            row = int(i);
    ASSERT_GE(row, 0);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(row, 1)).center());
    ASSERT_EQ(SltSeries.SeriesID, kept);
    const QString out = bench.Home() + "/K-1.xlsx";
    // Queued before the click, because the export asks for its file name while the click is being
    // handled.
    bench.prompt.AnswerFile(out);
    Child<QPushButton>(w, "Btn_Rep_Excel")->click();
    EXPECT_TRUE(QFile::exists(out));
}

} // namespace
