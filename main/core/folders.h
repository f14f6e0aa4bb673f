// Folder helpers of the test-type list, the report relation and the recycle box.
#pragma once

#include <QString>
#include <QStringList>

// Replaces `out` with the names of the plain (not hidden, not linked) sub-folders
// of `folder`, ordered by name without regard to case. Nothing for an empty folder text.
void ListSubDirs(const QString& folder, QStringList& out);

// Replaces `out` with the entries "test-type name=report template file" of section
// [ReleReport] of PathInfo.sBinPath + "setup.ini", values trimmed. `unused` is kept
// for the callers that pass a text.
void LoadReleReportList(const QString& unused, QStringList& out);

// Deletes the folder with its contents without asking; true on success. An empty
// path deletes nothing and fails.
bool DeleteFolder(const QString& path);

// The choices of a pick-list parameter: the trimmed values of section
// [<trimmed paramName>] of a test type's ExpParam.ini, in key order.
QStringList PickListChoices(const QString& expParamIniPath, const QString& paramName);
