/*
 * Cuts Modbus RTU requests out of a raw byte stream and handles the CRC that closes each frame.
 * Feed only stores bytes; Next asks RequestLength how long the request at the front of the buffer
 * is, waits while that is unknown or incomplete, and hands the frame out once HasGoodCrc accepts
 * it. Otherwise it drops one byte and tries again from the next.
 */
#include "sim/simframes.h"

#include <array>

namespace xovsim {

namespace {

// Entry n is the CRC of the single byte n, worked out bit by bit with the reflected polynomial
// 0xA001; entry 1 is 0xC0C1.
constexpr std::array<uint16_t, 256> MakeTable()
{
    std::array<uint16_t, 256> t{};
    for (int n = 0; n < 256; ++n) {
        uint16_t c = uint16_t(n);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? uint16_t((c >> 1) ^ 0xA001) : uint16_t(c >> 1);
        t[n] = c;
    }
    return t;
}
constexpr std::array<uint16_t, 256> kTable = MakeTable();

// Longest request accepted: a write of 123 registers.
constexpr int kMaxRequest = 9 + 246;
// Bytes kept while waiting for the rest of a request; more means the stream is lost.
constexpr int kMaxBuffered = 1024;

} // namespace

uint16_t Crc16(const char* data, int size)
{
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < size; ++i)
        crc = uint16_t((crc >> 8) ^ kTable[(crc ^ uint8_t(data[i])) & 0xFF]);
    return crc;
}

QByteArray WithCrc(QByteArray frame)
{
    const uint16_t crc = Crc16(frame.constData(), int(frame.size()));
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

bool HasGoodCrc(const QByteArray& frame)
{
    if (frame.size() < 4)
        return false;
    const int n = int(frame.size()) - 2;
    const uint16_t crc = Crc16(frame.constData(), n);
    return uint8_t(frame[n]) == (crc & 0xFF) && uint8_t(frame[n + 1]) == (crc >> 8);
}

QString HexText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

void RequestSplitter::Feed(const QByteArray& bytes)
{
    buf_.append(bytes);
    if (buf_.size() > kMaxBuffered)
        buf_.remove(0, buf_.size() - kMaxBuffered);
}

int RequestSplitter::RequestLength() const
{
    if (buf_.isEmpty())
        return 0;
    if (uint8_t(buf_[0]) != kSlave)
        return -1;
    if (buf_.size() < 2)
        return 0;
    const uint8_t func = uint8_t(buf_[1]);
    if (func == 16) {
        if (buf_.size() < 7)
            return 0;
        // The count sits behind the address, the function and two words, so 9 is those 7 bytes
        // plus the CRC: two registers give count 4 and length 13. Registers are two bytes each,
        // hence no odd count.
        const int byteCount = uint8_t(buf_[6]);
        if (byteCount == 0 || byteCount % 2 != 0 || 9 + byteCount > kMaxRequest)
            return -1;
        return 9 + byteCount;
    }
    // Reads and every other function this controller may be asked: address,
    // function, two words, CRC.
    return 8;
}

std::optional<QByteArray> RequestSplitter::Next(QByteArray* dropped)
{
    for (;;) {
        const int len = RequestLength();
        if (len == 0 || (len > 0 && buf_.size() < len))
            return std::nullopt;
        if (len > 0) {
            QByteArray frame = buf_.left(len);
            if (HasGoodCrc(frame)) {
                buf_.remove(0, len);
                return frame;
            }
        }
        // Reached for an impossible start and for a bad CRC alike. Only one byte goes, since a
        // real request may begin inside the rejected ones.
        if (dropped)
            dropped->append(buf_[0]);
        buf_.remove(0, 1);
    }
}

} // namespace xovsim
