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

// Prints pages pg_1 … pg_N as one job. A page that cannot be drawn (a damaged entry
// of the print copies) is told and counted in `failedPages`, and the job goes on with
// the next page. When the device fails the document is closed (a printer job is
// aborted) and false comes back with the reason. The chart fonts are reset either way.
bool PrintReport(const ReportModel& m, ReportCharts& charts, ReportStatus& status, QPrinter& printer,
                 const ChartRatios& ratios, QString* error, int* failedPages = nullptr);

// The same into a PDF file. The file appears under `path` only when the job was
// written to its end; a failed job leaves no file (and an older file of that name stays).
bool PrintReportToPdf(const ReportModel& m, ReportCharts& charts, ReportStatus& status, const QString& path,
                      const ChartRatios& ratios, QString* error, int* failedPages = nullptr);

// The print command of the preview and the designer: on the queue the printer dialog
// chose, or into the PDF file it named. Every job prints on a printer of its own made
// from `chosen`'s settings, so a job that failed leaves nothing behind for the next
// one (a printer once begun cannot be given another queue or file). A failed job is
// told; false then.
bool PrintOnPrinter(const ReportModel& m, ReportCharts& charts, ReportStatus& status, const QPrinter& chosen,
                    const ChartRatios& ratios);

} // namespace rpt
