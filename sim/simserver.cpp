/*
 * Serves a simulated testing machine over TCP and a pseudo-terminal, and takes text commands over
 * a loopback port or standard input. A timer moves model time on in Tick(), which also runs ahead
 * of incoming bytes and of commands, so both meet the machine as it is at that moment. OnBytes()
 * cuts the stream into requests, gets each reply from the controller and hands it to SendReply(),
 * which spoils, splits or delays it as the shared fault settings ask. With a lead limit set, the
 * time of the last request bounds how far the machine runs ahead. Until Start() is called no time
 * passes.
 */
#include "sim/simserver.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "platform/paths.h"
#include "sim/simpty.h"
#include "sim/simtype.h"

namespace xovsim {

namespace {
// Model time moves on at most this much per clock tick, so a stalled event loop
// does not make the machine jump.
constexpr double kMaxTickSeconds = 10;
// How long (real ms) the machine waits at most for a program that asks nothing: a
// program held up for longer has stopped or gone, and its machine runs on as a real
// one would.
constexpr qint64 kMaxWaitWallMs = 2000;
// The clock ticks every few ms; a gap far longer between two ticks is a time the
// simulator itself was held up (a starved or stopped process), and counts only so much
// towards the program's silence.
constexpr qint64 kMaxSeenGapMs = 100;
constexpr int kClockMs = 5;

// Runs of blanks count as one, so "set  28   5" still gives three words and the word counts
// checked in Execute() hold.
QStringList Words(const QString& line)
{
    return line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
} // namespace

// Takes either three sizes, as in "5,0.001,0.002", or a lone "0" that turns all three off. A lone
// "5" is refused, since it does not say which channel it is for. On failure the caller's noise is
// left untouched.
bool ParseNoiseSizes(const QString& text, MeasurementNoise* noise)
{
    const QStringList parts = text.split(QLatin1Char(','));
    double v[3] = {0, 0, 0};
    bool good = parts.size() == 1 || parts.size() == 3;
    for (int i = 0; good && i < int(parts.size()); ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toDouble(&ok);
        // Written as "at least 0" so that a NaN, which compares false, is refused along with
        // negative sizes.
        good = ok && v[i] >= 0;
    }
    if (!good || (parts.size() == 1 && v[0] != 0))
        return false;
    noise->load = v[0];
    noise->posi = v[1];
    noise->extn = v[2];
    return true;
}

SimServer::SimServer(QObject* parent) : QObject(parent) {}

// The sockets are children of the TCP server and die only in the QObject base destructor, after
// the members of this class. Cutting their signals here keeps the disconnected handler from
// reaching for a connection map that no longer exists.
SimServer::~SimServer()
{
    for (auto it = tcpConns_.begin(); it != tcpConns_.end(); ++it)
        it.key()->disconnect(this);
}

bool SimServer::SetLogFile(const QString& path, QString* error)
{
    // The file has to be closed before it can be given another name. Opening appends, so lines of
    // an earlier run stay.
    log_.close();
    log_.setFileName(path);
    if (!log_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("cannot open log %1").arg(path);
        return false;
    }
    return true;
}

void SimServer::Log(const QString& line)
{
    if (!log_.isOpen())
        return;
    log_.write(line.toUtf8());
    log_.write("\n");
    // Flushed after each line, so the log is complete up to the last event even if the process is
    // killed.
    log_.flush();
}

// The server object is made once, so that newConnection is connected once however often this is
// called. With port 0 the system picks a free port, which TcpPort() then tells.
bool SimServer::ListenTcp(const QString& host, quint16 port, QString* error)
{
    if (!tcp_) {
        tcp_ = new QTcpServer(this);
        connect(tcp_, &QTcpServer::newConnection, this, &SimServer::AcceptTcp);
    }
    if (!tcp_->listen(QHostAddress(host), port)) {
        if (error)
            *error = QStringLiteral("tcp %1:%2: %3").arg(host).arg(port).arg(tcp_->errorString());
        return false;
    }
    return true;
}

quint16 SimServer::TcpPort() const
{
    return tcp_ ? tcp_->serverPort() : 0;
}

void SimServer::AcceptTcp()
{
    while (QTcpSocket* s = tcp_->nextPendingConnection()) {
        auto conn = std::make_shared<Connection>();
        // The guard is the context object of the delayed writes in SendReply(): when the socket is
        // destroyed, its pending writes are cancelled with it.
        conn->guard = s;
        conn->write = [s](const QByteArray& b) { s->write(b); };
        conn->drop = [s] { s->abort(); };
        tcpConns_.insert(s, conn);
        Log(QStringLiteral("EVENT tcp connected %1:%2").arg(s->peerAddress().toString()).arg(s->peerPort()));
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
            auto it = tcpConns_.find(s);
            if (it == tcpConns_.end())
                return;
            // The copy keeps the connection alive through OnBytes(): a drop in there aborts the
            // socket, whose disconnected handler takes the entry out of the map while the
            // connection is still in use.
            std::shared_ptr<Connection> c = it.value();
            OnBytes(*c, s->readAll());
        });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            // DropAll() takes its sockets out of the map before aborting them, so for those this
            // finds nothing and no further line is logged.
            if (tcpConns_.remove(s)) {
                Log(QStringLiteral("EVENT tcp disconnected"));
                lastRequestTime_ = -1; // no program on the line to wait for
            }
            s->deleteLater();
        });
    }
}

