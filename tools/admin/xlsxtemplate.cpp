// xlsxtemplate PATH: writes the starter template of the Excel export (for the build's
// own installation tree, whose databases are made without the rest of a new one).
#include <cstdio>

#include "tools/admin/excel_template.h"
#include "main/core/app_error.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: xlsxtemplate PATH\n");
        return 2;
    }
    try {
        WriteStarterExcelTemplate(QString::fromLocal8Bit(argv[1]));
    } catch (const AppError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
