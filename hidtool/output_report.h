// The output reports of the service tool and the lines it writes to its history.
// On the wire a report is: report id, command, payload length, the 60 payload
// bytes (as far as the device's report length lets them), zeros after them.
#pragma once

#include <array>
#include <QByteArray>
#include <QString>


struct OutputReport {
    static constexpr int PayloadSize = 60;
    enum Command : quint8 { Send = 1, Read = 2 };

    quint8 command = 0;
    quint8 length = 0;
    // Bytes past `length` keep what an earlier payload left there: the device reads
    // only `length` of them.
    std::array<quint8, PayloadSize> payload{};

    // Takes a new command and payload (at most 60 bytes are kept).
    void Fill(quint8 cmd, const QByteArray& bytes);
};

// The read-force request of the controller (payload of commands 1 and 2).
QByteArray ReadForceFrame();

// The report as written: `length` bytes (the device's output report length, report
// id included).
QByteArray BuildOutputReport(quint8 reportId, const OutputReport& report, int length);

// The report id typed by the operator: a hexadecimal byte. Anything else counts as
// 0 and `valid` is false. `rewritten` is the value as two lower-case digits.
struct ReportIdEntry {
    quint8 id = 0;
    bool valid = false;
    QString rewritten;
};
ReportIdEntry ParseReportId(const QString& text);

// History lines of a written and a received report.
QString WrittenLine(const QByteArray& wireReport);
QString ReceivedLine(int reportId, const QByteArray& data);
QString ErrorLine(const char* what, const QString& text, int code);
