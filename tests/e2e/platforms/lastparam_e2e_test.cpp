// Platform 15 through the real program: a steel bar pulled by xovsim ends in the
// platform's after-break dialog, whose fracture forms come from the platform database;
// what the operator types is stored with the specimen and reaches the platform's
// result row. Also the hints of the server panel and the number button.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/lookups.h"
#include "main/run/run_values.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

// The platform database as platform 15 leaves it: its login, the fracture forms and
// the result tables.
void MakePlatformDb(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    {
        QSqlDatabase db = plat::OpenDatabase(path, true);
        for (const char* sql : {
                 "create table UserLogin (ID integer primary key, LoginName text, LoginOk integer)",
                 "insert into UserLogin (LoginName, LoginOk) values ('admin', 1)",
                 "create table BendResult (ID integer primary key, BendResult text)",
                 "insert into BendResult (ID, BendResult) values (2, '脆性断裂 ')",
                 "insert into BendResult (ID, BendResult) values (1, '塑性断裂')",
                 "create table OutputData (ID integer primary key autoincrement, TestNo text, TestItem text, "
                 "ItemTable text, SampleNo text, OperatorName text, CurOrder integer, TestCount integer, MaxLoad text, "
                 "MaxDistort double, MaxStrength double, YieldUpLoad double, YieldUpStrength double, YieldLoad double, "
                 "YieldStrength double, FpLoad double, FpStrength double, FtLoad double, FtStrength double, "
                 "FinalLength double, FinalRate double, FinalShrink double, FinalDia double, FinalWidth double, "
                 "FinalThick double, FinalBorder double, Elasticity double, Duration double, MaxSpeed double, "
                 "Temperature double, Humidity double, TestTime datetime, FinalPosition double, FinalState text, "
                 "BendResult text, MotherLength integer, MotherWeight integer, OrgGaugeLength double, "
                 "ExtGaugeLength integer, Dia integer, Span integer, Length integer, Width integer, Thickness integer, "
                 "Border integer, OutDia integer, InnerDia integer, Area integer, EquipCode text, MeasureRange integer, "
                 "Identifier text, Category text, IsFinished integer)",
                 "create table InputData (ID integer primary key autoincrement, TestNo text, TestItem text, "
                 "IsFinished integer)"})
            RunSql(db, QString::fromUtf8(sql));
    }
    plat::CloseDatabase(path);
}

void UsePlatform15(const QString& home)
{
    SetExchange(home, 1, 15);
    plat::IniFile pz(home + "/shangchuan/pz_set.ini");
    pz.writeString("SC_Param", "DataBasePath", home + "/rwpz/RWPZ.mdb");
    pz.writeString("SC_Param", "UpExePath", home + "/rwpz/Upload.exe"); // not there: never started
    MakePlatformDb(home + "/rwpz/RWPZ.mdb");
}

