// The one seam between the controller link and a wire. The link scheduler and the
// reply assembler take bytes from this interface and hand frames to it; serial, TCP
// and USB HID are three small classes behind it. All of them deliver on the thread
// that runs the scheduler (the user-interface thread).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class ControllerTransport : public QObject {
    Q_OBJECT
public:
    // The values of [LinkSet] LinkType.
    enum class Kind { Serial = 1, Tcp = 2, UsbHid = 3 };

    // How the scheduler and the reply parser serve this wire. The USB interface
    // differs: its reports hold at most 64 bytes (a shorter status poll), a frame
    // is repeated less often, and the queue head stays queued until its reply.
    struct Policy {
        int repeatEveryTicks = 6;
        QString statusPoll = QStringLiteral("01 03 00 0A 00 1E E5 C0");
        // false: the head of CommandQueue is removed when it is sent.
        bool headLeavesOnReply = false;
        // A frame that got no answer is repeated; with nothing sent yet the status
        // poll goes out instead (serial, TCP) or nothing (USB).
        bool pollWhenNothingSent = true;
        // true: a reply must begin with the address and function of the frame sent;
        // false: any reply from address 1 is taken.
        bool matchSentHeader = true;
        // Bits per second on the wire; 0 where the wire's own speed does not limit
        // how soon an answer can come (TCP, USB).
        int baudRate = 0;
        // true: frames go out at the ticks only, and an unanswered one is repeated at
        // repeatEveryTicks alone (USB: the controller takes a command from two reports
        // in a row and keeps its own rhythm).
        bool ticksOnly = false;
    };

    using QObject::QObject;
    ~ControllerTransport() override = default;

    virtual Kind kind() const = 0;
    virtual Policy policy() const = 0;

    // Opens the wire with its current settings; false when it cannot.
    virtual bool open() = 0;
    virtual void close() = 0;
    // The wire can carry a frame now or soon (port open, socket connecting or
    // connected, device bound).
    virtual bool isOpen() const = 0;

    // Sends one Modbus frame. False when nothing went out.
    virtual bool send(const QByteArray& frame) = 0;

    // Modbus bytes received and not yet taken; the link reads them in pieces no
    // larger than the free room of its reply buffer.
    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray read(qint64 maxBytes) = 0;

    // A short description for logs and the diagnostic tool ("/dev/ttyS0 9600").
    virtual QString describe() const = 0;
    // The operating system's descriptor of the open wire, for the last bytes a dying
    // program writes without Qt; -1 when closed or when the wire has none.
    virtual int nativeDescriptor() const { return -1; }

signals:
    // New bytes can be read.
    void readyRead();
    // A report that carries no Modbus bytes but shows the controller is there
    // (USB status reports 02 and 11 hex); `detail` is the report's second byte.
    void lifeSign(int code, int detail);
    // The wire went away on its own (the peer closed the connection, a socket
    // error): said at once, so the link need not learn it from silence. Never
    // emitted for a close the link asked for.
    void wireLost();
    // The wire's descriptor is about to close (a close, a reconnect, a device gone):
    // a copy held elsewhere is given back first, so the wire really closes.
    void descriptorClosing();
};
