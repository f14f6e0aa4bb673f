// The laboratory exchange through Kalmora's real wiring: the settings loaded at
// start-up, the platform side of the main window with its uploader and timers, the
// upload settings dialog from the menu, the viewers behind the server panel, and the
// remote-control results of a steel bar pulled by xovsim.
#include <QAction>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTcpServer>
#include <QTest>

#include "e2e/e2e_support.h"
#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/dm_timers.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/lookups.h"
#include "main/platforms/platform_programs.h"
#include "main/platforms/upload_settings.h"
#include "main/platforms/upload_tables.h"
#include "main/run/remote_record.h"
#include "platform/codec.h"
#include "platform/ini.h"
#include "platform/system.h"
#include "support/mariadb_server.h"

namespace {

QSet<QString> Keys(const plat::IniFile& ini)
{
    QSet<QString> out;
    for (const QString& s : ini.readSections())
        for (const QString& k : ini.readSection(s))
            out << (s + u'/' + k).toLower();
    return out;
}

class PlatformProgramTest : public ProgramOnSimTest {
protected:
    void SetUp() override
    {
        ProgramOnSimTest::SetUp();
        // The build's uploader stand-in, as an installation carries it.
        ASSERT_TRUE(QFile::copy(XOV_HOME_DIR "/shangchuan/Upload.exe", dir.path() + "/shangchuan/Upload.exe"));
    }
    void TearDown() override
    {
        ProgramOnSimTest::TearDown();
        plat::EndProgramsAt(dir.path() + "/shangchuan/Upload.exe");
    }
    int Uploaders() const { return plat::CountProgramsAt(dir.path() + "/shangchuan/Upload.exe"); }
};

TEST_F(PlatformProgramTest, ThePlatformSideRunsWhileTheProgramRuns)
{
    SetExchange(dir.path(), 1, 37);
    PzSet().writeString("SC_Param", "ClientID", " LAB-3 ");
    PzSet().writeString("LinkSet", "Vid", "12x");
    for (const char* group : {"G-1", "G-2"})
        RunSql(dir.path() + "/shangchuan/sctemp.mdb", "insert into Normal (TestNo, CurOrder, SampleCount) values (?, '1', '3')",
               {QString::fromLatin1(group)});
    ScriptedLogin login("service", "101010");
    app = std::make_unique<KalmoraApp>(TestAppOptions(dir.path(), &keyring));
    ASSERT_TRUE(app->Start());
    TFrm_main* w = app->MainWindow();

    // The settings, read at the data module's creation.
    EXPECT_EQ(UploadFlag, 1);
    EXPECT_EQ(ULServer, 37);
    EXPECT_EQ(UploadSet.ClientID, "LAB-3");
    // The platform side: panels, uploader, run flag, link-state timer.
    EXPECT_TRUE(w->Pnl_type->isVisible());
    EXPECT_EQ(w->Pnl_type->text(), "37_上传开启");
    EXPECT_TRUE(w->Pnl_server->isVisible());
    EXPECT_EQ(PzSet().readString("SC_Flag", "End_Flag"), "1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Uploaders() == 1; }, 10000));
    EXPECT_EQ(PzSet().readString("SC_Flag", "Link_Flag"), "1") << "the queue answered";
    DataModuleTimers* t = app->Timers();
    EXPECT_TRUE(t->TM_CheckLinkServer.isActive());
    EXPECT_FALSE(t->TM_Online.isActive());
    t->TM_CheckLinkServerTimer();
    EXPECT_EQ(w->Pnl_server->text(), "服务器连接");
    EXPECT_TRUE(w->MenuItem("N_upload")->isVisible());

    // The settings dialog from the menu writes its keys and sets the platform up again.
    const QSet<QString> before = Keys(PzSet());
    ModalAnswers answers;
    answers.Start();
    bool dialog = false;
    answers.On("TFrm_ULParam", [&](QWidget* d) {
        dialog = true;
        Child<QLineEdit>(d, "Et_sbbh")->setText("DEV-5");
        Child<QLineEdit>(d, "Et_key")->setText("k-Secret-9");
        Child<QPushButton>(d, "Btn_ok")->click();
    });
    w->MenuItem("N_upload")->trigger();
    ASSERT_TRUE(dialog);
    const QSet<QString> dialogKeys = {
        "SC_Param/clientID", "SC_Param/clientname", "SC_Param/SBBH", "SC_Param/SBMC", "SC_Param/CCBH",
        "SC_Param/SBLC", "SC_Param/SBBM", "SC_Param/LogExePath", "SC_Param/UpExePath", "SC_Param/GetIDPath",
        "SC_Param/DataBasePath", "SC_Param/Datapath", "SC_Param/chartPath", "SC_Param/VLQP_use_SMSB",
        "SC_Param/TY_UploadFlag", "SC_Param/VLQKURL", "SC_Param/VLQKkey", "SC_Flag/DataPoint", "SC_Flag/AppID_XC"};
    QSet<QString> expected;
    for (const QString& k : dialogKeys)
        expected << k.toLower();
    EXPECT_EQ(Keys(PzSet()) - before, expected - before);
    EXPECT_EQ(PzSet().readString("SC_Param", "SBBH"), "DEV-5");
    EXPECT_EQ(UploadSet.SBBH, "DEV-5");
    EXPECT_EQ(Uploaders(), 1) << "OK sets the platform up again without a second uploader";

    // The server panel: the link, then the status viewer; its queue viewer deletes
    // nothing for text typed into an ID cell.
    prompt.AnswerBox(6);
    bool status = false, queue = false;
    answers.On("TFrm_RunInfo", [&](QWidget* d) {
        status = true;
        Child<QPushButton>(d, "BitBtn1")->click();
        static_cast<QDialog*>(d)->accept();
    });
    answers.On("TFrm_sctemp", [&](QWidget* d) {
        auto* grid = Child<QTableWidget>(d, "SG_List");
        queue = grid->rowCount() == 2;
        grid->item(0, 0)->setText("1 or 1=1");
        grid->setCurrentCell(0, 0);
        Child<QPushButton>(d, "Btn_clear")->click();
        static_cast<QDialog*>(d)->accept();
    });
    QTest::mouseClick(w->Pnl_server, Qt::LeftButton);
    EXPECT_TRUE(status);
    EXPECT_TRUE(queue);
    EXPECT_TRUE(prompt.ShownTexts().filter("删除操作未能正常进行。").size() == 1);
    QSqlQuery rows = RunSql(dir.path() + "/shangchuan/sctemp.mdb", "select count(*) from Normal");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toInt(), 2);
    for (const QString& shown : prompt.ShownTexts())
        EXPECT_FALSE(shown.contains("k-Secret-9"));

    // The end: the run flag down, and the uploader goes with it.
    app->Shutdown();
    EXPECT_EQ(PzSet().readString("SC_Flag", "End_Flag"), "0");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Uploaders() == 0; }, 10000));
}

