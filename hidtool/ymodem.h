// The blocks a file travels in to the controller's boot loader: YMODEM with 1,024-byte
// data blocks and CRC-16, each block cut into pieces that fit one output report.
#pragma once

#include <cstdint>
#include <QByteArray>
#include <QList>

namespace ymodem {

constexpr quint8 SOH = 0x01;   // starts block 0 (128 data bytes)
constexpr quint8 STX = 0x02;   // starts a data block (1,024 data bytes)
constexpr quint8 ACK = 0x06;
constexpr quint8 NAK = 0x15;
constexpr quint8 CrcRequest = 'C';
constexpr quint8 Pad = 0x1A;   // fills a data block after the end of the file

constexpr int Block0Data = 128;
constexpr int Block0Size = 3 + Block0Data + 2;  // 133
constexpr int DataBytes = 1024;
constexpr int DataBlockSize = 3 + DataBytes + 2; // 1,029
constexpr int PieceSize = 60;                    // payload of one output report

// The name every download announces, whatever the file is called.
inline constexpr char FileName[] = "1.bin";

// Shifts the eight bits of `byte`, most significant first, into `crc`
// (polynomial 0x1021).
quint16 Crc16Update(quint16 crc, quint8 byte);
// CRC-16/XMODEM: start value 0, every byte, then two zero bytes.
quint16 Crc16Xmodem(const QByteArray& data);

// Block 0 announcing a file of `fileSize` bytes.
QByteArray BuildBlock0(qint64 fileSize);

// Data block `n` (1, 2, …) of `file`: its bytes from (n − 1) × 1024 on, 0x1A after
// the end. `last` tells whether it is the final block, the first one with
// n × 1024 greater than the file size.
struct DataBlock {
    QByteArray bytes;
    bool last = false;
};
DataBlock BuildDataBlock(const QByteArray& file, int n);

// The pieces a block is sent in: 60 bytes each, the last one shorter.
QList<QByteArray> Pieces(const QByteArray& block);

} // namespace ymodem
