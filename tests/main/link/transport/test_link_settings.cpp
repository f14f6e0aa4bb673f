// [LinkSet] of setup.ini, the serial port names, and the opening of the serial port
// with the rate alternation.
#include "link_test_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QElapsedTimer>

#include "main/link/link_settings.h"
#include "main/link/regimage.h"

using namespace linktest;

namespace {

// Checks the values UpDateLinkParam falls back to, one by one, since the test itself writes
// nothing to the section first.
TEST_F(LinkHome, MissingLinkSetGivesTheDefaults)
{
    UpDateLinkParam();
    EXPECT_EQ(LinkStatus.LinkType, 0);
    EXPECT_EQ(LinkStatus.ComIdx, QStringLiteral("串口 1"));
    EXPECT_EQ(LinkStatus.ms, QStringLiteral("100"));
    EXPECT_EQ(LinkStatus.BaudRate, 9600);
    // preBaud starts equal to BaudRate, and WriteBackBaudRate writes only when the two differ, so
    // a fresh load leaves nothing to write back.
    EXPECT_EQ(LinkStatus.preBaud, 9600);
    EXPECT_EQ(LinkStatus.EQIP, QStringLiteral("192.168.4.100"));
    EXPECT_EQ(LinkStatus.EQPort, QStringLiteral("8001"));
    EXPECT_EQ(LinkStatus.Vid, 1155);
    EXPECT_EQ(LinkStatus.Pid, 22352);
    EXPECT_EQ(LinkTickMs(), 100);
}

TEST_F(LinkHome, LinkSetValuesAreReadTrimmedAndLinkTypeIsChecked)
{
    // The blanks around the port name must go while the one inside it stays, since that inner
    // blank is part of the name.
    WriteLinkSet({{QStringLiteral("ComPort"), QStringLiteral(" 串口 3 ")},
                  {QStringLiteral("BaudRate"), QStringLiteral("19200")},
                  {QStringLiteral("EQIP"), QStringLiteral("127.0.0.1")},
                  {QStringLiteral("EQPort"), QStringLiteral("8003")},
                  {QStringLiteral("ms"), QStringLiteral("abc")},
                  {QStringLiteral("Vid"), QStringLiteral("1155")}});
    // Only 1 to 3 are accepted; a number outside that range or text that is no number gives 0.
    const std::vector<std::pair<QString, int>> types = {
        {QStringLiteral("1"), 1}, {QStringLiteral("2"), 2}, {QStringLiteral("3"), 3},
        {QStringLiteral("4"), 0}, {QStringLiteral("-1"), 0}, {QStringLiteral("x"), 0}};
    for (const auto& [text, type] : types) {
        // Only LinkType is rewritten here, so the checks after the loop also need WriteLinkSet to
        // keep the keys written before it.
        WriteLinkSet({{QStringLiteral("LinkType"), text}});
        UpDateLinkParam();
        EXPECT_EQ(LinkStatus.LinkType, type) << text.toStdString();
    }
    EXPECT_EQ(LinkStatus.ComIdx, QStringLiteral("串口 3"));
    EXPECT_EQ(LinkStatus.BaudRate, 19200);
    EXPECT_EQ(LinkStatus.preBaud, 19200);
    EXPECT_EQ(LinkStatus.EQPort, QStringLiteral("8003"));
    EXPECT_EQ(LinkStatus.Vid, 1155);
    EXPECT_EQ(LinkTickMs(100), 100); // "abc" is no tick
}

// One exchange on the link: its tick, or where the slowest answer measured lately
// takes a tick or longer (a serial-device server), up to the first tick after it.
TEST_F(LinkHome, ThePaceOfTheLinkIsItsTickOrTheTicksItsAnswersSpan)
{
    // From one tick up, the pace is the whole ticks in the answer plus one: 130000 us at 20 ms is
    // 6.5 ticks, so 7 ticks or 140 ms. An answer of exactly one tick, 100000 us at 100 ms, already
    // takes two. The negative time gives the plain tick.
    struct Case {
        const char* tick;
        qint64 answerUs;
        int paceMs;
    } cases[] = {{"100", -1, 100},     {"100", 2000, 100},    {"100", 99000, 100}, {"100", 100000, 200},
                 {"100", 130000, 200}, {"100", 250000, 300}, {"200", 250000, 400}, {"20", 130000, 140}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tick << " ms, answers " << c.answerUs << " us");
        LinkStatus.ms = QString::fromLatin1(c.tick);
        LinkRuntime.AnswerUs = c.answerUs;
        EXPECT_EQ(LinkPaceMs(), c.paceMs);
    }
}

