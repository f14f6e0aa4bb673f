// The tool's window as the operator uses it, offscreen: the program's own composition
// with the simulated boot loader, on a clock twenty times the real one, buttons found
// by name, the prompt scripted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "e2e/window_driver.h"
#include "hidtool/fake/fake_bootloader.h"
#include "hidtool/fake/fake_tool.h"
#include "hidtool/ui/devreader.h"
#include "hidtool/ui/quorvel_app.h"
#include "hidtool_support.h"
#include "main/core/scripted_prompt.h"

// Checks what the operator sees against what the simulated device received, by working the window
// with mouse and keys. SetUp builds the tool, then the window on top of it, then starts the
// timers; from there a click reaches the tool through the window, and a download runs on while the
// test waits in qWaitFor. Results are read from the widgets, from the texts recorded by prompt and
// from the reports kept by device. Answers to a prompt must be queued before the click that raises
// it, because the prompt comes up inside that click.
int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set first; set any later it would have no effect.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

namespace {

// Bound on waits: keeps a broken run from hanging, measures nothing.
constexpr int Wait = 60000;

class QuorvelWindow : public testing::Test {
protected:
    void SetUp() override
    {
        tool = CreateFakeQuorvelTool(20);
        // The cast yields null if the backend is not the simulated stack. A failed assertion in
        // SetUp keeps the test body from running, so the tests can use stack and device unchecked.
        stack = dynamic_cast<FakeHidStack*>(&tool->backend());
        ASSERT_NE(stack, nullptr);
        device = stack->device(FakeHidStack::BootloaderInfo().path);
        ASSERT_NE(device, nullptr);
        window = std::make_unique<TMainForm>(*tool);
        tool->timers().start();
        window->show();
    }
    void TearDown() override
    {
        // The window was built on *tool and works through it, so it has to go first.
        window.reset();
        tool.reset();
    }

    // Reports a missing widget with EXPECT, since ASSERT needs a function that returns void, and
    // adds the name because a test looks up many widgets.
    template <class T>
    T* W(const char* name) const
    {
        T* w = Child<T>(window.get(), name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Click(const char* name) { QTest::mouseClick(W<QPushButton>(name), Qt::LeftButton); }
    QString Text(const char* name) const { return W<QLineEdit>(name)->text(); }
    bool Shown(const QString& text) const { return prompt.ShownTexts().contains(text); }
    QStringList History() const
    {
        QStringList lines;
        auto* h = W<QListWidget>("HistoryListBox");
        for (int i = 0; i < h->count(); ++i)
            lines.append(h->item(i)->text());
        return lines;
    }
    // True when one report carries exactly this payload. Byte 0 is the report ID, byte 1 the
    // command, byte 2 the payload length, and the payload starts at byte 3. The cast to quint8
    // matters where char is signed: a length of 200 would otherwise turn negative.
    bool DeviceGot(const QByteArray& payload) const
    {
        for (const QByteArray& r : device->reports())
            if (r.mid(3, quint8(r[2])) == payload)
                return true;
        return false;
    }
    void OpenFile(const QString& path)
    {
        prompt.AnswerFile(path);
        Click("SpeedButton1");
    }

    // Declared ahead of tool and window, so prompt and its scope are destroyed after them and
    // still stand while those two shut down.
    ScriptedPrompt prompt;
    PromptScope scope{&prompt};
    std::unique_ptr<QuorvelTool> tool;
    // stack and device are plain pointers to objects reached through tool; neither may be used
    // once tool is reset.
    FakeHidStack* stack = nullptr;
    FakeBootloader* device = nullptr;
    std::unique_ptr<TMainForm> window;
    QTemporaryDir dir;
};

TEST_F(QuorvelWindow, DownloadsAFileAfterTheOperatorConfirms)
{
    auto* list = W<QListWidget>("DevListBox");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Device VID=0483 PID=5750"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("HalvikXovan电子USB下载程序"));

    const QByteArray file = hidtest::Pattern(1500);
    const QString path = hidtest::WriteFile(dir, QStringLiteral("fw.bin"), file);
    OpenFile(path);
    EXPECT_EQ(Text("Edit3"), path);
    EXPECT_EQ(Text("Edit5"), QStringLiteral("1500"));
    EXPECT_EQ(Text("Edit6"), QStringLiteral("3"));
    EXPECT_EQ(W<QPlainTextEdit>("Memo1")->document()->blockCount(), 3);

    // 6 lets the download go ahead; the next test answers 7 and nothing is downloaded.
    prompt.AnswerBox(6);
    Click("SpeedButton5");
    const PromptRecord* question = prompt.Last();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->kind, 2);
    EXPECT_TRUE(question->text.contains(path));
    EXPECT_TRUE(question->text.contains(QStringLiteral("1500")));
    EXPECT_TRUE(question->text.contains(QStringLiteral("VID=0483 PID=5750")));
    // Checked before any wait, so the button has to be disabled within the click itself and a
    // second download cannot be started.
    EXPECT_FALSE(W<QPushButton>("SpeedButton5")->isEnabled());

    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(QStringLiteral("下载.检验.完成.")); }, Wait));
    // A wait of its own, as this field may reach its last value after the message has been shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Text("Edit9") == QStringLiteral("789"); }, Wait));
    EXPECT_EQ(device->announcedSize(), 1500);
    EXPECT_EQ(device->received().left(1500), file);
    // The device receives 2048 bytes for a file of 1500: the last 548 are filler of value 1A,
    // while the announced size stays 1500.
    EXPECT_EQ(device->received().mid(1500), QByteArray(548, '\x1A'));
    const QStringList history = History();
    // Searches the whole history, since other reports may be logged around this one: ID 00,
    // command 02, length 02, payload fd 07.
    EXPECT_TRUE(std::any_of(history.begin(), history.end(),
                            [](const QString& l) { return l.startsWith(QStringLiteral("W 00  02 02 fd 07 ")); }));
    EXPECT_TRUE(W<QLabel>("LblElapsed")->text().startsWith(QStringLiteral("用时: 00:")));
}

