// A pseudo-terminal the simulated controller answers on, with its device linked at a
// path of the caller's choice (the program opens that path as its serial port).
// The slave side is kept open here so a client closing its end does not leave the
// master signalling hang-up, and is put in raw mode so bytes pass unchanged.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace xovsim {

class PtyEndpoint : public QObject {
    Q_OBJECT
public:
    explicit PtyEndpoint(QObject* parent = nullptr);
    ~PtyEndpoint() override;

    // Creates the pseudo-terminal and links `linkPath` to its device. An existing
    // symbolic link at that path is replaced; any other file there is left alone
    // and the open fails.
    bool Open(const QString& linkPath, QString* error);
    // Closes the terminal and opens a fresh one at the same link (a dropped line).
    bool Reopen(QString* error);
    void Close();
    void Write(const QByteArray& bytes);
    QString Device() const { return device_; }
    QString LinkPath() const { return link_; }

signals:
    void Received(const QByteArray& bytes);

private:
    void OnReadable();
    int master_ = -1;
    int slave_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QString device_;
    QString link_;
};

} // namespace xovsim
