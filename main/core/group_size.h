// A test group's own specimen size: the sizes of its shape it was given (in its
// new-group dialog, or since in the pre-test grid of a specimen of it not yet run),
// kept with the group in its SeriesInfo rows (column ShapeValue, "d1{|}d2{|}d3"). The
// type's parameter rows hold the sizes of whatever specimen was shown last, of any
// group; a group taken up again gives them its own before its next specimen is shown.
// And the pre-test grid's rule for a bar's diameter: its gauge length and the loading
// rate of control step 1.
#pragma once

#include <array>
#include <optional>
#include <QString>

#include "main/core/records.h"

using ShapeSizes = std::array<QString, 3>;

// The sizes the current type's rows hold now for the shape: the values of its
// dimension parameters ("" where the shape has fewer).
ShapeSizes TypeShapeSizes(const QString& shape);
// The group's own sizes of its shape: those kept with it; for a group made before
// sizes were kept with groups, those of its newest run. None when neither is known
// or what is kept is no size (a foreign text brought in by an import).
std::optional<ShapeSizes> GroupShapeSizes(const QString& seriesID, const QString& shape);
// Keeps the sizes of `shape` among `sizes` as the group's own, in the type's index
// and in the group's database. False, keeping nothing, when a size the shape has is
// missing or not a positive number.
bool KeepGroupShapeSizes(const QString& seriesID, const QString& shape, const ShapeSizes& sizes);
// Whether the type's rows already hold the sizes `group` gives (the same numbers
// where the group has a size).
bool TypeHoldsSizes(const ShapeSizes& type, const ShapeSizes& group);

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
// The current tensile group's "载荷速度(kN/s)" row, stored and on the workbench, at `rate`.
void ShowGroupLoadRate(const QString& rate);
