/*
 * Lists, restores and purges entries of the current test type's group index, which is kept apart
 * from each group's own database file. A row built by LoadRecycleRows carries the SeriesID and,
 * where there is one, the specimen number, and the other two functions act on these keys alone.
 * PurgeRecycleRow must be given the node its row was loaded from, since the node decides which
 * table is cleared and whether the file goes. A group's file is deleted before the last index rows
 * that name it, so a failed deletion can be tried again from the list.
 */
#include "main/records/recycle_bin.h"

#include <QFile>
#include <QFileInfo>

#include "main/core/run_status.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/results/group_values.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

QString IndexDb()
{
    return ExpsListPath(CurExpType.DirName);
}

// Deletes a group's database file with its journal files. True when none is left.
bool RemoveGroupFile(const QString& seriesID, QString& error)
{
    const QString path = GroupDbPath(CurExpType.DirName, seriesID);
    // An open connection would keep the file in use, and Windows refuses to delete a file that is
    // open.
    plat::CloseDatabase(path);
    for (const QString& f : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        // A file that does not exist counts as removed, so a purge repeated after a partial
        // failure carries on with what is left.
        if (QFileInfo::exists(f) && !QFile::remove(f)) {
            error = QStringLiteral("无法删除文件：") + f;
            return false;
        }
    }
    return true;
}

int LoadDigits()
{
    plat::IniFile ini(CurExpParamIniPath());
    // The 2 serves twice: as text when the key is missing, and as a number when the stored text is
    // not an integer.
    return plat::StrToIntDef(ini.readString(QStringLiteral("ExpParam"), QStringLiteral("LoadDigit"), QStringLiteral("2")), 2);
}

} // namespace

std::vector<RecycleRow> LoadRecycleRows(int node)
{
    std::vector<RecycleRow> rows;
    const QString db = IndexDb();
    if (node == kRecycleDeleted) {
        // Specimens whose latest save is marked deleted.
        const int digits = LoadDigits();
        // Only the highest SaveTotal of a specimen decides: with saves 1 and 2, a 9 on save 1
        // alone does not list it. The join drops specimens without a group row, which belong to
        // node 1. The cast sorts specimen 10 after 2, where text order would put it before.
        QSqlQuery q = RunSql(db, QStringLiteral(
            "select g.seriesID as gid, g.seriesName as gname, s.SampleNo as no, s.ExpDate as d, s.MaxLoad as m, s.status as st "
            "from SeriesInfo g join SampleInfo s on s.SeriesID = g.seriesID "
            "where s.DelTotal = 9 and s.SaveTotal = (select max(t.SaveTotal) from SampleInfo t "
            "where t.SeriesID = s.SeriesID and t.SampleNo = s.SampleNo) "
            "order by g.expdate desc, g.seriesID, cast(s.SampleNo as integer)"));
        while (q.next()) {
            RecycleRow r;
            r.caption = FieldText(q, QStringLiteral("gname"));
            r.seriesID = FieldText(q, QStringLiteral("gid"));
            r.sampleNo = r.sub1 = FieldText(q, QStringLiteral("no"));
            r.sub2 = FieldText(q, QStringLiteral("d"));
            // A run that did not finish has no maximum force of a result.
            if (FieldInt(q, QStringLiteral("st")) != kFinishedRun)
                r.sub3 = QStringLiteral("未完成");
            else if (!FieldIsEmpty(q, QStringLiteral("m")))
                r.sub3 = plat::FormatFixed(q.value(QStringLiteral("m")).toDouble(), digits);
            rows.push_back(r);
        }
    } else if (node == kRecycleLostSeries) {
        // There is one row per save, so a group with three saves is listed three times under the
        // same SeriesID.
        QSqlQuery q = RunSql(db, QStringLiteral("select * from SampleInfo where SeriesID not in (select seriesID from SeriesInfo) "
                                                "order by ExpDate desc"));
        while (q.next()) {
            RecycleRow r;
            r.caption = r.seriesID = FieldText(q, QStringLiteral("SeriesID"));
            r.sampleNo = r.sub1 = FieldText(q, QStringLiteral("SampleNo"));
            r.sub2 = FieldText(q, QStringLiteral("ExpDate"));
            rows.push_back(r);
        }
    } else if (node == kRecycleLostData) {
        // These groups have no specimen, so sampleNo stays empty.
        QSqlQuery q = RunSql(db, QStringLiteral("select * from SeriesInfo where seriesID not in (select SeriesID from SampleInfo) "
                                                "order by expdate desc"));
        while (q.next()) {
            RecycleRow r;
            r.caption = r.seriesID = FieldText(q, QStringLiteral("seriesID"));
            r.sub1 = FieldText(q, QStringLiteral("seriesName"));
            r.sub2 = FieldText(q, QStringLiteral("expdate"));
            rows.push_back(r);
        }
    }
    return rows;
}

void RestoreRecycleRow(const RecycleRow& row)
{
    QSqlDatabase db = OpenDb(IndexDb());
    // Both marks are cleared together or not at all.
    DbTransaction t(db);
    RunSql(db, QStringLiteral("update SeriesInfo set DelTotal = 0 where seriesID = ?"), {row.seriesID});
    RunSql(db, QStringLiteral("update SampleInfo set DelTotal = 0 where SeriesID = ? and SampleNo = ?"),
           {row.seriesID, row.sampleNo});
    t.Commit();
    // The specimen counts in its group's values again.
    RenewGroupValues(row.seriesID);
}

bool PurgeRecycleRow(int node, const RecycleRow& row, QString& error)
{
    QSqlDatabase db = OpenDb(IndexDb());
    if (node == kRecycleLostSeries) {
        // The file goes first: when it cannot be deleted, the index still shows it.
        if (!RemoveGroupFile(row.seriesID, error))
            return false;
        // The whole group goes, whichever of its rows was chosen; row.sampleNo plays no part.
        RunSql(db, QStringLiteral("delete from SampleInfo where SeriesID = ?"), {row.seriesID});
        return true;
    }
    if (node == kRecycleLostData) {
        if (!RemoveGroupFile(row.seriesID, error))
            return false;
        RunSql(db, QStringLiteral("delete from SeriesInfo where seriesID = ?"), {row.seriesID});
        return true;
    }
    // A deleted specimen: its rows go; the group goes with its last specimen.
    DbTransaction t(db);
    // Saves of the specimen that are not marked 9 stay, and the count below then keeps the group.
    RunSql(db, QStringLiteral("delete from SampleInfo where SeriesID = ? and SampleNo = ? and DelTotal = 9"),
           {row.seriesID, row.sampleNo});
    // Counted inside the transaction, so the delete above is already taken into account. With two
    // specimens of one save each, purging the first leaves 1 and keeps the group; purging the
    // second leaves 0.
    QSqlQuery left = RunSql(db, QStringLiteral("select count(*) from SampleInfo where SeriesID = ?"), {row.seriesID});
    const bool last = left.next() && left.value(0).toInt() == 0;
    // The commit comes before the file is touched, because a rollback could not bring a deleted
    // file back.
    t.Commit();
    if (!last)
        return true;
    // Without its file the group would be listed as one without data; with the
    // file left behind it stays in the index so that it can be removed later.
    if (!RemoveGroupFile(row.seriesID, error))
        return false;
    RunSql(db, QStringLiteral("delete from SeriesInfo where seriesID = ?"), {row.seriesID});
    return true;
}
