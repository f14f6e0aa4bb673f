// The report program of this installation (Bin/xovreport): the main program hands
// groups and calibration points over to it through files and starts it; it never
// touches a copy that another installation or another user runs.
#pragma once

#include <QString>

// PathInfo.sBinPath + "xovreport".
QString ReportProgramFile();

// Copies of this installation's report program that this user runs.
int RunningReportPrograms();

// Ends those copies. With `ask`, a running copy is only ended after the operator
// agreed (it may hold a report being designed); false when the operator declined,
// so the caller stops its hand-over.
bool EndReportPrograms(bool ask);

// Starts the report program with no arguments, as the hand-over expects. Empty on
// success, else the fixed text of the failure (for example "指定的文件没有找到. ").
QString StartReportProgram();
