// The loaded area and the loading rate of the compression and flexural families: the
// group's size text "试件规格(mm)" gives the (equivalent) area, divided by the group's
// "修正系数", which becomes the stress divisor CurSeries.area; the stress rate times
// that area gives the loading rate in kN/s, which the three control steps then run
// at. And what a changed group parameter derives: the correction factor from a chosen
// size, then the area and rate again.
//
// Built for the test codes of the starter catalogue and their siblings (61, 141, 62,
// 63, 69, 81, 82, 87); a code whose size rule is not built here is left untouched.
#pragma once

#include <QString>

class GridModel;

// The area rule of a test code applied to a size text, read from `grid` where the rule
// needs more (the correction factor). False when the code has no rule here.
bool SpecimenAreaRule(int testCode, const GridModel& grid, const QString& sizeText, double& area);

// CalcLoadRate of the group grid (`target` 1, the workbench: area, grid row, control
// steps and the type's [CtrlParam]) or of the template grid (`target` 2: only the grid
// row "载荷速度(kN/s)"). AppError for a stress or load rate that is no number.
void CalcLoadRate(GridModel& grid, int target);

// The group rules run when a group parameter was picked: the correction factor of a
// chosen size, then CalcLoadRate, for the names each test code acts on.
void SeriesParamChanged(GridModel& grid, const QString& name, const QString& value, int target);
