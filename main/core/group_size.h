// The pre-test grid's rule for a bar's diameter, wherever a size is given (the pre-test
// grid, the new-group dialog): the sizes into the type's rows with the area, the bar's
// gauge length, and the loading rate of control step 1.
#pragma once

#include <array>
#include <QString>

#include "main/core/records.h"

using ShapeSizes = std::array<QString, 3>;

// The gauge length of a bar of diameter d: 5 d above 14 mm, 10 d up to 14 mm.
Single BarGaugeLength(Single d);
// The gauge length "原始标距" of a bar of `diameter` (BarGaugeLength, rounded by the
// parameter's rule) into the type's typed rows; the text written, "" for no diameter.
QString GiveTypeBarGauge(const QString& diameter, const QString& shape);
// The sizes given to the type as the pre-test grid gives them: its dimension rows and
// area (CalcOrigArea) and, where a size is the bar's diameter, its gauge length. The
// diameter among the sizes ("" where the shape has none), for control step 1.
QString GiveTypeShapeSizes(const QString& shape, const ShapeSizes& sizes);
// Control step 1, where it runs in force control, takes the loading rate of a bar of
// `diameter` (BarSizeTable), on the workbench and in the type's [CtrlParam], where the
// workbench reads its steps again when it is shown. False when it stays as it was (no
// diameter, another control, a diameter the table lacks).
bool StepOneFromDiameter(const QString& diameter);
