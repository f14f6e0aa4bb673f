// Plain helpers shared by the test-type page, the new-group dialogs, the template
// dialog, the test chooser, the live value frames and the controller-parameter
// windows: shape dimension edits, the yield-ratio operand, the default template,
// the last use of a type, the template dialog's mode, live-value decimals and units,
// the default start load and the two bulk copies of the controller parameters.
#pragma once

#include <array>
#include <QString>

class GridModel;

// How the three dimension edits of a shape are labelled, shown and filled.
struct ShapeFieldLayout {
    std::array<QString, 3> labels;   // "name(unit)：" of the shown edits
    std::array<bool, 3> visible{};   // the shape has an i-th dimension
    bool fill = false;               // false: the edits keep their texts
    std::array<QString, 3> values;   // "%.2f" of the dimensions, "0.00" when not set
};
// The layout for a shape of the current type (table shapeInfo, ShapeParamList).
// False and nothing to apply for an empty name; false after the message
// "系统中不存在该形状参数，请先添加该形状参数。" for a shape the type does not know.
bool ShowShapeFields(const QString& shape, ShapeFieldLayout& layout);
// The shape dimension store of the test-type page: the three texts typed for the
// chosen shape replace the dimensions of its ShapeParamList entry (its flag kept).
// False when no shape is chosen or the shape has no entry; when a text is no
// number, false after the message "形状尺寸必须是数字。" with the entry as it was.
bool SaveShapeValue(const QString& shape, const QString& v1, const QString& v2, const QString& v3);
// A shape chosen in a dialog's list: `index` its place in `shapes` (-1 when not
// there); when its layout can be shown, `layout` takes it and, when it fills the
// edits, `values` its dimensions. True when a layout was applied.
bool SelectShapeFields(const QStringList& shapes, const QString& shape, int& index, ShapeFieldLayout& layout,
                       std::array<QString, 3>& values);

// Points the yield ratio's formula at the strength of the chosen yield force.
// Database errors are ignored.
void SetYieldRatioOperand(const QString& paramName, const QString& choice);
// The type's default template, in its ExpParam.ini and in the catalogue; "" clears it.
void SetDefaultModule(const QString& name);
// Removes a data row of a grid: columns 1 and 2 below move up, the numbering in
// column 0 stays. Only for 0 < row < row count.
void DeleteGridRow(GridModel& grid, int row);
// Records the use of a type (table ExpsList of expInfo.mdb) and makes its ID the
// current type's ID; opening it is the caller's business.
void MarkExpTypeUsed(const QString& expID);
// The template dialog's mode: 1 edit, 2 select.
void SetMdlMode(int mode);
int GetMdlMode();
// The catalogue's default template of a type, "" when none.
QString GetTypeModuleName(const QString& expID);
// The floating hint (the toast of the prompt service).
void ShowTitleMsg(const QString& text);
// Takes the floating hint away; false when none was showing.
bool CloseTitleMsg();
// Decimals and unit of a live value channel in table UIParam and UIParamList.
void SaveUIDigit(const QString& ctrlName, int digits);
void SaveUIUnit(const QString& ctrlName, const QString& unit);

// The force in N from which a curve is recorded when the type sets none: from the
// machine capacity and the start-control force (both kN), as decimal text.
QString DefaultStartLoadFor(double capacityKN, double startForceKN);
// The same from the controller's registers (capacity 170, start-control force 174).
QString DefaultStartLoadText();

// Copies the software's controller parameters (SystemSet/ControlParam.ini) to the
// controller, and the controller's values back into the file. A failure stops the
// copy with its message; what was done before stays done.
void FixAllCtrlBoxParams();
void FixAllSoftParams();
