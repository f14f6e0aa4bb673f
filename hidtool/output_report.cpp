/*
 * Turns a report into wire bytes, a typed id into a number, and bytes into history text.
 */
#include "hidtool/output_report.h"

#include <algorithm>

void OutputReport::Fill(quint8 cmd, const QByteArray& bytes)
{
    command = cmd;
    // A payload of 61 bytes is cut to 60, and `length` then says 60 too.
    const int n = std::min<int>(int(bytes.size()), PayloadSize);
    length = quint8(n);
    std::copy_n(reinterpret_cast<const quint8*>(bytes.constData()), n, payload.begin());
}

QByteArray ReadForceFrame()
{
    return QByteArray::fromHex("FD0701000000000005");
}

QByteArray BuildOutputReport(quint8 reportId, const OutputReport& report, int length)
{
    QByteArray wire(std::max(length, 0), '\0');
    const quint8 head[3] = {reportId, report.command, report.length};
    const int h = std::min(3, length);
    std::copy_n(head, h, reinterpret_cast<quint8*>(wire.data()));
    // The buffer starts as zeros and the copy stops where it ends. A length of 64 takes 3 head
    // bytes, 60 payload bytes and one zero; a length of 9 takes only 6 payload bytes.
    const int fit = std::clamp(length - 3, 0, OutputReport::PayloadSize);
    std::copy_n(report.payload.begin(), fit, reinterpret_cast<quint8*>(wire.data()) + 3);
    return wire;
}

ReportIdEntry ParseReportId(const QString& text)
{
    ReportIdEntry e;
    bool ok = false;
    const QString t = text.trimmed();
    const uint v = t.toUInt(&ok, 16);
    // toUInt accepts a leading "0x"; the edit takes plain digits only.
    const bool plain = std::all_of(t.begin(), t.end(), [](QChar c) {
        return QStringLiteral("0123456789abcdefABCDEF").contains(c);
    });
    // "1ff" parses but exceeds one byte, so the id stays 0 and `rewritten` becomes "00".
    if (ok && plain && !t.isEmpty() && v <= 0xFF) {
        e.id = quint8(v);
        e.valid = true;
    }
    e.rewritten = QString::asprintf("%.2x", unsigned(e.id));
    return e;
}

namespace {

QString HexBytes(const QByteArray& bytes)
{
    QString s;
    s.reserve(bytes.size() * 3);
    // The cast to quint8 matters where char is signed: 0xFF would otherwise widen to a negative
    // value and print as "ffffffff".
    for (char c : bytes)
        s += QString::asprintf("%.2x ", unsigned(quint8(c)));
    return s;
}

} // namespace

QString WrittenLine(const QByteArray& wire)
{
    if (wire.isEmpty())
        return QStringLiteral("W ");
    return QString::asprintf("W %.2x  ", unsigned(quint8(wire[0]))) + HexBytes(wire.mid(1));
}

QString ReceivedLine(int reportId, const QByteArray& data)
{
    return QString::asprintf("R %.2x  ", unsigned(reportId & 0xFF)) + HexBytes(data);
}

QString ErrorLine(const char* what, const QString& text, int code)
{
    return QString::asprintf("%s: %s (%x)", what, text.toLocal8Bit().constData(), unsigned(code));
}
