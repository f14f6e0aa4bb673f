// The controller link of the data module: it owns the three wires, the scheduler
// timer Tm_com1, the reconnect timer of the network link TM_socket and the
// post-connect timer TM_after, and runs the receive path that keeps RegImage
// current. Its state is LinkRuntime (linkruntime.h) and the link label, whose two
// texts the main window shows in Lb_com and other parts test.
//
// Which wire is served follows LinkStatus.LinkType; the open routines below set it
// up from LinkStatus ([LinkSet] of setup.ini, link_settings.h).
#pragma once

#include <functional>
#include <memory>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include "main/link/link_scheduler.h"
#include "main/link/readback_check.h"
#include "main/link/reply_assembler.h"
#include "main/link/transport_hid.h"
#include "main/link/transport_serial.h"
#include "main/link/transport_tcp.h"
#include "main/core/hook.h"

namespace plat { class LinkGuard; }

class ControllerLink : public QObject, private LinkScheduler::Wire {
    Q_OBJECT
public:
    static const QString OnlineText;   // "联机状态" (green)
    static const QString OfflineText;  // "脱机状态" (red)

    // Waits of the link's own timers. Tests shorten them; the program keeps these.
    struct Timings {
        int reconnectMs = 1000;   // TM_socket: a silent network link is rebuilt after this
        int postConnectMs = 1000; // TM_after: the checks start this long after the 686 reply
        // The checks let the replies still on their way land before they compare
        // (the wait processes messages).
        int postConnectSettleMs = 1100;
    };

    // `hid` is the HID stack for the USB wire (the system's when null).
    explicit ControllerLink(std::unique_ptr<HidBackend> hid = nullptr, QObject* parent = nullptr);
    ~ControllerLink() override;

    void setTimings(const Timings& t) { timings_ = t; }

    // The link label: empty until the first reply or time-out.
    const QString& LinkLabel() const { return label_; }
    bool IsOnline() const { return label_ == OnlineText; }

    // Start-up: opens the wire of LinkStatus.LinkType (serial: OpenComPort; TCP:
    // InitialLanLink; USB: HidCtlDeviceChange and OpenHidLink). False when the serial
    // port or the USB device could not be opened, or LinkType is 0.
    bool OpenLink();

    // Serial. `portText` is "串口 N" or a device path. Refuses (false, nothing changed)
    // when it names no port or `interval` is not above 0. Once LinkStatus.IsChangeBaud
    // is set every reopen switches between 9600 and 19200, unless `keepRate` (the
    // operator has just chosen the rate). [LinkSet] ms, when a positive number, is the tick.
    bool OpenComPort(const QString& portText, int interval, bool keepRate = false);
    bool CloseComPort();

    // Network: stops the scheduler, rebuilds the connection to EQIP:EQPort and starts
    // the scheduler again.
    void InitialLanLink();
    void CloseLan();

    // USB: binds the configured device after a new enumeration (HidCtlDeviceChange)
    // and starts the link on it (OpenHidLink: the queue is emptied and the read-back
    // queued). OpenHidLink does nothing without a bound device.
    void HidCtlDeviceChange();
    bool OpenHidLink();
    void ReleaseHid();

    // The settings dialog's switch of the live link (LinkStatus already holds the
    // new settings). The serial switch reports whether the port opened.
    bool SwitchToSerial();
    void SwitchToTcp();
    bool SwitchToUsb();

    // Shutdown: timers stop, the port or socket closes, the device is released.
    void CloseAll();
    // Before the link closes at the program's end: of the queued frames only the
    // stops still go out, first (a queued motion must not follow them, and reads are
    // of no use any more), then the command words `stops` for register 28. The link
    // waits up to `ms` for the controller to echo the last of them, serving every
    // event but the operator's input. A TCP connection that is down is made again at
    // once, within the same wait, the stops its first frames. False when the echo did
    // not come in time, or a USB controller is away.
    bool SendStopsAndWait(const QList<int>& stops, int ms);
    // The program ends without the controller's confirmation of its stop (deaf for a
    // moment, or slow): the link sends nothing more and closes, and its guard writes
    // the stop it holds on its own copy of the wire, trying until the controller
    // confirms it. Without a controller that ever answered, only the close.
    void LeaveStopToGuard();
    // The program's end where no event loop runs any more: its display has gone, and
    // the display plugin ends the process as soon as it gets control back, past the
    // program's own shutdown. The stop the guard holds is written on the wire and its
    // echo awaited in place, for up to `ms`, as SendStopsAndWait would; true when the
    // controller confirmed it, or no controller was ever told anything by this link.
    // Then EndInPlace tells the guard what any orderly end tells it: goodbye after a
    // confirmed stop (it writes nothing), else the stop is left to it.
    bool StopInPlace(int ms);
    void EndInPlace(bool stopConfirmed);

