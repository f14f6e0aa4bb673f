#include "main/link/link_scheduler.h"

#include <algorithm>
#include <utility>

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
        return TurnaroundMs + LateReplyMarginMs;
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

qint64 LinkScheduler::quietAt(const ControllerTransport::Policy& p) const
{
    if (p.baudRate <= 0)
        return 0;
    const qint64 charUs = (10LL * 1000000 + p.baudRate - 1) / p.baudRate;
    return heardUs_ + FrameGapUs(p.baudRate) + owed_ * charUs;
}

void LinkScheduler::Heard(Wire& wire, int bytes)
{
    heardUs_ = wire.nowUs();
    owed_ = std::max(0, owed_ - bytes);
}

void LinkScheduler::answerTaken(const ControllerTransport::Policy& p)
{
    if (rt_.AwaitedReplies <= 0 || p.ticksOnly) {
        settling_ = false;
        return;
    }
    // A TCP connection carries a late answer and the repeat's one after the other,
    // and a frame sent meanwhile crosses neither: the answer is taken as the repeat's.
    if (p.baudRate <= 0) {
        rt_.AwaitedReplies = 0;
        settling_ = false;
        return;
    }
    // The answer of a controller that heard the repeat too begins within its
    // turnaround after this one.
    settling_ = true;
}

void LinkScheduler::settle(Wire& wire, const ControllerTransport::Policy& p)
{
    if (!settling_)
        return;
    if (rt_.AwaitedReplies > 0 && wire.nowUs() < heardUs_ + FrameGapUs(p.baudRate) + TurnaroundMs * 1000LL)
        return;
    settling_ = false;
    rt_.AwaitedReplies = 0;
    // A refused answer whose frame was repeated: the repeat went unheard.
    if (!rt_.ReplyDone && refused_)
        repeatNow_ = true;
}

bool LinkScheduler::AnswerArrived(Wire& wire, bool echo)
{
    rt_.NoReplyTicks = 0;
    rt_.ReplyDone = true;
    refusedInRow_ = 0;
    unanswered_ = 0;
    owed_ = 0;
    if (rt_.AwaitedReplies <= 0)
        return false;
    --rt_.AwaitedReplies;
    answerTaken(wire.policy());
    if (rt_.AwaitedReplies == 0 || settling_) {
        answeredHere_ = true;
        echoHere_ = echo;
    }
    return rt_.AwaitedReplies == 0;
}

void LinkScheduler::AnswerRefused(Wire& wire, int owed)
{
    if (rt_.ReplyDone || refused_ || rt_.AwaitedReplies <= 0)
        return;
    refused_ = true;
    unanswered_ = 0;
    ++refusedInRow_;
    owed_ = std::max(owed_, owed);
    --rt_.AwaitedReplies;
    answerTaken(wire.policy());
    // The answer to a repeat that crossed a late reply is still to come.
    repeatNow_ = rt_.AwaitedReplies == 0;
}

bool LinkScheduler::quickRepeatDue(const ControllerTransport::Policy& p) const
{
    // Over TCP the rest of a refused answer comes whole soon after its head.
    return !rt_.ReplyDone && repeatNow_ && refusedInRow_ <= QuickRepeats && (p.baudRate > 0 || owed_ == 0);
}

bool LinkScheduler::lostRepeatDue(Wire& wire, const ControllerTransport::Policy& p) const
{
    if (rt_.ReplyDone || p.ticksOnly || unanswered_ != 1 || rt_.AwaitedReplies <= 0)
        return false;
    return !rt_.LastFrame.isEmpty() && wire.nowUs() - sentUs_ >= AnswerWindowMs(p.baudRate, rt_.LastFrame) * 1000;
}

void LinkScheduler::Parsed(Wire& wire)
{
    const ControllerTransport::Policy p = wire.policy();
    const bool answered = std::exchange(answeredHere_, false);
    const bool echo = std::exchange(echoHere_, false);
    if (p.ticksOnly)
        return; // USB keeps its own rhythm (a command goes out twice there)
    // A write the controller has echoed costs the sampling no reply: the next frame
    // (the next queued write, or the status poll) goes out as soon as the line allows,
    // not a tick later. A step's rate and its command word, or a stop, would otherwise
    // each take the place of a status poll, and the run would read nothing of the
    // machine for a tick per frame just where it changes its course (the yield, the
    // break). Nor does a stop that heads the queue wait for the tick, nor a command word
    // that moves the machine once the status reply it waited for has come (HeadDue):
    // the step changes as soon as the controller was read. And after an exchange that
    // outlasted a tick (a slow line with a short tick) the next frame follows once the
    // line is quiet: the line is kept busy, never crossed. The polls otherwise keep the
    // tick's pace.
    if (answered)
        goOn_ = echo || HeadDue() || (p.baudRate > 0 && rt_.TicksSinceSend >= 2);
    const qint64 quiet = std::max(wire.nowUs(), quietAt(p));
    if (settling_ && !(goOn_ && HeadIsStop(queue_)))
        wire.wakeAt(heardUs_ + FrameGapUs(p.baudRate) + TurnaroundMs * 1000LL);
    else if (goOn_ && rt_.ReplyDone)
        wire.wakeAt(quiet);
    else if (quickRepeatDue(p))
        wire.wakeAt(quiet);
}

