#include "main/link/link_scheduler.h"

#include <algorithm>

#include "main/link/protocol.h"

int LinkScheduler::RepeatTicks(const ControllerTransport::Policy& p, const QString& frame, int tickMs)
{
    if (p.repeatEveryTicks <= 0 || p.baudRate <= 0 || tickMs <= 0)
        return p.repeatEveryTicks;
    const std::optional<QByteArray> bytes = FrameTextToBytes(frame);
    const qint64 wireBytes = (bytes ? bytes->size() : 0) + ExpectedReplyLength(frame);
    const qint64 wireMs = (wireBytes * 10 * 1000 + p.baudRate - 1) / p.baudRate;
    const qint64 ticks = (wireMs + tickMs - 1) / tickMs;
    return int(std::max<qint64>(p.repeatEveryTicks, ticks));
}

void LinkScheduler::tick(Wire& wire)
{
    if (!wire.ready())
        return;
    const ControllerTransport::Policy p = wire.policy();
    if (rt_.NoReplyTicks > OfflineAfterTicks) {
        wire.timedOut();
        return;
    }
    if (rt_.ReplyDone) {
        // Manual mode is entered only once the queued commands have gone out.
        if (rt_.ManualMode == 2 && queue_.isEmpty())
            rt_.ManualMode = 1;
        if (!queue_.isEmpty() && rt_.ManualMode != 1) {
            const QString head = queue_.first().trimmed();
            if (p.headLeavesOnReply)
                rt_.HidQueueHeadOut = true; // removed when its reply arrives
            else
                queue_.removeFirst();
            wire.sendFrame(head);
        } else {
            if (p.headLeavesOnReply)
                rt_.HidQueueHeadOut = false;
            wire.sendFrame(p.statusPoll);
        }
    } else {
        const QString& again = rt_.LastFrame.isEmpty() && p.pollWhenNothingSent ? p.statusPoll : rt_.LastFrame;
        const int every = RepeatTicks(p, again, wire.tickMs());
        if (every > 0 && rt_.NoReplyTicks % every == 0 && !again.isEmpty())
            wire.sendFrame(again);
    }
    rt_.ReplyDone = false;
    ++rt_.NoReplyTicks;
}
