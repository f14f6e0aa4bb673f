// The workbench's logic on the program-wide WorkbenchModel: building the specimen tree
// of the current group, loading the grids of the selected specimen, the grid save
// (SaveSG_Param), which keys each grid row takes, which cells may be edited, Enter in
// a grid, and the handlers of the control-step page. No window here: the page binds
// to the model and calls these.
#pragma once

#include <QChar>
#include <QString>

// Connects the model's grid saver and specimen selection to this logic and registers
// the control steps with the controller commands. Called once (tests call it per test).
void InstallWorkbenchLogic();

// InitialExpForm's group part: opens the type's index, builds the tree of the remembered
// group, selects specimen 1 (the root when the group has none) and loads the group's
// grids. False when the sample numbers could not be read (the operator was told and the
// page build stops there). Without a group the tree is empty and the grids' first rows
// are emptied.
bool BuildSpecimenTree();
// TS_testShow's logic part: reopens the type, resets grids and tree, builds the tree,
// clicks the selected node, clears the dirty flags, reads the page's settings and the
// control steps, resets the charts. False when the build stopped early. While a
// specimen runs nothing is rebuilt (true).
bool ShowWorkbench();
// The settings the page reads on every show: the group-evaluation switch, the cyclic
// settings of setup.ini [TXMLParam] and [ExpParam] iFeValueState.
void ReadWorkbenchSettings();

// The selected node's specimen loaded (TV_testClick; nothing while a specimen runs):
// pending edits saved first (a
// failed save stops here), then the pre-test and post-test grids and the group grid.
void TV_testClick();
// The grids of specimen `position` + 1 for a run with that save count.
void LoadSpecimenGrids(int saveTotal, int position);

// The grid save behind WorkbenchModel::SaveSG_Param: stores every flagged grid and shows
// it again. False, after showing the error with the caption "提  示", when a store failed
// or a value was refused; the flags of what was not stored stay set.
bool SaveWorkbenchGrids(int cCol, int cRow);

// Keys a grid row takes (Backspace is '\b', Enter '\r').
bool SeriesKeyAccepted(const QString& name, QChar key);
bool PrevKeyAccepted(const QString& name, QChar key);
bool LastKeyAccepted(const QString& name, QChar key);
// Whether a cell may be edited now (RunState, the group lock, input parameters only).
bool SeriesCellEditable(int col, int row);
bool PrevCellEditable(int col, int row);
bool LastCellEditable(int col, int row);
// Enter in a grid row: stores that row (a value that is no number is refused with the
// row name followed by "的值输入不正确，请确认！"). False when nothing was stored.
bool SeriesEnter();
bool PrevEnter(int row);
bool LastEnter(int row);
// Before a new group's grids are filled: the pre-test value the operator typed and
// left unsaved (the edited cell, a non-empty value in column 2 of a data row) goes to
// the type. Nothing else of the grid, which still shows the group before.
void SavePendingPrevEdit();

// Control-step page handlers (step 0..2).
void StepModeChanged(int step, int mode);
void MethodAClick();
void MethodBClick();
void ExtensometerClick(bool checked);
// CB_Exp_QFBMX: the continuous-yield stage machine for the next start, kept in the
// type's [BaseParam] QFBMX.
void ContinuousYieldClick(bool checked);
// CB_QMZ / Et_QMZ: the tare wait before the next start. Ticked with an empty or zero
// time the time becomes 9 s; the seconds (0 when not ticked) go to RunParams.QMZ and
// the type's [BaseParam] QMZ, where the test start reads them.
void TareChanged(bool checked, const QString& seconds);
