// The queue table Normal filled by the program's own runs: platform 16, a rebar group
// of three bars pulled by xovsim, each bar's row written when it ends, the group's rows
// released together once the third is written.
#include <functional>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/platforms/upload_settings.h"
#include "platform/ini.h"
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

// The queue database away for a moment at start-up: the program checks it again when
// a bar's row is due and writes the row once it is back. Away when the second bar is
// saved, held locked by another program when the third is: each time the operator is
// told the group, the specimen, that its result was not queued and why, and how to
// write it again; the upload log keeps both. With the settings the installation had
// (no question before an upload) "上传" on the workbench writes each bar's row once
// the queue is free again, and the group is complete.
TEST(NormalQueueE2e, QueueAwayOrLockedIsToldLoggedAndRepeatedFromTheWorkbench)
{
    SteelBench bench;
    bench.beforeProgram = [](const QString& home) {
        SetExchange(home, 1, 16);
        ASSERT_TRUE(QFile::rename(home + "/shangchuan/sctemp.mdb", home + "/shangchuan/sctemp.away"));
    };
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
    ASSERT_EQ(ULServer, 16);
    ASSERT_FALSE(UploadSet.UploadDbReady) << "the queue was away at start-up";
    const QString queue = bench.Home() + "/shangchuan/sctemp.mdb";
    auto away = [&](bool out) {
        ASSERT_TRUE(out ? QFile::rename(queue, bench.Home() + "/shangchuan/sctemp.away")
                        : QFile::rename(bench.Home() + "/shangchuan/sctemp.away", queue));
    };
    away(false);
    ASSERT_TRUE(bench.NewRebarGroup("N-16R", 3, error)) << error.toStdString();
    TFrm_main* w = bench.App().MainWindow();
    // Another program's connection that takes the queue's write lock.
    const QString lockName = QStringLiteral("queue-held-by-another-program");
    struct Closer {
        QString name;
        ~Closer() { QSqlDatabase::removeDatabase(name); }
    } closer{lockName};
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", lockName);
    other.setDatabaseName(queue);
    ASSERT_TRUE(other.open());
    QSqlQuery holder(other);

    // What happens to the queue as 保存 is pressed after the break.
    std::function<void()> atSave;
    ModalAnswers answers;
    answers.Start();
    answers.On(QStringLiteral("Frm_DLParam"), [&](QWidget* d) {
        Child<QLineEdit>(d, "Et_DHBJ")->setText("121");
        if (atSave)
            atSave();
        Child<QPushButton>(d, "Btn_save")->click();
    });
    QStringList ids;
    auto runBar = [&](int n) {
        ASSERT_EQ(Workbench().SelectedSpecimen(), n);
        bench.SetSpecimen();
        bench.prompt.ClearShown();
        Child<QPushButton>(w, "Btn_start1")->click();
        ASSERT_EQ(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
        ids << CurSeries.SampleID;
        ASSERT_TRUE(bench.WaitIdle(60000)) << "specimen " << n;
        QTest::qWait(50);
    };
    auto orders = [&] {
        QStringList out;
        for (const QueueRow& r : NormalRows(bench.Home()))
            out << r.order;
        return out;
    };
    auto told = [&] { return bench.prompt.ShownTexts().filter(QStringLiteral("上传异常")); };
    const QString howToRepeat = QStringLiteral("按曲线图上的“上传”重新写入");

    runBar(1);
    EXPECT_EQ(orders(), QStringList{"1"}) << bench.prompt.ShownTexts().join("|").toStdString();
    EXPECT_TRUE(told().isEmpty());

    atSave = [&] { away(true); };
    runBar(2);
    ASSERT_EQ(told().size(), 1) << bench.prompt.ShownTexts().join("|").toStdString();
    EXPECT_TRUE(told()[0].contains(QStringLiteral("本地数据库sctemp.mdb未连接，试验组N-16R第2个试件的结果未写入上传队列。原因：")))
        << told()[0].toStdString();
    EXPECT_TRUE(told()[0].contains(howToRepeat)) << told()[0].toStdString();
    away(false);

    atSave = [&] { ASSERT_TRUE(holder.exec("begin immediate")) << holder.lastError().text().toStdString(); };
    runBar(3);
    ASSERT_EQ(told().size(), 1) << bench.prompt.ShownTexts().join("|").toStdString();
    EXPECT_TRUE(told()[0].contains(QStringLiteral("本地数据库sctemp.mdb写入失败，试验组N-16R第3个试件的结果未写入上传队列。原因：")))
        << told()[0].toStdString();
    EXPECT_TRUE(told()[0].contains(QStringLiteral("database is locked"))) << told()[0].toStdString();
    EXPECT_TRUE(told()[0].contains(howToRepeat)) << told()[0].toStdString();
    ASSERT_TRUE(holder.exec("rollback"));
    holder.clear();
    other.close();
    EXPECT_EQ(orders(), QStringList{"1"}) << "nothing of bars 2 and 3 in the queue";

    QFile log(bench.Home() + "/shangchuan/Upload.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("试验组：N-16R 试件：2 试件编号：") + ids[1])) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("sctemp.mdb"))) << "the reason: " << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("试验组：N-16R 试件：3 试件编号：") + ids[2])) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("database is locked"))) << lines[1].toStdString();
    EXPECT_EQ(log.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    // The queue is free: each bar chosen in the tree and written from the force-time
    // chart, the settings as they were.
    auto* tree = Child<QTreeWidget>(w, "TV_test");
    auto* charts = Child<QTabWidget>(w, "PC_Exp_chart");
    auto* save = Child<QPushButton>(w, "Btn_save_upload");
    for (int n : {2, 3}) {
        SCOPED_TRACE(n);
        QTreeWidgetItem* item = tree->topLevelItem(0)->child(n - 1);
        ASSERT_NE(item, nullptr);
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
        ASSERT_EQ(Workbench().SelectedSpecimen(), n);
        charts->setCurrentIndex(LoadTimeChartIdx - 1);
        ASSERT_TRUE(save->isVisible() && save->isEnabled());
        EXPECT_FALSE(Child<QPushButton>(w, "Btn_QF")->isVisible()) << "the yield pick stays with the question setting";
        bench.prompt.ClearShown();
        save->click();
        EXPECT_EQ(bench.prompt.ShownTexts(), QStringList{"保存完成。"});
        EXPECT_EQ(NormalRows(bench.Home()).back().sampleID, ids[n - 1]);
    }
    EXPECT_EQ(orders(), (QStringList{"1", "2", "3"}));
    for (const QueueRow& r : NormalRows(bench.Home()))
        EXPECT_EQ(r.endFlag, "Yes") << "the group is complete";
    ASSERT_TRUE(log.seek(0));
    EXPECT_EQ(QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts).size(), 2) << "the repeats went in";
}

} // namespace
