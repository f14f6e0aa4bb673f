// What a program needs of a HID stack: list the devices, open one, write output
// reports, receive input reports, and hear of arrivals and removals. Kalmora's USB
// link and the download tool Quorvel use hidapi (hidraw) behind it; tests put an
// in-process device behind it.
#pragma once

#include <memory>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

struct HidDeviceInfo {
    QString path;          // the stack's own name for the device
    int vendorId = 0;
    int productId = 0;
    QString product;       // empty when the device reports none
    QString serial;
    QString manufacturer;
    int releaseNumber = 0; // the device's release (bcdDevice)
};

class HidDevice : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~HidDevice() override = default;

    virtual const HidDeviceInfo& info() const = 0;
    // False when the device could not be opened for reading and writing: it can
    // be bound but neither sends nor delivers anything.
    virtual bool canReadWrite() const = 0;
    // Length of an output report including its report id byte.
    virtual int outputReportLength() const = 0;
    // Lengths of input and feature reports the same way; 0 when the device has none
    // of that kind or the stack cannot tell.
    virtual int inputReportLength() const { return 0; }
    virtual int featureReportLength() const { return 0; }
    // Writes one output report (byte 0 is the report id). Bytes written, or -1.
    virtual int write(const QByteArray& report) = 0;
    // The system's text and code of the last failure.
    virtual QString errorText() const = 0;
    virtual int errorCode() const = 0;

signals:
    // One input report, its data bytes without the report id.
    void inputReport(const QByteArray& data);
    // The same report with its id (0 for a device that does not number its reports).
    void reportReceived(int reportId, const QByteArray& data);
    // Reading failed (the device went away or refused); no further reports follow.
    void readError(const QString& text, int code);

protected:
    // Hands one input report to both signals, the numbered one first.
    void deliverReport(int reportId, const QByteArray& data)
    {
        emit reportReceived(reportId, data);
        emit inputReport(data);
    }
};

class HidBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~HidBackend() override = default;

    virtual QList<HidDeviceInfo> enumerate() = 0;
    // Opens a listed device. Never null: a device that cannot be opened comes back
    // with canReadWrite() false.
    virtual std::unique_ptr<HidDevice> open(const HidDeviceInfo& info) = 0;

signals:
    void arrived(const HidDeviceInfo& info);
    void removed(const HidDeviceInfo& info);
};

// How a device is named in lists and logs: its product name, or
// "Device VID=%.4x PID=%.4x" when it reports none; " (Serial=…)" follows when it
// reports a serial number.
QString DeviceLabel(const HidDeviceInfo& info);

// The HID stack of this machine (hidapi over hidraw).
std::unique_ptr<HidBackend> CreateSystemHidBackend();
