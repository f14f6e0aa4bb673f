// The USB link against an in-process HID device: report layout and sequence bytes,
// the double send of a queue head, replies spread over reports, status reports,
// removal and arrival, and the time-out.
#include "link_test_support.h"

#include "main/link/calib.h"
#include "main/link/protocol.h"
#include "main/link/regimage.h"

using namespace linktest;

namespace {

const QByteArray UsbPoll = Hex("01 03 00 0A 00 1C 64 01");

class HidLink : public LinkHome {
protected:
    void SetUp() override
    {
        LinkHome::SetUp();
        auto b = std::make_unique<FakeHidBackend>();
        backend = b.get();
        backend->devices = {ControllerInfo()};
        link = std::make_unique<ControllerLink>(std::move(b));
        LinkStatus.LinkType = 3;
        LinkStatus.Vid = 1125;
        LinkStatus.Pid = 22352;
        LinkStatus.ms = QStringLiteral("100");
    }

    void TearDown() override
    {
        link.reset();
        LinkHome::TearDown();
    }

    // Binds the controller and opens the link with `queue` in place of the read-back.
    void Open(const QStringList& queue)
    {
        link->HidCtlDeviceChange();
        ASSERT_TRUE(link->OpenHidLink());
        ASSERT_TRUE(link->Tm_com1().isActive());
        link->Tm_com1().stop(); // the test ticks by hand
        CommandQueue = queue;
        device = backend->last;
        ASSERT_NE(device, nullptr);
    }

    // The frame and sequence byte of the last report written.
    QByteArray LastFrame() const
    {
        const QByteArray r = device->written.last();
        return r.mid(3, quint8(r[2]));
    }
    int LastSeq() const { return quint8(device->written.last()[1]); }

