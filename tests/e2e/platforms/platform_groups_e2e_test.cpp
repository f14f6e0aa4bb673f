// The platform new-group dialogs through Kalmora's real main window: the number
// button opens the platform's dialog, a row and OK make the group on the workbench,
// and the KRTM download opens its dialog over the downloaded samples.
#include <cstring>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QtEndian>

#include "e2e/e2e_support.h"
#include "e2e/steel_bench.h"
#include "support/starter_home.h"
#include "e2e/window_driver.h"
#include "labiface/VoInterface.h"
#include "main/app/ui/ut_main.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/run/test_run.h"
#include "main/testtypes/type_config.h"
#include "main/core/exptype.h"
#include "main/platforms/krtm.h"
#include "main/platforms/platform_routines.h"
#include "main/platforms/ui/ut_platform_group.h"
#include "platform/codec.h"
#include "platform/ini.h"

namespace {

class DownloadedVo : public VoLibrary {
public:
    bool LoginReceiveServer(QByteArray& list) override
    {
        list = QByteArray(VO_SAMPLE_LIST_SIZE, '\0');
        qToLittleEndian<qint32>(3, list.data());
        for (int i = 0; i < 3; ++i) {
            char* r = list.data() + 4 + i * VO_SAMPLE_RECORD_SIZE;
            const QByteArray number = "KR-" + QByteArray::number(i + 1);
            std::memcpy(r, number.constData(), size_t(number.size()));
            std::memcpy(r + 20, "C30", 3);
            std::memcpy(r + 40, "16", 2);
            std::memcpy(r + 70, "2024-03-01", 10);
            qToLittleEndian<qint32>(3, r + 84);
        }
        return true;
    }
    bool GetLoginGH(QByteArray& stamp) override
    {
        stamp = QByteArray(VO_LOGIN_STAMP_SIZE, '\0');
        std::memcpy(stamp.data(), "E42", 3);
        return true;
    }
};

class PlatformGroupsProgramTest : public ProgramOnSimTest {
protected:
    void TearDown() override
    {
        app.reset();
        SetVoLibrary(nullptr);
        ProgramOnSimTest::TearDown();
    }
};

TEST_F(PlatformGroupsProgramTest, NumberButtonOpensThePlatformsListAndMakesTheGroup)
{
    SetExchange(dir.path(), 1, 6);
    PzSet().writeString("SC_Param", "Datapath", dir.path() + "/nbrfs/data");
    {
        QFile f(dir.path() + "/nbrfs/TestNumberFile.txt");
        QDir().mkpath(dir.path() + "/nbrfs");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(plat::EncodeGbk("NB-1\r\nNB-2\r\nNB-3\r\n"));
    }
    ScriptedLogin login("admin", "999999");
    TFrm_main* w = StartProgram();
    ASSERT_NE(w, nullptr);
    auto* add1 = w->findChild<QPushButton*>("Btn_Exp_add1");
    ASSERT_NE(add1, nullptr);
    EXPECT_EQ(add1->text(), "获取试验编号");

    ModalAnswers answers;
    answers.Start();
    int rows = 0;
    bool disabledMeanwhile = false;
    answers.On("TFrm_GetSeriesID_NBRFS", [&](QWidget* d) {
        auto* grid = Child<QTableWidget>(d, "SG_TestNo");
        rows = grid ? grid->rowCount() : 0;
        disabledMeanwhile = !add1->isEnabled();
        static_cast<TFrm_PlatformGroup*>(d)->GridClick(1);
        Child<QPushButton>(d, "Btn_ok")->click();
    });
    add1->click();
    EXPECT_EQ(rows, 3);
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(add1->isEnabled()) << "the button comes back";
    EXPECT_EQ(CurSeries.SeriesName, "NB-2");
    QSqlQuery q = RunSql(TypeDb.ExpsList, "select count(*) from SeriesInfo where SeriesName = 'NB-2'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

TEST_F(PlatformGroupsProgramTest, KrtmDownloadOpensItsDialogOverTheSamples)
{
    SetExchange(dir.path(), 1, 9);
    ScriptedLogin login("admin", "999999");
    TFrm_main* w = StartProgram();
    ASSERT_NE(w, nullptr);
    SetVoLibrary(std::make_unique<DownloadedVo>());
    auto* download = w->findChild<QPushButton*>("Btn_VO_getID");
    ASSERT_NE(download, nullptr);
    EXPECT_TRUE(download->isVisible());

    ModalAnswers answers;
    answers.Start();
    QStringList listed;
    answers.On("TFrm_GetId_KRTM", [&](QWidget* d) {
        auto* grid = Child<QTableWidget>(d, "SG_ID");
        for (int r = 0; grid && r < grid->rowCount(); ++r)
            listed << grid->item(r, 1)->text();
        Child<QPushButton>(d, "Btn_ok")->click();
    });
    download->click();
    EXPECT_EQ(listed, (QStringList{"KR-1", "KR-2", "KR-3"}));
    EXPECT_TRUE(VoLoggedIn);
    EXPECT_EQ(KrtmLoginGH, "E42");
    EXPECT_EQ(CurSeries.SeriesName, "KR-1");
    EXPECT_EQ(CurSeries.SampleCount, 3);
}

// KRTM from the download to the rows: three samples downloaded, the dialog's first
// one opened as a group, three bars pulled by xovsim, one KRTM_Data row each.
TEST(KrtmProgramTest, DownloadedGroupRunAgainstTheSimulatorFillsKrtmData)
{
    SteelBench bench;
    bench.beforeProgram = [](const QString& home) {
        SetExchange(home, 1, 9);
        plat::IniFile(home + "/shangchuan/pz_set.ini").writeString("SC_Param", "SBBH", "YQ-1");
    };
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
    SetVoLibrary(std::make_unique<DownloadedVo>());
    MarkExpTypeUsed(QString::fromLatin1(kRebarID));
    OpenExpType();
    TFrm_main* w = bench.App().MainWindow();
    ModalAnswers answers;
    answers.Start();
    answers.On("TFrm_GetId_KRTM", [](QWidget* d) { Child<QPushButton>(d, "Btn_ok")->click(); });
    // The gauge length after the break, which the platform takes as its SC.
    answers.On("Frm_DLParam", [](QWidget* d) {
        Child<QLineEdit>(d, "Et_DHBJ")->setText("118");
        Child<QPushButton>(d, "Btn_save")->click();
    });
    w->findChild<QPushButton*>("Btn_VO_getID")->click();
    ASSERT_EQ(CurSeries.SeriesName, "KR-1");
    ASSERT_EQ(CurSeries.SampleCount, 3);
    Workbench().ReadCtrlSteps(CurExpParamIniPath(), 1);
    Workbench().SelectNode(1);
    bench.Run()->SetTimeScale(SteelBench::kScale);

    const QString queue = bench.Home() + "/shangchuan/sctemp.mdb";
    auto flags = [&] {
        QStringList out;
        QSqlQuery q = RunSql(queue, "select end_flag from KRTM_Data where XMBH = 'KR-1' order by XH");
        while (q.next())
            out << q.value(0).toString();
        return out;
    };
    for (int n = 1; n <= 3; ++n) {
        ASSERT_EQ(Workbench().SelectedSpecimen(), n);
        bench.SetSpecimen();
        ASSERT_TRUE(bench.StartSpecimen(error)) << error.toStdString();
        const QString sampleID = CurSeries.SampleID;
        ASSERT_TRUE(bench.WaitIdle(60000)) << "specimen " << n;
        QTest::qWait(50);
        EXPECT_EQ(flags(), QStringList(n, n < 3 ? "no" : "yes")) << "after specimen " << n;
        // The curve goes out thinned to at most 1,000 points: every k-th stored point.
        QSqlQuery c = RunSql(TypeDb.Series, "select count(*) from DataList where SampleID = ?", {sampleID});
        ASSERT_TRUE(c.next());
        const int stored = c.value(0).toInt();
        const int k = stored < 1000 ? 1 : stored / 1000 + 1;
        QSqlQuery p = RunSql(queue, "select PointStr, GH, YQXH from KRTM_Data where XMBH = 'KR-1' and XH = ?",
                             {QString::number(n)});
        ASSERT_TRUE(p.next());
        EXPECT_GT(stored, 100);
        EXPECT_EQ(p.value(0).toString().count(';'), (stored + k - 1) / k) << stored << " points";
        EXPECT_EQ(p.value(1).toString(), "E42");
        EXPECT_EQ(p.value(2).toString(), "YQ-1");
    }
    EXPECT_FALSE(KrtmSampleList.join("|").contains("KR-1=")) << "the finished sample leaves the list";
    SetVoLibrary(nullptr);
}

} // namespace