TEST(LastParamE2e, APlatform15BarAsksForItsLengthsAfterTheBreak)
{
    SteelBench bench;
    bench.beforeProgram = UsePlatform15;
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
    ASSERT_TRUE(bench.NewRebarGroup("R-1", 1, error)) << error.toStdString();
    // The item the platform's number dialog would have taken with the group.
    RwpzItemCode = "GJ01";
    RwpzItemTable = "T_GJYC";
    ModalAnswers answers;
    answers.Start();
    bool asked = false, dimension = false, fracture = true;
    QStringList forms;
    answers.On(QStringLiteral("Frm_LastParam"), [&](QWidget* d) {
        asked = true;
        auto* states = Child<QComboBox>(d, "CB_State");
        for (int i = 0; i < states->count(); ++i)
            forms << states->itemText(i);
        fracture = states->isVisible();
        auto* v1 = Child<QLineEdit>(d, "Et_V1");
        dimension = v1->isVisible();
        QTest::keyClicks(Child<QLineEdit>(d, "Et_Org"), "12x4.5"); // the letter is not taken
        QTest::keyClicks(v1, "17.2");
        Child<QPushButton>(d, "BitBtn1")->click();
    });
    bench.prompt.AnswerBox(7); // "一组试验结束，是否上传试验数据？": the uploader is not started
    ASSERT_TRUE(bench.StartSpecimen(error)) << error.toStdString();
    const QString id = CurSeries.SampleID;
    ASSERT_TRUE(bench.WaitIdle(90000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.prompt.PendingAnswers() == 0; }, 10000))
        << bench.prompt.ShownTexts().join(" | ").toStdString();

    EXPECT_EQ(forms, QStringList({"塑性断裂", "脆性断裂"})) << "in the order of their ID, trimmed";
    EXPECT_FALSE(fracture) << "a plain bar: no fracture position or form";
    EXPECT_EQ(CurSeries.shape, "圆形");
    EXPECT_TRUE(dimension) << "a round bar asks its diameter after fracture";
    auto result = [&](const char* name) {
        return StoredSampleParam(id, QStringLiteral("结果参数"), QString::fromUtf8(name));
    };
    EXPECT_EQ(plat::StrToFloatDef(result("断后标距"), -1), 124.5) << result("断后标距").toStdString();
    // (124.5 - 100) / 100, rounded to 0.5 %.
    EXPECT_EQ(result("断后伸长率"), "24.5");
    // The starter rebar type keeps no diameter after fracture: the operator is told.
    EXPECT_EQ(result("断后直径"), "<no row>");
    EXPECT_FALSE(bench.prompt.ShownTexts().filter("断后直径").isEmpty());

    // The platform's result row carries what was typed.
    const QString platformDb = bench.Home() + "/rwpz/RWPZ.mdb";
    QSqlQuery row = RunSql(platformDb, "select TestNo, SampleNo, FinalLength, IsFinished, TestItem from OutputData");
    ASSERT_TRUE(row.next()) << bench.prompt.ShownTexts().join(" | ").toStdString();
    EXPECT_EQ(row.value(0).toString(), "R-1");
    EXPECT_EQ(row.value(1).toString(), "1");
    EXPECT_DOUBLE_EQ(row.value(2).toDouble(), 124.5);
    EXPECT_EQ(row.value(3).toInt(), 1) << "the group's only specimen finishes it";
    EXPECT_EQ(row.value(4).toString(), "GJ01");
    EXPECT_FALSE(row.next());

    // The duration is taken on the run's clock, which the curve's times share: at least
    // the time of the last stored point, and ten times the wall clock's on this bench.
    QSqlQuery last = RunSql(TypeDb.Series, "select max(TickCount) from DataList where SampleID = ?", {id});
    ASSERT_TRUE(last.next());
    const double lastPoint = last.value(0).toDouble();
    EXPECT_GT(lastPoint, 5);
    EXPECT_GE(RunVals.TestSeconds, lastPoint);
    const double wall = RunVals.TestStartStamp.msecsTo(RunVals.TestEndStamp) / 1000.0;
    EXPECT_GT(RunVals.TestSeconds, 2 * wall) << RunVals.TestSeconds << " s against " << wall << " s of wall clock";
    RwpzItemCode.clear();
    RwpzItemTable.clear();
    bench.Stop();
}

// Hovering the server panel and the number button shows their hints from the
// installation's sysParam.ini, read again at every entry.
TEST(LastParamE2e, ServerPanelAndNumberButtonHints)
{
    SteelBench bench;
    bench.beforeProgram = UsePlatform15;
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
    TFrm_main* w = bench.app->MainWindow();
    auto* add1 = w->findChild<QPushButton*>("Btn_Exp_add1");
    ASSERT_NE(add1, nullptr);
    auto hover = [](QWidget* target) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(target, &enter);
        return target->toolTip();
    };
    EXPECT_EQ(hover(w->Pnl_server), "上传服务器的连接状态，单击重新连接并查看上传信息");
    EXPECT_EQ(hover(add1), "从上传平台获取试验编号，新建试验");
    plat::IniFile hints(bench.Home() + "/SystemSet/sysParam.ini");
    hints.writeString("Title", "Pnlserver", "服务器");
    hints.writeString("Title", "BtnAddExp", "编号");
    EXPECT_EQ(hover(w->Pnl_server), "服务器");
    EXPECT_EQ(hover(add1), "编号");
    bench.Stop();
}

} // namespace
