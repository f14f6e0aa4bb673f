// System helpers of the start-up: the program's short date format and the process
// table.
#pragma once

#include <QDate>
#include <QString>

// Makes "yyyy-MM-dd" the program's short date format. Dates of groups and specimens
// and the daily log keys are written in it; there is no system-wide format to change.
void SetShortDateFormat();
QString ShortDateFormat();
QString FormatShortDate(const QDate& date);

// Running processes whose executable file name equals `name`, without regard to case.
int CountProcesses(const QString& name);
void KillProcesses(const QString& name);
