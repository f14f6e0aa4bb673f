/*
 * Binds four periodic timers to the four tick slots of a FileDownload, which decides itself
 * whether a tick does anything; the timers hold no transfer state.
 */
#include "hidtool/download_timers.h"

#include <cmath>

#include "hidtool/file_download.h"

DownloadTimers::DownloadTimers(FileDownload& d, double timeScale, QObject* parent) : QObject(parent)
{
    const int intervals[4] = {300, 300, 500, 68};
    const double scale = timeScale > 0 ? timeScale : 1.0;
    void (FileDownload::*ticks[4])() = {&FileDownload::timer1Tick, &FileDownload::timer2Tick,
                                        &FileDownload::timer3Tick, &FileDownload::timer4Tick};
    for (int i = 0; i < 4; ++i) {
        timers_[i].setTimerType(Qt::PreciseTimer);
        // Held to at least 1 ms: at a scale of 1000 the 68 ms interval rounds to 0, and a zero
        // timer fires on every pass of the event loop.
        timers_[i].setInterval(std::max(1, int(std::lround(intervals[i] / scale))));
        connect(&timers_[i], &QTimer::timeout, &d, ticks[i]);
    }
}

void DownloadTimers::start()
{
    for (QTimer& t : timers_)
        t.start();
}

void DownloadTimers::stop()
{
    for (QTimer& t : timers_)
        t.stop();
}
