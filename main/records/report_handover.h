// The hand-over of a test group to the report program: section [report] of the
// setup.ini beside it, the tables PrintList and ParamSign of its exchange database
// database/PrintList.mdb, and the start of this installation's report program.
//
// The exchange database carries what the report program reads: the specimen saves to
// print (PrintList) and, for the curve chart of a preview or print, the marks of the
// characteristic points stored with each of those saves (ParamSign: one row per save
// and mark name whose stored curve index is above 0). The design hand-over leaves the
// database alone.
#pragma once

#include <QString>
#include <QStringList>

enum class ReportHandOverKind {
    Preview, // query page "预览/打印": the group or specimen chosen there
    Print,   // workbench "打印报表": the whole current group
    Design,  // query page "设置报表": the template designer
};

struct ReportHandOver {
    ReportHandOverKind kind = ReportHandOverKind::Preview;
    QString seriesID;
    int sampleCount = 0;
    // Preview of a specimen row: only that specimen number (its latest save).
    QString sampleNo;
    int chartNo = 1; // the chart in front, whose axes name the report's curve
};

// The template of [report] LastModule: the test type's entry of [ReleReport] when it
// has one, else the table for its kind, code and PrintCurve. A kind the tables do not
// know gets the report program's standard template (never the one a previous
// hand-over left).
QString ReportTemplateFor(ReportHandOverKind kind, const QString& expName, const QString& expType, int code,
                          bool printCurve);

// The mark names the report program labels on its curve chart.
const QStringList& ReportMarkNames();

// Writes the hand-over and starts the report program. A report program of this
// installation still running is ended first, after the operator agreed (false when
// not). A preview or print of nothing finished is refused with a message; a refusal,
// a failure to read the group or to write the exchange database, or the operator's no
// leaves the last hand-over as it was. The failures (exchange database, start) are
// shown; false then.
bool HandOverToReport(const ReportHandOver& h);
