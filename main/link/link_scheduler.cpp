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

namespace {

// The frame and its reply on a line of `baud`, with the silence after each (µs).
qint64 WireUs(int baud, const QString& frame)
{
    if (baud <= 0)
        return 0;
    const std::optional<QByteArray> bytes = FrameTextToBytes(frame);
    const qint64 wireBytes = (bytes ? bytes->size() : 0) + ExpectedReplyLength(frame);
    return (wireBytes * 10 * 1000000 + baud - 1) / baud + 2 * LinkScheduler::FrameGapUs(baud);
}

} // namespace

qint64 LinkScheduler::AnswerWindowMs(int baud, const QString& frame)
{
    return (WireUs(baud, frame) + 999) / 1000 + TurnaroundMs + LateReplyMarginMs;
}

qint64 LinkScheduler::TcpWindowMs(qint64 slowestUs, int repeatTicks, int tickMs)
{
    const qint64 least = TurnaroundMs + LateReplyMarginMs;
    const qint64 most = std::max<qint64>(least, qint64(repeatTicks) * tickMs);
    if (slowestUs < 0)
        return most;
    return std::clamp<qint64>((2 * slowestUs + 999) / 1000, least, most);
}

qint64 LinkScheduler::SlowestAnswerUs() const
{
    if (answers_ == 0)
        return -1;
    const int n = std::min<int>(answers_, AnswerTimesKept);
    return *std::max_element(answerUs_.begin(), answerUs_.begin() + n);
}

qint64 LinkScheduler::windowUs(const Wire& wire, const ControllerTransport::Policy& p, const QString& frame) const
{
    if (p.baudRate > 0)
        return AnswerWindowMs(p.baudRate, frame) * 1000;
    return TcpWindowMs(SlowestAnswerUs(), p.repeatEveryTicks, wire.tickMs()) * 1000;
}

qint64 LinkScheduler::settledAtUs(const Wire& wire, const ControllerTransport::Policy& p) const
{
    // On the pair the answer of a controller that heard the repeat too begins within
    // its turnaround after the last; over TCP it may take as long as any answer, and
    // as long as the one that came took (it may be the first send's, late).
    if (p.baudRate > 0)
        return heardUs_ + FrameGapUs(p.baudRate) + TurnaroundMs * 1000LL;
    return std::max(heardUs_ + windowUs(wire, p, rt_.LastFrame),
                    sentUs_ + (heardUs_ - firstSentUs_) + LateReplyMarginMs * 1000LL);
}

qint64 LinkScheduler::exchangeUs(const ControllerTransport::Policy& p, const QString& frame) const
{
    const qint64 slowest = SlowestAnswerUs();
    if (slowest >= 0)
        return slowest;
    return WireUs(p.baudRate, frame) + TurnaroundMs * 1000LL;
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
    // Another send of this frame may still be answered: a frame sent before that
    // answer is in would take it for its own (a TCP connection carries a late answer
    // and the repeat's one after the other; on the pair the next frame would also
    // collide with it).
    settling_ = rt_.AwaitedReplies > 0 && !p.ticksOnly;
}

void LinkScheduler::settle(Wire& wire, const ControllerTransport::Policy& p)
{
    if (!settling_)
        return;
    if (rt_.AwaitedReplies > 0 && wire.nowUs() < settledAtUs(wire, p))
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
    if (rt_.AwaitedReplies == 1) {
        // The last answer awaited is that of the frame sent last: its time tells
        // how long answers take on this link.
        answerUs_[size_t(answers_ % AnswerTimesKept)] = std::max<qint64>(0, wire.nowUs() - sentUs_);
        ++answers_;
        rt_.AnswerUs = SlowestAnswerUs();
    }
    --rt_.AwaitedReplies;
    answerTaken(wire.policy());
    if (rt_.AwaitedReplies == 0 || settling_) {
        answeredHere_ = true;
        echoHere_ = echo;
    }
    return rt_.AwaitedReplies == 0;
}

