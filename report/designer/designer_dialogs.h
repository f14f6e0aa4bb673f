// The designer's dialogs: the new table's rows and columns, the page size and
// margins, the header and footer, the chart settings, the about box and the windows
// of the older data-source scheme. Each is shown modally and freed when it closes.
#pragma once

#include <QString>

#include "report/model.h"

class QWidget;

namespace rpt {

class TFrm_main;

// TFrm_gridset: true with the rows and columns when confirmed.
bool RunGridSetDialog(QWidget* parent, int& rows, int& cols);
// TFrm_rptsheetset: true when the size and margins were applied to page 1 and pagesize.
bool RunPageSizeDialog(QWidget* parent, ReportModel& m);
// TFrm_setpage: head texts, page numbers, logo and chart colours of every page.
void RunSetPageDialog(TFrm_main* w);
// TFrm_setchart: the axes of the chart cur_chartname and the print ratios of setup.ini.
void RunChartDialog(QWidget* parent, ReportModel& m, const QString& programFolder);
void ShowAboutBox(QWidget* parent);
// TFrm_query, TFrm_setdata, TFrm_setsource: the older data sources are not offered.
void ShowLegacyDialog(QWidget* parent, const QString& name);

inline const QString kLegacySourceText = QStringLiteral("此处不提供数据源：报表的试验数据由主程序交接。");

} // namespace rpt
