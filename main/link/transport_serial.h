// The serial wire to the controller: 8 data bits, no parity, 1 stop bit, DTR and
// RTS on, no flow control.
//
// Port names. The operator picks "串口 N" (N = 1 to 30); on this system "串口 N" is
// the device /dev/ttyS(N-1), the board's N-th serial port as Windows numbered it
// (COM1 = /dev/ttyS0). Adapters and pseudo-terminals have names that no number
// reaches, so [LinkSet] ComPort may also hold an absolute device path
// ("/dev/ttyUSB0"), which is used as it stands.
#pragma once

#include <QSerialPort>
#include <QStringList>

#include "main/link/transport.h"

// The port number of a "串口 N" text: the digits from its fourth character on;
// 0 when they are not a positive integer (or the text is a device path).
int ComPortNumber(const QString& comText);
// The device a port text names: a path as it stands, "串口 N" as /dev/ttyS(N-1);
// empty when the text names no port.
QString ComPortDevice(const QString& comText);
// The serial devices present in `devDir`: ttyS*, ttyUSB* and ttyACM*, as paths,
// by kind and then by number (ttyS2 before ttyS10).
QStringList SerialDeviceNames(const QString& devDir = QStringLiteral("/dev"));
// The rate a reopen tries once the main window is up: 9600 becomes 19200, any
// other rate 9600.
int AlternateBaudRate(int baud);

class SerialTransport : public ControllerTransport {
    Q_OBJECT
public:
    explicit SerialTransport(QObject* parent = nullptr);
    ~SerialTransport() override;

    void setDevice(const QString& device) { device_ = device; }
    const QString& device() const { return device_; }
    void setBaudRate(int baud) { baud_ = baud; }
    int baudRate() const { return baud_; }

    Kind kind() const override { return Kind::Serial; }
    Policy policy() const override
    {
        Policy p;
        p.baudRate = baud_;
        return p;
    }
    bool open() override;
    void close() override;
    bool isOpen() const override;
    bool send(const QByteArray& frame) override;
    qint64 bytesAvailable() const override;
    QByteArray read(qint64 maxBytes) override;
    QString describe() const override;
    int nativeDescriptor() const override { return port_.isOpen() ? int(port_.handle()) : -1; }
    QString errorText() const { return port_.errorString(); }

private:
    QSerialPort port_;
    QString device_;
    int baud_ = 9600;
};
