/*
 * Translates port texts into device paths, lists the serial devices present and runs a QSerialPort
 * as a controller wire. setDevice() and setBaudRate() only store their values; the port takes them
 * over at the next open(). Received bytes stay in QSerialPort's own buffer until read() takes
 * them, and its readyRead is passed straight on as the transport's signal.
 */
#include "main/link/transport_serial.h"

#include <algorithm>
#include <QDir>

int ComPortNumber(const QString& comText)
{
    const QString t = comText.trimmed();
    if (t.startsWith(QLatin1Char('/')))
        return 0;
    bool ok = false;
    // "串口 12" leaves "12" and gives 12. The prefix itself is not checked, so "COM3" gives 3.
    const int n = t.mid(3).trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

QString ComPortDevice(const QString& comText)
{
    const QString t = comText.trimmed();
    if (t.startsWith(QLatin1Char('/')))
        return t;
    const int n = ComPortNumber(t);
    return n > 0 ? QStringLiteral("/dev/ttyS%1").arg(n - 1) : QString();
}

QStringList SerialDeviceNames(const QString& devDir)
{
    static const QStringList kinds = {QStringLiteral("ttyS"), QStringLiteral("ttyUSB"), QStringLiteral("ttyACM")};
    QStringList out;
    const QDir dir(devDir);
    for (const QString& kind : kinds) {
        QList<std::pair<int, QString>> found;
        // QDir::System is needed because Qt counts device nodes as system entries, not as regular
        // files.
        for (const QString& name : dir.entryList({kind + QLatin1Char('*')}, QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            bool ok = false;
            const int n = name.mid(kind.size()).toInt(&ok);
            // A name whose rest is not a plain number, such as a bare "ttyS", is left out.
            if (ok)
                found.append({n, name});
        }
        // Pairs compare by number first; by name alone ttyS10 would come before ttyS2.
        std::sort(found.begin(), found.end());
        for (const auto& f : found)
            out << dir.filePath(f.second);
    }
    return out;
}

int AlternateBaudRate(int baud)
{
    return baud == 9600 ? 19200 : 9600;
}

SerialTransport::SerialTransport(QObject* parent) : ControllerTransport(parent)
{
    connect(&port_, &QSerialPort::readyRead, this, &ControllerTransport::readyRead);
}

SerialTransport::~SerialTransport()
{
    port_.close();
}

bool SerialTransport::open()
{
    // QSerialPort refuses to open a port that is already open, so a reopen has to start from a
    // closed one.
    port_.close();
    if (device_.isEmpty())
        return false;
    port_.setPortName(device_);
    port_.setBaudRate(baud_ > 0 ? baud_ : 9600);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!port_.open(QIODevice::ReadWrite))
        return false;
    // A pseudo-terminal has no modem lines; failing to set them is not a failed open.
    port_.setDataTerminalReady(true);
    port_.setRequestToSend(true);
    // Removes any error the two line settings left behind, so it is not taken for a fault of the
    // open port.
    port_.clearError();
    return true;
}

void SerialTransport::close()
{
    // Has to come before the close, while the descriptor is still valid, and is skipped when there
    // is nothing to close.
    if (port_.isOpen())
        emit descriptorClosing();
    port_.close();
}

bool SerialTransport::isOpen() const
{
    return port_.isOpen();
}

bool SerialTransport::send(const QByteArray& frame)
{
    if (!port_.isOpen())
        return false;
    // QSerialPort buffers writes: true means the whole frame was accepted, not that it has left
    // the wire.
    return port_.write(frame) == frame.size();
}

qint64 SerialTransport::bytesAvailable() const
{
    return port_.isOpen() ? port_.bytesAvailable() : 0;
}

QByteArray SerialTransport::read(qint64 maxBytes)
{
    if (!port_.isOpen() || maxBytes <= 0)
        return {};
    return port_.read(maxBytes);
}

QString SerialTransport::describe() const
{
    return QStringLiteral("%1 %2").arg(device_).arg(baud_);
}
