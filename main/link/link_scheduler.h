// The link scheduler's tick (Tm_com1): one frame per reply. Once the last reply is
// complete it sends the head of CommandQueue, or the status poll when the queue is
// empty or manual mode holds it; otherwise it repeats the last frame once its answer
// window has passed; after more than 50 ticks without a good reply it hands over to
// the wire's recovery.
//
// A Modbus answer carries no tag of the request it answers: it is the answer of the
// frame sent last only because nothing else is on its way. So once a frame has been
// sent again, no other frame goes out until every answer that may still belong to it
// is in, or the line has stayed quiet long enough that none is coming; otherwise a
// late answer would be taken for the next read of its size (a block of the
// calibration read-back for the one after it).
//
// On a serial line (RS-485: one pair for both directions) a frame sent while the
// controller still answers collides with that answer. So no frame starts within the
// silence of 3.5 characters that ends the last byte heard; an unanswered frame is
// repeated only after the frame, its answer, the controller's turnaround and a margin
// for a late reply; and when a repeat did cross a late reply, the controller answers
// the repeat as well: the next frame waits for that answer. A line that never falls
// quiet (another device on the pair, a floating line, the wrong port) is no answer:
// each tick it holds counts as a tick without a reply, and a stop waits for it no
// longer than a frame's gap.
//
// TCP loses no frame: an answer that has not come is late, as a serial-device server
// in front of a slow line makes every answer (72 to 76 ms of wire time alone at 9600
// baud for these frames). So over TCP a frame is repeated no sooner than twice the
// slowest of the last answer times measured on the link, and before any was measured
// only at the repeat tick.
//
// A lost frame is as common on a serial line as a garbled one, and a running
// specimen reads the machine through these replies: a reply that is refused or lost
// costs about its own time on the line, never several ticks. A refused reply is asked
// for again as soon as the line is quiet after it, and so are the ones after it as
// long as the answer can still come within a tick of the first (a burst that leaves
// the line costs no sample); a lost one once its answer window has passed.
#pragma once

#include <array>
#include <QStringList>

#include "main/link/linkruntime.h"
#include "main/link/transport.h"

class LinkScheduler {
public:
    // What a tick needs of the link it serves.
    class Wire {
    public:
        virtual ~Wire() = default;
        virtual ControllerTransport::Policy policy() const = 0;
        // False while the wire cannot be served at all (USB: no device bound).
        virtual bool ready() const = 0;
        virtual void sendFrame(const QString& text) = 0;
        // More than 50 ticks without a good reply: mark the link offline and recover
        // it. Nothing is sent in that tick.
        virtual void timedOut() = 0;
        // The tick's interval in milliseconds.
        virtual int tickMs() const = 0;
        // The clock the line's silences are measured on, in microseconds.
        virtual qint64 nowUs() const = 0;
        // Call Wake at `us` on that clock (at once when it has passed); a later call
        // replaces an earlier one. Nothing while the ticks are stopped.
        virtual void wakeAt(qint64 us) = 0;
    };

    static constexpr int OfflineAfterTicks = 50;
    // What a controller may take between the end of a frame and the start of its
    // answer, beyond the 3.5 characters of silence that end the frame.
    static constexpr int TurnaroundMs = 20;
    // A reply held up by a busy computer (ours, or the controller's) by tens of
    // milliseconds is still waited for.
    static constexpr int LateReplyMarginMs = 80;
    // Refused replies in a row that are asked for again at once whatever they cost;
    // those after them only while the answer can still come within a tick of the
    // first. A controller whose replies stay garbled is asked at the ticks' pace from
    // then on, and is found offline by its ticks as a silent one is.
    static constexpr int QuickRepeats = 3;
    // Answer times kept to learn a TCP link's answer window from.
    static constexpr int AnswerTimesKept = 8;

    LinkScheduler(FLinkRuntime& rt, QStringList& queue) : rt_(rt), queue_(queue) {}
    // The regular tick (Tm_com1).
    void tick(Wire& wire);
    // The wire's call at the time asked for by wakeAt: a tick held for the line's
    // silence runs now, and so does a frame due before the next tick.
    void Wake(Wire& wire);

