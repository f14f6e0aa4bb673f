// The platform new-group dialogs through Kalmora's real main window: the number
// button opens the platform's dialog, a row and OK make the group on the workbench,
// and the KRTM download opens its dialog over the downloaded samples.
#include <cstring>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTabWidget>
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
#include "main/platforms/lookups.h"
#include "main/platforms/platform_routines.h"
#include "main/platforms/ui/ut_platform_group.h"
#include "platform/codec.h"
#include "platform/db.h"
#include "platform/ini.h"

namespace {

// Answers both calls of the KRTM download with success and with raw buffers in the library's fixed
// layout, so the program's own parsing runs on them. The tests install it through SetVoLibrary
// after the program has started and before the download button is clicked.
class DownloadedVo : public VoLibrary {
public:
    bool LoginReceiveServer(QByteArray& list) override
    {
        // The whole buffer is zeroed first: the texts below are copied without a terminator, so
        // the zeros after them end each field, and the records behind the third stay empty.
        list = QByteArray(VO_SAMPLE_LIST_SIZE, '\0');
        qToLittleEndian<qint32>(3, list.data());
        for (int i = 0; i < 3; ++i) {
            // The list begins with a 4-byte little-endian count and the records follow without a
            // gap. The third one (i = 2) starts at 4 + 2 * VO_SAMPLE_RECORD_SIZE and carries the
            // number "KR-3".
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
        // As in the list, the zero fill ends the text. "E42" is what the tests look for later, in
        // KrtmLoginGH and in the GH column of KRTM_Data.
        stamp = QByteArray(VO_LOGIN_STAMP_SIZE, '\0');
        std::memcpy(stamp.data(), "E42", 3);
        return true;
    }
};

// After a platform's new group the workbench shows the group's parameters, and the
// post-test tab waits for a specimen's results.
void ExpectGroupSheetOnly(QWidget* main)
{
    // The ASSERT macros here leave only this helper, not the test that called it. The caller goes
    // on with its next line, though the failure is still recorded.
    auto* tabs = main->findChild<QTabWidget*>("PC_set");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->currentWidget(), main->findChild<QWidget*>("SG_Exp_series1"));
    // indexOf gives -1 for a page that is not in the tab widget, so the index is checked before it
    // is used to ask for the tab's text and state.
    const int last = tabs->indexOf(main->findChild<QWidget*>("SG_Exp_Last"));
    ASSERT_GE(last, 0);
    EXPECT_EQ(tabs->tabText(last), "试验后参数");
    EXPECT_FALSE(tabs->isTabEnabled(last));
}

class PlatformGroupsProgramTest : public ProgramOnSimTest {
protected:
    void TearDown() override
    {
        // The program goes first, while the library and the fixture's directory are still there
        // for its shutdown. The library is then taken out because it is set outside the fixture
        // and would otherwise stay in place for the next test.
        app.reset();
        SetVoLibrary(nullptr);
        ProgramOnSimTest::TearDown();
    }
};

TEST_F(PlatformGroupsProgramTest, NumberButtonOpensThePlatformsListAndMakesTheGroup)
{
    // The exchange and its keys are written before StartProgram because the program reads these
    // settings while it starts.
    SetExchange(dir.path(), 1, 6);
    PzSet().writeString("SC_Param", "Datapath", dir.path() + "/nbrfs/data");
    {
        // The list file lies beside the folder named in Datapath, not inside it. Constructing the
        // QFile opens nothing, so the folder can still be made on the next line, but it must exist
        // before open. The block's end closes the file, so its bytes are on disk before the
        // program reads them.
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
    // The dialog is modal, so click() on the number button returns only after it has closed. The
    // handler must therefore be registered beforehand, and the button's disabled state can only be
    // seen from inside it.
    answers.On("TFrm_GetSeriesID_NBRFS", [&](QWidget* d) {
        auto* grid = Child<QTableWidget>(d, "SG_TestNo");
        rows = grid ? grid->rowCount() : 0;
        disabledMeanwhile = !add1->isEnabled();
        // Rows count from 0, so row 1 is the second line of the file, NB-2. Taking a row other
        // than the first shows that the click decides the group and not a default.
        static_cast<TFrm_PlatformGroup*>(d)->GridClick(1);
        Child<QPushButton>(d, "Btn_ok")->click();
    });
    // The operator was looking at the pre-test values.
    auto* tabs = w->findChild<QTabWidget*>("PC_set");
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentWidget(w->findChild<QWidget*>("SG_Exp_Prev"));
    add1->click();
    EXPECT_EQ(rows, 3);
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(add1->isEnabled()) << "the button comes back";
    EXPECT_EQ(CurSeries.SeriesName, "NB-2");
    // Exactly one row: a group that was not stored gives 0, and one stored twice gives 2.
    QSqlQuery q = RunSql(TypeDb.ExpsList, "select count(*) from SeriesInfo where SeriesName = 'NB-2'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    // The new group's parameters are shown; there are no results yet to show.
    ExpectGroupSheetOnly(w);
}

// JQ: the number program lists the entrustments of the item the workbench shows, which
// it finds in sys_testselecteditem. The stub program here does what the platform's
// does: it copies the selected item into sys_testnum as an entrustment "JQ-" + its Id.
TEST_F(PlatformGroupsProgramTest, JqNumberProgramLearnsTheWorkbenchsItem)
{
    SetExchange(dir.path(), 1, 11);
    const QString jq = dir.path() + "/jq";
    const QString db = jq + "/jq.db";
    QDir().mkpath(jq);
    // The temporary QFile closes at the end of this statement, before RunSql opens the same path.
    QFile(db).open(QIODevice::WriteOnly); // an empty file is an empty database
    for (const char* sql :
         {"create table sys_login (LoginID integer primary key, username text, password text, loginresult integer)",
          "create table sys_testitem (Id integer, ItemName text, TestCount integer, Type integer)",
          "create table sys_testselecteditem (Id integer, ItemName text, TestCount integer, Type integer)",
          "create table sys_testnum (Id integer primary key, synum text, testCount integer, size text, ItemId text, "
          "modelId text, modelName text, zjdate text)",
          "insert into sys_testitem values (7, '钢筋原材试验', 3, 2)",
          "insert into sys_testitem values (12, '普通混凝土抗压', 6, 5)",
          // What the program handed over in an earlier session.
          "insert into sys_testselecteditem values (99, '钢绞线', 1, 1)"})
        RunSql(db, QString::fromUtf8(sql));
    // Drops the test's own connections, so that none is left on the file when the program and the
    // shell scripts open it.
    plat::CloseAllDatabases();
    auto script = [&](const QString& name, const QByteArray& body) {
        QFile f(jq + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script changes to its own folder, so jq.db is found whatever directory it is started
        // from. The timeout lets sqlite3 wait up to 5 seconds for a lock held by the program. The
        // body stands in double quotes for the shell, so it may hold single quotes but no double
        // quotes.
        f.write("#!/bin/sh\ncd \"$(dirname \"$0\")\"\nsqlite3 -cmd '.timeout 5000' jq.db \"" + body + "\"\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    script("login.sh", "update sys_login set loginresult = 1 where password = 'jq-pw'");
    // One entrustment is made for each selected item: item 7 with a TestCount of 3 becomes "JQ-7"
    // with testCount 3. A row left from the earlier session would show up as "JQ-99".
    script("getid.sh", "insert into sys_testnum (synum, testCount, size, ItemId, modelId, modelName, zjdate) "
                       "select 'JQ-' || Id, TestCount, '16', Id, 'M1', ItemName, '2024-03-01 08:00:00' "
                       "from sys_testselecteditem");
    PzSet().writeString("SC_Param", "DataBasePath", db);
    PzSet().writeString("SC_Param", "LogExePath", jq + "/login.sh");
    PzSet().writeString("SC_Param", "GetIDPath", jq + "/getid.sh");

    // Gives the whole table, one "Id|ItemName|TestCount|Type" string a row, so comparing it with a
    // single-entry list also catches a leftover row.
    auto selected = [&] {
        QStringList out;
        QSqlQuery q = RunSql(db, "select Id, ItemName, TestCount, Type from sys_testselecteditem");
        while (q.next())
            out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                               q.value(3).toString()}
                       .join(u'|');
        return out;
    };
    ModalAnswers answers;
    bool loginShown = false;
    answers.On("TFrm_login", [&](QWidget* l) {
        // Only the first call types the login, so a refused one is not entered again and again.
        if (loginShown)
            return;
        loginShown = true;
        Child<QComboBox>(l, "Cb_user")->setEditText("王工");
        Child<QLineEdit>(l, "Et_pwd")->setText("jq-pw");
        Child<QPushButton>(l, "btn_ok")->click();
    });
    answers.Start();
    TFrm_main* w = StartProgram();
    ASSERT_NE(w, nullptr) << (prompt.Last() ? prompt.Last()->text.toStdString() : "");
    ASSERT_EQ(CurUser.UserName, "王工");
    ASSERT_TRUE(ChooseTestType(w, "钢筋原材试验"));
    EXPECT_EQ(selected(), QStringList{"7|钢筋原材试验|3|2"}) << "the earlier item is gone";

    // The number button starts the program, whose entrustment the dialog lists.
    QStringList listed;
    answers.On("TFrm_GetSeriesID_JQ", [&](QWidget* d) {
        auto* grid = Child<QTableWidget>(d, "SG_TestNo");
        // The program writes its rows while the dialog opens: refreshed once they are there.
        const bool written = QTest::qWaitFor(
            [&] {
                QSqlQuery c = RunSql(db, "select count(*) from sys_testnum");
                return c.next() && c.value(0).toInt() > 0;
            },
            20000);
        // If no row arrives within the 20 seconds the refresh is skipped, but OK is still pressed
        // below. The dialog closes, and the comparison of the listed numbers reports the failure
        // instead of the test hanging.
        if (written)
            Child<QPushButton>(d, "Btn_ref")->click();
        for (int r = 0; grid && r < grid->rowCount(); ++r)
            listed << (grid->item(r, 1) ? grid->item(r, 1)->text() : QString());
        Child<QPushButton>(d, "Btn_ok")->click();
    });
    auto* tabs = w->findChild<QTabWidget*>("PC_set");
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentWidget(w->findChild<QWidget*>("SG_Exp_Prev"));
    w->findChild<QPushButton*>("Btn_Exp_add1")->click();
    EXPECT_EQ(listed, QStringList{"JQ-7"});
    EXPECT_EQ(CurSeries.SeriesName, "JQ-7");
    EXPECT_EQ(CurSeries.SampleCount, 3);
    EXPECT_EQ(JqItemId, "7");
    ExpectGroupSheetOnly(w);

    // Another type chosen on the workbench is the platform's item from then on; one it
    // does not know goes with zeros.
    ASSERT_TRUE(ChooseTestType(w, "普通混凝土抗压"));
    EXPECT_EQ(selected(), QStringList{"12|普通混凝土抗压|6|5"});
    // With item 12 gone, choosing the same type again finds no match by name: the name still goes
    // over, with 0 for Id, TestCount and Type.
    RunSql(db, "delete from sys_testitem where Id = 12");
    plat::CloseAllDatabases();
    ASSERT_TRUE(ChooseTestType(w, "普通混凝土抗压"));
    EXPECT_EQ(selected(), QStringList{"0|普通混凝土抗压|0|0"});
    EXPECT_TRUE(prompt.ShownTexts().filter("平台数据库").isEmpty()) << prompt.ShownTexts().join("|").toStdString();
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
        // No row is clicked before OK, so the dialog's initial choice counts, which is the first
        // sample, KR-1.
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
    // The bench calls this with the home directory before the program starts, in time for the
    // platform code and the SBBH value to be read. "YQ-1" comes back in the YQXH column of each
    // row.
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
    // The loop below expects specimen 1 to be selected at its start and the program itself to move
    // on to the next one after each run.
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
        // Kept now because the workbench moves on when the specimen ends, while the curve is
        // looked up by this ID afterwards.
        const QString sampleID = CurSeries.SampleID;
        ASSERT_TRUE(bench.WaitIdle(60000)) << "specimen " << n;
        QTest::qWait(50);
        // The rows stay at "no" until the group is complete, and the last specimen turns all of
        // them: "no", then "no, no", then "yes, yes, yes".
        EXPECT_EQ(flags(), QStringList(n, n < 3 ? "no" : "yes")) << "after specimen " << n;
        // The curve goes out thinned to at most 1,000 points: every k-th stored point.
        QSqlQuery c = RunSql(TypeDb.Series, "select count(*) from DataList where SampleID = ?", {sampleID});
        ASSERT_TRUE(c.next());
        const int stored = c.value(0).toInt();
        // For 2500 stored points k is 2500 / 1000 + 1 = 3, and (2500 + 2) / 3 = 834 points go out.
        // At 1999 points k is 2 and exactly 1000 go out; below 1000 nothing is dropped.
        const int k = stored < 1000 ? 1 : stored / 1000 + 1;
        QSqlQuery p = RunSql(queue, "select PointStr, GH, YQXH from KRTM_Data where XMBH = 'KR-1' and XH = ?",
                             {QString::number(n)});
        ASSERT_TRUE(p.next());
        // Without this an empty curve would pass the next check, with 0 points and 0 semicolons.
        EXPECT_GT(stored, 100);
        // Each point sent ends with a semicolon, the last one too, so the semicolons count the
        // points. The division rounds up because the first point is always taken.
        EXPECT_EQ(p.value(0).toString().count(';'), (stored + k - 1) / k) << stored << " points";
        EXPECT_EQ(p.value(1).toString(), "E42");
        EXPECT_EQ(p.value(2).toString(), "YQ-1");
    }
    EXPECT_FALSE(KrtmSampleList.join("|").contains("KR-1=")) << "the finished sample leaves the list";
    // This test has no fixture whose TearDown would take the library out.
    SetVoLibrary(nullptr);
}

} // namespace
