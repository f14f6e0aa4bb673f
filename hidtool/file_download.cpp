/*
 * Runs a download as a state machine stepped by timer ticks and the device's reply codes. Timer 1
 * performs the action of the current state once per release, timer 2 alternates the trigger and
 * force pairs and releases them again, and timer 4 paces block pieces and the polls for an answer.
 * A reply moves the state on only when it is the code awaited, and timer 3 just reports progress.
 * Outside a transfer the same machinery polls the force.
 */
#include "hidtool/file_download.h"

#include <QDir>

#include "hidtool/output_report.h"
#include "hidtool/ymodem.h"

namespace {

const QByteArray StartPayload = QByteArray::fromHex("FD07");
const QByteArray TriggerWord = QByteArrayLiteral("XOV1");
const QByteArray PollPayload = QByteArray::fromHex("5566");

} // namespace

FileDownload::FileDownload(SendFn send, ClockFn clock, QObject* parent)
    : QObject(parent), send_(std::move(send)), clock_(std::move(clock))
{
}

bool FileDownload::transferring() const
{
    switch (state_) {
    case Trigger: case TriggerPoll: case CrcRequested:
    case Block0Piece1: case Block0Piece2: case Block0Piece3: case Block0Wait:
    case NextBlock: case SendingBlock: case LastPiece: case BlockWait: case LastBlockWait:
        return true;
    // Idle, Done and the force states end here, so deviceLost leaves them alone.
    default:
        return false;
    }
}

// -1 before the first start, running time during a transfer, frozen once stopped: started at 1000
// and stopped at 4500 stays 3500.
qint64 FileDownload::elapsedMs() const
{
    if (startedAt_ < 0)
        return -1;
    return (stoppedAt_ >= 0 ? stoppedAt_ : clock_()) - startedAt_;
}

void FileDownload::stopClock()
{
    // The first stop counts; a later pause or file choice leaves the time as it was.
    if (startedAt_ >= 0 && stoppedAt_ < 0)
        stoppedAt_ = clock_();
}

void FileDownload::setDownloadEnabled(bool on)
{
    if (downloadEnabled_ == on)
        return;
    downloadEnabled_ = on;
    emit downloadEnabledChanged(on);
}

void FileDownload::fileChooserClosed()
{
    // A transfer under way is dropped here without interrupted() being emitted.
    stopClock();
    timer4On_ = false;
    released_ = true;
    progressOn_ = true;
    state_ = ForceSend;
    timer1On_ = true;
    setDownloadEnabled(true);
}

void FileDownload::start()
{
    released_ = true;
    progressOn_ = true;
    state_ = Trigger;
    timer1On_ = true;
    timer4On_ = true;
    setDownloadEnabled(false);
    startedAt_ = clock_();
    stoppedAt_ = -1;
    send_(OutputReport::Read, StartPayload);
}

void FileDownload::pause()
{
    // state_ is kept, so transferring() still holds for a transfer paused midway and deviceLost
    // still reports the loss.
    timer1On_ = false;
    timer4On_ = false;
    stopClock();
    setDownloadEnabled(true);
}

void FileDownload::startForcePolling()
{
    stopClock();
    state_ = ForceSend;
    timer1On_ = true;
    progressOn_ = true;
    setDownloadEnabled(true);
}

bool FileDownload::deviceLost()
{
    if (!transferring())
        return false;
    timer1On_ = false;
    timer4On_ = false;
    released_ = false;
    ticks4_ = 0;
    state_ = Idle;
    progressOn_ = false;
    stopClock();
    setDownloadEnabled(true);
    emit interrupted();
    return true;
}

void FileDownload::reply(quint8 code)
{
    // A code counts only in a state that waits for it: after an ACK has led to NextBlock, a second
    // ACK from a repeated poll changes nothing there.
    switch (state_) {
    case Trigger:
    case TriggerPoll:
        if (code == ymodem::CrcRequest) {
            state_ = CrcRequested;
            released_ = true;
            progressOn_ = true;
        }
        break;
    case Block0Wait:
        if (code == ymodem::ACK) {
            state_ = NextBlock;
            released_ = true;
            progressOn_ = true;
        }
        break;
    case BlockWait:
        if (code == ymodem::ACK || code == ymodem::CrcRequest) {
            state_ = NextBlock;
            released_ = true;
        }
        break;
    case LastBlockWait:
        // A "C" is enough to leave BlockWait, but the transfer ends on an ACK alone.
        if (code == ymodem::ACK) {
            state_ = Done;
            progressOn_ = false;
            stopClock();
            emit finished();
        }
        break;
    default:
        // A "C" while a block is on its way, a NAK, anything else: the tool keeps
        // sending and polling.
        break;
    }
}

