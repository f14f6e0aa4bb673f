// The link end to end against the controller simulator, over TCP and over a
// pseudo-terminal: online with the read-back and the post-connect checks, offline
// after 51 silent ticks, back online with a fresh read-back, the serial rate
// alternation with its write-back, and the diagnostic command xovlink.
//
// The tick is 10 ms here ([LinkSet] ms), so the 51 ticks of silence take about half
// a second instead of five; what is checked is counted in ticks and frames, and on the
// clock only where the link itself times by the clock (a repeat's answer window).
#include "link_test_support.h"
#include "sim_process.h"

#include <QElapsedTimer>
#include <QProcess>

#include "main/link/calib.h"
#include "main/link/link_scheduler.h"
#include "main/link/link_settings.h"
#include "main/link/protocol.h"
#include "main/link/regmap.h"

using namespace linktest;

namespace {


// A frame sent: when (on the recorder's clock, in microseconds) and on which of the
// link's ticks since the last good reply.
struct Send {
    qint64 us;
    int tick;
};

// What the link reported, in order.
struct Recorder {
    QStringList labels;
    QList<qint64> labelTimes;
    QList<int> reads;        // start registers of the read replies applied
    int postConnects = 0;
    QList<Send> sinceGood;   // frames sent since the last good read reply
    QList<int> sendsBeforeOffline;
    QList<QList<Send>> unansweredBeforeOffline;
    QList<int> ticksAtOffline; // the link's ticks without a reply when it went offline
    QList<int> baudsWritten;
    QElapsedTimer clock;

    void Attach(ControllerLink& link)
    {
        clock.start();
        QObject::connect(&link, &ControllerLink::LinkLabelChanged, [this](const QString& text, bool online) {
            labels << text;
            labelTimes << clock.elapsed();
            if (!online) {
                sendsBeforeOffline << int(sinceGood.size());
                unansweredBeforeOffline << sinceGood;
                ticksAtOffline << LinkRuntime.NoReplyTicks;
            }
        });
        QObject::connect(&link, &ControllerLink::ReadReplyApplied, [this](int start, int) {
            reads << start;
            sinceGood.clear();
        });
        // The ticks without a reply are counted as a tick ends, so a frame sent in a
        // tick is sent on the tick of that count.
        QObject::connect(&link, &ControllerLink::FrameSent,
                         [this] { sinceGood << Send{clock.nsecsElapsed() / 1000, LinkRuntime.NoReplyTicks}; });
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
    // The poll (8 bytes) and its reply (65) take 76 ms of the line at 9600 baud, 38 ms
    // at 19200; with the silence of 3.5 characters after each, the controller's 20 ms
    // turnaround and 80 ms for a late reply, an unanswered poll goes again no sooner
    // than 184 ms after it went out at 9600, 142 ms at 19200 (its answer window): the
    // first repeat once that has passed, or at the 19th (15th) tick if that comes
    // first, the next ones every 19th (15th) tick. The silence is counted in ticks, the
    // first repeat by the clock: a starved computer whose ticks come late repeats it on
    // an earlier tick, so at least 3 (4) sends go out before the 51st silent tick.
    struct Round {
        int rate;     // of the line while the controller is silent
        int windowMs; // the poll's answer window there
        int every;    // ticks between later repeats
        int sends;    // at least, before offline
    };
    int round = 1;
    for (const Round r : {Round{9600, 184, 19, 3}, Round{19200, 142, 15, 4}}) {
        ++round;
        const int rate = AlternateBaudRate(r.rate);
        SCOPED_TRACE(testing::Message() << "silent at " << r.rate << " baud");
        ASSERT_TRUE(sim.Command(QStringLiteral("silence 600000")).startsWith(QLatin1String("ok")));
        ASSERT_TRUE(WaitFor([&] { return link->LinkLabel() == ControllerLink::OfflineText; }));
        EXPECT_EQ(rec.ticksAtOffline.last(), LinkScheduler::OfflineAfterTicks + 1);
        const QList<Send> sends = rec.unansweredBeforeOffline.last();
        EXPECT_GE(sends.size(), r.sends);
        for (qsizetype i = 1; i < sends.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "repeat " << i);
            EXPECT_GE(sends[i].us - sends[i - 1].us, r.windowMs * 1000) << "a repeat crossing a late reply";
            const int ticks = sends[i].tick - sends[i - 1].tick;
            if (i == 1) {
                EXPECT_GE(ticks, 1);
                EXPECT_LE(ticks, r.every);
            } else {
                EXPECT_EQ(ticks, r.every);
            }
        }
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
