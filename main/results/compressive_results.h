// The results of compressive and flexural specimens: the maximum force and strength
// of the specimen just ended, then, once every specimen of its group is finished, the
// group's representative values by the group rule of the test code (group_rules.h).
// The group list holds the latest save of every specimen number that is not deleted;
// a group with fewer finished specimens than its count gets no group values, and the
// values an earlier evaluation left are emptied.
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

// The complete group as stored, in specimen order, with the stored values of
// `forceName` and `strengthName`; false when the group is not complete (fewer
// finished specimens than its count, or one without a stored force).
bool ReadCompleteGroup(const QString& forceName, const QString& strengthName, std::vector<GroupItem>& items);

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
