// Frame builders, CRC and the text form of frames, checked against the controller's
// documented example frames byte for byte.
#include "link_state_fixture.h"

#include "main/link/regimage.h"

namespace {

// The expected text may be spaced for reading, since Hex strips its blanks before the comparison;
// the built frame is compared as it is.
struct FrameCase {
    const char* what;
    QString built;
    const char* expected;
};

class ProtocolTest : public LinkStateTest {};

TEST_F(ProtocolTest, BuildersGiveTheDocumentedFrames)
{
    // The builders run while this table is filled, so it has to stand inside the test body, after
    // SetUp has installed the feedback that write frames report to.
    const FrameCase cases[] = {
        {"serial/TCP status poll", BuildReadRegsFrame(10, 30), StatusPollText},
        {"USB status poll", BuildReadRegsFrame(10, 28), UsbStatusPollText},
        {"read of 686", BuildReadRegsFrame(686, 2), "01 03 02 AE 00 02 A4 52"},
        {"hold command", BuildWriteFloatFrame(28, 107), "01 10 00 1C 00 02 04 42 D6 00 00 07 76"},
        {"clear protection", BuildWriteFloatFrame(32, 0), "01 10 00 20 00 02 04 00 00 00 00 F1 B7"},
        {"negative value", BuildWriteFloatFrame(20, -2.25f), "01 10 00 14 00 02 04 C0 10 00 00 CE 95"},
    };
    for (const FrameCase& c : cases) {
        EXPECT_EQ(c.built, Hex(c.expected)) << c.what;
        EXPECT_FALSE(c.built.contains(QLatin1Char(' '))) << c.what;
    }
}

TEST_F(ProtocolTest, CrcOfAWriteEchoAndOfRanges)
{
    const QByteArray echo = *FrameTextToBytes(QStringLiteral("01 10 00 1C 00 02 80 0E"));
    // Both indexes are inclusive: 0 to 5 covers the six bytes before the CRC. A last index below
    // the first is an empty range and leaves the starting value 0xFFFF.
    EXPECT_EQ(ModbusCrc16(echo, 0, 5), 0x0E80); // sent low byte first: 80 0E
    EXPECT_EQ(ModbusCrc16(echo, 3, 2), 0xFFFF); // empty range
    // A range reaching past the array is cut to the array instead of reading past it.
    EXPECT_EQ(ModbusCrc16(echo.left(6), 0, 50), 0x0E80);
    // Stepping byte by byte from 0xFFFF must agree with the range function, so either way of
    // computing the CRC can be used.
    quint16 crc = 0xFFFF;
    for (int i = 0; i < 6; ++i)
        crc = ModbusCrcStep(quint8(echo[i]), crc);
    EXPECT_EQ(crc, 0x0E80);
}

TEST_F(ProtocolTest, FrameTextToBytes)
{
    // Blanks and letter case do not matter. An odd number of digits is refused unless padOdd is
    // set, which appends a zero: 01 0 becomes 01 00. Refusal is nullopt, distinct from the empty
    // array that empty text gives.
    struct Case {
        const char* text;
        bool padOdd;
        std::optional<QByteArray> expected;
    } cases[] = {
        {"01 03 00 0A", false, QByteArray::fromHex("0103000A")},
        {" 0a0b ", false, QByteArray::fromHex("0A0B")},
        {"01 0", false, std::nullopt},
        {"01 0", true, QByteArray::fromHex("0100")},
        {"01 0G", false, std::nullopt},
        {"", false, QByteArray()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameTextToBytes(QString::fromLatin1(c.text), c.padOdd), c.expected) << c.text;
    EXPECT_EQ(FrameBytesToText(QByteArray::fromHex("01A0"), true), QStringLiteral("01 A0 "));
}

TEST_F(ProtocolTest, StartRegisterIsReadBackFromTheText)
{
    EXPECT_EQ(FrameStartRegister(QString::fromLatin1(StatusPollText)), 10);
    EXPECT_EQ(FrameStartRegister(BuildReadRegsFrame(686, 2)), 686);
    EXPECT_EQ(FrameStartRegister(BuildWriteFloatFrame(560, 1)), 560);
    // Text too short to hold the register, or with non-hex digits in its place, gives -1.
    EXPECT_EQ(FrameStartRegister(QStringLiteral("0103")), -1);
    EXPECT_EQ(FrameStartRegister(QStringLiteral("0103XX0A")), -1);
}

TEST_F(ProtocolTest, WritesAreNotedInTheFunctionLogAndOnTheBytePanel)
{
    // The result is ignored on purpose: building a write frame has side effects, and these are
    // what is checked. The log shows 107.0 where the panel shows 107.
    BuildWriteFloatFrame(28, 107);
    EXPECT_EQ(feedback.log, QStringList{QStringLiteral(">>>a：28 _v：107.0")});
    EXPECT_EQ(feedback.panel, QStringLiteral("107"));

    BuildWriteFloatFrame(52, 12.5f);
    EXPECT_EQ(feedback.log.last(), QStringLiteral(">>>a：52 _v：12.5"));
    EXPECT_EQ(feedback.panel, QStringLiteral("12.5"));

    // The builder queues nothing by itself.
    EXPECT_TRUE(CommandQueue.isEmpty());
}

TEST_F(ProtocolTest, ReadReplyDataGoToTheirElements)
{
    // Register 10 is element 5, since each float takes two registers. The old values differ so
    // that an element left alone can be told from one overwritten.
    RegImage[5] = 7;
    RegImage[6] = 8;
    RegImage[7] = 9;
    // Registers 10..15: 1.5, "no value", +infinity.
    const ReplyStoreResult r = StoreReadReplyData(10, QByteArray::fromHex("3FC000007FFFFFFF7F800000"));
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(r.stored, 1);
    EXPECT_EQ(RegImage[5], 1.5f);
    // The "no value" pattern keeps the old 8 and is not reported. The infinity also keeps the old
    // value, but is listed in rejected with its element index and raw bytes.
    EXPECT_EQ(RegImage[6], 8.0f);
    EXPECT_EQ(RegImage[7], 9.0f);
    ASSERT_EQ(r.rejected.size(), 1);
    EXPECT_EQ(r.rejected[0].element, 7);
    EXPECT_EQ(r.rejected[0].bytes, QByteArray::fromHex("7F800000"));
}

TEST_F(ProtocolTest, ReadReplyDataThatDoNotFitAreRefusedWhole)
{
    // Register 704 is element 352, so three floats would run to element 354, one past the element
    // of register 706.
    struct Case {
        const char* what;
        int start;
        QByteArray data;
    } cases[] = {
        {"past the end of the image", 704, QByteArray::fromHex("3F8000003F8000003F800000")},
        {"not whole floats", 10, QByteArray::fromHex("3F800000AA")},
        {"negative start", -2, QByteArray::fromHex("3F800000")},
    };
    for (const Case& c : cases) {
        RegImage.fill(0);
        const ReplyStoreResult r = StoreReadReplyData(c.start, c.data);
        EXPECT_FALSE(r.accepted) << c.what;
        // A refusal must leave no partial result: even the leading floats that would have fitted
        // are not stored.
        EXPECT_EQ(std::count(RegImage.begin(), RegImage.end(), 0.0f), RegImageCount) << c.what;
    }
    // The last element itself is reachable.
    EXPECT_TRUE(StoreReadReplyData(706, QByteArray::fromHex("3F800000")).accepted);
    EXPECT_EQ(RegValue(706), 1.0f);
}

} // namespace
