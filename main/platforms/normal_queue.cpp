/*
 * Gives the writers of the local upload queue their database, row keys, number and curve texts,
 * and turns a queue failure into one operator message. A writer takes the database from
 * UseUploadQueue and then hands its statements to WriteToQueue, which runs them in one
 * transaction. Both report a failure in the same order: a Link_Flag, the text in Upload_Status,
 * then an AppError with that same text. UploadSet.UploadDbReady carries the state of the queue
 * database from one export to the next.
 */
#include "main/platforms/normal_queue.h"

#include <QSqlQuery>

#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/exchange_status.h"
#include "main/platforms/lookups.h"
#include "main/platforms/probes.h"
#include "main/platforms/upload_settings.h"
#include "main/platforms/upload_tables.h"
#include "platform/numtext.h"

QSqlDatabase OpenUploadQueue()
{
    return OpenDb(UploadQueueDbPath());
}

QString QueueText(const QString& text)
{
    const QString t = text.trimmed();
    // QString("") is empty but not null, and a null string would be bound as SQL NULL.
    return t.isNull() ? QString("") : t;
}

RowKey NormalKey(bool withLab, const QString& sbbh, const QString& testNo, const QString& testType,
                 const QString& curOrder)
{
    RowKey key;
    if (withLab)
        key.emplace_back(QStringLiteral("SYSBH"), QueueText(UploadSet.ClientID));
    key.emplace_back(QStringLiteral("SBBH"), QueueText(sbbh));
    key.emplace_back(QStringLiteral("TestNo"), QueueText(testNo));
    key.emplace_back(QStringLiteral("TestTypeCode"), QueueText(testType));
    // Without CurOrder the key matches the rows of every specimen of the group that share its
    // other values, so a caller who means one specimen must pass the number.
    if (!curOrder.isEmpty())
        key.emplace_back(QStringLiteral("CurOrder"), QueueText(curOrder));
    return key;
}

QString QueueTimeText(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

double ParamNumber(const QString& text)
{
    const std::optional<double> v = plat::ParseReal(text);
    // Thrown from inside the `write` of WriteToQueue, this skips the commit and its text becomes
    // the reason shown to the operator.
    if (!v)
        throw AppError(plat::InvalidFloatText(text.trimmed()));
    return *v;
}

std::vector<StoredPoint> ReadSpecimenCurve(const QString& sampleID)
{
    std::vector<StoredPoint> points;
    QSqlQuery q = RunSql(TypeDb.Series,
                         QStringLiteral("select TickCount, LoadValue, PosiValue from DataList where SampleID = ? order by DataNo"),
                         {sampleID.trimmed()});
    while (q.next())
        points.push_back({q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble()});
    return points;
}

QString S16CurveText(const std::vector<StoredPoint>& points)
{
    QString text;
    // A load of 12340 N becomes "12.34;". The last value is closed by ";" as well.
    for (const StoredPoint& p : points)
        text += plat::FormatFixed(p.load / 1000, 2) + u';';
    return text;
}

QString WqbCurveText(const std::vector<StoredPoint>& points)
{
    // The origin is written whatever the first stored point is. One point at 0.5 s with 12340 N
    // gives "0,0;0.50,12.34000;", and without points "0,0;" remains.
    QString text = QStringLiteral("0,0;");
    for (const StoredPoint& p : points)
        text += plat::FormatFixed(p.tick, 2) + u',' + plat::FormatFixed(p.load / 1000, 5) + u';';
    return text;
}

QString S28CurveText(const std::vector<StoredPoint>& points)
{
    QStringList parts;
    parts.reserve(qsizetype(points.size()));
    // Points (0.5 s, 12340 N) and (1 s, 20000 N) give "0.500-12.340|1.000-20.000", with no
    // separator at the end.
    for (const StoredPoint& p : points)
        parts << plat::FormatFixed(p.tick, 3) + u'-' + plat::FormatFixed(p.load / 1000, 3);
    return parts.join(u'|');
}

QString BuildS16CurveText()
{
    return S16CurveText(ReadSpecimenCurve(CurSeries.SampleID));
}

QString BuildWQBCurveText()
{
    return WqbCurveText(ReadSpecimenCurve(CurSeries.SampleID));
}

QString BuildS28CurveText()
{
    return S28CurveText(ReadSpecimenCurve(CurSeries.SampleID));
}

namespace {

// What happened to the queue, then what was not done, then why.
QString NotQueuedText(const QString& happened, const QString& groupNo, int specimenNo, const QString& reason)
{
    // Both values go in through one arg() call, so a group number that itself contains "%2" is not
    // filled in by the specimen number.
    QString text = happened + QStringLiteral("，试验组%1第%2个试件的结果未写入上传队列。")
                                  .arg(groupNo.trimmed(), QString::number(specimenNo));
    if (!reason.trimmed().isEmpty())
        text += QStringLiteral("原因：") + reason.trimmed();
    return text;
}

} // namespace

QString QueueNotReadyText(const QString& groupNo, int specimenNo, const QString& reason)
{
    return NotQueuedText(QStringLiteral("本地数据库sctemp.mdb未连接"), groupNo, specimenNo, reason);
}

QString QueueNotWrittenText(const QString& groupNo, int specimenNo, const QString& reason)
{
    return NotQueuedText(QStringLiteral("本地数据库sctemp.mdb写入失败"), groupNo, specimenNo, reason);
}

void WriteToQueue(const QSqlDatabase& db, const QString& groupNo, int specimenNo, const std::function<void()>& write)
{
    // `tx` lives inside the try block, so the transaction has ended before the handler writes the
    // flag and the text. Only AppError is translated; another exception type passes through
    // without a report.
    try {
        DbTransaction tx(db);
        write();
        tx.Commit();
    } catch (const AppError& e) {
        const QString text = QueueNotWrittenText(groupNo, specimenNo, e.text());
        WriteLinkFlag(QString::fromLatin1(linkflag::ExportFailed));
        WriteRunInfo(QStringLiteral("Upload_Status"), text);
        throw AppError(text);
    }
}

QSqlDatabase UseUploadQueue(int specimenNo)
{
    QString reason;
    // The check runs only while the flag is down. The flag is then tested again, so a check that
    // raised it lets this same export go on.
    if (!UploadSet.UploadDbReady)
        reason = CheckLocalUploadDb().error;
    if (UploadSet.UploadDbReady) {
        try {
            return OpenUploadQueue();
        } catch (const AppError& e) {
            // Gone since it was checked: the next export checks it again.
            UploadSet.UploadDbReady = false;
            reason = e.text();
        }
    }
    const QString text = QueueNotReadyText(CurSeries.SeriesName, specimenNo, reason);
    WriteLinkFlag(QString::fromLatin1(linkflag::DbFailed));
    WriteRunInfo(QStringLiteral("Upload_Status"), text);
    throw AppError(text);
}

ParamReader SpecimenReader(const QString& sampleID)
{
    // The lambda holds its own copy of sampleID and may outlive the caller's string. Every source
    // other than SampleParam is read from the group's parameters, which would include a
    // ValueSource added later.
    return [sampleID](ValueSource source, const QString& name) {
        return source == ValueSource::SampleParam ? ReadSampleParamValue(sampleID, name) : GetSeriesParamValue(name);
    };
}
