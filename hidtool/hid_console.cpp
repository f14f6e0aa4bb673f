/*
 * Keeps at most one HID device open and turns its traffic into history lines and reply codes. A
 * backend arrival or removal logs a line and rereads the list, which ends in select(); that opens
 * a device only when the chosen path differs from the open one, then attaches the report display.
 * Each write parses the typed id, lays the report out at the device's own length and logs the
 * outcome. Input reports run the other way, through showInputReport() into the history.
 */
#include "hidtool/hid_console.h"

#include <QFile>
#include <QSaveFile>

HidConsole::HidConsole(HidBackend* backend, QObject* parent) : QObject(parent), backend_(backend)
{
    connect(backend_, &HidBackend::arrived, this, [this](const HidDeviceInfo& i) {
        addHistory(QStringLiteral("Arrival of ") + DeviceLabel(i));
        deviceChange();
    });
    connect(backend_, &HidBackend::removed, this, [this](const HidDeviceInfo& i) {
        addHistory(QStringLiteral("Removal of ") + DeviceLabel(i));
        // The device is released before currentRemoved goes out, so its receivers already find no
        // current device. deviceChange() then has no path to keep and falls back to the first row.
        if (current_ && current_->info().path == i.path) {
            detach();
            current_.reset();
            row_ = -1;
            emit currentRemoved();
        }
        deviceChange();
    });
}

HidConsole::~HidConsole()
{
    detach();
}

QStringList HidConsole::deviceLabels() const
{
    QStringList labels;
    for (const HidDeviceInfo& i : devices_)
        labels.append(DeviceLabel(i));
    return labels;
}

void HidConsole::deviceChange()
{
    // The path identifies the device across the reread, because its row may shift when another one
    // comes or goes.
    const QString keep = current_ ? current_->info().path : QString();
    devices_ = backend_->enumerate();
    int row = devices_.isEmpty() ? -1 : 0;
    for (int i = 0; i < devices_.size(); ++i)
        if (!keep.isEmpty() && devices_[i].path == keep)
            row = i;
    emit devicesChanged();
    select(row);
}

void HidConsole::select(int row)
{
    if (row < 0 || row >= devices_.size())
        row = -1;
    setReading(false);
    // The open device stays open while it is the one chosen: reopening it would drop
    // reports on their way (an acknowledgement in the middle of a download).
    const bool same = row >= 0 && current_ && current_->info().path == devices_[row].path;
    if (!same) {
        detach();
        current_.reset();
        if (row >= 0)
            current_ = backend_->open(devices_[row]);
    }
    row_ = row;
    // The reports of a device are shown from the moment it is chosen.
    attach();
    emit currentChanged();
}

bool HidConsole::canWrite() const
{
    return current_ && current_->outputReportLength() != 0;
}

bool HidConsole::setReading(bool down)
{
    if (!current_ || !current_->canReadWrite()) {
        emit readingChanged(false);
        return false;
    }
    if (down)
        attach();
    else
        detach();
    emit readingChanged(down);
    return down;
}

void HidConsole::attach()
{
    // Without the attached_ test a second call would connect again, and each report would be
    // logged twice.
    if (attached_ || !current_ || !current_->canReadWrite())
        return;
    connect(current_.get(), &HidDevice::reportReceived, this, &HidConsole::showInputReport);
    connect(current_.get(), &HidDevice::readError, this, [this](const QString& text, int code) {
        addHistory(ErrorLine("READ ERROR", text, code));
    });
    attached_ = true;
}

void HidConsole::detach()
{
    if (current_)
        disconnect(current_.get(), nullptr, this, nullptr);
    attached_ = false;
}

bool HidConsole::write()
{
    if (!current_)
        return false;
    // The typed text is copied because reportIdText_ is overwritten before reportIdRefused needs
    // it. Typing "a" rewrites the field to "0a"; typing "xyz" gives "00", and the report still
    // goes out with id 0.
    const QString typed = reportIdText_;
    const ReportIdEntry id = ParseReportId(typed);
    const bool rewrite = reportIdText_ != id.rewritten;
    reportIdText_ = id.rewritten;
    if (rewrite)
        emit reportIdRewritten(reportIdText_);
    const QByteArray wire = BuildOutputReport(id.id, report_, current_->outputReportLength());
    const bool ok = current_->write(wire) >= 0;
    if (ok)
        addHistory(WrittenLine(wire));
    else
        addHistory(ErrorLine("WRITE ERROR", current_->errorText(), current_->errorCode()));
    if (!id.valid)
        emit reportIdRefused(typed);
    return ok;
}

bool HidConsole::send(quint8 command, const QByteArray& payload)
{
    report_.Fill(command, payload);
    return write();
}

void HidConsole::showInputReport(int reportId, const QByteArray& data)
{
    const QString line = ReceivedLine(reportId, data);
    // Byte 2 exists only from three bytes up; a shorter report is logged but yields no reply code.
    if (data.size() > 2)
        emit replyCode(quint8(data[2]));
    addHistory(line);
}

void HidConsole::addHistory(const QString& line)
{
    history_.append(line);
    emit historyAppended(line);
}

void HidConsole::clearHistory()
{
    history_.clear();
    emit historyCleared();
}

bool HidConsole::saveHistory(const QString& path, QString* error) const
{
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed save
    // leaves an existing file intact. Write errors in the loop also surface at commit().
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    for (const QString& l : history_)
        f.write(l.toUtf8() + '\n');
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}
