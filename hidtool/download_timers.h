// The four window timers of the download, on a clock that may run faster than the
// wall (tests divide every interval by the same factor).
#pragma once

#include <QObject>
#include <QTimer>

class FileDownload;

class DownloadTimers : public QObject {
    Q_OBJECT
public:
    // Timer1 and Timer2 300 ms, Timer3 500 ms, Timer4 68 ms, each divided by `timeScale`.
    DownloadTimers(FileDownload& download, double timeScale = 1.0, QObject* parent = nullptr);
    void start();
    void stop();

private:
    QTimer timers_[4];
};
