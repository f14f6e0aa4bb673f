// The controller's USB HID interface in front of xovsim: a HID stack holding one
// device with the controller's ids, whose output reports carry their Modbus frame to
// the simulator's TCP port, and whose 12-hex input reports carry the simulator's
// replies back, at most 62 Modbus bytes a report as the controller sends them. The
// device can be pulled out and plugged in again; the simulator keeps running
// meanwhile, as a controller does when only its cable goes.
#pragma once

#include <QTcpSocket>

#include "platform/hid/hid_backend.h"

class SimHidDevice : public HidDevice {
    Q_OBJECT
public:
    SimHidDevice(const HidDeviceInfo& info, quint16 simPort);
    const HidDeviceInfo& info() const override { return info_; }
    bool canReadWrite() const override { return socket_.state() == QAbstractSocket::ConnectedState; }
    int outputReportLength() const override { return 65; }
    int inputReportLength() const override { return 65; }
    int write(const QByteArray& report) override;
    QString errorText() const override { return socket_.errorString(); }
    int errorCode() const override { return int(socket_.error()); }

private:
    void onReadyRead();

    HidDeviceInfo info_;
    QTcpSocket socket_;
};

class SimHidBackend : public HidBackend {
    Q_OBJECT
public:
    explicit SimHidBackend(quint16 simPort) : port_(simPort) {}
    QList<HidDeviceInfo> enumerate() override;
    std::unique_ptr<HidDevice> open(const HidDeviceInfo& info) override;

    // The controller's device: [LinkSet] Vid 1125 and Pid 22352.
    static HidDeviceInfo Controller();
    void Unplug();
    void Plug();
    bool PluggedIn() const { return plugged_; }

private:
    quint16 port_;
    bool plugged_ = true;
};
