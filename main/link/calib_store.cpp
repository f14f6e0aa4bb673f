/*
 * Keeps a calibration channel's points in step across setup.ini, CalibTable and the controller
 * registers, and moves them to and from the history and the print table. Points travel as
 * StoredCalibPoint texts and become numbers only for CalibTable and the registers. A save can go
 * through WriteCalibPoints, which sends first and stores what arrived, or through
 * StoreCalibPoints, which stores at once and leaves the sending to its caller. History rows are
 * numbered by grid row, not by point, so HistoryToPoints has to translate them before they can be
 * stored again.
 */
#include "main/link/calib_store.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "main/core/grid_model.h"
#include "main/core/report_program.h"
#include "main/core/setup_files.h"
#include "main/core/state.h"
#include "main/link/calib.h"
#include "main/link/calib_run.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

// The file name is joined on without a separator, so PathInfo.sDBPath has to end in one; the same
// holds for sBinPath in PrintDbPath.
QString NormalDbPath()
{
    return PathInfo.sDBPath + QStringLiteral("Normal.mdb");
}

QString PrintDbPath()
{
    return PathInfo.sBinPath + QStringLiteral("database/PrintList.mdb");
}

// An empty or unreadable cell counts as 0, so such a point still reaches the table and the
// registers as a number.
Single CellNumber(const QString& text)
{
    return Single(plat::StrToFloatDef(text.trimmed(), 0));
}

} // namespace

// The trimmed text goes into setup.ini as typed, while CalibTable and the returned writes take its
// parsed value: a code cell of "abc" stays "abc" in the file but is 0 in the other two. Nothing is
// sent here.
RegisterWrites StoreCalibPoints(int channel, const QList<StoredCalibPoint>& points)
{
    plat::IniFile ini(SetupIniPath());
    const CalibChannelPlace& place = CalibPlace(channel);
    const QString setSec = QLatin1String(place.SetSection);
    const QString codeSec = QLatin1String(place.CodeSection);
    const QString actSec = CalibRunEngine::MeasuredSection(channel);
    const QString wcSec = CalibRunEngine::ErrorSection(channel);
    RegisterWrites writes;
    for (const StoredCalibPoint& p : points) {
        // Has to come before CalibTable.Point and the register lookups, which are given the point
        // number as it is.
        if (p.point < 1 || p.point > CalibPointCount)
            continue;
        const QString key = QString::number(p.point);
        ini.writeString(setSec, key, p.set.trimmed());
        ini.writeString(actSec, key, p.measured.trimmed());
        ini.writeString(codeSec, key, p.code.trimmed());
        ini.writeString(wcSec, key, p.error.trimmed());
        const Single set = CellNumber(p.set);
        const Single code = CellNumber(p.code);
        CalibTable.Point(channel, p.point) = {set, code};
        writes.append({CalibSetRegister(channel, p.point), set});
        writes.append({CalibCodeRegister(channel, p.point), code});
    }
    return writes;
}

// Sends a set value and a code for each valid point, waits for the outcome, then hands the points
// that arrived whole to StoreCalibPoints.
bool WriteCalibPoints(ControllerWriter& writer, int channel, const QList<StoredCalibPoint>& points,
                      const std::function<void(int)>& progress, WriteOutcome* outcome)
{
    QList<StoredCalibPoint> valid;
    RegisterWrites writes;
    for (const StoredCalibPoint& p : points) {
        if (p.point < 1 || p.point > CalibPointCount)
            continue;
        // valid and writes grow together, so valid[i] owns writes 2i and 2i + 1. Skipping a bad
        // point in only one of them would shift the check against arrived below.
        valid.append(p);
        writes.append({CalibSetRegister(channel, p.point), CellNumber(p.set)});
        writes.append({CalibCodeRegister(channel, p.point), CellNumber(p.code)});
    }
    QVector<bool> arrived;
    const WriteOutcome result = writer.WriteAndWait(writes, progress, &arrived);
    if (outcome)
        *outcome = result;
    QList<StoredCalibPoint> kept;
    // After a partial send a point is kept only if both its halves arrived: the second valid point
    // (i = 1) needs flags 2 and 3. value() gives false past the end of the list, so a write
    // without a flag counts as not arrived.
    for (int i = 0; i < valid.size(); ++i)
        if (result == WriteOutcome::Arrived || (arrived.value(2 * i) && arrived.value(2 * i + 1)))
            kept.append(valid[i]);
    // The returned writes are dropped on purpose, since these values have just been sent.
    StoreCalibPoints(channel, kept);
    return result == WriteOutcome::Arrived;
}

