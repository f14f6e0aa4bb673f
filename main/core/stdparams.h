// Start-up maintenance of the test-type catalogue after [LinkSet] Initial = 1: the
// laboratory platform's test types are activated and named as the platform names
// them, and the master list of parameter definitions is copied into every test type.
// Also the elongation base kept in the "临时参数" rows.
#pragma once

#include <QString>

// Activates the test types whose code the platform lists (PlatformTestCodes, by
// ULServer); nothing when the list is empty.
void ActivateTestTypesByServer();
// Replaces every test type's Exp_Std_Params with the master rows (ExpStdParam) that
// apply to its test code, and stamps its ExpParam.ini with its ExpID and ExpName. A
// type keeps its own rounding rule (ModifyValue), display sign (ShowSign) and default
// value (ParamValue) of every parameter it already had (same kind, name and shape). A
// type whose parameter database is missing is deactivated and marked deleted.
void DistributeStdParams();
// True when a master row with this applicability text (TestRoom) belongs to a type
// with this test code.
bool StdParamAppliesTo(const QString& testRoom, int code);
// The elongation base of the current type ("原始标距" or "平行长度"), or "null".
QString LoadTempElongation();
// Stores the elongation base in the current type and in the master list.
void SaveTempElongation(const QString& base);
