/*
 * Reads one text column through a query on a platform connection held for the length of the call;
 * an empty table gives an empty list.
 */
#include "main/platforms/rwpz_bend_results.h"

#include <QSqlQuery>

#include "main/core/type_databases.h"
#include "main/platforms/platform_db.h"
#include "main/platforms/upload_settings.h"

QStringList ReadBendResults()
{
    const PlatformDbScope platform(UploadSet.DataBasePath, QStringLiteral("rwpz.bendresult"));
    QSqlQuery q = RunSql(platform.db(), QStringLiteral("select BendResult from BendResult order by ID"));
    QStringList forms;
    while (q.next())
        forms << FieldText(q, QStringLiteral("BendResult"));
    return forms;
}
