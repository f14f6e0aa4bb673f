// Printing a filled report: every page of the print copies as one print job on a
// printer queue or into a PDF file, through the one page renderer.
#pragma once

#include <QString>

#include "report/model.h"
#include "report/render/page_renderer.h"

class QPrinter;

namespace rpt {

class ReportCharts;

inline const QString kPrintTitle = QStringLiteral("XOV_Report");

// The chart font ratios of [report] in setup.ini of the program folder (default 1.0).
ChartRatios ReadPrintRatios(const QString& programFolder);

// Prints pages pg_1 … pg_N. On any failure the document is closed (a printer job is
// aborted), the chart fonts are reset and false comes back with the reason.
bool PrintReport(const ReportModel& m, ReportCharts& charts, ReportStatus& status, QPrinter& printer,
                 const ChartRatios& ratios, QString* error);

// The same into a PDF file. The file appears under `path` only when the whole report
// was written; a failed job leaves no file (and an older file of that name stays).
bool PrintReportToPdf(const ReportModel& m, ReportCharts& charts, ReportStatus& status, const QString& path,
                      const ChartRatios& ratios, QString* error);

} // namespace rpt
