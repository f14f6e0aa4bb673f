// The application object of Kalmora. An error that escapes an event handler (a timer,
// a button, a socket) would otherwise leave the message loop and end the program
// without a word (Qt cannot carry an exception through its loop). Here every event
// is delivered inside a guard: the error is reported to the operator and on standard
// error, the handler's work is abandoned, and the program keeps running.
#pragma once

#include <QApplication>

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    // Errors caught so far (for the program's own tests).
    int CaughtErrors() const { return caught_; }

private:
    void Report(const QString& text);
    int caught_ = 0;
};
