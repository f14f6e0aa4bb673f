/*
 * Collects force samples over time for the chart and raises the revision on each accepted change.
 */
#include "dllcaller/force_time_chart.h"

#include <cmath>

void ForceTimeChart::Begin()
{
    chart.x.clear();
    chart.y.clear();
    chart.xMax = 30;
    chart.yMax = 100;
    recording = true;
    lastForce.clear();
    ++chart.revision;
}

bool ForceTimeChart::Tick(double seconds, float force, const QString& forceText)
{
    if (forceText == lastForce)
        return false;
    lastForce = forceText;
    if (recording) {
        chart.x.push_back(seconds);
        chart.y.push_back(force);
    }
    // A sample at 31 s lifts the limit from 30 to trunc(37.2) = 37, recording or not.
    if (seconds > chart.xMax)
        chart.xMax = std::trunc(1.2 * seconds);
    if (force > chart.yMax)
        chart.yMax = std::trunc(1.2 * double(force));
    ++chart.revision;
    return true;
}
