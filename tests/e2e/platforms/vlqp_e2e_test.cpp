// The VLQP queue through Kalmora's real wiring: three steel bars pulled by xovsim with
// the exchange set to platform 1, each specimen's end writing its row of upLoadData
// with the results the run stored, its curve and the picture of it.
#include <algorithm>
#include <cmath>
#include <map>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include "e2e/e2e_support.h"
#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/datapoints.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/run/test_run.h"
#include "main/records/ui/chart_images.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "platform/system.h"

namespace {

// The curve index a stored result keeps.
int StoredIndex(const QString& groupDb, const QString& id, const char* name)
{
    QSqlQuery q = RunSql(groupDb,
                         "select ParamSubvalue1 from sampleParam where sampleID = ? and ParamType = '基本参数' and "
                         "ParamName = ?",
                         {id, QString::fromUtf8(name)});
    return q.next() ? q.value(0).toInt() : -1;
}

TEST(VlqpE2e, ThreeSteelBarsBecomeThreeReleasedQueueRows)
{
    SteelBench bench;
    bench.beforeProgram = [](const QString& home) {
        SetExchange(home, 1, 1);
        plat::IniFile pz(home + "/shangchuan/pz_set.ini");
        pz.writeString("SC_Param", "ClientID", "LAB-1");
        pz.writeString("SC_Param", "SBBH", "SB-3");
        // The build's uploader stand-in, as an installation carries it.
        QFile::copy(XOV_HOME_DIR "/shangchuan/Upload.exe", home + "/shangchuan/Upload.exe");
        // Step 1 in displacement control: the yield plateau is on the stored curve.
        plat::IniFile type(home + "/Experiments/钢筋原材试验/ExpParam/ExpParam.ini");
        type.writeString("CtrlParam", "onemode", "2");
        type.writeString("CtrlParam", "oneParam", "1");
    };
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
    ASSERT_EQ(ULServer, 1);
    ASSERT_TRUE(bench.NewRebarGroup("V-1", 3, error)) << error.toStdString();
    // The platform asks for the gauge length after the break: 121, 122, 123 mm over
    // the 100 mm gauge length.
    int asked = 0;
    const QStringList ids = RunSpecimens(bench, 3, [&](int n) {
        ++asked;
        return QString::number(120 + n);
    }, float(M_PI * 100));
    ASSERT_EQ(ids.size(), 3);
    EXPECT_EQ(asked, 3);

    const QString groupDb = TypeDb.Series;
    auto stored = [&](const QString& id, const char* name) {
        QSqlQuery q = RunSql(groupDb, "select ParamValue from sampleParam where sampleID = ? and ParamName = ? order by rowid",
                             {id, QString::fromUtf8(name)});
        return q.next() ? q.value(0).toString().trimmed() : QStringLiteral("0");
    };
    QSqlQuery q = RunSql(bench.Home() + "/shangchuan/sctemp.mdb", "select * from upLoadData order by ID");
    int n = 0;
    while (q.next()) {
        ++n;
        ASSERT_LE(n, 3);
        const QString id = ids[n - 1];
        auto col = [&](const char* c) { return q.value(QString::fromLatin1(c)).toString(); };
        EXPECT_EQ(col("sampleID"), id);
        EXPECT_EQ(col("BH"), QString::number(n));
        EXPECT_EQ(col("YPBH"), "V-1");
        EXPECT_EQ(col("UserID"), "LAB-1");
        EXPECT_EQ(col("SBBH"), "SB-3");
        EXPECT_EQ(col("Operator"), "admin");
        EXPECT_EQ(col("SYMC"), "钢筋原材试验");
        EXPECT_EQ(q.value("CanUL").toInt(), 1) << "a tensile row is released at once";
        // The results as the end of the specimen stored them.
        EXPECT_EQ(col("JXHZ"), stored(id, "最大力"));
        EXPECT_EQ(col("JXQD"), stored(id, "抗拉强度"));
        EXPECT_EQ(col("QFHZ"), stored(id, "下屈服力"));
        EXPECT_EQ(col("QFQD"), stored(id, "下屈服强度"));
        EXPECT_EQ(col("DHBJ"), stored(id, "断后标距"));
        EXPECT_EQ(col("DHSCL"), QString("%1.0").arg(20 + n)) << "(12n - 100) / 100";
        EXPECT_GT(col("JXHZ").toDouble(), 100);
        const QByteArray jpeg = q.value("ACSData").toByteArray();
        EXPECT_TRUE(jpeg.startsWith("\xFF\xD8")) << "specimen " << n;
        // Every stored point in the curve text, in order.
        const std::vector<DataPoint> pts = LoadDataPoints(groupDb, id);
        const QString pData = col("pData");
        ASSERT_GT(pts.size(), 10u);
        EXPECT_EQ(pData.count(';'), int(pts.size()));
        // The curve text rounds the decimal values as every number text of the program
        // does (ties away from zero), not as printf rounds the binary value.
        auto point = [](const DataPoint& p) {
            return plat::FormatFixed(double(p.TickCount), 2) + ',' + plat::FormatFixed(double(p.LoadValue) / 1000, 4) +
                ';';
        };
        EXPECT_TRUE(pData.startsWith(point(pts[0])));
        EXPECT_TRUE(pData.endsWith(point(pts.back()))) << pData.right(40).toStdString();

        // The picture marks the top of the curve and the yield where the run's results
        // keep it.
        QStringList labels;
        for (const ChartImageMark& m : ChartImageMarks(groupDb, id)) {
            labels << m.label;
            if (m.label == "Fm") {
                float top = 0;
                for (const DataPoint& p : pts)
                    top = std::max(top, float(double(p.LoadValue) / 1000));
                EXPECT_FLOAT_EQ(float(m.value), top) << "specimen " << n;
            } else {
                const int idx = StoredIndex(groupDb, id, m.label == "FeH" ? "上屈服力" : "下屈服力");
                ASSERT_GT(idx, 1);
                EXPECT_FLOAT_EQ(float(m.t), float(pts[size_t(idx)].TickCount)) << m.label.toStdString();
            }
        }
        EXPECT_EQ(labels, (QStringList{"Fm", "FeH", "FeL"})) << "specimen " << n;
    }
    EXPECT_EQ(n, 3);
    bench.Stop();
    plat::EndProgramsAt(bench.Home() + "/shangchuan/Upload.exe");
}

// A flexural group of three beams is released once the third is written; a beam
// tested again afterwards (here the second, now a stronger one) changes the group's
// value, and the group is released again: every row free, every row with the new
// value, the second with the beam's new strength.
// The beams are pressed at 1 kN/s. Much faster (10 kN/s, 26 times the type's rate) a
// beam broke within a few samples and its strength was read up to 9 % low, wherever
// the last sample before the break fell: the group's rule then took the middle
// strength in place of the mean now and then, which could equal the value before.
// At 1 kN/s a sample misses the peak by a few hundredths of a MPa at most, so the
// group's value is the mean of its three strengths before and after (no strength 15 %
// from the middle one), each strength the largest load served over the beam's section.
TEST(VlqpE2e, BeamTestedAgainInAReleasedGroupReleasesTheGroupAgain)
{
    SteelBench bench;
    bench.beforeProgram = SetVlqpExchange;
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error, QStringLiteral("auto"))) << error.toStdString();
    ASSERT_EQ(ULServer, 1);
    TFrm_main* w = bench.App().MainWindow();
    bench.Run()->SetTimeScale(SteelBench::kScale);
    ModalAnswers answers;
    answers.Start();
    answers.On(QStringLiteral("TFrm_GetID_VLQP"), [](QWidget* d) {
        Child<QLineEdit>(d, "Et_series")->setText("B-81");
        Child<QPushButton>(d, "Btn_ok")->click();
    });
    answers.On(QStringLiteral("TFrm_IniMotorUp"), [](QWidget* d) { Child<QPushButton>(d, "Btn_ok")->click(); });
    ASSERT_TRUE(ChooseTestType(w, QStringLiteral("普通混凝土抗折")));
    ASSERT_EQ(CurExpType.TypeSign1, 81);
    Child<QPushButton>(w, "Btn_Exp_add1")->click();
    ASSERT_EQ(CurSeries.SeriesName, "B-81");
    ASSERT_EQ(CurSeries.SampleCount, 3);

    auto group = [](const QString& name) {
        QSqlQuery q = RunSql(TypeDb.Series, "select pValue from SeriesParam where SeriesID = ? and pName = ?",
                             {CurSeries.SeriesID, name});
        return q.next() ? q.value(0).toString().trimmed() : QStringLiteral("<no row>");
    };
    // The strength each beam's run stored, MPa: the largest load it was served (kN)
    // over the 150 × 150 mm section on a 450 mm span, by specimen number.
    std::map<int, double> served;
    auto runBeam = [&](const char* strength, bool again) {
        ASSERT_TRUE(bench.sim.Command(QStringLiteral("specimen ") + strength).startsWith("ok"));
        const int number = Workbench().SelectedSpecimen();
        auto* rate = Child<QLineEdit>(w, "Et_one");
        rate->selectAll();
        QTest::keyClicks(rate, "1");
        if (again)
            bench.prompt.AnswerBox(6); // "试件序号【2】已经采集过……请确认是否要继续采集？"
        bench.prompt.AnswerBox(6);     // the beam broke within the loading lines
        Child<QPushButton>(w, "Btn_start1")->click();
        ASSERT_EQ(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
        ASSERT_TRUE(bench.WaitIdle(60000)) << bench.sim.Command("status").toStdString();
        QTest::qWait(50);
        EXPECT_TRUE(bench.prompt.ShownTexts().filter(QStringLiteral("上传异常")).isEmpty())
            << bench.prompt.ShownTexts().join("|").toStdString();
        EXPECT_EQ(bench.prompt.PendingAnswers(), 0) << "the beam came to its loading-line question";
        served[number] = bench.LargestServedLoad() * 1000 * 450 / (150.0 * 150 * 150);
    };
    struct Row {
        QString number, strength, groupValue;
        int canUL = -1;
    };
    auto rows = [&] {
        std::vector<Row> out;
        QSqlQuery q = RunSql(bench.Home() + "/shangchuan/sctemp.mdb",
                             "select SJBH, KYQD, KZQDPJZ, CanUL from upLoadData where SYBH = 'B-81' order by SJBH");
        while (q.next())
            out.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt()});
        return out;
    };
    auto expectReleased = [&](const QString& when) {
        const std::vector<Row> r = rows();
        ASSERT_EQ(r.size(), 3u) << when.toStdString();
        const QString value = group(QStringLiteral("有效强度(MPa)"));
        // Each strength as served, to its 0.01 MPa; none 15 % from the middle one, so
        // the group's value is the strength of their mean force, to its 0.01 MPa (the
        // forces stored to the newton: 0.0002 MPa).
        for (int n = 1; n <= 3; ++n)
            EXPECT_NEAR(group(QStringLiteral("试件%1强度(MPa)").arg(n)).toDouble(), served[n], 0.005 + 1e-9)
                << when.toStdString() << " beam " << n;
        std::vector<double> sorted = {served[1], served[2], served[3]};
        std::sort(sorted.begin(), sorted.end());
        ASSERT_LT(sorted[2] - sorted[1], 0.15 * sorted[1]) << when.toStdString();
        ASSERT_LT(sorted[1] - sorted[0], 0.15 * sorted[1]) << when.toStdString();
        EXPECT_NEAR(value.toDouble(), (sorted[0] + sorted[1] + sorted[2]) / 3, 0.005 + 0.0002) << when.toStdString();
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_EQ(r[i].number, QString::number(i + 1));
            EXPECT_EQ(r[i].canUL, 1) << when.toStdString() << " row " << i + 1;
            EXPECT_EQ(r[i].groupValue, value) << when.toStdString() << " row " << i + 1;
            EXPECT_EQ(r[i].strength, group(QStringLiteral("试件%1强度(MPa)").arg(i + 1)).remove(u'*'))
                << when.toStdString() << " row " << i + 1;
        }
    };

    for (const char* strength : {"auto:4.5", "auto:4.6", "auto:4.7"})
        runBeam(strength, false);
    expectReleased("after the third beam");
    const QString first = group(QStringLiteral("有效强度(MPa)"));
    ASSERT_TRUE(plat::IsReal(first)) << first.toStdString();

    // Beam 2 chosen in the tree and tested again.
    auto* tree = Child<QTreeWidget>(w, "TV_test");
    QTreeWidgetItem* second = tree->topLevelItem(0)->child(1);
    ASSERT_NE(second, nullptr);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(second).center());
    ASSERT_EQ(Workbench().SelectedSpecimen(), 2);
    runBeam("auto:5.2", true);
    EXPECT_GT(served[2], 5.1) << "the beam tested again is the stronger one";
    EXPECT_NE(group(QStringLiteral("有效强度(MPa)")), first) << "the group's value changed";
    expectReleased("after beam 2 again");

    bench.Stop();
    plat::EndProgramsAt(bench.Home() + "/shangchuan/Upload.exe");
}

} // namespace
