// The report console: how devices are listed, what a write puts on the wire and in
// the history, report ids as typed, received reports, and the device list as devices
// come and go.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "hidtool/download_file.h"
#include "hidtool/output_report.h"
#include "hidtool_support.h"

namespace {

using hidtest::SimTool;

// One info record is changed step by step, so each label differs from the one before by the fields
// just set. Without a product name the ids stand in, as four lower-case hex digits with leading
// zeros (0x00EF gives 00ef); once a product name is set it replaces them. The serial follows in
// brackets in both forms.
TEST(DeviceLabel, ProductNameOrIdsAndSerial)
{
    HidDeviceInfo i = FakeHidStack::BootloaderInfo();
    EXPECT_EQ(DeviceLabel(i), QStringLiteral("Device VID=0483 PID=5750"));
    i.vendorId = 0xABCD;
    i.productId = 0x00EF;
    EXPECT_EQ(DeviceLabel(i), QStringLiteral("Device VID=abcd PID=00ef"));
    i.serial = QStringLiteral("8D7A");
    EXPECT_EQ(DeviceLabel(i), QStringLiteral("Device VID=abcd PID=00ef (Serial=8D7A)"));
    i.product = QStringLiteral("XOV Controller");
    EXPECT_EQ(DeviceLabel(i), QStringLiteral("XOV Controller (Serial=8D7A)"));
}

// Text counts as an id when it is one or two hex digits, with blanks around it allowed. Whatever
// is refused falls back to id 0 and is shown as "00"; that includes "100", which is 256 and does
// not fit a byte, and "0x1f", whose prefix is not accepted. Accepted text comes back as two
// lower-case digits, so " 7 " becomes "07".
TEST(ReportId, TypedTextAsAByte)
{
    struct Case {
        const char* typed;
        int id;
        bool valid;
        const char* shown;
    };
    const Case cases[] = {
        {"00", 0, true, "00"}, {"1f", 0x1F, true, "1f"}, {"1F", 0x1F, true, "1f"}, {" 7 ", 7, true, "07"},
        {"zz", 0, false, "00"}, {"", 0, false, "00"}, {"0x1f", 0, false, "00"}, {"100", 0, false, "00"},
        {"-1", 0, false, "00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const ReportIdEntry e = ParseReportId(QString::fromLatin1(c.typed));
        EXPECT_EQ(e.id, c.id);
        EXPECT_EQ(e.valid, c.valid);
        EXPECT_EQ(e.rewritten, QLatin1String(c.shown));
    }
}

TEST(Write, PayloadLeftoversAndZerosAfterThe60Bytes)
{
    SimTool t;
    HidConsole& c = t.tool->console();
    // The full 60-byte payload has to go first: it fills the buffer with 0x55, which makes the
    // leftovers behind the next, shorter payload visible.
    c.send(OutputReport::Send, QByteArray(60, '\x55'));
    c.send(OutputReport::Send, QByteArray::fromHex("A1A2A3A4"));
    const QByteArray wire = t.device->reports().last();
    // 65 bytes are the report id, the command, the payload length, 60 payload bytes and 2 closing
    // zeros. The second send therefore starts 00 01 04, followed by its 4 bytes.
    ASSERT_EQ(wire.size(), 65);
    EXPECT_EQ(wire.left(7), QByteArray::fromHex("000104A1A2A3A4"));
    // The device reads 4 bytes; the rest of the payload is what the last one left.
    EXPECT_EQ(wire.mid(7, 56), QByteArray(56, '\x55'));
    // Bytes 63 and 64 lie behind the payload area, so even the 60 bytes of 0x55 sent before have
    // not reached them.
    EXPECT_EQ(wire.right(2), QByteArray(2, '\0'));
    // The history lists the 64 bytes after the report id.
    const QString line = c.history().last();
    EXPECT_TRUE(line.startsWith(QStringLiteral("W 00  01 04 a1 a2 a3 a4 55 ")));
    // "W 00" and two blanks make 6 characters; each of the 64 bytes then takes two digits and a
    // blank, 198 in all.
    EXPECT_EQ(line.size(), 6 + 64 * 3);
    EXPECT_TRUE(line.endsWith(QStringLiteral("55 00 00 ")));
}

TEST(Write, ReportIdTakenFromTheTextAndRewritten)
{
    SimTool t;
    HidConsole& c = t.tool->console();
    QSignalSpy refused(&c, &HidConsole::reportIdRefused);
    QSignalSpy rewritten(&c, &HidConsole::reportIdRewritten);
    c.setReportIdText(QStringLiteral("1f"));
    c.write();
    EXPECT_EQ(quint8(t.device->reports().last()[0]), 0x1F);
    EXPECT_EQ(c.reportIdText(), QStringLiteral("1f"));
    EXPECT_EQ(refused.count(), 0);
    EXPECT_EQ(rewritten.count(), 0);

    // Text that is no id does not stop the write: the report goes out with id 0, and the text is
    // replaced by "00". One signal carries the text as typed, the other its replacement. The spies
    // have counted since before the valid "1f", which raised neither.
    c.setReportIdText(QStringLiteral("zz"));
    c.write();
    EXPECT_EQ(quint8(t.device->reports().last()[0]), 0);
    EXPECT_EQ(c.reportIdText(), QStringLiteral("00"));
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused.first().first().toString(), QStringLiteral("zz"));
    ASSERT_EQ(rewritten.count(), 1);
    EXPECT_EQ(rewritten.first().first().toString(), QStringLiteral("00"));
}

TEST(Write, FailureIsAHistoryLineAndNoOutputLengthNoWrite)
{
    SimTool t;
    HidConsole& c = t.tool->console();
    EXPECT_TRUE(c.canWrite());
    t.device->setPluggedIn(false); // gone without the stack having told anyone yet
    EXPECT_FALSE(c.send(OutputReport::Send, "abc"));
    EXPECT_EQ(c.history().last(), QStringLiteral("WRITE ERROR: No such device (13)"));

    FakeHidStack stack;
    HidDeviceInfo info = FakeHidStack::BootloaderInfo(QStringLiteral("fake:input-only"));
    stack.plug(info, false)->outputLength = 0;
    HidConsole only(&stack);
    // The device was plugged in before this console existed, so the test calls deviceChange()
    // itself before it asks for the current device.
    only.deviceChange();
    ASSERT_NE(only.current(), nullptr);
    EXPECT_FALSE(only.canWrite());
}

TEST(Input, ReplyCodeBeforeTheHistoryLine)
{
    SimTool t;
    HidConsole& c = t.tool->console();
    QStringList seen;
    // The lambda notes how long the history is at the moment the signal arrives. Two lines, the
    // two writes, show that the reply's own line is not there yet; it becomes the third. Code 67
    // is 0x43, the third byte of the reply 02 01 43.
    QObject::connect(&c, &HidConsole::replyCode, [&](quint8 code) {
        seen.append(QStringLiteral("code %1 with %2 lines").arg(code).arg(c.history().size()));
    });
    // Armed by the trigger word, the boot loader answers a poll with "C".
    c.send(OutputReport::Send, "XOV1");
    c.send(OutputReport::Read, QByteArray::fromHex("5566"));
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, QStringList{QStringLiteral("code 67 with 2 lines")});
    ASSERT_EQ(c.history().size(), 3);
    EXPECT_TRUE(c.history().last().startsWith(QStringLiteral("R 00  02 01 43 00 ")));
    EXPECT_EQ(c.history().last().size(), 6 + 64 * 3);

