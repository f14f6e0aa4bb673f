// A MariaDB server of a test's own, for the platforms whose databases sit on a
// database server: made in a temporary folder, listening only on a socket file in
// that folder (no TCP port, so runs side by side never meet), reached through ODBC
// (unixODBC with the MariaDB driver, as the program reaches it) and stopped by its
// process id. Works as root (the server is told to run as root) and on a busy
// machine (the start waits for the server's answer, up to a generous limit).
//
// One server per test program is enough: start it in SetUpTestSuite and give each
// test a database of its own.
#pragma once

#include <memory>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class MariaDbServer {
public:
    MariaDbServer();
    ~MariaDbServer();
    MariaDbServer(const MariaDbServer&) = delete;
    MariaDbServer& operator=(const MariaDbServer&) = delete;

    // Makes the data folder and starts the server; false with the reason (the server's
    // log included) when it did not answer within `timeoutMs`.
    bool Start(QString* error, int timeoutMs = 180000);
    void Stop();
    bool Running() const;
    QString SocketPath() const { return socket_; }

    // The ODBC connection text of a database for a user (DRIVER, SOCKET, DATABASE, UID, PWD).
    QString OdbcText(const QString& database, const QString& user, const QString& password) const;
    // Runs statements as the server's root user, one after the other.
    bool Exec(const QStringList& statements, QString* error = nullptr);
    // A database with a user of its own (all rights on it, signing in with the password).
    bool CreateDatabase(const QString& name, const QString& user, const QString& password, QString* error = nullptr);

private:
    bool Bootstrap(QString* error);
    QString LogTail() const;

    QTemporaryDir dir_;
    QString socket_;
    std::unique_ptr<QProcess> server_;
    QString connection_;
};

// The ODBC driver name of the MariaDB connector as unixODBC knows it.
QString MariaDbOdbcDriver();
