// The simulated controller on the wire: TCP (raw frames, no header) and a
// pseudo-terminal, a model clock that runs at a time-scale factor, fault injection,
// a frame log and a line-based control channel (standard input and/or a loopback
// port). Everything runs on one Qt event loop.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "sim/simcontroller.h"
#include "sim/simfaults.h"
#include "sim/simframes.h"

class QTcpServer;
class QTcpSocket;
class QTimer;
class QSocketNotifier;

namespace xovsim {

class PtyEndpoint;
class TypeFollower;

// "LOAD,POSI,EXTN" (N, mm, mm, each non-negative) or "0" into the sizes of `noise`;
// false when the text is neither.
bool ParseNoiseSizes(const QString& text, MeasurementNoise* noise);

class SimServer : public QObject {
    Q_OBJECT
public:
    explicit SimServer(QObject* parent = nullptr);
    ~SimServer() override;

    SimController& Controller() { return controller_; }
    Machine& GetMachine() { return controller_.GetMachine(); }

    void SetTimeScale(double scale) { timeScale_ = scale; }
    // The machine waits for a program that is held up: its time runs at most
    // `seconds` past the time of the last request it answered (0: it never waits).
    // A program starved of the processor for a moment then finds the test where it
    // left it, as at real speed it would find it a moment on, not a time-scale factor
    // of moments. Once the controller keeps silent or the connection is gone, the
    // program waits for the controller instead, and the time runs on; so it does once
    // the program has asked nothing for two real seconds (stopped or gone), counted
    // while the simulator runs: a time it was itself held up is no silence of the
    // program's, whose request may be waiting unread.
    void SetMaxLead(double seconds) { maxLead_ = seconds; }
    // The installation whose test type in use picks the specimen ("specimen auto").
    void SetHome(const QString& home) { home_ = home; }
    // A specimen text of MakeSpecimen ("steel", "cube:30:150*150*150", "none", ...) or
    // "auto" (follows the type and group in use of the installation set by SetHome;
    // "auto:STRENGTH" with that strength). The specimen is put in at once and a fresh
    // one at the start of every specimen. Choosing the same "auto" again goes on with
    // the specimens of the group (their scatter continues).
    bool ChooseSpecimen(const QString& kind, QString* error);
    double TimeScale() const { return timeScale_; }
    // The frame log: one line per frame ("IN", "OUT", "DROP"), the events ("EVENT",
    // among them "EVENT specimen KIND in" for every specimen put in), and a line
    // "SAMPLE t=T load=kN posi=mm extn=mm extn2=mm" for every read reply that holds the
    // load, with what its codes stand for: the samples the program was served. Under a
    // maximum lead, "EVENT waiting for the program at t=T" where the lead stops the
    // machine (again if it still takes its last substep there), and "EVENT no request
    // for 2 s: the machine runs on from t=T" where it stops waiting.
    bool SetLogFile(const QString& path, QString* error);

    bool ListenTcp(const QString& host, quint16 port, QString* error);
    quint16 TcpPort() const;
    bool OpenPty(const QString& linkPath, QString* error);
    QString PtyDevice() const;
    // The control channel listens on a loopback address only.
    bool ListenControl(const QString& host, quint16 port, QString* error);
    quint16 ControlPort() const;
    // Reads control commands from standard input (one per line, replies on
    // standard output).
    void ReadControlFromStdin();

    // Starts the model clock.
    void Start();
    // Runs one control command and returns its reply line ("ok ..." or "error ..."):
    // status, get REG, set REG VALUE, protect CODE, sensor position frozen|live,
    // specimen KIND, noise LOAD,POSI,EXTN|0, timescale F, calib ..., quit, or a fault
    // command.
    QString Execute(const QString& line);
    // One line for each command Execute takes, for the program's help.
    static QString CommandHelp();

signals:
    void QuitRequested();

private:
    struct Connection {
        RequestSplitter splitter;
        std::function<void(const QByteArray&)> write;
        std::function<void()> drop;
        QPointer<QObject> guard; // chunks of a split reply die with it
        qint64 queuedUntilMs = 0; // wall ms the last reply held back goes out: none overtakes it
    };

    void Tick();
    void OnBytes(Connection& conn, const QByteArray& bytes);
    // The reply to `request`, with the faults the plan holds for it.
    void SendReply(Connection& conn, const QByteArray& request, QByteArray reply);
    // The line noise's next stray byte, on every wire, while the fault lasts.
    void StrayByte();
    double WallSeconds() const;
    // The controller's answer, the position read wild when the plan has one to serve.
    QByteArray WildPositionAnswer(const QByteArray& request);
    void LogServedSample(const QByteArray& request, const QByteArray& reply);
    // The fault "stopafter": the stop once the awaited write has been answered.
    void StopAfterWrite(const QByteArray& request, const QByteArray& reply);
    void DropAll();
    void Log(const QString& line);
    void AcceptTcp();
    void AcceptControl();

    SimController controller_;
    FaultPlan faults_;
    double timeScale_ = 1;
    double maxLead_ = 0;
    double lastRequestTime_ = -1; // model time of the last request answered; -1: none to wait for
    qint64 waitedNs_ = 0;          // real ns since, while the simulator ran
    qint64 requestWallNs_ = 0;     // when it came, on wall_
    bool heldLogged_ = false;      // the lead has stopped the machine since that request
    bool ranOnLogged_ = false;     // ... and the machine runs on without it
    QString home_;
    QString autoText_;                      // the "auto" choice in force
    std::shared_ptr<TypeFollower> follower_;
    QElapsedTimer wall_;
    qint64 lastWallMs_ = 0;
    qint64 lastWallNs_ = 0;
    QTimer* clock_ = nullptr;
    QTimer* lineNoise_ = nullptr;
    int strayBytes_ = 0;

    QTcpServer* tcp_ = nullptr;
    QHash<QTcpSocket*, std::shared_ptr<Connection>> tcpConns_;
    PtyEndpoint* pty_ = nullptr;
    std::shared_ptr<Connection> ptyConn_;

    QTcpServer* control_ = nullptr;
    QSocketNotifier* stdin_ = nullptr;
    QByteArray stdinBuf_;
    QFile log_;
};

} // namespace xovsim
