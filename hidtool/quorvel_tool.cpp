/*
 * Joins console and download into a loop: reports go out by callback, while reply codes and device
 * removal come back by signal.
 */
#include "hidtool/quorvel_tool.h"

#include <QElapsedTimer>

namespace {

FileDownload::ClockFn SteadyClock()
{
    // Shared ownership keeps the timer alive as long as a copy of the returned function exists.
    auto t = std::make_shared<QElapsedTimer>();
    t->start();
    return [t] { return t->elapsed(); };
}

} // namespace

// The backend is declared first and so outlives the console, which holds a bare pointer to it.
QuorvelTool::QuorvelTool(std::unique_ptr<HidBackend> backend, UsbStringsReader strings, double timeScale,
                         FileDownload::ClockFn clock)
    : backend_(std::move(backend)),
      strings_(std::move(strings)),
      console_(backend_.get()),
      download_([this](quint8 command, const QByteArray& payload) { console_.send(command, payload); },
                clock ? std::move(clock) : SteadyClock()),
      timers_(download_, timeScale)
{
    QObject::connect(&console_, &HidConsole::replyCode, &download_, &FileDownload::reply);
    QObject::connect(&console_, &HidConsole::currentRemoved, &download_, &FileDownload::deviceLost);
}

QuorvelTool::~QuorvelTool()
{
    timers_.stop();
}
