/*
 * Helpers for writing a finished specimen to another program's database. They read the stored
 * curve and pick its end and peak, turn a platform's column layout into column specs, supply the
 * reader that resolves each spec's source to a text, and hold the target connection open for the
 * life of an ExportDb. When the database is not ready, the failure is recorded in the exchange
 * status instead.
 */
#include "main/platforms/specimen_export.h"

#include <QSqlQuery>

#include "main/core/app_error.h"
#include "main/core/type_databases.h"
#include "main/platforms/dispatcher.h"
#include "main/platforms/exchange_status.h"
#include "main/platforms/lookups.h"
#include "main/platforms/platform_db.h"
#include "platform/numtext.h"

// Ordered by DataNo because LastStoredTime takes the last element as the end of the run.
std::vector<StoredPoint> ReadStoredCurve(const QString& sampleID)
{
    std::vector<StoredPoint> points;
    QSqlQuery q = RunSql(CurGroupDbPath(),
                         QStringLiteral("select TickCount, LoadValue from DataList where SampleID = ? order by DataNo"),
                         {sampleID.trimmed()});
    while (q.next())
        points.push_back({q.value(0).toDouble(), q.value(1).toDouble()});
    return points;
}

double LastStoredTime(const std::vector<StoredPoint>& points)
{
    return points.empty() ? 0 : points.back().tick;
}

int HighestLoadIndex(const std::vector<StoredPoint>& points)
{
    int best = -1;
    // The strict comparison keeps the first of equal peaks: loads 5, 9, 9 give index 1. An empty
    // curve gives -1, which callers must test before indexing.
    for (int i = 0; i < int(points.size()); ++i)
        if (best < 0 || points[size_t(i)].load > points[size_t(best)].load)
            best = i;
    return best;
}

std::vector<ColumnSpec> LayoutColumns(std::span<const LayoutColumn> columns, bool tensile)
{
    std::vector<ColumnSpec> out;
    for (const LayoutColumn& c : columns) {
        const char* param = tensile ? c.tensile : c.compress;
        // A null parameter name means the column does not exist for this kind of test, so it is
        // left out rather than written empty.
        if (param)
            out.push_back({c.column, tensile ? c.tensileSource : c.compressSource, param, EmptyRule::AsIs});
    }
    return out;
}

QString Fixed2(double value)
{
    return plat::FormatFixed(value, 2);
}

ParamReader ExportReader(const QString& sampleID, const QHash<QString, QString>& run)
{
    // Captures copies, so the reader may outlive the caller's arguments. A name missing from the
    // run values throws, while a Fixed source returns the name itself as the value.
    return [sampleID, run](ValueSource source, const QString& name) -> QString {
        switch (source) {
        case ValueSource::SampleParam:
            return ReadSampleParamValue(sampleID, name);
        case ValueSource::SeriesParam:
            return GetSeriesParamValue(name);
        case ValueSource::Run: {
            const auto it = run.constFind(name);
            if (it == run.constEnd())
                throw AppError(QStringLiteral("导出列的取值“%1”不存在。").arg(name));
            return *it;
        }
        case ValueSource::Fixed:
            break;
        }
        return name;
    };
}

ExportDb::ExportDb(const QString& source, const QString& name) : name_(name)
{
    QString error;
    db_ = OpenPlatformDb(source, name, &error);
    if (!db_.isOpen()) {
        // The destructor does not run when a constructor throws, so the named connection is closed
        // here.
        ClosePlatformDb(name);
        throw AppError(error.isEmpty() ? QStringLiteral("无法打开数据库：") + source : error);
    }
}

ExportDb::~ExportDb()
{
    // Qt expects no QSqlDatabase copy to remain when a connection is removed, so this handle is
    // released before the close.
    db_ = QSqlDatabase();
    ClosePlatformDb(name_);
}

void RecordDbNotReady(const QString& seriesName, int sampleIndex)
{
    WriteLinkFlag(QString::fromLatin1(linkflag::DbFailed));
    const QString text = QStringLiteral("数据库未连接，试验编号%1第%2个试件的数据未导出！").arg(seriesName).arg(sampleIndex);
    WriteRunInfo(QStringLiteral("Upload_Status"), text);
    WriteRunInfo(QStringLiteral("Upload_Code"), QStringLiteral("-1"));
    WriteRunInfo(QStringLiteral("ErrorMessage"), text);
}

void ShowServerPanel(const QString& text)
{
    if (Dispatch.ShowServerPanel)
        Dispatch.ShowServerPanel(text);
}
