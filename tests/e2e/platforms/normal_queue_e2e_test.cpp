// The queue table Normal filled by the program's own runs: platform 16, a rebar group
// of three bars pulled by xovsim, each bar's row written when it ends, the group's rows
// released together once the third is written.
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/platforms/upload_settings.h"
#include "platform/numtext.h"

namespace {

struct QueueRow {
    QString sampleID, order, maxLoad, testPoint, endFlag, typeCode, testNo, finalLength;
    int outIndex = 0;
};

std::vector<QueueRow> NormalRows(const QString& home)
{
    std::vector<QueueRow> out;
    QSqlQuery q = RunSql(home + "/shangchuan/sctemp.mdb",
                         "select SampleID, CurOrder, MaxLoad, TestPoint, End_Flag, TestTypeCode, TestNo, FinalLength, OutIndex "
                         "from Normal order by ID");
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                       q.value(4).toString(), q.value(5).toString(), q.value(6).toString(), q.value(7).toString(), q.value(8).toInt()});
    return out;
}

TEST(NormalQueueE2e, ThreeBarsGiveThreeRowsReleasedTogether)
{
    SteelBench bench;
    bench.beforeProgram = [](const QString& home) { SetExchange(home, 1, 16); };
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
    ASSERT_EQ(ULServer, 16);
    ASSERT_TRUE(UploadSet.UploadDbReady) << "the queue was checked at start-up";
    ASSERT_TRUE(bench.NewRebarGroup("N-16", 3, error)) << error.toStdString();
    TFrm_main* w = bench.App().MainWindow();
    // With the exchange on, every bar's end asks for its gauge length after fracture.
    ModalAnswers answers;
    answers.Start();
    int asked = 0;
    answers.On(QStringLiteral("Frm_DLParam"), [&](QWidget* d) {
        ++asked;
        auto* gauge = Child<QLineEdit>(d, "Et_DHBJ");
        gauge->selectAll();
        QTest::keyClicks(gauge, QStringLiteral("12%1").arg(asked));
        Child<QPushButton>(d, "Btn_save")->click();
    });

    QStringList ids;
    for (int n = 1; n <= 3; ++n) {
        ASSERT_EQ(Workbench().SelectedSpecimen(), n);
        bench.SetSpecimen();
        Child<QPushButton>(w, "Btn_start1")->click();
        ASSERT_EQ(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
        ids << CurSeries.SampleID;
        ASSERT_TRUE(bench.WaitIdle(60000)) << "specimen " << n;
        ASSERT_TRUE(QTest::qWaitFor([&] { return NormalRows(bench.Home()).size() == size_t(n); }, 5000)) << n;
        const std::vector<QueueRow> rows = NormalRows(bench.Home());
        for (const QueueRow& r : rows)
            EXPECT_EQ(r.endFlag, n < 3 ? "No" : "Yes") << "after specimen " << n;

        // The row against what the run stored: the maximum force in N, the curve's
        // points in kN, in their order.
        const QueueRow& r = rows.back();
        EXPECT_EQ(r.sampleID, ids.back());
        EXPECT_EQ(r.order, QString::number(n));
        EXPECT_EQ(r.typeCode, "1");
        EXPECT_EQ(r.testNo, "N-16");
        EXPECT_EQ(r.outIndex, 1);
        EXPECT_EQ(plat::StrToFloatDef(r.finalLength, -1), 120 + n) << "the length typed after the break";
        QSqlQuery fm = RunSql(TypeDb.Series, "select ParamValue from sampleParam where sampleID = ? and ParamName = '最大力'",
                              {ids.back()});
        ASSERT_TRUE(fm.next());
        const double kN = plat::StrToFloatDef(fm.value(0).toString(), -1);
        ASSERT_GT(kN, 10) << "a bar pulled to its break";
        EXPECT_EQ(r.maxLoad, plat::FormatFixed(kN * 1000, 2));
        QSqlQuery pts = RunSql(TypeDb.Series, "select LoadValue from DataList where SampleID = ? order by DataNo", {ids.back()});
        QStringList loads;
        while (pts.next())
            loads << plat::FormatFixed(pts.value(0).toDouble() / 1000, 2);
        ASSERT_GT(loads.size(), 20);
        EXPECT_EQ(r.testPoint, loads.join(u';') + u';');
    }
    EXPECT_EQ(ids.removeDuplicates(), 0);
    EXPECT_TRUE(bench.prompt.ShownTexts().filter(QStringLiteral("上传异常")).isEmpty());
}

} // namespace
