// The installation of the row exporters' tests: the exporters registered with the
// dispatcher, the laboratory and device numbers set, and specimens ended the way a run
// leaves them (results stored, curve stored, the run's times and peaks set), exported
// through the dispatcher as the end of a specimen does.
#pragma once

#include <map>

#include <QDir>
#include <QFileInfo>
#include <QSqlRecord>

#include "main/core/state.h"
#include "main/platforms/dispatcher.h"
#include "main/platforms/exporters_nbjq.h"
#include "main/platforms/platform_home.h"
#include "main/run/live_display.h"
#include "main/run/run_values.h"
#include "platform/db.h"

class RowExportTest : public PlatformHome {
protected:
    void SetUp() override
    {
        PlatformHome::SetUp();
        UploadFlag = 1;
        RegisterNbjqExporters();
        PzSet().writeString("SC_Param", "ClientID", "LAB-1");
        PzSet().writeString("SC_Param", "SBBH", "DEV-7");
        MachineCapacityT = 30;
        Dispatch.ShowServerPanel = [this](const QString& text) { panel = text; };
    }

    // The settings of platform `code` loaded as at start-up.
    void UsePlatform(int code)
    {
        PzSet().writeString("SC_Flag", "ULServer", QString::number(code));
        LoadUploadSettings();
        ASSERT_EQ(ULServer, code);
    }

    // Specimen `number` of the current group ends: its parameters and curve stored
    // (loads in N), its peak, times and the highest load rate shown as the run left them.
    QString EndSpecimen(int number, const QStringList& params, const std::vector<Point>& curve, float maxLoad = 3110)
    {
        const QString id = AddSpecimen(number, params);
        AddCurve(id, curve);
        CurSeries.MaxLoad = maxLoad;
        CurSeries.MaxPosi = 12.5f;
        RunVals.TestStartStamp = QDateTime(QDate(2024, 3, 5), QTime(9, 10, number));
        RunVals.TestEndStamp = QDateTime(QDate(2024, 3, 5), QTime(9, 12, 30 + number));
        PeakLoadRate = 2.345f;
        return id;
    }

    // A platform database file made from SQL text.
    QString MakeDb(const QString& rel, const QStringList& statements)
    {
        const QString path = Path(rel);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QString error;
        EXPECT_TRUE(plat::CreateOwnerOnlyDatabaseFile(path, &error)) << error.toStdString();
        for (const QString& sql : statements)
            RunSql(path, sql);
        return path;
    }

    // Every row of `table` ordered by its first column, each as column → value.
    using Row = std::map<QString, QVariant>;
    std::vector<Row> Rows(const QString& db, const QString& table, const QString& order = "rowid")
    {
        std::vector<Row> out;
        QSqlQuery q = RunSql(db, QStringLiteral("select * from \"%1\" order by %2").arg(table, order));
        while (q.next()) {
            Row r;
            for (int i = 0; i < q.record().count(); ++i)
                r[q.record().fieldName(i)] = q.value(i);
            out.push_back(r);
        }
        return out;
    }

    QString RunInfo(const char* key) const { return PzSet().readString("RunInfo", key); }
    QString LinkFlag() const { return PzSet().readString("SC_Flag", "Link_Flag"); }

    QString panel;
};
