// The simulated controller's own framing: CRC, cutting requests out of a stream,
// and the replies of its Modbus slave.
#include <gtest/gtest.h>

#include "sim/simframes.h"
#include "sim/simregisters.h"
#include "sim/simslave.h"

#include <QList>
#include <utility>

namespace xovsim {
namespace {

// Spaces are only for reading, so "010A" and "01 0A" give the same two bytes. No CRC is added: a
// frame written without one has to go through WithCrc.
QByteArray Bytes(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

TEST(SimFrames, CrcOfTheControllersExampleFrames)
{
    for (const char* frame : {"01 03 00 0A 00 1E E5 C0", "01 03 00 0A 00 1C 64 01", "01 03 02 AE 00 02 A4 52",
                              "01 10 00 1C 00 02 04 42 D6 00 00 07 76", "01 10 00 1C 00 02 80 0E",
                              "01 10 00 20 00 02 04 00 00 00 00 F1 B7"}) {
        const QByteArray b = Bytes(frame);
        EXPECT_TRUE(HasGoodCrc(b)) << frame;
        // Takes off the two CRC bytes and computes them afresh, so the generator is held to the
        // known frames and not merely to agreement with HasGoodCrc.
        EXPECT_EQ(WithCrc(b.left(b.size() - 2)), b) << frame;
    }
    EXPECT_FALSE(HasGoodCrc(Bytes("01 03 00 0A 00 1E E5 C1")));
    EXPECT_EQ(HexText(Bytes("010A")), QStringLiteral("01 0A"));
}

TEST(SimFrames, SplitterFindsRequestsInAStream)
{
    const QByteArray poll = Bytes("01 03 00 0A 00 1E E5 C0");
    const QByteArray write = Bytes("01 10 00 1C 00 02 04 42 D6 00 00 07 76");
    struct Case {
        const char* what;
        QList<QByteArray> chunks;
        QList<QByteArray> requests;
        // Every byte skipped over the whole stream, in order, not just those skipped by the last
        // call.
        QByteArray dropped;
    } cases[] = {
        {"one poll", {poll}, {poll}, {}},
        {"poll in two chunks", {poll.left(3), poll.mid(3)}, {poll}, {}},
        {"garbage first", {Bytes("FF 00 A5") + poll}, {poll}, Bytes("FF 00 A5")},
        {"write then poll", {write + poll}, {write, poll}, {}},
        {"write split after the byte count", {write.left(7), write.mid(7)}, {write}, {}},
        // A bad CRC costs one byte at a time until the next good request.
        {"bad crc then poll", {Bytes("01 03 00 0A 00 1E E5 C1") + poll}, {poll}, Bytes("01 03 00 0A 00 1E E5 C1")},
        {"other slave", {Bytes("02 03 00 0A 00 1E E5 F3") + poll}, {poll}, Bytes("02 03 00 0A 00 1E E5 F3")},
        {"odd byte count", {Bytes("01 10 00 1C 00 02 03") + poll}, {poll}, Bytes("01 10 00 1C 00 02 03")},
    };
    for (const Case& c : cases) {
        RequestSplitter s;
        QList<QByteArray> got;
        QByteArray dropped;
        for (const QByteArray& chunk : c.chunks) {
            s.Feed(chunk);
            // Drained after each chunk, because one chunk may complete two requests ("write then
            // poll") or none (the first three bytes of a split poll). The same dropped buffer goes
            // into each call, so Next must keep what earlier calls put there, even when it returns
            // nothing.
            while (auto r = s.Next(&dropped))
                got.append(*r);
        }
        EXPECT_EQ(got, c.requests) << c.what;
        EXPECT_EQ(dropped, c.dropped) << c.what;
        // Each byte fed must end up in a request or in dropped; a remainder here would run into
        // the next request.
        EXPECT_EQ(s.Pending(), 0) << c.what;
    }
}

class SlaveTest : public ::testing::Test {
protected:
    // Declared before slave, since members are initialised in this order and slave is built from
    // regs. The tests set registers afterwards and expect slave to see them.
    RegisterFile regs;
    QList<std::pair<int, int>> written;
    ModbusSlave slave{regs, [this](int start, int count) { written.append({start, count}); }};
};

TEST_F(SlaveTest, ReadsReturnTheRegistersHighByteFirst)
{
    // 250880 as a float is 0x48750000: register 16 holds 4875 and register 17 holds 0000. Register
    // 18 is never set and reads as zero, so the four registers give eight data bytes.
    regs.SetFloat(16, 250880);
    regs.SetWord(19, 0xBEEF);
    const QByteArray reply = slave.Answer(Bytes("01 03 00 10 00 04 45 CC"));
    EXPECT_EQ(reply, WithCrc(Bytes("01 03 08 48 75 00 00 00 00 BE EF")));
}

TEST_F(SlaveTest, WritesStoreAndEcho)
{
    const QByteArray request = Bytes("01 10 00 1C 00 02 04 42 D6 00 00 07 76");
    // The reply repeats the start and count but not the data: 8 bytes for a request of 13.
    EXPECT_EQ(slave.Answer(request), Bytes("01 10 00 1C 00 02 80 0E"));
    EXPECT_EQ(regs.Float(28), 107.0f);
    // The callback gets the first register and a count of registers, not of bytes or floats, once
    // for the request.
    EXPECT_EQ(written, (QList<std::pair<int, int>>{{28, 2}}));
}

// An exception reply is the function code with its top bit set (03 becomes 83, 10 becomes 90),
// then the reason. A read of 4 from 0x02C2 (706) would reach 709, past the last register, 707. A
// request for another slave gets no reply at all, as its own slave would answer it.
TEST_F(SlaveTest, BadRequestsGetModbusExceptions)
{
    struct Case {
        const char* what;
        QByteArray request;
        QByteArray reply;
    } cases[] = {
        {"read past the last register", WithCrc(Bytes("01 03 02 C2 00 04")), WithCrc(Bytes("01 83 02"))},
        {"read of no register", WithCrc(Bytes("01 03 00 0A 00 00")), WithCrc(Bytes("01 83 03"))},
        {"write past the end", WithCrc(Bytes("01 10 02 C3 00 02 04 00 00 00 00")), WithCrc(Bytes("01 90 02"))},
        {"count and bytes disagree", WithCrc(Bytes("01 10 00 1C 00 01 04 00 00 00 00")), WithCrc(Bytes("01 90 03"))},
        {"unknown function", WithCrc(Bytes("01 05 00 1C FF 00")), WithCrc(Bytes("01 85 01"))},
        {"other slave", WithCrc(Bytes("07 03 00 0A 00 1E")), QByteArray()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(slave.Answer(c.request), c.reply) << c.what;
    // The cases share one slave, so this covers both refused writes: neither reached the callback.
    EXPECT_TRUE(written.isEmpty());
    // The last register pair is still readable.
    EXPECT_EQ(slave.Answer(WithCrc(Bytes("01 03 02 C2 00 02"))).size(), 9);
}

} // namespace
} // namespace xovsim
