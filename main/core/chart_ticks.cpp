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

namespace {

// Whether the labels of the ticks 0, step, 2·step … up to `max` stand `gap` apart on an
// axis of `length` pixels: each label centred on its tick.
bool LabelsApart(double max, double step, double length, const std::function<double(double)>& labelSize, double gap)
{
    const double perUnit = length / max;
    double previous = labelSize(0);
    for (int i = 1; i * step <= max * (1 + 1e-12); ++i) {
        const double size = labelSize(i * step);
        if (step * perUnit < (previous + size) / 2 + gap)
            return false;
        previous = size;
    }
    return true;
}

} // namespace

double SpacedTickStep(double max, double length, const std::function<double(double)>& labelSize, double gap)
{
    double step = RoundTickStep(max);
    if (!(max > 0) || !std::isfinite(max) || !(length > 0))
        return step;
    if (LabelsApart(max, step, length, labelSize, gap))
        return step;
    // The round steps above, from the power of ten of the step taken.
    for (double magnitude = std::pow(10.0, std::floor(std::log10(step)));; magnitude *= 10)
        for (double m : {1.0, 2.0, 2.5, 5.0}) {
            const double s = m * magnitude;
            // One tick past 0 at most: the axis's own end labels the rest.
            if (s > step && (LabelsApart(max, s, length, labelSize, gap) || s >= max))
                return s;
        }
}
