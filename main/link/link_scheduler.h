// The link scheduler's tick (Tm_com1): one frame per reply. Once the last reply is
// complete it sends the head of CommandQueue, or the status poll when the queue is
// empty or manual mode holds it; otherwise it repeats the last frame now and then;
// after more than 50 ticks without a good reply it hands over to the wire's recovery.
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

    LinkScheduler(FLinkRuntime& rt, QStringList& queue) : rt_(rt), queue_(queue) {}
    void tick(Wire& wire);

    // Ticks between two sends of an unanswered frame: the policy's count, but never
    // less than the time the frame and its reply take on a wire of `baud` (10 bits a
    // byte). A repeat sent sooner crosses the reply still on its way, and the
    // controller then answers twice.
    static int RepeatTicks(const ControllerTransport::Policy& p, const QString& frame, int tickMs);

private:
    FLinkRuntime& rt_;
    QStringList& queue_;
};