bool SimServer::OpenPty(const QString& linkPath, QString* error)
{
    if (!pty_) {
        pty_ = new PtyEndpoint(this);
        ptyConn_ = std::make_shared<Connection>();
        ptyConn_->guard = pty_;
        ptyConn_->write = [this](const QByteArray& b) { pty_->Write(b); };
        // A terminal has no connection to end, so the drop closes it and opens another at the same
        // link. The client's descriptor then belongs to a dead terminal and it has to open the
        // path again.
        ptyConn_->drop = [this] {
            QString err;
            if (!pty_->Reopen(&err))
                Log(QStringLiteral("EVENT pty reopen failed: ") + err);
            // Half a request from before the drop must not be joined to the first bytes after it.
            ptyConn_->splitter.Clear();
        };
        connect(pty_, &PtyEndpoint::Received, this, [this](const QByteArray& b) { OnBytes(*ptyConn_, b); });
    }
    return pty_->Open(linkPath, error);
}

QString SimServer::PtyDevice() const
{
    return pty_ ? pty_->Device() : QString();
}

bool SimServer::ListenControl(const QString& host, quint16 port, QString* error)
{
    // The control channel can rewrite registers and break the line on purpose, and
    // asks nobody who they are: it is offered on this machine only.
    const QHostAddress address(host);
    // Only a numeric address passes: a name such as "localhost" is not looked up, gives a null
    // address and is refused like a remote one.
    if (!address.isLoopback()) {
        if (error)
            *error = QStringLiteral("control %1: only a loopback address is accepted").arg(host);
        return false;
    }
    if (!control_) {
        control_ = new QTcpServer(this);
        connect(control_, &QTcpServer::newConnection, this, &SimServer::AcceptControl);
    }
    if (!control_->listen(address, port)) {
        if (error)
            *error = QStringLiteral("control %1:%2: %3").arg(host).arg(port).arg(control_->errorString());
        return false;
    }
    return true;
}

quint16 SimServer::ControlPort() const
{
    return control_ ? control_->serverPort() : 0;
}

void SimServer::AcceptControl()
{
    while (QTcpSocket* s = control_->nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
            // One readyRead may bring several lines, or only part of one. An unfinished line stays
            // in the socket's buffer until its newline comes.
            while (s->canReadLine()) {
                const QString line = QString::fromUtf8(s->readLine()).trimmed();
                if (!line.isEmpty())
                    s->write((Execute(line) + QLatin1Char('\n')).toUtf8());
            }
        });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
}

