// The link settings dialog and the piston-rise prompt, on the offscreen platform.
#include "link_test_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTimer>
#include <QtTest/QTest>

#include "main/core/scripted_prompt.h"
#include "main/link/calib.h"
#include "main/link/ui/motorup_prompt.h"
#include "main/link/ui/setlink_dialog.h"

using namespace linktest;

// Starts Qt on its offscreen platform and runs GoogleTest cases that drive two dialogs through
// clicks, key strokes and direct calls. The fixture gives each settings case a new ControllerLink
// over a fake HID backend, plus a scripted prompt that records messages. Such a case may write
// settings first, then calls Show, works the widgets and compares the stored settings, the shared
// LinkStatus and the link itself. The piston-rise cases need no fixture; they schedule their
// clicks before exec, which blocks until the prompt closes.
int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets may only be created while a QApplication exists, so it is built before the tests run
    // and outlives them.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

namespace {

// The link owns the backend and the dialog holds a plain pointer to the link, which fixes the
// order of setup and teardown.
class LinkDialog : public LinkHome {
protected:
    void SetUp() override
    {
        LinkHome::SetUp();
        auto b = std::make_unique<FakeHidBackend>();
        // The address is taken before the move below, which leaves b null.
        backend = b.get();
        backend->devices = {ControllerInfo()};
        link = std::make_unique<ControllerLink>(std::move(b));
        // 10 is the lowest level at which the tick rate, baud rate and USB ids can be edited, so
        // cases can use these fields unless they lower it.
        CurUser.Power = 10;
    }
    void TearDown() override
    {
        // The dialog goes first because it was given a raw pointer to the link.
        dlg.reset();
        link.reset();
        LinkHome::TearDown();
    }

    // Builds a new dialog and shows it without blocking, so the case can go on clicking. The
    // previous dialog is destroyed here, so a reference from an earlier call must no longer be
    // used.
    TFrm_setLink& Show()
    {
        dlg = std::make_unique<TFrm_setLink>(link.get());
        dlg->show();
        return *dlg;
    }

    // Not owned: it points into the link and dangles once the link is reset.
    FakeHidBackend* backend = nullptr;
    std::unique_ptr<ControllerLink> link;
    std::unique_ptr<TFrm_setLink> dlg;
    ScriptedPrompt prompt;
    // Declared after prompt so that it is destroyed first, while the prompt it points to still
    // exists.
    PromptScope scope{&prompt};
};

TEST_F(LinkDialog, WithoutATransportTheSerialPanelShows)
{
    TFrm_setLink& d = Show();
    EXPECT_TRUE(d.RB_com->isChecked());
    EXPECT_TRUE(d.Pnl_com->isVisible());
    EXPECT_FALSE(d.Pnl_net->isVisible());
    EXPECT_FALSE(d.Pnl_USB->isVisible());
    EXPECT_EQ(d.Et_ms->text(), QStringLiteral("100"));
    // "串口 1" to "串口 30", then the serial devices of this machine.
    const QStringList devices = SerialDeviceNames();
    // The numbered entries fill indexes 0 to 29, so device i is at 30 + i. With no devices the
    // count is 30 and the loop below checks nothing.
    ASSERT_EQ(d.cb_com->count(), 30 + devices.size());
    EXPECT_EQ(d.cb_com->itemText(0), QStringLiteral("串口 1"));
    EXPECT_EQ(d.cb_com->itemText(29), QStringLiteral("串口 30"));
    for (int i = 0; i < devices.size(); ++i)
        EXPECT_EQ(d.cb_com->itemText(30 + i), devices.at(i));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("联机参数设置"));
}

