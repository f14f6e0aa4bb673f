// The starter template of the Excel export, Bin/templet/module.xlsx of a new
// installation. The export fills its first worksheet from row 2 on; row 1 carries a
// title, which a laboratory replaces with its own heading, styles and further sheets.
#pragma once

#include <QString>

// Writes the template to `path`; AppError when it cannot be written.
void WriteStarterExcelTemplate(const QString& path);