    // With "Read" released nothing is shown; pressed again, reports show again.
    EXPECT_FALSE(c.setReading(false));
    // Only the write is added while reading is off, 3 lines to 4. The later poll adds its write
    // and its reply, 4 to 6, so the reply missed here does not turn up afterwards.
    c.send(OutputReport::Read, QByteArray::fromHex("5566"));
    QCoreApplication::processEvents();
    EXPECT_EQ(c.history().size(), 4);
    EXPECT_TRUE(c.setReading(true));
    c.send(OutputReport::Read, QByteArray::fromHex("5566"));
    QCoreApplication::processEvents();
    EXPECT_EQ(c.history().size(), 6);
}

TEST(DeviceList, ArrivalKeepsTheDeviceInUseAndRemovalFallsBackToTheFirst)
{
    SimTool t;
    HidConsole& c = t.tool->console();
    HidDeviceInfo other = FakeHidStack::BootloaderInfo(QStringLiteral("fake:other"));
    other.product = QStringLiteral("Other");
    t.stack->plug(other);
    EXPECT_EQ(c.history().last(), QStringLiteral("Arrival of Other"));
    ASSERT_EQ(c.deviceLabels(), (QStringList{QStringLiteral("Device VID=0483 PID=5750"), QStringLiteral("Other")}));
    c.select(1);
    // The pointer is kept to show that a later arrival leaves the very same device object in use,
    // not one opened anew. It is compared only before that device is unplugged.
    const HidDevice* chosen = c.current();

    // Another device comes: the one in use stays current, the same open device.
    HidDeviceInfo third = FakeHidStack::BootloaderInfo(QStringLiteral("fake:third"));
    third.product = QStringLiteral("Third");
    t.stack->plug(third);
    EXPECT_EQ(c.devices().size(), 3);
    EXPECT_EQ(c.selectedRow(), 1);
    EXPECT_EQ(c.current(), chosen);

    // The one in use goes: the first line becomes current.
    QSignalSpy removed(&c, &HidConsole::currentRemoved);
    t.stack->unplug(QStringLiteral("fake:other"));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(c.history().last(), QStringLiteral("Removal of Other"));
    EXPECT_EQ(c.deviceLabels(), (QStringList{QStringLiteral("Device VID=0483 PID=5750"), QStringLiteral("Third")}));
    ASSERT_NE(c.current(), nullptr);
    EXPECT_EQ(c.current()->info().path, t.device->info.path);
    EXPECT_EQ(c.selectedRow(), 0);
}