TEST_F(QuorvelWindow, NothingIsSentWithoutAFileOrAConfirmationAndAWrongSizeKeepsTheLoadedFile)
{
    Click("SpeedButton5");
    EXPECT_TRUE(Shown(QStringLiteral("请先打开要下载的文件。")));
    EXPECT_TRUE(device->reports().isEmpty());

    const QString good = hidtest::WriteFile(dir, QStringLiteral("good.bin"), hidtest::Pattern(1500));
    OpenFile(good);
    const QString memo = W<QPlainTextEdit>("Memo1")->toPlainText();
    prompt.AnswerBox(7);
    Click("SpeedButton5");
    // Proving that nothing goes out needs time in which it could: 300 ms here are 6 seconds on the
    // tool's clock.
    QTest::qWait(300);
    EXPECT_FALSE(DeviceGot("XOV1"));
    EXPECT_TRUE(W<QPushButton>("SpeedButton5")->isEnabled());

    // One size below and one above what is accepted; 262145 is a single byte more than 256 KiB.
    for (int size : {1000, 262145}) {
        SCOPED_TRACE(size);
        // Without clearing, the message from size 1000 would also satisfy the check for 262145.
        prompt.ClearShown();
        OpenFile(hidtest::WriteFile(dir, QStringLiteral("bad%1.bin").arg(size), hidtest::Pattern(size)));
        EXPECT_TRUE(Shown(QStringLiteral("文件大小错误")));
        EXPECT_EQ(Text("Edit3"), good);
        EXPECT_EQ(Text("Edit5"), QStringLiteral("1500"));
        EXPECT_EQ(W<QPlainTextEdit>("Memo1")->toPlainText(), memo);
    }

    // What goes out is still the loaded file, under its own size.
    prompt.AnswerBox(6);
    Click("SpeedButton5");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(QStringLiteral("下载.检验.完成.")); }, Wait));
    EXPECT_EQ(device->announcedSize(), 1500);
    EXPECT_EQ(device->received().left(1500), hidtest::Pattern(1500));
}

TEST_F(QuorvelWindow, DevicePulledOutMidDownloadResetsAndTells)
{
    // The 1500-byte file was filled up to 2048, so 5000 bytes cannot fit in one block and the
    // removal falls inside the download.
    device->removeAfterBlock = 1;
    OpenFile(hidtest::WriteFile(dir, QStringLiteral("fw.bin"), hidtest::Pattern(5000)));
    prompt.AnswerBox(6);
    Click("SpeedButton5");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(QStringLiteral("下载中断：设备已拔出，下载已复位。")); }, Wait));
    EXPECT_EQ(Text("Edit9"), QStringLiteral("0"));
    EXPECT_TRUE(W<QPushButton>("SpeedButton5")->isEnabled());
    EXPECT_EQ(W<QListWidget>("DevListBox")->count(), 0);
    EXPECT_TRUE(History().contains(QStringLiteral("Removal of Device VID=0483 PID=5750")));
    EXPECT_FALSE(W<QPushButton>("WriteBtn")->isEnabled());

    // Plugged in again, it is listed and chosen.
    stack->plug(device->info);
    // No wait here: the arrival has to reach the list before plug returns.
    EXPECT_EQ(W<QListWidget>("DevListBox")->count(), 1);
    EXPECT_TRUE(W<QPushButton>("WriteBtn")->isEnabled());
    EXPECT_EQ(History().last(), QStringLiteral("Arrival of Device VID=0483 PID=5750"));
}

