// The link with its guard (the real xovguard): the guard's copy of the connection is
// given back whenever the link closes or reconnects, so the controller sees the
// connection close; and a controller found driving when a link comes up gets the
// stop first unless the program itself drives it.
#include "link_test_support.h"
#include "sim_process.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <csignal>

#include "main/link/calib.h"
#include "main/link/linkruntime.h"
#include "main/link/link_settings.h"
#include "main/link/protocol.h"
#include "main/link/regmap.h"

using namespace linktest;

namespace {

const QString kGuard = QStringLiteral(XOV_HOME_DIR "/xovguard");

QString Drive(const QString& status)
{
    return status.section(QStringLiteral(" drive="), 1).section(' ', 0, 0);
}

class GuardedLink : public LinkHome {
protected:
    void TearDown() override
    {
        link.reset();
        sim.Stop();
        LinkHome::TearDown();
    }

    void UseTcp(quint16 port)
    {
        WriteLinkSet({{QStringLiteral("LinkType"), QStringLiteral("2")},
                      {QStringLiteral("EQIP"), QStringLiteral("127.0.0.1")},
                      {QStringLiteral("EQPort"), QString::number(port)},
                      {QStringLiteral("ms"), QStringLiteral("10")}});
        UpDateLinkParam();
    }

    // A new link as the program makes one at its start: its state fresh, the read-back
    // queued first.
    void NewLink()
    {
        link.reset();
        ResetLinkState();
        CommandQueue.clear();
        ReadCtrlBiaoDing();
        link = std::make_unique<ControllerLink>(std::make_unique<FakeHidBackend>());
        link->setTimings({100, 50, 50});
        link->SetGuardProgram(kGuard);
        sent.clear();
        QObject::connect(link.get(), &ControllerLink::FrameSent, [this](const QString& f) { sent << CompactFrameText(f); });
    }

    SimProcess sim;
    std::unique_ptr<ControllerLink> link;
    QStringList sent;
};

bool Closed(QTcpSocket* s)
{
    return s->state() == QAbstractSocket::UnconnectedState || !s->isValid();
}

TEST_F(GuardedLink, TheGuardLetsGoWhenTheLinkReconnectsOrCloses)
{
    QTcpServer controller;
    ASSERT_TRUE(controller.listen(QHostAddress::LocalHost, 0));
    UseTcp(controller.serverPort());
    NewLink();
    ASSERT_TRUE(link->OpenLink());
    ASSERT_TRUE(WaitFor([&] { return controller.hasPendingConnections(); }));
    QTcpSocket* first = controller.nextPendingConnection();
    ASSERT_TRUE(WaitFor([&] { return link->GuardHolds(); })) << "the guard was not armed";
    const qint64 guard = link->GuardPid();
    ASSERT_GT(guard, 0);

    link->InitialLanLink(); // the reconnect after a silent controller
    EXPECT_TRUE(WaitFor([&] { return Closed(first); }, 3000)) << "the old connection stays open for the controller";
    ASSERT_TRUE(WaitFor([&] { return controller.hasPendingConnections(); }));
    QTcpSocket* second = controller.nextPendingConnection();
    ASSERT_TRUE(WaitFor([&] { return link->GuardHolds(); }));
    EXPECT_EQ(link->GuardPid(), guard) << "one guard serves the link";

    link->CloseAll();
    EXPECT_TRUE(WaitFor([&] { return Closed(second); }, 3000)) << "the closed link stays open for the controller";
    EXPECT_FALSE(link->GuardHolds());
    // Nothing was written while the link lived but the link's own frames: no stop.
    const QByteArray stop = WriteRequest(Reg::Command, 121);
    EXPECT_FALSE(first->readAll().contains(stop));
    EXPECT_FALSE(second->readAll().contains(stop));
    link.reset(); // goodbye
    EXPECT_TRUE(WaitFor([&] { return ::kill(pid_t(guard), 0) != 0; }, 3000)) << "the guard outlives its link";
}

// A controller left driving (a link that closed without a stop) is found by the first
// status read of the next link; the stop of that motion goes before the read-back,
// unless the program itself is what drives.
TEST_F(GuardedLink, AControllerFoundDrivingAtLinkUpGetsTheStopFirst)
{
    if (!CopyStarterSettings(QStringLiteral(XOV_HOME_DIR), dir.path()))
        GTEST_SKIP() << "the starter installation is not built";
    ASSERT_TRUE(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--home"), dir.path(),
                           QStringLiteral("--specimen"), QStringLiteral("none")}))
        << sim.errorText().toStdString();
    UseTcp(sim.TcpPort());
    const QString poll = CompactFrameText(ControllerTransport::Policy{}.statusPoll);
    const QString stop = HexText(WriteRequest(Reg::Command, 221));

    for (bool programDrives : {true, false}) {
        SCOPED_TRACE(programDrives);
        // The piston set rising in displacement control, and the link closed under it.
        NewLink();
        ASSERT_TRUE(link->OpenLink());
        ASSERT_TRUE(WaitFor([&] { return link->IsOnline(); }));
        CommandQueue << BuildWriteFloatFrame(Reg::PosiRateSet, 0.05f) << BuildWriteFloatFrame(Reg::Command, 201);
        ASSERT_TRUE(WaitFor([&] { return Drive(sim.Command(QStringLiteral("status"))) == QLatin1String("displacement"); }));
        link.reset();

        NewLink();
        link->SetProgramDrivesCheck([programDrives] { return programDrives; });
        ASSERT_TRUE(link->OpenLink());
        ASSERT_TRUE(WaitFor([&] { return sent.size() >= 6; }));
        ASSERT_FALSE(sent.isEmpty());
        EXPECT_EQ(sent.first(), poll) << "the first frame of a new link reads the status";
        if (programDrives) {
            EXPECT_FALSE(sent.contains(stop));
            EXPECT_EQ(Drive(sim.Command(QStringLiteral("status"))), QStringLiteral("displacement"));
        } else {
            EXPECT_EQ(sent.value(1), stop) << sent.join(' ').toStdString();
            EXPECT_EQ(Drive(sim.Command(QStringLiteral("status"))), QStringLiteral("idle"));
        }
    }
}

} // namespace
