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

#include <algorithm>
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
// was read at the hole). `open`: the silence was still running when the specimen
// ended, and no sample came after it: it reaches to the end, and any load the machine
// went to meanwhile is unknown.
struct SampleHole {
    double seconds = 0;
    int first = 0, last = 0;
    bool atEnd = false;
    bool open = false;
    // An edge of the hole lies in DataNo lo..hi.
    bool Touches(int lo, int hi) const { return first <= hi && lo <= last; }
    // The stretch between the samples DataNo `point` - 1 and `point` may lie in the
    // hole: both are its edges (a crossing read at `point` may have been anywhere in it).
    // A crossing between two samples taken after the hole was measured.
    bool Spans(int point) const { return first < point && point <= last; }
};

// A value read where the load, an extension or a displacement crossed a set value: at
// the first sample at or past it, DataNo `point`, the crossing lying between that
// sample and the one before.
struct CrossingRead {
    QString what;
    int point = 0;
};

class SampleWatch {
public:
    // A tick may come this much later than its interval, real time whatever the time
    // scale: starvation and holds happen on the computer's clock. A loaded computer
    // holds a program up for a few hundred ms (and the simulator waits for it that
    // long); a program held for seconds has missed the test.
    static constexpr qint64 kMaxLateNs = 2'000'000'000;
    // The controller is polled once per link tick ([LinkSet] ms, 100 ms in a new
    // installation) and the samples are taken every 100 ms. A loaded computer answers
    // a poll or two late now and then: its replies then come two or three ticks apart,
    // and the course between them is as good as sampled. Replies more than kHoleTicks
    // ticks apart are a hole: a load that peaked or crossed a result's line in it was
    // not seen (at 100 ms, a program held half a second at a bar's upper yield reads it
    // a few kN low). A tick shorter than the sampling's counts as kShortestTickMs: the
    // program's own work between two samples (a point stored, a step's commands, the
    // display) holds the replies up some tens of ms whatever the link's pace, and a
    // loaded computer a few hundred. Real time, whatever the time scale, as the
    // lateness above.
    static constexpr int kHoleTicks = 4;
    static constexpr int kShortestTickMs = 100;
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
    // The link polls the controller every `tickMs` ms (real time).
    void SetLinkTick(int tickMs) { tickNs_ = qint64(std::max(tickMs, kShortestTickMs)) * 1'000'000; }
    // Replies further apart than this (real ns) leave a hole.
    qint64 HoleNs() const { return kHoleTicks * tickNs_; }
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
    // and the next curve point stored is DataNo `nextPoint`. A hole beyond HoleNs() is
    // recorded, its edges from the point before to the points of this tick.
    void TickSamples(qint64 replyGapNs, int nextPoint);
    // The tick took its samples (`nextPoint` as above).
    void TickSampled(int nextPoint);
    // The holes of the specimen, with the next point `nextPoint`: one whose tick is
    // still running (the specimen ends in it) is atEnd and reaches the points it took.
    std::vector<SampleHole> Holes(int nextPoint) const;
    // An end comes while the controller's last reply is `silentNs` old: past HoleNs()
    // the silence is a hole that reaches to the end (open, atEnd), its edge the last
    // point stored (the next is DataNo `nextPoint`). The hole is recorded only once a
    // reply comes after a silence (TickSamples): at the end there is none.
    std::optional<SampleHole> SilenceAtEnd(qint64 silentNs, int nextPoint) const;
    // A value `what` is read at a crossing, at the sample that becomes DataNo `point`:
    // noted for the end of the specimen (Crossings), and the hole the crossing may lie
    // in, if any: one between that sample and the one before (SampleHole::Spans; the
    // hole of the tick that takes the sample reaches it).
    std::optional<SampleHole> ReadAtCrossing(const QString& what, int point);
    const std::vector<CrossingRead>& Crossings() const { return crossings_; }
    // A new specimen: its holes and crossings are forgotten.
    void ForgetHoles();

private:
    double Reach(qint64 fromNs, qint64 toNs) const;
    double scale_ = 1;
    qint64 tickNs_ = 100'000'000;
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
    std::vector<CrossingRead> crossings_;
};
