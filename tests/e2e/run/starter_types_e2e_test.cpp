// Every starter test type of the ordinary run run from the main window against
// xovsim, whose specimen follows the type and group the program has open: the type
// chosen in the test chooser, a new group through the new-group dialog, the step-1
// rate typed on the control tab, the start button pressed and, for compression and
// flexural types, the piston-rise prompt answered while the piston closes the gap.
// Each specimen must be the one its group names, reach its end (status 2) with a
// stored curve and its stored maximum the largest load it was served; the type's curve
// start and the machine's break watch lie well below that maximum, and the machine's
// capacity above it. Their strengths are looked at elsewhere. Also the service
// browser of the exchange's queue database, opened from the status bar.
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/datapoints.h"
#include "main/core/grids.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/link/regimage.h"
#include "main/link/regmap.h"
#include "main/run/run_values.h"
#include "main/run/test_run.h"
#include "main/testtypes/run_params.h"
#include "platform/db.h"

namespace {

struct StarterCase {
    const char* name;
    int code;
    const char* rate;   // step 1, kN/s: quicker than the standard rate, for a short run
    const char* series;
    const char* specimen; // what the simulator holds for the type
};

class StarterTypesE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error, QStringLiteral("auto"))) << error.toStdString();
        main = bench.App().MainWindow();
        ASSERT_NE(main, nullptr);
        answers.Start();
        answers.On(QStringLiteral("Frm_newgroup"), [this](QWidget* w) {
            Child<QLineEdit>(w, "Et_series")->setText(QString::fromUtf8(current.series));
            Child<QPushButton>(w, "Btn_ok")->click();
        });
        answers.On(QStringLiteral("TFrm_IniMotorUp"), [this](QWidget* w) {
            motorUpText = Child<QLabel>(w, "LB_title")->text();
            Child<QPushButton>(w, "Btn_ok")->click();
        });
    }

    // The chooser's button of the type, pressed.
    bool ChooseType(QString& error)
    {
        if (!ChooseTestType(main, QString::fromUtf8(current.name))) {
            error = "no chooser button for the type";
            return false;
        }
        if (CurExpType.TypeSign1 == current.code)
            return true;
        error = QStringLiteral("type %1 open after the click").arg(CurExpType.TypeSign1);
        return false;
    }

    // "新建试验编号", answered with the case's number; specimen 1 is then selected.
    bool NewGroup(QString& error)
    {
        Child<QPushButton>(main, "Btn_Exp_add")->click();
        if (CurSeries.SeriesName != QString::fromUtf8(current.series)) {
            error = "no new group: " + (bench.prompt.Last() ? bench.prompt.Last()->text : QString());
            return false;
        }
        return true;
    }

    void TypeRate(const char* edit, const char* text)
    {
        auto* rate = Child<QLineEdit>(main, edit);
        rate->selectAll();
        QTest::keyClicks(rate, QString::fromUtf8(text));
    }

    SteelBench bench;
    TFrm_main* main = nullptr;
    ModalAnswers answers;
    StarterCase current{};
    QString motorUpText;
};

TEST_F(StarterTypesE2e, EachStarterTypeRunsFromTheWindowToTheEndOfItsSpecimen)
{
    const StarterCase cases[] = {
        {"普通混凝土抗压", 61, "50", "K-61", "cube"},       {"水泥胶砂抗压", 62, "20", "K-62", "mortar"},
        {"建筑砂浆抗压", 63, "5", "K-63", "mortar"},        {"普通混凝土抗折", 81, "10", "K-81", "beam"},
        {"水泥胶砂抗折", 82, "0.2", "K-82", "centrebeam"},  {"钢筋原材试验", 1, "20", "K-1", "steel"},
        {"混凝土劈裂抗拉", 64, "20", "K-64", "split"},      {"混凝土圆柱体抗压", 141, "50", "K-141", "cylinder"},
        {"混凝土抗压强度标准值", 201, "50", "K-201", "cube"}, {"砌墙砖抗压", 67, "20", "K-67", "brick"},
        {"截面模量抗弯", 93, "5", "K-93", "centrebeam"},
    };
    bench.Run()->SetTimeScale(SteelBench::kScale);
    for (const StarterCase& c : cases) {
        SCOPED_TRACE(c.name);
        current = c;
        motorUpText.clear();
        QString error;
        ASSERT_TRUE(ChooseType(error)) << error.toStdString();
        ASSERT_TRUE(NewGroup(error)) << error.toStdString();
        if (c.code == 1)
            bench.SetSpecimen(); // gauge length and area of the 20 mm bar
        TypeRate("Et_one", c.rate);
        EXPECT_EQ(Workbench().steps[0].rate, QString::fromUtf8(c.rate));
        if (c.code == 1)
            TypeRate("Et_three", "100"); // mm/min of the hardening stage

        if (c.code == 81)
            bench.prompt.AnswerBox(6); // the beam broke within the loading lines
        Child<QPushButton>(main, "Btn_start1")->click();
        const QString sampleID = CurSeries.SampleID;
        ASSERT_FALSE(sampleID.isEmpty()) << "not started: "
                                         << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
        ASSERT_TRUE(bench.WaitIdle(60000)) << "phase " << RunState << " " << bench.sim.Command("status").toStdString();
        if (c.code >= 61 && c.code <= 119) { // the piston rises before compression and bending tests
            EXPECT_EQ(motorUpText, QStringLiteral("看到活塞上升请按确定，软件将自动清零！"));
        }

        QSqlQuery q = RunSql(TypeDb.ExpsList, "select status, MaxLoad from sampleInfo where SampleID = ?", {sampleID});
        ASSERT_TRUE(q.next()) << "no sampleInfo row";
        EXPECT_EQ(q.value(0).toInt(), 2) << bench.prompt.ShownTexts().join("|").toStdString();
        const std::vector<DataPoint> pts = LoadDataPoints(TypeDb.Series, sampleID);
        EXPECT_GE(pts.size(), 5u);
        const QString status = bench.sim.Command("status");
        EXPECT_TRUE(status.contains(" broken=1 ")) << status.toStdString();
        EXPECT_TRUE(status.contains(QStringLiteral(" specimen=") + c.specimen + " ")) << status.toStdString();
        const ServedSpecimen served = bench.LastServed();
        EXPECT_EQ(served.kind, QString::fromUtf8(c.specimen));
        // The maximum force as stored, in N for bending and in kN otherwise, to the
        // places of the type's rounding rule.
        const double top = bench.LargestServedLoad();
        const bool bending = c.code >= 81 && c.code <= 119;
        const QString fm = StoredSampleParam(sampleID, "基本参数", "最大力");
        const int places = fm.contains('.') ? int(fm.size() - fm.indexOf('.') - 1) : 0;
        EXPECT_TRUE(RoundsTo(fm, bending ? top * 1000 : top, std::pow(10.0, -places)))
            << "stored " << fm.toStdString() << ", served " << top << " kN";
        // The thresholds fit the specimen: the curve starts and the break watch arms
        // in the first half of its rise, and the machine can break it.
        EXPECT_LT(RunParams.CurveValue, 0.5 * top * 1000);
        EXPECT_LT(ZeroLockLoad, 0.5 * top * 1000);
        EXPECT_GT(RegValue(Reg::Capacity), 1.25 * top);
    }
}

