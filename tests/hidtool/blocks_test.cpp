// The blocks a file travels in: CRC-16/XMODEM, block 0 naming the file, numbered data
// blocks padded with 0x1A, 60-byte pieces. Expected bytes are the YMODEM layout
// computed by hand; CRCs were checked with Python's binascii.crc_hqx.
#include <gtest/gtest.h>

#include "hidtool/ymodem.h"

namespace {

using namespace ymodem;

QByteArray Counting(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(i * 7 + 3);
    return b;
}

TEST(Crc, XmodemCheckValue)
{
    EXPECT_EQ(Crc16Xmodem("123456789"), 0x31C3);
    EXPECT_EQ(Crc16Xmodem(QByteArray()), 0);
}

TEST(Block0, NamesTheFileAndItsSize)
{
    const QByteArray b = BuildBlock0(1024);
    ASSERT_EQ(b.size(), 133);
    EXPECT_EQ(b.left(14), QByteArray::fromHex("0100FF312E62696E003130323400"));
    EXPECT_EQ(b.mid(14, 117), QByteArray(117, '\0'));
    EXPECT_EQ(b.right(2), QByteArray::fromHex("C5AC"));
    EXPECT_EQ(Pieces(b).size(), 3);
    EXPECT_EQ(Pieces(b).last().size(), 13);

    for (const auto& [size, digits] : {std::pair{9999, "9999"}, std::pair{123456, "123456"}}) {
        const QByteArray d = BuildBlock0(size).mid(3, 128);
        EXPECT_EQ(d.mid(6, d.indexOf('\0', 6) - 6), QByteArray(digits));
    }
}

TEST(DataBlock, HeaderCarriesTheNumberModulo256)
{
    const QByteArray file = Counting(2048);
    const std::pair<int, const char*> cases[] = {{1, "0201FE"}, {254, "02FE01"}, {255, "02FF00"}, {256, "0200FF"}};
    for (const auto& [n, head] : cases) {
        SCOPED_TRACE(n);
        const QByteArray b = BuildDataBlock(file, n).bytes;
        ASSERT_EQ(b.size(), 1029);
        EXPECT_EQ(b.left(3), QByteArray::fromHex(head));
        // 17 pieces of 60 bytes and one of 9: 18 reports.
        const QList<QByteArray> pieces = Pieces(b);
        ASSERT_EQ(pieces.size(), 18);
        EXPECT_EQ(pieces.last().size(), 9);
    }
}

TEST(DataBlock, FileBytesThenPaddingAndTheLastBlock)
{
    // 1,500 bytes: block 1 whole, block 2 with 476 file bytes and 548 × 0x1A, last.
    const QByteArray file = Counting(1500);
    const DataBlock b1 = BuildDataBlock(file, 1);
    EXPECT_FALSE(b1.last);
    EXPECT_EQ(b1.bytes.mid(3, 1024), file.left(1024));
    const DataBlock b2 = BuildDataBlock(file, 2);
    EXPECT_TRUE(b2.last);
    EXPECT_EQ(b2.bytes.mid(3, 476), file.mid(1024));
    EXPECT_EQ(b2.bytes.mid(479, 548), QByteArray(548, '\x1A'));
    const QByteArray data = b2.bytes.mid(3, 1024);
    const quint16 crc = Crc16Xmodem(data);
    EXPECT_EQ(quint8(b2.bytes[1027]), crc >> 8);
    EXPECT_EQ(quint8(b2.bytes[1028]), crc & 0xFF);

    // A size that is a multiple of 1,024 ends with a block of padding only.
    const QByteArray exact = Counting(1024);
    EXPECT_FALSE(BuildDataBlock(exact, 1).last);
    const DataBlock pad = BuildDataBlock(exact, 2);
    EXPECT_TRUE(pad.last);
    EXPECT_EQ(pad.bytes.mid(3, 1024), QByteArray(1024, '\x1A'));
    // The CRC of 1,024 bytes 0x1A, by binascii.crc_hqx.
    EXPECT_EQ(pad.bytes.right(2), QByteArray::fromHex("FC96"));
}

} // namespace
