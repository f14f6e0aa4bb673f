/*
 * Picks a cell's look by fixed precedence: plain header, then a highlighted row name, then
 * striping by row number.
 */
#include "main/records/grid_looks.h"

#include <QStringList>

namespace {

bool Listed(const QString& name, std::initializer_list<const char*> names)
{
    // Only outer spaces are forgiven; letter case, inner spaces and the unit in brackets must
    // match exactly.
    const QString n = name.trimmed();
    for (const char* x : names)
        if (n == QString::fromUtf8(x))
            return true;
    return false;
}

bool HighlightedRow(WorkbenchGrid grid, const QString& name, int testCode)
{
    switch (grid) {
    case WorkbenchGrid::Series:
        return Listed(name, {"有效力值(kN)", "有效力值(N)", "有效强度(MPa)", "平均值(MPa)", "标准差(MPa)",
                             "变异系数(%)", "标准值(MPa)"});
    case WorkbenchGrid::Last:
        // Here the names depend on the test code; a code in neither list highlights nothing.
        if (testCode == 4 || testCode == 7)
            return Listed(name, {"0.2%屈服力", "最大力总伸长率", "抗拉强度", "最大力", "弹性模量"});
        if (testCode == 1 || testCode == 11)
            return Listed(name, {"最大力", "抗拉强度", "下屈服力", "下屈服强度"});
        return false;
    case WorkbenchGrid::Prev:
        return false;
    }
    return false;
}

} // namespace

CellLook GridCellLook(WorkbenchGrid grid, int row, const QString& name, int testCode)
{
    if (row < 1)
        return CellLook::Plain;
    if (HighlightedRow(grid, name, testCode))
        return CellLook::Highlighted;
    // Parity uses the row's own number, so row 2 is shaded and row 3 plain even if row 1 is
    // highlighted.
    return row % 2 == 0 ? CellLook::Shaded : CellLook::Plain;
}
