#include "sim/simtype.h"
#include "sim/simmodepieces.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace xovsim {

QString SpecimenForType(int code, const QString& kindText)
{
    const QString kind = kindText.trimmed();
    if (const QString own = ModeSpecimenForCode(code); !own.isEmpty())
        return own;
    if (kind == QStringLiteral("抗折试验") || (kind.isEmpty() && code >= 81 && code <= 119))
        return QStringLiteral("beam");
    if (kind == QStringLiteral("抗压试验") || (kind.isEmpty() && code >= 61 && code <= 80)) {
        if (code == 62 || code == 63 || code == 69)
            return QStringLiteral("mortar");
        return QStringLiteral("cube");
    }
    return QStringLiteral("steel");
}

bool TypeFollower::CurrentType(int* testCode, QString* kindText) const
{
    const QString path = QDir(home_).filePath(QStringLiteral("DataBase/expInfo.mdb"));
    if (!QFileInfo::exists(path))
        return false;
    static QAtomicInt serial;
    const QString name = QStringLiteral("xovsim-type-%1").arg(serial.fetchAndAddRelaxed(1));
    bool found = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        if (db.open()) {
            QSqlQuery q(db);
            // The newest use first; before any use, the program opens the first
            // active type of the catalogue.
            const char* const queries[] = {
                "select t.reserve1, t.TypeName from ExpsList l join ExpTypeList t on t.ExpID = l.ExpID "
                "where t.deletesign = 0 and t.IsActive = 1 order by l.ExpDate desc limit 1",
                "select reserve1, TypeName from ExpTypeList where deletesign = 0 and IsActive = 1 "
                "order by showOrder limit 1",
            };
            for (const char* sql : queries) {
                if (q.exec(QLatin1String(sql)) && q.next()) {
                    *testCode = q.value(0).toString().trimmed().toInt();
                    *kindText = q.value(1).toString().trimmed();
                    found = true;
                    break;
                }
            }
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return found;
}

QString TypeFollower::Kind() const
{
    int code = 0;
    QString kind;
    if (!CurrentType(&code, &kind))
        return QStringLiteral("steel");
    return SpecimenForType(code, kind);
}

} // namespace xovsim
