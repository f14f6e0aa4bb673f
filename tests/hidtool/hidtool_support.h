// The tool on a simulated clock: its four timers ticked at their own intervals as
// the milliseconds pass, the simulated boot loader's replies delivered in between.
#pragma once

#include <functional>
#include <memory>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "hidtool/fake/fake_bootloader.h"
#include "hidtool/quorvel_tool.h"

namespace hidtest {

struct SimTool {
    SimTool()
    {
        auto s = std::make_unique<FakeHidStack>();
        stack = s.get();
        device = stack->plug(FakeHidStack::BootloaderInfo(), false);
        tool = std::make_unique<QuorvelTool>(
            std::move(s), [this](const HidDeviceInfo& i) { return stack->strings(i); }, 1.0,
            [this] { return now; });
        tool->console().deviceChange();
    }

    // Lets `ms` milliseconds pass: Timer1 and Timer2 every 300, Timer3 every 500,
    // Timer4 every 68.
    void Advance(qint64 ms)
    {
        FileDownload& d = tool->download();
        for (qint64 end = now + ms; now < end;) {
            ++now;
            if (now % 300 == 0)
                d.timer1Tick();
            if (now % 300 == 0)
                d.timer2Tick();
            if (now % 500 == 0)
                d.timer3Tick();
            if (now % 68 == 0)
                d.timer4Tick();
            QCoreApplication::processEvents();
        }
    }

    // Advances until `done` holds or `limit` ms have passed; true when it held.
    bool AdvanceUntil(const std::function<bool()>& done, qint64 limit)
    {
        for (qint64 end = now + limit; now < end;) {
            if (done())
                return true;
            Advance(1);
        }
        return done();
    }

    // The payloads of the output reports the device received (command, payload).
    QList<QPair<int, QByteArray>> Sent() const
    {
        QList<QPair<int, QByteArray>> out;
        for (const QByteArray& r : device->reports())
            out.append({quint8(r[1]), r.mid(3, quint8(r[2]))});
        return out;
    }

    qint64 now = 0;
    FakeHidStack* stack = nullptr;
    FakeBootloader* device = nullptr;
    std::unique_ptr<QuorvelTool> tool;
};

// Bytes that show where they sit (a shifted or dropped piece changes them).
inline QByteArray Pattern(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + i / 256) & 0xFF);
    return b;
}

inline QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

} // namespace hidtest
