// hidapi over hidraw behind HidBackend. A device is read on a thread of its own
// (hid_read blocks) and its reports are handed to the owner's thread, so the link
// sees them between its timer ticks like every other event. hidapi has no arrival
// and removal events: the /dev folder is watched and the device list compared.
// hidraw does not give the device's capabilities either: the report lengths come
// from the report descriptor in sysfs.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include <QFileSystemWatcher>
#include <QMetaObject>

#include <hidapi/hidapi.h>

#include "platform/hid/hid_backend.h"
#include "platform/hid/hid_descriptor.h"

namespace {

// 64-byte reports plus the report id: the controller's interface, and what the
// protocol's longest reply (61 bytes) was sized for. Taken when the descriptor
// cannot be read.
constexpr int DefaultReportLength = 65;
// Longest report the reader takes (a descriptor may not claim more).
constexpr int ReadBufferLength = 4096;

QString FromWide(const wchar_t* w)
{
    return w ? QString::fromWCharArray(w) : QString();
}

class HidapiDevice : public HidDevice {
public:
    HidapiDevice(const HidDeviceInfo& info) : info_(info)
    {
        const QByteArray descriptor = ReadReportDescriptor(info.path);
        if (!descriptor.isEmpty())
            lengths_ = ParseReportDescriptor(descriptor);
        else
            lengths_ = {DefaultReportLength, DefaultReportLength, 0, false};
        handle_ = hid_open_path(info.path.toLocal8Bit().constData());
        if (!handle_) {
            error_ = QStringLiteral("cannot open %1").arg(info.path);
            code_ = errno;
            return;
        }
        reader_ = std::thread([this] { readLoop(); });
    }

    ~HidapiDevice() override
    {
        stop_ = true;
        if (reader_.joinable())
            reader_.join();
        if (handle_)
            hid_close(handle_);
    }

    const HidDeviceInfo& info() const override { return info_; }
    bool canReadWrite() const override { return handle_ != nullptr; }
    int outputReportLength() const override { return lengths_.output; }
    int inputReportLength() const override { return lengths_.input; }
    int featureReportLength() const override { return lengths_.feature; }

    int write(const QByteArray& report) override
    {
        if (!handle_)
            return -1;
        const int n = hid_write(handle_, reinterpret_cast<const unsigned char*>(report.constData()),
                                size_t(report.size()));
        if (n < 0) {
            code_ = errno;
            error_ = FromWide(hid_error(handle_));
        }
        return n;
    }

    QString errorText() const override { return error_; }
    int errorCode() const override { return code_; }

private:
    void readLoop()
    {
        std::vector<unsigned char> buf(size_t(std::clamp(lengths_.input, DefaultReportLength, ReadBufferLength)));
        while (!stop_) {
            const int n = hid_read_timeout(handle_, buf.data(), buf.size(), 100);
            if (n < 0) {
                // Unplugged or refused: the /dev watch reports a removal by itself.
                const int code = errno;
                const QString text = FromWide(hid_error(handle_));
                QMetaObject::invokeMethod(this, [this, text, code] { emit readError(text, code); },
                                          Qt::QueuedConnection);
                return;
            }
            if (n == 0)
                continue;
            // hidapi hands a numbered report with its id in front, an unnumbered one without.
            const bool numbered = lengths_.numbered;
            const int id = numbered ? buf[0] : 0;
            QByteArray data(reinterpret_cast<const char*>(buf.data()) + (numbered ? 1 : 0), n - (numbered ? 1 : 0));
            QMetaObject::invokeMethod(this, [this, id, data] { deliverReport(id, data); },
                                      Qt::QueuedConnection);
        }
    }

    HidDeviceInfo info_;
    HidReportLengths lengths_;
    hid_device* handle_ = nullptr;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    QString error_;
    int code_ = 0;
};

class HidapiBackend : public HidBackend {
public:
    HidapiBackend()
    {
        hid_init();
        known_ = enumerate();
        watcher_.addPath(QStringLiteral("/dev"));
        connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { compare(); });
    }

    QList<HidDeviceInfo> enumerate() override
    {
        QList<HidDeviceInfo> list;
        hid_device_info* all = hid_enumerate(0, 0);
        for (hid_device_info* d = all; d; d = d->next) {
            HidDeviceInfo i;
            i.path = QString::fromLocal8Bit(d->path);
            i.vendorId = d->vendor_id;
            i.productId = d->product_id;
            i.product = FromWide(d->product_string);
            i.serial = FromWide(d->serial_number);
            i.manufacturer = FromWide(d->manufacturer_string);
            i.releaseNumber = d->release_number;
            list.append(i);
        }
        hid_free_enumeration(all);
        return list;
    }

    std::unique_ptr<HidDevice> open(const HidDeviceInfo& info) override
    {
        return std::make_unique<HidapiDevice>(info);
    }

private:
    void compare()
    {
        const QList<HidDeviceInfo> now = enumerate();
        auto has = [](const QList<HidDeviceInfo>& l, const QString& path) {
            return std::any_of(l.begin(), l.end(), [&](const HidDeviceInfo& i) { return i.path == path; });
        };
        const QList<HidDeviceInfo> before = known_;
        known_ = now;
        for (const HidDeviceInfo& i : before)
            if (!has(now, i.path))
                emit removed(i);
        for (const HidDeviceInfo& i : now)
            if (!has(before, i.path))
                emit arrived(i);
    }

    QFileSystemWatcher watcher_;
    QList<HidDeviceInfo> known_;
};

} // namespace

std::unique_ptr<HidBackend> CreateSystemHidBackend()
{
    return std::make_unique<HidapiBackend>();
}
