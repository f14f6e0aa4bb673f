// Platform 3 through Kalmora's real wiring: the exchange switched on in the upload
// settings dialog, a steel bar pulled to the break by xovsim, and the bar's row in the
// queue table Normal, written from what the run stored and released as the group's
// last specimen.
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QScopeGuard>
#include <QTest>

#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "platform/ini.h"
#include "platform/system.h"

namespace {

TEST(QueueRowsE2e, ASteelBarBecomesAReleasedRowOfNormal)
{
    SteelBench bench;
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
    const QString home = bench.Home();
    ASSERT_TRUE(QFile::copy(XOV_HOME_DIR "/shangchuan/Upload.exe", home + "/shangchuan/Upload.exe"));
    // The uploader the platform start-up runs goes with the test, however it ends.
    const auto uploader = qScopeGuard([home] { plat::EndProgramsAt(home + "/shangchuan/Upload.exe"); });
    TFrm_main* w = bench.app->MainWindow();

    // The platform code is the service technician's (no dialog writes it); the
    // operator switches the exchange on in the settings dialog.
    plat::IniFile pz(home + "/shangchuan/pz_set.ini");
    pz.writeString("SC_Flag", "ULServer", "3");
    ModalAnswers answers;
    answers.Start();
    bool dialog = false;
    answers.On("TFrm_ULParam", [&](QWidget* d) {
        dialog = true;
        Child<QLineEdit>(d, "Et_sbbh")->setText("DEV-3");
        Child<QCheckBox>(d, "CB_upload")->setChecked(true);
        Child<QPushButton>(d, "Btn_ok")->click();
    });
    w->MenuItem("N_upload")->trigger();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(w->Pnl_type->text(), "3_上传开启");

    // After the break the operator enters the gauge length measured on the halves.
    bool afterBreak = false;
    answers.On("Frm_DLParam", [&](QWidget* d) {
        afterBreak = true;
        auto* gauge = Child<QLineEdit>(d, "Et_DHBJ");
        gauge->selectAll();
        QTest::keyClicks(gauge, "124.5");
        Child<QPushButton>(d, "Btn_save")->click();
    });

    const QString group = "P3-1";
    ASSERT_TRUE(bench.NewRebarGroup(group, 1, error)) << error.toStdString();
    const QString seriesID = CurSeries.SeriesID;
    ASSERT_TRUE(bench.StartSpecimen(error)) << error.toStdString();
    const QString sampleID = CurSeries.SampleID;
    ASSERT_TRUE(bench.WaitIdle(60000)) << "phase " << RunState;
    QTest::qWait(20);
    EXPECT_TRUE(afterBreak);

    auto stored = [&](const char* name) {
        QSqlQuery q = RunSql(TypeDb.Series, "select ParamValue from sampleParam where sampleID = ? and ParamName = ? "
                                            "order by rowid",
                             {sampleID, QString::fromUtf8(name)});
        return q.next() ? q.value(0).toString().trimmed() : QStringLiteral("0");
    };
    QSqlQuery q = RunSql(home + "/shangchuan/sctemp.mdb", "select * from Normal");
    ASSERT_TRUE(q.next()) << "no row";
    auto column = [&](const char* name) { return q.value(QString::fromLatin1(name)).toString(); };
    EXPECT_EQ(column("TestNo"), group);
    EXPECT_EQ(column("TestGuid"), seriesID);
    EXPECT_EQ(column("SBBH"), "DEV-3");
    EXPECT_EQ(column("CurOrder"), "1");
    EXPECT_EQ(column("TestTypeCode"), "1");
    EXPECT_EQ(column("End_Flag"), "Yes") << "the group's only specimen releases it";
    EXPECT_EQ(column("OutIndex"), "1");
    ASSERT_GT(stored("最大力").toDouble(), 10);
    EXPECT_EQ(column("FeL"), stored("下屈服力"));
    EXPECT_EQ(column("FeH"), stored("上屈服力"));
    EXPECT_EQ(column("KYQD"), stored("抗拉强度"));
    EXPECT_EQ(column("FinalLength"), stored("断后标距"));
    EXPECT_EQ(stored("断后标距").toDouble(), 124.5);
    EXPECT_EQ(column("Operator"), "admin");
    // The stored curve, each point once, after the leading 0,0.
    QSqlQuery points = RunSql(TypeDb.Series, "select count(*), max(TickCount) from DataList where SampleID = ?", {sampleID});
    ASSERT_TRUE(points.next());
    const QStringList curve = column("TestPoint").split(u',');
    EXPECT_EQ(curve.mid(0, 2), (QStringList{"0", "0"}));
    EXPECT_EQ(curve.size(), 2 + 2 * points.value(0).toInt());
    EXPECT_EQ(column("Duration"), QString::number(qRound(points.value(1).toDouble())));
    EXPECT_FALSE(q.next()) << "one row";
    EXPECT_EQ(pz.readString("SC_Flag", "Link_Flag"), "1");
    EXPECT_EQ(pz.readString("RunInfo", "Upload_Status"), group + "成功导出");

    bench.Stop();
}

} // namespace
