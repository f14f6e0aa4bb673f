// The results of compressive and flexural specimens: the maximum force and strength
// of the specimen just ended, then the group's values from the specimens it still has
// (group_values.h).
#pragma once

#include <vector>
#include <QString>

#include "main/core/records.h"
#include "main/results/group_rules.h"

class GridModel;
struct TensileCurves;

// The largest force of a curve and the index of its first occurrence (0 and 0 for an
// empty curve).
struct CurvePeak {
    Single maxLoad = 0;
    int fmIdx = 0;
};
CurvePeak FindPeak(const TensileCurves& c);

// The stress divisor of the current group from the size text of `grid` by the size
// rule of the code; without a rule, CurSeries.area, and in remote-control mode also
// where the rule's area is the specimen's own section (SpecimenSize::ownSection): the
// record's area the run took. False, with no divisor, when the size text gives no
// area. `specimensOwn`, when given, tells whether the divisor is the specimen's own
// area (the record's) rather than one of the group's size.
bool GroupStressDivisor(const GridModel& grid, double& area, bool* specimensOwn = nullptr);

// The divisor the group's size gives by the size rule of the code (without a rule,
// CurSeries.area); 0 where it gives none. A specimen worked over an area of its own
// keeps that area with it (KeepSampleArea).
double GroupSizeDivisor(const GridModel& grid);

// The memo of a beam's run (in its index row and its group database) whose fracture
// lay outside the loading lines, which the group rules of codes 81 and 84 read.
QString OutsideLoadingLinesMemo();

// The settings of the group rule of the current test type, over the group's divisor
// `area`.
GroupRuleSettings CurrentGroupRuleSettings(bool flexural, double area);

// The end-of-specimen routines of the two kinds, as the dispatcher calls them: the
// crack question of code 130, the loading-line question of codes 81 and 84.
void CalcCompressiveFamily();
void CalcFlexuralFamily();

// The routines themselves.
void CalcCompressive();
void SaveCrackAnswer(const QString& answer);
// The largest load of the specimen's stored curve stored as its "最大力" (kN, by the
// rule of that name, marked at its first point); CurSeries.MaxLoad follows it. The
// stored text, empty without points. A target the run was given keeps a name of its own.
QString StoreMeasuredMaximum();
void CalcFlexural(bool outsideLoadingLines);