TEST(History, SavedOneLineEach)
{
    SimTool t;
    HidConsole& c = t.tool->console();
    c.send(OutputReport::Send, "XOV1");
    c.send(OutputReport::Read, QByteArray::fromHex("5566"));
    QCoreApplication::processEvents();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.txt"));
    QString error;
    ASSERT_TRUE(c.saveHistory(path, &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is UTF-8 with a line feed after every entry, the last one included, which is why
    // one is added to the joined text.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), c.history().join(QLatin1Char('\n')) + QLatin1Char('\n'));
    EXPECT_FALSE(c.saveHistory(dir.filePath(QStringLiteral("no/such/folder/h.txt")), &error));
    EXPECT_FALSE(error.isEmpty());
    c.clearHistory();
    EXPECT_TRUE(c.history().isEmpty());
}

// Sizes from 1,024 to 262,144 bytes are accepted, and the cases sit on both limits and one byte
// outside them. Reads go in steps of 1,024 until one returns nothing: 1,500 bytes take 1,024, 476
// and 0, so 3 reads, and 262,144 take 256 and the empty one, 257.
TEST(DownloadFileCheck, SizesAndWhatIsShown)
{
    QTemporaryDir dir;
    struct Case {
        int size;
        DownloadFileResult::Status status;
        int reads;
    };
    const Case cases[] = {
        {1023, DownloadFileResult::WrongSize, 0}, {1024, DownloadFileResult::Loaded, 2},
        {1500, DownloadFileResult::Loaded, 3},    {262144, DownloadFileResult::Loaded, 257},
        {262145, DownloadFileResult::WrongSize, 0}, {0, DownloadFileResult::WrongSize, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const QByteArray bytes = hidtest::Pattern(c.size);
        const DownloadFileResult r = LoadDownloadFile(hidtest::WriteFile(dir, QStringLiteral("f%1.bin").arg(c.size), bytes));
        EXPECT_EQ(r.status, c.status);
        if (c.status != DownloadFileResult::Loaded) {
            EXPECT_EQ(r.message, QStringLiteral("文件大小错误"));
            EXPECT_FALSE(r.file.loaded());
            continue;
        }
        EXPECT_EQ(r.file.bytes, bytes);
        EXPECT_EQ(r.file.reads, c.reads);
        ASSERT_EQ(r.file.hexLines.size(), c.reads);
        EXPECT_EQ(r.file.hexLines.first(), QString::fromLatin1(bytes.left(1024).toHex().toUpper()));
        // The last read is empty and shows the buffer's 0xFF filling.
        EXPECT_EQ(r.file.hexLines.last(), QString(2048, QLatin1Char('F')));
        // The short read shows its 476 bytes as 952 digits, then 548 filling bytes as 1,096 F,
        // which again makes a line of 2,048.
        if (c.size == 1500)
            EXPECT_EQ(r.file.hexLines[1], QString::fromLatin1(bytes.mid(1024).toHex().toUpper()) + QString(548 * 2, QLatin1Char('F')));
    }
    // A missing file has a status of its own and no message, unlike a wrong size, which comes with
    // a text to show.
    const DownloadFileResult missing = LoadDownloadFile(dir.filePath(QStringLiteral("none.bin")));
    EXPECT_EQ(missing.status, DownloadFileResult::Missing);
    EXPECT_TRUE(missing.message.isEmpty());
}

} // namespace