    // Queues the read-back of the controller's calibration and settings unless one is
    // still waiting in CommandQueue. True when it queued.
    static bool QueueReadBack();

    // The receive handler of every wire: bytes of Modbus replies as they came
    // (serial and TCP: a chunk read from the wire; USB: the Modbus part of a report).
    // They are taken into the reply buffer no faster than it has room, and parsed.
    void ReceiveChunk(const QByteArray& chunk);

    // Timer handlers (public so tests can drive a tick without waiting for it).
    void Tm_com1Timer();
    void TM_socketTimer();
    void TM_afterTimer();

    QTimer& Tm_com1() { return tmCom1_; }
    QTimer& TM_socket() { return tmSocket_; }
    QTimer& TM_after() { return tmAfter_; }

    // The wire of LinkStatus.LinkType, or null for 0.
    ControllerTransport* transport() const;
    SerialTransport& serial() { return *serial_; }
    TcpTransport& tcp() { return *tcp_; }
    // The USB wire; the HID stack is set up the first time it is asked for.
    HidTransport& hid();

    // The post-connect checks of the data module (calibration and parameter
    // comparison, break-detection loads, enabling the test controls). Run once by
    // TM_after after the read-back, with the link online, after the settle wait;
    // PostConnectStarted follows them.
    void SetPostConnectCheck(std::function<void()> check) { postConnectCheck_ = std::move(check); }
    // The link is found lost: the network connection closed, a USB device with the
    // configured ids pulled out, or more than 50 ticks without a good reply on any
    // wire (a slower answer is no loss). Said each time it is found, also while the
    // link is still down: the run ends the specimen it was running (and keeps the
    // start locked until the controller answers again); RunState is 0 afterwards.
    void SetLinkLostHandler(std::function<void()> handler) { linkLost_ = std::move(handler); }

    // Read replies applied and write echoes accepted since the link was made.
    quint64 goodReplies() const { return goodReplies_; }

    // The link guard (xovguard at `program`): while the wire is open it holds a copy
    // of its descriptor and the stop of what runs now, and writes that stop should the
    // program end without its own shutdown (killed, ended inside a library, its
    // display gone). Started with the first open wire; empty: no guard.
    void SetGuardProgram(const QString& program);
    // The guard holds a descriptor of the wire now; its process id (0: none).
    bool GuardHolds() const;
    qint64 GuardPid() const;
    // The stop the guard (and the dying program's last gasp) writes: that of the
    // controlled motion last handed to the wire, before any that of the running step.
    // (A cylinder set moving last gets its pause first.)
    int GuardedStop() const;
    // What the operator and the remote-control record are told while no guard holds
    // the wire, with the reason `why`.
    static QString UnguardedMessage(const QString& why);
    // Whether the program itself drives the machine now (a specimen, a hold, a
    // cylinder button it pressed). A controller found driving when the link comes up
    // while this is false is left from before (a program that was killed): it gets
    // a stop before any other command.
    void SetProgramDrivesCheck(std::function<bool()> check) { programDrives_ = std::move(check); }

signals:
    // A frame was handed to the wire (hex text as sent).
    void FrameSent(const QString& text);
    void LinkLabelChanged(const QString& text, bool online);
    // No guard holds the open wire (`why`: it could not be started, or it ended or fell
    // silent before it answered): said once when it begins; LinkRuntime.Unguarded
    // holds it for as long as it lasts.
    void GuardMissing(const QString& why);
    // A good read reply was stored from register `startReg` on (`singles` values).
    void ReadReplyApplied(int startReg, int singles);
    // The read-back after a connect could not be confirmed (ReadBackCheck): no two
    // answers in a row to the read from `startReg` agreed. No post-connect checks
    // follow, and LinkRuntime.ReadBackUnconfirmed holds until a read-back is.
    void ReadBackUnconfirmed(int startReg);
    // TM_after has started the post-connect checks.
    void PostConnectStarted();
    // The controller echoed a write that began at register `startReg`: the value
    // has arrived (the saves of calibration points and parameters wait for these).
    void WriteEchoed(int startReg);
    // The serial rate in use was written to [LinkSet] BaudRate.
    void BaudRateWrittenBack(int baud);
    // While the program drives the machine, the controller's last command became the
    // stop `word`, which the program did not send (the guard of a program that ended
    // before, another program on the same controller, the controller's own panel): the
    // machine stands. Said on the second status reply in a row that shows it (the
    // program's commands, a stop aside, wait meanwhile), once for each such stop.
    void StoppedByOther(int word);

private:
    // LinkScheduler::Wire
    ControllerTransport::Policy policy() const override;
    bool ready() const override;
    void sendFrame(const QString& text) override;
    void timedOut() override;
    int tickMs() const override { return tmCom1_.interval(); }
    qint64 nowUs() const override { return wireClock_.nsecsElapsed() / 1000; }
    void wakeAt(qint64 us) override;

