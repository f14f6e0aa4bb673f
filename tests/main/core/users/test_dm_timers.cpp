/*
 * Drives the data module's timer events by hand: extensometer removal, pause, position watchdog,
 * upload state, pending uploads, title hint and the keep-alive request. A test sets the globals
 * RunState and TimerRun, may start a timer to see its interval or the state it arms, then calls
 * the handler directly instead of waiting. Effects leave through the hooks into one log, so their
 * order can be compared, and message boxes go to the recording prompt. The keep-alive tests send
 * real HTTP to loopback ports from the test's own thread, so events must be pumped while they
 * wait.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include "main/core/app_error.h"
#include "main/core/dm_timers.h"
#include "main/core/neighbour_services.h"
#include "main/core/startup.h"
#include "main/core/ui/shell_fixture.h"
#include "platform/ini.h"

namespace {

// Records every effect of the timers' events in one list, in order.
class DmTimerTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // TimerRun is global and carries state from one timer event to the next, so it is blanked
        // on both sides of a test.
        TimerRun = {};
        QDir(dir.path()).mkpath("shangchuan");
        t.SetTimeScale(1000);
        DmTimerHooks& h = t.Hooks;
        h.QueueRegisterWrite = [this](int reg, float v) { log << QStringLiteral("write %1=%2").arg(reg).arg(v); };
        // The rate encodes the step: 1.5, 3 and 4.5 in the log mean steps 1, 2 and 3. The blanks
        // around the name check that it is trimmed before sending.
        h.StepSetting = [](int step) {
            return std::pair<QString, Single>(QStringLiteral(" 力值(kN/s) "), Single(step * 1.5));
        };
        h.SendRate = [this](const QString& kind, int variant, Single rate) {
            log << QStringLiteral("rate %1 %2 %3").arg(kind).arg(variant).arg(rate);
        };
        h.StopTest = [this] { log << "stop"; RunState = 0; };
        h.ProtectionStop = [this] { log << "protection stop"; RunState = 0; };
        h.StartSampling = [this] { log << "sampling"; };
        h.ColourStepTwo = [this] { log << "colour"; };
        h.PositionMm = [this] { return position; };
        h.ShowServerState = [this](const QString& s) { log << s; };
        h.TickoutType = [this] { return tickoutType; };
        h.Sleep = [this](int ms) { ++steps; EXPECT_EQ(ms, 100); };
        h.TickMs = [this] { return tick; };
    }
    void TearDown() override
    {
        TimerRun = {};
        ShellTest::TearDown();
    }
    plat::IniFile PzSet() { return plat::IniFile(PzSetIniPath()); }

    DataModuleTimers t;
    QStringList log;
    int steps = 0;
    int tickoutType = 1;
    Single position = 0;
    uint64_t tick = 50000;
};

TEST_F(DmTimerTest, ExtensometerRemovalByRemovalRuleAndTestCode)
{
    // Removal rule 2 leads to step 3. Under the other rules, test codes 4 and 7 lead to step 2
    // with a colour change, and for the remaining codes RunState decides: 5 gives step 2, 6 gives
    // step 3, otherwise step 1.
    struct {
        int tickoutType, testCode, runState;
        QStringList tail; // after the removal message
    } cases[] = {
        {2, 1, 4, {"rate 力值(kN/s) 4 4.5"}},      // extension continues from the position
        {1, 4, 4, {"rate 力值(kN/s) 4 3", "colour"}},               // test codes 4 and 7: step 2
        {3, 7, 6, {"rate 力值(kN/s) 4 3", "colour"}},
        {1, 1, 5, {"rate 力值(kN/s) 4 3"}},                          // by RunState: 5 -> step 2
        {1, 1, 6, {"rate 力值(kN/s) 4 4.5"}},                        // 6 -> step 3
        {1, 1, 3, {"rate 力值(kN/s) 4 1.5"}},                        // otherwise step 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tickoutType * 100 + c.testCode * 10 + c.runState);
        log.clear();
        prompt.ClearShown();
        steps = 0;
        tickoutType = c.tickoutType;
        CurExpType.TypeSign1 = c.testCode;
        RunState = c.runState;
        TimerRun.ExtnTriggerLoad = 12500;
        TimerRun.ExtnUseFlag = 1;
        TimerRun.TickTime = 4000;
        ExtnState = 1;
        t.StartTickout();
        t.TM_tickoutTimer();
        EXPECT_FALSE(t.TM_tickout.isActive()) << "one shot";
        // The trigger load goes out divided by 1000, so 12500 is written as 12.5. These three
        // writes come in every case and before the rate; sampling comes last.
        QStringList expected = {"write 62=12.5", "write 28=134", "write 686=0"};
        expected << c.tail << "sampling";
        EXPECT_EQ(log, expected);
        EXPECT_EQ(prompt.ShownTexts(), QStringList{"请先摘除引伸计后再按【确定】键！"});
        EXPECT_EQ(prompt.Last()->caption, "提  示");
        EXPECT_EQ(TimerRun.ExtnUseFlag, 0.0f);
        EXPECT_EQ(ExtnState, 3);
        EXPECT_EQ(steps, 41) << "TickTime 4000 waits 41 steps of 100 ms";
        EXPECT_EQ(TimerRun.SampleClockStart, tick);
    }
}

// A removal that comes after the specimen has ended (the stop, a protection stop, the
// link lost), or a specimen that ends while the removal box is open, drives nothing.
TEST_F(DmTimerTest, ExtensometerRemovalOfAnEndedSpecimenDrivesNothing)
{
    TimerRun.ExtnTriggerLoad = 12500;
    TimerRun.TickTime = 4000;
    RunState = 0;
    t.TM_tickoutTimer();
    EXPECT_TRUE(log.isEmpty()) << log.join('|').toStdString();
    EXPECT_TRUE(prompt.Shown().empty());

    RunState = 4;
    // Ends the specimen while the box is open. The register writes are made all the same, but
    // RunState is checked again afterwards, so neither a rate nor sampling follows.
    prompt.SetWhileOpen([](const PromptRecord&) { RunState = 0; });
    t.TM_tickoutTimer();
    prompt.SetWhileOpen({});
    EXPECT_EQ(log, QStringList({"write 62=12.5", "write 28=134", "write 686=0"}));
}

TEST_F(DmTimerTest, ExtensometerProtectionQuestion)
{
    // State 2 turns the event from a removal notice into a question whether to go on. Answer 6
    // continues and moves the state to 3; the write 686=0, which belongs to the removal, is
    // absent.
    TimerRun.ExtnProtectState = 2;
    TimerRun.ExtnTriggerLoad = 3000;
    TimerRun.TickTime = TickTimeFromText("");
    RunState = 6;
    prompt.AnswerBox(6);
    t.TM_tickoutTimer();
    EXPECT_EQ(log, QStringList({"write 62=3", "write 28=134", "rate 力值(kN/s) 4 4.5", "sampling"}));
    EXPECT_EQ(prompt.Last()->caption, "引伸计保护提示");
    EXPECT_EQ(prompt.Last()->text, "引伸计已达到设定的保护量程，请确认是否继续试验？");
    EXPECT_EQ(TimerRun.ExtnProtectState, 3);
    EXPECT_EQ(steps, 41) << "an empty hold time counts as 4000";

    for (int answer : {7, 2}) {
        log.clear();
        TimerRun.ExtnProtectState = 2;
        RunState = 4;
        prompt.AnswerBox(answer);
        t.TM_tickoutTimer();
        EXPECT_EQ(log, QStringList({"write 62=3", "write 28=134", "stop"}));
        EXPECT_EQ(TimerRun.ExtnProtectState, 0);
        EXPECT_EQ(TimerRun.ExtnUseFlag, 1.0f) << "the extensometer stays on";
    }
}

TEST_F(DmTimerTest, HoldTimeAndPauseResumption)
{
    struct {
        const char* text;
        int ms;
    } holds[] = {{"", 4000}, {"0", 4000}, {"-5", 4000}, {"abc", 4000}, {"2500", 2500}, {" 150 ", 150}};
    for (const auto& h : holds)
        EXPECT_EQ(TickTimeFromText(h.text), h.ms) << h.text;

    TimerRun.TickTime = 2500;
    tick = 40000;
    t.StartPause();
    EXPECT_EQ(TimerRun.HoldStartTick, 40000u) << "the hold starts when its timer does";
    EXPECT_EQ(t.TM_pause.interval(), 2) << "2500 ms at time scale 1000";
    // The hold time comes from the tick clock, not from the interval: (50000 - 40000) / 1000 = 10
    // s, although TickTime is 2500 ms.
    tick = 50000;
    RunState = 1;
    t.TM_pauseTimer();
    EXPECT_FALSE(t.TM_pause.isActive());
    EXPECT_EQ(log, QStringList{"sampling"});
    EXPECT_DOUBLE_EQ(TimerRun.HoldElapsedSec, 10.0);

    // A pause that ends after the specimen was stopped brings nothing back.
    log.clear();
    t.StartPause();
    RunState = 0;
    t.TM_pauseTimer();
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(DmTimerTest, PositionWatchdog)
{
    // Arming notes the position the sensor shows now.
    position = 12.5f;
    t.StartPosiProt();
    EXPECT_EQ(TimerRun.PosiArmed, 12.5f);
    position = 12.5001f; // any change: the sensor is alive
    t.TM_PosiProtTimer();
    EXPECT_FALSE(t.TM_PosiProt.isActive());
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(prompt.Shown().empty());
    EXPECT_EQ(TimerRun.PosiArmed, 0.0f);

    // Armed at 12.5 and still at 12.5 when the event comes: an unchanged value counts as a dead
    // sensor, and with the specimen running it leads to the protection stop.
    position = 12.5f;
    t.StartPosiProt();
    RunState = 4;
    t.TM_PosiProtTimer();
    EXPECT_EQ(log, QStringList{"protection stop"}) << "a dead sensor is no operator's stop";
    EXPECT_EQ(prompt.ShownTexts(), QStringList{"位移数据异常！请检查位移传感器连接是否正常。停止试验中。。。！"});
    EXPECT_EQ(prompt.Last()->caption, "提  示");
}

// The flag is read from the ini file at each event. A missing key and 2 both show as disconnected;
// 1 is shown as connected.
TEST_F(DmTimerTest, UploadServerState)
{
    t.TM_CheckLinkServerTimer();
    PzSet().writeString("SC_Flag", "Link_Flag", "1");
    t.TM_CheckLinkServerTimer();
    PzSet().writeString("SC_Flag", "Link_Flag", "2");
    t.TM_CheckLinkServerTimer();
    EXPECT_EQ(log, QStringList({"服务器断开", "服务器连接", "服务器断开"}));
}

TEST_F(DmTimerTest, MhxcUploadWaitsForTheRunAndSurvivesAFailure)
{
    int uploads = 0;
    bool busyDuring = false;
    // Samples the busy flag from inside the upload, since it is cleared again by the time the
    // handler returns.
    t.Hooks.UploadPendingTests = [&] { ++uploads; busyDuring = TimerRun.MhxcUploadBusy; };
    t.StartUploadXC();
    RunState = 1;
    t.TM_Upload_XCTimer();
    EXPECT_EQ(uploads, 0) << "nothing while a specimen runs";
    RunState = 0;
    t.TM_Upload_XCTimer();
    EXPECT_EQ(uploads, 1);
    EXPECT_TRUE(busyDuring);
    EXPECT_FALSE(TimerRun.MhxcUploadBusy);
    EXPECT_TRUE(t.TM_Upload_XC.isActive());

    // The exception passes through to the caller, so the handler has to clear the busy flag on
    // that path as well and keep the timer for the next try.
    t.Hooks.UploadPendingTests = [] { throw AppError("upload failed"); };
    EXPECT_THROW(t.TM_Upload_XCTimer(), AppError);
    EXPECT_TRUE(t.TM_Upload_XC.isActive()) << "a failure leaves the timer running";
    EXPECT_FALSE(TimerRun.MhxcUploadBusy);
}

TEST_F(DmTimerTest, ShowTitleStopsOnceAHintWasClosed)
{
    bool hint = false;
    // Returns whether a hint was there to close. The timer goes on until this is true once, so a
    // hint that opens late is still caught.
    t.Hooks.CloseTitleMsg = [&] { const bool had = hint; hint = false; return had; };
    t.StartShowTitle();
    t.TM_ShowTitleTimer();
    EXPECT_TRUE(t.TM_ShowTitle.isActive());
    hint = true;
    t.TM_ShowTitleTimer();
    EXPECT_FALSE(t.TM_ShowTitle.isActive());
}

// A one-request HTTP server on loopback that keeps what arrived.
class CaptureServer : public QObject {
public:
    CaptureServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = server.nextPendingConnection();
            ++connections;
            connect(s, &QTcpSocket::readyRead, this, [this, s] {
                // A request may arrive in several pieces, so bytes are gathered and the answer
                // waits until the whole of it is there.
                raw += s->readAll();
                if (Complete())
                    s->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
            });
        });
    }
    // Looks for the blank line that ends the header, then for the announced body length. With the
    // blank line at byte 150 and a length of 61, the request is complete at 150 + 4 + 61 = 215
    // bytes; without a length the body counts as empty.
    bool Complete() const
    {
        const int end = raw.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        const QByteArray head = raw.left(end).toLower();
        const int at = head.indexOf("content-length:");
        const int len = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toInt();
        return raw.size() >= end + 4 + len;
    }
    // Compares names without regard to case and cuts at the first colon, so a value with colons
    // stays whole. The carriage return left by the split goes with trimmed(), and a missing name
    // gives an empty array.
    QByteArray Header(const QByteArray& name) const
    {
        for (const QByteArray& line : raw.left(raw.indexOf("\r\n\r\n")).split('\n')) {
            const int colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
    QByteArray Body() const { return raw.mid(raw.indexOf("\r\n\r\n") + 4); }
    QByteArray RequestLine() const { return raw.left(raw.indexOf("\r\n")); }

    QTcpServer server;
    QByteArray raw;
    int connections = 0;
};

// Client and server live in this thread, so waiting has to process events. Gives up after 5
// seconds and asks once more, so the result is the state at the end.
bool WaitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST_F(DmTimerTest, KeepAliveRequestGoesToTheConfiguredAddress)
{
    CaptureServer srv;
    ASSERT_TRUE(srv.server.isListening());
    const QString url = QStringLiteral("http://127.0.0.1:%1/lab/alive").arg(srv.server.serverPort());
    PzSet().writeString("SC_Param", "VLQKURL", url);
    PzSet().writeString("SC_Param", "SBBM", "ST-0042");

    // Another platform, or the exchange off: nothing is sent even when the timer runs.
    for (auto [upload, server] : {std::pair{1, 5}, std::pair{0, 4}}) {
        // UploadFlag 1 and ULServer 4 must hold together; each pair breaks one of the two.
        UploadFlag = upload;
        ULServer = server;
        t.TM_OnlineTimer();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(srv.connections, 0);

    UploadFlag = 1;
    ULServer = 4;
    t.StartOnline();
    EXPECT_EQ(t.TM_Online.interval(), 60);
    t.TM_OnlineTimer();
    ASSERT_TRUE(WaitFor([&] { return srv.Complete(); })) << srv.raw.toStdString();
    EXPECT_EQ(srv.RequestLine(), "POST /lab/alive HTTP/1.1");
    EXPECT_EQ(srv.Header("Package-Type"), "lab-keep-alive");
    EXPECT_EQ(srv.Header("Station-Code"), "ST-0042");
    EXPECT_EQ(srv.Header("Content-Type"), "application/json");
    EXPECT_EQ(srv.Header("Connection").toLower(), "keep-alive");
    EXPECT_EQ(srv.Header("Accept"), "text/html, */*");
    // The JSON text travels percent-encoded: { becomes %7B, a quote %22, a colon %3A and a comma
    // %2C, so the receiver has to decode before it parses.
    EXPECT_EQ(srv.Body(), "%7B%22J1%22%3A1%2C%22J2%22%3A1%2C%22J3%22%3A1%2C%22J4%22%3A1%7D");
    EXPECT_EQ(QByteArray::fromPercentEncoding(srv.Body()), R"({"J1":1,"J2":1,"J3":1,"J4":1})");

    // No address configured, or one that is no HTTP address: nothing is sent.
    const int before = srv.connections;
    for (const char* address : {"", "file:///etc/passwd", "not a url"}) {
        PzSet().writeString("SC_Param", "VLQKURL", address);
        t.TM_OnlineTimer();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(srv.connections, before);
}

TEST_F(DmTimerTest, KeepAliveFailuresAreSilent)
{
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close(); // nobody listens there any more
    PzSet().writeString("SC_Param", "VLQKURL", QStringLiteral("http://127.0.0.1:%1/").arg(port));
    UploadFlag = 1;
    ULServer = 4;
    t.TM_OnlineTimer();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_TRUE(prompt.Shown().empty());
}

// A line is one name=value pair: its = stays, while & inside the value is escaped and so can't
// start a second parameter. Text is encoded as UTF-8, which turns 名 into three escaped bytes, and
// a blank becomes +.
TEST(FormEncoding, LinesAreEncodedAsFormParameters)
{
    struct {
        const char* line;
        const char* wire;
    } cases[] = {
        {"abc-._*XYZ09", "abc-._*XYZ09"},
        {"a b", "a+b"},
        {"k=v&w", "k=v%26w"},
        {"名", "%E5%90%8D"},
        {"{\"J1\":1}", "%7B%22J1%22%3A1%7D"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormEncodeLine(QString::fromUtf8(c.line)), QByteArray(c.wire)) << c.line;
}

} // namespace