    // The receive path, for each chunk of bytes: Heard before it is parsed, then
    // AnswerArrived or AnswerRefused for each reply in it, then Parsed.
    void Heard(Wire& wire, int bytes);
    // A good reply (read answer, or write echo when `echo`). True when it was the last
    // answer awaited: the line is free for the next frame.
    bool AnswerArrived(Wire& wire, bool echo = false);
    // A reply was refused: the controller has answered. `owed`: bytes of that answer
    // still to come, as its header announced them (a reply of another size is refused
    // on its header alone); 0 when it came whole (its CRC, a garbled echo). The frame
    // it answered goes again as soon as the line is quiet after it: at once over TCP,
    // after the silence that ends its last byte on a serial line, and there only once
    // the rest of that answer has passed, so the repeat never collides with it. Once
    // per frame sent; nothing while the answer to a repeat is still due.
    // `otherSize`: a read reply of another size than the one asked. Over TCP that is
    // the late answer of another frame, read past: the frame's own is still awaited.
    // (On the pair it is taken as the answer: the late one crossed the frame, which
    // the controller, answering, did not hear.)
    void AnswerRefused(Wire& wire, int owed = 0, bool otherSize = false);
    // The chunk is parsed: asks the wire to wake the link when a frame is due before
    // the next tick.
    void Parsed(Wire& wire);
    // The wire was opened anew: nothing sent before is still on its way.
    void Forget();

    // A new connection first learns what the controller is doing: until a status
    // reply has come (StatusRead), only the status poll goes out, and a stop heading
    // the queue (the run's after a lost link) as it is; no other command, nor a read,
    // goes before the controller's state is known.
    void PollFirst() { pollFirst_ = true; }
    void StatusRead()
    {
        pollFirst_ = false;
        statusFresh_ = true;
    }
    // A command word that moves the machine goes out only right after a status reply,
    // with nothing sent between: what the controller reports is then judged against
    // the program's own last word before the next one could overwrite it (a stop the
    // program did not send, which that word would undo).
    // True when the head of the queue may go at once after the reply just taken: a
    // stop, or such a word whose status poll went out for it and has just been
    // answered.
    bool HeadDue() const;
    // While held, only the status poll and a stop heading the queue go out (the link
    // holds the program's commands while it confirms a stop it did not send).
    void HoldCommands(bool hold) { held_ = hold; }

    // Ticks between two sends of an unanswered frame, and the ticks a repeat's answer
    // is waited for: the policy's count, and on a wire of `baud` never less than the
    // frame's answer window (AnswerWindowMs).
    static int RepeatTicks(const ControllerTransport::Policy& p, const QString& frame, int tickMs);
    // The frame and its reply on a line of `baud` (10 bits a byte; nothing where the
    // wire's speed does not limit it, baud 0), the silence of 3.5 characters after
    // each, the turnaround and the margin for a late reply. On a serial line a frame
    // that got no answer at all is sent again once this has passed since it went out
    // (or RepeatTicks, if sooner): a frame lost on the way costs that much. A
    // controller silent to the repeat as well is asked again at RepeatTicks; USB only
    // ever at RepeatTicks. Over TCP this is the least window (TcpWindowMs).
    static qint64 AnswerWindowMs(int baud, const QString& frame);
    // A TCP link's answer window: twice the slowest of `slowestUs` (the answer times
    // last measured; below 0: none yet), no less than AnswerWindowMs and no more than
    // the repeat tick; the repeat tick while nothing was measured.
    static qint64 TcpWindowMs(qint64 slowestUs, int repeatTicks, int tickMs);
    // The silence that ends an RTU frame: 3.5 characters, in microseconds. No frame
    // starts sooner after the last byte heard.
    static qint64 FrameGapUs(int baud);

