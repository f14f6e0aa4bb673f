// How the workbench grids draw a cell: every other data row shaded light green, the
// rows the operator watches (group statistics, the key tensile results) highlighted.
#pragma once

#include <QString>

enum class WorkbenchGrid { Series, Prev, Last };

enum class CellLook {
    Plain,       // the grid's own colours
    Shaded,      // black text on light green (RGB 223, 255, 223)
    Highlighted, // blue bold text of size 10 on yellow
};

// The look of data row `row` (1-based, the header is row 0) named `name` in `grid`,
// for test code `testCode`. The header row is always plain.
CellLook GridCellLook(WorkbenchGrid grid, int row, const QString& name, int testCode);
