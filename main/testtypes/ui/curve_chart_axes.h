// Applies the current type's chart settings (ChartAxisList) to the workbench's four
// curve charts: the QCustomPlot widgets named "CT_test1" to "CT_test4" (found without
// regard to case under `root`) and the captions of the sheets that hold them.
#pragma once

class QWidget;

// AppError (from the settings) when an entry is missing or no number; nothing when
// the list is empty.
void ApplyCurveAxes(QWidget* root);
