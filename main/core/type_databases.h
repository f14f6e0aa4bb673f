// The databases of the current test type and group, as the data module's shared
// queries reach them: the type's index of groups and specimens ("ExpsList.mdb"), its
// parameter database ("ExpParam.mdb") and the current group's own database. Opening a
// test type points the first two at the type; whoever writes a group sets the third.
// Also the small statement helpers of the core's group, specimen and parameter
// routines: every outside value is bound, never written into the SQL text.
#pragma once

#include <initializer_list>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

struct TypeDatabases {
    QString ExpsList; // adoExpsList
    QString ExpParam; // adoExpParam
    QString Series;   // adoSeries
};
extern TypeDatabases TypeDb;

// Paths of a test type's files from PathInfo (folder names as the installation spells them).
QString TypeFolder(const QString& dirName);             // sExpPath + DirName + "/"
QString TypeParamFolder(const QString& dirName);        // ... + "ExpParam/"
QString TypeDataFolder(const QString& dirName);         // ... + "ExpData/"
QString ExpsListPath(const QString& dirName);
QString ExpParamDbPath(const QString& dirName);
QString ExpParamIniPath(const QString& dirName);
QString GroupDbPath(const QString& dirName, const QString& seriesID);
// The same for the current test type (CurExpType.DirName) and group (CurSeries.SeriesID).
QString CurExpParamIniPath();
QString CurGroupDbPath();
QString TypeListDbPath(); // sDBPath + "expInfo.mdb"
QString SystemDbPath();   // sDBPath + "SystemInfo.mdb"

// Now as the program's clock gives it, and as the databases store dates.
QDateTime DbNow();
QString DbDateText(const QDateTime& t);

// An existing database file; AppError with the reason when it cannot be opened.
QSqlDatabase OpenDb(const QString& path);
// Prepares `sql` on the database of `path`, binds the values in order ("?" marks)
// and runs it; AppError with the database's text on failure. The query is left
// positioned before its first row.
QSqlQuery RunSql(const QString& path, const QString& sql, std::initializer_list<QVariant> values = {});
QSqlQuery RunSql(const QSqlDatabase& db, const QString& sql, std::initializer_list<QVariant> values = {});
// The trimmed text / integer of a column of the current row (by name, without regard
// to case); "" and `def` for a missing column or NULL.
QString FieldText(const QSqlQuery& q, const QString& column);
int FieldInt(const QSqlQuery& q, const QString& column, int def = 0);
bool FieldIsEmpty(const QSqlQuery& q, const QString& column);

// One transaction on a database: committed by Commit(), rolled back when left
// without it (an exception on the way). Work that replaces rows runs in one.
class DbTransaction {
public:
    explicit DbTransaction(const QSqlDatabase& db);
    ~DbTransaction();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;
    void Commit(); // AppError when the commit fails

private:
    QSqlDatabase db_;
    bool open_ = false;
};
// True while a DbTransaction of that connection is open: a statement that failed in it
// cannot be run again on its own.
bool InDbTransaction(const QSqlDatabase& db);
