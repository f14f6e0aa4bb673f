// Whether the sampling followed the test. The program itself can stop running while
// the machine goes on (a debugger, a suspended virtual machine, a process held by
// SIGSTOP): what it reads after such a hold says nothing of what happened meanwhile,
// and a bar that broke in the hold reads as one that carries nothing. A run with such
// a gap cannot give a result.
//
// Two signs, either enough: the sampling tick came much later than its interval (the
// program's clock saw the hold), or the piston moved between two samples further than
// the machine can in the time between them (the machine saw it, also where the
// program's clock stood still with it, as in a suspended virtual machine).
#pragma once

#include <optional>
#include <QString>
#include <QtGlobal>

#include "main/core/machine_bounds.h"

struct SampleGap {
    enum class Kind { Clock, Travel } kind = Kind::Clock;
    double seconds = 0; // Clock: how long the sampling went unserved (real time)
    double fromMm = 0;  // Travel: the piston's position before and after
    double toMm = 0;
    // For the operator: what the program missed, in a few words.
    QString Text() const;
};

class SampleWatch {
public:
    // A tick may come this much later than its interval, real time whatever the time
    // scale: starvation and holds happen on the computer's clock. A loaded computer
    // holds a program up for a few hundred ms (and the simulator waits for it that
    // long); a program held for seconds has missed the test.
    static constexpr qint64 kMaxLateNs = 2'000'000'000;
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
    // compared with what comes.
    void Restart();
    // A tick of `intervalNs` begins at `nowNs`: a gap when it comes much later than
    // the end of the tick before.
    std::optional<SampleGap> TickBegins(qint64 nowNs, qint64 intervalNs);
    void TickEnded(qint64 nowNs);
    // A sample read at `atNs` with the piston at `posiMm`: a gap when the piston came
    // there faster than the machine can move. A position that lands at the zero is
    // the channel's zeroing, not a movement, nor is one read within kZeroSettleNs after
    // `zeroedNs`, when the channel was last zeroed here (0: never).
    std::optional<SampleGap> Sample(qint64 atNs, double posiMm, qint64 zeroedNs = 0);

private:
    double scale_ = 1;
    std::optional<qint64> tickEndNs_;
    std::optional<qint64> sampleNs_;
    double samplePosi_ = 0;
};
