// The device information dialog: names, ids, report lengths, string descriptors and
// languages of one HID device.
#pragma once

#include <QDialog>

#include "hidtool/usb_strings.h"

class HidDevice;

class TInfoForm : public QDialog {
    Q_OBJECT
public:
    TInfoForm(const HidDevice& device, const UsbStringsReader& strings, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();

    const HidDevice& device_;
    const UsbStringsReader& strings_;
    bool filled_ = false;
};
