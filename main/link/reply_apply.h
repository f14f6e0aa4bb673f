// What every good read reply does to the program's state, whichever wire brought it:
// its values go to RegImage (7F FF FF FF leaves a register alone, a value out of the
// float range is logged and skipped), the load is converted again, the hold command
// is repeated while a hold is armed, and the load filter takes the new load.
#pragma once

#include <QByteArray>

#include "main/link/load_filter.h"
#include "main/link/regimage.h"

// The filter of LoadValue: switched on by the start of a load calibration run, never off.
extern bool LoadFilterOn;
extern LoadFilter LoadFilterWindow;
// USB status reports whose second byte is 99 hex since the last good reply.
extern int Hid99Count;

// Applies a whole read reply (address, function, count, data, CRC) to a request that
// started at `startReg`. Nothing is applied when its data do not fit RegImage.
ReplyStoreResult ApplyReadReply(int startReg, const QByteArray& reply);

// Start values of the state above (the data module's creation calls it with
// ResetLinkState; tests to start clean).
void ResetReceiveState();
