/*
 * Turns a good read reply into program state. ApplyReadReply stores the registers, converts and
 * filters the load, then lets NoteHighest record the result for both readers. Each reader has its
 * own peak and gap slot, and taking one empties it without touching the other's. Times come from
 * ReplyClockNs, so peaks and gaps share one clock.
 */
#include "main/link/reply_apply.h"

#include <array>
#include <algorithm>
#include <time.h>
#include <utility>

#include "main/core/state.h"
#include "main/link/calib.h"
#include "main/link/commands.h"
#include "main/link/link_log.h"
#include "main/link/linkruntime.h"
#include "main/link/regmap.h"

bool LoadFilterOn = false;
LoadFilter LoadFilterWindow;
int Hid99Count = 0;

namespace {

std::array<std::optional<ChannelReading>, 2> g_highest;
std::array<qint64, 2> g_longestGap{};
std::array<qint64, 2> g_lastLoadReplyNs{}; // for each reader; 0: none since it started
qint64 g_newestLoadReplyNs = 0;

// ResetReceiveState leaves this alone; emulated suspends add up for the life of the process.
qint64 g_suspendNs = 0;

bool CarriesLoad(int startReg, int singles)
{
    // A status poll from 10 with 15 floats covers registers 10 to 39 and so holds 16; a read from
    // 30 does not.
    return startReg <= Reg::LoadCode && Reg::LoadCode < startReg + 2 * singles;
}

void NoteHighest()
{
    const ChannelReading now = CurrentReading();
    g_newestLoadReplyNs = now.atNs;
    const Single load = ReadingLoad(now);
    // The strict comparison keeps the first of equal loads.
    for (std::optional<ChannelReading>& h : g_highest)
        if (!h || load > ReadingLoad(*h))
            h = now;
    for (size_t r = 0; r < g_longestGap.size(); ++r) {
        // Without an earlier reply there is no gap to measure, only a starting time.
        if (g_lastLoadReplyNs[r] != 0)
            g_longestGap[r] = std::max(g_longestGap[r], now.atNs - g_lastLoadReplyNs[r]);
        g_lastLoadReplyNs[r] = now.atNs;
    }
}

} // namespace

qint64 ClockNs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    const qint64 ns = qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    return clock == CLOCK_MONOTONIC ? ns - g_suspendNs : ns;
}

void EmulateSuspendForTest(qint64 ns)
{
    g_suspendNs += ns;
}

qint64 ReplyClockNs()
{
    return ClockNs(CLOCK_BOOTTIME);
}

ChannelReading CurrentReading()
{
    ChannelReading r;
    r.loadValue = LoadValue;
    r.loadCode = RegValue(Reg::LoadCode);
    r.posiCode = RegValue(Reg::PosiCode);
    r.extnCode = RegValue(Reg::ExtnCode);
    r.extn2Code = RegValue(Reg::Extn2Code);
    r.atNs = ReplyClockNs();
    return r;
}

Single ReadingLoad(const ChannelReading& r)
{
    // With ZeroMode 2 the load is converted afresh from the code, so the filter has no part in it.
    return ZeroMode == 2 ? LoadCodeToValue(r.loadCode) - LoadDiffValue : r.loadValue;
}

qint64 LastLoadReplyNs()
{
    return g_newestLoadReplyNs;
}

std::optional<ChannelReading> TakeHighestReply(ReplyReader reader)
{
    return std::exchange(g_highest[size_t(reader)], std::nullopt);
}

qint64 TakeLongestReplyGap(ReplyReader reader)
{
    // The time of the last reply stays, so the next gap still spans this call; RestartReplyGaps
    // clears that too.
    return std::exchange(g_longestGap[size_t(reader)], 0);
}

void RestartReplyGaps(ReplyReader reader)
{
    g_longestGap[size_t(reader)] = 0;
    g_lastLoadReplyNs[size_t(reader)] = 0;
}

ReplyStoreResult ApplyReadReply(int startReg, const QByteArray& reply)
{
    if (reply.size() < 5)
        return {};
    const int n = quint8(reply[2]);
    const ReplyStoreResult stored = StoreReadReplyData(startReg, reply.mid(3, n));
    if (!stored.accepted)
        return stored;
    for (const RejectedSingle& r : stored.rejected) {
        const auto* b = reinterpret_cast<const uchar*>(r.bytes.constData());
        // The bytes are logged in reverse of their order on the wire, least significant first.
        LinkLog(QStringLiteral("---Error> Set_all1[%1]:%2_%3_%4_%5")
                    .arg(r.element).arg(b[3]).arg(b[2]).arg(b[1]).arg(b[0]));
    }
    // Done for every accepted reply; one without register 16 converts the code already in the
    // image.
    LoadRaw = LoadCodeToValue(RegValue(Reg::LoadCode));
    LoadValue = LoadRaw;
    // Runs before the filter, while LoadValue still equals LoadRaw.
    ContinueHoldRepeat();
    if (LoadFilterOn)
        LoadValue = LoadFilterWindow.push(LoadValue, FilterCount, FilterRemoveCount);
    // Comes last so that the recorded reading holds the filtered load.
    if (CarriesLoad(startReg, n / 4))
        NoteHighest();
    return stored;
}

void ResetReceiveState()
{
    Hid99Count = 0;
    LoadFilterOn = false;
    LoadFilterWindow.reset();
    g_highest = {};
    g_longestGap = {};
    g_lastLoadReplyNs = {};
    g_newestLoadReplyNs = 0;
}