// A platform server that does not answer: the panel says so, the number buttons wait
// for a link, the start goes on, and no editor or question stops it.
TEST_F(PlatformProgramTest, AnUnreachablePlatformServerLeavesTheStartGoingOn)
{
    SetExchange(dir.path(), 1, 8);
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    QFile udl(dir.path() + "/shangchuan/LinkDB.udl");
    ASSERT_TRUE(udl.open(QIODevice::WriteOnly));
    udl.write(QStringLiteral("[oledb]\nProvider=MSDASQL.1;Password=Lmpv-pw-4;User ID=lab;Extended Properties=\"DRIVER={%1};"
                             "SERVER=127.0.0.1;PORT=%2;DATABASE=lab\"\n")
                  .arg(MariaDbOdbcDriver())
                  .arg(port)
                  .toUtf8());
    udl.close();
    prompt.SetUnscriptedHandler([](const QString& what) { ADD_FAILURE() << "asked: " << what.toStdString(); });
    ScriptedLogin login("admin", "999999");
    app = std::make_unique<KalmoraApp>(TestAppOptions(dir.path(), &keyring));
    ASSERT_TRUE(app->Start());
    TFrm_main* w = app->MainWindow();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Pnl_server->text(), "服务器断开");
    EXPECT_FALSE(w->findChild<QPushButton*>("Btn_Exp_add")->isEnabled());
    EXPECT_FALSE(w->findChild<QPushButton*>("Btn_Exp_add1")->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->LinkLabelText() == QStringLiteral("联机状态"); }, 10000));
    EXPECT_FALSE(PzSet().readString("RunInfo", "ErrorMessage").isEmpty());
    QFile pz(dir.path() + "/shangchuan/pz_set.ini");
    ASSERT_TRUE(pz.open(QIODevice::ReadOnly));
    EXPECT_FALSE(pz.readAll().contains("Lmpv-pw-4"));
}