    FakeHidBackend* backend = nullptr;
    FakeHidDevice* device = nullptr;
    std::unique_ptr<ControllerLink> link;
};

TEST(HidReport, WriteFrameInA65ByteReport)
{
    const QByteArray frame = Hex("01 10 00 1C 00 02 04 42 D6 00 00 07 76");
    const QByteArray r = BuildHidReport(frame, 1, 65);
    ASSERT_EQ(r.size(), 65);
    EXPECT_EQ(r.left(3), Hex("00 01 0D"));
    EXPECT_EQ(r.mid(3, 13), frame);
    EXPECT_EQ(r.mid(16), QByteArray(49, '\0'));
    // Frame bytes that do not fit are left out.
    EXPECT_EQ(BuildHidReport(QByteArray(70, '\x05'), 2, 65).size(), 65);
}

TEST(HidReport, DeviceNameForTheLog)
{
    HidDeviceInfo i = ControllerInfo();
    EXPECT_EQ(DeviceName(i), QStringLiteral("XOV Controller"));
    i.product.clear();
    EXPECT_EQ(DeviceName(i), QStringLiteral("Device VID=0465 PID=5750"));
    i.serial = QStringLiteral("A1");
    EXPECT_EQ(DeviceName(i), QStringLiteral("Device VID=0465 PID=5750 (Serial=A1). VID:1125 and PID:22352"));
}

TEST_F(HidLink, OpeningEmptiesTheQueueAndQueuesTheReadBack)
{
    CommandQueue = QStringList{QStringLiteral("0103")};
    link->HidCtlDeviceChange();
    ASSERT_TRUE(link->OpenHidLink());
    EXPECT_EQ(CommandQueue, CalibReadBackFrames());
    EXPECT_EQ(LinkStatus.iRWFlag, 1);
    EXPECT_EQ(link->Tm_com1().interval(), 100);
    link->Tm_com1().stop();
}

TEST_F(HidLink, SequenceBytesAlternate)
{
    Open({});
    for (int i = 0; i < 3; ++i) {
        link->Tm_com1Timer();
        device->DeliverModbus(StatusReply(1, 14));
    }
    ASSERT_EQ(device->written.size(), 3);
    EXPECT_EQ(quint8(device->written[0][1]), 1);
    EXPECT_EQ(quint8(device->written[1][1]), 2);
    EXPECT_EQ(quint8(device->written[2][1]), 1);
    for (const QByteArray& r : device->written)
        EXPECT_EQ(r.mid(3, 8), UsbPoll);
}

TEST_F(HidLink, HeadFirstSentWithSequenceOneGoesTwiceAndLeavesAfterTheSecondReply)
{
    // A control rate: a command word that moves the machine would wait for a status
    // read of its own (the poll taking the first report).
    const QString write = BuildWriteFloatFrame(52, 1.5f);
    Open({write});
    // A new link reads the status before anything queued (the controller is at rest).
    link->Tm_com1Timer();
    EXPECT_EQ(LastFrame(), UsbPoll);
    EXPECT_EQ(LastSeq(), 1);
    device->DeliverModbus(StatusReply(1, 14));
    EXPECT_EQ(CommandQueue, QStringList{write});
    // The head then goes with 2 and leaves with its one reply.
    link->Tm_com1Timer();
    EXPECT_EQ(LastSeq(), 2);
    device->DeliverModbus(WriteEcho(52));
    EXPECT_TRUE(CommandQueue.isEmpty());

    CommandQueue = QStringList{write};
    link->Tm_com1Timer();
    EXPECT_EQ(LastSeq(), 1);
    EXPECT_EQ(LastFrame(), WriteRequest(52, 1.5f));
    EXPECT_TRUE(LinkRuntime.HidQueueHeadOut);
    device->DeliverModbus(WriteEcho(52));
    EXPECT_EQ(CommandQueue, QStringList{write}); // still queued: it went out with 1

    link->Tm_com1Timer();
    EXPECT_EQ(LastSeq(), 2);
    EXPECT_EQ(LastFrame(), WriteRequest(52, 1.5f));
    device->DeliverModbus(WriteEcho(52));
    EXPECT_TRUE(CommandQueue.isEmpty());
    EXPECT_FALSE(LinkRuntime.HidQueueHeadOut);

    link->Tm_com1Timer();
    EXPECT_EQ(LastFrame(), UsbPoll);
    EXPECT_EQ(device->written.size(), 5);
}

TEST_F(HidLink, HeadSentWithSequenceTwoLeavesAfterOneReply)
{
    const QString write = BuildWriteFloatFrame(32, 0);
    Open({});
    link->Tm_com1Timer(); // the poll goes out with 1
    device->DeliverModbus(StatusReply(1, 14));
    CommandQueue = QStringList{write};
    link->Tm_com1Timer();
    EXPECT_EQ(LastSeq(), 2);
    device->DeliverModbus(WriteEcho(32));
    EXPECT_TRUE(CommandQueue.isEmpty());
    EXPECT_EQ(device->written.size(), 2);
}

TEST_F(HidLink, ReplySpreadOverTwoReportsIsAppliedOnce)
{
    Open({});
    RegImage.fill(-1);
    link->Tm_com1Timer();
    const QByteArray r = StatusReply(1, 14);
    device->DeliverModbus(r.left(30));
    EXPECT_EQ(link->goodReplies(), 0u);
    EXPECT_FLOAT_EQ(RegValue(10), -1);
    device->DeliverModbus(r.mid(30));
    EXPECT_EQ(link->goodReplies(), 1u);
    EXPECT_FLOAT_EQ(RegValue(10), 1);
    EXPECT_FLOAT_EQ(RegValue(36), 14);
    EXPECT_FLOAT_EQ(RegValue(38), -1); // USB polls stop at register 37
    EXPECT_EQ(link->LinkLabel(), ControllerLink::OnlineText);
    EXPECT_TRUE(NewDataFlag);
}

TEST_F(HidLink, ForeignBytesAndRefusedRepliesAreSkippedAndCounted)
{
    Open({});
    link->Tm_com1Timer();
    QByteArray bad = StatusReply(1, 14);
    bad[20] = char(bad[20] ^ 1);
    device->DeliverModbus(Hex("07 55") + bad.left(40));
    device->DeliverModbus(bad.mid(40) + StatusReply(2, 14).left(10));
    EXPECT_EQ(link->goodReplies(), 0u);
    device->DeliverModbus(StatusReply(2, 14).mid(10));
    EXPECT_EQ(link->goodReplies(), 1u);
    EXPECT_FLOAT_EQ(RegValue(10), 2);
    EXPECT_EQ(LogCount(QStringLiteral("---CRC Error > ")), 1);
    EXPECT_GE(LogCount(QStringLiteral("has_r_count:")), 3);
}

TEST_F(HidLink, ReportCountByteLargerThanTheReportIsCut)
{
    Open({});
    link->Tm_com1Timer();
    QByteArray r = StatusReply(1, 14);
    QByteArray report;
    report.append('\x12').append(char(200)).append(r);
    device->Deliver(report); // 58 bytes, claims 200
    EXPECT_EQ(link->goodReplies(), 1u);
}

TEST_F(HidLink, StatusReportsKeepTheLinkAliveAndMark99)
{
    Open({});
    link->Tm_com1Timer();
    device->DeliverModbus(StatusReply(1, 14));
    ASSERT_TRUE(link->IsOnline());
    for (int i = 0; i < 10; ++i)
        link->Tm_com1Timer();
    ASSERT_GT(LinkRuntime.NoReplyTicks, 0);
    device->Deliver(Hex("11 00"));
    EXPECT_EQ(LinkRuntime.NoReplyTicks, 0);
    for (int i = 0; i < 50; ++i)
        device->Deliver(Hex("02 99"));
    EXPECT_TRUE(link->IsOnline());
    device->Deliver(Hex("02 99"));
    EXPECT_EQ(link->LinkLabel(), ControllerLink::OfflineText);
    EXPECT_EQ(Hid99Count, 51);
}

TEST_F(HidLink, SilentDeviceRepeatsEveryFifteenTicksAndIsEnumeratedAgain)
{
    Open({});
    const int opensBefore = backend->opens;
    int sent = 0; // counted by the link: the time-out releases the device written to
    QObject::connect(link.get(), &ControllerLink::FrameSent, [&] { ++sent; });
    int ticks = 0;
    while (link->LinkLabel() != ControllerLink::OfflineText && ticks < 200) {
        link->Tm_com1Timer();
        ++ticks;
    }
    EXPECT_EQ(ticks, 52);
    EXPECT_EQ(sent, 4); // at 0, 15, 30 and 45 ticks
    EXPECT_EQ(backend->opens, opensBefore + 1);
    EXPECT_TRUE(LinkRuntime.ReplyDone);
    EXPECT_EQ(LinkRuntime.NoReplyTicks, 0);
}

TEST_F(HidLink, RemovalStopsServingAndArrivalBindsAgain)
{
    Open({});
    link->Tm_com1Timer();
    device->DeliverModbus(StatusReply(1, 14));
    ASSERT_TRUE(link->IsOnline());
    backend->Unplug(ControllerInfo().path);
    EXPECT_EQ(link->LinkLabel(), ControllerLink::OfflineText);
    EXPECT_FALSE(link->hid().isOpen());
    const int ticksBefore = LinkRuntime.NoReplyTicks;
    link->Tm_com1Timer();
    EXPECT_EQ(LinkRuntime.NoReplyTicks, ticksBefore); // nothing served without a device
    EXPECT_EQ(LogCount(QStringLiteral("USB已经拔出。")), 1);

    backend->Plug(ControllerInfo());
    EXPECT_EQ(LogCount(QStringLiteral("USB已经连接。")), 1);
    ASSERT_TRUE(link->hid().isOpen());
    EXPECT_TRUE(link->Tm_com1().isActive());
    link->Tm_com1().stop();
    device = backend->last;
    link->Tm_com1Timer();
    ASSERT_EQ(device->written.size(), 1);
    device->DeliverModbus(StatusReply(1, 14));
    EXPECT_TRUE(link->IsOnline());
}

TEST_F(HidLink, OnlyTheConfiguredIdsAreBound)
{
    HidDeviceInfo other = ControllerInfo(QStringLiteral("/dev/hidraw2"));
    other.vendorId = 1155;
    other.product = QStringLiteral("Keyboard");
    backend->devices = {other, ControllerInfo()};
    link->HidCtlDeviceChange();
    ASSERT_TRUE(link->hid().isOpen());
    EXPECT_EQ(link->hid().current()->info().path, ControllerInfo().path);
    EXPECT_EQ(LogCount(QStringLiteral("设备：Keyboard")), 1);
    EXPECT_EQ(LogCount(QStringLiteral("1155_22352")), 1);

    backend->devices = {other};
    link->HidCtlDeviceChange();
    EXPECT_FALSE(link->hid().isOpen());
    EXPECT_FALSE(link->OpenHidLink());
}

TEST_F(HidLink, DeviceWithoutAccessIsBoundButSilent)
{
    backend->noAccess = {ControllerInfo().path};
    Open({});
    link->Tm_com1Timer();
    EXPECT_TRUE(device->written.isEmpty());
    int ticks = 1;
    while (link->LinkLabel() != ControllerLink::OfflineText && ticks < 200) {
        link->Tm_com1Timer();
        ++ticks;
    }
    EXPECT_EQ(ticks, 52);
}

TEST_F(HidLink, FailedWriteIsLoggedAndKeepsTheSequenceByte)
{
    Open({});
    device->failWrites = true;
    link->Tm_com1Timer();
    EXPECT_EQ(LinkStatus.iRWFlag, 1);
    EXPECT_EQ(LogCount(QStringLiteral(">>>>>发送：WRITE ERROR: broken pipe (20)_towrite65")), 1);
}

// Over USB the guard writes its reports to the controller's device node itself: the
// link opens the node for it while the controller is bound and gives it back when the
// controller goes. A node that cannot be opened leaves the guard without it.
TEST_F(HidLink, TheGuardHoldsTheControllersDeviceNodeWhileItIsBound)
{
    const QString node = QStringLiteral("/dev/shm/xovguard-hid-%1").arg(QCoreApplication::applicationPid());
    QFile f(node);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    backend->devices = {ControllerInfo(node)};
    link->SetGuardProgram(QStringLiteral(XOV_HOME_DIR "/xovguard"));
    Open({});
    // It holds once it has answered.
    EXPECT_TRUE(WaitFor([&] {
        link->Tm_com1Timer();
        return link->GuardHolds();
    }));
    backend->Unplug(node);
    EXPECT_FALSE(link->GuardHolds());
    QFile::remove(node);

    backend->Plug(ControllerInfo(QStringLiteral("/dev/nonexistent-hidraw")));
    link->HidCtlDeviceChange();
    link->Tm_com1Timer();
    EXPECT_FALSE(link->GuardHolds());
    EXPECT_GT(LogCount(QStringLiteral("链路守护程序无法打开USB设备")), 0);
}

} // namespace
