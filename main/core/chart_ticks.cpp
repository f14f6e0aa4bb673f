#include "main/core/chart_ticks.h"

#include <cmath>

double RoundTickStep(double max)
{
    if (!(max > 0) || !std::isfinite(max))
        return 1;
    const double tenth = max / 10;
    const double magnitude = std::pow(10.0, std::floor(std::log10(tenth)));
    // A tenth of a designed maximum (100 kN, 300 s, 1.2 × a round value) is round
    // already: its ten steps stay. A maximum that grew with the curve (1.2 × 128.635
    // kN) would label its ticks 15.436, 30.872, ...: the next round step above it.
    const double twoDigits = tenth / magnitude * 10;
    if (std::fabs(twoDigits - std::round(twoDigits)) < 1e-9 * twoDigits)
        return tenth;
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (m * magnitude >= tenth)
            return m * magnitude;
    return 10 * magnitude;
}
