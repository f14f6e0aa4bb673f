// The link end to end against the controller simulator, over TCP and over a
// pseudo-terminal: online with the read-back and the post-connect checks, offline
// after 51 silent ticks, back online with a fresh read-back, the serial rate
// alternation with its write-back, and the diagnostic command xovlink.
//
// The tick is 10 ms here ([LinkSet] ms), so the 51 ticks of silence take about half
// a second instead of five; what is checked is counted in ticks and frames, not time.
#include "link_test_support.h"
#include "sim_process.h"

#include <QElapsedTimer>
#include <QProcess>

#include "main/link/calib.h"
#include "main/link/link_settings.h"
#include "main/link/protocol.h"
#include "main/link/regmap.h"

using namespace linktest;

namespace {


// What the link reported, in order.
struct Recorder {
    QStringList labels;
    QList<qint64> labelTimes;
    QList<int> reads;        // start registers of the read replies applied
    int postConnects = 0;
    int sendsSinceGood = 0;  // frames sent since the last good read reply
    QList<int> sendsBeforeOffline;
    QList<int> baudsWritten;
    QElapsedTimer clock;

    void Attach(ControllerLink& link)
    {
        clock.start();
        QObject::connect(&link, &ControllerLink::LinkLabelChanged, [this](const QString& text, bool online) {
            labels << text;
            labelTimes << clock.elapsed();
            if (!online)
                sendsBeforeOffline << sendsSinceGood;
        });
        QObject::connect(&link, &ControllerLink::ReadReplyApplied, [this](int start, int) {
            reads << start;
            sendsSinceGood = 0;
        });
        QObject::connect(&link, &ControllerLink::FrameSent, [this] { ++sendsSinceGood; });
        QObject::connect(&link, &ControllerLink::PostConnectStarted, [this] { ++postConnects; });
        QObject::connect(&link, &ControllerLink::BaudRateWrittenBack, [this](int b) { baudsWritten << b; });
    }
};

QList<int> ReadBackStarts()
{
    QList<int> starts;
    for (const QString& f : CalibReadBackFrames())
        starts << FrameStartRegister(f);
    return starts;
}

class SimLink : public LinkHome {
protected:
    void SetUp() override
    {
        LinkHome::SetUp();
        if (!CopyStarterSettings(QStringLiteral(XOV_HOME_DIR), dir.path()))
            GTEST_SKIP() << "the starter installation is not built";
    }

    // Start-up as the data module does it: settings, software points, read-back queued.
    void StartUp(const std::map<QString, QString>& linkSet)
    {
        WriteLinkSet(linkSet);
        UpDateLinkParam();
        ReadLocBiaoDing(LinkSettingsFile());
        ReadCtrlBiaoDing();
        link = std::make_unique<ControllerLink>(std::make_unique<FakeHidBackend>());
        link->setTimings({100, 50, 50});
        rec.Attach(*link);
    }

    // Waits for the first (or next) post-connect start and checks the read-back before
    // it: each read of the points and settings read twice in a row (confirmed), the
    // status reads among them once.
    void ExpectReadBackAndChecks(int postConnects)
    {
        ASSERT_TRUE(WaitFor([&] { return rec.postConnects >= postConnects; }))
            << "labels: " << rec.labels.join(QLatin1Char(' ')).toStdString();
        QList<int> expected;
        for (int start : ReadBackStarts()) {
            expected << start;
            if (start != Reg::StatusFirst)
                expected << start;
        }
        const int last686 = int(rec.reads.lastIndexOf(686));
        ASSERT_GE(last686, expected.size() - 1);
        EXPECT_EQ(rec.reads.mid(last686 - expected.size() + 1, expected.size()), expected);
        EXPECT_TRUE(CompareCalibration()) << "the simulator's points differ from the installation's";
        EXPECT_EQ(LinkRuntime.CalibWait, 0);
        EXPECT_TRUE(PostConnectDone);
    }

    void TearDown() override
    {
        if (link)
            link->CloseAll();
        link.reset();
        sim.Stop();
        LinkHome::TearDown();
    }

