// Databases of the current test type and group, and the statement helpers.
#include "main/core/type_databases.h"

#include <cmath>
#include <set>

#include <QSqlError>
#include <QSqlRecord>

#include "main/core/app_error.h"
#include "main/core/dm_xov.h"
#include "main/core/state.h"
#include "platform/db.h"
#include "platform/paths.h"

TypeDatabases TypeDb;

namespace {
const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
}

// Base of the other type paths. The name is trimmed, so a DirName read with outer blanks still
// leads to its folder, and the closing slash lets callers append a file name directly.
QString TypeFolder(const QString& dirName)
{
    return plat::WithSlash(plat::JoinPath(PathInfo.sExpPath, dirName.trimmed()));
}

QString TypeParamFolder(const QString& dirName)
{
    return plat::WithSlash(plat::JoinPath(TypeFolder(dirName), QString::fromLatin1(plat::names::ExpParam)));
}

QString TypeDataFolder(const QString& dirName)
{
    return plat::WithSlash(plat::JoinPath(TypeFolder(dirName), QString::fromLatin1(plat::names::ExpData)));
}

QString ExpsListPath(const QString& dirName)
{
    return TypeParamFolder(dirName) + QStringLiteral("ExpsList.mdb");
}

QString ExpParamDbPath(const QString& dirName)
{
    return TypeParamFolder(dirName) + QStringLiteral("ExpParam.mdb");
}

QString ExpParamIniPath(const QString& dirName)
{
    return TypeParamFolder(dirName) + QStringLiteral("ExpParam.ini");
}

QString GroupDbPath(const QString& dirName, const QString& seriesID)
{
    return TypeDataFolder(dirName) + seriesID.trimmed() + QStringLiteral(".mdb");
}

QString CurExpParamIniPath() { return ExpParamIniPath(CurExpType.DirName); }
QString CurGroupDbPath() { return GroupDbPath(CurExpType.DirName, CurSeries.SeriesID); }
QString TypeListDbPath() { return PathInfo.sDBPath + QStringLiteral("expInfo.mdb"); }

QString SystemDbPath() { return plat::JoinPath(PathInfo.sDBPath, QStringLiteral("SystemInfo.mdb")); }

QDateTime DbNow()
{
    // The data module's clock is used once that module exists; until then DM_xov is null and the
    // system time stands in.
    return DM_xov ? DM_xov->Clock.now() : QDateTime::currentDateTime();
}

QString DbDateText(const QDateTime& t) { return t.toString(kDateFormat); }

QSqlDatabase OpenDb(const QString& path)
{
    QString err;
    QSqlDatabase db = plat::OpenDatabase(path, false, &err);
    // Whether the handle is open decides, not the error text. If no reason was given, the message
    // names the path, so the exception is not empty.
    if (!db.isOpen())
        throw AppError(err.isEmpty() ? QStringLiteral("数据库打开失败：") + path : err);
    return db;
}

QSqlQuery RunSql(const QSqlDatabase& db, const QString& sql, std::initializer_list<QVariant> values)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw AppError(q.lastError().text());
    plat::BindValues(q, QVariantList(values));
    if (!q.exec())
        throw AppError(q.lastError().text());
    return q;
}

QSqlQuery RunSql(const QString& path, const QString& sql, std::initializer_list<QVariant> values)
{
    return RunSql(OpenDb(path), sql, values);
}

QString FieldText(const QSqlQuery& q, const QString& column)
{
    const QSqlRecord r = q.record();
    const int i = r.indexOf(column);
    // A missing column is not an error: it reads like NULL or a blank text, so callers cannot tell
    // the three apart.
    if (i < 0)
        return QString();
    const QVariant v = q.value(i);
    return v.isNull() ? QString() : v.toString().trimmed();
}

int FieldInt(const QSqlQuery& q, const QString& column, int def)
{
    const QString t = FieldText(q, column);
    bool ok = false;
    const int v = t.toInt(&ok);
    if (ok)
        return v;
    // A number beyond int (or not finite) has no int value: the default, not the
    // undefined result of the cast.
    const double d = t.toDouble(&ok);
    // The cast below drops the fraction towards zero, so the limits lie one beyond the int range:
    // "2147483647.9" still gives 2147483647 and "-2147483648.5" gives -2147483648, while
    // "2147483648" gives `def`. A text such as "3.7" fails toInt above and becomes 3 here.
    if (!ok || !std::isfinite(d) || d >= 2147483648.0 || d <= -2147483649.0)
        return def;
    return static_cast<int>(d);
}

bool FieldIsEmpty(const QSqlQuery& q, const QString& column)
{
    return FieldText(q, column).isEmpty();
}

namespace {

// Connection names of the DbTransaction objects now open, shared by InDbTransaction and the class.
// It is a multiset so that two entries with one name are counted separately, and a function-local
// static so that it exists at first use.
std::multiset<QString>& OpenTransactions()
{
    static std::multiset<QString> open;
    return open;
}

void EndTransaction(const QString& connection)
{
    auto& open = OpenTransactions();
    // Erasing through the iterator takes out one entry; erasing by name would drop the others of
    // that connection too.
    const auto it = open.find(connection);
    if (it != open.end())
        open.erase(it);
}

} // namespace

bool InDbTransaction(const QSqlDatabase& db)
{
    return OpenTransactions().count(db.connectionName()) > 0;
}

DbTransaction::DbTransaction(const QSqlDatabase& db) : db_(db)
{
    open_ = db_.transaction();
    // Throwing here means the destructor never runs, so nothing may be registered before the start
    // has succeeded.
    if (!open_)
        throw AppError(db_.lastError().text());
    OpenTransactions().insert(db_.connectionName());
}

DbTransaction::~DbTransaction()
{
    // After Commit, successful or not, there is nothing left to undo here.
    if (!open_)
        return;
    EndTransaction(db_.connectionName());
    db_.rollback();
}

void DbTransaction::Commit()
{
    if (!open_)
        return;
    // Cleared before the commit is tried: if that throws, the destructor must not roll back and
    // unregister a second time.
    open_ = false;
    EndTransaction(db_.connectionName());
    if (!db_.commit()) {
        // The reason is read first, because the rollback can replace the connection's last error.
        // The rollback has to happen here, since the destructor now skips it.
        const QString why = db_.lastError().text();
        db_.rollback();
        throw AppError(why);
    }
}