TEST_F(LinkHome, SettingsWrittenForEachTransport)
{
    LinkSettingsChoice net;
    net.linkType = 2;
    // The blank inside the address must be gone from the stored value, not just blanks at its
    // ends.
    net.eqIp = QStringLiteral("192.168. 4.100");
    net.eqPort = QStringLiteral("8002");
    net.ms = QStringLiteral("50");
    ASSERT_TRUE(WriteLinkSettings(net));
    EXPECT_EQ(LinkSet(QStringLiteral("LinkType")), QStringLiteral("2"));
    EXPECT_EQ(LinkSet(QStringLiteral("EQIP")), QStringLiteral("192.168.4.100"));
    EXPECT_EQ(LinkSet(QStringLiteral("EQPort")), QStringLiteral("8002"));
    EXPECT_EQ(LinkSet(QStringLiteral("ms")), QStringLiteral("50"));

    // linkType is left alone here, and the 1 expected below comes from the default of
    // LinkSettingsChoice. The write goes over the network settings stored above, which the EQIP
    // check relies on.
    LinkSettingsChoice serial;
    serial.comPort = QStringLiteral("串口 4");
    serial.ms = QStringLiteral("100");
    ASSERT_TRUE(WriteLinkSettings(serial));
    EXPECT_EQ(LinkSet(QStringLiteral("LinkType")), QStringLiteral("1"));
    EXPECT_EQ(LinkSet(QStringLiteral("ComPort")), QStringLiteral("串口 4"));
    EXPECT_EQ(LinkSet(QStringLiteral("BaudRate")), QStringLiteral("9600")); // empty rate box
    EXPECT_EQ(LinkSet(QStringLiteral("EQIP")), QStringLiteral("192.168.4.100")); // other keys kept

    LinkSettingsChoice usb;
    usb.linkType = 3;
    usb.vid = 1155;
    // Differs from the fallback of 22352, so the check below can pass only if this value was
    // really stored.
    usb.pid = 22353;
    usb.ms = QStringLiteral("100");
    ASSERT_TRUE(WriteLinkSettings(usb));
    EXPECT_EQ(LinkSet(QStringLiteral("LinkType")), QStringLiteral("3"));
    EXPECT_EQ(LinkSet(QStringLiteral("Vid")), QStringLiteral("1155"));
    EXPECT_EQ(LinkSet(QStringLiteral("Pid")), QStringLiteral("22353"));
}

TEST_F(LinkHome, RateInUseIsWrittenBackOnce)
{
    // The write-back is triggered by BaudRate differing from preBaud. It then sets preBaud to the
    // written rate, which is why the second call finds nothing to do and returns false.
    LinkStatus.BaudRate = 19200;
    LinkStatus.preBaud = 9600;
    EXPECT_TRUE(WriteBackBaudRate());
    EXPECT_EQ(LinkSet(QStringLiteral("BaudRate")), QStringLiteral("19200"));
    EXPECT_EQ(LinkStatus.preBaud, 19200);
    EXPECT_FALSE(WriteBackBaudRate());
}

TEST(SerialPortNames, NumberedPortsAndDevicePaths)
{
    // Port names count from 1 and devices from 0, so number 12 becomes ttyS11. A number below 1 or
    // no number gives an empty string, and a path passes through with its outer blanks trimmed.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("串口 1"), QStringLiteral("/dev/ttyS0")},
        {QStringLiteral("串口 12"), QStringLiteral("/dev/ttyS11")},
        {QStringLiteral("串口 30"), QStringLiteral("/dev/ttyS29")},
        {QStringLiteral("串口 0"), QString()},
        {QStringLiteral("串口 x"), QString()},
        {QStringLiteral("串口 -2"), QString()},
        {QString(), QString()},
        {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB0")},
        {QStringLiteral(" /tmp/xov-tty "), QStringLiteral("/tmp/xov-tty")},
    };
    for (const auto& [text, device] : cases)
        EXPECT_EQ(ComPortDevice(text), device) << text.toStdString();
    EXPECT_EQ(AlternateBaudRate(9600), 19200);
    EXPECT_EQ(AlternateBaudRate(19200), 9600);
    // A rate outside the pair goes to 9600, so alternation from there stays within 9600 and 19200.
    EXPECT_EQ(AlternateBaudRate(4800), 9600);
}

