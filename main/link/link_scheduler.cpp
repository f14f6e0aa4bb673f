#include "main/link/link_scheduler.h"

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
    } else if (p.repeatEveryTicks > 0 && rt_.NoReplyTicks % p.repeatEveryTicks == 0) {
        if (!rt_.LastFrame.isEmpty())
            wire.sendFrame(rt_.LastFrame);
        else if (p.pollWhenNothingSent)
            wire.sendFrame(p.statusPoll);
    }
    rt_.ReplyDone = false;
    ++rt_.NoReplyTicks;
}
