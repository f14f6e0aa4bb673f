// The curve-point writer and reader.
#include "main/core/datapoints.h"

#include <algorithm>
#include <memory>
#include <sqlite3.h>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

#include "main/core/app_error.h"
#include "main/core/type_databases.h"
#include "platform/system.h"

namespace {

// Inside a batch a transaction is committed after this many points or this much
// time, whichever comes first.
constexpr int kBatchPoints = 500;
constexpr uint64_t kBatchMs = 200;

struct PointWriter {
    QString path;
    QSqlDatabase db;
    std::unique_ptr<QSqlQuery> insert;
    int batchDepth = 0;
    bool txOpen = false;
    int pending = 0;
    uint64_t txStart = 0;

    void CommitOpen()
    {
        if (!txOpen)
            return;
        txOpen = false;
        pending = 0;
        if (!db.commit()) {
            const QString why = db.lastError().text();
            db.rollback();
            throw AppError(why);
        }
    }

    void Begin()
    {
        if (txOpen)
            return;
        if (!db.transaction())
            throw AppError(db.lastError().text());
        txOpen = true;
        pending = 0;
        txStart = plat::TickMs();
    }

    void Release()
    {
        if (txOpen && db.isOpen())
            CommitOpen();
        txOpen = false;
        insert.reset();
        db = QSqlDatabase();
        path.clear();
    }

    // The prepared insert on the current group database, made again when the group
    // changed or its connection was closed by someone else.
    void Ensure()
    {
        if (insert && path == TypeDb.Series && db.isOpen())
            return;
        Release();
        db = OpenDb(TypeDb.Series);
        insert = std::make_unique<QSqlQuery>(db);
        if (!insert->prepare(QStringLiteral(
                "insert into DataList(SampleID, DataNo, TickCount, PosiValue, LoadValue, ExtnValue, ExpdValue, "
                "ExpdValue1, ExpdValue2, PressValue, PressValue1, PressValue2) "
                "values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))) {
            const QString why = insert->lastError().text();
            insert.reset();
            throw AppError(why);
        }
        path = TypeDb.Series;
        if (batchDepth > 0)
            Begin();
    }
};

PointWriter& Writer()
{
    static PointWriter w;
    return w;
}

} // namespace

void InsertDataPoint(const QString& SampleID, int DataNo, Single TickCount, Single PosiValue, Single LoadValue,
                     Single ExtnValue, Single ExpdValue, Single ExpdValue1, Single ExpdValue2, Single PressValue,
                     Single PressValue1, Single PressValue2)
{
    PointWriter& w = Writer();
    w.Ensure();
    QSqlQuery& q = *w.insert;
    q.bindValue(0, SampleID.trimmed());
    q.bindValue(1, DataNo);
    const Single values[] = {TickCount, PosiValue,  LoadValue,  ExtnValue,   ExpdValue,
                             ExpdValue1, ExpdValue2, PressValue, PressValue1, PressValue2};
    for (int i = 0; i < 10; ++i)
        q.bindValue(2 + i, static_cast<double>(values[i]));
    if (!q.exec())
        throw AppError(q.lastError().text());
    if (w.txOpen && (++w.pending >= kBatchPoints || plat::TickMs() - w.txStart >= kBatchMs)) {
        w.CommitOpen();
        w.Begin();
    }
}

DataPointBatch::DataPointBatch()
{
    PointWriter& w = Writer();
    w.Ensure();
    if (w.batchDepth++ == 0) {
        try {
            w.Begin();
        } catch (...) {
            --w.batchDepth;
            throw;
        }
    }
}

DataPointBatch::~DataPointBatch()
{
    if (!active_)
        return;
    try {
        Commit();
    } catch (const AppError& e) {
        qWarning() << "curve points not committed:" << e.text();
    }
}

void DataPointBatch::Commit()
{
    if (!active_)
        return;
    active_ = false;
    PointWriter& w = Writer();
    if (--w.batchDepth == 0 && w.db.isOpen())
        w.CommitOpen();
}

void CloseDataPointWriter()
{
    Writer().Release();
}

std::vector<DataPoint> LoadDataPoints(const QString& groupDb, const QString& SampleID)
{
    // A curve is read through a connection of its own, straight from the database
    // library: a long curve is read many times by the result code and the charts,
    // and a value-by-value read through the shared connection costs several times
    // as much. Only committed points are seen, which is every point of a run that
    // is not inside an open DataPointBatch.
    if (!QFileInfo::exists(groupDb))
        throw AppError(QStringLiteral("数据库文件不存在：") + groupDb);
    sqlite3* db = nullptr;
    auto fail = [&db, &groupDb](const char* what) {
        const QString why = QString::fromUtf8(db ? sqlite3_errmsg(db) : what);
        if (db)
            sqlite3_close(db);
        return AppError(QStringLiteral("无法读取曲线数据 %1：%2").arg(groupDb, why));
    };
    const QByteArray file = QFile::encodeName(groupDb);
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db); // a file that may only be read is read as it stands
        db = nullptr;
        if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw fail("open");
    }
    sqlite3_busy_timeout(db, 5000);
    // The points of a run that just ended still stand in the write-ahead log, where
    // reading them costs more than from the file; the log is folded back first,
    // as far as it can be without waiting for anyone.
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    const QByteArray id = SampleID.trimmed().toUtf8();
    // Room for the whole curve at once: growing the vector point by point costs
    // more than the reading itself. The point numbers of a run are consecutive, so
    // their range (two index look-ups) gives the size.
    auto bound = [db, &id](const char* sql) -> long long {
        sqlite3_stmt* q = nullptr;
        long long v = 0;
        if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(q, 1, id.constData(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(q) == SQLITE_ROW)
                v = sqlite3_column_int64(q, 0);
        }
        sqlite3_finalize(q);
        return v;
    };
    const long long span = bound("select max(DataNo) from DataList where SampleID = ?") -
                           bound("select min(DataNo) from DataList where SampleID = ?") + 1;
    std::vector<DataPoint> points;
    points.reserve(static_cast<size_t>(std::clamp(span, 0LL, 10000000LL)));
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "select DataNo, TickCount, PosiValue, LoadValue, ExtnValue, ExpdValue, ExpdValue1, "
                           "ExpdValue2, PressValue, PressValue1, PressValue2 from DataList where SampleID = ? "
                           "order by DataNo",
                           -1, &st, nullptr) != SQLITE_OK)
        throw fail("prepare");
    sqlite3_bind_text(st, 1, id.constData(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        DataPoint p;
        p.DataNo = sqlite3_column_int(st, 0);
        Single* fields[] = {&p.TickCount, &p.PosiValue, &p.LoadValue, &p.ExtnValue, &p.ExpdValue, &p.ExpdValue1,
                            &p.ExpdValue2, &p.PressValue, &p.PressValue1, &p.PressValue2};
        for (int i = 0; i < 10; ++i)
            *fields[i] = static_cast<Single>(sqlite3_column_double(st, 1 + i));
        points.push_back(p);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw fail("step");
    sqlite3_close(db);
    return points;
}
