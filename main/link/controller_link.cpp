#include "main/link/controller_link.h"

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include "main/core/comm_log.h"
#include "main/core/state.h"
#include "main/link/calib.h"
#include "main/link/commands.h"
#include "main/link/link_log.h"
#include "main/link/link_settings.h"
#include "main/link/linkruntime.h"
#include "main/link/protocol.h"
#include "main/link/regimage.h"
#include "main/link/regmap.h"
#include "main/link/reply_apply.h"
#include "platform/end_signals.h"
#include "platform/link_guard.h"
#include "platform/numtext.h"
#include "platform/system.h"

const QString ControllerLink::OnlineText = QStringLiteral("联机状态");
const QString ControllerLink::OfflineText = QStringLiteral("脱机状态");

namespace {

// The send buffer of the serial and TCP paths; the longest frame built is 13 bytes.
constexpr int SendBufferSize = 16;

QString SecondsSince(quint64 tick)
{
    const quint64 now = plat::TickMs();
    return plat::FloatToStr(double(now >= tick ? now - tick : 0) / 1000.0);
}

bool IsCylinderMotion(int word)
{
    return word == Cmd::CylinderUp || word == Cmd::CylinderDown || word == Cmd::CylinderReturn;
}

// The stop of a motion that command word `word` (register 28) started; 0 for a word
// that moves nothing.
int StopForMotion(int word)
{
    switch (word) {
    case Cmd::LoadStart: case Cmd::LoadChange: case Cmd::LoadHold: case Cmd::LoadHoldAt:
        return Cmd::LoadStop;
    case Cmd::PosiStart: case Cmd::PosiChange: case Cmd::PosiHoldAt: case Cmd::PosiHoldAtSlow:
        return Cmd::PosiStop;
    case Cmd::ExtnStart: case Cmd::ExtnChange:
        return Cmd::ExtnStop;
    case Cmd::CylinderUp: case Cmd::CylinderDown: case Cmd::CylinderReturn:
        return Cmd::CylinderPause;
    default:
        return 0;
    }
}

std::string ToStd(const QByteArray& b)
{
    return std::string(b.constData(), size_t(b.size()));
}

// What stops the controller by `words`, written as the guard writes them: each frame
// with the echo that confirms it, or, to a USB controller, as the two reports in a
// row (sequence 1 and 2) it takes a command from, none of them read back.
std::vector<plat::GuardWrite> StopWrites(const QList<int>& words, bool usb, int reportLength)
{
    std::vector<plat::GuardWrite> writes;
    for (int word : words) {
        const QByteArray f = WriteFloatFrameBytes(Reg::Command, Single(word));
        if (!usb) {
            writes.push_back({ToStd(f), ToStd(WriteEchoBytes(f))});
            continue;
        }
        for (int seq : {1, 2})
            writes.push_back({ToStd(BuildHidReport(f, seq, reportLength)), {}});
    }
    return writes;
}

// Said in the log at every end whose stop the controller did not confirm, also where
// the stop could not even go out.
bool StopUnconfirmed(int ms, const QString& why)
{
    LinkLog(QStringLiteral("程序退出：控制器未在 %1 ms 内确认停止命令").arg(ms) + why);
    return false;
}

} // namespace

ControllerLink::ControllerLink(std::unique_ptr<HidBackend> hid, QObject* parent)
    : QObject(parent),
      hidBackend_(std::move(hid)),
      serial_(std::make_unique<SerialTransport>()),
      tcp_(std::make_unique<TcpTransport>()),
      scheduler_(LinkRuntime, CommandQueue),
      assembler_(LinkRuntime.ReplyBuf, LinkRuntime.ReplyLen)
{
    // A short tick (10 ms in fast set-ups) must not drift by the coarse timer's 5 %.
    tmCom1_.setTimerType(Qt::PreciseTimer);
    tmCom1_.setInterval(150);
    connect(&tmCom1_, &QTimer::timeout, this, &ControllerLink::Tm_com1Timer);
    connect(&tmSocket_, &QTimer::timeout, this, &ControllerLink::TM_socketTimer);
    tmAfter_.setInterval(7000);
    connect(&tmAfter_, &QTimer::timeout, this, &ControllerLink::TM_afterTimer);
    wireClock_.start();
    lineGap_.setSingleShot(true);
    lineGap_.setTimerType(Qt::PreciseTimer);
    // The ticks keep their pace: a frame sent early here and the next regular tick send
    // nothing more than one frame per answer.
    connect(&lineGap_, &QTimer::timeout, this, [this] {
        if (!tmCom1_.isActive() || !transport())
            return;
        scheduler_.Wake(*this);
        armLastGasp();
    });

    auto onData = [this](ControllerTransport* t) {
        if (t == transport())
            onReadyRead();
        else
            t->read(t->bytesAvailable()); // a wire that is not in use has nothing to say
    };
    connect(serial_.get(), &ControllerTransport::readyRead, this, [this, onData] { onData(serial_.get()); });
    connect(tcp_.get(), &ControllerTransport::readyRead, this, [this, onData] { onData(tcp_.get()); });
    connect(tcp_.get(), &ControllerTransport::wireLost, this, [this] { onWireLost(tcp_.get()); });
    connect(serial_.get(), &ControllerTransport::descriptorClosing, this, [this] { releaseGuard(); });
    // A connection closing while the link lives is being re-made (gone, or silent):
    // the guard lets go of it but keeps the address, to reach the controller anew
    // should the program end before its link is back. A close of the link itself
    // releases the guard before this.
    connect(tcp_.get(), &ControllerTransport::descriptorClosing, this, [this] { releaseGuard(true); });
}

