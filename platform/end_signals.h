// The signals that ask a program to end (SIGTERM from a session or a system
// shutdown, SIGINT from a terminal, SIGHUP when the terminal goes) turned into a Qt
// signal on the event loop, where the program can end in order. Only the first one
// is delivered; the handler itself only writes a byte to a pipe.
//
// The last gasp: when the program dies of an error (an uncaught exception, a fatal
// signal), a few bytes prepared beforehand are written to a file descriptor before
// the process goes, with nothing but async-signal-safe calls.
#pragma once

#include <functional>
#include <QObject>

class QSocketNotifier;

namespace plat {

class EndSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one object per process.
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;

signals:
    void endRequested(int signo);

private:
    void onReadable();
    QSocketNotifier* notifier_ = nullptr;
    bool told_ = false;
};

// The bytes to write to `fd` if the process dies of an error from now on (at most
// 64 bytes; fd < 0 or no bytes disarms). The first call installs the handlers of the
// fatal signals, of std::terminate and of exit() and quick_exit(); they write, then
// let the process die as it would have. (The program's own shutdown disarms first.)
void ArmLastGasp(int fd, const char* bytes, int length);
void DisarmLastGasp();
// Writes the last gasp now, once (nothing when it is not armed): the program knows it
// is about to go without its shutdown.
void WriteLastGasp();

// What the program does when its display goes away: the display plugin says so ("The
// X11 connection broke") and calls exit() right after, past the program's own
// shutdown. Run once, on the thread that set it (the user-interface thread), when the
// plugin says so, before anything of the process is torn down. Empty: nothing. The
// program's own shutdown clears it first.
void SetDisplayLostHandler(std::function<void()> handler);

} // namespace plat
