// The device information dialog: names, ids, report lengths, string descriptors and
// languages of one HID device.
#pragma once

#include <QDialog>

#include "hidtool/usb_strings.h"
#include "platform/hid/hid_backend.h"

class TInfoForm : public QDialog {
    Q_OBJECT
public:
    // Takes what it shows of `device` at once: the device may go while the dialog is open.
    TInfoForm(const HidDevice& device, UsbStringsReader strings, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();

    HidDeviceInfo info_;
    int lengths_[3];
    UsbStringsReader strings_;
    bool filled_ = false;
};
