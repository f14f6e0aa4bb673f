// A filled report laid out on its pages. Filling repeats a specimen row once per
// specimen down the template's page, so a long group (a day's rebar lot) runs far
// past the page's foot. The flow continues such a page on as many pages as its rows
// need: every further page is the template's page again, with what stood above the
// first specimen row (the group's fields, the heads of the table's columns), then
// the next rows; what stood below the rows (the chart) follows the last row. Page
// numbers count the pages as printed. A report that fits its pages stays as it is.
#pragma once

#include <QString>

#include "report/model.h"

namespace rpt {

struct FlowOutcome {
    int pages = 0; // pages as printed
    int unplaced = 0; // rows of specimens (or calibration points) no page could take
};

// Lays out the print copies of a filled model on pages: the cells (with their
// captions and data labels) move to the pages that print them, and prt_pagesizelist,
// prt_headlist, prt_unplaced and prt_moved say what was laid out. When a page cannot
// be continued (an undividable cell, such as a chart, grows with the rows beyond any
// page), it ends at its foot: the rows of specimens below it are counted as
// unplaced, and what stood below the rows follows on as many further pages as it
// needs. A table pushed down by the rows of another page goes back up where its own
// page passes its foot.
FlowOutcome FlowReportPages(ReportModel& m);

// What the operator is told about rows that did not fit and what moved to further
// pages in their stead; "" when every row fits.
QString UnplacedText(const ReportModel& m, bool calibration);

} // namespace rpt
