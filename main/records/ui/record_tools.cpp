#include "main/records/ui/record_tools.h"


#include "main/records/excel_export.h"
#include "main/records/ui/ut_inputdata.h"
#include "main/records/ui/ut_recycle.h"

bool ExportSeriesToExcel(QWidget* parent, const QString& seriesId)
{
    (void)parent; // questions go through the prompt service, which knows the main window
    return ExportGroupToExcel(seriesId);
}

void ShowRecycleBin(QWidget* parent)
{
    TFrm_recycle dlg(parent);
    dlg.exec();
}

void ShowImportData(QWidget* parent)
{
    TFrm_inputData dlg(parent);
    dlg.exec();
}
