/*
 * Keeps a test group's specimen sizes apart from the type's shared parameter rows and derives from
 * a bar's diameter what depends on it. Sizes travel as three texts whose places follow
 * ShapeSizeNames; OwnSizes checks them both before they are stored and after they are read back.
 * GiveTypeShapeSizes writes sizes into the type's rows and returns the diameter, which
 * StepOneFromDiameter can turn into a loading rate. The database functions work on the current
 * type, so CurExpType and TypeDb must be set beforehand.
 */
#include "main/core/group_size.h"

#include <cmath>

#include <QFile>
#include <QSqlQuery>

#include "main/core/app_error.h"
#include "main/core/params.h"
#include "main/core/rounding/rounding.h"
#include "main/core/state.h"
#include "main/core/text_codecs.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

const QString kDiameter = QStringLiteral("直径");

// Zero, negative and non-numeric texts are refused; the finite test also stops an infinity, which
// would pass the comparison with 0.
bool IsSize(const QString& text)
{
    const auto v = plat::ParseReal(text.trimmed());
    return v && std::isfinite(*v) && *v > 0;
}

// `sizes` at the places the shape has a size, "" elsewhere; none when a size the
// shape has is missing or no size, or the type does not know the shape.
std::optional<ShapeSizes> OwnSizes(const QString& shape, const ShapeSizes& sizes)
{
    const ShapeSizes names = ShapeSizeNames(shape);
    ShapeSizes out;
    bool any = false;
    for (size_t i = 0; i < 3; ++i) {
        // A place without a name is skipped, so its text cannot fail the check and comes out
        // empty: with only the first place named, "20", "x", "" gives "20", "", "".
        if (names[i].isEmpty())
            continue;
        if (!IsSize(sizes[i]))
            return std::nullopt;
        out[i] = sizes[i].trimmed();
        any = true;
    }
    return any ? std::optional<ShapeSizes>(out) : std::nullopt;
}

// The sizes of the group's newest run, as its parameter rows hold them.
std::optional<ShapeSizes> NewestRunSizes(const QString& seriesID, const QString& shape)
{
    const QString db = GroupDbPath(CurExpType.DirName, seriesID);
    if (!QFile::exists(db))
        return std::nullopt;
    // Null is let in explicitly because in SQL a comparison with null is never true, so DelTotal <
    // 9 alone would drop those runs. Among runs of equal ExpDate the higher rowid wins.
    QSqlQuery run = RunSql(TypeDb.ExpsList,
                           QStringLiteral("select SampleID from SampleInfo where SeriesID = ? and "
                                          "(DelTotal < 9 or DelTotal is null) order by ExpDate desc, rowid desc"),
                           {seriesID});
    if (!run.next())
        return std::nullopt;
    const QString id = run.value(0).toString().trimmed();
    run.finish();
    const ShapeSizes names = ShapeSizeNames(shape);
    ShapeSizes sizes;
    for (size_t i = 0; i < 3; ++i) {
        if (names[i].isEmpty())
            continue;
        QSqlQuery q = RunSql(db,
                             QStringLiteral("select ParamValue from sampleParam where sampleID = ? and ParamType = '用户参数' "
                                            "and ParamName = ? and (Shape = ? or Shape = '无关')"),
                             {id, names[i], shape});
        if (q.next())
            sizes[i] = q.value(0).toString().trimmed();
    }
    // A missing parameter row leaves its place empty, and OwnSizes then rejects the whole set
    // instead of returning part of it.
    return OwnSizes(shape, sizes);
}

} // namespace

ShapeSizes TypeShapeSizes(const QString& shape)
{
    const ShapeSizes names = ShapeSizeNames(shape.trimmed());
    ShapeSizes sizes;
    for (size_t i = 0; i < 3; ++i) {
        if (names[i].isEmpty())
            continue;
        QSqlQuery q = RunSql(TypeDb.ExpParam,
                             QStringLiteral("select ParamValue from Exp_Std_Params where ParamType = '用户参数' "
                                            "and ParamName = ? and Shape = ?"),
                             {names[i], shape.trimmed()});
        if (q.next())
            sizes[i] = q.value(0).toString().trimmed();
    }
    return sizes;
}

std::optional<ShapeSizes> GroupShapeSizes(const QString& seriesID, const QString& shape)
{
    const QString id = seriesID.trimmed(), s = shape.trimmed();
    if (id.isEmpty() || s.isEmpty())
        return std::nullopt;
    try {
        QSqlQuery q = RunSql(TypeDb.ExpsList, QStringLiteral("select ShapeValue from SeriesInfo where seriesID = ?"), {id});
        const QString kept = q.next() ? q.value(0).toString().trimmed() : QString();
        q.finish();
        if (!kept.isEmpty()) {
            const QStringList parts = plat::SplitStr(kept, QString::fromLatin1(ListDelim));
            // More than three parts would overrun the array; such a text, like one OwnSizes
            // refuses, falls through to the newest run.
            if (parts.size() <= 3) {
                ShapeSizes sizes;
                for (int i = 0; i < parts.size(); ++i)
                    sizes[size_t(i)] = parts[i];
                if (const auto own = OwnSizes(s, sizes))
                    return own;
            }
        }
        return NewestRunSizes(id, s);
    } catch (const AppError&) {
        // An AppError from either lookup is answered like unknown sizes, so the caller needs no
        // handler for it.
        return std::nullopt;
    }
}

