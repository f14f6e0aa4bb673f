// RegImage: the program's mirror of the controller's registers 0 to 707, element k
// holding the float in registers 2k and 2k + 1. Every good read reply overwrites
// the elements it covers; a few writers set an element right after queuing the
// write of the same register so the mirror is current before the next read.
#pragma once

#include <array>
#include <QByteArray>
#include <QList>

#include "main/core/records.h"

inline constexpr int RegImageCount = 354;
extern std::array<Single, RegImageCount> RegImage;

// The float held in register `reg` (its element reg / 2); 0 outside the image.
Single RegValue(int reg);
// Sets the element of register `reg`; ignored outside the image.
void SetRegValue(int reg, Single value);

// A value of a read reply that is not strictly between -3.4e38 and 3.4e38.
struct RejectedSingle {
    int element = 0;
    QByteArray bytes; // the four bytes as received, most significant first
};

struct ReplyStoreResult {
    bool accepted = false; // false: nothing stored (the data do not fit the image)
    int stored = 0;
    QList<RejectedSingle> rejected;
};

// Stores the data bytes of a read reply whose request started at `startReg`: the
// k-th float goes to element startReg / 2 + k. The pattern 7F FF FF FF means "no
// value" and leaves its element alone; out-of-range values are not stored and come
// back in `rejected`. Data that are not whole floats or would run past the end of
// the image are refused as a whole, like a reply with a bad CRC.
ReplyStoreResult StoreReadReplyData(int startReg, const QByteArray& data);