void SimServer::ReadControlFromStdin()
{
    if (stdin_)
        return;
    stdin_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(stdin_, &QSocketNotifier::activated, this, [this] {
        char buf[1024];
        // One read for each activation: standard input is left in blocking mode here, so a second
        // read could hang the event loop. If more is waiting, the notifier fires again.
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            // At end of input the descriptor stays readable, so a notifier left on would fire
            // without pause.
            stdin_->setEnabled(false); // end of input: keep running on the other channels
            return;
        }
        stdinBuf_.append(buf, int(n));
        int nl;
        // Bytes after the last newline stay in the buffer and are completed by a later read.
        while ((nl = stdinBuf_.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(stdinBuf_.left(nl)).trimmed();
            stdinBuf_.remove(0, nl + 1);
            if (line.isEmpty())
                continue;
            std::printf("%s\n", Execute(line).toUtf8().constData());
            // Standard output is fully buffered when it goes to a pipe, and a program waiting
            // there for the answer would not see it without the flush.
            std::fflush(stdout);
        }
    });
}

// May be called again: the wall clock and the marks of the last tick go back to zero together, or
// the first gap measured would be negative.
void SimServer::Start()
{
    wall_.start();
    lastWallMs_ = lastWallNs_ = 0;
    if (!clock_) {
        clock_ = new QTimer(this);
        clock_->setTimerType(Qt::PreciseTimer);
        connect(clock_, &QTimer::timeout, this, &SimServer::Tick);
    }
    clock_->start(kClockMs);
}

// Sets both the specimen in the machine now and the supply it takes later ones from. A refused
// kind leaves both as they were.
bool SimServer::ChooseSpecimen(const QString& kind, QString* error)
{
    Machine& m = GetMachine();
    m.SetEventLog([this](const QString& line) { Log(QStringLiteral("EVENT ") + line); });
    const QString text = kind.trimmed();
    if (text.section(QLatin1Char(':'), 0, 0).compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0) {
        if (home_.isEmpty()) {
            if (error)
                *error = QStringLiteral("specimen auto needs the installation (--home)");
            return false;
        }
        // "auto:STRENGTH": the type's specimen, all of that strength.
        double strength = 0;
        // The part after the colon must be a number above 0, so "auto:" and "auto:0" are errors.
        // Plain "auto" passes 0 on to the follower as no strength given.
        if (text.contains(QLatin1Char(':'))) {
            bool ok = false;
            strength = text.section(QLatin1Char(':'), 1).toDouble(&ok);
            if (!ok || !(strength > 0)) {
                if (error)
                    *error = QStringLiteral("auto:STRENGTH needs a positive strength");
                return false;
            }
        }
        // The same auto text again keeps the follower in use; another strength, as in "auto:400"
        // after "auto:500", makes a new one.
        if (!follower_ || autoText_.compare(text, Qt::CaseInsensitive) != 0) {
            follower_ = std::make_shared<TypeFollower>(home_, strength);
            autoText_ = text;
        }
        // The supply holds its own share of the follower, so replacing follower_ later does not
        // pull it away from under the machine.
        auto follower = follower_;
        m.SetSpecimenSupply([follower] { return follower->Kind(); });
        m.SetSpecimen(MakeSpecimen(follower->Peek()));
        return true;
    }
    // Forgets the auto text, so a later "auto" starts with a new follower even if its text is the
    // same as before.
    autoText_.clear();
    bool known = false;
    auto s = MakeSpecimen(text, &known);
    if (!known) {
        if (error)
            *error = QStringLiteral("the specimen is %1, or auto").arg(QLatin1String(kSpecimenKinds));
        return false;
    }
    // A fixed kind: the same again at every start.
    m.SetSpecimenSupply([text] { return text; });
    m.SetSpecimen(std::move(s));
    return true;
}

