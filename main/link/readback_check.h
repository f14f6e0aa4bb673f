// The read-back of the controller's calibration points and settings after a connect
// (CalibReadBackFrames) is used only once each of its reads is confirmed: read again
// at once, and answered alike. A Modbus answer carries no tag of the request it
// answers, so an answer that came late for one read and was taken for the next read
// of its size would put a block of points into the registers of the block after it:
// the live load, every stored curve and the capacity check would convert through
// them. Taken for the wrong read, two answers in a row do not agree (the blocks
// differ); a block whose reads never agree twice in a row leaves the read-back
// unconfirmed, and the link says so.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

class ReadBackCheck {
public:
    // Reads of one block before it is given up as unconfirmed.
    static constexpr int MaxReads = 5;

    enum class Verdict {
        NotOurs,   // no read of the read-back (a status poll among them)
        ReadAgain, // the first answer of this read, or one that differs from the one before
        Confirmed, // two answers in a row agree
        Unconfirmed, // MaxReads answers and no two in a row agreed
    };
    // The good read reply `reply` (address, function, byte count, data, CRC) to the
    // read of the read-back that began at `startReg`. The registers of the status
    // block a read covers (the control settings' read from 30) are live values and
    // are not compared.
    Verdict Answered(int startReg, const QByteArray& reply);
    // A read-back ends (its last read confirmed, or the link gives it up).
    void Forget();

    // What the operator (or the other program) is told when the read-back could not
    // be confirmed, and why a start is refused while it stands.
    static QString UnconfirmedText();

private:
    QHash<int, QByteArray> last_; // start register -> the compared part of its last answer
    QHash<int, int> reads_;       // start register -> answers since it was last confirmed
};
