// The MHXC platform through the real program against xovsim: the station logs in
// through the platform's library (the tests' scripted stand-in beside the program),
// three steel bars of one group end with their rows in the queue, and the program's
// upload loop sends every row to the library and empties the queue.
#include <QDir>
#include <QFile>
#include <QMap>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include "e2e/e2e_support.h"
#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/dm_timers.h"
#include "main/core/login.h"
#include "main/core/scripted_prompt.h"
#include "main/core/ui/shell_fixture.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/platforms/lookups.h"
#include "main/platforms/mhxc_library.h"
#include "main/platforms/upload_tables.h"
#include "platform/codec.h"
#include "platform/ini.h"

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The requests the library was sent, decoded from its code page.
QStringList Requests(const QString& home)
{
    QStringList out;
    const QByteArray log = ReadAll(home + "/AppUpLoad.log");
    const QByteArray tag = "UploadTestSource|";
    for (qsizetype at = log.indexOf(tag); at >= 0; at = log.indexOf(tag, at + 1)) {
        const qsizetype nl = log.indexOf('\n', at);
        const int len = log.mid(at + tag.size(), nl - at - tag.size()).toInt();
        out << plat::DecodeGbk(log.mid(nl + 1, len));
        at = nl + len;
    }
    return out;
}

int QueuedRows()
{
    QSqlQuery q = RunSql(UploadQueueDbPath(), "select count(*) from Normal");
    return q.next() ? q.value(0).toInt() : -1;
}

TEST(MhxcE2e, ThreeBarsAreQueuedSentAndDeleted)
{
    SteelBench bench;
    bench.beforeProgram = [](const QString& home) {
        SetExchange(home, 1, 2);
        QFile::copy(QString::fromUtf8(FAKE_APPUPLOAD), home + "/AppUpLoad.so");
        plat::IniFile pz(home + "/shangchuan/pz_set.ini");
        // The login's reachability test asks this machine, never a host outside.
        pz.writeString("SC_Flag", "PingHost_XC", "127.0.0.1");
        QFile script(home + "/AppUpLoad.script");
        script.open(QIODevice::WriteOnly);
        script.write(plat::EncodeGbk("userlogin=1\ngetGroupSample=1\ngetGroupSample.reply="
                                     R"({"success":true,"data":[{"GSNo":"MX-1","ItemName":"钢筋原材试验","GSAmount":3}]})"
                                     "\n"));
    };
    if (!PingHost("127.0.0.1", 2000))
        // Without echo requests the program takes the station for one without a
        // network; this machine's own host is reachable all the same.
        SetMhxcHostCheck([](const QString& host, int) { return host == "127.0.0.1"; });
    QString error;
    ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error)) << error.toStdString();
    TFrm_main* w = bench.App().MainWindow();

    // Logged in by the platform, without the login window: its operator with the
    // platform login role, the upload timer running.
    EXPECT_EQ(MhxcLoginState, 1);
    EXPECT_EQ(CurUser.UserName, "操作员");
    EXPECT_EQ(CurUser.Power, 1);
    EXPECT_EQ(bench.login->Attempts(), 0);
    DataModuleTimers* timers = bench.App().Timers();
    ASSERT_TRUE(timers->TM_Upload_XC.isActive());
    timers->SetTimeScale(SteelBench::kScale);
    timers->StartUploadXC();
    // Watched, not replaced: the program's loop runs as bound.
    int whileRunning = 0;
    int passes = 0;
    // Each specimen's queued picture, as the row was seen before a pass sent it: on a
    // loaded machine the pass may send a row before the test looks at the queue.
    QMap<QString, QString> pictureOf;
    auto notePictures = [&pictureOf] {
        if (!QFile::exists(UploadQueueDbPath()))
            return;
        QSqlQuery q = RunSql(UploadQueueDbPath(), "select CurOrder, TestPoint from Normal");
        while (q.next())
            pictureOf.insert(q.value(0).toString(), q.value(1).toString());
    };
    auto loop = timers->Hooks.UploadPendingTests;
    timers->Hooks.UploadPendingTests = [&, loop] {
        ++passes;
        whileRunning += RunState != 0;
        notePictures();
        loop();
    };

    // The platform's group as its group dialog takes it.
    ASSERT_TRUE(bench.NewRebarGroup("MX-1", 3, error)) << error.toStdString();
    ASSERT_TRUE(MhxcLib()->getGroupSample(20315, "Instar,Do", &MhxcGroupListJson));
    // Quicker bars than the type's standard rates: the upload is what is tested here.
    Workbench().steps[0].rate = "10";
    Workbench().steps[2].rate = "100";
    MhxcChosenGroupNo = CurSeries.SeriesName;

    auto* start = Child<QPushButton>(w, "Btn_start1");
    ASSERT_NE(start, nullptr);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        Workbench().SelectNode(n);
        bench.SetSpecimen();
        bench.prompt.ClearShown();
        start->click();
        ASSERT_EQ(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
        ASSERT_TRUE(bench.WaitIdle(60000));
        notePictures();
        ASSERT_TRUE(bench.WaitMachineAtRest(10000)) << bench.sim.Command("status").toStdString();
        ASSERT_TRUE(bench.sim.Command("specimen steel").startsWith("ok"));
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return QueuedRows() == 0; }, 20000)) << QueuedRows() << " rows left";

    const QStringList sent = Requests(bench.Home());
    ASSERT_EQ(sent.size(), 3);
    const QString log = QString::fromUtf8(ReadAll(bench.Home() + "/AppUpLoad.log"));
    for (int n = 1; n <= 3; ++n) {
        const QString& r = sent[n - 1];
        SCOPED_TRACE(r.toStdString());
        EXPECT_TRUE(r.startsWith("AppID=20315\r\nItemName=钢筋原材试验\r\nGSNo=MX-1\r\nTestIdx=" + QString::number(n)
                                 + "\r\nClicked=0\r\nFinished=" + (n == 3 ? "1" : "0") + "\r\ntestDate="));
        EXPECT_TRUE(r.contains("\r\nData= {\"FeL\": \""));
        EXPECT_TRUE(r.endsWith("\"}\r\n"));
        EXPECT_TRUE(log.contains(QString("testStart|MX-1|20315|%1\n").arg(n)));
    }
    const QStringList pictures = pictureOf.values();
    EXPECT_EQ(pictureOf.keys(), (QStringList{"1", "2", "3"}));
    for (const QString& p : pictures) {
        EXPECT_TRUE(sent.join("").contains("FileName=" + p + "\r\n")) << p.toStdString();
        EXPECT_FALSE(p.isEmpty());
        EXPECT_FALSE(QFile::exists(p)) << "a sent row's picture goes with it";
    }
    EXPECT_EQ(plat::IniFile(PzSetIniPath()).readString("SC_Flag", "Link_Flag"), "1");
    EXPECT_GT(passes, 0);
    EXPECT_EQ(whileRunning, 0) << "the queue is left alone while a bar runs";
    SetMhxcHostCheck({});
}