// Turns the real time since the last call into model time and advances the machine by it. Called
// from the timer as well as before requests and commands, it counts a stretch of time once because
// each call moves the marks on.
void SimServer::Tick()
{
    if (!wall_.isValid())
        return;
    const qint64 now = wall_.elapsed();
    // The cap applies after scaling: 5 ms at scale 10 is 0.05 s of model time, while 200 ms at
    // scale 100 would be 20 s and is cut to 10. The time cut off is not made up later.
    double seconds = std::min(double(now - lastWallMs_) / 1000.0 * timeScale_, kMaxTickSeconds);
    // Counted in ns (a whole ms read twice may hold two fractions of it), from the
    // request when it came within this gap: the time before it is none of the silence.
    const qint64 nowNs = wall_.nsecsElapsed();
    // A process stopped for 3 s adds only 100 ms here, so at least 20 ticks must pass before the
    // silence can reach 2000 ms.
    waitedNs_ += std::min(nowNs - std::max(lastWallNs_, requestWallNs_), kMaxSeenGapMs * 1'000'000);
    lastWallNs_ = nowNs;
    lastWallMs_ = now;
    Machine& m = GetMachine();
    bool held = false;
    if (maxLead_ > 0 && lastRequestTime_ >= 0) {
        if (waitedNs_ < kMaxWaitWallMs * 1'000'000) {
            // The machine may go no further than maxLead_ past the last request. With a lead of
            // 0.5, a request at t=12.0 and the machine at 12.4, a tick worth 0.2 s advances 0.1
            // and is held; later ticks advance by 0 until a request comes.
            const double left = std::max(0.0, lastRequestTime_ + maxLead_ - m.Time());
            held = seconds >= left;
            seconds = std::min(seconds, left);
        } else if (!ranOnLogged_) {
            ranOnLogged_ = true;
            Log(QStringLiteral("EVENT no request for 2 s: the machine runs on from t=%1").arg(m.Time(), 0, 'f', 3));
        }
    }
    const double before = m.Time();
    m.Advance(seconds);
    // Logged once for a request, as held ticks follow each other every few ms; a further line
    // comes only if a held tick still moved the time. OnBytes() clears the mark.
    if (held && (!heldLogged_ || m.Time() != before)) {
        heldLogged_ = true;
        Log(QStringLiteral("EVENT waiting for the program at t=%1").arg(m.Time(), 0, 'f', 3));
    }
}

// Answers the complete requests in the stream, in order. One read may hold several requests or a
// part of one; the part waits in the connection's splitter for the next call.
void SimServer::OnBytes(Connection& conn, const QByteArray& bytes)
{
    Tick(); // replies show the machine as it is now
    conn.splitter.Feed(bytes);
    for (;;) {
        QByteArray dropped;
        const std::optional<QByteArray> request = conn.splitter.Next(&dropped);
        if (!dropped.isEmpty())
            Log(QStringLiteral("DROP ") + HexText(dropped));
        if (!request)
            return;
        const double now = GetMachine().Time();
        // The silence is measured in model time, so it passes faster at a higher time scale. The
        // line noise, by contrast, runs on real time.
        if (faults_.silenceUntil > now) {
            // A controller that keeps silent leaves the program waiting for it, not
            // the other way round: its time runs on.
            lastRequestTime_ = -1;
            Log(QStringLiteral("IN ") + HexText(*request) + QStringLiteral(" # silenced"));
            continue;
        }
        // From here the program counts as alive: its lead starts anew at this model time, and the
        // real time it has been silent goes back to zero.
        lastRequestTime_ = now;
        waitedNs_ = 0;
        requestWallNs_ = wall_.isValid() ? wall_.nsecsElapsed() : 0;
        heldLogged_ = ranOnLogged_ = false;
        Log(QStringLiteral("IN ") + HexText(*request));
        if (faults_.dropOnNext) {
            // Cleared first, so the fault costs a single request and the one sent after
            // reconnecting is answered.
            faults_.dropOnNext = false;
            Log(QStringLiteral("EVENT connection dropped"));
            lastRequestTime_ = -1;
            conn.drop();
            return; // the connection and its buffer are gone
        }
        QByteArray reply = WildPositionAnswer(*request);
        // An empty answer means nothing goes out on the line. Otherwise the order matters: the
        // stop comes last, so the reply to the write is made and handed on before the registers
        // change.
        if (!reply.isEmpty()) {
            SendReply(conn, *request, reply);
            LogServedSample(*request, reply);
            StopAfterWrite(*request, reply);
        }
    }
}