// The service browser of the platform exchange's queue database, from a double click
// on the type panel of the status bar and the access code: it lists the tables, shows
// one ordered by its first field and deletes the current row by that field's value
// (bound, so a text key is matched as a value too).
TEST_F(StarterTypesE2e, QueueTableBrowserOpensFromTheTypePanel)
{
    // The installation's queue database, with rows waiting and a table of text keys.
    const QString db = bench.Home() + "/shangchuan/sctemp.mdb";
    {
        QString error;
        QSqlDatabase d = plat::OpenDatabase(db, false, &error);
        ASSERT_TRUE(d.isOpen()) << error.toStdString();
        RunSql(d, "insert into Normal (ID, TestNo) values (3, 'c'), (1, 'a'), (2, 'b')");
        RunSql(d, "create table Codes (Code text, Name text)");
        RunSql(d, "insert into Codes values ('x1', 'one')");
    }
    int rowsShown = -1, rowsAfterRefusal = -1, codesLeft = -1;
    QStringList tables;
    QString firstAfterDelete;
    answers.On(QStringLiteral("TFrm_MdlTable"), [&](QWidget* w) {
        auto* list = Child<QComboBox>(w, "CB_Table");
        auto* grid = Child<QTableWidget>(w, "SG_table");
        for (int i = 0; i < list->count(); ++i)
            tables << list->itemText(i);
        list->setCurrentIndex(list->findText("Normal"));
        emit list->activated(list->currentIndex());
        rowsShown = grid->rowCount();
        EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("序号"));
        EXPECT_EQ(grid->item(0, 1)->text(), "1"); // ordered by ID
        grid->setCurrentCell(0, 1);
        // The administrator may look; deleting queue rows is the service role's.
        Child<QPushButton>(w, "Btn_Del")->click();
        rowsAfterRefusal = grid->rowCount();
        CurUser.Power = 10;
        bench.prompt.AnswerBox(6); // "该记录删除后将无法恢复，请确认？"
        Child<QPushButton>(w, "Btn_Del")->click();
        firstAfterDelete = grid->item(0, 1)->text();
        // A text key is no row number: nothing is deleted.
        list->setCurrentIndex(list->findText("Codes"));
        emit list->activated(list->currentIndex());
        grid->setCurrentCell(0, 1);
        bench.prompt.AnswerBox(6);
        Child<QPushButton>(w, "Btn_Del")->click();
        codesLeft = grid->rowCount();
        Child<QPushButton>(w, "Btn_Return")->click();
    });
    bench.prompt.AnswerQuery(true, bench.codes.access.AccessCode);
    QLabel* panel = Child<QLabel>(main, "Pnl_type");
    ASSERT_NE(panel, nullptr);
    QTest::mouseDClick(panel, Qt::LeftButton);
    CurUser.Power = 9;
    EXPECT_TRUE(tables.contains("Normal") && tables.contains("Codes")) << tables.join(",").toStdString();
    EXPECT_EQ(rowsShown, 3);
    EXPECT_EQ(rowsAfterRefusal, 3);
    EXPECT_EQ(firstAfterDelete, "2");
    EXPECT_EQ(codesLeft, 1);
    EXPECT_TRUE(bench.prompt.ShownTexts().contains(QStringLiteral("删除上传队列中的数据需要调试员权限。")));
    QSqlQuery left = RunSql(plat::OpenDatabase(db), "select count(*) from Normal");
    ASSERT_TRUE(left.next());
    EXPECT_EQ(left.value(0).toInt(), 2);
    QSqlQuery codes = RunSql(plat::OpenDatabase(db), "select count(*) from Codes");
    ASSERT_TRUE(codes.next());
    EXPECT_EQ(codes.value(0).toInt(), 1);
}

} // namespace