ControllerLink::~ControllerLink()
{
    CloseAll();
    guard_.reset(); // goodbye: the program ends in order
    serial_->disconnect(this);
    tcp_->disconnect(this);
    if (hid_)
        hid_->disconnect(this);
}

HidTransport& ControllerLink::hid()
{
    // The HID stack is set up the first time the USB wire is wanted.
    if (!hid_) {
        if (!hidBackend_)
            hidBackend_ = CreateSystemHidBackend();
        hid_ = std::make_unique<HidTransport>(hidBackend_.get());
        connect(hid_.get(), &ControllerTransport::readyRead, this, [this] {
            if (transport() == hid_.get())
                onReadyRead();
            else
                hid_->read(hid_->bytesAvailable());
        });
        connect(hid_.get(), &ControllerTransport::lifeSign, this, &ControllerLink::onLifeSign);
        connect(hid_.get(), &ControllerTransport::descriptorClosing, this, [this] { releaseGuard(); });
        connect(hid_.get(), &HidTransport::deviceArrived, this, [this] {
            if (LinkStatus.LinkType == 3 && !tmCom1_.isActive())
                tmCom1_.start();
        });
        connect(hid_.get(), &HidTransport::deviceRemoved, this, [this] {
            if (LinkStatus.LinkType == 3) {
                setLabel(OfflineText);
                linkLost();
            }
        });
        connect(hid_.get(), &HidTransport::devicesChanged, this, [this] {
            if (hidChangeRouted_ && LinkStatus.LinkType == 3)
                HidCtlDeviceChange();
        });
    }
    return *hid_;
}

ControllerTransport* ControllerLink::transport() const
{
    switch (LinkStatus.LinkType) {
    case 1:
        return serial_.get();
    case 2:
        return tcp_.get();
    case 3:
        return hid_.get();
    default:
        return nullptr;
    }
}

void ControllerLink::setLabel(const QString& text)
{
    if (label_ == text)
        return;
    label_ = text;
    emit LinkLabelChanged(text, text == OnlineText);
}

// ---------------------------------------------------------------- opening and closing

bool ControllerLink::OpenLink()
{
    switch (LinkStatus.LinkType) {
    case 1:
        return OpenComPort(LinkStatus.ComIdx, LinkTickMs());
    case 2:
        InitialLanLink();
        return true;
    case 3:
        HidCtlDeviceChange();
        return OpenHidLink();
    default:
        return false;
    }
}

void ControllerLink::startScheduler(int interval)
{
    tmCom1_.setInterval(interval);
    if (!tmCom1_.isActive())
        tmCom1_.start();
}

bool ControllerLink::OpenComPort(const QString& portText, int interval, bool keepRate)
{
    const QString device = ComPortDevice(portText);
    if (device.isEmpty() || interval <= 0)
        return false;
    tmCom1_.stop();
    serial_->close();
    serial_->setDevice(device);
    tmCom1_.setInterval(interval);
    int baud = 9600;
    if (LinkStatus.BaudRate > 0) {
        // Once the main window is up a silent controller is looked for at the other rate.
        if (LinkStatus.IsChangeBaud && !keepRate)
            LinkStatus.BaudRate = AlternateBaudRate(LinkStatus.BaudRate);
        baud = LinkStatus.BaudRate;
    }
    serial_->setBaudRate(baud);
    const int ms = plat::StrToIntDef(LinkStatus.ms, 0);
    waitForPortClaim(device);
    const bool ok = serial_->open();
    if (ok && !plat::ClaimPort(serial_->nativeDescriptor()))
        LinkLog(QStringLiteral("串口 %1 未能独占").arg(device));
    if (ok) {
        LinkRuntime.NoReplyTicks = 0;
        assembler_.clear(); // bytes of the old connection belong to no reply of the new one
        forgetOutstanding();
        pollAtLinkUp();
    }
    startScheduler(ms > 0 ? ms : interval);
    return ok;
}

void ControllerLink::waitForPortClaim(const QString& device)
{
    // The guard of a program that ended in order may still be writing its stop on the
    // port (its controller deaf for a moment): it keeps the port until it is done or
    // gives up, and the link waits that long at most, events served. A port locked by
    // any other program is not waited for: it opens as a port that program holds
    // (shared, unless that program opened it for itself alone).
    const std::string dev = QFile::encodeName(device).toStdString();
    const std::string guardName =
        QFileInfo(QString::fromStdString(guard_ ? guard_->Program() : std::string("xovguard"))).fileName().toStdString();
    const plat::PortClaimant claimant = plat::WhoClaimsPort(dev, guardName);
    if (claimant == plat::PortClaimant::Nobody)
        return;
    if (claimant == plat::PortClaimant::Guard && reopening_) {
        // The program's own port, reopened after a time-out: what holds it is its own
        // guard's copy on its way out (let go, or ended for not answering on a busy
        // computer), no guard writing the stop of a program that ended. Waiting for it
        // would hold up the run's end and its stop for seconds.
        LinkLog(QStringLiteral("串口 %1 仍由本程序的链路守护程序占用，不等待其释放").arg(device));
        return;
    }
    if (claimant == plat::PortClaimant::Other) {
        LinkLog(QStringLiteral("串口 %1 已被其他程序锁定").arg(device));
        std::fprintf(stderr, "Kalmora: %s is locked by another program\n", dev.c_str());
        std::fflush(stderr);
        return;
    }
    LinkLog(QStringLiteral("串口 %1 正由链路守护程序发送停止命令，等待其完成").arg(device));
    std::fprintf(stderr, "Kalmora: %s is held by a link guard writing its stop: waiting for it\n", dev.c_str());
    std::fflush(stderr);
    QElapsedTimer waited;
    waited.start();
    while (plat::WhoClaimsPort(dev, guardName) == plat::PortClaimant::Guard
           && waited.elapsed() < plat::kGuardDeliverLimitMs + 2000)
        plat::PumpWait(50);
    LinkLog(QStringLiteral("串口 %1 等待 %2 ms 后打开").arg(device).arg(waited.elapsed()));
}

