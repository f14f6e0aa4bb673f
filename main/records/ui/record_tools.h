// What the query and report page offers of the stored groups of the current test
// type beyond its own grids: the Excel export of a group and the recycle bin.
#pragma once

#include <QString>

class QWidget;

// Asks where to save, writes the group `seriesId` into a copy of the type's Excel
// template and tells the operator how it went. True when the workbook was written.
bool ExportSeriesToExcel(QWidget* parent, const QString& seriesId);

// The recycle bin window, modal. The caller refreshes its group list afterwards.
void ShowRecycleBin(QWidget* parent);

// The import from another installation, modal.
void ShowImportData(QWidget* parent);
