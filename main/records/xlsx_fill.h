// Filling the first worksheet of an Excel workbook template (.xlsx, Office Open XML)
// in place. Everything else of the template stays as it was: styles, the cells that
// are not written (formulas included), further sheets, print settings. A written
// cell keeps the style of the template cell it replaces. The workbook is marked for
// a full recalculation when it is opened, so the template's formulas see the values.
#pragma once

#include <map>
#include <QString>

struct XlsxCell {
    QString text;
    bool number = false; // written as a number (text must then be a valid number)
};
// Rows and columns from 1.
using XlsxRow = std::map<int, XlsxCell>;
using XlsxCells = std::map<int, XlsxRow>;

// The worksheet's own limits (XFD1048576).
constexpr int kXlsxMaxRow = 1048576;
constexpr int kXlsxMaxCol = 16384;

// Column letters of a column number (1 "A", 27 "AA").
QString XlsxColumnName(int col);

// "" when `templatePath` is a workbook whose first worksheet can be filled;
// otherwise the reason, for the operator.
QString CheckXlsxTemplate(const QString& templatePath);

// Writes the template with `cells` filled into its first worksheet to `targetPath`.
// The workbook is built in a temporary file beside the target and renamed over it
// at the end, so a failure leaves an existing target as it was; `journal` notes the
// temporary file meanwhile (platform/temp_beside.h). "" on success, otherwise the
// reason. Every part read from the template is bounded in size, and so are its
// cells and the cells written.
QString WriteFilledXlsx(const QString& templatePath, const XlsxCells& cells, const QString& targetPath,
                        const QString& journal = QString());