bool ControllerLink::CloseComPort()
{
    tmCom1_.stop();
    lineGap_.stop();
    serial_->close();
    return true;
}

void ControllerLink::InitialLanLink()
{
    tmCom1_.stop();
    tcp_->setEndpoint(LinkStatus.EQIP, quint16(plat::StrToIntDef(LinkStatus.EQPort, 0)));
    tcp_->open();
    assembler_.clear();
    forgetOutstanding();
    pollAtLinkUp();
    LinkRuntime.NoReplyTicks = 0;
    startScheduler(LinkTickMs());
}

void ControllerLink::CloseLan()
{
    if (transport() == tcp_.get())
        releaseGuard();
    tmSocket_.stop();
    tcp_->close();
}

void ControllerLink::HidCtlDeviceChange()
{
    HidTransport& h = hid();
    h.setIds(LinkStatus.Vid, LinkStatus.Pid);
    h.deviceChange();
    LinkRuntime.ReplyDone = true;
    LinkRuntime.NoReplyTicks = 0;
    if (h.isOpen() && hidLinkOpen_ && !tmCom1_.isActive())
        tmCom1_.start();
}

bool ControllerLink::OpenHidLink()
{
    if (!hid().isOpen())
        return false;
    tmCom1_.stop();
    CommandQueue.clear();
    LinkRuntime.LastFrame.clear();
    LinkRuntime.NoReplyTicks = 0;
    hidChangeRouted_ = true;
    LinkStatus.iRWFlag = 1;
    assembler_.clear();
    forgetOutstanding();
    ReadCtrlBiaoDing();
    pollAtLinkUp();
    hidLinkOpen_ = true;
    startScheduler(LinkTickMs());
    return true;
}

void ControllerLink::ReleaseHid()
{
    if (hid_)
        hid_->close();
    hidLinkOpen_ = false;
}

bool ControllerLink::SwitchToSerial()
{
    CloseLan();
    ReleaseHid();
    CloseComPort();
    // The operator has just chosen the rate: open at that rate, not at the other one.
    return OpenComPort(LinkStatus.ComIdx, LinkTickMs(), true);
}

void ControllerLink::SwitchToTcp()
{
    CloseComPort();
    ReleaseHid();
    InitialLanLink();
}

bool ControllerLink::SwitchToUsb()
{
    CloseComPort();
    CloseLan();
    HidCtlDeviceChange();
    return OpenHidLink();
}

void ControllerLink::CloseAll()
{
    releaseGuard();
    tmCom1_.stop();
    lineGap_.stop();
    tmSocket_.stop();
    tmAfter_.stop();
    serial_->close();
    tcp_->close();
    ReleaseHid();
}

