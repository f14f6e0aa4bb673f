// The interfaces have signals: their meta-object code is generated with this unit.
#include "platform/hid/hid_backend.h"

QString DeviceLabel(const HidDeviceInfo& info)
{
    QString label = !info.product.isEmpty()
        ? info.product
        : QString::asprintf("Device VID=%.4x PID=%.4x", unsigned(info.vendorId), unsigned(info.productId));
    if (!info.serial.isEmpty())
        label += QStringLiteral(" (Serial=%1)").arg(info.serial);
    return label;
}
