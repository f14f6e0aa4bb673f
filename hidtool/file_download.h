// The download of a file to the device, and the tool's read-force polling, as one
// state machine driven by four timers and the device's reply codes. The state is one
// number, DownloadState, which the window shows. The timers only tick: which of them
// acts is decided here (Timer1 needs a release, Timer4 a running tick count), so a
// test drives the machine tick by tick and the program on a clock of its choice.
#pragma once

#include <functional>
#include <QByteArray>
#include <QObject>

#include "hidtool/download_file.h"

class FileDownload : public QObject {
    Q_OBJECT
public:
    // Every report goes out through `send` (the window's write step): a command and
    // its payload.
    using SendFn = std::function<void(quint8 command, const QByteArray& payload)>;
    // Milliseconds of a steady clock, for the elapsed time of a transfer.
    using ClockFn = std::function<qint64()>;

    enum State {
        Idle = 0,
        Trigger = 88,
        TriggerPoll = 89,
        CrcRequested = 1,
        Block0Piece1 = 1000,
        Block0Piece2 = 1001,
        Block0Piece3 = 1002,
        Block0Wait = 1003,
        NextBlock = 3000,
        SendingBlock = 8200,
        LastPiece = 3333,
        BlockWait = 77,
        LastBlockWait = 99,
        Done = 789,
        ForceSend = 6000,
        ForceRead = 6001,
    };

    FileDownload(SendFn send, ClockFn clock, QObject* parent = nullptr);

    // The file a download sends (checked by LoadDownloadFile).
    void setFile(const DownloadFile& file) { file_ = file; }
    const DownloadFile& file() const { return file_; }

    // What every open of the file chooser ends with, chosen or not: the read-force
    // polling runs and "数据下载" is free.
    void fileChooserClosed();
    // Starts a download: the start report now, then trigger words and polls until
    // the device asks for the file.
    void start();
    // "暂停": Timer1 and Timer4 stop, "数据下载" is free again.
    void pause();
    // "连续读取力值".
    void startForcePolling();
    // The device the transfer goes to was pulled out: a transfer under way is reset
    // (interrupted()). True when one was.
    bool deviceLost();
    // The reply code of an input report (byte 2 of its data).
    void reply(quint8 code);

    // The timers' ticks: Timer1 and Timer2 every 300 ms, Timer3 every 500 ms, Timer4
    // every 68 ms.
    void timer1Tick();
    void timer2Tick();
    void timer3Tick();
    void timer4Tick();

    int DownloadState() const { return state_; }
    int pieceCounter() const { return piece_; }
    int blockNumber() const { return block_; }
    bool downloadEnabled() const { return downloadEnabled_; }
    bool timer1Enabled() const { return timer1On_; }
    bool timer4Enabled() const { return timer4On_; }
    bool progressOn() const { return progressOn_; }
    // A transfer is under way (from the start report to the last acknowledgement).
    bool transferring() const;
    // Milliseconds since the last start, frozen when it ended or stopped; -1 before.
    qint64 elapsedMs() const;

signals:
    // Timer2: the shown state and piece counter are due.
    void refresh();
    // Timer3: the progress bar's range and position.
    void progress(int maximum, int value);
    void downloadEnabledChanged(bool enabled);
    // The last block was acknowledged ("下载.检验.完成.").
    void finished();
    // A transfer under way was reset because its device went away.
    void interrupted();

private:
    void sendPiece(int from, int count);
    void setDownloadEnabled(bool on);
    void stopClock();

    SendFn send_;
    ClockFn clock_;
    DownloadFile file_;
    int state_ = Idle;
    bool timer1On_ = false;
    bool timer4On_ = true;
    bool released_ = false;
    int ticks4_ = 0;
    int block_ = 0;
    int piece_ = 0;
    bool lastBlock_ = false;
    QByteArray current_;       // the block being sent
    bool progressOn_ = false;
    bool downloadEnabled_ = true;
    qint64 startedAt_ = -1;
    qint64 stoppedAt_ = -1;
};

// The question put to the operator before a download: the file, its size and the
// device it goes to.
QString DownloadQuestion(const DownloadFile& file, int vendorId, int productId);