TEST_F(QuorvelWindow, ReportIdAsTypedAndTheWriteButton)
{
    auto* id = W<QLineEdit>("ReportID");
    // With the old text selected, the typed keys replace it instead of being added to it.
    id->selectAll();
    QTest::keyClicks(id, QStringLiteral("zz"));
    Click("BitBtn1");
    // Text that is not a hex number is put back to 00, and the report still goes out with ID 00.
    EXPECT_EQ(id->text(), QStringLiteral("00"));
    ASSERT_FALSE(device->reports().isEmpty());
    EXPECT_EQ(device->reports().last().left(12), QByteArray::fromHex("000109FD0701000000000005"));
    // The complaint about the typed text may come after the report, so it is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !prompt.ShownTexts().filter(QStringLiteral("“zz”")).isEmpty(); }, Wait));

    id->selectAll();
    QTest::keyClicks(id, QStringLiteral("1f"));
    Click("WriteBtn"); // the report as the last sender left it
    EXPECT_EQ(id->text(), QStringLiteral("1f"));
    // Only the first byte differs from the report above: 1F is the new ID, followed by the same
    // command 01, length 09 and nine payload bytes.
    EXPECT_EQ(device->reports().last().left(12), QByteArray::fromHex("1F0109FD0701000000000005"));
    EXPECT_TRUE(History().last().startsWith(QStringLiteral("W 1f  01 09 fd 07 01 00 00 00 00 00 05 ")));

    Click("ClearBtn");
    EXPECT_EQ(W<QListWidget>("HistoryListBox")->count(), 0);
}

TEST_F(QuorvelWindow, InfoDialogAndADeviceWithoutOutputReports)
{
    QMap<QString, QString> seen;
    ModalAnswers modal;
    // Runs while the dialog is open. It copies the texts into seen, because the labels may be gone
    // after closing, and then presses OK so that the click on InfoBtn can return.
    modal.On(QStringLiteral("InfoForm"), [&](QWidget* w) {
        for (const char* name : {"Vid", "Pid", "Version", "VendorName", "ProductName", "InputLen", "OutputLen", "FeatureLen"})
            seen[QLatin1String(name)] = Child<QLabel>(w, name)->text();
        for (const char* name : {"StringsList", "LanguagesList"}) {
            QStringList items;
            auto* l = Child<QListWidget>(w, name);
            for (int i = 0; i < l->count(); ++i)
                items.append(l->item(i)->text());
            seen[QLatin1String(name)] = items.join(QLatin1Char('|'));
        }
        QTest::mouseClick(Child<QPushButton>(w, "OkBtn"), Qt::LeftButton);
    });
    modal.Start();
    Click("InfoBtn");
    EXPECT_EQ(seen.value("Vid"), QStringLiteral("0483"));
    EXPECT_EQ(seen.value("Pid"), QStringLiteral("5750"));
    EXPECT_EQ(seen.value("Version"), QStringLiteral("0200"));
    EXPECT_EQ(seen.value("VendorName"), QStringLiteral("HalvikXovan"));
    EXPECT_EQ(seen.value("ProductName"), QString());
    EXPECT_EQ(seen.value("InputLen"), QStringLiteral("40"));
    EXPECT_EQ(seen.value("OutputLen"), QStringLiteral("40"));
    EXPECT_EQ(seen.value("FeatureLen"), QStringLiteral("0"));
    // String numbers are kept as the device has them: 1 and 3 are listed, and 2 is left out, not
    // renumbered.
    EXPECT_EQ(seen.value("StringsList"), QStringLiteral("  1) HalvikXovan|  3) XOV boot loader"));
    EXPECT_EQ(seen.value("LanguagesList"), QStringLiteral("English (United States) (0409)"));

    HidDeviceInfo meter;
    meter.path = QStringLiteral("fake:meter");
    meter.vendorId = 0x1234;
    meter.productId = 0x0001;
    meter.product = QStringLiteral("Meter");
    meter.serial = QStringLiteral("S9");
    FakeBootloader* m = stack->plug(meter);
    // Set after plugging in but before the row is chosen; the checks below hold only if the
    // lengths are read no earlier than that.
    m->outputLength = 0;
    m->featureLength = 9;
    m->strings.reason = QStringLiteral("Access denied (insufficient permissions)");
    auto* list = W<QListWidget>("DevListBox");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Meter (Serial=S9)"));
    // An item view takes mouse events on its viewport, and visualItemRect gives coordinates in
    // that viewport.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    // An output length of 0 means the device takes no output reports, so writing is disabled.
    EXPECT_FALSE(W<QPushButton>("WriteBtn")->isEnabled());
    // Drops the first device's values, so the checks below can only be met by a second run of the
    // handler.
    seen.clear();
    Click("InfoBtn");
    EXPECT_EQ(seen.value("OutputLen"), QStringLiteral("0"));
    // The length 9 is shown as 8, without the report ID byte, while an output length of 0 stays 0
    // and does not become -1.
    EXPECT_EQ(seen.value("FeatureLen"), QStringLiteral("8"));
    EXPECT_EQ(seen.value("StringsList"), QStringLiteral("(unavailable: Access denied (insufficient permissions))"));
}

TEST_F(QuorvelWindow, HistorySavedAsText)
{
    Click("BitBtn2");
    // Given without an extension; the file is expected under log.txt.
    const QString path = dir.filePath(QStringLiteral("log"));
    prompt.AnswerFile(path);
    Click("SaveBtn");
    QFile f(path + QStringLiteral(".txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Each line ends in a newline, the last one too. The history is read after saving, so saving
    // must not add a line to it.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), History().join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

} // namespace