TEST_F(LinkDialog, ShowingReadsTheSettingsOfTheFile)
{
    // Written before Show, because the dialog is expected to display these values as soon as it
    // appears.
    WriteLinkSet({{QStringLiteral("LinkType"), QStringLiteral("2")},
                  {QStringLiteral("EQIP"), QStringLiteral("192.168.3.100")},
                  {QStringLiteral("EQPort"), QStringLiteral("8002")},
                  {QStringLiteral("ms"), QStringLiteral("40")}});
    TFrm_setLink& d = Show();
    EXPECT_TRUE(d.RB_net->isChecked());
    EXPECT_TRUE(d.Pnl_net->isVisible());
    EXPECT_FALSE(d.Pnl_com->isVisible());
    EXPECT_EQ(d.CB_EQIP->currentText(), QStringLiteral("192.168.3.100"));
    EXPECT_EQ(d.CB_EQPort->currentText(), QStringLiteral("8002"));
    EXPECT_EQ(d.Et_ms->text(), QStringLiteral("40"));
}

// A controller on a port or a device that no list offers: confirming the dialog
// unchanged keeps it, and so does one typed in.
TEST_F(LinkDialog, PortsInNoListAreKeptAsTheyStand)
{
    QTcpServer controller;
    // Port 0 lets the system choose a free port, so the number is known only after listening and
    // is read back from the server.
    ASSERT_TRUE(controller.listen(QHostAddress::LocalHost, 0));
    const QString port = QString::number(controller.serverPort());
    WriteLinkSet({{QStringLiteral("LinkType"), QStringLiteral("2")},
                  {QStringLiteral("EQIP"), QStringLiteral("127.0.0.1")},
                  {QStringLiteral("EQPort"), port}});
    {
        // The block ends the life of this reference before the next Show destroys the dialog
        // behind it.
        TFrm_setLink& d = Show();
        EXPECT_EQ(d.CB_EQPort->currentText(), port);
        d.Btn_ok->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(LinkSet(QStringLiteral("EQPort")), port);
        EXPECT_EQ(link->tcp().port(), controller.serverPort());
        // The connection completes asynchronously, so up to 5 seconds are allowed for it to
        // arrive.
        EXPECT_TRUE(controller.waitForNewConnection(5000));
    }
    {
        TFrm_setLink& d = Show();
        d.CB_EQPort->setCurrentIndex(0);
        d.CB_EQPort->lineEdit()->clear();
        // Typed key by key so that the filter sees each character: the x is dropped and 9012
        // remains.
        QTest::keyClicks(d.CB_EQPort->lineEdit(), QStringLiteral("90x12"));
        d.Btn_ok->click();
        EXPECT_EQ(LinkSet(QStringLiteral("EQPort")), QStringLiteral("9012"));
    }
    // A device path: shown as it stands, and written back as it stands.
    const QString tty = dir.path() + QStringLiteral("/no-such-tty");
    WriteLinkSet({{QStringLiteral("LinkType"), QStringLiteral("1")}, {QStringLiteral("ComPort"), tty}});
    {
        TFrm_setLink& d = Show();
        EXPECT_EQ(d.cb_com->currentText(), tty);
        d.Btn_ok->click(); // the port does not open: the dialog stays with its checklist
        EXPECT_EQ(LinkSet(QStringLiteral("ComPort")), tty);
        // The live status takes the new path too, even though the port could not be opened.
        EXPECT_EQ(LinkStatus.ComIdx, tty);
    }
}

