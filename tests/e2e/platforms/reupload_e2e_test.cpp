// "补传" through Kalmora's real wiring, platform 1: two steel bars pulled by xovsim
// leave two released rows in the queue table; on the query page a service user reveals
// the hidden button with the installation's access code and sends the group again.
// The rows the runs wrote are edited in place with what is stored now, and released.
#include <cmath>
#include <QFile>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

#include "e2e/e2e_support.h"
#include "e2e/query_page_driver.h"
#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/records/query_page.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "platform/system.h"

namespace {

struct QueueRow {
    int id = 0;
    QString sampleID, number, gauge;
    int canUL = -1;
    bool operator==(const QueueRow&) const = default;
};

std::vector<QueueRow> QueueRows(const QString& home)
{
    std::vector<QueueRow> out;
    QSqlQuery q = RunSql(home + "/shangchuan/sctemp.mdb", "select ID, sampleID, BH, DHBJ, CanUL from upLoadData order by ID");
    while (q.next())
        out.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                       q.value(4).toInt()});
    return out;
}

TEST(ReuploadE2e, TheAccessCodeRevealsTheButtonAndTheGroupsRowsAreEditedAndReleased)
{
    SteelBench bench;
    bench.beforeProgram = SetVlqpExchange;
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
    ASSERT_EQ(ULServer, 1);
    ASSERT_TRUE(bench.NewRebarGroup("RU-1", 2, error)) << error.toStdString();
    const QString seriesID = CurSeries.SeriesID;
    const QStringList ids = RunSpecimens(bench, 2, [](int n) { return QString::number(120 + n); }, float(M_PI * 100));
    ASSERT_EQ(ids.size(), 2);
    const std::vector<QueueRow> ran = QueueRows(bench.Home());
    ASSERT_EQ(ran.size(), 2u);
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(ran[n].sampleID, ids[n]);
        EXPECT_EQ(ran[n].number, QString::number(n + 1));
        EXPECT_EQ(plat::StrToFloatDef(ran[n].gauge, 0), 121 + n) << "the length typed after the break";
        EXPECT_EQ(ran[n].canUL, 1);
    }

    // The gauge length of the second bar measured again and corrected in the records.
    RunSql(TypeDb.Series, "update sampleParam set ParamValue = '125.5' where sampleID = ? and ParamName = '断后标距'",
           {ids[1]});

    TFrm_main* w = bench.App().MainWindow();
    Child<QPushButton>(w, "Btn_Exp_report")->click();
    ASSERT_EQ(w->PC_main->currentWidget(), w->TS_query);
    auto* upload = Child<QPushButton>(w, "Btn_Rep_upload");
    auto* bar = Child<QWidget>(w, "Pnl_Rep_Func");
    ASSERT_TRUE(upload && bar);
    EXPECT_TRUE(upload->isHidden()) << "hidden until the access code is given";

    // A wrong code on the tool bar keeps the button hidden; nothing is sent.
    bench.prompt.ClearShown();
    AnswerReuploadGate(w, bench.prompt, "000");
    EXPECT_EQ(bench.prompt.PendingAnswers(), 0) << "the gate asked";
    EXPECT_TRUE(upload->isHidden());
    EXPECT_EQ(QueueRows(bench.Home()), ran);

    // The group's row in the list, selected.
    ASSERT_TRUE(ClickQueryGroup(w, seriesID));

    // The installation's access code shows it; declining the question sends nothing.
    AnswerReuploadGate(w, bench.prompt, " " + bench.codes.access.AccessCode + " ");
    ASSERT_FALSE(upload->isHidden());
    bench.prompt.ClearShown();
    bench.prompt.AnswerBox(7);
    upload->click();
    EXPECT_EQ(bench.prompt.ShownTexts(), QStringList{"请确定是否要上传组编号为【 RU-1 】的试验数据？"});
    EXPECT_EQ(QueueRows(bench.Home()), ran);

    // Yes: the same two rows, the corrected length in the second, both released.
    bench.prompt.ClearShown();
    bench.prompt.AnswerBox(6);
    upload->click();
    EXPECT_EQ(bench.prompt.ShownTexts(), (QStringList{"请确定是否要上传组编号为【 RU-1 】的试验数据？",
                                                      "组编号为 【 RU-1】的试验数据导出完成，估计5秒后上传完成。"}));
    std::vector<QueueRow> again = ran;
    again[1].gauge = "125.5";
    EXPECT_EQ(QueueRows(bench.Home()), again);
    EXPECT_EQ(bench.prompt.PendingAnswers(), 0);
    bench.Stop();
    plat::EndProgramsAt(bench.Home() + "/shangchuan/Upload.exe");
}

} // namespace
