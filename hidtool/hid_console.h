// The tool's view of the HID devices: the list, the current device and whether its
// input reports are shown, the output report and the write step every sender uses,
// and the history of everything written, received, plugged and pulled.
#pragma once

#include <memory>
#include <QList>
#include <QObject>
#include <QStringList>

#include "hidtool/output_report.h"
#include "platform/hid/hid_backend.h"

class HidConsole : public QObject {
    Q_OBJECT
public:
    explicit HidConsole(HidBackend* backend, QObject* parent = nullptr);
    ~HidConsole() override;

    // The device list is read again (every arrival and removal does it too). The
    // device in use stays current while it is listed; otherwise the first line is.
    void deviceChange();
    const QList<HidDeviceInfo>& devices() const { return devices_; }
    QStringList deviceLabels() const;
    // Makes the device of list line `row` current (-1: none) and shows its input
    // reports from then on.
    void select(int row);
    int selectedRow() const { return row_; }
    HidDevice* current() const { return current_.get(); }
    // Output reports can be written to the current device.
    bool canWrite() const;

    // "Read" pressed (true) or released: attaches or detaches the report display.
    // Returns the state the button is left in (up when the device cannot be read).
    bool setReading(bool down);
    bool showingReports() const { return attached_; }

    // The report id as typed; a write rewrites it as two hex digits.
    void setReportIdText(const QString& text) { reportIdText_ = text; }
    const QString& reportIdText() const { return reportIdText_; }

    OutputReport& outputReport() { return report_; }
    // Writes the output report as it stands ("Write").
    bool write();
    // Fills the output report and writes it: the step of every sender.
    bool send(quint8 command, const QByteArray& payload);

    const QStringList& history() const { return history_; }
    void clearHistory();
    // Writes the history as text, one line each. False with `error` on failure.
    bool saveHistory(const QString& path, QString* error) const;

signals:
    void devicesChanged();
    void currentChanged();
    void readingChanged(bool down);
    void historyAppended(const QString& line);
    void historyCleared();
    void reportIdRewritten(const QString& text);
    // A write took an id that is no hexadecimal byte as 0.
    void reportIdRefused(const QString& typed);
    // A reply code arrived (byte 2 of an input report's data), before its history line.
    void replyCode(quint8 code);
    // The current device was pulled out (before the list is read again).
    void currentRemoved();

private:
    void attach();
    void detach();
    void addHistory(const QString& line);
    void showInputReport(int reportId, const QByteArray& data);

    HidBackend* backend_;
    QList<HidDeviceInfo> devices_;
    int row_ = -1;
    std::unique_ptr<HidDevice> current_;
    bool attached_ = false;
    QString reportIdText_ = QStringLiteral("00");
    OutputReport report_;
    QStringList history_;
};
