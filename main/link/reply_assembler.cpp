#include "main/link/reply_assembler.h"

#include <cstring>

#include "main/link/protocol.h"

ReplyAssembler::ReplyAssembler(QByteArray& buf, int& len) : buf_(buf), len_(len)
{
    if (buf_.size() < Capacity)
        buf_.resize(Capacity);
    len_ = std::clamp(len_, 0, int(Capacity));
}

bool ReplyAssembler::crcMatches(int bodyLen) const
{
    const quint16 crc = ModbusCrc16(buf_, 0, bodyLen - 1);
    return at(bodyLen) == (crc & 0xFF) && at(bodyLen + 1) == (crc >> 8);
}

int ReplyAssembler::append(const QByteArray& chunk)
{
    // The buffer may have been replaced by a reset of the link state.
    if (buf_.size() < Capacity)
        buf_.resize(Capacity);
    len_ = std::clamp(len_, 0, int(Capacity));
    const int take = std::min<int>(chunk.size(), freeSpace());
    std::memcpy(buf_.data() + len_, chunk.constData(), size_t(take));
    len_ += take;
    return take;
}

void ReplyAssembler::drop(int n)
{
    n = std::min(n, len_);
    char* p = buf_.data();
    std::memmove(p, p + n, size_t(len_ - n));
    len_ -= n;
}

void ReplyAssembler::parse(const ReplyExpectation& expect, const Sink& sink)
{
    // Serial and TCP look at a reply once more than 3 bytes are in; USB once more than 2.
    const int minLen = expect.matchSentHeader ? 3 : 2;
    while (len_ > minLen) {
        const int func = at(1);
        const bool headerOk = expect.matchSentHeader
            ? (at(0) == expect.addr && func == expect.func)
            : at(0) == 1;
        if (!headerOk || (func != 3 && func != 16)) {
            drop(1);
            sink({Outcome::Skipped, {}, len_});
            continue;
        }
        if (func == 16) {
            if (len_ < 8)
                return;
            if (crcMatches(6)) {
                const QByteArray echo = buf_.left(8);
                drop(8);
                sink({Outcome::WriteEcho, echo, len_});
            } else {
                // Serial and TCP remove a bad echo whole; USB resynchronises byte by byte.
                const QByteArray bad = buf_.left(expect.matchSentHeader ? 8 : 1);
                drop(int(bad.size()));
                sink({Outcome::BadEcho, bad, len_});
            }
            continue;
        }
        const int n = at(2);
        if (n == 0) {
            drop(1);
            sink({Outcome::Skipped, {}, len_});
            continue;
        }
        // Decided on the header alone: a reply of the wrong size is not waited for.
        const bool sizeFits = expect.readRegs >= 0 && n == 2 * expect.readRegs && n + 5 <= Capacity
            && expect.startReg / 2 + n / 4 <= expect.imageSingles;
        if (!sizeFits) {
            const QByteArray head = buf_.left(std::min(len_, n + 5));
            const int owed = std::max(0, n + 5 - len_);
            drop(1);
            sink({Outcome::Refused, head, len_, owed, expect.readRegs >= 0 && n != 2 * expect.readRegs});
            continue;
        }
        if (len_ < n + 5)
            return;
        if (!crcMatches(n + 3)) {
            const QByteArray bad = buf_.left(n + 5);
            drop(1);
            sink({Outcome::Refused, bad, len_});
            continue;
        }
        const QByteArray reply = buf_.left(n + 5);
        drop(n + 5);
        sink({Outcome::ReadReply, reply, len_});
    }
}
