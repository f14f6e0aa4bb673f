// The link settings of setup.ini [LinkSet]: read into LinkStatus, and written by the
// link settings dialog and by the serial receive path when the controller answers at
// the other rate.
#pragma once

#include <QString>

// SystemSet/setup.ini of the installation (PathInfo).
QString LinkSettingsFile();

// Reads [LinkSet] into LinkStatus (TDM_xov.UpDateLinkParam): LinkType (outside 1 to 3
// becomes 0), ComPort, ms, BaudRate (preBaud too), EQIP, EQPort, Vid, Pid.
void UpDateLinkParam();

// The scheduler tick of [LinkSet] ms in milliseconds; `fallback` when the text is not
// a positive integer.
int LinkTickMs(int fallback = 100);
// The time one exchange takes on the link (ms): its tick, or where its answers take a
// tick or longer (a serial-device server in front of a slow line), the ticks up to the
// first after the slowest answer measured lately, when the next poll goes.
int LinkPaceMs(int fallback = 100);

// What the link settings dialog writes when the operator confirms.
struct LinkSettingsChoice {
    int linkType = 1;     // 1 serial, 2 TCP, 3 USB
    QString comPort;      // "串口 N" or a device path
    QString baudRate;     // empty becomes "9600"
    QString eqIp;         // blanks are removed
    QString eqPort;
    int vid = 0;
    int pid = 0;
    QString ms;
};
// Writes [LinkSet] for the chosen transport and `ms`; false when the file could not
// be written.
bool WriteLinkSettings(const LinkSettingsChoice& choice);

// Writes [LinkSet] BaudRate and sets LinkStatus.preBaud when the rate in use differs
// from the one last written. True when it wrote.
bool WriteBackBaudRate();