// One start state and the rates expected from it. baud and change are put into LinkStatus,
// keepRate is passed to OpenComPort, and baudAfter is LinkStatus.BaudRate after the last open,
// which can differ from the rate of the port.
struct OpenCase {
    std::string name;
    int baud;
    bool change;
    bool keepRate;
    std::vector<int> opensAt; // rate of each of three opens
    int baudAfter;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OpenCase; without it a failure would print the raw bytes of the struct.
void PrintTo(const OpenCase& c, std::ostream* os)
{
    *os << c.name;
}


// LinkHome is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second testing::Test base.
class SerialReopen : public LinkHome, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(SerialReopen, RateOfEachOpen)
{
    const OpenCase& c = GetParam();
    ControllerLink link(std::make_unique<FakeHidBackend>());
    LinkStatus.LinkType = 1;
    LinkStatus.BaudRate = c.baud;
    LinkStatus.IsChangeBaud = c.change;
    for (int rate : c.opensAt) {
        // The device does not exist, so the result is ignored: the rate is chosen and set on the
        // port even when the open fails, and the next open goes on from what this one left in
        // LinkStatus.
        link.OpenComPort(QStringLiteral("/nonexistent/tty"), 100, c.keepRate);
        EXPECT_EQ(link.serial().baudRate(), rate);
    }
    EXPECT_EQ(LinkStatus.BaudRate, c.baudAfter);
    link.CloseComPort();
}

// With change set and keepRate clear, 4800 runs 9600, 19200, 9600. Zero opens at 9600 without
// storing it; were it stored, the second open would alternate to 19200. The names also become test
// name suffixes, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SerialReopen,
    ::testing::Values(OpenCase{"alternates_once_up", 9600, true, false, {19200, 9600, 19200}, 19200},
                      OpenCase{"keeps_before_the_main_window", 9600, false, false, {9600, 9600, 9600}, 9600},
                      OpenCase{"zero_opens_at_9600_and_stays_zero", 0, true, false, {9600, 9600, 9600}, 0},
                      OpenCase{"other_rate_goes_to_9600", 4800, true, false, {9600, 19200, 9600}, 9600},
                      OpenCase{"chosen_rate_is_kept", 19200, true, true, {19200, 19200, 19200}, 19200}),
    [](const ::testing::TestParamInfo<OpenCase>& i) { return i.param.name; });

TEST_F(LinkHome, OpenComPortRefusesNoPortOrNoIntervalAndLeavesTheTimer)
{
    ControllerLink link(std::make_unique<FakeHidBackend>());
    LinkStatus.LinkType = 1;
    // 77 is passed to neither refused call, so finding it unchanged shows that they returned
    // before touching the timer.
    link.Tm_com1().start(77);
    EXPECT_FALSE(link.OpenComPort(QStringLiteral("/nonexistent/tty"), 0));
    // This name has no device, as ComPortDevice gives an empty string for it.
    EXPECT_FALSE(link.OpenComPort(QStringLiteral("串口 x"), 100));
    EXPECT_TRUE(link.Tm_com1().isActive());
    EXPECT_EQ(link.Tm_com1().interval(), 77);

    // A positive [LinkSet] ms is the tick, whatever interval is passed.
    LinkStatus.ms = QStringLiteral("25");
    // Unlike a refusal, an open that fails at the device still sets the timer interval.
    EXPECT_FALSE(link.OpenComPort(QStringLiteral("/nonexistent/tty"), 100));
    EXPECT_EQ(link.Tm_com1().interval(), 25);
    LinkStatus.ms = QStringLiteral("fast");
    // The text is no number, so the passed interval of 60 is used instead.
    link.OpenComPort(QStringLiteral("/nonexistent/tty"), 60);
    EXPECT_EQ(link.Tm_com1().interval(), 60);
    link.CloseComPort();
    EXPECT_FALSE(link.Tm_com1().isActive());
}

// The serial wire for real, against a pseudo-terminal whose other end the test holds.
TEST_F(LinkHome, SerialWireCarriesFramesBothWays)
{
    // O_NONBLOCK lets the read loop below return to the event loop when nothing has arrived;
    // O_NOCTTY keeps the terminal from becoming the controlling one of the test process.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    // ptsname returns a static buffer that a later call may overwrite, so the name is copied at
    // once. The other end can be opened only after grantpt and unlockpt.
    const QString slave = QString::fromLocal8Bit(ptsname(master));

    ControllerLink link(std::make_unique<FakeHidBackend>());
    LinkStatus.LinkType = 1;
    LinkStatus.BaudRate = 9600;
    LinkStatus.ms = QStringLiteral("100");
    ASSERT_TRUE(link.OpenComPort(slave, 100));
    // The timer is stopped and one tick is run by hand, so that no further frame from a timed tick
    // can mix with the one compared below.
    link.Tm_com1().stop();
    link.Tm_com1Timer();

    QByteArray got;
    QElapsedTimer t;
    t.start();
    // The port sends from the event loop, so events must run between reads. The frame may come in
    // pieces, and a read without data returns -1 and is skipped.
    while (got.size() < 8 && t.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        char buf[64];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n > 0)
            got.append(buf, int(n));
    }
    // A Modbus RTU read request: start register 00 0A is 10, the register checked at the end, and
    // 00 1E asks for 30 registers.
    EXPECT_EQ(got, Hex("01 03 00 0A 00 1E E5 C0"));

    const QByteArray reply = StatusReply(3);
    ASSERT_EQ(::write(master, reply.constData(), size_t(reply.size())), reply.size());
    t.restart();
    // The reply too is taken in through the event loop, and it alone brings the link online, as
    // the timer is still stopped.
    while (!link.IsOnline() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(link.IsOnline());
    EXPECT_FLOAT_EQ(RegValue(10), 3);
    link.CloseComPort();
    ::close(master);
}

} // namespace
