// The string descriptors and languages of a device, which hidapi does not give: read
// from the USB device through libusb, read-only (descriptor requests on the control
// pipe; no interface is claimed, no driver detached, nothing written to the device).
#pragma once

#include <functional>
#include <QList>
#include <QPair>
#include <QString>

#include "platform/hid/hid_backend.h"

struct UsbStrings {
    bool available = false;
    QString reason;                     // why not, when not available
    QList<QPair<int, QString>> strings; // index 1 … 255, non-empty texts only
    QList<int> languages;               // language ids (LANGID) of the device
};

using UsbStringsReader = std::function<UsbStrings(const HidDeviceInfo&)>;

// The reader of this machine: the hidraw node's USB device, found by bus number and
// address, asked through libusb.
UsbStrings ReadUsbStrings(const HidDeviceInfo& info);

// A language id as shown: its name where it is a common one, and its number.
QString LanguageText(int langId);
