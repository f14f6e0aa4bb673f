/*
 * Checks one request frame, reads or changes the shared registers and builds the reply with a
 * fresh CRC; a write calls the hook before its reply is returned.
 */
#include "sim/simslave.h"

#include "sim/simframes.h"

namespace xovsim {

namespace {
// High byte first: bytes 01 2C give 300. The casts stop a byte above 7F from being sign-extended;
// the caller makes sure that b[i + 1] exists.
int WordAt(const QByteArray& b, int i)
{
    return (uint8_t(b[i]) << 8) | uint8_t(b[i + 1]);
}
enum : uint8_t { kIllegalFunction = 1, kIllegalAddress = 2, kIllegalValue = 3 };
} // namespace

QByteArray ModbusSlave::Exception(uint8_t func, uint8_t code) const
{
    QByteArray r;
    r.append(char(kSlave));
    r.append(char(func | 0x80));
    r.append(char(code));
    return WithCrc(r);
}

QByteArray ModbusSlave::Answer(const QByteArray& request)
{
    // Address, function and two CRC bytes are the least a frame can hold; a shorter one also gets
    // no reply.
    if (request.size() < 4 || uint8_t(request[0]) != kSlave)
        return {};
    const uint8_t func = uint8_t(request[1]);
    if (func == 3) {
        if (request.size() != 8)
            return Exception(func, kIllegalValue);
        const int start = WordAt(request, 2);
        const int count = WordAt(request, 4);
        if (count < 1 || count > 125)
            return Exception(func, kIllegalValue);
        if (!regs_.InRange(start, count))
            return Exception(func, kIllegalAddress);
        QByteArray r;
        r.append(char(kSlave));
        r.append(char(3));
        r.append(char(count * 2));
        for (int k = 0; k < count; ++k) {
            const uint16_t w = regs_.Word(start + k);
            r.append(char(w >> 8));
            r.append(char(w & 0xFF));
        }
        return WithCrc(r);
    }
    if (func == 16) {
        if (request.size() < 9)
            return Exception(func, kIllegalValue);
        const int start = WordAt(request, 2);
        const int count = WordAt(request, 4);
        const int byteCount = uint8_t(request[6]);
        // Checked before the first SetWord, so a refused request changes no register. Two
        // registers need byteCount 4 and 13 bytes: 7 ahead of the data, 4 of data, 2 of CRC.
        if (count < 1 || count > 123 || byteCount != 2 * count || request.size() != 9 + byteCount)
            return Exception(func, kIllegalValue);
        if (!regs_.InRange(start, count))
            return Exception(func, kIllegalAddress);
        for (int k = 0; k < count; ++k)
            regs_.SetWord(start + k, uint16_t(WordAt(request, 7 + 2 * k)));
        // Called once the whole range is stored, so the hook finds no half-written block.
        if (onWritten_)
            onWritten_(start, count);
        return WithCrc(request.left(6));
    }
    return Exception(func, kIllegalFunction);
}

} // namespace xovsim
