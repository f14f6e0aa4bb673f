// Export of a test group of the current test type to an Excel workbook laid out by
// the laboratory's own template (Bin/templet/, [OutPut] modulename of the type's
// ExpParam.ini, "module.xlsx" by default). Only .xlsx templates are read.
#pragma once

#include <QString>

#include "main/records/xlsx_fill.h"

// The worksheet of a group: the group number and group parameters, then per
// specimen (by specimen number, deleted specimens left out) its pre-test and
// post-test parameters (tensile export only; of the others, the area its strength was
// worked over where the group's size does not give it, SpecimensOwnAreas) and its
// curve points. `groupDb` is the
// group's own database, `indexDb` the type's group index (which holds the deletion
// marks). "" on success, otherwise the reason. A specimen whose run did not finish,
// of whatever kind, reads 未完成 under "试件n试验后参数：" before its points.
QString BuildGroupSheet(const QString& groupDb, const QString& indexDb, const QString& seriesID, bool tensile,
                        XlsxCells& cells);

// The template the current test type names: "" and `path` set when it can be read;
// otherwise the message for the operator.
QString ExcelTemplateProblem(QString& path);

// The whole export of a group of the current test type: asks where to save, writes
// the workbook and tells the operator how it went. True when the workbook was written.
bool ExportGroupToExcel(const QString& seriesID);