    void setLabel(const QString& text);
    void onReadyRead();
    void parseBuffered(const QByteArray& chunk);
    void onLifeSign(int code, int detail);
    void onWireLost(ControllerTransport* wire);
    void linkLost();
    void onReadReply(const QByteArray& reply, int remaining);
    // A read of the post-connect read-back answered (serial and TCP): read again
    // until two answers agree; the last read confirmed starts the post-connect checks.
    void checkReadBack(int startReg, const QByteArray& reply);
    // `echo`: a write's echo (else a read reply).
    void onGoodReply(bool echo = false);
    // `owed`, `otherSize`: as ReplyAssembler::Event has them.
    void onRefused(const QByteArray& chunk, int owed = 0, bool otherSize = false);
    void removeUsbHeadIfDone();
    // Writes the communication log's entry of the last refused reply: at once when
    // `burstOver` (a good reply came), else at the second tick it waited.
    void writeCrcLog(bool burstOver);
    void startScheduler(int interval);
    void armLastGasp();
    // The command words that stop the controller now: the pause of a cylinder set
    // moving last, then the stop of the motion last handed to the wire.
    QList<int> stopWords() const;
    void setUnguarded(const QString& why);
    // `keepAddress`: a TCP connection is being re-made, the guard keeps the address.
    void releaseGuard(bool keepAddress = false);
    void noteUnheld();
    // Waits while the port at `device` is claimed by a guard still writing its stop.
    void waitForPortClaim(const QString& device);
    // Notes the command word a frame handed to the wire writes (if any).
    void noteWord(const QString& frame);
    // The USB wire's device node opened for the guard; -1 when it cannot be.
    int hidGuardDescriptor();
    // A new connection: the status is read first, to find a controller still driving.
    void pollAtLinkUp();
    void stopIfFoundDriving();
    // A status reply: the controller's last command against the program's own.
    void watchForeignStop();
    void forgetOutstanding();

    std::unique_ptr<HidBackend> hidBackend_;
    std::unique_ptr<SerialTransport> serial_;
    std::unique_ptr<TcpTransport> tcp_;
    std::unique_ptr<HidTransport> hid_;
    QTimer tmCom1_;
    QTimer tmSocket_;
    QTimer tmAfter_;
    // Wakes the scheduler when it asks (LinkScheduler::Wire::wakeAt): a frame due
    // before the next tick, or a tick held for the line's silence.
    QTimer lineGap_;
    QElapsedTimer wireClock_;
    QString crcPending_; // the last refused reply, its log entry not written yet
    int crcTicks_ = 0;
    Timings timings_;
    LinkScheduler scheduler_;
    ReplyAssembler assembler_;
    ReadBackCheck readBack_;
    QString label_;
    int expectReadRegs_ = -1;
    bool hidLinkOpen_ = false;
    bool hidChangeRouted_ = false;
    bool postConnectRunning_ = false;
    quint64 goodReplies_ = 0;
    int gaspFd_ = -1;
    std::string gaspRedial_;
    int gaspCode_ = 0;
    bool gaspJog_ = false;
    // The last command word (register 28) handed to the wire, and the last of them
    // that set the machine moving under control (a cylinder button's word aside).
    int lastWord_ = 0;
    int lastMotion_ = 0;
    // The command word last handed to the wire, the last the controller echoed, and the
    // status replies in a row since that showed a stop the program did not send.
    int sentWord_ = 0;
    int echoedWord_ = 0;
    int foreignStops_ = 0;
    std::unique_ptr<plat::LinkGuard> guard_;
    QString unguarded_;
    bool leavingToGuard_ = false; // the wire closes with the guard's copy kept
    bool ending_ = false;         // the program's end has sent its stops
    int hidGuardFd_ = -1;
    QString hidGuardPath_;
    bool drivingCheckPending_ = false;
    bool reopening_ = false; // the serial port is reopened after a time-out
    Hook<bool()> programDrives_{"ControllerLink.ProgramDrivesCheck"};
    Hook<void()> postConnectCheck_{"ControllerLink.PostConnectCheck"};
    Hook<void()> linkLost_{"ControllerLink.LinkLostHandler"};
};
