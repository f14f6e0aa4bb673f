/*
 * Builds the blocks of a YMODEM download: block 0 with name and size, then numbered data blocks,
 * all framed alike and cut into report-sized pieces. No state is kept between calls, so a block
 * can be built again from the same arguments.
 */
#include "hidtool/ymodem.h"

#include <algorithm>

namespace ymodem {

quint16 Crc16Update(quint16 crc, quint8 byte)
{
    for (int bit = 7; bit >= 0; --bit) {
        const bool carry = crc & 0x8000;
        crc = quint16((crc << 1) | ((byte >> bit) & 1));
        if (carry)
            crc ^= 0x1021;
    }
    return crc;
}

quint16 Crc16Xmodem(const QByteArray& data)
{
    quint16 crc = 0;
    for (char c : data)
        crc = Crc16Update(crc, quint8(c));
    // The two zero bytes push the last data bits through the register.
    crc = Crc16Update(crc, 0);
    return Crc16Update(crc, 0);
}

namespace {

// The block number wraps at 256, so block 256 is sent as 00 FF. The CRC covers the data alone, not
// the three bytes before it, and goes high byte first.
QByteArray Framed(quint8 start, int n, const QByteArray& data)
{
    QByteArray block;
    block.reserve(data.size() + 5);
    block.append(char(start));
    block.append(char(n & 0xFF));
    block.append(char(0xFF - (n & 0xFF)));
    block.append(data);
    const quint16 crc = Crc16Xmodem(data);
    block.append(char(crc >> 8));
    block.append(char(crc & 0xFF));
    return block;
}

} // namespace

QByteArray BuildBlock0(qint64 fileSize)
{
    QByteArray data(Block0Data, '\0');
    const QByteArray text = QByteArray(FileName) + '\0' + QByteArray::number(fileSize);
    std::copy_n(text.constData(), std::min<qsizetype>(text.size(), Block0Data), data.data());
    return Framed(SOH, 0, data);
}

DataBlock BuildDataBlock(const QByteArray& file, int n)
{
    QByteArray data(DataBytes, char(Pad));
    const qint64 from = qint64(n - 1) * DataBytes;
    if (n >= 1 && from < file.size())
        std::copy_n(file.constData() + from, std::min<qint64>(DataBytes, file.size() - from), data.data());
    DataBlock b;
    b.bytes = Framed(STX, n, data);
    // With 2,048 bytes, block 2 is full but not last; block 3, padding throughout, ends the
    // transfer. An empty file gives one padded block.
    b.last = qint64(n) * DataBytes > file.size();
    return b;
}

// A data block of 1,029 bytes gives 17 pieces of 60 bytes and one of 9.
QList<QByteArray> Pieces(const QByteArray& block)
{
    QList<QByteArray> out;
    for (int at = 0; at < block.size(); at += PieceSize)
        out.append(block.mid(at, PieceSize));
    return out;
}

} // namespace ymodem
