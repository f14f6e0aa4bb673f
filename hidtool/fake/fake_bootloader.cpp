/*
 * Simulates boot loaders in memory behind the HID backend interface. A write on an open handle
 * runs the device's receive, which gathers block pieces and leaves one pending code; a later poll
 * report fetches that code, and it travels back through the sends signal to the handles on that
 * device. The stack owns the devices and the handles only watch them, so what a device holds
 * survives closing, unplugging and plugging in again. Until the trigger word has arrived, other
 * commands are recorded but not acted on.
 */
#include "hidtool/fake/fake_bootloader.h"

#include <QPointer>
#include <QTimer>

#include "hidtool/ymodem.h"

namespace {

// An input report of the boot loader: the read command, one payload byte, the code.
QByteArray Reply(quint8 code, int length)
{
    // At least three bytes, so the stores below stay in range for any inputLength; a length of 65
    // gives 64 data bytes, as the report id is not part of them.
    QByteArray data(std::max(length - 1, 3), '\0');
    data[0] = 2;
    data[1] = 1;
    data[2] = char(code);
    return data;
}

class FakeHandle : public HidDevice {
public:
    FakeHandle(FakeBootloader* device) : device_(device), info_(device->info)
    {
        // Replies travel like a real device's: on their own, after the write returned.
        connect(device, &FakeBootloader::sends, this, [this](const QByteArray& data) {
            // Tied to this handle, so a reply still queued is dropped when the handle is
            // destroyed; the plug is checked again because the device may be pulled out in
            // between.
            QTimer::singleShot(0, this, [this, data] {
                if (device_ && device_->pluggedIn())
                    deliverReport(0, data);
            });
        });
    }
    const HidDeviceInfo& info() const override { return info_; }
    bool canReadWrite() const override { return device_ && device_->pluggedIn(); }
    int outputReportLength() const override { return device_ ? device_->outputLength : 0; }
    int inputReportLength() const override { return device_ ? device_->inputLength : 0; }
    int featureReportLength() const override { return device_ ? device_->featureLength : 0; }
    int write(const QByteArray& report) override
    {
        if (!device_ || !device_->pluggedIn())
            return -1;
        device_->receive(report);
        return int(report.size());
    }
    QString errorText() const override { return QStringLiteral("No such device"); }
    int errorCode() const override { return 19; } // ENODEV
private:
    // Turns null when the stack deletes the device, so a handle that outlives it fails its writes
    // instead of reaching freed memory.
    QPointer<FakeBootloader> device_;
    HidDeviceInfo info_;
};

} // namespace

FakeBootloader::FakeBootloader(const HidDeviceInfo& i, QObject* parent) : QObject(parent), info(i) {}

void FakeBootloader::answer(quint8 code)
{
    if (!silent)
        emit sends(Reply(code, inputLength));
}

void FakeBootloader::receive(const QByteArray& report)
{
    reports_.append(report);
    if (report.size() < 3)
        return;
    const quint8 command = quint8(report[1]);
    // Byte 2 holds the payload length, which strips the filler behind a short payload; a length
    // beyond the report's end yields just the bytes present.
    const QByteArray payload = report.mid(3, quint8(report[2]));
    if (command == 1 && payload == "XOV1") {
        // A new transfer: whatever came before is forgotten.
        armed_ = true;
        pending_ = ymodem::CrcRequest;
        expected_ = 0;
        assembling_.clear();
        data_.clear();
        name_.clear();
        announced_ = 0;
        return;
    }
    if (!armed_)
        return;
    if (command == 2 && payload == QByteArray::fromHex("5566")) {
        // A poll does not use the code up: further polls get the same answer until a block, a
        // wrong start byte or a new trigger replaces it.
        if (pending_)
            answer(pending_);
        return;
    }
    if (command != 1 || payload.isEmpty())
        return;
    if (assembling_.isEmpty() && earlyC && quint8(payload[0]) == ymodem::STX)
        answer(ymodem::CrcRequest);
    assembling_.append(payload);
    const quint8 start = quint8(assembling_[0]);
    const int size = start == ymodem::SOH ? ymodem::Block0Size : start == ymodem::STX ? ymodem::DataBlockSize : 0;
    if (size == 0) {
        // Not the start of a block: out of step; ask again.
        assembling_.clear();
        ++bad_;
        pending_ = ymodem::NAK;
        return;
    }
    // The last piece may bring more bytes than the block needs; blockComplete takes such a surplus
    // as an error.
    if (assembling_.size() >= size)
        blockComplete();
}

