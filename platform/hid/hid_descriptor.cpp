/*
 * Adds up report lengths from the items of a HID report descriptor, and finds a hidraw node's
 * descriptor and USB address through sysfs. The parser makes one pass, carrying the current global
 * values along and summing bits per report id; the sums become bytes only after the last item.
 * Both sysfs lookups start from HidrawSysfsDir, so a path it rejects gives an empty result before
 * a file is opened.
 */
#include "platform/hid/hid_descriptor.h"

#include <map>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The values that stay in force from item to item until replaced; Push and Pop save and restore
// them as one set.
struct Globals {
    quint32 reportSize = 0;
    quint32 reportCount = 0;
    int reportId = 0;
};

// Bits per report id, per kind (0 input, 1 output, 2 feature).
using BitCounts = std::map<int, quint64>;

// Each report is rounded up to whole bytes before comparing: 12 and 64 bits give 2 and 8, so the
// result is 9.
int LongestReport(const BitCounts& bits)
{
    quint64 longest = 0;
    bool any = false;
    for (const auto& [id, n] : bits) {
        any = true;
        longest = std::max(longest, (n + 7) / 8);
    }
    // The report id byte counts even when the device does not number its reports.
    return any ? int(std::min<quint64>(longest + 1, 0x7fffffff)) : 0;
}

QString ReadText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(f.readAll()).trimmed();
}

} // namespace

HidReportLengths ParseReportDescriptor(const QByteArray& d)
{
    Globals g;
    std::vector<Globals> stack;
    BitCounts kinds[3];
    bool numbered = false;
    int i = 0;
    while (i < d.size()) {
        const auto prefix = quint8(d[i]);
        if (prefix == 0xFE) { // long item: size byte, tag byte, data
            if (i + 1 >= d.size())
                break;
            // The 3 covers the prefix, size and tag bytes; a size byte of 5 moves on by 8.
            i += 3 + quint8(d[i + 1]);
            continue;
        }
        // Size code 3 means four data bytes; codes 0 to 2 are the count itself.
        const int size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if (i + 1 + size > d.size())
            break;
        quint32 value = 0;
        for (int b = 0; b < size; ++b)
            value |= quint32(quint8(d[i + 1 + b])) << (8 * b);
        // Prefix 0x75 splits into size 1, type 1, tag 7: a report size in one byte.
        const int type = (prefix >> 2) & 3;
        const int tag = prefix >> 4;
        if (type == 1) { // global
            switch (tag) {
            case 7: g.reportSize = value; break;
            case 9: g.reportCount = value; break;
            case 8: g.reportId = int(value); numbered = true; break;
            case 10: stack.push_back(g); break;
            case 11:
                if (!stack.empty()) {
                    g = stack.back();
                    stack.pop_back();
                }
                break;
            default: break;
            }
        } else if (type == 0) { // main
            const int kind = tag == 8 ? 0 : tag == 9 ? 1 : tag == 11 ? 2 : -1;
            // Fields of one report may be spread over several items, so they add up. Widening
            // first keeps the product from wrapping at 32 bits.
            if (kind >= 0)
                kinds[kind][g.reportId] += quint64(g.reportSize) * g.reportCount;
        }
        i += 1 + size;
    }
    HidReportLengths r;
    r.input = LongestReport(kinds[0]);
    r.output = LongestReport(kinds[1]);
    r.feature = LongestReport(kinds[2]);
    r.numbered = numbered;
    return r;
}

QString HidrawSysfsDir(const QString& devicePath, const QString& sysRoot)
{
    const QString name = QFileInfo(devicePath).fileName();
    if (!devicePath.startsWith(QStringLiteral("/dev/")) || !name.startsWith(QStringLiteral("hidraw")))
        return QString();
    return sysRoot + QStringLiteral("/class/hidraw/") + name;
}

QByteArray ReadReportDescriptor(const QString& devicePath, const QString& sysRoot)
{
    const QString dir = HidrawSysfsDir(devicePath, sysRoot);
    if (dir.isEmpty())
        return QByteArray();
    QFile f(dir + QStringLiteral("/device/report_descriptor"));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    // A report descriptor is at most 4 KiB (HID_MAX_DESCRIPTOR_SIZE).
    return f.read(4096);
}

UsbLocation UsbLocationOf(const QString& devicePath, const QString& sysRoot)
{
    UsbLocation loc;
    const QString dir = HidrawSysfsDir(devicePath, sysRoot);
    if (dir.isEmpty())
        return loc;
    // device → …/1-2/1-2:1.0/0003:0483:5750.0001: the USB device is the first folder
    // above it that carries busnum and devnum.
    QString at = QFileInfo(dir + QStringLiteral("/device")).canonicalFilePath();
    // Resolved like the start path, since the loop compares the two as text. If the device link
    // does not resolve, the start path is empty and the loop is skipped.
    const QString top = QFileInfo(sysRoot).canonicalFilePath();
    while (!at.isEmpty() && at != top && at != QStringLiteral("/")) {
        const QString bus = ReadText(at + QStringLiteral("/busnum"));
        const QString dev = ReadText(at + QStringLiteral("/devnum"));
        if (!bus.isEmpty() && !dev.isEmpty()) {
            bool ok1 = false, ok2 = false;
            loc.bus = bus.toInt(&ok1);
            loc.address = dev.toInt(&ok2);
            // The climb ends at this folder even when a number does not parse; found then stays
            // false.
            loc.found = ok1 && ok2;
            return loc;
        }
        at = QFileInfo(at).path();
    }
    return loc;
}
