// The one way the exchange reaches a platform's own database. A source is either
//  - the path of a database file (the platforms' Access files, kept as SQLite files
//    here), opened as SQLite; or
//  - a data-link file (".udl": UTF-16 text, [oledb] Provider = the whole initialisation
//    string), whose link text names the database: "Provider=SQLite;Data Source=FILE"
//    opens that SQLite file (a relative FILE lies beside the link file); an ODBC link
//    (Provider=MSDASQL with its "Extended Properties", or a text holding DRIVER= or
//    DSN=) goes through Qt's ODBC driver over unixODBC with a connect time-out.
// Connections are kept by name (the data module's AdoSQLServer, ADOCServer, ...) until
// closed. Error texts never carry the link's password.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// Seconds an ODBC connect may take before it counts as failed.
inline constexpr int kPlatformConnectTimeoutSeconds = 5;

struct PlatformDbTarget {
    enum Kind { Sqlite, Odbc } kind = Sqlite;
    QString file;     // Sqlite
    QString odbcText; // Odbc: the connection string handed to the driver manager
};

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


// A table name taken from settings or data, as the database spells it when it is one
// of its tables (compared without regard to case); "" otherwise. Only a name that
// passed here goes into a statement.
QString KnownTableName(const QSqlDatabase& db, const QString& name);

// Opens `source` on a connection of its own, runs `sql` (a query without outside values)
// and closes it again. True when the statement ran.
bool ProbePlatformDatabase(const QString& source, const QString& sql, QString* error = nullptr);