void SimServer::StopAfterWrite(const QByteArray& request, const QByteArray& reply)
{
    // Another client's stop (a panel, another program) reaches the controller between
    // the program's write and whatever the program sends next.
    const bool writes = request.size() >= 6 && (uint8_t(request[1]) == 0x10 || uint8_t(request[1]) == 0x06)
                        && reply.size() >= 2 && uint8_t(reply[1]) == uint8_t(request[1]);
    if (faults_.stopAfterReg < 0 || !writes)
        return;
    // Registers travel high byte first: 0x00 0x1C is register 28. With a count of 2 the write
    // covers 28 and 29, and function 0x06 always covers one.
    const int start = (uint8_t(request[2]) << 8) | uint8_t(request[3]);
    const int count = uint8_t(request[1]) == 0x06 ? 1 : (uint8_t(request[4]) << 8) | uint8_t(request[5]);
    if (faults_.stopAfterReg < start || faults_.stopAfterReg >= start + count)
        return;
    const int code = faults_.stopAfterCode;
    // Used up by the first write that covers the register; other writes leave it waiting.
    faults_.stopAfterReg = -1;
    controller_.Registers().SetFloat(regs::Command, float(code));
    // The register alone does not tell the machine of a command; OnWritten() does, for the two
    // registers of the float, as in the "set" command.
    GetMachine().OnWritten(regs::Command, 2);
    Log(QStringLiteral("EVENT another client's stop %1").arg(code));
}

QByteArray SimServer::WildPositionAnswer(const QByteArray& request)
{
    // A read that covers the position code, with a wild reading to serve: the sensor
    // reads wildPosiMm beyond the piston for this one reply, the machine goes on.
    const bool reads = request.size() >= 6 && uint8_t(request[1]) == 3;
    const int start = reads ? (uint8_t(request[2]) << 8) | uint8_t(request[3]) : 0;
    const int count = reads ? (uint8_t(request[4]) << 8) | uint8_t(request[5]) : 0;
    // Both registers of the position float must be in the read. A read that takes in only one, or
    // neither, is answered as usual and does not use up a wild reading.
    if (faults_.wildPosiLeft <= 0 || !reads || start > regs::PosiCode || start + count < regs::PosiCode + 2)
        return controller_.Answer(request);
    RegisterFile& r = controller_.Registers();
    Machine& m = GetMachine();
    const float kept = r.Float(regs::PosiCode);
    const double published = m.Reading(1);
    // Shifts the code in the register by the difference of two codes rather than replacing it. If
    // the published position has code 1000, the wild one 1500 and the register holds 1002, the
    // reply shows 1502.
    r.SetFloat(regs::PosiCode, float(double(kept) + double(m.CodeFor(1, published + faults_.wildPosiMm))
                                        - double(m.CodeFor(1, published))));
    const QByteArray reply = controller_.Answer(request);
    // Put back at once, so neither the machine nor the next read sees the wild code.
    r.SetFloat(regs::PosiCode, kept);
    --faults_.wildPosiLeft;
    Log(QStringLiteral("EVENT wild position %1 mm served").arg(published + faults_.wildPosiMm, 0, 'f', 3));
    return reply;
}

double SimServer::WallSeconds() const
{
    return wall_.isValid() ? double(wall_.elapsed()) / 1000.0 : 0;
}

void SimServer::StrayByte()
{
    // Noise ends by real time, checked at each timer shot; the timer stops itself here.
    if (!(faults_.lineNoiseUntil > WallSeconds())) {
        faults_.lineNoiseUntil = -1;
        lineNoise_->stop();
        Log(QStringLiteral("EVENT line noise over after %1 stray bytes").arg(strayBytes_));
        return;
    }
    // Never the slave's address: a reader that looks for it skips the byte.
    const QByteArray stray = GarbageBytes(strayBytes_ % 6 + 1).right(1);
    ++strayBytes_;
    // Goes straight to the lines, past the queue of late replies, so it can fall between the
    // pieces of a split one.
    if (ptyConn_)
        ptyConn_->write(stray);
    for (auto it = tcpConns_.begin(); it != tcpConns_.end(); ++it)
        it.value()->write(stray);
}

