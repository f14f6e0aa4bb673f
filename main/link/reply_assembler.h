// Reassembles controller replies from the bytes a wire delivers, in a bounded buffer
// (401 bytes, the link's ReplyBuf), and sorts out what is a good reply. Bytes that
// start no expected reply are dropped one at a time, so a corrupted reply costs one
// byte and the next good one is found again.
//
// A read reply is refused like a bad CRC when its byte count is not twice the
// register count asked for, or when its registers would run past RegImage: such a
// reply answers some other question, and storing it would put values into the
// wrong registers or outside the image.
#pragma once

#include <functional>
#include <QByteArray>

struct ReplyExpectation {
    // Serial and TCP: a reply must begin with the address and function sent.
    // USB: any reply from address 1 is taken.
    bool matchSentHeader = true;
    quint8 addr = 1;
    quint8 func = 3;
    quint16 startReg = 0;
    // Register count of the read last sent; -1 when the last frame was no read.
    int readRegs = -1;
    // Number of Singles in RegImage.
    int imageSingles = 354;
};

class ReplyAssembler {
public:
    static constexpr int Capacity = 401;

    // Works on the caller's buffer and count (the link's ReplyBuf and ReplyLen);
    // the buffer is given room for Capacity bytes.
    ReplyAssembler(QByteArray& buf, int& len);

    enum class Outcome {
        ReadReply,   // a good function-3 reply; `frame` holds it
        WriteEcho,   // a good function-16 echo
        Refused,     // a read reply with a bad CRC, wrong length or range: one byte dropped
        BadEcho,     // a write echo with a bad CRC (serial/TCP: its 8 bytes removed; USB: one byte)
        Skipped,     // one byte dropped because no expected reply starts there
    };
    struct Event {
        Outcome outcome;
        QByteArray frame;   // the reply (ReadReply, WriteEcho) or the bytes refused
        int remaining = 0;  // bytes left in the buffer after this step
        // Refused on its header alone (its size): the bytes its header announces that
        // have not come yet. The rest of that answer is still on the line.
        int owed = 0;
        // Refused for a byte count other than the registers asked for: the answer to
        // another read (Modbus answers carry no tag of the request they answer).
        bool otherSize = false;
    };
    using Sink = std::function<void(const Event&)>;

    int size() const { return len_; }
    int freeSpace() const { return Capacity - len_; }
    QByteArray buffered() const { return buf_.left(len_); }
    void clear() { len_ = 0; }

    // Appends as much of `chunk` as there is room for; returns the bytes taken.
    int append(const QByteArray& chunk);
    // Parses the buffer as far as it can and reports every step to `sink`.
    void parse(const ReplyExpectation& expect, const Sink& sink);

private:
    void drop(int n);

    quint8 at(int i) const { return quint8(buf_[i]); }
    bool crcMatches(int bodyLen) const;

    QByteArray& buf_;
    int& len_;
};
