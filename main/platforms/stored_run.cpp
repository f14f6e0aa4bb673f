/*
 * Rebuilds a specimen's timing from the group database: its start and end dates, their distance in
 * seconds, the time of the last curve point and the steepest load rise. Dates that do not parse
 * stay invalid, and the duration then keeps its default.
 */
#include "main/platforms/stored_run.h"

#include <vector>

#include "main/core/type_databases.h"

namespace {

QDateTime StoredDate(const QString& text)
{
    return QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

double HighestLoadRate(const std::vector<std::pair<double, double>>& pts)
{
    if (pts.size() < 2)
        return 0;
    double best = 0;
    bool any = false;
    size_t i = 0;
    for (size_t j = 1; j < pts.size(); ++j) {
        // Moves the start forward while the window still spans at least 1.0; i never goes back, so
        // times must ascend. With times 0, 0.5, 1.0, 1.5 and loads 0, 1000, 4000, 6000 the rates
        // are 4 and 5, and 5 is returned.
        while (i + 1 < j && pts[j].first - pts[i + 1].first >= 1.0)
            ++i;
        const double dt = pts[j].first - pts[i].first;
        if (dt < 1.0)
            continue;
        const double rate = (pts[j].second - pts[i].second) / 1000 / dt;
        if (!any || rate > best)
            best = rate;
        any = true;
    }
    // A curve with no window of 1.0 falls back to its overall slope: 0 to 2000 within 0.5 gives 4.
    if (!any) {
        const double dt = pts.back().first - pts.front().first;
        if (dt > 0)
            best = (pts.back().second - pts.front().second) / 1000 / dt;
    }
    return best > 0 ? best : 0;
}

StoredSpecimenRun ReadStoredSpecimenRun(const QString& groupDb, const QString& sampleID)
{
    StoredSpecimenRun out;
    const QString id = sampleID.trimmed();
    QSqlQuery info = RunSql(groupDb, QStringLiteral("select ExpDate, EndDate from SampleInfo where SampleID = ? order by rowid"),
                            {id});
    if (info.next()) {
        out.begin = StoredDate(FieldText(info, QStringLiteral("ExpDate")));
        out.end = StoredDate(FieldText(info, QStringLiteral("EndDate")));
        if (out.begin.isValid() && out.end.isValid())
            out.duration = std::max<qint64>(0, out.begin.msecsTo(out.end)) / 1000.0;
    }
    std::vector<std::pair<double, double>> pts;
    QSqlQuery curve =
        RunSql(groupDb, QStringLiteral("select TickCount, LoadValue from DataList where SampleID = ? order by DataNo"), {id});
    while (curve.next())
        pts.emplace_back(curve.value(0).toDouble(), curve.value(1).toDouble());
    if (!pts.empty())
        out.lastPointTime = pts.back().first;
    out.maxLoadRate = HighestLoadRate(pts);
    return out;
}
