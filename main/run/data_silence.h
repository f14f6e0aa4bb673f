// Whether the controller's replies stopped coming while the sampling runs: the
// sampling ticks that find no new reply, judged in real time.
//
// The link polls the controller every link tick of the computer's time whatever the
// pace of the run's clock, and the commands it sends take a poll's place now and
// then. A run whose sampling ticks come faster than the link's (a faster simulator
// with the link's usual tick) finds several ticks in a row without a reply on a sound
// link: the silence is a gap only once it lasts both ten sampling ticks and ten link
// ticks. Time the program itself was held up is not the controller's silence: a tick
// that came late adds at most two of the longer ticks to it. The length told is the
// time from the last tick that found a reply to the next.
#pragma once

#include <QtGlobal>

class DataSilence {
public:
    // Sampling ticks and link ticks a silence lasts before it is a gap.
    static constexpr int kTicks = 10;
    // A gap that ended is told for this long of a sound link (real time), then its
    // note goes; the function log keeps it.
    static constexpr qint64 kToldNs = 5'000'000'000;

    struct Change {
        enum class Kind {
            None,
            Began, // no reply for a gap's length: the samples stop
            Ended, // the replies came back after `seconds` (real time)
            Over,  // the link has been sound for kToldNs since the gap ended
        } kind = Kind::None;
        double seconds = 0;
    };

    // The sampling starts or resumes at `nowNs`: the silence counts from there. A gap
    // that was going on is over for the sampling (it was not measured to its end).
    void Restart(qint64 nowNs);
    // A sampling tick at `nowNs` (real time, ns); `fresh` when a reply came since the
    // tick before. `samplingMs` and `linkMs`: the two ticks' intervals in real time.
    Change Tick(qint64 nowNs, bool fresh, int samplingMs, int linkMs);
    // A new specimen: nothing is told of the one before.
    void Forget();

private:
    bool started_ = false;
    qint64 lastFreshNs_ = 0; // the last tick that found a reply, or the restart
    qint64 lastTickNs_ = 0;
    qint64 silentNs_ = 0;    // the silence since lastFreshNs_ as the ticks saw it
    bool gap_ = false;       // a gap began and goes on
    bool told_ = false;      // a gap ended and is told, the link sound since soundSinceNs_
    qint64 soundSinceNs_ = 0;
};
