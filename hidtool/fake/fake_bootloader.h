// A controller's boot loader behind the HID stack interface, for tests and for trying
// the tool without a controller. It waits for the trigger word "XOV1", answers polls
// with "C" until block 0 arrives, puts each block together from its report pieces,
// checks its number and CRC, acknowledges it and keeps the file. Knobs make it answer
// NAK, stay silent, send an early "C", or be pulled out in the middle.
#pragma once

#include <functional>
#include <memory>
#include <QByteArray>
#include <QList>
#include <QObject>

#include "hidtool/usb_strings.h"
#include "platform/hid/hid_backend.h"

class FakeHidStack;

// The device itself: what it received lives here, whoever has it open.
class FakeBootloader : public QObject {
    Q_OBJECT
public:
    explicit FakeBootloader(const HidDeviceInfo& info, QObject* parent = nullptr);

    HidDeviceInfo info;
    int inputLength = 65;
    int outputLength = 65;
    int featureLength = 0;
    UsbStrings strings;           // what its string descriptors say

    // Knobs.
    int nakBlocks = 0;            // the next n complete blocks are refused with NAK
    bool silent = false;          // answers nothing
    bool earlyC = false;          // sends an unasked "C" when a data block starts
    int removeAfterBlock = -1;    // pulled out once this block number was received

    // What it holds.
    bool armed() const { return armed_; }
    QByteArray fileName() const { return name_; }
    qint64 announcedSize() const { return announced_; }
    // The data blocks' bytes as received, 0x1A padding included.
    const QByteArray& received() const { return data_; }
    int blocksReceived() const { return blocks_; }
    int badBlocks() const { return bad_; }
    // Every output report written to it, report id first.
    const QList<QByteArray>& reports() const { return reports_; }
    // The last block was acknowledged: the announced size is in.
    bool complete() const { return announced_ > 0 && data_.size() >= announced_; }

    bool pluggedIn() const { return plugged_; }
    void setPluggedIn(bool on) { plugged_ = on; }

    // An output report as the device receives it.
    void receive(const QByteArray& report);

signals:
    // An input report for whoever has the device open (data without report id).
    void sends(const QByteArray& data);
    // The device wants to be pulled out.
    void unplugRequested();

private:
    void answer(quint8 code);
    void blockComplete();

    bool plugged_ = true;
    bool armed_ = false;
    quint8 pending_ = 0;          // the code the next poll gets; 0 none
    int expected_ = 0;            // number of the next block (0 is the name block)
    QByteArray assembling_;
    QByteArray name_;
    qint64 announced_ = 0;
    QByteArray data_;
    int blocks_ = 0;
    int bad_ = 0;
    QList<QByteArray> reports_;
};

// The stack: the devices plugged in, opened as the real stack opens them.
class FakeHidStack : public HidBackend {
    Q_OBJECT
public:
    // Adds a device, announced as arrived when `announce` is set.
    FakeBootloader* plug(const HidDeviceInfo& info, bool announce = true);
    // Pulls a device out: its open handles fail from then on.
    void unplug(const QString& path);
    FakeBootloader* device(const QString& path) const;
    // The strings of a fake device; unavailable for other paths.
    UsbStrings strings(const HidDeviceInfo& info) const;

    QList<HidDeviceInfo> enumerate() override;
    std::unique_ptr<HidDevice> open(const HidDeviceInfo& info) override;

    // The nameless boot loader the tool is usually shown with (VID 0483, PID 5750).
    static HidDeviceInfo BootloaderInfo(const QString& path = QStringLiteral("fake:bootloader"));

private:
    QList<FakeBootloader*> devices_;
};