void LinkScheduler::AnswerRefused(Wire& wire, int owed, bool otherSize)
{
    const ControllerTransport::Policy p = wire.policy();
    owed_ = std::max(owed_, owed);
    if (otherSize && p.baudRate <= 0)
        return; // another frame's late answer: this one's is still to come
    if (rt_.ReplyDone || refused_ || rt_.AwaitedReplies <= 0)
        return;
    refused_ = true;
    unanswered_ = 0;
    if (++refusedInRow_ == 1)
        burstEndUs_ = wire.nowUs() + qint64(wire.tickMs()) * 1000;
    --rt_.AwaitedReplies;
    answerTaken(p);
    // The answer to a repeat that crossed a late reply is still to come.
    repeatNow_ = rt_.AwaitedReplies == 0;
}

bool LinkScheduler::quickRepeatDue(const Wire& wire, const ControllerTransport::Policy& p) const
{
    // Over TCP the rest of a refused answer comes whole soon after its head.
    if (rt_.ReplyDone || !repeatNow_ || !(p.baudRate > 0 || owed_ == 0))
        return false;
    if (refusedInRow_ <= QuickRepeats)
        return true;
    return std::max(wire.nowUs(), quietAt(p)) + exchangeUs(p, rt_.LastFrame) <= burstEndUs_;
}

bool LinkScheduler::lostRepeatDue(Wire& wire, const ControllerTransport::Policy& p) const
{
    if (rt_.ReplyDone || p.ticksOnly || unanswered_ != 1 || rt_.AwaitedReplies <= 0)
        return false;
    return !rt_.LastFrame.isEmpty() && wire.nowUs() - sentUs_ >= windowUs(wire, p, rt_.LastFrame);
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
    // the step changes as soon as the controller was read. Nor does a read the queue
    // asked for (the read-back of the controller's points after a connect, each read
    // twice): the status polls, which the samples come from, wait until it is all in.
    // And after an exchange that outlasted a tick (a slow line with a short tick) the
    // next frame follows once the line is quiet: the line is kept busy, never crossed.
    // The polls otherwise keep the tick's pace.
    if (answered) {
        const bool queuedRead = !echo && CompactFrameText(rt_.LastFrame) != CompactFrameText(p.statusPoll);
        goOn_ = echo || queuedRead || HeadDue() ||
               (p.baudRate > 0 && wire.nowUs() - sentUs_ >= qint64(wire.tickMs()) * 1000);
    }
    const qint64 quiet = std::max(wire.nowUs(), quietAt(p));
    if (settling_ && !(goOn_ && HeadIsStop(queue_)))
        wire.wakeAt(settledAtUs(wire, p));
    else if (goOn_ && rt_.ReplyDone)
        wire.wakeAt(quiet);
    else if (quickRepeatDue(wire, p))
        wire.wakeAt(quiet);
    else if (tickHeld_ && stopHeldUs_ >= 0)
        wire.wakeAt(std::max(wire.nowUs(), heldUntil(p))); // bytes heard meanwhile do not hold a stop longer
}

void LinkScheduler::Wake(Wire& wire)
{
    if (!wire.ready())
        return;
    const ControllerTransport::Policy p = wire.policy();
    settle(wire, p);
    const bool held = tickHeld_;
    const bool free = rt_.ReplyDone && (rt_.AwaitedReplies == 0 || HeadIsStop(queue_));
    const bool lost = lostRepeatDue(wire, p);
    if (held || lost || quickRepeatDue(wire, p) || (goOn_ && free))
        run(wire, lost, false);
}

void LinkScheduler::Forget()
{
    // (The answer times measured are the line's, and stay.)
    refused_ = repeatNow_ = settling_ = goOn_ = tickHeld_ = heldCounted_ = false;
    answeredHere_ = echoHere_ = false;
    refusedInRow_ = unanswered_ = owed_ = 0;
    stopHeldUs_ = -1;
}

