// Parameter grids of the workbench and the new-group dialogs: the group parameters
// (three columns: number, name, value) and the pre-test and post-test parameters of
// a specimen (four columns: number, name, value, unit); row 0 is the header. Before a
// specimen has run the grids show the test type's standard values (source 1), after
// that the values of one run (source 2). Showing a grid also takes the specimen
// geometry (area, gauge lengths) and the continuous-test setting into CurSeries.
#pragma once

#include <QString>

class GridModel;
class QSqlQuery;

// mode 1: the type's default template; mode 2: the group database's SeriesParam rows.
void ShowSeriesParams(GridModel& grid, const QString& seriesID, int mode);
// Replaces the group's SeriesParam rows with the grid's rows. `curRow` is the row
// just edited (a total length "总长度L1" of test code 53 is also stored as a result).
void SaveSeriesParams(GridModel& grid, const QString& seriesID, int curRow = -1);
// Replaces the SeriesParam rows of group `seriesID` in its database `groupDb` with the
// grid's rows, in one transaction; nothing else (the current group database stays).
void StoreSeriesParams(const GridModel& grid, const QString& groupDb, const QString& seriesID);
// The user parameters of a run (source 2) or of the type (source 1) for a shape.
void ShowUserParams(GridModel& grid, const QString& runId, const QString& shape, int source);
// Shows the rows of an open parameter query and takes the geometry from them.
void FillParamGrid(GridModel& grid, QSqlQuery& q);
// Stores the edited cell (column `col`, row `row`) and recomputes the derived
// parameters; false, after telling the operator, when the value is refused.
bool SavePreTestParams(GridModel& grid, int col, int row, const QString& runId, const QString& shape, int source);
// The result parameters of the type (empty values) or of a run (recomputed and stored).
void ShowResultParams(GridModel& grid, const QString& runId, const QString& shape, int source);
// Stores every typed result of the grid and recomputes the run's results; false,
// after telling the operator, when the edited value is refused.
bool SavePostTestParams(GridModel& grid, int col, int row, const QString& runId, const QString& shape);
