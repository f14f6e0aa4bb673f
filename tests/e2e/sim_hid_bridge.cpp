/*
 * Passes Modbus frames between HID reports and a TCP socket to the simulator. The backend hands
 * out devices that each hold their own connection; write strips the report header and sends the
 * frame, and arriving bytes are cut into input reports. Plugging changes only what the backend
 * lists and signals.
 */
#include "e2e/sim_hid_bridge.h"

namespace {
// Data bytes of an input report after its kind byte and count byte.
constexpr int kModbusPerReport = 62;
} // namespace

SimHidDevice::SimHidDevice(const HidDeviceInfo& info, quint16 simPort) : info_(info)
{
    socket_.connectToHost(QStringLiteral("127.0.0.1"), simPort);
    // Blocks for up to five seconds; canReadWrite shows whether it connected.
    socket_.waitForConnected(5000);
    connect(&socket_, &QTcpSocket::readyRead, this, &SimHidDevice::onReadyRead);
}

int SimHidDevice::write(const QByteArray& report)
{
    // Report id, sequence byte, frame length, the frame.
    if (report.size() < 3 || socket_.state() != QAbstractSocket::ConnectedState)
        return -1;
    // Read as unsigned, so lengths above 127 do not turn negative.
    const int n = quint8(report[2]);
    if (n > report.size() - 3)
        return -1;
    socket_.write(report.mid(3, n));
    socket_.flush();
    return int(report.size());
}

void SimHidDevice::onReadyRead()
{
    const QByteArray bytes = socket_.readAll();
    // 100 bytes become reports of 62 and 38, the rest of each zero-filled.
    for (int at = 0; at < bytes.size(); at += kModbusPerReport) {
        const QByteArray part = bytes.mid(at, kModbusPerReport);
        QByteArray data(64, '\0');
        data[0] = char(0x12);
        data[1] = char(part.size());
        std::copy(part.begin(), part.end(), data.begin() + 2);
        deliverReport(0, data);
    }
}

HidDeviceInfo SimHidBackend::Controller()
{
    HidDeviceInfo i;
    i.path = QStringLiteral("/dev/hidraw-xovsim");
    i.vendorId = 1125;
    i.productId = 22352;
    i.product = QStringLiteral("XOV Controller");
    return i;
}

QList<HidDeviceInfo> SimHidBackend::enumerate()
{
    return plugged_ ? QList<HidDeviceInfo>{Controller()} : QList<HidDeviceInfo>{};
}

std::unique_ptr<HidDevice> SimHidBackend::open(const HidDeviceInfo& info)
{
    return std::make_unique<SimHidDevice>(info, port_);
}

void SimHidBackend::Unplug()
{
    if (!plugged_)
        return;
    // Set before the signal, so a slot that enumerates already finds the device gone.
    plugged_ = false;
    emit removed(Controller());
}

void SimHidBackend::Plug()
{
    if (plugged_)
        return;
    plugged_ = true;
    emit arrived(Controller());
}
