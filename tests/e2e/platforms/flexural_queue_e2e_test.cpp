// A flexural group through the platforms that release a group with its valid values:
// three cement prisms (code 82) broken by xovsim for each of platforms 16, 26, 28
// and 37, and the queue table Normal read afterwards as the receiving laboratory reads
// it. The group stores its valid force in N; the queue's YXLZ holds it in kN, as a
// compressive group's. The query page lists each prism's maximum force in kN as
// measured, not rounded to whole kN by the N rule.
#include <cmath>

#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

#include "e2e/e2e_support.h"
#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/records/query_page.h"
#include "main/testtypes/run_params.h"
#include "platform/numtext.h"

namespace {

const char* kPrismID = "84615EB7-703E-4A9C-9397-71C9C3EE95D1"; // 水泥胶砂抗折, code 82

QString Group(const char* name)
{
    QSqlQuery q = RunSql(TypeDb.Series, "select pValue from SeriesParam where SeriesID = ? and pName = ?",
                         {CurSeries.SeriesID, QString::fromUtf8(name)});
    return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
}

struct QueueRow {
    QString order, yxlz, yxqd, endFlag;
};

std::vector<QueueRow> GroupRows(const QString& home, const QString& group)
{
    std::vector<QueueRow> out;
    QSqlQuery q = RunSql(home + "/shangchuan/sctemp.mdb",
                         "select CurOrder, YXLZ, YXQD, End_Flag from Normal where TestNo = ? order by ID", {group});
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return out;
}

TEST(FlexuralQueueE2e, EachPlatformReceivesTheGroupsValidForceInKilonewtons)
{
    SteelBench bench;
    bench.beforeProgram = [](const QString& home) { SetExchange(home, 1, 16); };
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error, QStringLiteral("auto"))) << error.toStdString();
    TFrm_main* w = bench.App().MainWindow();
    ModalAnswers answers;
    answers.Start();
    answers.On(QStringLiteral("TFrm_IniMotorUp"), [](QWidget* d) { Child<QPushButton>(d, "Btn_ok")->click(); });

    for (const int platform : {16, 26, 28, 37}) {
        SCOPED_TRACE(platform);
        ULServer = platform;
        const QString name = QStringLiteral("F-%1").arg(platform);
        ASSERT_TRUE(bench.NewGroup(QString::fromLatin1(kPrismID), name, 3, error)) << error.toStdString();
        ASSERT_EQ(CurExpType.TypeSign1, 82);
        QStringList ids;
        for (int n = 1; n <= 3; ++n) {
            ASSERT_EQ(Workbench().SelectedSpecimen(), n);
            // Quicker than the standard's 50 N/s, for a short run.
            for (const char* step : {"Et_one", "Et_two", "Et_three"}) {
                auto* edit = Child<QLineEdit>(w, step);
                edit->selectAll();
                QTest::keyClicks(edit, "0.2");
            }
            Child<QPushButton>(w, "Btn_start1")->click();
            ASSERT_EQ(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
            ids << CurSeries.SampleID;
            ASSERT_TRUE(bench.WaitIdle(60000)) << "specimen " << n << " phase " << RunState;
            ASSERT_EQ(bench.LastServed().kind.toStdString(), "centrebeam");
        }
        // The group's stored valid values, as the window and the query page show them.
        const QString forceN = Group("有效力值(N)"), strength = Group("有效强度(MPa)");
        ASSERT_TRUE(plat::IsReal(forceN)) << forceN.toStdString();
        ASSERT_GT(forceN.toDouble(), 1000) << "a prism breaks near 3 kN";
        const std::vector<QueueRow> rows = GroupRows(bench.Home(), name);
        ASSERT_EQ(rows.size(), 3u);
        for (const QueueRow& r : rows) {
            SCOPED_TRACE(r.order.toStdString());
            EXPECT_EQ(r.endFlag, "Yes");
            // 2699 N is 2.699 kN: the digits stored, the point moved.
            EXPECT_DOUBLE_EQ(plat::StrToFloatDef(r.yxlz, -1) * 1000, forceN.toDouble()) << r.yxlz.toStdString();
            EXPECT_EQ(r.yxlz, plat::FloatToStr(forceN.toDouble() / 1000));
            EXPECT_EQ(r.yxqd, strength);
        }

        // The query page lists each prism's force in kN as the index stores it.
        const int digits = plat::StrToIntDef(RunParams.LoadDigit.trimmed(), 2);
        Child<QPushButton>(w, "Btn_Exp_report")->click();
        ASSERT_EQ(w->PC_main->currentWidget(), w->TS_query);
        int groupRow = -1;
        for (size_t i = 0; i < Query().rows.size(); ++i)
            if (Query().rows[i].group && Query().rows[i].seriesID == CurSeries.SeriesID)
                groupRow = int(i);
        ASSERT_GE(groupRow, 0);
        if (!Query().rows[size_t(groupRow)].unfolded) {
            auto* list = Child<QTableView>(w, "SG_Rep_Info");
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(groupRow, 0)).center());
        }
        ASSERT_TRUE(Query().rows[size_t(groupRow)].unfolded);
        for (int n = 1; n <= 3; ++n) {
            SCOPED_TRACE(n);
            const QueryRow& listed = Query().rows[size_t(groupRow + n)];
            ASSERT_EQ(listed.text, QString::number(n));
            const QString stored = StoredSampleParam(ids[n - 1], QStringLiteral("基本参数"), QStringLiteral("最大力"));
            // The index holds the stored N in kN (2,905 N: 2.905), not rounded to
            // whole kN by the N rule (3), and the row lists it to the kN digits.
            QSqlQuery index = RunSql(TypeDb.ExpsList, "select MaxLoad from SampleInfo where SampleID = ?", {ids[n - 1]});
            ASSERT_TRUE(index.next());
            EXPECT_DOUBLE_EQ(index.value(0).toDouble(), stored.toDouble() / 1000) << stored.toStdString() << " N stored";
            // Listed with at least the kN digits and every digit stored: 2,795 N is 2.795,
            // not 2.79 (or 2.80), a force nobody measured.
            EXPECT_GE(listed.maxLoad.size() - listed.maxLoad.indexOf(u'.') - 1, digits) << listed.maxLoad.toStdString();
            EXPECT_DOUBLE_EQ(listed.maxLoad.toDouble(), stored.toDouble() / 1000)
                << listed.maxLoad.toStdString() << " listed, " << stored.toStdString() << " N stored";
        }
        Child<QPushButton>(w, "Btn_Rep_Return")->click();
    }
}

} // namespace