    SimProcess sim;
    std::unique_ptr<ControllerLink> link;
    Recorder rec;
};

TEST_F(SimLink, TcpOnlineOfflineAndBackWithAFreshReadBack)
{
    ASSERT_TRUE(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--home"), dir.path(),
                           QStringLiteral("--specimen"), QStringLiteral("none")}))
        << sim.errorText().toStdString();
    StartUp({{QStringLiteral("LinkType"), QStringLiteral("2")},
             {QStringLiteral("EQIP"), QStringLiteral("127.0.0.1")},
             {QStringLiteral("EQPort"), QString::number(sim.TcpPort())},
             {QStringLiteral("ms"), QStringLiteral("10")}});
    ASSERT_TRUE(link->OpenLink());
    ExpectReadBackAndChecks(1);
    ASSERT_FALSE(rec.labels.isEmpty());
    EXPECT_EQ(rec.labels.first(), ControllerLink::OnlineText);
    std::printf("online after %lld ms, post-connect checks after %d replies\n",
                static_cast<long long>(rec.labelTimes.first()), int(rec.reads.size()));

    // The controller falls silent: the frame is repeated every 6th tick and the link
    // goes offline on the 52nd tick, 9 frames after the last reply.
    ASSERT_TRUE(sim.Command(QStringLiteral("silence 600000")).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(WaitFor([&] { return link->LinkLabel() == ControllerLink::OfflineText; }));
    EXPECT_EQ(rec.sendsBeforeOffline.value(0), 9);
    EXPECT_TRUE(link->TM_socket().isActive());
    // The reconnect comes while it is still silent; then it answers again.
    ASSERT_TRUE(WaitFor([&] { return !link->TM_socket().isActive(); }));
    ASSERT_TRUE(sim.Command(QStringLiteral("clear")).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(WaitFor([&] { return link->IsOnline(); }));
    ExpectReadBackAndChecks(2);

    // A dropped connection: offline, reconnect, online and read back once more.
    ASSERT_TRUE(sim.Command(QStringLiteral("drop now")).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(WaitFor([&] { return link->LinkLabel() == ControllerLink::OfflineText; }));
    ASSERT_TRUE(WaitFor([&] { return link->IsOnline(); }));
    ExpectReadBackAndChecks(3);
    EXPECT_EQ(rec.labels, (QStringList{ControllerLink::OnlineText, ControllerLink::OfflineText, ControllerLink::OnlineText,
                                       ControllerLink::OfflineText, ControllerLink::OnlineText}));
}

TEST_F(SimLink, SerialOverAPseudoTerminalAlternatesTheRateAndWritesItBack)
{
    const QString tty = dir.path() + QStringLiteral("/xovsim-tty");
    ASSERT_TRUE(sim.Start({QStringLiteral("--pty"), tty, QStringLiteral("--home"), dir.path(), QStringLiteral("--specimen"),
                           QStringLiteral("none")}))
        << sim.errorText().toStdString();
    StartUp({{QStringLiteral("LinkType"), QStringLiteral("1")},
             {QStringLiteral("ComPort"), tty},
             {QStringLiteral("BaudRate"), QStringLiteral("9600")},
             {QStringLiteral("ms"), QStringLiteral("10")}});
    ASSERT_TRUE(link->OpenLink());
    EXPECT_EQ(link->serial().baudRate(), 9600);
    ExpectReadBackAndChecks(1);
    LinkStatus.IsChangeBaud = true; // the main window is up

    // Silent: offline after 51 ticks, the port reopens at the other rate; the
    // controller answers there and that rate is written back.
    // The poll and its reply hold the line 83 ms at 9600 baud, 42 ms at 19200, and a
    // repeat waits 100 ms more for a late reply: with the 10 ms tick the unanswered
    // poll is repeated every 19th tick at 9600 (3 sends before offline), every 15th at
    // 19200 (4 sends).
    int round = 1;
    for (auto [rate, sends] : {std::pair{19200, 3}, std::pair{9600, 4}}) {
        ++round;
        ASSERT_TRUE(sim.Command(QStringLiteral("silence 600000")).startsWith(QLatin1String("ok")));
        ASSERT_TRUE(WaitFor([&] { return link->LinkLabel() == ControllerLink::OfflineText; }));
        EXPECT_EQ(rec.sendsBeforeOffline.last(), sends);
        EXPECT_EQ(link->serial().baudRate(), rate);
        EXPECT_EQ(LinkSet(QStringLiteral("BaudRate")), QString::number(AlternateBaudRate(rate)));
        ASSERT_TRUE(sim.Command(QStringLiteral("clear")).startsWith(QLatin1String("ok")));
        ASSERT_TRUE(WaitFor([&] { return link->IsOnline(); }));
        ExpectReadBackAndChecks(round);
        EXPECT_EQ(link->serial().baudRate(), rate);
        EXPECT_EQ(LinkSet(QStringLiteral("BaudRate")), QString::number(rate));
        EXPECT_EQ(LinkStatus.preBaud, rate);
    }
    EXPECT_EQ(rec.baudsWritten, (QList<int>{19200, 9600}));
}

TEST_F(SimLink, XovlinkShowsTheLinkOfAnInstallation)
{
    ASSERT_TRUE(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--home"), dir.path()}))
        << sim.errorText().toStdString();
    WriteLinkSet({{QStringLiteral("LinkType"), QStringLiteral("2")},
                  {QStringLiteral("EQIP"), QStringLiteral("127.0.0.1")},
                  {QStringLiteral("EQPort"), QString::number(sim.TcpPort())},
                  {QStringLiteral("ms"), QStringLiteral("20")}});
    QProcess tool;
    tool.start(QStringLiteral(XOVLINK_PATH), {QStringLiteral("--home"), dir.path(), QStringLiteral("--seconds"),
                                              QStringLiteral("3"), QStringLiteral("--status-ms"), QStringLiteral("500")});
    ASSERT_TRUE(tool.waitForFinished(20000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    EXPECT_EQ(tool.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("联机状态")));
    EXPECT_TRUE(out.contains(QStringLiteral("读回 寄存器 72-99 (14 个值)")));
    EXPECT_TRUE(out.contains(QStringLiteral("读回 寄存器 686 = ")));
    EXPECT_TRUE(out.contains(QStringLiteral("联机后检查开始")));
    EXPECT_TRUE(out.contains(QStringLiteral("标定点: 软件与控制器一致")));
    EXPECT_TRUE(out.contains(QStringLiteral("状态 荷载 ")));
    EXPECT_LT(out.indexOf(QStringLiteral("读回 寄存器 686")), out.indexOf(QStringLiteral("联机后检查开始")));
}

} // namespace
