/*
 * Shared steps of a platform export: facts are taken from the stored curve, a layout is picked
 * from a two-way column table, a reader resolves its values, and a connection is held while the
 * row is written. The exporter fills its run values before it makes the reader, which keeps its
 * own copy.
 */
#include "main/platforms/export_common.h"

#include "main/core/app_error.h"
#include "main/platforms/dispatcher.h"
#include "main/platforms/platform_db.h"
#include "platform/numtext.h"

double LastStoredTime(const std::vector<StoredPoint>& points)
{
    return points.empty() ? 0 : points.back().tick;
}

int HighestLoadIndex(const std::vector<StoredPoint>& points)
{
    // Only a strictly higher load replaces the best, so loads 5, 9, 9 give index 1.
    int best = -1;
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
        // Only a null pointer drops the column; an empty text stays and is passed on.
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
    return [params = SpecimenReader(sampleID), run](ValueSource source, const QString& name) -> QString {
        if (source != ValueSource::Run)
            return params(source, name);
        const auto it = run.constFind(name);
        if (it == run.constEnd())
            throw AppError(QStringLiteral("导出列的取值“%1”不存在。").arg(name));
        return *it;
    };
}

ExportDb::ExportDb(const QString& source, const QString& name) : name_(name)
{
    QString error;
    db_ = OpenPlatformDb(source, name, &error);
    if (!db_.isOpen()) {
        ClosePlatformDb(name);
        throw AppError(error.isEmpty() ? QStringLiteral("无法打开数据库：") + source : error);
    }
}

ExportDb::~ExportDb()
{
    // Qt expects no QSqlDatabase copy to be left when a named connection is removed, so the member
    // lets go first.
    db_ = QSqlDatabase();
    ClosePlatformDb(name_);
}

void ShowServerPanel(const QString& text)
{
    if (Dispatch.ShowServerPanel)
        Dispatch.ShowServerPanel(text);
}
