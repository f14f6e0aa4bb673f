// The LMPV and QNRS exporters' test ground: an installation with both exporters
// registered, the platforms' own tables behind shangchuan/LinkDB.udl (LMPV) and
// shangchuan/LinkDB_read.udl (QNRS) on a SQLite file or a MariaDB database, and a
// group of three rebar specimens whose group number is a hostile text. The bodies
// of the checks that hold on either database live here, run by both.
#pragma once

#include <vector>

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include "main/platforms/dispatcher.h"
#include "main/platforms/platform_home.h"

class LmpvQnrsTest : public PlatformHome {
protected:
    void SetUp() override;

    // Both links to the SQLite file shangchuan/platform.db (made here).
    void LinkSqlite();
    // Statements on the database behind a link, in order.
    void PlatformExec(const QString& udl, const QStringList& statements);
    // The rows of a query there, each as its columns (dates as "yyyy-MM-dd HH:mm:ss").
    std::vector<QStringList> PlatformRows(const QString& udl, const QString& sql, const QVariantList& binds = {});
    // Rows of the queue database's test_nu, the same way.
    std::vector<QStringList> QueueRows(const QString& sql, const QVariantList& binds = {});

    // The LMPV tables, with task rows for the group and for bystanders.
    void MakeLmpvTables();
    // The QNRS sample table "GJYC_Sample" named for the rebar type in pz_set.ini.
    void MakeQnrsTable();

    // The group: three specimens of the rebar type, the first two with curves.
    void MakeGroupOfThree();
    void SelectSpecimen(int number); // CurSeries.SampleID / SampleIndex
    // Exports the three specimens in turn through the dispatcher; `afterEach` sees
    // the state after each one.
    template <typename F>
    void ExportEach(F afterEach)
    {
        for (int n = 1; n <= 3; ++n) {
            SelectSpecimen(n);
            UploadResults();
            afterEach(n);
        }
    }

    // Platform 8, its tables and the group, the type named as the platform lists it.
    void PrepareLmpv();

    // What both databases must show.
    void CheckLmpvGroup();
    void CheckQnrsGroup();

    static inline const QString kGroup = QStringLiteral("G'1 or 1=1 --");
    QStringList ids_; // specimen IDs, number 1 first
};
