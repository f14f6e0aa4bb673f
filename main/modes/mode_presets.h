// What a changed group parameter derives for the codes of the special tests: the
// control steps of the proof-load, slip and measured-displacement tests follow their
// control kind and rate, the specimen area follows the nominal stress area, and the
// total row of a constant-load group follows its hold kind.
#pragma once

#include <QString>

class GridModel;

// Runs the rule of the current test code for the row `name` set to `value`; false
// when the code has none here.
bool ModeSeriesParamChanged(GridModel& grid, const QString& name, const QString& value);

// Key up in the group grid of a constant-load group (codes 152 to 154): an edit of the
// total, the loading time or the loading rate recomputes the other of time and rate.
void ModeSeriesKeyUp(GridModel& grid, const QString& name);

void ProofLoadSetCtrlParam(GridModel& grid, const QString& name, const QString& value);
void SlipSetCtrlParam(GridModel& grid, const QString& name);
void FastenerSlipSetCtrlParam(GridModel& grid, const QString& name);
