#include "main/records/own_areas.h"

#include <algorithm>
#include <cmath>
#include <QSqlQuery>
#include <QStringList>

#include "main/core/params.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/results/load_rate.h"
#include "main/results/size_rows.h"
#include "platform/numtext.h"

namespace {

// An area as a record prints it: to 0.01 mm², without trailing zeros.
QString AreaText(double area)
{
    return plat::FloatToStr(std::round(area * 100) / 100);
}

} // namespace

OwnAreas SpecimensOwnAreas(const QString& groupDb, const std::vector<std::pair<qlonglong, QString>>& specimens)
{
    OwnAreas out;
    {
        QSqlQuery q = RunSql(groupDb, QStringLiteral("select pValue from SeriesParam where pName = ?"),
                             {size_rows::kSize});
        out.size = q.next() ? q.value(0).toString().trimmed() : QString();
    }
    // A group with no size at all (metal compression pieces, measured one by one) gives
    // none of its specimens' areas: each is the specimen's own.
    const bool sizeless = out.size.isEmpty();
    const std::optional<double> section = SizeSection(CurExpType.TypeSign1, out.size);
    if (!section && !sizeless)
        return out;
    out.sizeArea = section.value_or(0);
    const QString name = AreaParamName();
    for (const auto& [no, id] : specimens) {
        QSqlQuery q = RunSql(groupDb,
                             QStringLiteral("select ParamValue from sampleParam where sampleID = ? and "
                                            "ParamType = '用户参数' and ParamName = ?"),
                             {id.trimmed(), name});
        if (!q.next())
            continue;
        const QString stored = q.value(0).toString().trimmed();
        const auto area = plat::ParseReal(stored);
        // Stored as a Single or rounded to 0.01 mm², an area of the size's own section
        // reads the same to 0.01 mm² (17671.46 for Φ150).
        if (area && *area > 0 && (sizeless || AreaText(*area) != AreaText(*section)))
            out.specimens.push_back({no, stored});
    }
    return out;
}

QString OwnAreaNote(const OwnAreas& areas)
{
    // Without a size there is nothing to set an area against: the record lists each
    // specimen's area in its rows.
    if (areas.specimens.empty() || areas.size.isEmpty())
        return {};
    // The specimens of one area together, the areas in the order of their first specimen.
    std::vector<std::pair<QString, QStringList>> byArea;
    for (const OwnArea& s : areas.specimens) {
        auto it = std::find_if(byArea.begin(), byArea.end(), [&](const auto& a) { return a.first == s.area; });
        if (it == byArea.end())
            it = byArea.insert(byArea.end(), {s.area, {}});
        it->second << QString::number(s.no);
    }
    QString note = QStringLiteral("注：");
    for (size_t i = 0; i < byArea.size(); ++i) {
        const auto& [area, numbers] = byArea[i];
        note += i == 0 ? QStringLiteral("试件%1的强度按截面积%2 mm²计算").arg(numbers.join(u'、'), area)
                       : QStringLiteral("，试件%1按%2 mm²计算").arg(numbers.join(u'、'), area);
    }
    return note + QStringLiteral("（试件规格%1的截面积为%2 mm²）。").arg(areas.size, AreaText(areas.sizeArea));
}