    // The slowest of the answer times last measured (µs), -1 before the first.
    qint64 SlowestAnswerUs() const;

private:
    // `repeat`: the frame sent last, once more.
    void send(Wire& wire, const ControllerTransport::Policy& p, const QString& frame, bool repeat);
    // A motion word heads the queue and no status reply has come since the last frame
    // other than the poll: the poll goes first.
    bool motionWaits() const;
    // When the line is quiet after the last byte heard (and the rest owed of a
    // refused answer); 0 on a wire without a line speed, where only owed bytes hold.
    qint64 quietAt(const ControllerTransport::Policy& p) const;
    // An answer came while a repeat's was also counted: once the line has stayed
    // quiet long enough after it (settledAtUs), no other answer is coming, and the
    // repeats went unheard.
    void settle(Wire& wire, const ControllerTransport::Policy& p);
    // Another answer than the last one counted is still awaited: the line is the
    // controller's until it is in or the line has stayed quiet that long.
    void answerTaken(const ControllerTransport::Policy& p);
    // When the answer of a repeat is no more awaited, the line having stayed quiet
    // since the last answer: on the pair once the controller's turnaround has passed;
    // over TCP once the answer window has, and the repeat has had as long for its
    // answer as the first send took for the answer that came.
    qint64 settledAtUs(const Wire& wire, const ControllerTransport::Policy& p) const;
    // The answer window of `frame` on this wire (µs).
    qint64 windowUs(const Wire& wire, const ControllerTransport::Policy& p, const QString& frame) const;
    // How long an answer to `frame` takes here: the slowest measured lately, else what
    // the line's speed and the turnaround give.
    qint64 exchangeUs(const ControllerTransport::Policy& p, const QString& frame) const;
    bool quickRepeatDue(const Wire& wire, const ControllerTransport::Policy& p) const;
    // The frame sent last got no answer at all, and its answer window has passed.
    bool lostRepeatDue(Wire& wire, const ControllerTransport::Policy& p) const;
    // Asks to be woken when the answer window of the frame sent last has passed.
    void awaitWindow(Wire& wire, const ControllerTransport::Policy& p);
    // A stop is due (heading the queue once the last answer is in, or sent last and
    // unanswered) and has waited a frame's gap for a line that does not fall quiet.
    bool stopThroughBusyLine(Wire& wire, const ControllerTransport::Policy& p);
    // When a run held for the line wakes: its quiet, or a waiting stop's gap.
    qint64 heldUntil(const ControllerTransport::Policy& p) const;
    // Counts a run: a regular tick as a tick without a reply (`atTick`), and every run
    // not counted yet as a tick since the last send.
    void countRun(bool atTick, bool counted);
    // More than 50 ticks without a good reply: the wire is recovered.
    void timeOut(Wire& wire);
    // The tick (`atTick`), or a run the wire woke; `lost`: the frame sent last is
    // repeated now, its window having passed.
    void run(Wire& wire, bool lost, bool atTick);

    FLinkRuntime& rt_;
    QStringList& queue_;
    bool pollFirst_ = false;
    bool held_ = false;
    bool statusFresh_ = false; // a status reply came after the last frame other than the poll
    bool motionPolled_ = false; // the last poll went out ahead of a motion word (motionWaits)
    bool refused_ = false;      // the answer to the last frame sent came and was refused
    bool repeatNow_ = false;    // so the frame goes again as soon as the line is quiet
    int refusedInRow_ = 0;      // refused replies since the last good one
    int unanswered_ = 0;        // sends of the current frame since it was last answered
    qint64 sentUs_ = 0;         // when the last frame went out
    qint64 firstSentUs_ = 0;    // when it went out the first time
    qint64 heardUs_ = -(1LL << 40); // when the last byte was heard
    int owed_ = 0;              // bytes of a refused answer not heard yet
    bool settling_ = false;     // waiting for the line to stay quiet (settle)
    bool answeredHere_ = false; // the last awaited answer came in the chunk being parsed
    bool echoHere_ = false;     // ... and it was the echo of a write
    bool goOn_ = false;         // the next frame goes as soon as the line is quiet
    bool tickHeld_ = false;     // a tick waits for the line's silence
    bool heldCounted_ = false;  // ... and was counted when it came
    qint64 stopHeldUs_ = -1;    // since when a due stop waits for a busy line
    qint64 burstEndUs_ = 0;     // a burst of refused replies is asked again at once until then
    std::array<qint64, AnswerTimesKept> answerUs_{}; // answer times last measured
    int answers_ = 0;           // answer times measured since the scheduler began
};
