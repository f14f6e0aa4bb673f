// The download against the simulated boot loader on a simulated clock: what goes on
// the wire, what the device ends up holding, and how the tool behaves when the device
// refuses, keeps silent, asks early or goes away.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "hidtool/download_file.h"
#include "hidtool/ymodem.h"
#include "hidtool_support.h"

namespace {

using hidtest::SimTool;

DownloadFile FileOf(const QByteArray& bytes)
{
    DownloadFile f;
    f.path = QStringLiteral("/tmp/fw.bin");
    f.bytes = bytes;
    return f;
}

bool Is(const QPair<int, QByteArray>& r, int command, const QByteArray& payload)
{
    return r.first == command && r.second == payload;
}

int Count(const QList<QPair<int, QByteArray>>& sent, int command, const QByteArray& payload)
{
    return int(std::count_if(sent.begin(), sent.end(), [&](const auto& r) { return Is(r, command, payload); }));
}

const QByteArray Poll = QByteArray::fromHex("5566");

TEST(Download, FileOf1500BytesReachesTheDevice)
{
    SimTool t;
    FileDownload& d = t.tool->download();
    QSignalSpy finished(&d, &FileDownload::finished);
    const QByteArray file = hidtest::Pattern(1500);
    d.setFile(FileOf(file));
    d.start();
    ASSERT_TRUE(t.AdvanceUntil([&] { return d.DownloadState() == FileDownload::Done; }, 20000));

    // The start report first, with the report id in front.
    ASSERT_FALSE(t.device->reports().isEmpty());
    EXPECT_EQ(t.device->reports().first().left(5), QByteArray::fromHex("000202FD07"));
    for (const QByteArray& r : t.device->reports())
        EXPECT_EQ(r.size(), 65);

    EXPECT_EQ(t.device->fileName(), QByteArray("1.bin"));
    EXPECT_EQ(t.device->announcedSize(), 1500);
    ASSERT_EQ(t.device->received().size(), 2048);
    EXPECT_EQ(t.device->received().left(1500), file);
    EXPECT_EQ(t.device->received().mid(1500), QByteArray(548, '\x1A'));
    EXPECT_EQ(t.device->blocksReceived(), 3);
    EXPECT_EQ(t.device->badBlocks(), 0);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(d.progressOn());
    EXPECT_FALSE(d.downloadEnabled());

    // 3 pieces of block 0 and 18 of each data block, nothing else with command 1
    // after the trigger word.
    const auto sent = t.Sent();
    int pieces = 0;
    bool afterTrigger = false;
    for (const auto& r : sent) {
        if (Is(r, 1, "XOV1")) {
            afterTrigger = true;
            continue;
        }
        if (afterTrigger && r.first == 1)
            ++pieces;
    }
    EXPECT_EQ(pieces, 3 + 2 * 18);

    // The elapsed time stops at the last acknowledgement.
    const qint64 elapsed = d.elapsedMs();
    EXPECT_GT(elapsed, 0);
    const int reports = int(t.device->reports().size());
    t.Advance(3000);
    EXPECT_EQ(d.elapsedMs(), elapsed);
    EXPECT_EQ(d.DownloadState(), FileDownload::Done);
    // After the end Timer1 and Timer4 have nothing left to send.
    EXPECT_EQ(t.device->reports().size(), reports);
}

TEST(Download, EarlyCrcRequestDuringABlockIsIgnored)
{
    SimTool t;
    t.device->earlyC = true;
    FileDownload& d = t.tool->download();
    const QByteArray file = hidtest::Pattern(3000);
    d.setFile(FileOf(file));
    // Replies met in each state, to see that a "C" arrived in the middle of a block.
    QList<int> statesAtC;
    QObject::connect(&t.tool->console(), &HidConsole::replyCode, [&](quint8 code) {
        if (code == 'C')
            statesAtC.append(d.DownloadState());
    });
    d.start();
    ASSERT_TRUE(t.AdvanceUntil([&] { return d.DownloadState() == FileDownload::Done; }, 30000));
    EXPECT_TRUE(statesAtC.contains(FileDownload::SendingBlock));
    EXPECT_EQ(t.device->badBlocks(), 0);
    EXPECT_EQ(t.device->received().left(3000), file);
}

TEST(Download, RefusedBlockKeepsThePollGoingUntilPausedAndAFreshStartSucceeds)
{
    SimTool t;
    t.device->nakBlocks = 1;
    FileDownload& d = t.tool->download();
    d.setFile(FileOf(hidtest::Pattern(1024)));
    d.start();
    t.Advance(6000);
    // Block 0 was refused: no answer to a NAK, the tool keeps polling for the ACK.
    EXPECT_EQ(d.DownloadState(), FileDownload::Block0Wait);
    const int polls = Count(t.Sent(), 2, Poll);
    t.Advance(1000);
    EXPECT_GT(Count(t.Sent(), 2, Poll), polls + 5);

    d.pause();
    const int reports = int(t.device->reports().size());
    t.Advance(2000);
    EXPECT_EQ(t.device->reports().size(), reports);
    EXPECT_TRUE(d.downloadEnabled());

    // A new start begins with the trigger word, and block 0 again.
    d.start();
    ASSERT_TRUE(t.AdvanceUntil([&] { return d.DownloadState() == FileDownload::Done; }, 20000));
    EXPECT_EQ(t.device->received().size(), 2048);
    EXPECT_EQ(t.device->received().mid(1024), QByteArray(1024, '\x1A'));
}

TEST(Download, SilentDeviceGetsTriggerWordsAndPollsInTurn)
{
    SimTool t;
    t.device->silent = true;
    FileDownload& d = t.tool->download();
    d.setFile(FileOf(hidtest::Pattern(2000)));
    d.start();
    t.Advance(5000);
    EXPECT_TRUE(d.DownloadState() == FileDownload::Trigger || d.DownloadState() == FileDownload::TriggerPoll);
    auto sent = t.Sent();
    ASSERT_TRUE(Is(sent.takeFirst(), 2, QByteArray::fromHex("FD07")));
    ASSERT_GE(sent.size(), 10);
    for (int i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Is(sent[i], 2, Poll) || Is(sent[i], 1, "XOV1"));
        if (i > 0)
            EXPECT_NE(sent[i].first, sent[i - 1].first);
    }
}