// After a start the platform panel says the upload switch as the program holds it:
// platform 16 has it on whatever pz_set.ini says, platform 3 follows the file, and
// with the switch off nothing is uploaded, so the panel does not say "开启".
TEST_F(PlatformProgramTest, ThePlatformPanelSaysTheUploadSwitchAsItStands)
{
    const struct {
        int code;
        const char* panel;
        int switchOn;
    } cases[] = {{16, "16_上传开启", 1}, {3, "3_上传关闭", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        SetExchange(dir.path(), 0, c.code);
        ScriptedLogin login("admin", "999999");
        TFrm_main* w = StartProgram();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(UploadFlag, c.switchOn);
        EXPECT_TRUE(w->Pnl_type->isVisible());
        EXPECT_EQ(w->Pnl_type->text(), QString::fromUtf8(c.panel));
        app.reset();
    }
}

// A steel bar in remote-control mode: at its end the dispatcher writes the stored
// forces and the strengths over the record's cross-section into the record.
TEST(PlatformRemoteE2e, TheDispatcherWritesTheStoredResultsIntoTheRecord)
{
    SteelBench bench;
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::RemoteControl, error)) << error.toStdString();
    TFrm_main* w = bench.app->MainWindow();
    ASSERT_NE(w->RemoteRecord(), nullptr);
    ASSERT_TRUE(bench.NewRebarGroup("R-1", 1, error)) << error.toStdString();
    RemoteRecord rec(ActiveRemoteRecord);
    rec.SetFloat(remote::Area, 201.06f); // a 16 mm bar's cross-section
    rec.SetFloat(remote::Fm, -1);         // left by an earlier specimen
    QTest::qWait(300);                    // the display tick takes the area
    ASSERT_TRUE(bench.StartSpecimen(error)) << error.toStdString();
    const QString id = CurSeries.SampleID;
    ASSERT_TRUE(bench.WaitIdle(90000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rec.ResultBytes().size() > 0; }, 5000)) << "no result text";

    auto stored = [&](const char* name) {
        QSqlQuery q = RunSql(TypeDb.Series, "select ParamValue from sampleParam where sampleID = ? and ParamName = ? "
                                            "order by rowid",
                             {id, QString::fromUtf8(name)});
        return q.next() ? q.value(0).toString().trimmed() : QStringLiteral("0");
    };
    const QString fm = stored("最大力"), feh = stored("上屈服力"), fel = stored("下屈服力");
    ASSERT_GT(fm.toDouble(), 10);
    ASSERT_GT(fel.toDouble(), 10);
    EXPECT_FLOAT_EQ(rec.Float(remote::Fm), fm.toFloat());
    EXPECT_FLOAT_EQ(rec.Float(remote::FeH), feh.toFloat());
    EXPECT_FLOAT_EQ(rec.Float(remote::FeL), fel.toFloat());
    EXPECT_FLOAT_EQ(rec.Float(remote::ReL), fel.toFloat() * 1000 / 201.06f);
    EXPECT_FLOAT_EQ(rec.Float(remote::ReH), feh.toFloat() * 1000 / 201.06f);
    const QJsonObject o = QJsonDocument::fromJson(plat::DecodeGbk(rec.ResultBytes()).toUtf8()).object();
    EXPECT_EQ(o.value("Fm").toString(), fm);
    EXPECT_EQ(o.value("FeL").toString(), fel);
    EXPECT_EQ(o.value("results").toString(), "成功");
    // The strengths rounded by the rebar type's rules, as the end of the specimen
    // stored them over the same cross-section.
    EXPECT_EQ(o.value("ReL").toString(), stored("下屈服强度"));
    EXPECT_EQ(o.value("Rm").toString(), stored("抗拉强度"));
    EXPECT_FALSE(o.value("ReH").toString().isEmpty());
    auto* line = w->findChild<QLabel*>("LB_DLL");
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isHidden());
    EXPECT_TRUE(line->text().startsWith("上屈服力：")) << line->text().toStdString();
    EXPECT_TRUE(line->text().endsWith("_最大力：" + QString::asprintf("%.2f", double(fm.toFloat()))))
        << line->text().toStdString();
    bench.Stop();
}

} // namespace
