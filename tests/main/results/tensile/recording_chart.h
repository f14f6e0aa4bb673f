// A result chart that keeps what was drawn on each chart number, as the workbench
// charts would show it.
#pragma once

#include <map>
#include <vector>
#include <QString>

#include "main/results/result_chart.h"

// Stores each drawing call under its chart number, so that a test can compare the marks, auxiliary
// line and labels afterwards.
struct RecordedMark {
    double x, y;
    QString label;
};

struct RecordedChart {
    std::vector<RecordedMark> marks;
    std::vector<double> auxX, auxY;
    // Counts clears, added marks and line updates alike; clearing does not reset it.
    int calls = 0;
};

class RecordingChart : public ResultChart {
public:
    std::map<int, RecordedChart> charts;

    void ClearMarks(int n) override
    {
        // Drops the marks but keeps the auxiliary line. Indexing creates a missing entry, so even
        // a clear leaves charts non-empty.
        charts[n].marks.clear();
        ++charts[n].calls;
    }
    void AddMark(int n, double x, double y, const QString& label) override
    {
        charts[n].marks.push_back({x, y, label});
        ++charts[n].calls;
    }
    void SetAux(int n, std::vector<double> xs, std::vector<double> ys) override
    {
        charts[n].auxX = std::move(xs);
        charts[n].auxY = std::move(ys);
        ++charts[n].calls;
    }
    QStringList Labels(int n) const
    {
        QStringList l;
        // An unknown number gives an empty list and adds no entry.
        if (auto it = charts.find(n); it != charts.end())
            for (const RecordedMark& m : it->second.marks)
                l << m.label;
        return l;
    }
};