void LinkScheduler::send(Wire& wire, const ControllerTransport::Policy& p, const QString& frame, bool repeat)
{
    wire.sendFrame(frame);
    rt_.TicksSinceSend = 0;
    refused_ = repeatNow_ = goOn_ = settling_ = false;
    owed_ = 0;
    stopHeldUs_ = -1;
    unanswered_ = repeat ? unanswered_ + 1 : 1;
    sentUs_ = wire.nowUs();
    if (!repeat)
        firstSentUs_ = sentUs_;
    awaitWindow(wire, p);
}

void LinkScheduler::awaitWindow(Wire& wire, const ControllerTransport::Policy& p)
{
    // Woken when the answer window has passed: a frame lost on the way goes again
    // then, not at a tick up to a tick later.
    if (!p.ticksOnly && unanswered_ == 1 && !rt_.LastFrame.isEmpty())
        wire.wakeAt(sentUs_ + windowUs(wire, p, rt_.LastFrame));
}

bool LinkScheduler::stopThroughBusyLine(Wire& wire, const ControllerTransport::Policy& p)
{
    const bool due = rt_.ReplyDone ? HeadIsStop(queue_) && rt_.ManualMode != 1 : WritesStop(rt_.LastFrame);
    if (!due || p.baudRate <= 0) {
        stopHeldUs_ = -1;
        return false;
    }
    if (stopHeldUs_ < 0)
        stopHeldUs_ = wire.nowUs();
    return wire.nowUs() >= stopHeldUs_ + FrameGapUs(p.baudRate);
}

qint64 LinkScheduler::heldUntil(const ControllerTransport::Policy& p) const
{
    const qint64 quiet = quietAt(p);
    return stopHeldUs_ >= 0 ? std::min(quiet, stopHeldUs_ + FrameGapUs(p.baudRate)) : quiet;
}

void LinkScheduler::countRun(bool atTick, bool counted)
{
    // Only the ticks count towards a silence: a frame sent between them (a refused
    // reply asked again, the next write after an echo) is no tick.
    // Nor does a frame sent between them count a tick of its own: its ticks start with
    // the next one, so a repeat counted in ticks comes no sooner after it than after a
    // frame sent at a tick.
    if (!atTick)
        return;
    ++rt_.NoReplyTicks;
    if (!counted)
        CountTick(rt_.TicksSinceSend);
}

void LinkScheduler::timeOut(Wire& wire)
{
    // The wire is recovered (reopened, reconnected): nothing sent before is still
    // coming, and the next tick repeats the frame at once.
    rt_.AwaitedReplies = 0;
    rt_.TicksSinceSend = FLinkRuntime::NothingOnTheWay;
    settling_ = tickHeld_ = heldCounted_ = false;
    stopHeldUs_ = -1;
    wire.timedOut();
}

void LinkScheduler::tick(Wire& wire)
{
    run(wire, false, true);
}

void LinkScheduler::run(Wire& wire, bool lost, bool atTick)
{
    if (!wire.ready())
        return;
    const ControllerTransport::Policy p = wire.policy();
    // A tick held for the line's quiet was counted when it came.
    const bool counted = std::exchange(heldCounted_, false) && !atTick;
    tickHeld_ = false;
    if (quietAt(p) > wire.nowUs() && !stopThroughBusyLine(wire, p)) {
        // Within the silence that ends the last byte heard (or before the rest of a
        // refused answer can have passed): the run waits until the line is quiet. A
        // tick counts now all the same, as one without a reply: a line that never
        // falls quiet is found lost in its ticks as a silent one is.
        if (atTick && rt_.NoReplyTicks > OfflineAfterTicks) {
            timeOut(wire);
            return;
        }
        countRun(atTick, counted);
        tickHeld_ = true;
        heldCounted_ = true;
        wire.wakeAt(heldUntil(p));
        return;
    }
    if (rt_.NoReplyTicks > OfflineAfterTicks) {
        timeOut(wire);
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
        heldCounted_ = settling_;
        countRun(atTick, counted);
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
    countRun(atTick, counted);
}
