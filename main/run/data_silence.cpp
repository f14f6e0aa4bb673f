/*
 * Turns sampling ticks into the start, end and expiry of a gap in the replies. Stale ticks add up
 * in silentNs_, and one fresh tick clears it.
 */
#include "main/run/data_silence.h"

#include <algorithm>

void DataSilence::Restart(qint64 nowNs)
{
    started_ = true;
    lastFreshNs_ = lastTickNs_ = nowNs;
    silentNs_ = 0;
    if (gap_) {
        gap_ = false;
        told_ = true;
        soundSinceNs_ = nowNs;
    }
}

DataSilence::Change DataSilence::Tick(qint64 nowNs, bool fresh, int samplingMs, int linkMs)
{
    if (!started_)
        Restart(nowNs);
    // With samplingMs 20 and linkMs 50 a tick counts as 50 ms: a stale tick 3 s late adds 100 ms,
    // and the gap begins at 500 ms.
    const qint64 tickNs = qint64(std::max({samplingMs, linkMs, 1})) * 1'000'000;
    const qint64 sinceTick = std::max<qint64>(0, nowNs - lastTickNs_);
    lastTickNs_ = nowNs;
    Change c;
    if (!fresh) {
        silentNs_ += std::min(sinceTick, 2 * tickNs);
        if (!gap_ && silentNs_ >= kTicks * tickNs) {
            gap_ = true;
            told_ = false;
            c.kind = Change::Kind::Began;
        }
        return c;
    }
    if (gap_) {
        c.kind = Change::Kind::Ended;
        // Unlike silentNs_, this is plain elapsed time, so a hold-up of the program counts in
        // full.
        c.seconds = double(nowNs - lastFreshNs_) / 1e9;
        gap_ = false;
        told_ = true;
        soundSinceNs_ = nowNs;
    } else if (told_ && nowNs - soundSinceNs_ >= kToldNs) {
        c.kind = Change::Kind::Over;
        told_ = false;
    }
    lastFreshNs_ = nowNs;
    silentNs_ = 0;
    return c;
}

void DataSilence::Forget()
{
    gap_ = false;
    told_ = false;
}
