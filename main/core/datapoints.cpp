// The curve-point writer and reader.
#include "main/core/datapoints.h"

#include <algorithm>
#include <cerrno>
#include <sqlite3.h>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QtDebug>

#include "main/core/app_error.h"
#include "main/core/type_databases.h"
#include "platform/db.h"
#include "platform/system.h"

namespace {

// Inside a batch a transaction is committed after this many points or this much
// time, whichever comes first. The clock is looked at every few points only.
constexpr int kBatchPoints = 500;
constexpr uint64_t kBatchMs = 200;
constexpr int kClockEvery = 16;

// The database library's own handle of a Qt connection (the driver and the program
// use the same libsqlite3).
sqlite3* HandleOf(const QSqlDatabase& db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

bool NoRoom(int rc, sqlite3* h)
{
    const int sysErr = h ? sqlite3_system_errno(h) : 0;
    return (rc & 0xFF) == SQLITE_FULL || sysErr == ENOSPC || sysErr == EDQUOT || sysErr == EFBIG;
}

// The points are bound and stepped straight on the connection's handle: a value
// bound through the Qt layer passes through a variant each time, which costs more
// than the insert itself.
struct PointWriter {
    QString path;
    QSqlDatabase db; // keeps the connection, and so the handle, alive
    sqlite3* handle = nullptr;
    sqlite3_stmt* insert = nullptr;
    QString boundSample;
    QByteArray boundSampleUtf8;
    int batchDepth = 0;
    bool txOpen = false;
    int pending = 0;
    uint64_t txStart = 0;

    [[noreturn]] void Fail(int rc, const QString& doing)
    {
        const bool full = NoRoom(rc, handle);
        const QString why = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString::fromUtf8(sqlite3_errstr(rc));
        throw PointStoreError(QStringLiteral("%1：%2").arg(doing, why), full);
    }

    void Exec(const char* sql, const QString& doing)
    {
        const int rc = sqlite3_exec(handle, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            Fail(rc, doing);
    }

    void CommitOpen()
    {
        if (!txOpen)
            return;
        txOpen = false;
        pending = 0;
        const int rc = sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            // Not committed: the points of this transaction are not kept.
            const bool full = NoRoom(rc, handle);
            const QString why = QString::fromUtf8(sqlite3_errmsg(handle));
            if (!sqlite3_get_autocommit(handle))
                sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
            throw PointStoreError(QStringLiteral("曲线数据提交失败：") + why, full);
        }
    }

    void Begin()
    {
        if (txOpen)
            return;
        Exec("BEGIN", QStringLiteral("曲线数据事务无法开始"));
        txOpen = true;
        pending = 0;
        txStart = plat::TickMs();
    }

    void Release()
    {
        if (txOpen && handle && db.isOpen()) {
            try {
                CommitOpen();
            } catch (const AppError& e) {
                qWarning() << "curve points not committed:" << e.text();
            }
        }
        txOpen = false;
        if (insert)
            sqlite3_finalize(insert);
        insert = nullptr;
        handle = nullptr;
        boundSample.clear();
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
        handle = HandleOf(db);
        if (!handle)
            throw AppError(QStringLiteral("曲线数据库无法写入：") + TypeDb.Series);
        const int rc = sqlite3_prepare_v3(
            handle,
            "insert into DataList(SampleID, DataNo, TickCount, PosiValue, LoadValue, ExtnValue, ExpdValue, "
            "ExpdValue1, ExpdValue2, PressValue, PressValue1, PressValue2) "
            "values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            -1, SQLITE_PREPARE_PERSISTENT, &insert, nullptr);
        if (rc != SQLITE_OK) {
            insert = nullptr;
            Fail(rc, QStringLiteral("曲线数据无法写入"));
        }
        path = TypeDb.Series;
        if (batchDepth > 0)
            Begin();
    }

    void Store(const QString& SampleID, int DataNo, const Single (&values)[10])
    {
        if (SampleID != boundSample) {
            boundSample = SampleID;
            boundSampleUtf8 = SampleID.trimmed().toUtf8();
            // Bindings stay until they are replaced: the run's id is bound once.
            sqlite3_bind_text(insert, 1, boundSampleUtf8.constData(), int(boundSampleUtf8.size()), SQLITE_STATIC);
        }
        sqlite3_bind_int(insert, 2, DataNo);
        for (int i = 0; i < 10; ++i)
            sqlite3_bind_double(insert, 3 + i, static_cast<double>(values[i]));
        const int rc = sqlite3_step(insert);
        sqlite3_reset(insert);
        if (rc != SQLITE_DONE)
            Fail(rc, QStringLiteral("曲线数据无法写入"));
        if (txOpen && (++pending >= kBatchPoints || (pending % kClockEvery == 0 && plat::TickMs() - txStart >= kBatchMs))) {
            CommitOpen();
            Begin();
        }
    }
};

PointWriter& Writer()
{
    static PointWriter& w = [] () -> PointWriter& {
        static PointWriter writer;
        // The statement goes before its connection: a handle with a statement left on
        // it would stay open behind the closed connection.
        plat::OnConnectionClosing([](const QString& name) {
            if (writer.db.isValid() && writer.db.connectionName() == name)
                writer.Release();
        });
        return writer;
    }();
    return w;
}

} // namespace

PointStoreError::PointStoreError(const QString& text, bool diskFull) : AppError(text), diskFull_(diskFull) {}

void InsertDataPoint(const QString& SampleID, int DataNo, Single TickCount, Single PosiValue, Single LoadValue,
                     Single ExtnValue, Single ExpdValue, Single ExpdValue1, Single ExpdValue2, Single PressValue,
                     Single PressValue1, Single PressValue2)
{
    PointWriter& w = Writer();
    w.Ensure();
    const Single values[10] = {TickCount, PosiValue,  LoadValue,  ExtnValue,   ExpdValue,
                               ExpdValue1, ExpdValue2, PressValue, PressValue1, PressValue2};
    w.Store(SampleID, DataNo, values);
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

int PeakPoint(const std::vector<DataPoint>& points)
{
    int peak = -1;
    for (size_t i = 0; i < points.size(); ++i)
        if (peak < 0 || points[i].LoadValue > points[size_t(peak)].LoadValue)
            peak = int(i);
    return peak;
}