// The platform login's other outcomes at start-up: without the platform's library the
// program says so and ends; without a network the ordinary login window follows and
// nothing is uploaded.
TEST(MhxcE2e, NoLibraryEndsTheProgramNoNetworkAsksForALogin)
{
    ShellApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MakeInstallation(dir.path());
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--tcp", "127.0.0.1:0", "--home", dir.path()})) << sim.errorText().toStdString();
    PointLinkAt(dir.path(), sim.TcpPort());
    SetExchange(dir.path(), 1, 2);
    qputenv("KALMORA_HOME", dir.path().toUtf8());
    ScriptedPrompt prompt;
    PromptScope scope(&prompt);
    MemoryKeyring keyring;
    bool network = true;
    SetMhxcHostCheck([&](const QString&, int) { return network; });
    {
        KalmoraApp app(TestAppOptions(dir.path(), &keyring));
        EXPECT_FALSE(app.Start());
        ASSERT_NE(prompt.Last(), nullptr);
        EXPECT_TRUE(prompt.Last()->text.contains("AppUpLoad.so")) << prompt.Last()->text.toStdString();
    }
    network = false;
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(FAKE_APPUPLOAD), dir.path() + "/AppUpLoad.so"));
    {
        ScriptedLogin login("tester", "111111");
        KalmoraApp app(TestAppOptions(dir.path(), &keyring));
        ASSERT_TRUE(app.Start());
        EXPECT_EQ(login.Attempts(), 1);
        EXPECT_EQ(CurUser.UserName, "tester");
        EXPECT_EQ(MhxcLoginState, 2);
        EXPECT_EQ(MhxcLib(), nullptr);
        EXPECT_FALSE(app.Timers()->TM_Upload_XC.isActive());
    }
    SetMhxcHostCheck({});
    sim.Stop();
    qunsetenv("KALMORA_HOME");
}

} // namespace