void FakeBootloader::blockComplete()
{
    const quint8 start = quint8(assembling_[0]);
    const int dataLen = start == ymodem::SOH ? ymodem::Block0Data : ymodem::DataBytes;
    const QByteArray block = assembling_.left(3 + dataLen + 2);
    const bool extra = assembling_.size() != block.size();
    assembling_.clear();
    const int n = quint8(block[1]);
    const QByteArray data = block.mid(3, dataLen);
    const quint16 crc = quint16((quint8(block[3 + dataLen]) << 8) | quint8(block[4 + dataLen]));
    // The number comes with its complement, so block 5 carries 05 FA. It wraps at 256: block 256
    // arrives as 0 and differs from the name block by its start byte. A block repeated after it
    // was accepted fails here, because expected_ has moved on.
    const bool good = !extra && quint8(block[2]) == 0xFF - n && n == (expected_ & 0xFF)
                      && (start == ymodem::SOH) == (expected_ == 0) && crc == ymodem::Crc16Xmodem(data);
    if (!good || nakBlocks > 0) {
        // A good block refused by the knob uses up one refusal and is not counted as bad. Either
        // way expected_ stays, so the same block must come again.
        if (good)
            --nakBlocks;
        else
            ++bad_;
        pending_ = ymodem::NAK;
        return;
    }
    if (expected_ == 0) {
        // The name ends at the first zero and the decimal size at the next: "a.bin", 0, "2048", 0
        // gives a.bin and 2048. A size that is no number reads as 0, and complete() then stays
        // false.
        name_ = data.left(data.indexOf('\0'));
        const int at = data.indexOf('\0') + 1;
        announced_ = data.mid(at, data.indexOf('\0', at) - at).toLongLong();
    } else {
        data_.append(data);
    }
    ++blocks_;
    pending_ = ymodem::ACK;
    // Compared before expected_ advances, so a value of 2 fires on block 2; the reset makes it
    // fire once.
    if (removeAfterBlock >= 0 && expected_ >= removeAfterBlock) {
        removeAfterBlock = -1;
        emit unplugRequested();
    }
    ++expected_;
}

FakeBootloader* FakeHidStack::plug(const HidDeviceInfo& info, bool announce)
{
    // The path is the identity: for a known path the `info` passed in is ignored.
    if (FakeBootloader* known = device(info.path)) {
        // Plugged in again: the same device with what it holds.
        known->setPluggedIn(true);
        if (announce)
            emit arrived(known->info);
        return known;
    }
    auto* d = new FakeBootloader(info, this);
    devices_.append(d);
    connect(d, &FakeBootloader::unplugRequested, this, [this, path = info.path] {
        // Deferred because the request comes from inside blockComplete: the block is finished and
        // its write succeeds before the device goes.
        QTimer::singleShot(0, this, [this, path] { unplug(path); });
    });
    if (announce)
        emit arrived(info);
    return d;
}

void FakeHidStack::unplug(const QString& path)
{
    for (FakeBootloader* d : devices_)
        if (d->info.path == path && d->pluggedIn()) {
            // Cleared before the signal, so a listener that enumerates on removal no longer finds
            // the device.
            d->setPluggedIn(false);
            emit removed(d->info);
            return;
        }
}

FakeBootloader* FakeHidStack::device(const QString& path) const
{
    for (FakeBootloader* d : devices_)
        if (d->info.path == path)
            return d;
    return nullptr;
}

UsbStrings FakeHidStack::strings(const HidDeviceInfo& info) const
{
    if (FakeBootloader* d = device(info.path))
        return d->strings;
    UsbStrings none;
    none.reason = QStringLiteral("not a USB device of this machine");
    return none;
}

QList<HidDeviceInfo> FakeHidStack::enumerate()
{
    QList<HidDeviceInfo> list;
    for (FakeBootloader* d : devices_)
        if (d->pluggedIn())
            list.append(d->info);
    return list;
}

std::unique_ptr<HidDevice> FakeHidStack::open(const HidDeviceInfo& info)
{
    FakeBootloader* d = device(info.path);
    if (!d) {
        // Not one of ours: a device that cannot be opened.
        d = new FakeBootloader(info, this);
        // The handle is still created, but cannot read or write. The device stays in the list, so
        // plugging in this path later revives the same object.
        d->setPluggedIn(false);
        devices_.append(d);
    }
    return std::make_unique<FakeHandle>(d);
}

HidDeviceInfo FakeHidStack::BootloaderInfo(const QString& path)
{
    HidDeviceInfo i;
    i.path = path;
    i.vendorId = 0x0483;
    i.productId = 0x5750;
    i.manufacturer = QStringLiteral("HalvikXovan");
    i.releaseNumber = 0x0200;
    return i;
}
