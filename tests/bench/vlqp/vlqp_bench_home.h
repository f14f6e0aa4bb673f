// The benchmarks' installation of platform 1: a starter installation with a stored
// rebar group whose specimens carry results and long curves.
#pragma once

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "main/core/dm_xov.h"
#include "main/core/exptype.h"
#include "main/core/startup_settings.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/upload_settings.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "platform/system.h"
#include "support/starter_home.h"

// A starter installation set to platform 1 with a rebar group of `count` specimens,
// each with its results and a curve of `points` points, listed in the type's index as
// saved once on 2024-03-01; the specimens' IDs.
struct VlqpBenchHome {
    // Declared first so that it is destroyed last, once the databases in the folder are closed and
    // `dm` is gone.
    QTemporaryDir home;
    // In SampleNo order: specimen n is ids[n - 1].
    QStringList ids;
    // The global DM_xov points here while the object lives, so two of these must not be in use at
    // the same time.
    TDM_xov dm;

    VlqpBenchHome(int count, int points)
    {
        CopyTree(StarterInstallation(), home.path());
        qputenv("KALMORA_HOME", home.path().toUtf8());
        ResetProgramState();
        FillPathInfo(home.path());
        DM_xov = &dm;
        QDir().mkpath(home.path() + "/shangchuan");
        plat::IniFile pz(PzSetIniPath());
        pz.writeString("SC_Param", "upload", "1");
        pz.writeInteger("SC_Flag", "ULServer", 1);
        pz.writeString("SC_Param", "ClientID", "LAB-1");
        LoadUploadSettings();
        CurUser.UserName = "tester";
        CurExpType.ExpID = QString::fromLatin1(kRebarID);
        OpenExpType();
        CurSeries.SeriesID = plat::NewGuid();
        CurSeries.SeriesName = "BENCH-1";
        CurSeries.SampleCount = count;
        const QString db = CurGroupDbPath();
        // The group's database starts as a copy of the type's ExpResult.mdb, which brings the
        // tables filled below.
        QFile::copy(TypeParamFolder(CurExpType.DirName) + "ExpResult.mdb", db);
        TypeDb.Series = db;
        RunSql(db, "insert into SeriesParam (SeriesID, pName, pValue) values (?, '牌号', 'HRB400')", {CurSeries.SeriesID});
        QSqlDatabase sql = OpenDb(db);
        // One transaction for the whole group: 100 specimens of 10,000 points make 1,000,000
        // DataList rows, and without it each insert would commit by itself.
        DbTransaction tx(sql);
        // Prepared once and executed again for each row. Values bind by position, so the
        // addBindValue calls must keep the order of the columns.
        QSqlQuery point(sql), param(sql);
        point.prepare("insert into DataList (SampleID, DataNo, TickCount, LoadValue, PosiValue, ExtnValue) "
                      "values (?, ?, ?, ?, ?, 0)");
        param.prepare("insert into sampleParam (sampleID, ParamType, ParamName, ParamValue) values (?, '基本参数', ?, ?)");
        for (int n = 1; n <= count; ++n) {
            const QString id = plat::NewGuid();
            ids << id;
            RunSql(sql, "insert into sampleInfo (SeriesID, SampleID, SampleNo) values (?, ?, ?)",
                   {CurSeries.SeriesID, id, n});
            for (const char* name : {"直径", "原始横截面积", "原始标距", "下屈服力", "下屈服强度", "最大力", "抗拉强度"}) {
                param.addBindValue(id);
                param.addBindValue(QString::fromUtf8(name));
                param.addBindValue(QStringLiteral("123.45"));
                param.exec();
            }
            // The force rises in a straight line to 175000 whatever the number of points. With
            // 10,000 points, i = 5000 gives tick 50, load 87500 and position 25; with 20 points, i
            // = 20 gives 0.2, 175000 and 0.1.
            for (int i = 1; i <= points; ++i) {
                point.addBindValue(id);
                point.addBindValue(i);
                point.addBindValue(0.01 * i);
                point.addBindValue(175000.0 * i / points);
                point.addBindValue(0.005 * i);
                point.exec();
            }
        }
        tx.Commit();
        // The index is a database of its own, so it gets its own transaction after the group's
        // rows are committed.
        QSqlDatabase index = OpenDb(TypeDb.ExpsList);
        DbTransaction itx(index);
        RunSql(index, "insert into SeriesInfo (SeriesID, SeriesName, ExpDate, SampleTotal, SaveTotal) values (?, ?, ?, ?, 1)",
               {CurSeries.SeriesID, CurSeries.SeriesName, "2024-03-01 08:00:00", count});
        for (int n = 1; n <= count; ++n)
            RunSql(index, "insert into SampleInfo (SeriesID, SampleID, SampleNo, ExpDate, SaveTotal) values (?, ?, ?, ?, 1)",
                   {CurSeries.SeriesID, ids[n - 1], n, "2024-03-01 08:00:00"});
        itx.Commit();
    }
    // The body runs before the members are destroyed, so DM_xov is cleared while `dm` still
    // exists. KALMORA_HOME stays set.
    ~VlqpBenchHome()
    {
        plat::CloseAllDatabases();
        DM_xov = nullptr;
    }
};

