// Clock, GUIDs and the wait that keeps the event loop running.
#include "platform/system.h"

#include <QCoreApplication>
#include <QThread>
#include <QUuid>

#include <time.h>

namespace plat {

uint64_t TickMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

QString NewGuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

void PumpWait(int ms)
{
    const uint64_t deadline = TickMs() + static_cast<uint64_t>(ms > 0 ? ms : 0);
    for (;;) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        const uint64_t now = TickMs();
        if (now >= deadline)
            break;
        // Short naps: timers and sockets are served at least every few milliseconds.
        QThread::msleep(static_cast<unsigned long>(std::min<uint64_t>(deadline - now, 2)));
    }
}

} // namespace plat