bool KeepGroupShapeSizes(const QString& seriesID, const QString& shape, const ShapeSizes& sizes)
{
    const QString id = seriesID.trimmed();
    const auto own = OwnSizes(shape.trimmed(), sizes);
    if (id.isEmpty() || !own)
        return false;
    QStringList parts;
    for (const QString& v : *own)
        parts << v;
    // All three places are joined, empty ones too, so positions survive: a lone 20 in the first
    // place becomes "20{|}{|}".
    const QString text = parts.join(QString::fromLatin1(ListDelim));
    // GroupShapeSizes reads this copy in the type's index; the group's database gets the same text
    // only if its file exists.
    RunSql(TypeDb.ExpsList, QStringLiteral("update SeriesInfo set ShapeValue = ? where seriesID = ?"), {text, id});
    const QString db = GroupDbPath(CurExpType.DirName, id);
    if (QFile::exists(db))
        RunSql(db, QStringLiteral("update SeriesInfo set ShapeValue = ? where seriesID = ?"), {text, id});
    return true;
}

bool TypeHoldsSizes(const ShapeSizes& type, const ShapeSizes& group)
{
    // Numbers are compared, not texts, so "10" and "10.0" match, while a text that is no number on
    // either side counts as a difference. A group without sizes gives true.
    for (size_t i = 0; i < 3; ++i) {
        if (group[i].trimmed().isEmpty())
            continue;
        const auto t = plat::ParseReal(type[i].trimmed());
        const auto g = plat::ParseReal(group[i].trimmed());
        if (!t || !g || *t != *g)
            return false;
    }
    return true;
}

// The length drops where the factor changes: a diameter of 14 gives 140, but 16 gives 80.
Single BarGaugeLength(Single d)
{
    return d > 14 ? 5 * d : 10 * d;
}

QString GiveTypeBarGauge(const QString& diameter, const QString& shape)
{
    const QString d = diameter.trimmed();
    if (d.isEmpty())
        return QString();
    const Single length = BarGaugeLength(static_cast<Single>(plat::StrToFloatDef(d, 0)));
    const QString rule = GetRoundRule(TypeDb.ExpParam, QStringLiteral("原始标距"), shape);
    const QString text = RoundByRule(plat::SingleToStr(length), rule);
    // The rounding rule is looked up for the shape, but the update has no shape condition: each
    // typed row of this name gets the length.
    RunSql(TypeDb.ExpParam,
           QStringLiteral("update Exp_Std_Params set ParamValue = ? where paramType = '用户参数' and ParamName = '原始标距' "
                          "and ParamSubType1 = '输入参数'"),
           {text});
    return text;
}

QString GiveTypeShapeSizes(const QString& shape, const ShapeSizes& sizes)
{
    const QString s = shape.trimmed();
    CalcOrigArea(s, sizes[0], sizes[1], sizes[2]);
    const ShapeSizes names = ShapeSizeNames(s);
    QString diameter;
    for (size_t i = 0; i < 3; ++i)
        if (names[i] == kDiameter)
            diameter = sizes[i].trimmed();
    GiveTypeBarGauge(diameter, s);
    return diameter;
}

bool StepOneFromDiameter(const QString& diameter)
{
    WorkbenchModel& m = Workbench();
    if (diameter.trimmed().isEmpty() || m.steps[0].mode != StepForce)
        return false;
    // ForceRateFromDiameter leaves its result in the step itself, so the rate is read back only
    // after it succeeds.
    if (!m.ForceRateFromDiameter(0, diameter, CurExpType.TypeSign1))
        return false;
    const QString rate = m.steps[0].rate.trimmed();
    plat::IniFile(CurExpParamIniPath()).writeString(QStringLiteral("CtrlParam"), QStringLiteral("oneParam"), rate);
    ShowGroupLoadRate(rate);
    // Sent last, so that listeners find the step, the ini value and the group's grid row already
    // updated.
    m.NotifyChanged();
    return true;
}

void ShowGroupLoadRate(const QString& rate)
{
    // A tensile group's loading rate row is what its force-control step runs at (the
    // group sets the step from it when made): once the step takes the rate of the
    // group's own size, the row, the query page and the printed record say that rate.
    if (CurExpType.ExpType != QStringLiteral("拉伸试验") || CurSeries.SeriesID.isEmpty() || TypeDb.Series.isEmpty())
        return;
    const QString name = QStringLiteral("载荷速度(kN/s)");
    RunSql(TypeDb.Series, QStringLiteral("update SeriesParam set pValue = ? where seriesID = ? and pName = ?"),
           {rate, CurSeries.SeriesID, name});
    GridModel& grid = Workbench().seriesGrid;
    // Row 0 is the header; column 1 holds the name and column 2 the value.
    for (int row = 1; row < grid.rowCount(); ++row)
        if (grid.cell(1, row).trimmed() == name)
            grid.setCell(2, row, rate);
}
