// What a HID device's report descriptor says about its reports, and where Linux keeps
// a hidraw device's descriptor and USB address (sysfs). Read-only.
#pragma once

#include <QByteArray>
#include <QString>

// Report lengths as the device's capabilities give them: the longest report of each
// kind in bytes, one byte for the report id included (also when the device does not
// number its reports); 0 when the device has no report of that kind.
struct HidReportLengths {
    int input = 0;
    int output = 0;
    int feature = 0;
    bool numbered = false; // the device puts a report id before every report
};

// Walks the short items of a report descriptor (long items are skipped). A
// descriptor that ends inside an item counts up to the last whole item.
HidReportLengths ParseReportDescriptor(const QByteArray& descriptor);

// The sysfs folder of a hidraw node ("/dev/hidraw3" → "<sys>/class/hidraw/hidraw3"),
// "" for a path that is no hidraw node. `sysRoot` is "/sys" outside tests.
QString HidrawSysfsDir(const QString& devicePath, const QString& sysRoot = QStringLiteral("/sys"));
// The raw report descriptor of a hidraw node; empty when it cannot be read.
QByteArray ReadReportDescriptor(const QString& devicePath, const QString& sysRoot = QStringLiteral("/sys"));

// Bus number and device address of the USB device a hidraw node belongs to.
struct UsbLocation {
    bool found = false;
    int bus = 0;
    int address = 0;
};
UsbLocation UsbLocationOf(const QString& devicePath, const QString& sysRoot = QStringLiteral("/sys"));
