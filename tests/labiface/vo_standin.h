// Starts the stand-in receiving software (vo_standin.py) for one test: two
// ephemeral loopback ports written into the installation's VoInterface.ini, the
// answers of a JSON script, and every byte it received kept for the test to read.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class VoStandIn {
public:
    // `folder` holds (or will hold) VoInterface.ini; `scriptJson` is the script.
    VoStandIn(const QString& folder, const QByteArray& scriptJson);
    ~VoStandIn();
    VoStandIn(const VoStandIn&) = delete;
    VoStandIn& operator=(const VoStandIn&) = delete;

    bool Ready() const { return commandPort_ > 0; }
    QString Error() const { return error_; }
    int CommandPort() const { return commandPort_; }
    int UploadPort() const { return uploadPort_; }

    // Bytes received so far on the n-th command connection.
    QByteArray Command(int n = 1) const;
    // The n-th upload once its sender has closed it; empty when none came within
    // `waitMs`.
    QByteArray Upload(int n = 1, int waitMs = 10000) const;
    bool HasUpload(int n = 1) const;
    QStringList Events() const;
    // Waits until an event line containing `text` is recorded.
    bool WaitForEvent(const QString& text, int waitMs = 10000) const;

private:
    QTemporaryDir record_;
    QProcess process_;
    int commandPort_ = 0;
    int uploadPort_ = 0;
    QString error_;
};
