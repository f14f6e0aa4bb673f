// The two setup.ini files of an installation: the program's own in SystemSet and the
// report program's in Bin (its [report] hand-over and [ReleReport]).
#pragma once

#include <QString>

QString SetupIniPath();       // PathInfo.sSysPath + "setup.ini"
QString ReportSetupIniPath(); // PathInfo.sBinPath + "setup.ini"
QString ControlParamIniPath(); // PathInfo.sSysPath + "ControlParam.ini"