// Can be called before each use: the file is created only when absent, and an existing BDHistory
// is left as it is. error may be null.
bool OpenCalibHistory(QString* error)
{
    const QString path = NormalDbPath();
    if (!QFile::exists(path) && !plat::CreateOwnerOnlyDatabaseFile(path, error))
        return false;
    QSqlDatabase db = plat::OpenDatabase(path, false, error);
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS BDHistory ("
                               "ID INTEGER PRIMARY KEY AUTOINCREMENT, BDType INTEGER DEFAULT 0, "
                               "BDDate TEXT COLLATE NOCASE, BDIndex INTEGER DEFAULT 0, "
                               "SetValue TEXT COLLATE NOCASE, ActValue TEXT COLLATE NOCASE, "
                               "AD TEXT COLLATE NOCASE, WC TEXT COLLATE NOCASE, Memo1 TEXT COLLATE NOCASE)"))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
}

// The rows of a save go in as one transaction, so a row that fails takes the earlier ones back
// with it. Channel and stamp are all that ties a save together; two saves of a channel under the
// same stamp would be read back as one.
bool AppendCalibHistory(int channel, const QString& stamp, const QList<StoredCalibPoint>& rows, QString* error)
{
    if (!OpenCalibHistory(error))
        return false;
    QSqlDatabase db = plat::OpenDatabase(NormalDbPath());
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO BDHistory (BDType, BDDate, BDIndex, SetValue, ActValue, AD, WC, Memo1) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, '')"));
    int index = 0;
    for (const StoredCalibPoint& r : rows) {
        q.bindValue(0, channel);
        q.bindValue(1, stamp);
        // Counts list positions from 1, whatever r.point says, so the caller must pass the points
        // in grid order without gaps for HistoryToPoints to find the right ones again.
        q.bindValue(2, ++index);
        q.bindValue(3, r.set.trimmed());
        q.bindValue(4, r.measured.trimmed());
        q.bindValue(5, r.code.trimmed());
        q.bindValue(6, r.error.trimmed());
        if (!q.exec()) {
            if (error)
                *error = q.lastError().text();
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    return true;
}

// The file is looked for first because OpenCalibHistory would otherwise create it just for a look
// at the list. BDDate is sorted as text, so newest comes first only with stamps whose text order
// is their time order.
QStringList CalibHistoryDates(int channel)
{
    QStringList dates;
    if (!QFile::exists(NormalDbPath()) || !OpenCalibHistory(nullptr))
        return dates;
    QSqlQuery q(plat::OpenDatabase(NormalDbPath()));
    q.prepare(QStringLiteral("SELECT DISTINCT BDDate FROM BDHistory WHERE BDType = ? ORDER BY BDDate DESC"));
    q.bindValue(0, channel);
    if (q.exec())
        while (q.next())
            dates << q.value(0).toString().trimmed();
    return dates;
}

// A missing database, a failed query and an unknown date all give an empty list.
QList<QStringList> CalibHistoryRows(int channel, const QString& date)
{
    QList<QStringList> rows;
    if (!QFile::exists(NormalDbPath()) || !OpenCalibHistory(nullptr))
        return rows;
    QSqlQuery q(plat::OpenDatabase(NormalDbPath()));
    q.prepare(QStringLiteral("SELECT BDIndex, SetValue, ActValue, AD, WC FROM BDHistory "
                             "WHERE BDDate = ? AND BDType = ? ORDER BY BDIndex"));
    q.bindValue(0, date.trimmed());
    q.bindValue(1, channel);
    if (q.exec())
        while (q.next())
            rows.append({q.value(0).toString(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                         q.value(3).toString().trimmed(), q.value(4).toString().trimmed()});
    return rows;
}

// Load row 3 becomes point 4 and row 14 point 15, while extensometer row 3 stays point 3. Row 15
// is dropped for load and position, which have 14 rows; an unreadable index reads as 0 and is
// dropped too.
QList<StoredCalibPoint> HistoryToPoints(int channel, const QList<QStringList>& rows)
{
    QList<StoredCalibPoint> points;
    for (const QStringList& r : rows) {
        const int row = int(plat::StrToIntDef(r.value(0), 0));
        if (row < 1 || row > CalibRunEngine::RowCount(channel))
            continue;
        points.append({CalibRunEngine::PointOfRow(channel, row), r.value(1), r.value(2), r.value(3), r.value(4)});
    }
    return points;
}

QString CalibPrintHandover(int channel, const GridModel& grid, bool* declined)
{
    if (declined)
        *declined = false;
    // Settled before anything is written, so a refusal leaves the print table and the ini as they
    // were. It returns an empty text like a success does; only declined tells the two apart.
    if (!EndReportPrograms(true)) {
        if (declined)
            *declined = true;
        return QString();
    }
    // Row 0 holds the headings and is not printed.
    const int rows = grid.rowCount() - 1;
    {
        QString error;
        QSqlDatabase db = plat::OpenDatabase(PrintDbPath(), false, &error);
        if (!db.isOpen())
            return error;
        QSqlQuery q(db);
        // The old rows are deleted inside the transaction, so a failed insert brings the previous
        // print data back.
        if (!db.transaction() || !q.exec(QStringLiteral("DELETE FROM BD_print"))) {
            const QString e = q.lastError().text();
            db.rollback();
            return e.isEmpty() ? db.lastError().text() : e;
        }
        q.prepare(QStringLiteral("INSERT INTO BD_print (pType, bIndex, bSetValue, bTestValue, bAD, bWC) "
                                 "VALUES (1, ?, ?, ?, ?, ?)"));
        for (int r = 1; r <= rows; ++r) {
            q.bindValue(0, QStringLiteral("第 %1 标定点").arg(r));
            for (int c = 1; c <= 4; ++c)
                q.bindValue(c, grid.cell(c, r).trimmed());
            if (!q.exec()) {
                const QString e = q.lastError().text();
                db.rollback();
                return e;
            }
        }
        if (!db.commit())
            return db.lastError().text();
    }
    static const char* const kTemplates[] = {"力值标定打印.tsr", "位移标定打印.tsr", "引伸计1标定打印.tsr",
                                             "引伸计2标定打印.tsr"};
    // Reached only once the rows are committed, and written before the start of the report
    // program. channel must be 0 to 3 as it indexes kTemplates; PrintType is one higher, so
    // position (1) gives 2.
    plat::IniFile ini(ReportSetupIniPath());
    const QString sec = QStringLiteral("report");
    ini.writeString(sec, QStringLiteral("ExpPath"), PathInfo.sRootPath.trimmed());
    ini.writeString(sec, QStringLiteral("ShowType"), QStringLiteral("2"));
    ini.writeInteger(sec, QStringLiteral("PrintType"), channel + 1);
    ini.writeString(sec, QStringLiteral("SeriesID"), QString());
    ini.writeString(sec, QStringLiteral("ExpPathName"), QString());
    ini.writeInteger(sec, QStringLiteral("SampleCount"), rows);
    ini.writeString(sec, QStringLiteral("BDDBPath"), PrintDbPath());
    ini.writeString(sec, QStringLiteral("LastModule"), QString::fromUtf8(kTemplates[channel]));
    for (const char* key : {"YAxis", "YSign", "XAxis", "XSign"})
        ini.writeString(sec, QLatin1String(key), QString());
    return StartReportProgram();
}
