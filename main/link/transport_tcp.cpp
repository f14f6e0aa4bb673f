#include "main/link/transport_tcp.h"

TcpTransport::TcpTransport(QObject* parent) : ControllerTransport(parent)
{
    connect(&socket_, &QTcpSocket::readyRead, this, &ControllerTransport::readyRead);
    // Frames are a few bytes each and answered one by one: do not let them wait
    // for more data to fill a segment.
    connect(&socket_, &QTcpSocket::connected, this,
            [this] { socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1); });
    // A closed connection or a refused one is known to the socket at once.
    connect(&socket_, &QAbstractSocket::disconnected, this, [this] {
        if (!dropping_)
            emit wireLost();
    });
    connect(&socket_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (!dropping_)
            emit wireLost();
    });
}

void TcpTransport::drop()
{
    if (socket_.state() != QAbstractSocket::UnconnectedState)
        emit descriptorClosing();
    dropping_ = true;
    socket_.abort();
    dropping_ = false;
}

TcpTransport::~TcpTransport()
{
    drop();
}

void TcpTransport::setEndpoint(const QString& host, quint16 port)
{
    host_ = host;
    port_ = port;
}

bool TcpTransport::open()
{
    drop();
    if (host_.isEmpty() || port_ == 0)
        return false;
    socket_.connectToHost(host_, port_);
    return true;
}

void TcpTransport::close()
{
    drop();
}

bool TcpTransport::isOpen() const
{
    return socket_.state() != QAbstractSocket::UnconnectedState;
}

bool TcpTransport::isConnected() const
{
    return socket_.state() == QAbstractSocket::ConnectedState;
}

bool TcpTransport::send(const QByteArray& frame)
{
    if (socket_.state() != QAbstractSocket::ConnectedState)
        return false;
    return socket_.write(frame) == frame.size();
}

qint64 TcpTransport::bytesAvailable() const
{
    return socket_.bytesAvailable();
}

QByteArray TcpTransport::read(qint64 maxBytes)
{
    if (maxBytes <= 0)
        return {};
    return socket_.read(maxBytes);
}

QString TcpTransport::describe() const
{
    return QStringLiteral("%1:%2").arg(host_).arg(port_);
}
