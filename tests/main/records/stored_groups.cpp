/*
 * Builds a stored group by plain SQL, without running a test. The type's index gets the group row
 * and one row per specimen entry; then, if wanted, a copy of the type's result database is filled
 * with the matching rows. Both sides share the same IDs and save total, so missing IDs are settled
 * before the first insert.
 */
#include "stored_groups.h"

#include <QFile>

#include "main/core/type_databases.h"
#include "platform/system.h"

QString StoreGroup(const QString& expPath, const QString& dir, StoredGroup g)
{
    if (g.id.isEmpty())
        g.id = plat::NewGuid();
    const QString folder = expPath + dir;
    const QString index = folder + "/ExpParam/ExpsList.mdb";
    const QString file = folder + "/ExpData/" + g.id + ".mdb";
    int saves = g.saveTotal;
    // By reference, so a generated ID stays in the entry and serves both the index and the group's
    // file.
    for (StoredSpecimen& s : g.specimens) {
        if (s.id.isEmpty())
            s.id = plat::NewGuid();
        // Entries with saves 1, 2 and 1 and a group total of 0 give 2; a larger given total
        // stands.
        saves = std::max(saves, s.save);
    }
    // Each group a minute later than the one before: lists by date are predictable.
    static int made = 0;
    ++made;
    // The count runs on through the whole process: group 1 gets 10:01, group 61 gets 11:01.
    const QString date = QString("2024-03-05 %1:%2:00").arg(10 + made / 60, 2, 10, QChar('0')).arg(made % 60, 2, 10, QChar('0'));
    RunSql(index, "insert into SeriesInfo(seriesID, seriesName, Username, expdate, SampleTotal, Shape, SaveTotal, DelTotal) "
                  "values(?,?,?,?,?,?,?,?)",
           {g.id, g.name, "tester", date, int(g.specimens.size()), "圆形", saves, g.del});
    // Two saves of one specimen are two entries, hence two rows with the same number and force.
    for (const StoredSpecimen& s : g.specimens)
        RunSql(index, "insert into SampleInfo(SeriesID, SampleID, SampleNo, ExpDate, MaxLoad, SaveTotal, DelTotal, "
                      "status) values(?,?,?,?,?,?,?,?)",
               {g.id, s.id, s.no, date, 1234.5678 * s.no, s.save, s.del, s.status});
    if (!g.file)
        return g.id;
    QFile::copy(folder + "/ExpParam/ExpResult.mdb", file);
    QSqlDatabase db = OpenDb(file);
    RunSql(db, "insert into SeriesInfo(seriesID, seriesName, Shape, SaveTotal) values(?,?,?,?)", {g.id, g.name, "圆形", saves});
    RunSql(db, "insert into SeriesParam(SeriesID, pName, pValue, pType) values(?,?,?,?)", {g.id, "钢筋牌号", "HRB400E", 2});
    RunSql(db, "insert into SeriesParam(SeriesID, pName, pValue, pType) values(?,?,?,?)", {g.id, "试件数量", "2", 1});
    for (const StoredSpecimen& s : g.specimens) {
        RunSql(db, "insert into SampleInfo(SeriesID, SampleID, SampleNo, SaveTotal) values(?,?,?,?)", {g.id, s.id, s.no, s.save});
        RunSql(db, "insert into sampleParam(sampleID, ParamType, ParamName, ParamValue, Shape) values(?,?,?,?,?)",
               {s.id, "用户参数", "直径(mm)", QString::number(18 + s.no), "圆形"});
        RunSql(db, "insert into sampleParam(sampleID, ParamType, ParamName, ParamValue, Shape) values(?,?,?,?,?)",
               {s.id, "用户参数", "标距(mm)", "100", "无关"});
        // This row's shape differs from the group's, unlike the diameter row above.
        RunSql(db, "insert into sampleParam(sampleID, ParamType, ParamName, ParamValue, Shape) values(?,?,?,?,?)",
               {s.id, "用户参数", "其他形状", "x", "矩形"});
        RunSql(db, "insert into sampleParam(sampleID, ParamType, ParamName, ParamValue, Shape) values(?,?,?,?,?)",
               {s.id, "结果参数", "抗拉强度(MPa)", QString::number(600 + s.no), "无关"});
        // One transaction per specimen, so its points are committed together.
        DbTransaction t(db);
        for (int i = 0; i < s.points; ++i)
            RunSql(db, "insert into DataList(SampleID, DataNo, TickCount, PosiValue, LoadValue, ExtnValue) values(?,?,?,?,?,?)",
                   {s.id, i, 0.2 * (i + 1), i / 10.0, 1000.0 * s.no + 10.0 * i, i / 100.0});
        t.Commit();
    }
    return g.id;
}