bool ControllerLink::SendStopsAndWait(const QList<int>& stops, int ms)
{
    // From now on a silent controller is not recovered by reopening the wire: that
    // would take the wire from the guard, to which an unconfirmed stop is left.
    ending_ = true;
    QStringList kept;
    for (const QString& f : std::as_const(CommandQueue))
        if (WritesStop(f))
            kept << f;
    for (int code : stops)
        kept << BuildWriteFloatFrame(Reg::Command, Single(code));
    CommandQueue = kept;
    if (kept.isEmpty() || !transport())
        return StopUnconfirmed(ms, QStringLiteral("（没有连接）"));
    if (!IsOnline() && transport() == tcp_.get()) {
        // The connection has gone (or is being re-made): it is made again now rather
        // than at the reconnect timer, within the same wait, and the stops are the
        // first frames on it.
        LinkLog(QStringLiteral("程序退出：与控制器的连接中断，重新连接以发送停止命令"));
        tmSocket_.stop();
        UpDateLinkParam();
        InitialLanLink();
    } else if (!IsOnline() && transport()->kind() != ControllerTransport::Kind::Serial) {
        return StopUnconfirmed(ms, QStringLiteral("（USB设备未连接）")); // a USB controller that is away is not waited for
    }
    if (!tmCom1_.isActive())
        return StopUnconfirmed(ms, QStringLiteral("（链路未运行）"));
    const QString last = CompactFrameText(kept.last());
    // The frame has gone out once it has left the queue (a USB head leaves with its
    // reply); the echo that counts is one that comes after that.
    bool sent = false;
    bool echoed = false;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto stillQueued = [&last] {
        for (const QString& f : std::as_const(CommandQueue))
            if (CompactFrameText(f).compare(last, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    const QMetaObject::Connection c1 = connect(this, &ControllerLink::FrameSent, &loop, [&] {
        if (!stillQueued())
            sent = true;
    });
    const QMetaObject::Connection c2 = connect(this, &ControllerLink::WriteEchoed, &loop, [&](int startReg) {
        if (startReg == Reg::Command && (sent || !stillQueued())) {
            echoed = true;
            loop.quit();
        }
    });
    limit.start(ms);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    disconnect(c1);
    disconnect(c2);
    if (!echoed)
        StopUnconfirmed(ms, QString());
    return echoed;
}

bool ControllerLink::QueueReadBack()
{
    const QString last = CompactFrameText(BuildReadRegsFrame(Reg::ExtnInUse, 2));
    for (const QString& f : CommandQueue)
        if (CompactFrameText(f).compare(last, Qt::CaseInsensitive) == 0)
            return false;
    ReadCtrlBiaoDing();
    return true;
}

// ---------------------------------------------------------------- scheduler

void ControllerLink::Tm_com1Timer()
{
    if (transport())
        scheduler_.tick(*this);
    armLastGasp();
    writeCrcLog(false); // a controller whose replies stay garbled: at every other tick
}

void ControllerLink::wakeAt(qint64 us)
{
    if (!tmCom1_.isActive())
        return;
    lineGap_.start(int(std::max<qint64>(0, (us - nowUs() + 999) / 1000)));
}

void ControllerLink::armLastGasp()
{
    // Should the program end without its own shutdown, the stop of what runs now still
    // reaches the controller: written by the dying program itself while it still runs
    // code (serial and TCP), and by the link guard whatever ended the program. A
    // cylinder the program set moving gets its pause first.
    ControllerTransport* t = transport();
    const bool usb = t && t->kind() == ControllerTransport::Kind::UsbHid;
    const bool tcp = t == tcp_.get();
    // A TCP connection being re-made has no descriptor for the guard yet, but the
    // guard knows where the controller is reached anew.
    const int fd = usb ? hidGuardDescriptor() : tcp && !tcp_->isConnected() ? -1 : t ? t->nativeDescriptor() : -1;
    const std::string redial = tcp && !LinkStatus.EQIP.isEmpty() ? ToStd(tcp_->describe().toUtf8()) : std::string();
    const int code = GuardedStop();
    const bool jog = IsCylinderMotion(lastWord_);
    // A guard that has gone or does not answer is set aside here; while the wire is
    // open and no guard runs, one is started again (at most once a second).
    if (guard_) {
        guard_->Check();
        if (guard_->Holds())
            setUnguarded(QString());
    }
    const bool unheld = guard_ && (fd >= 0 || !redial.empty()) && code != 0 && !guard_->Armed();
    LinkRuntime.Unguarded = unguarded_;
    if (fd == gaspFd_ && redial == gaspRedial_ && code == gaspCode_ && jog == gaspJog_ && !unheld) {
        noteUnheld();
        return;
    }
    gaspFd_ = fd;
    gaspRedial_ = redial;
    gaspCode_ = code;
    gaspJog_ = jog;
    if ((fd < 0 && redial.empty()) || code == 0) {
        plat::DisarmLastGasp();
        if (guard_)
            guard_->Release();
        return;
    }
    const QByteArray frame = WriteFloatFrameBytes(Reg::Command, Single(code));
    if (!usb && fd >= 0)
        plat::ArmLastGasp(fd, frame.constData(), int(frame.size()));
    else
        plat::DisarmLastGasp();
    if (!guard_)
        return;
    const int length = usb && hid_->current() ? hid_->current()->outputReportLength() : 0;
    guard_->Arm(fd, usb ? plat::GuardWire::Reports : plat::GuardWire::Stream, StopWrites(stopWords(), usb, length),
                redial);
    noteUnheld();
}

void ControllerLink::noteUnheld()
{
    // A guard holds the link only once it has answered. One just started is given
    // the time it has for that; one that could not be started, that ended or fell
    // silent before it answered, leaves the machine unguarded until another one answers.
    if (!guard_ || guard_->Holds() || gaspCode_ == 0 || (gaspFd_ < 0 && gaspRedial_.empty()))
        return;
    if (!guard_->error().empty())
        setUnguarded(QString::fromStdString(guard_->error()));
}

void ControllerLink::setUnguarded(const QString& why)
{
    const bool was = !unguarded_.isEmpty();
    unguarded_ = why;
    LinkRuntime.Unguarded = why;
    if (why.isEmpty() || was)
        return;
    // Said once for as long as it lasts (the status row shows it meanwhile).
    LinkLog(UnguardedMessage(why));
    std::fprintf(stderr, "Kalmora: the link guard could not be started (%s): the machine is not stopped should the "
                         "program end without its shutdown\n",
                 qUtf8Printable(why));
    std::fflush(stderr);
    emit GuardMissing(why);
}

QString ControllerLink::UnguardedMessage(const QString& why)
{
    return QStringLiteral("链路守护程序未能启动（") + why + QStringLiteral("），程序意外结束时试验机不会自动停止");
}

void ControllerLink::releaseGuard(bool keepAddress)
{
    // Whoever holds the wire's descriptor lets go before it closes: the guard's copy
    // would keep a closed connection open for the controller, or a serial port busy.
    plat::DisarmLastGasp();
    gaspFd_ = -1;
    gaspRedial_.clear();
    gaspCode_ = 0;
    gaspJog_ = false;
    if (guard_ && !leavingToGuard_) {
        if (keepAddress)
            guard_->Loosen();
        else
            guard_->Release();
    }
    if (hidGuardFd_ >= 0)
        ::close(hidGuardFd_);
    hidGuardFd_ = -1;
    hidGuardPath_.clear();
}

int ControllerLink::hidGuardDescriptor()
{
    const HidDevice* dev = hid_ ? hid_->current() : nullptr;
    if (!guard_ || !dev || !dev->canReadWrite())
        return -1;
    // The guard writes its reports to the device node itself (hidraw), as the HID
    // stack does; a stack without a node (a device of the tests) has no guard.
    const QString path = dev->info().path;
    if (path == hidGuardPath_)
        return hidGuardFd_;
    if (hidGuardFd_ >= 0)
        ::close(hidGuardFd_);
    hidGuardPath_ = path;
    hidGuardFd_ = path.startsWith(QLatin1String("/dev/"))
        ? ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK)
        : -1;
    if (hidGuardFd_ < 0)
        LinkLog(QStringLiteral("链路守护程序无法打开USB设备：") + path);
    return hidGuardFd_;
}

void ControllerLink::SetGuardProgram(const QString& program)
{
    releaseGuard();
    guard_.reset();
    unguarded_.clear();
    LinkRuntime.Unguarded.clear();
    if (program.isEmpty())
        return;
    guard_ = std::make_unique<plat::LinkGuard>(QFile::encodeName(program).toStdString());
    guard_->SetReport(
        [](const std::string& line) { LinkLog(QStringLiteral("链路守护程序更换：") + QString::fromStdString(line)); });
}

bool ControllerLink::GuardHolds() const
{
    return guard_ && guard_->Holds();
}

qint64 ControllerLink::GuardPid() const
{
    return guard_ && guard_->Pid() > 0 ? qint64(guard_->Pid()) : 0;
}

void ControllerLink::LeaveStopToGuard()
{
    // Nothing more from the program: the guard's writes are the last on the wire.
    tmCom1_.stop();
    lineGap_.stop();
    tmSocket_.stop();
    tmAfter_.stop();
    if (!guard_ || goodReplies_ == 0) {
        // A controller that never answered was never set moving by this program.
        CloseAll();
        return;
    }
    armLastGasp(); // the stop of what the controller was last told
    plat::DisarmLastGasp();
    // A guard just started is waited for as long as it is given to answer: on a busy
    // computer it may not have run yet.
    if (!guard_->Holds() && !guard_->AwaitHold(plat::LinkGuard::kFirstAnswerMs) && !guard_->Kept()) {
        LinkLog(QStringLiteral("程序退出：停止命令未获确认，链路守护程序未持有连接"));
        CloseAll();
        return;
    }
    LinkLog(QStringLiteral("程序退出：停止命令交由链路守护程序发送"));
    // The wire closes with the guard's copy left open: the guard writes on it. A
    // serial port's close puts back the line settings it found when it opened, and
    // the guard's copy shares them: the settings of the link are put back for it.
    const int fd = transport() == serial_.get() ? serial_->nativeDescriptor() : -1;
    termios line{};
    const int keep = fd >= 0 && tcgetattr(fd, &line) == 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    leavingToGuard_ = true;
    CloseAll();
    leavingToGuard_ = false;
    if (keep >= 0) {
        tcsetattr(keep, TCSANOW, &line);
        ::close(keep);
    }
    guard_->Deliver();
}

bool ControllerLink::StopInPlace(int ms)
{
    // From now on nothing else goes out, and nothing re-makes the wire.
    ending_ = true;
    tmCom1_.stop();
    lineGap_.stop();
    tmSocket_.stop();
    tmAfter_.stop();
    ControllerTransport* t = transport();
    if (!t || goodReplies_ == 0)
        return true; // a controller that never answered was never set moving by this program
    if (t->kind() == ControllerTransport::Kind::UsbHid)
        return StopUnconfirmed(ms, QStringLiteral("（显示已断开，USB设备的回答无法等待）"));
    const int fd = t == tcp_.get() && !tcp_->isConnected() ? -1 : t->nativeDescriptor();
    if (fd < 0)
        return StopUnconfirmed(ms, QStringLiteral("（没有连接）"));
    // The guard's own delivery, on the program's wire: what the controller still had
    // to say is read past, and each write is tried again until its echo comes.
    if (plat::DeliverGuardWrites(fd, plat::GuardWire::Stream, StopWrites(stopWords(), false, 0),
                                 plat::GuardClockMs() + ms))
        return true;
    return StopUnconfirmed(ms, QString());
}

void ControllerLink::EndInPlace(bool stopConfirmed)
{
    if (!stopConfirmed) {
        LeaveStopToGuard();
        return;
    }
    CloseAll();
    if (guard_)
        guard_->Goodbye();
}

QList<int> ControllerLink::stopWords() const
{
    QList<int> words;
    if (IsCylinderMotion(lastWord_))
        words << Cmd::CylinderPause;
    words << GuardedStop();
    return words;
}

void ControllerLink::pollAtLinkUp()
{
    drivingCheckPending_ = true;
    scheduler_.PollFirst();
    // Nothing the program wrote before is known to have reached this connection.
    echoedWord_ = 0;
    foreignStops_ = 0;
    scheduler_.HoldCommands(false);
}

void ControllerLink::stopIfFoundDriving()
{
    scheduler_.StatusRead();
    if (!drivingCheckPending_)
        return;
    drivingCheckPending_ = false;
    const int word = int(std::lround(double(RegValue(Reg::Command))));
    const int stop = StopForMotion(word);
    // In manual mode the operator drives at the controller; a program of ours that
    // drives knows what it runs.
    if (stop == 0 || LinkRuntime.ManualMode != 0 || (programDrives_ && programDrives_()))
        return;
    LinkLog(QStringLiteral("控制器仍在执行命令 %1，先发送停止命令 %2").arg(word).arg(stop));
    const int at = LinkRuntime.HidQueueHeadOut && !CommandQueue.isEmpty() ? 1 : 0;
    CommandQueue.insert(at, BuildWriteFloatFrame(quint16(Reg::Command), Single(stop)));
}


void ControllerLink::forgetOutstanding()
{
    LinkRuntime.AwaitedReplies = 0;
    LinkRuntime.TicksSinceSend = FLinkRuntime::NothingOnTheWay;
    scheduler_.Forget();
    lineGap_.stop();
}

ControllerTransport::Policy ControllerLink::policy() const
{
    const ControllerTransport* t = transport();
    return t ? t->policy() : ControllerTransport::Policy{};
}

bool ControllerLink::ready() const
{
    const ControllerTransport* t = transport();
    // USB is served only while a device is bound; the other wires always, so a port
    // that failed to open is retried by the time-out.
    return t && (t->kind() != ControllerTransport::Kind::UsbHid || t->isOpen());
}

void ControllerLink::sendFrame(const QString& text)
{
    ControllerTransport* t = transport();
    if (!t)
        return;
    FLinkRuntime& rt = LinkRuntime;
    if (t->kind() == ControllerTransport::Kind::UsbHid) {
        rt.LastFrame = text;
        const std::optional<QByteArray> frame = FrameTextToBytes(text, true);
        if (!frame || !t->send(*frame))
            return;
        noteWord(text);
        rt.ExpectStartReg = quint16(std::max(0, FrameStartRegister(text)));
        expectReadRegs_ = frame->size() >= 6 && quint8(frame->at(1)) == FuncReadRegs
            ? (quint8(frame->at(4)) << 8 | quint8(frame->at(5))) : -1;
        rt.LastSendTick = plat::TickMs();
        emit FrameSent(FrameBytesToText(*frame, true).trimmed());
        return;
    }
    rt.ReplyDone = false;
    const std::optional<QByteArray> frame = FrameTextToBytes(text);
    if (!frame || frame->size() < 2 || frame->size() > SendBufferSize)
        return;
    t->send(*frame);
    noteWord(text);
    rt.ExpectAddr = quint8(frame->at(0));
    rt.ExpectFunc = quint8(frame->at(1));
    const QString spaced = FrameBytesToText(*frame, true);
    LinkLog(QStringLiteral(">>>>>发送：") + spaced + QStringLiteral("__") + SecondsSince(rt.LastSendTick));
    rt.LastFrame = spaced.trimmed();
    rt.ExpectStartReg = quint16(std::max(0, FrameStartRegister(text)));
    expectReadRegs_ = frame->size() >= 6 && rt.ExpectFunc == FuncReadRegs
        ? (quint8(frame->at(4)) << 8 | quint8(frame->at(5))) : -1;
    rt.LastSendTick = plat::TickMs();
    emit FrameSent(rt.LastFrame);
}

void ControllerLink::noteWord(const QString& frame)
{
    const std::optional<Single> word = FloatWrittenTo(frame, Reg::Command);
    if (!word)
        return;
    sentWord_ = int(*word);
    lastWord_ = int(*word);
    if (StopForMotion(lastWord_) != 0 && !IsCylinderMotion(lastWord_))
        lastMotion_ = lastWord_;
}

void ControllerLink::watchForeignStop()
{
    // The status block carries the controller's last command. While the program's own
    // last word as the controller echoed it is a motion, a stop word there came from
    // elsewhere: the machine stands under the program's specimen by a stop it did not
    // send. The program's later words cannot hide it: one that moves the machine goes
    // out only right after a status reply (LinkScheduler), and from the first reply
    // that shows such a stop the program sends nothing but its status read and a
    // stop until the next reply has confirmed it, so no word of the program sets the
    // machine moving again meanwhile. Two replies in a row must show it, so that no
    // reply read before the program's word arrived passes for it; a protection code
    // is the protection's own stop, handled as such.
    const int word = int(std::lround(double(RegValue(Reg::Command))));
    const bool foreign = StopForMotion(echoedWord_) != 0 && !IsCylinderMotion(echoedWord_) && IsStopCommand(word)
                         && std::lround(double(RegValue(Reg::Protection))) == 0 && programDrives_
                         && programDrives_();
    foreignStops_ = foreign ? foreignStops_ + 1 : 0;
    scheduler_.HoldCommands(foreignStops_ == 1);
    if (foreignStops_ != 2)
        return;
    LinkLog(QStringLiteral("控制器收到了不是本程序发送的停止命令 %1，试验机已停止").arg(word));
    std::fprintf(stderr, "Kalmora: the controller took a stop (%d) this program did not send: the machine stands\n",
                 word);
    std::fflush(stderr);
    emit StoppedByOther(word);
}

int ControllerLink::GuardedStop() const
{
    // The stop of the motion the controller was last told, whatever step the run is
    // in: a process mode holds the load under force control while step 1 is set to
    // displacement, and a motion may be started at rest. Before any motion, the stop
    // of the running step (at rest, the load stop). A cylinder gets its pause besides.
    const int stop = StopForMotion(lastMotion_);
    return stop != 0 ? stop : StopCommandCode();
}

void ControllerLink::timedOut()
{
    setLabel(OfflineText);
    FLinkRuntime& rt = LinkRuntime;
    if (ending_) {
        rt.NoReplyTicks = 0;
        return;
    }
    switch (transport()->kind()) {
    case ControllerTransport::Kind::Serial:
        reopening_ = true;
        OpenComPort(LinkStatus.ComIdx, LinkTickMs());
        reopening_ = false;
        if (rt.CalibWait != 2)
            QueueReadBack();
        rt.NoReplyTicks = 0;
        break;
    case ControllerTransport::Kind::Tcp:
        tmSocket_.start(timings_.reconnectMs);
        rt.NoReplyTicks = 0;
        break;
    case ControllerTransport::Kind::UsbHid:
        HidCtlDeviceChange();
        rt.ReplyDone = true;
        rt.NoReplyTicks = 0;
        break;
    }
    linkLost();
}

void ControllerLink::linkLost()
{
    // The run learns it while RunState still tells which step was running: its stop
    // goes first on the wire that comes back. It ends the run itself.
    if (linkLost_)
        linkLost_();
    else
        RunState = 0;
}

void ControllerLink::onWireLost(ControllerTransport* wire)
{
    if (wire != transport() || wire->kind() != ControllerTransport::Kind::Tcp)
        return;
    // The socket knows the connection is gone: offline now, and the reconnect that
    // the silence would have started after 51 ticks. The guard's copy goes first, or
    // the connection would stay half open; the guard keeps the address.
    releaseGuard(true);
    setLabel(OfflineText);
    LinkRuntime.NoReplyTicks = 0;
    if (!tmSocket_.isActive())
        tmSocket_.start(timings_.reconnectMs);
    linkLost();
}

void ControllerLink::TM_socketTimer()
{
    tmSocket_.stop();
    UpDateLinkParam();
    InitialLanLink();
    LinkRuntime.NoReplyTicks = 0;
}

void ControllerLink::TM_afterTimer()
{
    // Offline the checks wait; the timer looks again at its next tick. A reconnect
    // during the checks' own wait or messages starts them again only after these.
    if (label_ == OfflineText || postConnectRunning_)
        return;
    postConnectRunning_ = true;
    struct Done {
        bool& running;
        ~Done() { running = false; }
    } done{postConnectRunning_};
    PostConnectDone = true;
    tmAfter_.stop();
    LinkLog(QStringLiteral(".............TM_after.true"));
    plat::PumpWait(timings_.postConnectSettleMs);
    if (postConnectCheck_)
        postConnectCheck_();
    emit PostConnectStarted();
    LinkRuntime.CalibWait = 0;
    StartupPending = false;
}

// ---------------------------------------------------------------- receive path

void ControllerLink::onReadyRead()
{
    ControllerTransport* t = transport();
    while (t && t->bytesAvailable() > 0) {
        // Never more than the reply buffer can hold; the rest waits in the wire.
        const QByteArray chunk = t->read(assembler_.freeSpace());
        if (chunk.isEmpty())
            break;
        ReceiveChunk(chunk);
    }
}

void ControllerLink::ReceiveChunk(const QByteArray& chunk)
{
    ControllerTransport* t = transport();
    if (!t || chunk.isEmpty())
        return;
    FLinkRuntime& rt = LinkRuntime;
    scheduler_.Heard(*this, int(chunk.size()));
    if (t->kind() == ControllerTransport::Kind::Tcp && tmSocket_.isActive())
        tmSocket_.stop(); // the controller speaks again: no reconnect
    if (t->kind() != ControllerTransport::Kind::UsbHid)
        LinkLog(QStringLiteral("------接收--------> :") + FrameBytesToText(chunk) + QStringLiteral("__")
                + SecondsSince(rt.LastSendTick));
    // The controller answers after an offline period: read its points back again.
    if (label_ == OfflineText && rt.CalibWait != 2 && QueueReadBack())
        ReadLocBiaoDing(LinkSettingsFile());
    // A chunk is never taken past the free room of the reply buffer: what does not
    // fit waits until parsing has made room (parsing always does: no reply it waits
    // for is longer than the buffer).
    for (int at = 0; at < chunk.size();) {
        const int taken = assembler_.append(chunk.mid(at, assembler_.freeSpace()));
        at += taken;
        parseBuffered(chunk);
        if (taken == 0 && assembler_.freeSpace() == 0)
            assembler_.clear(); // cannot happen with the parse rules; never spin
    }
    scheduler_.Parsed(*this);
    if (rt.ReplyDone)
        writeCrcLog(true);
}

void ControllerLink::parseBuffered(const QByteArray& chunk)
{
    ControllerTransport* t = transport();
    const bool usb = t->kind() == ControllerTransport::Kind::UsbHid;
    const FLinkRuntime& rt = LinkRuntime;
    ReplyExpectation e;
    e.matchSentHeader = t->policy().matchSentHeader;
    e.addr = rt.ExpectAddr;
    e.func = rt.ExpectFunc;
    e.startReg = rt.ExpectStartReg;
    e.readRegs = expectReadRegs_;
    e.imageSingles = RegImageCount;
    assembler_.parse(e, [&](const ReplyAssembler::Event& ev) {
        switch (ev.outcome) {
        case ReplyAssembler::Outcome::ReadReply:
            onReadReply(ev.frame, ev.remaining);
            break;
        case ReplyAssembler::Outcome::WriteEcho:
            if (usb)
                removeUsbHeadIfDone();
            onGoodReply(true);
            if (ev.frame.size() >= 4 && ((quint8(ev.frame[2]) << 8) | quint8(ev.frame[3])) == Reg::Command)
                echoedWord_ = sentWord_;
            if (ev.frame.size() >= 4)
                emit WriteEchoed((quint8(ev.frame[2]) << 8) | quint8(ev.frame[3]));
            break;
        case ReplyAssembler::Outcome::Refused:
            if (usb)
                LinkLog(QStringLiteral("has_r_count:%1").arg(ev.remaining));
            onRefused(chunk, ev.owed, ev.otherSize);
            break;
        case ReplyAssembler::Outcome::BadEcho:
            if (!usb)
                scheduler_.AnswerRefused(*this);
            break;
        case ReplyAssembler::Outcome::Skipped:
            if (usb)
                LinkLog(QStringLiteral("has_r_count:%1").arg(ev.remaining));
            break;
        }
    });
}

void ControllerLink::onReadReply(const QByteArray& reply, int remaining)
{
    FLinkRuntime& rt = LinkRuntime;
    const int startReg = rt.ExpectStartReg;
    const ReplyStoreResult stored = ApplyReadReply(startReg, reply);
    if (!stored.accepted) {
        onRefused(reply);
        return;
    }
    setLabel(OnlineText);
    const bool usb = transport()->kind() == ControllerTransport::Kind::UsbHid;
    // The reply to the last read of the read-back: the post-connect checks follow.
    // (Over USB each report is answered in its own sequence.)
    if (rt.CalibWait == 2 && startReg == Reg::ExtnInUse && usb) {
        tmAfter_.start(timings_.postConnectMs);
        rt.CalibWait = 0;
        LinkLog(QStringLiteral(".............tm_after.Open"));
    }
    NewDataFlag = true;
    if (startReg == Reg::StatusFirst) {
        stopIfFoundDriving();
        watchForeignStop();
    }
    if (remaining == 0 && usb)
        removeUsbHeadIfDone();
    if (rt.CalibWait == 2 && !usb)
        checkReadBack(startReg, reply);
    onGoodReply();
    emit ReadReplyApplied(startReg, (reply.size() - 5) / 4);
}

void ControllerLink::checkReadBack(int startReg, const QByteArray& reply)
{
    FLinkRuntime& rt = LinkRuntime;
    switch (readBack_.Answered(startReg, reply)) {
    case ReadBackCheck::Verdict::NotOurs:
        return;
    case ReadBackCheck::Verdict::ReadAgain: {
        // At once, before the rest of the read-back; a stop heading the queue first.
        int at = 0;
        while (at < CommandQueue.size() && WritesStop(CommandQueue[at]))
            ++at;
        CommandQueue.insert(at, BuildReadRegsFrame(quint16(startReg), quint16((reply.size() - 5) / 2)));
        return;
    }
    case ReadBackCheck::Verdict::Confirmed:
        if (startReg != Reg::ExtnInUse)
            return;
        readBack_.Forget();
        rt.ReadBackUnconfirmed = false;
        tmAfter_.start(timings_.postConnectMs);
        rt.CalibWait = 0;
        LinkLog(QStringLiteral(".............tm_after.Open"));
        return;
    case ReadBackCheck::Verdict::Unconfirmed: {
        readBack_.Forget();
        rt.ReadBackUnconfirmed = true;
        rt.CalibWait = 0;
        // The rest of this read-back confirms nothing any more.
        const QStringList frames = CalibReadBackFrames();
        CommandQueue.removeIf([&frames](const QString& f) { return frames.contains(f); });
        LinkLog(QStringLiteral("读回寄存器 %1 起的数据连续 %2 次不一致：").arg(startReg).arg(ReadBackCheck::MaxReads)
                + ReadBackCheck::UnconfirmedText());
        emit ReadBackUnconfirmed(startReg);
        return;
    }
    }
}

void ControllerLink::onGoodReply(bool echo)
{
    setLabel(OnlineText);
    scheduler_.AnswerArrived(*this, echo);
    Hid99Count = 0;
    ++goodReplies_;
    // A good reply at a rate other than the one in setup.ini: that rate is the
    // controller's, keep it.
    if (transport()->kind() == ControllerTransport::Kind::Serial && WriteBackBaudRate())
        emit BaudRateWrittenBack(LinkStatus.BaudRate);
}

void ControllerLink::onRefused(const QByteArray& chunk, int owed, bool otherSize)
{
    // (Over USB the reports carry their own sequence, and a refused one is repeated
    // with its command as the device expects.)
    if (transport()->kind() != ControllerTransport::Kind::UsbHid)
        scheduler_.AnswerRefused(*this, owed, otherSize);
    const QString hex = FrameBytesToText(chunk);
    LinkLog(QStringLiteral("---CRC Error > ") + hex);
    // The day's entry of the log keeps the last refused reply. Its file is replaced and
    // synced to the disk, which a busy disk makes take hundreds of milliseconds: written
    // while the frame is asked for again, it would hold up the repeats of a burst and
    // leave the hole they are meant to avoid. So it is written once the burst is over.
    crcPending_ = hex;
    crcTicks_ = 0;
}

void ControllerLink::writeCrcLog(bool burstOver)
{
    if (crcPending_.isEmpty() || (!burstOver && ++crcTicks_ < 2))
        return;
    LogCrcError(crcPending_);
    crcPending_.clear();
}

void ControllerLink::removeUsbHeadIfDone()
{
    FLinkRuntime& rt = LinkRuntime;
    // The head leaves the queue only after the report carrying it went out with
    // sequence byte 2: the controller relies on getting a command twice, so a head
    // first sent with 1 is sent once more before it goes.
    if (rt.HidQueueHeadOut && LinkStatus.iRWFlag == 1) {
        if (!CommandQueue.isEmpty())
            CommandQueue.removeFirst();
        rt.HidQueueHeadOut = false;
    }
}

void ControllerLink::onLifeSign(int code, int detail)
{
    if (LinkStatus.LinkType != 3)
        return;
    LinkRuntime.NoReplyTicks = 0;
    if (code == 0x02 && detail == 0x99) {
        // The controller's own report that it lost its side of the link.
        if (++Hid99Count > 50 && IsOnline())
            setLabel(OfflineText);
    }
}