TEST(Download, RemovalResetsATransferUnderWay)
{
    SimTool t;
    t.device->removeAfterBlock = 1;
    FileDownload& d = t.tool->download();
    QSignalSpy interrupted(&d, &FileDownload::interrupted);
    d.setFile(FileOf(hidtest::Pattern(5000)));
    d.start();
    ASSERT_TRUE(t.AdvanceUntil([&] { return interrupted.count() > 0; }, 20000));
    EXPECT_EQ(d.DownloadState(), FileDownload::Idle);
    EXPECT_FALSE(d.timer1Enabled());
    EXPECT_FALSE(d.timer4Enabled());
    EXPECT_TRUE(d.downloadEnabled());
    EXPECT_EQ(t.tool->console().current(), nullptr);
    const qint64 elapsed = d.elapsedMs();
    t.Advance(2000);
    EXPECT_EQ(d.elapsedMs(), elapsed);
    EXPECT_EQ(interrupted.count(), 1);

    // Pulled out while idle: nothing to reset.
    SimTool idle;
    QSignalSpy none(&idle.tool->download(), &FileDownload::interrupted);
    idle.stack->unplug(idle.device->info.path);
    EXPECT_EQ(none.count(), 0);
}

TEST(Download, ReadForcePollingAlternatesSendAndRead)
{
    SimTool t;
    FileDownload& d = t.tool->download();
    d.startForcePolling();
    t.Advance(3000);
    const auto sent = t.Sent();
    ASSERT_GE(sent.size(), 8);
    for (int i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].second, QByteArray::fromHex("FD0701000000000005"));
        if (i > 0)
            EXPECT_NE(sent[i].first, sent[i - 1].first);
    }
    // "暂停" stops it; the state stays where it was.
    d.pause();
    const int n = int(t.device->reports().size());
    t.Advance(1000);
    EXPECT_EQ(t.device->reports().size(), n);
}

// Timer1 acts once per release; Timer4 acts on every second tick once a block is on
// its way.
TEST(Download, TimerReleaseAndPieceSpacing)
{
    SimTool t;
    FileDownload& d = t.tool->download();
    d.setFile(FileOf(hidtest::Pattern(1024)));
    d.start();
    const auto sentCount = [&] { return int(t.device->reports().size()); };
    EXPECT_EQ(sentCount(), 1);
    d.timer1Tick(); // released by start: the trigger word
    d.timer1Tick(); // release used up
    EXPECT_EQ(sentCount(), 2);
    d.reply('C');
    EXPECT_EQ(d.DownloadState(), FileDownload::CrcRequested);
    d.timer1Tick();
    EXPECT_EQ(d.DownloadState(), FileDownload::Block0Piece1);
    const int before = sentCount();
    d.timer4Tick();
    EXPECT_EQ(sentCount(), before);
    d.timer4Tick();
    EXPECT_EQ(sentCount(), before + 1);
    d.timer4Tick();
    d.timer4Tick();
    d.timer4Tick();
    d.timer4Tick();
    EXPECT_EQ(sentCount(), before + 3);
    EXPECT_EQ(d.DownloadState(), FileDownload::Block0Wait);
    // Replies that do not belong to the state change nothing.
    d.reply('C');
    d.reply(ymodem::NAK);
    EXPECT_EQ(d.DownloadState(), FileDownload::Block0Wait);
}

} // namespace
