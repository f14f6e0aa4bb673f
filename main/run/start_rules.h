// Rules of the test start that need no window and no controller: the process mode of
// a test code, the yield settings read from the control-step page, and the
// pre-test parameter check.
#pragma once

#include <vector>

#include <QString>

#include "main/core/workbench_model.h"
#include "main/run/run_values.h"

class GridModel;

// ProcessMode of a test code; `continuousYield` is the page's CB_Exp_QFBMX.
int ProcessModeForCode(int testCode, bool continuousYield);
// The process modes whose stage routine is not the tensile stage machine (0 and 23):
// each is a routine of its own that the program installs in TestRun::OtherModes.
std::vector<int> OtherProcessModes();

// The yield settings from the page's edits. A text that its conversion cannot read
// (an integer setting given "2.5") raises AppError, as the start's guard expects.
FYieldSettings ReadYieldSettings(const CtrlCriteria& c);

// The pre-test check of the start: "" when the grid passes, else the message to show.
// Codes 150 and 151 also take the gauge length, area, extensometer gauge and (150)
// the maximum strain into CurSeries and `maxStrain`.
QString CheckPrevParam(const GridModel* prevGrid, int testCode, bool isExten, Single* maxStrain = nullptr);
