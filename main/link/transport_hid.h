// The USB HID wire to the controller. A Modbus frame travels in an output report:
// report id 0, a sequence byte alternating 1 and 2 (LinkStatus.iRWFlag), the frame
// length, the frame, zeros to the report length. Input reports start with a kind
// byte: 02 status (second byte 99 hex counts towards the controller's own offline
// signal), 11 hex a sign of life, 12 hex Modbus bytes (second byte = their number).
#pragma once

#include <memory>
#include <QList>

#include "platform/hid/hid_backend.h"
#include "main/link/transport.h"

// The name of a device for the logs: its product name, or its ids when it has none;
// a serial number and the decimal ids follow when it reports a serial number.
QString DeviceName(const HidDeviceInfo& info);
// The output report that carries `frame` with sequence byte `seq` (report id
// included, `length` bytes; frame bytes that do not fit are left out).
QByteArray BuildHidReport(const QByteArray& frame, int seq, int length);

class HidTransport : public ControllerTransport {
    Q_OBJECT
public:
    explicit HidTransport(HidBackend* backend, QObject* parent = nullptr);
    ~HidTransport() override;

    // The controller's vendor and product ids ([LinkSet] Vid and Pid).
    void setIds(int vid, int pid);

    Kind kind() const override { return Kind::UsbHid; }
    Policy policy() const override;
    // Enumerates and binds the configured device; true when one is bound.
    bool open() override;
    // Releases every listed device; none stays bound.
    void close() override;
    // A device is bound (CurHidDev).
    bool isOpen() const override { return current_ != nullptr; }
    bool send(const QByteArray& frame) override;
    qint64 bytesAvailable() const override { return pending_.size(); }
    QByteArray read(qint64 maxBytes) override;
    QString describe() const override;

    // HidCtlDeviceChange without the link's own bookkeeping: releases all devices,
    // enumerates again and binds the first one with the configured ids.
    bool deviceChange();
    const QList<HidDeviceInfo>& deviceList() const { return list_; }
    const HidDevice* current() const { return current_; }

signals:
    // A device with the configured ids was plugged in or pulled out.
    void deviceArrived();
    void deviceRemoved();
    // Devices came or went (any ids).
    void devicesChanged();

private:
    void onReport(const QByteArray& data);
    void bind();

    HidBackend* backend_;
    int vid_ = 0;
    int pid_ = 0;
    QList<HidDeviceInfo> list_;
    std::unique_ptr<HidDevice> bound_;
    HidDevice* current_ = nullptr;
    QByteArray pending_;
};