void FileDownload::sendPiece(int from, int count)
{
    send_(OutputReport::Send, current_.mid(from, count));
}

void FileDownload::timer1Tick()
{
    if (!timer1On_ || !released_)
        return;
    // One action per release. In the block states only reply() releases again, so the next block
    // cannot be built before the last one is answered.
    released_ = false;
    switch (state_) {
    case Trigger:
        send_(OutputReport::Send, TriggerWord);
        break;
    case TriggerPoll:
        send_(OutputReport::Read, PollPayload);
        break;
    case ForceSend:
        send_(OutputReport::Send, ReadForceFrame());
        break;
    case ForceRead:
        send_(OutputReport::Read, ReadForceFrame());
        break;
    case CrcRequested:
        current_ = ymodem::BuildBlock0(file_.size());
        block_ = 0;
        state_ = Block0Piece1;
        // Nothing is sent yet: counting from 1, timer 4 sends the first piece on its second tick.
        ticks4_ = 1;
        break;
    case NextBlock: {
        ++block_;
        const ymodem::DataBlock b = ymodem::BuildDataBlock(file_.bytes, block_);
        current_ = b.bytes;
        lastBlock_ = b.last;
        piece_ = 0;
        state_ = SendingBlock;
        ticks4_ = 1;
        // Piece 0 leaves from here, which is why timer 4 raises piece_ before it sends.
        sendPiece(0, ymodem::PieceSize);
        break;
    }
    default:
        break;
    }
}

void FileDownload::timer2Tick()
{
    emit refresh();
    switch (state_) {
    case Trigger: state_ = TriggerPoll; released_ = true; break;
    case TriggerPoll: state_ = Trigger; released_ = true; break;
    case ForceSend: state_ = ForceRead; released_ = true; break;
    case ForceRead: state_ = ForceSend; released_ = true; break;
    default: break;
    }
}

void FileDownload::timer3Tick()
{
    const int size = int(file_.size());
    if (!progressOn_) {
        emit progress(std::max(size, 1), 0);
        return;
    }
    // Counts the block being sent, not the last one acknowledged. The cap hides the padding of the
    // final block: with 1,024 data bytes a block, 2,500 bytes end at 2,500 and not 3,072. The
    // maximum is at least 1 even without a file.
    emit progress(std::max(size, 1), int(std::min<qint64>(qint64(block_) * ymodem::DataBytes, size)));
}

void FileDownload::timer4Tick()
{
    // Zero, as deviceLost leaves it, keeps this timer still until timer 1 has built a block.
    if (!timer4On_ || ticks4_ == 0)
        return;
    if (++ticks4_ < 3)
        return;
    // One piece every second tick.
    ticks4_ = 1;
    switch (state_) {
    case Block0Piece1:
        state_ = Block0Piece2;
        sendPiece(0, 60);
        break;
    case Block0Piece2:
        state_ = Block0Piece3;
        sendPiece(60, 60);
        break;
    case Block0Piece3:
        state_ = Block0Wait;
        sendPiece(120, ymodem::Block0Size - 120);
        break;
    case Block0Wait:
    case BlockWait:
    case LastBlockWait:
        send_(OutputReport::Read, PollPayload);
        break;
    case SendingBlock: {
        // Pieces 1 to 16 are whole and go out from here; piece 17 is the shorter rest of the
        // block.
        ++piece_;
        constexpr int LastIndex = ymodem::DataBlockSize / ymodem::PieceSize; // 17
        if (piece_ < LastIndex) {
            sendPiece(piece_ * ymodem::PieceSize, ymodem::PieceSize);
        } else {
            // Holds only while send_ runs: a code arriving inside that call is ignored, and
            // waiting starts once the piece is out.
            state_ = LastPiece;
            sendPiece(LastIndex * ymodem::PieceSize, ymodem::DataBlockSize - LastIndex * ymodem::PieceSize);
            state_ = lastBlock_ ? LastBlockWait : BlockWait;
        }
        break;
    }
    default:
        break;
    }
}

QString DownloadQuestion(const DownloadFile& file, int vendorId, int productId)
{
    // The ids are padded to four hex digits, so 0x483 reads 0483.
    return QStringLiteral("下载文件：%1\n文件长度：%2 字节\n目标设备：VID=%3 PID=%4\n确定开始下载吗？")
        .arg(QDir::toNativeSeparators(file.path))
        .arg(file.size())
        .arg(QString::asprintf("%.4x", unsigned(vendorId)), QString::asprintf("%.4x", unsigned(productId)));
}
