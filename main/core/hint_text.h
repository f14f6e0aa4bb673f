// Hints of the main window's controls: texts of SystemSet/sysParam.ini [Title], one
// key per control.
#pragma once

#include <QString>

// The trimmed key of [Title] in PathInfo.sSysPath + "sysParam.ini"; "ReadError" when missing.
QString ReadHintText(const QString& key);
