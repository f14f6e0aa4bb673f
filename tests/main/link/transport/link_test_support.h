// Shared pieces of the link tests: a throw-away installation, an operator log that
// records, replies built by the tests' own Modbus code (written apart from the
// product's, so one fault cannot hide another), and an in-process HID stack.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "main/core/dm_xov.h"
#include "main/core/operator_log.h"
#include "main/core/startup_settings.h"
#include "main/core/state.h"
#include "main/link/controller_link.h"
#include "platform/hid/hid_backend.h"
#include "main/link/linkruntime.h"
#include "main/link/reply_apply.h"
#include "platform/ini.h"

namespace linktest {

inline void EnsureApp()
{
    if (!QCoreApplication::instance()) {
        // QCoreApplication keeps a reference to argc and uses argv for its whole life, so both are
        // static like the application itself.
        static int argc = 1;
        static char name[] = "link_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
}

// Serves events until `cond` holds; false when `ms` passed first.
inline bool WaitFor(const std::function<bool()>& cond, int ms = 8000)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that already holds succeeds even with `ms`
    // at 0. It runs again on each pass, and some tests tick the link from inside it.
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// CRC-16/MODBUS, bit by bit.
inline quint16 Crc(const QByteArray& b)
{
    quint16 crc = 0xFFFF;
    for (char ch : b) {
        // Without the cast, a byte of 0x80 or above would be sign-extended where char is signed
        // and spoil the high half of the CRC.
        crc ^= quint8(ch);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

inline QByteArray WithCrc(QByteArray b)
{
    const quint16 c = Crc(b);
    // Low byte first: the CRC 0x0164 of 01 03 00 0A 00 1C goes out as 64 01.
    b.append(char(c & 0xFF));
    b.append(char(c >> 8));
    return b;
}

inline QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

inline QByteArray FloatBytes(float v)
{
    quint32 u;
    std::memcpy(&u, &v, 4);
    QByteArray b(4, '\0');
    // Shifting puts the high byte first whatever the host's byte order: 1.5 is 0x3FC00000 and
    // gives 3F C0 00 00.
    for (int i = 0; i < 4; ++i)
        b[i] = char(u >> (24 - 8 * i));
    return b;
}

// A read reply carrying `values` (one float per two registers).
inline QByteArray ReadReply(const std::vector<float>& values)
{
    QByteArray b;
    // The length field is a single byte, so at most 63 values fit; 64 would wrap it to 0.
    b.append('\x01').append('\x03').append(char(values.size() * 4));
    for (float v : values)
        b.append(FloatBytes(v));
    return WithCrc(b);
}

// The reply to a status poll of 30 registers, value i at register 10 + 2i.
inline QByteArray StatusReply(float base = 1.0f, int singles = 15)
{
    // With 14 singles the reply covers 28 registers, 10 to 37, which is what the USB poll asks
    // for.
    std::vector<float> v;
    for (int i = 0; i < singles; ++i)
        v.push_back(base + float(i));
    return ReadReply(v);
}

inline QByteArray ReadRequest(int start, int count)
{
    QByteArray b;
    b.append('\x01').append('\x03').append(char(start >> 8)).append(char(start & 0xFF));
    b.append(char(count >> 8)).append(char(count & 0xFF));
    return WithCrc(b);
}

inline QByteArray WriteEcho(int reg)
{
    QByteArray b;
    b.append('\x01').append('\x10').append(char(reg >> 8)).append(char(reg & 0xFF)).append('\0').append('\x02');
    return WithCrc(b);
}

// WriteRequest(52, 1.5f) gives 01 10 00 34 00 02 04 3F C0 00 00 and the CRC; WriteEcho(52) is its
// answer, without the byte count and value.
inline QByteArray WriteRequest(int reg, float value)
{
    QByteArray b;
    b.append('\x01').append('\x10').append(char(reg >> 8)).append(char(reg & 0xFF));
    b.append('\0').append('\x02').append('\x04').append(FloatBytes(value));
    return WithCrc(b);
}

inline QString HexText(const QByteArray& b)
{
    return QString::fromLatin1(b.toHex().toUpper());
}

// A fresh installation folder, program state at its start values and an operator
// log that keeps every line the link writes.
class LinkHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        ASSERT_TRUE(dir.isValid());
        qputenv("KALMORA_HOME", dir.path().toUtf8());
        ResetProgramState();
        ResetLinkState();
        ResetReceiveState();
        FillPathInfo(dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("SystemSet"));
        log.setVisible(true);
        dm.Memo1 = &log;
        DM_xov = &dm;
    }

    void TearDown() override
    {
        // `log` and `dm` die with the fixture, so the global pointer must not outlive them.
        // Derived fixtures destroy their link before calling this.
        DM_xov = nullptr;
        CommandQueue.clear();
        qunsetenv("KALMORA_HOME");
    }

    QString SetupIni() const { return dir.path() + QStringLiteral("/SystemSet/setup.ini"); }

    // Changes the file alone: the running settings follow once UpDateLinkParam() has read it. A
    // failed write marks the test failed and leaves this helper, but the caller runs on.
    void WriteLinkSet(const std::map<QString, QString>& keys)
    {
        plat::IniFile ini(SetupIni());
        for (const auto& [k, v] : keys)
            ASSERT_TRUE(ini.writeString(QStringLiteral("LinkSet"), k, v));
    }

    QString LinkSet(const QString& key) const
    {
        // The default tells a missing key from one stored with an empty value.
        return plat::IniFile(SetupIni()).readString(QStringLiteral("LinkSet"), key, QStringLiteral("<none>"));
    }

    int LogCount(const QString& start) const
    {
        int n = 0;
        for (const QString& l : log.lines())
            if (l.section(QLatin1Char('_'), 1, -1).startsWith(start))
                ++n;
        return n;
    }

    QTemporaryDir dir;
    OperatorLog log;
    TDM_xov dm;
};

// ------------------------------------------------------------------ fake HID stack

class FakeHidDevice : public HidDevice {
public:
    FakeHidDevice(const HidDeviceInfo& info, bool canRw) : info_(info), rw_(canRw) {}
    const HidDeviceInfo& info() const override { return info_; }
    bool canReadWrite() const override { return rw_; }
    int outputReportLength() const override { return 65; }
    int write(const QByteArray& report) override
    {
        // A refused write is neither recorded nor passed to onWrite, so `written` holds just the
        // reports that went out.
        if (!rw_ || failWrites)
            return -1;
        written.append(report);
        if (onWrite)
            onWrite(report);
        return int(report.size());
    }
    QString errorText() const override { return QStringLiteral("broken pipe"); }
    // The link logs this code in hexadecimal, so the failed-write test looks for 20.
    int errorCode() const override { return 32; }

    void Deliver(const QByteArray& data) { emit inputReport(data); }
    // A 0x12 report carrying Modbus bytes.
    void DeliverModbus(const QByteArray& bytes)
    {
        // The second byte is the true length, which lets the receiver tell Modbus bytes from
        // padding: an 8-byte echo makes 10 bytes and gets 54 zeros. Above 62 bytes nothing is
        // padded or cut, and the report grows past 64.
        QByteArray r;
        r.append('\x12').append(char(bytes.size())).append(bytes);
        r.append(QByteArray(64 - r.size() > 0 ? 64 - r.size() : 0, '\0'));
        Deliver(r);
    }

    QList<QByteArray> written;
    bool failWrites = false;
    std::function<void(const QByteArray&)> onWrite;

private:
    HidDeviceInfo info_;
    bool rw_;
};

class FakeHidBackend : public HidBackend {
public:
    QList<HidDeviceInfo> enumerate() override { return devices; }
    std::unique_ptr<HidDevice> open(const HidDeviceInfo& info) override
    {
        // A path in `noAccess` still opens, but its device refuses reads and writes.
        auto d = std::make_unique<FakeHidDevice>(info, !noAccess.contains(info.path));
        last = d.get();
        ++opens;
        // Runs before the caller receives the device, so a test can prepare it ahead of the first
        // write.
        if (onOpen)
            onOpen(*d);
        return d;
    }
    void Plug(const HidDeviceInfo& info)
    {
        // The list changes before the signal, so a handler that enumerates again already finds the
        // device; Unplug() keeps the same order.
        devices.append(info);
        emit arrived(info);
    }
    void Unplug(const QString& path)
    {
        for (int i = 0; i < devices.size(); ++i)
            if (devices[i].path == path) {
                const HidDeviceInfo info = devices.takeAt(i);
                emit removed(info);
                return;
            }
    }

    QList<HidDeviceInfo> devices;
    QStringList noAccess;
    // Not owned: the link holds the device, and this pointer dangles once the link releases it.
    // Fetch it again after a reconnect.
    FakeHidDevice* last = nullptr;
    int opens = 0;
    std::function<void(FakeHidDevice&)> onOpen;
};

// The ids are 0465 and 5750 in hexadecimal, the same pair the HidLink fixture configures; a device
// with other ids is not bound.
inline HidDeviceInfo ControllerInfo(const QString& path = QStringLiteral("/dev/hidraw7"))
{
    HidDeviceInfo i;
    i.path = path;
    i.vendorId = 1125;
    i.productId = 22352;
    i.product = QStringLiteral("XOV Controller");
    return i;
}

} // namespace linktest