// Plain files are enough here, since only names are listed. The order is ttyS, ttyUSB, ttyACM, and
// by number within a kind: ttyS2 comes before ttyS10, which a text sort would reverse. Names
// without a listed kind and a number, tty0 and ttySX, are left out.
TEST(SerialDevices, AreListedByKindAndNumber)
{
    QTemporaryDir dev;
    for (const char* name : {"ttyS10", "ttyS2", "ttyS0", "ttyACM1", "ttyUSB0", "tty0", "ttySX", "ttyUSB11", "ttyUSB3"}) {
        QFile f(dev.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList expected;
    for (const char* name : {"ttyS0", "ttyS2", "ttyS10", "ttyUSB0", "ttyUSB3", "ttyUSB11", "ttyACM1"})
        expected << dev.filePath(QString::fromLatin1(name));
    EXPECT_EQ(SerialDeviceNames(dev.path()), expected);
}

TEST_F(LinkDialog, BelowServiceLevelTickRateAndIdsAreLocked)
{
    // 9 and 10 lie on either side of the limit. The level is set before Show because each pass
    // checks a newly built dialog.
    for (int power : {1, 9, 10, 20}) {
        CurUser.Power = power;
        TFrm_setLink& d = Show();
        const bool service = power >= 10;
        EXPECT_EQ(d.Et_ms->isEnabled(), service) << power;
        EXPECT_EQ(d.CB_bote->isEnabled(), service) << power;
        EXPECT_EQ(d.Et_Vid->isEnabled(), service) << power;
        EXPECT_EQ(d.Et_Pid->isEnabled(), service) << power;
        EXPECT_TRUE(d.cb_com->isEnabled()) << power;
        d.RB_net->click();
        EXPECT_TRUE(d.CB_EQIP->isEnabled()) << power;
        EXPECT_TRUE(d.Pnl_net->isVisible()) << power;
    }
}

TEST_F(LinkDialog, KeyFiltersLetOnlyNumbersThrough)
{
    TFrm_setLink& d = Show();
    d.Et_ms->clear();
    // The filter judges single keys, not the whole text: the a is dropped and the point kept, and
    // after Backspace the incomplete "12." is allowed to stand.
    QTest::keyClicks(d.Et_ms, QStringLiteral("1a2.5"));
    EXPECT_EQ(d.Et_ms->text(), QStringLiteral("12.5"));
    QTest::keyClick(d.Et_ms, Qt::Key_Backspace);
    EXPECT_EQ(d.Et_ms->text(), QStringLiteral("12."));
    d.CB_bote->lineEdit()->clear();
    // The baud rate takes digits only, so here the point is dropped as well as the x.
    QTest::keyClicks(d.CB_bote->lineEdit(), QStringLiteral("19.2x00"));
    EXPECT_EQ(d.CB_bote->currentText(), QStringLiteral("19200"));
    d.RB_net->click();
    d.CB_EQIP->lineEdit()->clear();
    // An address keeps its points but loses the blank and the letter.
    QTest::keyClicks(d.CB_EQIP->lineEdit(), QStringLiteral("10.0 .a0.9"));
    EXPECT_EQ(d.CB_EQIP->currentText(), QStringLiteral("10.0.0.9"));
}

TEST_F(LinkDialog, TickThatIsNoIntegerIsReported)
{
    TFrm_setLink& d = Show();
    d.Et_ms->setText(QStringLiteral("1.5"));
    // The exit handler is called directly, so the check does not depend on moving the focus.
    // Setting the text by code also avoids key strokes.
    d.Et_msExit();
    ASSERT_NE(prompt.Last(), nullptr);
    EXPECT_EQ(prompt.Last()->text, QStringLiteral("1.5的值必须为整数，请确认！"));
    EXPECT_EQ(prompt.Last()->caption, QStringLiteral("提  示"));
    // Without this the earlier message would still be the last one, and the null check below could
    // not show that 20 is accepted.
    prompt.ClearShown();
    d.Et_ms->setText(QStringLiteral("20"));
    d.Et_msExit();
    EXPECT_EQ(prompt.Last(), nullptr);
}

TEST_F(LinkDialog, NetworkChoiceIsWrittenAndTheLiveLinkConnects)
{
    QTcpServer controller;
    // The port is fixed because it must be found in the dialog's list. Another process may hold
    // it, so a failed listen only skips the connection check at the end.
    const bool listening = controller.listen(QHostAddress::LocalHost, 8003);
    TFrm_setLink& d = Show();
    d.RB_net->click();
    // The blank is put in by code, not typed; OK has to remove it before the address is stored and
    // used.
    d.CB_EQIP->setCurrentText(QStringLiteral("127.0. 0.1"));
    d.CB_EQPort->setCurrentIndex(d.CB_EQPort->findText(QStringLiteral("8003")));
    d.Et_ms->setText(QStringLiteral("30"));
    d.Btn_ok->click();

    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(LinkSet(QStringLiteral("LinkType")), QStringLiteral("2"));
    EXPECT_EQ(LinkSet(QStringLiteral("EQIP")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(LinkSet(QStringLiteral("EQPort")), QStringLiteral("8003"));
    EXPECT_EQ(LinkSet(QStringLiteral("ms")), QStringLiteral("30"));
    EXPECT_EQ(LinkStatus.LinkType, 2);
    EXPECT_EQ(link->transport(), &link->tcp());
    EXPECT_EQ(link->tcp().host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(link->tcp().port(), 8003);
    EXPECT_TRUE(link->Tm_com1().isActive());
    EXPECT_EQ(link->Tm_com1().interval(), 30);
    if (listening) {
        EXPECT_TRUE(controller.waitForNewConnection(5000));
    }
}

TEST_F(LinkDialog, SerialPortThatDoesNotOpenKeepsTheDialogWithTheChecklist)
{
    WriteLinkSet({{QStringLiteral("LinkType"), QStringLiteral("1")},
                  {QStringLiteral("ComPort"), QStringLiteral("/nonexistent/tty")}});
    TFrm_setLink& d = Show();
    EXPECT_EQ(d.cb_com->currentText(), QStringLiteral("/nonexistent/tty"));
    // An empty rate is not stored as such: the file receives 9600.
    d.CB_bote->setCurrentText(QString());
    d.Btn_ok->click();

    EXPECT_TRUE(d.isVisible());
    EXPECT_NE(d.result(), QDialog::Accepted);
    ASSERT_NE(prompt.Last(), nullptr);
    EXPECT_TRUE(prompt.Last()->text.startsWith(QStringLiteral("电脑与控制器连接失败，请检查：")));
    EXPECT_TRUE(prompt.Last()->text.contains(QStringLiteral("3. 电脑与控制器之间连接线是否脱落；")));
    // The settings are written all the same.
    EXPECT_EQ(LinkSet(QStringLiteral("ComPort")), QStringLiteral("/nonexistent/tty"));
    EXPECT_EQ(LinkSet(QStringLiteral("BaudRate")), QStringLiteral("9600"));
}

TEST_F(LinkDialog, SerialChoiceOpensThePortAtTheChosenRate)
{
    // A pseudo-terminal serves as the serial port. O_NOCTTY keeps it from becoming the controlling
    // terminal of the test process.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    // The slave side can be opened only after grantpt and unlockpt have succeeded on the master.
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    // ptsname returns a buffer that a later call may overwrite, so the name is copied at once.
    const QString slave = QString::fromLocal8Bit(ptsname(master));
    WriteLinkSet({{QStringLiteral("LinkType"), QStringLiteral("1")}, {QStringLiteral("ComPort"), slave}});
    LinkStatus.IsChangeBaud = true; // the main window is up

    TFrm_setLink& d = Show();
    d.CB_bote->setCurrentText(QStringLiteral("19200"));
    d.Btn_ok->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(link->serial().isOpen());
    EXPECT_EQ(link->serial().baudRate(), 19200);
    EXPECT_EQ(LinkStatus.BaudRate, 19200);
    EXPECT_EQ(LinkStatus.preBaud, 19200);
    EXPECT_EQ(LinkSet(QStringLiteral("BaudRate")), QStringLiteral("19200"));
    // The link lets go of the slave side before the master is closed under it.
    link->CloseAll();
    ::close(master);
}

TEST_F(LinkDialog, UsbChoiceClosesTheSerialPortAndOpensTheDevice)
{
    LinkStatus.LinkType = 1;
    link->OpenComPort(QStringLiteral("/nonexistent/tty"), 100);
    TFrm_setLink& d = Show();
    d.RB_USB->click();
    d.Et_Vid->setText(QStringLiteral("1125"));
    d.Et_Pid->setText(QStringLiteral("22352"));
    d.Btn_ok->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(LinkSet(QStringLiteral("LinkType")), QStringLiteral("3"));
    EXPECT_EQ(LinkStatus.LinkType, 3);
    EXPECT_FALSE(link->serial().isOpen());
    EXPECT_TRUE(link->hid().isOpen());
    // Compared as a whole: choosing the device leaves exactly the calibration read-back queued, in
    // order.
    EXPECT_EQ(CommandQueue, CalibReadBackFrames());
    EXPECT_TRUE(link->Tm_com1().isActive());
}

TEST_F(LinkDialog, UsbIdThatIsNoNumberIsReportedAndNothingChanges)
{
    WriteLinkSet({{QStringLiteral("LinkType"), QStringLiteral("1")}});
    TFrm_setLink& d = Show();
    d.RB_USB->click();
    d.Et_Vid->setText(QStringLiteral("11.5"));
    d.Btn_ok->click();
    EXPECT_TRUE(d.isVisible());
    ASSERT_NE(prompt.Last(), nullptr);
    EXPECT_EQ(prompt.Last()->text, QStringLiteral("11.5的值必须为整数，请确认！"));
    // Unlike a port that fails to open, a malformed id stops OK before anything is written or any
    // device is opened.
    EXPECT_EQ(LinkSet(QStringLiteral("LinkType")), QStringLiteral("1"));
    EXPECT_EQ(backend->opens, 0);
}

TEST_F(LinkDialog, CancelWritesNothing)
{
    TFrm_setLink& d = Show();
    d.RB_net->click();
    d.Btn_cancel->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(LinkSet(QStringLiteral("LinkType")), QStringLiteral("<none>"));
}

// ---------------------------------------------------------------- piston-rise prompt

TEST(MotorUpPrompt, OkWithTheNormalTextReturnsOne)
{
    TFrm_IniMotorUp p;
    // The second argument is what exec returns after OK, and the blanks around the text are
    // trimmed.
    p.SetLB(QStringLiteral("  看到活塞上升请按确定，软件将自动清零！ "), 1);
    EXPECT_EQ(p.LB_title->text(), QStringLiteral("看到活塞上升请按确定，软件将自动清零！"));
    // A zero timer fires only once exec runs its event loop, so the click reaches an open prompt.
    QTimer::singleShot(0, &p, [&] { p.Btn_ok->click(); });
    EXPECT_EQ(p.exec(), 1);
}

// The watch of the main window finds the load too high while the prompt is open: the
// notice turns red, and a click that was already on its way does not close it unread;
// OK afterwards closes it with 99. The next showing takes OK at once again.
TEST(MotorUpPrompt, AbortNoticeWhileOpenTurnsOkIntoNinetyNine)
{
    TFrm_IniMotorUp p;
    p.SetLB(QStringLiteral("看到活塞上升请按确定，软件将自动清零！"), 1);
    bool stayed = false;
    QTimer::singleShot(0, &p, [&] {
        p.SetLB(QStringLiteral("超过起控力值未清零，试验自动终止！"), 99);
        EXPECT_EQ(p.LB_title->palette().color(QPalette::WindowText), QColor(Qt::red));
        p.Btn_ok->click();
        // qWait runs a nested event loop inside this callback while the outer exec is still
        // waiting, so a wrongly accepted click would have time to hide the prompt.
        QTest::qWait(100);
        stayed = p.isVisible();
        // Together with the 100 ms above, this is longer than AbortReadMs since the notice
        // appeared, so the next click counts.
        QTest::qWait(TFrm_IniMotorUp::AbortReadMs);
        p.Btn_ok->click();
    });
    EXPECT_EQ(p.exec(), 99);
    EXPECT_TRUE(stayed) << "the click on its way closed the notice";
    EXPECT_EQ(p.LB_title->text(), QStringLiteral("超过起控力值未清零，试验自动终止！"));
    EXPECT_EQ(p.windowTitle(), QStringLiteral("提示"));

    // Setting the normal text with 1 again also ends the waiting period: the immediate click below
    // closes the prompt.
    p.SetLB(QStringLiteral("看到活塞上升请按确定，软件将自动清零！"), 1);
    QTimer::singleShot(0, &p, [&] { p.Btn_ok->click(); });
    EXPECT_EQ(p.exec(), 1);
}

} // namespace
