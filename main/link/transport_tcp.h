// The network wire to the controller: a TCP client carrying the Modbus RTU frames as
// they are, without any header. Connecting is non-blocking; the link never waits for it.
#pragma once

#include <QTcpSocket>

#include "main/link/transport.h"

class TcpTransport : public ControllerTransport {
    Q_OBJECT
public:
    explicit TcpTransport(QObject* parent = nullptr);
    ~TcpTransport() override;

    void setEndpoint(const QString& host, quint16 port);
    const QString& host() const { return host_; }
    quint16 port() const { return port_; }

    Kind kind() const override { return Kind::Tcp; }
    Policy policy() const override { return Policy{}; }
    // Drops any connection and starts a new one; false only when the settings name
    // no endpoint.
    bool open() override;
    void close() override;
    bool isOpen() const override;
    bool isConnected() const;
    bool send(const QByteArray& frame) override;
    qint64 bytesAvailable() const override;
    QByteArray read(qint64 maxBytes) override;
    QString describe() const override;
    int nativeDescriptor() const override { return socket_.state() == QAbstractSocket::ConnectedState ? int(socket_.socketDescriptor()) : -1; }

private:
    void drop();

    QTcpSocket socket_;
    bool dropping_ = false; // a close of our own: not a lost wire
    QString host_;
    quint16 port_ = 0;
};