// Applies the faults in a fixed order: first those that change bytes in place, then the garbage in
// front, then splitting and delay. Each counted fault is used up by one reply.
void SimServer::SendReply(Connection& conn, const QByteArray& request, QByteArray reply)
{
    QStringList notes;
    if (faults_.badCrcLeft > 0) {
        --faults_.badCrcLeft;
        // The checksum is the last two bytes, so this flips its first one. Garbage goes in front
        // only later and cannot shift the place.
        reply[reply.size() - 2] = char(reply[reply.size() - 2] ^ 0xFF);
        notes << QStringLiteral("badcrc");
    }
    if (faults_.lineNoiseUntil > WallSeconds()) {
        // A stray byte of the noise lands in the reply on the line.
        reply[reply.size() / 2] = char(reply[reply.size() / 2] ^ 0x5A);
        notes << QStringLiteral("collided");
    }
    if (faults_.garbageLeft > 0) {
        --faults_.garbageLeft;
        reply.prepend(GarbageBytes(faults_.garbageBytes));
        notes << QStringLiteral("garbage %1").arg(faults_.garbageBytes);
    }
    int chunks = 1;
    if (faults_.splitLeft > 0) {
        --faults_.splitLeft;
        // No more pieces than bytes, so none is empty.
        chunks = std::min<int>(faults_.splitChunks, int(reply.size()));
        notes << QStringLiteral("split %1").arg(chunks);
    }
    // A gateway that hands a reply on late keeps the order of the replies: one that
    // follows a late one waits for it.
    const bool reads = request.size() >= 6 && uint8_t(request[1]) == 3;
    const int readStart = reads ? (uint8_t(request[2]) << 8) | uint8_t(request[3]) : -1;
    const qint64 nowMs = wall_.isValid() ? wall_.elapsed() : 0;
    qint64 at = nowMs;
    if (faults_.TakeLate(readStart)) {
        at += faults_.lateMs;
        notes << QStringLiteral("late %1").arg(faults_.lateMs);
    }
    // If an earlier reply is due at 1500 ms and this one is ready at 1200, it also goes at 1500.
    at = std::max(at, conn.queuedUntilMs);
    Log(QStringLiteral("OUT ") + HexText(reply)
        + (notes.isEmpty() ? QString() : QStringLiteral(" # ") + notes.join(QStringLiteral(", "))));
    const int size = int(reply.size());
    // Copied out of the connection, because a delayed piece is written after this call has
    // returned.
    auto write = conn.write;
    QObject* guard = conn.guard.data();
    for (int k = 0; k < chunks; ++k) {
        // The cuts share out the remainder: 10 bytes in 3 pieces are cut at 3 and 6, giving 3, 3
        // and 4 bytes.
        const int from = size * k / chunks;
        const QByteArray piece = reply.mid(from, size * (k + 1) / chunks - from);
        const qint64 due = at + qint64(faults_.splitGapMs) * k;
        if (due <= nowMs)
            write(piece);
        else if (guard)
            QTimer::singleShot(int(due - nowMs), Qt::PreciseTimer, guard, [write, piece] { write(piece); });
    }
    if (at > nowMs)
        conn.queuedUntilMs = at + qint64(faults_.splitGapMs) * (chunks - 1);
}

void SimServer::LogServedSample(const QByteArray& request, const QByteArray& reply)
{
    // A read whose reply holds the load code: what the program gets as a sample.
    if (!log_.isOpen() || request.size() < 6 || uint8_t(request[1]) != 3 || uint8_t(reply[1]) != 3)
        return;
    const int start = (uint8_t(request[2]) << 8) | uint8_t(request[3]);
    const int count = (uint8_t(request[4]) << 8) | uint8_t(request[5]);
    if (start > regs::LoadCode || start + count < regs::LoadCode + 2)
        return;
    const Machine& m = GetMachine();
    // These are the machine's own readings; a wild position served in the reply has its own line
    // in the log instead.
    Log(QStringLiteral("SAMPLE t=%1 load=%2 posi=%3 extn=%4 extn2=%5")
            .arg(m.Time(), 0, 'f', 3)
            .arg(m.Reading(0), 0, 'f', 6)
            .arg(m.Reading(1), 0, 'f', 6)
            .arg(m.Reading(2), 0, 'f', 6)
            .arg(m.Reading(3), 0, 'f', 6));
}

