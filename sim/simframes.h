// Modbus RTU framing as the simulated controller sees it: requests cut out of a byte
// stream, checked and answered. Written apart from the program's own frame code on
// purpose, so a fault in one cannot hide behind the same fault in the other.
#pragma once

#include <cstdint>
#include <optional>
#include <QByteArray>
#include <QString>

namespace xovsim {

inline constexpr uint8_t kSlave = 1;

// CRC-16/MODBUS (table driven).
uint16_t Crc16(const char* data, int size);
// The frame with its CRC appended, low byte first.
QByteArray WithCrc(QByteArray frame);
// True when the last two bytes are the CRC of the rest.
bool HasGoodCrc(const QByteArray& frame);
// "01 03 00 0A" style text.
QString HexText(const QByteArray& bytes);

// Cuts whole requests with a good CRC out of a byte stream. A byte that cannot
// start a request for this slave, or starts one with a bad CRC, is dropped so the
// stream resynchronises on the next byte.
class RequestSplitter {
public:
    void Feed(const QByteArray& bytes);
    // The next complete request, or nothing until more bytes arrive. Dropped bytes
    // are appended to *dropped when given.
    std::optional<QByteArray> Next(QByteArray* dropped = nullptr);
    int Pending() const { return int(buf_.size()); }
    void Clear() { buf_.clear(); }

private:
    // Length of the request that starts the buffer, 0 while unknown, -1 when the
    // first byte cannot start one.
    int RequestLength() const;
    QByteArray buf_;
};

} // namespace xovsim
