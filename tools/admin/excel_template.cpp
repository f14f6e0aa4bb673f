/*
 * Builds a one-sheet workbook with a bold title in A1 and preset widths for columns A to J.
 * libxlsxwriter writes the file only in workbook_close, so a path that cannot be written shows up
 * there.
 */
#include "tools/admin/excel_template.h"

#include <QFile>

#include <xlsxwriter.h>

#include "main/core/app_error.h"

void WriteStarterExcelTemplate(const QString& path)
{
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    if (!wb)
        throw AppError(QStringLiteral("无法写入文件：") + path);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "试验数据");
    lxw_format* title = workbook_add_format(wb);
    format_set_bold(title);
    format_set_font_size(title, 14);
    worksheet_write_string(ws, 0, 0, "试验数据", title);
    worksheet_set_column(ws, 0, 0, 16, nullptr);
    worksheet_set_column(ws, 1, 9, 12, nullptr);
    if (workbook_close(wb) != LXW_NO_ERROR)
        throw AppError(QStringLiteral("无法写入文件：") + path);
}