void SimServer::DropAll()
{
    // Works on a copy of the keys, since the map shrinks in the loop. Each socket leaves the map
    // before abort() sets off its disconnected handler.
    const auto sockets = tcpConns_.keys();
    for (QTcpSocket* s : sockets) {
        tcpConns_.remove(s);
        s->abort();
        s->deleteLater();
    }
    if (pty_ && ptyConn_)
        ptyConn_->drop();
    lastRequestTime_ = -1;
    Log(QStringLiteral("EVENT connections dropped"));
}

QString SimServer::CommandHelp()
{
    const std::vector<std::pair<QString, QString>> commands = {
        {QStringLiteral("status"),
         QStringLiteral("time, drive, position, load, extension, maximum load, break, protection, specimen, faults")},
        {QStringLiteral("get REGISTER"), QStringLiteral("a register's value")},
        {QStringLiteral("set REGISTER VALUE"),
         QStringLiteral("writes a register as the program does (set 28 CODE: a command word)")},
        {QStringLiteral("protect CODE"), QStringLiteral("raises the protection CODE and stops the piston")},
        {QStringLiteral("sensor position frozen|live"),
         QStringLiteral("the position reading stands still (the piston moves on), or follows again")},
        {QStringLiteral("specimen KIND"),
         QStringLiteral("a fresh specimen now and at every start, as --specimen (auto[:STRENGTH], none)")},
        {QStringLiteral("noise LOAD,POSI,EXTN|0"), QStringLiteral("measurement noise, as --noise")},
        {QStringLiteral("timescale F"), QStringLiteral("the pace from now on, as --time-scale")},
        {QStringLiteral("calib load ERROR% [P1,P2,...]"), QStringLiteral("calibration mode, as --calib")},
        {QStringLiteral("calib off"), QStringLiteral("ends the calibration mode")},
        {QStringLiteral("quit"), QStringLiteral("ends the simulator")},
    };
    const std::vector<std::pair<QString, QString>> faults = FaultCommandHelp();
    qsizetype width = 0;
    // One width for both lists, so the descriptions line up across commands and faults.
    for (const auto* list : {&commands, &faults})
        for (const auto& c : *list)
            width = std::max(width, c.first.size());
    auto block = [width](const std::vector<std::pair<QString, QString>>& list) {
        QString out;
        for (const auto& c : list)
            out += QStringLiteral("  ") + c.first.leftJustified(width + 2) + c.second + QLatin1Char('\n');
        return out;
    };
    return QStringLiteral("Control commands, one per line on standard input or the --control port, each\n"
                          "answered by one line (\"ok ...\" or \"error ...\"):\n")
        + block(commands) + QStringLiteral("Faults, also as --fault, each on the replies to come:\n") + block(faults);
}

