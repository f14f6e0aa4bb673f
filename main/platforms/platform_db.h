// The one way the exchange reaches a platform's own database. A source is either
//  - the path of a database file (the platforms' Access files, kept as SQLite files
//    here), opened as SQLite; or
//  - a data-link file (".udl": UTF-16 text, [oledb] Provider = the whole initialisation
//    string), whose link text names the database: "Provider=SQLite;Data Source=FILE"
//    opens that SQLite file (a relative FILE lies beside the link file); an ODBC link
//    (Provider=MSDASQL with its "Extended Properties", or a text holding DRIVER= or
//    DSN=) goes through Qt's ODBC driver over unixODBC.
// Connections are kept by name (the data module's AdoSQLServer, ADOCServer, ...) until
// closed. Error texts never carry the link's password.
//
// A server that stops answering must not hold the program: every ODBC connection has a
// connect time-out and a time-out for each read and write of a statement, so a call
// on it ends, failed, within those seconds.
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// Seconds an ODBC connect may take, and seconds the server may take to answer or take
// one read or write of a statement, before the call counts as failed. pz_set.ini
// [SC_Param] LinkConnectTimeout and LinkAnswerTimeout (whole seconds, 1 or more) set
// others; a link text that names its own (CONN_TIMEOUT, READ_TIMEOUT, WRITE_TIMEOUT)
// keeps them.
inline constexpr int kPlatformConnectTimeoutSeconds = 5;
inline constexpr int kPlatformAnswerTimeoutSeconds = 10;
struct PlatformTimeouts {
    int connect = kPlatformConnectTimeoutSeconds;
    int answer = kPlatformAnswerTimeoutSeconds;
};
PlatformTimeouts CurrentPlatformTimeouts();
// The connection text an ODBC link is opened with: `odbcText` with the time-outs added
// where it names none.
QString OdbcTextWithTimeouts(const QString& odbcText, const PlatformTimeouts& t);

struct PlatformDbTarget {
    enum Kind { Sqlite, Odbc } kind = Sqlite;
    QString file;     // Sqlite
    QString odbcText; // Odbc: the connection string handed to the driver manager
};

// A data-link file holds the database password: it is made readable and writable by
// its owner only (as every settings file), whoever wrote it.
void KeepDataLinkPrivate(const QString& udlPath);
// The link text of a data-link file ("Provider=" + [oledb] Provider); empty when the
// file is missing or has no provider.
QString ReadDataLinkText(const QString& udlPath);
// What a link text names. `baseFolder` resolves a relative SQLite file. False with the
// reason (password masked) for a provider this system cannot reach.
bool ParseLinkText(const QString& linkText, const QString& baseFolder, PlatformDbTarget& target, QString* error);
// What a source (file path or .udl) names.
bool ResolvePlatformSource(const QString& source, PlatformDbTarget& target, QString* error);

// Opens `source` as the connection `name`, replacing an open connection of that name.
// On failure the database is not open and `error` says why.
QSqlDatabase OpenPlatformDb(const QString& source, const QString& name, QString* error = nullptr);
// The open connection of that name (not open when there is none).
QSqlDatabase PlatformDb(const QString& name);
void ClosePlatformDb(const QString& name);
void CloseAllPlatformDbs();

// A connection of its own for one piece of work (an export), opened on `source` as
// `name` and closed when the scope ends. AppError with the reason when it cannot be
// opened.
class PlatformDbScope {
public:
    PlatformDbScope(const QString& source, const QString& name);
    ~PlatformDbScope();
    PlatformDbScope(const PlatformDbScope&) = delete;
    PlatformDbScope& operator=(const PlatformDbScope&) = delete;
    const QSqlDatabase& db() const { return db_; }

private:
    QString name_;
    QSqlDatabase db_;
};


// Prepares `sql` on `q` (a query of a platform connection), binds `values` (through
// plat::BindValues) and runs it. When the connection of an ODBC link broke (its server
// restarted), the link is opened again once and the statement run again on `q` before
// anything is said; not inside a transaction, whose earlier work went with the
// connection, nor after the server let the statement run into its time-out. False with the reason in `error`: a server
// that did not answer is said to be so, and no text carries the password.
bool ExecPlatformSql(QSqlQuery& q, const QString& sql, const QVariantList& values = {}, QString* error = nullptr);
// The reason a statement on `q` failed after `elapsedMs`: the time-out said as such
// (and `timedOut` set), else the driver's text; the password masked.
QString PlatformSqlError(const QSqlQuery& q, qint64 elapsedMs, bool* timedOut = nullptr);
// The second half of ExecPlatformSql: when `q`'s link is broken (and no transaction
// open on it), it is opened again and the statement run once more on `q`. False when
// the link was not broken (`error` untouched) or the second try failed (`error` says why).
bool RerunOnReopenedLink(QSqlQuery& q, const QString& sql, const QVariantList& values, QString& error);
// A value as a platform's database is handed it: plat::BindableValue, and a text that
// was never set as the empty text.
QVariant PlatformBindValue(const QVariant& value, const QSqlDriver* driver);
QVariant PlatformBindValue(const QSqlDatabase& db, const QVariant& value);

// A table name taken from settings or data, as the database spells it when it is one
// of its tables (compared without regard to case); "" otherwise. Only a name that
// passed here goes into a statement.
QString KnownTableName(const QSqlDatabase& db, const QString& name);

// Opens `source` on a connection of its own, runs `sql` (a query without outside values)
// and closes it again. True when the statement ran.
bool ProbePlatformDatabase(const QString& source, const QString& sql, QString* error = nullptr);
