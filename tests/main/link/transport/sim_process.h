// The controller simulator as a child process: started with its options, its
// addresses read from what it prints, and fault commands sent on its standard input.
#pragma once

#include <map>

#include <QProcess>
#include <QString>
#include <QStringList>

class SimProcess {
public:
    ~SimProcess();

    // Starts xovsim and waits until it is ready; false (and errorText) when it is not.
    bool Start(const QStringList& args);
    // The TCP port it listens on (after "--tcp HOST:0").
    quint16 TcpPort() const { return tcpPort_; }
    // Sends one control command and returns its reply line ("ok ..." or "error ...").
    QString Command(const QString& line);
    void Stop();
    const QString& errorText() const { return error_; }

private:
    QString ReadLine(int timeoutMs);

    QProcess proc_;
    QByteArray pending_;
    quint16 tcpPort_ = 0;
    QString error_;
};

// Copies the starter installation's SystemSet files the link and the simulator read
// (calibration points and controller parameters) into `home`/SystemSet.
bool CopyStarterSettings(const QString& starterHome, const QString& home);
// A fresh link on the installation `home`: the program-wide and link state reset, the
// installation's paths, [LinkSet] of its setup.ini written with `linkSet` and read.
void UseLinkSettings(const QString& home, const std::map<QString, QString>& linkSet);