// Runs one command and returns its answer as one line without the newline, which the caller adds.
// Words that match no command here are tried as a fault at the end.
QString SimServer::Execute(const QString& line)
{
    const QStringList w = Words(line);
    if (w.isEmpty())
        return QStringLiteral("error empty command");
    const QString cmd = w[0].toLower();
    Machine& m = GetMachine();
    Tick();
    auto regArg = [&](int i, int* reg) {
        bool ok = false;
        *reg = i < w.size() ? w[i].toInt(&ok) : -1;
        // A value takes two registers, so 706 is the last one accepted: 706 + 2 is just the count
        // of 708.
        return ok && controller_.Registers().InRange(*reg, 2);
    };

    if (cmd == QLatin1String("status")) {
        return QStringLiteral("ok t=%1 drive=%2 position=%3 load=%4 extension=%5 maxload=%6 broken=%7 protection=%8 "
                              "specimen=%9 faults=%10")
            .arg(m.Time(), 0, 'f', 3)
            .arg(DriveName(m.CurrentDrive()))
            .arg(m.Position(), 0, 'f', 4)
            .arg(m.Load(), 0, 'f', 1)
            .arg(m.Extension(), 0, 'f', 4)
            .arg(m.MaxLoad(), 0, 'f', 1)
            .arg(m.Broken() ? 1 : 0)
            .arg(double(controller_.Registers().Float(regs::Protection)))
            .arg(m.GetSpecimen() ? m.GetSpecimen()->Kind() : QStringLiteral("none"))
            .arg(faults_.Describe(m.Time()));
    }
    if (cmd == QLatin1String("get")) {
        int reg;
        if (w.size() != 2 || !regArg(1, &reg))
            return QStringLiteral("error usage: get REGISTER");
        return QStringLiteral("ok %1").arg(double(controller_.Registers().Float(reg)));
    }
    if (cmd == QLatin1String("set")) {
        int reg;
        bool ok = false;
        const double v = w.size() == 3 ? w[2].toDouble(&ok) : 0;
        if (w.size() != 3 || !regArg(1, &reg) || !ok)
            return QStringLiteral("error usage: set REGISTER VALUE");
        controller_.Registers().SetFloat(reg, float(v));
        // Tells the machine of the write, so that a command word set here takes effect as one from
        // a client would.
        m.OnWritten(reg, 2);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("protect")) {
        bool ok = false;
        const int code = w.size() == 2 ? w[1].toInt(&ok) : 0;
        if (!ok || code <= 0)
            return QStringLiteral("error usage: protect CODE");
        m.RaiseProtection(code);
        m.Refresh();
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("sensor")) {
        // A wrong word count or another sensor leaves the state empty, which the next check turns
        // into the usage line.
        const QString state = w.size() == 3 && w[1].toLower() == QLatin1String("position") ? w[2].toLower() : QString();
        if (state != QLatin1String("frozen") && state != QLatin1String("live"))
            return QStringLiteral("error usage: sensor position frozen|live");
        m.FreezePositionSensor(state == QLatin1String("frozen"));
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("specimen")) {
        QString err;
        if (w.size() != 2)
            return QStringLiteral("error usage: specimen KIND|KIND:STRENGTH[:SIZE]|none|auto[:STRENGTH]");
        if (!ChooseSpecimen(w[1], &err))
            return QStringLiteral("error ") + err;
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("noise")) {
        // Starts from the noise in use, so whatever it holds besides the three sizes is kept.
        MeasurementNoise noise = m.Noise();
        if (w.size() != 2 || !ParseNoiseSizes(w[1], &noise))
            return QStringLiteral("error usage: noise LOAD,POSI,EXTN|0");
        m.SetNoise(noise);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("timescale") || cmd == QLatin1String("time-scale")) {
        const std::optional<double> f = w.size() == 2 ? plat::TimeScaleValue(w[1]) : std::nullopt;
        if (!f)
            return QStringLiteral("error usage: timescale F (%1)").arg(plat::TimeScaleBoundsText());
        // The Tick() above has already counted the time up to now at the old pace; the new one
        // applies from here.
        timeScale_ = *f;
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("calib"))
        return ApplyCalibrationCommand(w, m);
    if (cmd == QLatin1String("quit")) {
        emit QuitRequested();
        return QStringLiteral("ok");
    }
    bool dropNow = false;
    // Gets both clocks, since some faults end at a model time and the line noise at a real one.
    const QString err = ApplyFaultCommand(w, m.Time(), &faults_, &dropNow, WallSeconds());
    if (!err.isEmpty())
        return QStringLiteral("error ") + err;
    if (dropNow)
        DropAll();
    // Reached after any accepted fault command, so one given while noise is on restarts its timer
    // and its count of stray bytes.
    if (faults_.lineNoiseUntil > WallSeconds()) {
        if (!lineNoise_) {
            lineNoise_ = new QTimer(this);
            lineNoise_->setTimerType(Qt::PreciseTimer);
            connect(lineNoise_, &QTimer::timeout, this, &SimServer::StrayByte);
        }
        strayBytes_ = 0;
        lineNoise_->start(faults_.lineNoiseEveryMs);
        Log(QStringLiteral("EVENT line noise: a stray byte every %1 ms").arg(faults_.lineNoiseEveryMs));
    } else if (lineNoise_) {
        lineNoise_->stop();
    }
    return QStringLiteral("ok");
}

} // namespace xovsim
