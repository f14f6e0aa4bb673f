// The force–time chart of the example caller: a point for every change of the force
// text while recording, and axes that grow by a fifth past the newest point.
#pragma once

#include <QString>

#include "main/core/workbench_model.h"

struct ForceTimeChart {
    // The window's design axes until the first start.
    ForceTimeChart()
    {
        chart.xMax = 30;
        chart.yMax = 100;
    }

    LiveChart chart;
    bool recording = false;
    QString lastForce;

    // Axes force 0 … 100 kN and time 0 … 30 s, no points, recording, no last text.
    void Begin();
    // One timer tick: `forceText` is what the force edit shows. False when the text
    // had not changed (nothing done).
    bool Tick(double seconds, float force, const QString& forceText);
};
