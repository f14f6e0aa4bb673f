#include "main/link/link_scheduler.h"

#include <algorithm>

#include "main/link/commands.h"
#include "main/link/protocol.h"
#include "main/link/regmap.h"

namespace {

void CountTick(int& ticks)
{
    if (ticks < FLinkRuntime::NothingOnTheWay)
        ++ticks;
}

bool HeadIsStop(const QStringList& queue)
{
    return !queue.isEmpty() && WritesStop(queue.first());
}

// A command word at the head that sets the machine moving or changes its course.
bool HeadIsMotion(const QStringList& queue)
{
    return !queue.isEmpty() && FloatWrittenTo(queue.first(), Reg::Command) && MovesMachine(queue.first());
}

} // namespace

qint64 LinkScheduler::FrameGapUs(int baud)
{
    return baud > 0 ? (35LL * 1000000 + baud - 1) / baud : 0;
}

qint64 LinkScheduler::AnswerWindowMs(int baud, const QString& frame)
{
    if (baud <= 0)
        return 0;
    const std::optional<QByteArray> bytes = FrameTextToBytes(frame);
    const qint64 wireBytes = (bytes ? bytes->size() : 0) + ExpectedReplyLength(frame);
    const qint64 wireUs = (wireBytes * 10 * 1000000 + baud - 1) / baud + 2 * FrameGapUs(baud);
    return (wireUs + 999) / 1000 + TurnaroundMs + LateReplyMarginMs;
}

int LinkScheduler::RepeatTicks(const ControllerTransport::Policy& p, const QString& frame, int tickMs)
{
    if (p.repeatEveryTicks <= 0 || p.baudRate <= 0 || tickMs <= 0)
        return p.repeatEveryTicks;
    const qint64 ticks = (AnswerWindowMs(p.baudRate, frame) + tickMs - 1) / tickMs;
    return int(std::max<qint64>(p.repeatEveryTicks, ticks));
}

bool LinkScheduler::motionWaits() const
{
    // A USB command whose first report went out gets its second at once.
    return HeadIsMotion(queue_) && !statusFresh_ && !rt_.HidQueueHeadOut;
}

bool LinkScheduler::HeadDue() const
{
    if (rt_.ManualMode == 1)
        return false;
    return HeadIsStop(queue_) || (motionPolled_ && HeadIsMotion(queue_) && statusFresh_ && !held_ && !pollFirst_);
}

bool LinkScheduler::AnswerArrived()
{
    rt_.NoReplyTicks = 0;
    rt_.ReplyDone = true;
    return rt_.AwaitedReplies > 0 && --rt_.AwaitedReplies == 0;
}

void LinkScheduler::AnswerRefused()
{
    if (rt_.ReplyDone || refused_ || rt_.AwaitedReplies <= 0)
        return;
    refused_ = true;
    // The answer to a repeat that crossed a late reply is still to come.
    repeatNow_ = --rt_.AwaitedReplies == 0;
}

void LinkScheduler::send(Wire& wire, const QString& frame)
{
    wire.sendFrame(frame);
    rt_.TicksSinceSend = 0;
    refused_ = repeatNow_ = false;
}

void LinkScheduler::tick(Wire& wire)
{
    if (!wire.ready())
        return;
    const ControllerTransport::Policy p = wire.policy();
    if (rt_.NoReplyTicks > OfflineAfterTicks) {
        // The wire is recovered (reopened, reconnected): nothing sent before is
        // still coming, and the next tick repeats the frame at once.
        rt_.AwaitedReplies = 0;
        rt_.TicksSinceSend = FLinkRuntime::NothingOnTheWay;
        wire.timedOut();
        return;
    }
    const QString& last = rt_.LastFrame.isEmpty() && p.pollWhenNothingSent ? p.statusPoll : rt_.LastFrame;
    const int every = RepeatTicks(p, last, wire.tickMs());
    if (rt_.ReplyDone && rt_.AwaitedReplies > 0 && rt_.TicksSinceSend < every && !HeadIsStop(queue_)) {
        // A late reply came after its frame was sent again: the answer to the repeat
        // is still due, and a frame now would cross it. A stop does not wait for it:
        // after a silence the repeats sent into it are mostly never answered, and the
        // machine would drive on for their whole window (a crossed stop is repeated as
        // any frame is).
        ++rt_.NoReplyTicks;
        CountTick(rt_.TicksSinceSend);
        return;
    }
    if (rt_.ReplyDone) {
        // Manual mode is entered only once the queued commands have gone out.
        if (rt_.ManualMode == 2 && queue_.isEmpty())
            rt_.ManualMode = 1;
        rt_.AwaitedReplies = 1;
        const bool pollOnly = (pollFirst_ || held_) && !HeadIsStop(queue_);
        const bool polledFor = motionWaits();
        motionPolled_ = polledFor;
        if (!pollOnly && !queue_.isEmpty() && rt_.ManualMode != 1 && !polledFor) {
            const QString head = queue_.first().trimmed();
            if (p.headLeavesOnReply)
                rt_.HidQueueHeadOut = true; // removed when its reply arrives
            else
                queue_.removeFirst();
            statusFresh_ = false;
            send(wire, head);
        } else {
            if (p.headLeavesOnReply)
                rt_.HidQueueHeadOut = false;
            send(wire, p.statusPoll);
        }
    } else if (every > 0 && !last.isEmpty() && (rt_.TicksSinceSend >= every || repeatNow_)) {
        ++rt_.AwaitedReplies;
        send(wire, last);
    }
    rt_.ReplyDone = false;
    ++rt_.NoReplyTicks;
    CountTick(rt_.TicksSinceSend);
}
