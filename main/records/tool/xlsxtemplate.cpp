// xlsxtemplate PATH: writes the starter template of the Excel export. The export
// fills the first worksheet from row 2 on; row 1 carries the laboratory's title,
// which a laboratory replaces with its own heading, styles and further sheets.
#include <cstdio>

#include <xlsxwriter.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: xlsxtemplate PATH\n");
        return 2;
    }
    lxw_workbook* wb = workbook_new(argv[1]);
    if (!wb)
        return 1;
    lxw_worksheet* ws = workbook_add_worksheet(wb, "试验数据");
    lxw_format* title = workbook_add_format(wb);
    format_set_bold(title);
    format_set_font_size(title, 14);
    worksheet_write_string(ws, 0, 0, "试验数据", title);
    worksheet_set_column(ws, 0, 0, 16, nullptr);
    worksheet_set_column(ws, 1, 9, 12, nullptr);
    return workbook_close(wb) == LXW_NO_ERROR ? 0 : 1;
}
