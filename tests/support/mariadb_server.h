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
#include <gtest/gtest.h>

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
    // The server killed and started again on the same data (connections made before
    // are broken); false with the reason.
    bool Restart(QString* error, int timeoutMs = 180000);
    // The server stopped (SIGSTOP) as a hung server is: connections and statements get
    // no answer. A thread of its own lets it go on (SIGCONT) after `resumeAfterMs` at
    // the latest, so that a caller that waits for it without end is freed and fails.
    void Pause(int resumeAfterMs);
    void Resume();
    QString SocketPath() const { return socket_; }

    // The ODBC connection text of a database for a user (DRIVER, SOCKET, DATABASE, UID, PWD).
    QString OdbcText(const QString& database, const QString& user, const QString& password) const;
    // Runs statements as the server's root user, one after the other.
    bool Exec(const QStringList& statements, QString* error = nullptr);
    // A database with a user of its own (all rights on it, signing in with the password).
    bool CreateDatabase(const QString& name, const QString& user, const QString& password, QString* error = nullptr);

private:
    bool Bootstrap(QString* error);
    bool Launch(QString* error, int timeoutMs);
    QString LogTail() const;

    QTemporaryDir dir_;
    QString socket_;
    std::unique_ptr<QProcess> server_;
    QString connection_;
    std::shared_ptr<struct PauseWatch> pause_;
};

// The ODBC driver name of the MariaDB connector as unixODBC knows it.
QString MariaDbOdbcDriver();

// A fixture on `Base` with the one server of its suite: started before the suite's
// first test, stopped after its last; each test fails at once when it did not start.
template <typename Base>
class WithMariaDbServer : public Base {
protected:
    static void SetUpTestSuite()
    {
        server_ = new MariaDbServer;
        QString error;
        if (!server_->Start(&error))
            startError_ = error;
    }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override
    {
        Base::SetUp();
        ASSERT_TRUE(startError_.isEmpty()) << startError_.toStdString();
    }
    static inline MariaDbServer* server_ = nullptr;
    static inline QString startError_;
};
