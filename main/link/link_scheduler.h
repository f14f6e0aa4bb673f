// The link scheduler's tick (Tm_com1): one frame per reply. Once the last reply is
// complete it sends the head of CommandQueue, or the status poll when the queue is
// empty or manual mode holds it; otherwise it repeats the last frame once its answer
// window has passed; after more than 50 ticks without a good reply it hands over to
// the wire's recovery.
//
// On a serial line (RS-485: one pair for both directions) a frame sent while the
// controller still answers collides with that answer. So an unanswered frame is
// repeated only after the frame, its answer, the controller's turnaround and a margin
// for a late reply; and when a repeat did cross a late reply, the controller answers
// the repeat as well: the next frame waits for that answer or its window.
#pragma once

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
    };

    static constexpr int OfflineAfterTicks = 50;
    // What a controller may take between the end of a frame and the start of its
    // answer, beyond the 3.5 characters of silence that end the frame.
    static constexpr int TurnaroundMs = 20;
    // A reply held up by a busy computer (ours, or the controller's) by tens of
    // milliseconds is still waited for.
    static constexpr int LateReplyMarginMs = 80;

    LinkScheduler(FLinkRuntime& rt, QStringList& queue) : rt_(rt), queue_(queue) {}
    void tick(Wire& wire);
    // The receive path took a good reply (read answer or write echo). True when it was
    // the last answer awaited: the line is free for the next frame.
    bool AnswerArrived();
    // A reply came in whole but was refused (its CRC, its size): the controller has
    // answered, and the line is free. The frame it answered goes again at the next
    // tick, not after the repeat interval: a bad reply on a serial line is common,
    // and six ticks without a sample would leave a hole in a running specimen's curve.
    // Once per frame sent; nothing while the answer to a repeat is still due.
    void AnswerRefused();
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
    // The frame and its reply on a line of `baud` (10 bits a byte), the silence of 3.5
    // characters after each, the turnaround and the margin for a late reply.
    static qint64 AnswerWindowMs(int baud, const QString& frame);
    // The silence that ends an RTU frame: 3.5 characters, in microseconds. No frame
    // starts sooner after the last byte heard.
    static qint64 FrameGapUs(int baud);

private:
    void send(Wire& wire, const QString& frame);
    // A motion word heads the queue and no status reply has come since the last frame
    // other than the poll: the poll goes first.
    bool motionWaits() const;

    FLinkRuntime& rt_;
    QStringList& queue_;
    bool pollFirst_ = false;
    bool held_ = false;
    bool statusFresh_ = false; // a status reply came after the last frame other than the poll
    bool motionPolled_ = false; // the last poll went out ahead of a motion word (motionWaits)
    bool refused_ = false;      // the answer to the last frame sent came and was refused
    bool repeatNow_ = false;    // so the frame goes again at the next tick
};
