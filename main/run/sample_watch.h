// Whether the sampling followed the test. The program itself can stop running while
// the machine goes on (a debugger, a suspended computer, a process held by SIGSTOP):
// what it reads after such a hold says nothing of what happened meanwhile, and a bar
// that broke in the hold reads as one that carries nothing. A run with such a gap
// cannot give a result.
//
// Two signs, either enough: the sampling tick came much later than its interval (the
// program's clock saw the hold), or the piston moved between two samples further than
// the machine can in the time between them (the machine saw it). The program's clock
// for this counts the time the computer was suspended. A virtual machine that was
// paused is another matter: no clock inside it runs meanwhile, so only the piston can
// tell, and only where it travelled further than the machine can in the time the
// clock saw; a test that moves the piston a few millimetres in all (a cube, a beam)
// shows nothing there.
//
// Shorter holes do not end the run at once, but they are recorded: a result read at
// the edge of one is not a measured value (the load may have peaked in the hole, a
// proof line may cross the curve in it), and the specimen then ends without a result
// (the result calculation asks, see Holes()).
#pragma once

#include <optional>
#include <vector>
#include <QString>
#include <QtGlobal>

#include "main/core/machine_bounds.h"

struct SampleGap {
    enum class Kind { Clock, Travel, Hole } kind = Kind::Clock;
    double seconds = 0; // Clock, Hole: how long the sampling went unserved (real time)
    double fromMm = 0;  // Travel: the piston's position before and after
    double toMm = 0;
    QString what;       // Hole: the value that would be read at its edge
    // For the operator: what the program missed, in a few words.
    QString Text() const;
};

// A stretch of the test no sample covers: the controller's replies did not come for
// `seconds` (the program held up, or the controller silent). Its edges are the curve
// points taken next to it, DataNo `first` to `last`: the last point stored before it
// and those of the tick after it. `atEnd`: the specimen ended in that tick (its break
// was read at the hole).
struct SampleHole {
    double seconds = 0;
    int first = 0, last = 0;
    bool atEnd = false;
    // An edge of the hole lies in DataNo lo..hi.
    bool Touches(int lo, int hi) const { return first <= hi && lo <= last; }
};

class SampleWatch {
public:
    // A tick may come this much later than its interval, real time whatever the time
    // scale: starvation and holds happen on the computer's clock. A loaded computer
    // holds a program up for a few hundred ms (and the simulator waits for it that
    // long); a program held for seconds has missed the test.
    static constexpr qint64 kMaxLateNs = 2'000'000'000;
    // The controller is polled every 10 ms and the samples taken every 100 ms; a
    // loaded computer holds the program up for a few hundred ms now and then (the
    // sampling itself waits about 0.3 s at a yield or a break). Replies further
    // apart than this, ten sampling intervals, are a hole: real time, whatever the
    // time scale, as the lateness above.
    static constexpr qint64 kHoleNs = 1'000'000'000;
    // Faster than the piston of a machine this program drives can move (mm/s), and
    // the time added to the time between two samples for the reply clock's jitter.
    static constexpr double kMaxTravelMmPerS = bounds::PosiRateRegister;
    static constexpr double kTravelSlackS = 0.5;
    // After the position channel is zeroed here, replies the controller sent before it
    // took the zero still carry the old position for a few link ticks: for this long
    // (real time) a position is no movement. (The zero set here reads the same as the
    // controller's, so the window cannot end at the first reply of the zero.)
    static constexpr qint64 kZeroSettleNs = 1'000'000'000;

    // The machine's time runs `scale` times faster than the computer's (the
    // simulator's time scale; 1 at a real machine).
    void SetScale(double scale) { scale_ = scale > 0 ? scale : 1; }
    // The sampling starts (or resumes after a pause of its own): nothing before is
    // compared with what comes. The holes recorded stay (ForgetHoles).
    void Restart();
    // A tick of `intervalNs` begins at `nowNs`: a gap when it comes much later than
    // the end of the tick before.
    std::optional<SampleGap> TickBegins(qint64 nowNs, qint64 intervalNs);
    void TickEnded(qint64 nowNs);

    // What to do with one sample.
    struct Verdict {
        enum class Act { Take, Hold, Missed } act = Act::Take;
        std::optional<SampleGap> gap; // Missed: what was missed
        // Take: the sample held before was a wild position reading (the one after it
        // came back): it was dropped, never taken.
        std::optional<double> droppedMm;
    };
    // A sample read at `atNs` with the piston at `posiMm`. A piston that came there
    // faster than the machine can move is held (Hold: not taken): the next sample says
    // whether it went there. Still that far from where it was, the course was missed
    // (Missed); back within the machine's reach of it, the held reading was a wild one
    // of the sensor, dropped, and this one is taken. A position that lands at the zero
    // is the channel's zeroing, not a movement, nor is one read within kZeroSettleNs
    // after `zeroedNs`, when the channel was last zeroed here (0: never).
    Verdict Sample(qint64 atNs, double posiMm, qint64 zeroedNs = 0);

    // The samples of a tick are about to be taken: the controller's replies since the
    // samples of the tick before came at most `replyGapNs` apart (0: none to tell),
    // and the next curve point stored is DataNo `nextPoint`. A hole beyond kHoleNs is
    // recorded, its edges from the point before to the points of this tick.
    void TickSamples(qint64 replyGapNs, int nextPoint);
    // The tick took its samples (`nextPoint` as above).
    void TickSampled(int nextPoint);
    // The holes of the specimen, with the next point `nextPoint`: one whose tick is
    // still running (the specimen ends in it) is atEnd and reaches the points it took.
    std::vector<SampleHole> Holes(int nextPoint) const;
    // A new specimen.
    void ForgetHoles();

private:
    double Reach(qint64 fromNs, qint64 toNs) const;
    double scale_ = 1;
    std::optional<qint64> tickEndNs_;
    std::optional<qint64> sampleNs_;
    double samplePosi_ = 0;
    struct Held {
        qint64 atNs = 0;
        double posiMm = 0;
    };
    std::optional<Held> held_;
    std::vector<SampleHole> holes_;
    bool holeOpen_ = false; // the last hole's tick is running
};
