/*
 * Carries Modbus frames inside USB HID reports and collects the Modbus bytes that come back.
 * Opening lists the backend's devices and binds the first one whose ids match; its input reports
 * then reach onReport(), which queues Modbus bytes in pending_ and emits readyRead, and read()
 * takes them from the front. The ids start as 0 and 0, so setIds() has to come before open().
 * current_ is a bare pointer to the device that bound_ owns, so the two are set and cleared
 * together. Plugging a device in only emits signals; binding it takes another open() or
 * deviceChange().
 */
#include "main/link/transport_hid.h"

#include "main/core/state.h"
#include "main/link/link_log.h"
#include "main/link/protocol.h"

namespace {
// Reports are read as they come and handed on at once; this only guards against a
// device that floods reports nobody takes.
constexpr int PendingLimit = 4096;
}

QString DeviceName(const HidDeviceInfo& info)
{
    QString name = DeviceLabel(info);
    if (!info.serial.isEmpty())
        name += QStringLiteral(". VID:%1 and PID:%2").arg(info.vendorId).arg(info.productId);
    return name;
}

// An 8-byte frame with seq 1 and length 65 becomes 00 01 08, the eight frame bytes from offset 3
// on, and 54 zeros.
QByteArray BuildHidReport(const QByteArray& frame, int seq, int length)
{
    QByteArray report(length > 0 ? length : 0, '\0');
    // Id, sequence and count take three bytes; a shorter report goes back as zeros, and a length
    // of 0 or less as an empty array.
    if (length < 3)
        return report;
    report[1] = char(seq);
    report[2] = char(frame.size());
    const int fit = std::min<int>(frame.size(), length - 3);
    std::copy_n(frame.constData(), fit, report.data() + 3);
    return report;
}

HidTransport::HidTransport(HidBackend* backend, QObject* parent)
    : ControllerTransport(parent), backend_(backend)
{
    // Without a backend nothing is connected, deviceChange() returns false and current_ stays
    // null, so send() fails as well.
    if (!backend_)
        return;
    connect(backend_, &HidBackend::arrived, this, [this](const HidDeviceInfo& i) {
        if (i.vendorId == vid_ && i.productId == pid_) {
            LinkLog(QStringLiteral("USB已经连接。"));
            emit deviceArrived();
        }
        emit devicesChanged();
    });
    connect(backend_, &HidBackend::removed, this, [this](const HidDeviceInfo& i) {
        if (i.vendorId == vid_ && i.productId == pid_) {
            LinkLog(QStringLiteral("USB已经拔出。"));
            // The ids alone do not tell two equal devices apart; the path does, so pulling out a
            // twin leaves the bound device in place.
            if (current_ && current_->info().path == i.path) {
                // Announced while bound_ still holds the device, because receivers must give back
                // their copy of the descriptor before it closes.
                emit descriptorClosing();
                current_ = nullptr;
                bound_.reset();
            }
            emit deviceRemoved();
        }
        emit devicesChanged();
    });
}

HidTransport::~HidTransport() = default;

void HidTransport::setIds(int vid, int pid)
{
    vid_ = vid;
    pid_ = pid;
}

ControllerTransport::Policy HidTransport::policy() const
{
    Policy p;
    p.repeatEveryTicks = 15;
    p.statusPoll = QStringLiteral("01 03 00 0A 00 1C 64 01");
    p.headLeavesOnReply = true;
    p.pollWhenNothingSent = false;
    p.matchSentHeader = false;
    p.ticksOnly = true;
    return p;
}

bool HidTransport::open()
{
    return deviceChange();
}

void HidTransport::close()
{
    if (current_)
        emit descriptorClosing();
    // Cleared before bound_ frees the device, so the bare pointer never outlives its target.
    current_ = nullptr;
    bound_.reset();
    list_.clear();
    // Bytes left from the old device would otherwise be read as the start of a reply after the
    // next open.
    pending_.clear();
}

bool HidTransport::deviceChange()
{
    close();
    if (!backend_)
        return false;
    list_ = backend_->enumerate();
    for (const HidDeviceInfo& i : list_)
        LinkLog(QStringLiteral("设备：") + DeviceName(i));
    if (!list_.isEmpty())
        bind();
    return current_ != nullptr;
}

void HidTransport::bind()
{
    for (const HidDeviceInfo& i : list_) {
        LinkLog(QStringLiteral("%1_%2").arg(i.vendorId).arg(i.productId));
        if (i.vendorId != vid_ || i.productId != pid_)
            continue;
        bound_ = backend_->open(i);
        current_ = bound_.get();
        // Without read and write access the device stays bound but silent, and the
        // scheduler's time-out takes the link offline.
        if (current_->canReadWrite())
            connect(current_, &HidDevice::inputReport, this, &HidTransport::onReport);
        // Stops at the first match even when it lacks read and write access; a second device with
        // the same ids is not tried.
        return;
    }
}

bool HidTransport::send(const QByteArray& frame)
{
    if (!current_)
        return false;
    const int length = current_->outputReportLength();
    const QByteArray report = BuildHidReport(frame, LinkStatus.iRWFlag, length);
    if (current_->write(report) < 0) {
        LinkLog(QStringLiteral(">>>>>发送：")
                + QString::asprintf("WRITE ERROR: %s (%x)", current_->errorText().toLocal8Bit().constData(),
                                    unsigned(current_->errorCode()))
                + QStringLiteral("_towrite%1").arg(length)
                + QStringLiteral("========================================================="));
        return false;
    }
    LinkLog(QStringLiteral(">>>>>发送：") + FrameBytesToText(report.mid(1), true));
    // Flips 1 to 2 (3 - 1) and 2 to 1 (3 - 2), which holds only while the flag is 1 or 2. A failed
    // write returns earlier, so the next attempt carries the same sequence byte.
    LinkStatus.iRWFlag = 3 - LinkStatus.iRWFlag;
    return true;
}

QByteArray HidTransport::read(qint64 maxBytes)
{
    // A negative maxBytes counts as 0 and takes nothing; bytes beyond maxBytes stay queued for the
    // next call.
    const QByteArray out = pending_.left(int(std::max<qint64>(0, maxBytes)));
    pending_.remove(0, out.size());
    return out;
}

QString HidTransport::describe() const
{
    if (!current_)
        return QStringLiteral("USB %1/%2 (none bound)").arg(vid_).arg(pid_);
    return QStringLiteral("USB %1").arg(DeviceName(current_->info()));
}

// The report 12 03 01 03 02 00 (hex) appends 01 03 02, since min(3, 6 - 2) is 3. With a count of 9
// it would append the four bytes that are there.
void HidTransport::onReport(const QByteArray& data)
{
    LinkLog(QStringLiteral("------接收--------> :fListcount:%1_Rev: ").arg(CommandQueue.size()) + FrameBytesToText(data, true));
    if (data.isEmpty())
        return;
    // Read as unsigned: where char is signed, a byte such as 99 hex would otherwise come out as
    // -103 instead of 153.
    const auto kindByte = quint8(data[0]);
    const int second = data.size() > 1 ? quint8(data[1]) : 0;
    if (kindByte == 0x02 || kindByte == 0x11) {
        emit lifeSign(kindByte, second);
        return;
    }
    if (kindByte != 0x12)
        return;
    // The count byte is the device's word; never take more than the report holds.
    const QByteArray modbus = data.mid(2, std::min(second, int(data.size()) - 2));
    if (modbus.isEmpty())
        return;
    pending_.append(modbus);
    if (pending_.size() > PendingLimit)
        pending_.remove(0, pending_.size() - PendingLimit);
    emit readyRead();
}
