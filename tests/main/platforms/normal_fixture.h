// The writers of the queue table Normal and of platform 30's tables, on a test
// installation: a group of three specimens with stored results, group parameters
// and curves, the queue database of the installation, and the rows read back.
#pragma once

#include <vector>

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantMap>

#include "main/core/state.h"
#include "main/platforms/dispatcher.h"
#include "main/platforms/platform_home.h"
#include "main/platforms/upload_tables.h"
#include "main/run/run_values.h"

class NormalFixture : public PlatformHome {
protected:
    void SetUp() override
    {
        PlatformHome::SetUp();
        UploadFlag = 1;
        UploadSet.ClientID = QStringLiteral("LAB01");
        UploadSet.SBBH = QStringLiteral("DEV7");
        UploadSet.UploadDbReady = true;
        CurUser.UserName = QStringLiteral("张三");
    }

    // Rows of a queue table in ID order, columns by name.
    std::vector<QVariantMap> Rows(const QString& table) const
    {
        std::vector<QVariantMap> out;
        QSqlQuery q = RunSql(UploadQueueDbPath(), QStringLiteral("select * from %1 order by 1").arg(table));
        while (q.next()) {
            QVariantMap m;
            const QSqlRecord r = q.record();
            for (int i = 0; i < r.count(); ++i)
                m.insert(r.fieldName(i), q.value(i));
            out.push_back(m);
        }
        return out;
    }

    // Makes specimen `number` of the current group the one that just ended: its
    // times, its highest load and position, the time of its last point.
    void EndSpecimen(const QString& sampleID, int number, double maxLoadN, double maxPosi, double lastTime)
    {
        CurSeries.SampleID = sampleID;
        CurSeries.SampleIndex = number;
        CurSeries.MaxLoad = float(maxLoadN);
        CurSeries.MaxPosi = float(maxPosi);
        RunVals.LastPointTime = float(lastTime);
        RunVals.TestStartStamp = QDateTime(QDate(2024, 3, 5), QTime(9, 10 + number, 5));
        RunVals.TestEndStamp = QDateTime(QDate(2024, 3, 5), QTime(9, 11 + number, 7));
    }
};
