// The platform side of the main window for every platform code and role, with the
// installation's own queue database and uploader stand-in.
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "main/core/dm_timers.h"
#include "main/core/state.h"
#include "main/platforms/platform_programs.h"
#include "main/platforms/platform_home.h"
#include "main/platforms/platform_state.h"
#include "platform/system.h"

namespace {

// Drives InitialUploadState through the settings file, as the program does, and checks the
// returned view, the End_Flag it leaves and the real uploader process. Run sets up one platform
// code and role per call. Since real processes are started, TearDown has to bring them to an end
// before the next test counts them.
class PlatformStateTest : public PlatformHome {
protected:
    void SetUp() override
    {
        PlatformHome::SetUp();
        ASSERT_TRUE(QFileInfo(UploaderPath()).isExecutable()) << "the installation brings its uploader";
    }
    void TearDown() override
    {
        // The stand-in ends once the program's run flag is down; these are this test's.
        PzSet().writeString("SC_Flag", "End_Flag", "0");
        QTest::qWaitFor([] { return plat::CountProgramsAt(UploaderPath()) == 0; }, 5000);
        plat::EndProgramsAt(UploaderPath());
        PlatformHome::TearDown();
    }
    // Writes code and upload switch, loads them, then asks for the view; the load must come after
    // the writes. End_Flag is deleted first, so a value found afterwards was written by this call
    // and not by an earlier one.
    PlatformView Run(int code, int upload, int power)
    {
        PzSet().deleteKey("SC_Flag", "End_Flag");
        PzSet().writeInteger("SC_Flag", "ULServer", code);
        PzSet().writeInteger("SC_Param", "upload", upload);
        LoadUploadSettings();
        return InitialUploadState(power, false);
    }
};

constexpr Shown K = Shown::Keep, H = Shown::Hide, S = Shown::Show;
// "R": by role, shown from role level 2.
enum Role { Never, ByRole, Always };

TEST_F(PlatformStateTest, EveryCodeForATesterAndAnAdministrator)
{
    // The upload switch does not decide the text alone: with 0, code 4 reads 上传关闭, while 8, 9, 16,
    // 26 and 30 still read 上传开启. Nor do link timer and End_Flag always go together: code 2 has the
    // timer without the flag, code 5 the flag without the timer.
    const struct {
        int code, upload;
        Shown panels;          // Pnl_type and Pnl_server
        const char* typeText;  // "" keeps it
        const char* serverText;
        Shown bar;
        // The menus entry is not read for codes 0 and 7, which have their own branches in the
        // loop.
        Role simEnd, menus;    // Btn_mnjs1; N_BD and N_upload
        bool linkTimer, online;
        const char* endFlag;   // "" not written
    } cases[] = {
        {0, 0, H, "", "", H, Never, Never, false, false, ""},
        {1, 1, S, "1_上传开启", "", H, ByRole, ByRole, true, false, "1"},
        {2, 1, S, "2_上传开启", "", H, ByRole, ByRole, true, false, ""},
        {3, 1, S, "3_上传开启", "", H, ByRole, ByRole, true, false, "1"},
        {4, 0, S, "4_上传关闭", "", H, Never, ByRole, true, true, "1"},
        {5, 1, S, "5_上传开启", "服务器断开", S, Never, ByRole, false, false, "1"},
        {6, 1, S, "6_上传开启", "数据库断开", H, ByRole, ByRole, false, false, ""},
        {7, 0, S, "数据库断开", "注册失败", H, Never, Never, false, false, ""},
        {8, 0, S, "8_上传开启", "", H, Never, ByRole, false, false, ""},
        {9, 0, S, "9_上传开启", "数据库连接", S, ByRole, ByRole, true, false, "1"},
        {10, 1, H, "10_上传开启", "", H, ByRole, ByRole, false, false, ""},
        {11, 1, S, "11_上传开启", "", H, Never, ByRole, false, false, ""},
        {15, 1, S, "15_上传开启", "", H, Never, ByRole, false, false, ""},
        {16, 0, S, "16_上传开启", "", H, ByRole, ByRole, false, false, ""},
        {26, 0, S, "26_上传开启", "", H, Never, ByRole, true, false, "1"},
        {28, 1, S, "28_上传开启", "", H, Never, ByRole, true, false, "1"},
        {30, 0, S, "30_上传开启", "", H, ByRole, ByRole, false, false, ""},
        {32, 1, S, "32_上传开启", "", H, Never, ByRole, false, false, ""},
        {36, 1, H, "36_上传开启", "", H, ByRole, ByRole, false, false, ""},
        {37, 1, S, "37_上传开启", "", H, ByRole, ByRole, true, false, "1"},
    };
    for (const auto& c : cases) {
        // One role on each side of the limit at level 2.
        for (int power : {1, 9}) {
            SCOPED_TRACE(testing::Message() << "code " << c.code << ", role " << power);
            const PlatformView v = Run(c.code, c.upload, power);
            const Shown role = power >= 2 ? S : H;
            // Turns a table entry into the expected state for this role: ByRole gives Hide for
            // role 1 and Show for role 9.
            auto expect = [&](Role r) { return r == Never ? H : r == ByRole ? role : S; };
            EXPECT_EQ(v.typePanel, c.panels);
            EXPECT_EQ(v.serverPanel, c.panels);
            // For code 0 the empty text means that the label is left as it was, so there is
            // nothing to compare.
            if (c.code != 0)
                EXPECT_EQ(v.typeText, QString::fromUtf8(c.typeText));
            EXPECT_EQ(v.serverText, QString::fromUtf8(c.serverText));
            EXPECT_EQ(v.uploadBar, c.bar);
            EXPECT_EQ(v.simEnd, expect(c.simEnd));
            if (c.code == 0) {
                // No platform: the tester loses the service menus, the others keep theirs.
                EXPECT_EQ(v.menuBD, role);
                // Keep is not Show: the menu stays as the window had it, whereas N_BD above is
                // shown explicitly.
                EXPECT_EQ(v.menuUpload, power >= 2 ? K : H);
                EXPECT_EQ(v.menuLoadData, power >= 2 ? K : H);
            } else if (c.code == 7) {
                // Without its database, platform 7 leaves N_BD alone for both roles and only sets
                // the upload menu by role.
                EXPECT_EQ(v.menuBD, K);
                EXPECT_EQ(v.menuUpload, role) << "the upload settings are not the tester's";
            } else {
                EXPECT_EQ(v.menuBD, expect(c.menus));
                EXPECT_EQ(v.menuUpload, expect(c.menus));
            }
            EXPECT_EQ(v.checkLinkTimer, c.linkTimer);
            EXPECT_EQ(v.onlineTimer, c.online);
            // An empty entry also matches the missing key, since Run deleted it before the call.
            EXPECT_EQ(PzSet().readString("SC_Flag", "End_Flag"), QString::fromUtf8(c.endFlag));
            // The loop makes forty calls in one installation and ends no program between them, so
            // a start that did not look for a running uploader would show up here.
            EXPECT_LE(plat::CountProgramsAt(UploaderPath()), 1) << "never a second uploader";
        }
    }
    // Platform 5: the number button by role; 9: only the number download on the bar.
    EXPECT_EQ(Run(5, 1, 1).add1, H);
    EXPECT_EQ(Run(5, 1, 9).add1, S);
    const PlatformView torvi = Run(5, 1, 1);
    EXPECT_TRUE(torvi.barLogin && torvi.barSelType && torvi.barGetSID);
    EXPECT_FALSE(torvi.barVoGetID) << "the sample download belongs to KRTM";
    const PlatformView krtm = Run(9, 0, 1);
    // False for the whole expression means that all three are off.
    EXPECT_FALSE(krtm.barLogin || krtm.barSelType || krtm.barGetSID);
    EXPECT_TRUE(krtm.barVoGetID);
    EXPECT_EQ(krtm.viewUpload, S);
    EXPECT_EQ(Run(6, 1, 1).add1Caption, "获取试验编号");
    EXPECT_EQ(Run(7, 0, 9).numberButtons, 0) << "no collector database: no new group";
}

TEST_F(PlatformStateTest, AnUploaderThatDoesNotStartIsShownAndNothingFollows)
{
    // The switch is on and the role is high in every call below, so the missing program is the
    // only thing that can stop the start.
    QFile::remove(UploaderPath());
    for (int code : {1, 3, 4, 9, 26}) {
        const PlatformView v = Run(code, 1, 9);
        EXPECT_EQ(v.typeText, QString::number(code) + "_上传开启失败") << code;
        EXPECT_FALSE(v.checkLinkTimer) << code;
        // Run deleted the flag, so empty means that the failed start did not raise it.
        EXPECT_EQ(PzSet().readString("SC_Flag", "End_Flag"), "") << code;
    }
    EXPECT_TRUE(prompt_.ShownTexts().filter("LinkDB").isEmpty()) << "no link is tried";
}

TEST_F(PlatformStateTest, TheUploaderRunsOnceWhateverTheCalls)
{
    PzSet().writeString("SC_Flag", "End_Flag", "1");
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(StartUploader(), 32);
    ASSERT_TRUE(QTest::qWaitFor([] { return plat::CountProgramsAt(UploaderPath()) == 1; }, 10000));
    // A second process would need a moment to appear; counting at once could miss it.
    QTest::qWait(300);
    EXPECT_EQ(plat::CountProgramsAt(UploaderPath()), 1);
    // The stand-in sends nothing: it says so and leaves the queue alone.
    QFile log(Path("shangchuan/Upload.log"));
    // The file can exist before its text is written, so the wait is for content too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.exists() && log.size() > 0; }, 5000));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("不可用"));
    // The run flag down: it ends by itself.
    PzSet().writeString("SC_Flag", "End_Flag", "0");
    EXPECT_TRUE(QTest::qWaitFor([] { return plat::CountProgramsAt(UploaderPath()) == 0; }, 10000));
}

// Platform 4's keep-alive: a POST to [SC_Param] VLQKURL with the station's code.
TEST_F(PlatformStateTest, KeepAliveOfPlatformFourReachesTheServer)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QByteArray request;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = server.nextPendingConnection();
        // The socket is captured by value because the local pointer is gone by the time data
        // arrives. TCP may deliver the request in pieces, so they are collected until it is
        // complete.
        QObject::connect(s, &QTcpSocket::readyRead, [&, s] {
            request += s->readAll();
            // The blank line ends the headers, and "%7D" is the percent-encoded closing brace of
            // the JSON body. The answer declares an empty body so that the client need not wait
            // for more.
            if (request.contains("\r\n\r\n") && request.endsWith("%7D"))
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        });
    });
    // The port is picked by the system, so the address can be set only once the server listens,
    // and it must be stored before Run loads the settings.
    PzSet().writeString("SC_Param", "VLQKURL", QStringLiteral("http://127.0.0.1:%1/alive").arg(server.serverPort()));
    PzSet().writeString("SC_Param", "SBBM", "ST-9");
    const PlatformView v = Run(4, 1, 9);
    // The view only says that the timer is wanted; the test starts it itself below.
    ASSERT_TRUE(v.onlineTimer);
    DataModuleTimers timers;
    timers.SetTimeScale(600); // a minute in 100 ms
    timers.StartOnline();
    // The wait runs the event loop, which the timer, the client and this server all depend on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return request.contains("\r\n\r\n") && request.endsWith("%7D"); }, 10000))
        << request.toStdString();
    EXPECT_TRUE(request.startsWith("POST /alive HTTP/1.1\r\n")) << request.toStdString();
    EXPECT_TRUE(request.contains("Package-Type: lab-keep-alive\r\n"));
    EXPECT_TRUE(request.contains("Station-Code: ST-9\r\n"));
    EXPECT_TRUE(request.contains("Content-Type: application/json\r\n"));
    EXPECT_TRUE(request.endsWith(KeepAliveBody()));
}

} // namespace