void LinkScheduler::Wake(Wire& wire)
{
    if (!wire.ready())
        return;
    const ControllerTransport::Policy p = wire.policy();
    settle(wire, p);
    const bool held = std::exchange(tickHeld_, false);
    const bool free = rt_.ReplyDone && (rt_.AwaitedReplies == 0 || HeadIsStop(queue_));
    const bool lost = lostRepeatDue(wire, p);
    if (held || lost || quickRepeatDue(p) || (goOn_ && free))
        run(wire, lost);
}

void LinkScheduler::Forget()
{
    refused_ = repeatNow_ = settling_ = goOn_ = tickHeld_ = false;
    answeredHere_ = echoHere_ = false;
    refusedInRow_ = unanswered_ = owed_ = 0;
}

void LinkScheduler::send(Wire& wire, const ControllerTransport::Policy& p, const QString& frame, bool repeat)
{
    wire.sendFrame(frame);
    rt_.TicksSinceSend = 0;
    refused_ = repeatNow_ = goOn_ = settling_ = false;
    owed_ = 0;
    unanswered_ = repeat ? unanswered_ + 1 : 1;
    sentUs_ = wire.nowUs();
    awaitWindow(wire, p);
}

void LinkScheduler::awaitWindow(Wire& wire, const ControllerTransport::Policy& p)
{
    // Woken when the answer window has passed: a frame lost on the way goes again
    // then, not at a tick up to a tick later.
    if (!p.ticksOnly && unanswered_ == 1 && !rt_.LastFrame.isEmpty())
        wire.wakeAt(sentUs_ + AnswerWindowMs(p.baudRate, rt_.LastFrame) * 1000);
}

void LinkScheduler::tick(Wire& wire)
{
    run(wire, false);
}

void LinkScheduler::run(Wire& wire, bool lost)
{
    if (!wire.ready())
        return;
    const ControllerTransport::Policy p = wire.policy();
    tickHeld_ = false;
    const qint64 quiet = quietAt(p);
    if (quiet > wire.nowUs()) {
        // Within the silence that ends the last byte heard (or before the rest of a
        // refused answer can have passed): the tick runs when the line is quiet, and
        // is counted then.
        tickHeld_ = true;
        wire.wakeAt(quiet);
        return;
    }
    if (rt_.NoReplyTicks > OfflineAfterTicks) {
        // The wire is recovered (reopened, reconnected): nothing sent before is
        // still coming, and the next tick repeats the frame at once.
        rt_.AwaitedReplies = 0;
        rt_.TicksSinceSend = FLinkRuntime::NothingOnTheWay;
        settling_ = false;
        wire.timedOut();
        return;
    }
    settle(wire, p);
    const QString& last = rt_.LastFrame.isEmpty() && p.pollWhenNothingSent ? p.statusPoll : rt_.LastFrame;
    const int every = RepeatTicks(p, last, wire.tickMs());
    if (rt_.ReplyDone && rt_.AwaitedReplies > 0 && rt_.TicksSinceSend < every && !HeadIsStop(queue_)) {
        // A late reply came after its frame was sent again: the answer to the repeat
        // may still be due, and a frame now would cross it. A stop does not wait for
        // it: after a silence the repeats sent into it are mostly never answered, and
        // the machine would drive on meanwhile (a crossed stop is repeated as any frame
        // is). The tick runs again once the line has stayed quiet.
        tickHeld_ = settling_;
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
            send(wire, p, head, false);
        } else {
            if (p.headLeavesOnReply)
                rt_.HidQueueHeadOut = false;
            send(wire, p, p.statusPoll, false);
        }
    } else if (every > 0 && !last.isEmpty() && (rt_.TicksSinceSend >= every || repeatNow_ || lost)) {
        ++rt_.AwaitedReplies;
        send(wire, p, last, true);
    } else if (!repeatNow_) {
        awaitWindow(wire, p); // a wake-up of the line's silence took the place of its own
    }
    rt_.ReplyDone = false;
    ++rt_.NoReplyTicks;
    CountTick(rt_.TicksSinceSend);
}
