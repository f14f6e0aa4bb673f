// The curve configuration of a test type: which quantity each of the four workbench
// charts plots on which axis and each axis's initial maximum, from [CurveParam] of
// ExpParam.ini into ChartAxisList ("CTn_LCaption=..."), plus the indexes of the
// stress/elongation and force/time charts. The charts themselves take the settings
// through CurveAxesFromList; the window layer applies them to the plots.
#pragma once

#include <vector>
#include <QString>

#include "main/core/records.h"

namespace plat { class IniFile; }

// Fills `rec` for quantity index 0 to 5 (force, stress, position, extension,
// elongation, time) with its maximum from the file; an empty maximum keeps MaxV, an
// index outside 0 to 5 leaves the record as it was. AppError for a maximum that is
// no number.
void CurveAxisFromIndex(int index, FChart& rec, const plat::IniFile& ini);
// Rebuilds ChartAxisList and sets StressStrainChartIdx / LoadTimeChartIdx (neither is
// reset first, so an index keeps its value when no chart matches any more). An axis
// index or maximum that is no number ends the rebuild there with AppError.
void LoadCurveAxisSettings();

// What one chart shows: axis titles "caption(unit)", maxima (minimum 0, ten steps)
// and the caption of its sheet.
struct ChartAxes {
    int chart = 0; // 1 to 4
    QString leftTitle;
    double leftMax = 0;
    QString bottomTitle;
    double bottomMax = 0;
    QString sheetCaption;
};
// One entry of ChartAxisList by its key ("CT2_Lratio"), "" when it is not there.
QString ChartAxisValue(const QString& key);
// The divisor chart n plots its bottom ('B') or left ('L') quantity by; a missing,
// empty or zero one counts as 1 (a divisor of 0 would plot at infinity).
double ChartAxisDivisor(int n, QChar side);

// The four charts' settings from ChartAxisList; empty when the list is empty.
// AppError when an entry is missing or its maximum is no number.
std::vector<ChartAxes> CurveAxesFromList();
