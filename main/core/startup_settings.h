// Paths of the installation and the settings the data module reads once at start-up.
#pragma once

#include <QString>

// Fills PathInfo from the installation folder: every path ends with "/".
void FillPathInfo(const QString& folder);
void FillPathInfo(); // from plat::InstallationFolder()

// Reads PathInfo.sSysPath + "setup.ini": [LinkSet] LinkType, Initial, IsExcel, the
// serial keys ComPort, ms and BaudRate (only when LinkType is 1; otherwise LinkStatus
// keeps them until the link settings are read), [System] OutputComm and ZeroMode and
// the [BaseParam] counts. A missing file or key gives the defaults. Returns LinkType.
int LoadStartupSettings();

// An integer kept as text in setup.ini: the default when the text is empty or no integer.
int IntFromText(const QString& text, int def);
