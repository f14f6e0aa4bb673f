// What every good read reply does to the program's state, whichever wire brought it:
// its values go to RegImage (7F FF FF FF leaves a register alone, a value out of the
// float range is logged and skipped), the load is converted again, the hold command
// is repeated while a hold is armed, the load filter takes the new load, and a reply
// carrying the load is kept for each reader while it holds the highest load since
// that reader last looked.
#pragma once

#include <optional>
#include <ctime>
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

// The channels of one read reply as the run and the display take them.
struct ChannelReading {
    Single loadValue = 0; // LoadValue once the reply was applied
    Single loadCode = 0, posiCode = 0, extnCode = 0, extn2Code = 0; // registers 16, 20, 24 and 36
    qint64 atNs = 0;      // when it was applied, on ReplyClockNs
};
// The clock of ChannelReading::atNs, ns. It counts the time the computer was
// suspended (CLOCK_BOOTTIME), so a hold of the program by a suspend shows on it as by
// SIGSTOP. A virtual machine that was paused shows on no clock inside it.
qint64 ReplyClockNs();
// A test's stand-in for a suspend of `ns` that has just passed: the clocks that do not
// count a suspend (CLOCK_MONOTONIC, read through ClockNs) stand that much further behind.
void EmulateSuspendForTest(qint64 ns);
// clock_gettime of `clock`, ns (CLOCK_MONOTONIC less the suspends a test emulated).
qint64 ClockNs(clockid_t clock);
// The channels as RegImage and LoadValue hold them now.
ChannelReading CurrentReading();
// When the newest reply carrying the load was applied (ReplyClockNs); 0 when none
// since the receive state was reset.
qint64 LastLoadReplyNs();
// The load (N) a reading stands for: against the software zero with ZeroMode 2, else
// its LoadValue.
Single ReadingLoad(const ChannelReading& r);

// The readers of the controller's values, each on a timer of its own. A timer that
// comes late takes only the newest reply, and a peak served between two of its ticks
// would be lost to the curve and to the maximum: every reply counts for that.
enum class ReplyReader { Sampling, Display };
// The reply with the highest load since `reader` last called this (the first of equal
// loads); nothing when no reply carrying the load came since.
std::optional<ChannelReading> TakeHighestReply(ReplyReader reader);
// The longest time (ns, ReplyClockNs) between two replies carrying the load since
// `reader` last called this, the first counted from the last reply before that call;
// 0 when fewer than two replies tell.
qint64 TakeLongestReplyGap(ReplyReader reader);
// `reader` starts anew: no reply before now counts for TakeLongestReplyGap (the first
// gap is the one between the next two replies).
void RestartReplyGaps(ReplyReader reader);

// Start values of the state above (the data module's creation calls it with
// ResetLinkState; tests to start clean).
void ResetReceiveState();
