#include "main/platforms/remote_results.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/type_rules.h"
#include "main/link/controller_link.h"
#include "main/link/linkruntime.h"
#include "main/platforms/lookups.h"
#include "main/run/remote_record.h"
#include "platform/codec.h"
#include "platform/numtext.h"

namespace {

float Number(const QString& text)
{
    const std::optional<double> v = plat::ParseReal(text);
    if (!v || !std::isfinite(*v))
        throw AppError(QStringLiteral("'%1' 不是有效的数值").arg(text));
    return float(*v);
}

// A strength the run stored, as it was stored; empty for a text that is no number
// above 0: a row the run never wrote (a strength it did not determine) holds the
// type's "0" or nothing.
QString StoredStrength(const QString& text)
{
    const QString t = text.trimmed();
    const std::optional<double> v = plat::ParseReal(t);
    return v && std::isfinite(*v) && *v > 0 ? t : QString();
}

// One force with its strength: the strength over the cross-section at `strengthAt` (if
// any) and its text under `strengthKey` (the stored strength, or the computed one
// rounded where the type stores none), the force text under `forceKey` and its value
// at `forceAt`. A force the run stored empty (a bar without a lower yield, say) is
// left out: its fields stay 0 and the other results still reach the other program.
void Put(RemoteRecord& rec, QJsonObject& o, const RemoteForces& f, const QString& text,
         const std::optional<QString>& stored, const char* forceKey, int forceAt, const char* strengthKey,
         int strengthAt, const QString& strengthName)
{
    if (text.isEmpty())
        return;
    const float force = Number(text);
    const float strength = force * 1000 / f.area;
    if (strengthAt >= 0)
        rec.SetFloat(strengthAt, strength);
    QString told;
    if (stored) {
        told = StoredStrength(*stored);
    } else {
        const QString computed = plat::SingleToStr(strength);
        told = f.Round ? f.Round(strengthName, computed) : computed;
    }
    if (!told.isEmpty())
        o.insert(QLatin1String(strengthKey), told);
    o.insert(QLatin1String(forceKey), text);
    rec.SetFloat(forceAt, force);
}

struct StoredParam {
    QString value, unit;
};

// A result of the current specimen by name: the row the results show ("结果参数")
// where `resultRow` and there is one, else the first row of the name; none without
// a row.
std::optional<StoredParam> FindStored(const QString& name, bool resultRow)
{
    QSqlQuery q = RunSql(CurGroupDbPath(),
                         resultRow ? QStringLiteral("select ParamValue, ParamUnit from sampleParam where sampleID = ? and "
                                                    "ParamName = ? order by (ParamType = '结果参数') desc, rowid")
                                   : QStringLiteral("select ParamValue, ParamUnit from sampleParam where sampleID = ? and "
                                                    "ParamName = ? order by rowid"),
                         {CurSeries.SampleID.trimmed(), name});
    if (!q.next())
        return std::nullopt;
    return StoredParam{q.value(0).toString().trimmed(), q.value(1).toString().trimmed()};
}

} // namespace

QString WriteRemoteResults(RemoteRecord& rec, const RemoteForces& forces)
{
    // Nothing of the previous specimen may pass for this one's result.
    SayRemoteText(rec, QByteArray());
    ClearRemoteResults(rec);
    if (!std::isfinite(forces.area) || forces.area <= 0)
        throw AppError(QStringLiteral("远程控制的试件截面积无效（%1），不能计算强度。").arg(double(forces.area)));
    QJsonObject o;
    const QString feL = forces.FeL.trimmed(), feH = forces.FeH.trimmed(), fm = forces.Fm.trimmed();
    Put(rec, o, forces, feL, forces.ReL, "FeL", remote::FeL, "ReL", remote::ReL, QStringLiteral("下屈服强度"));
    Put(rec, o, forces, feH, forces.ReH, "FeH", remote::FeH, "ReH", remote::ReH, QStringLiteral("上屈服强度"));
    Put(rec, o, forces, fm, forces.Rm, "Fm", remote::Fm, "Rm", -1, forces.RmName);
    o.insert(QStringLiteral("results"), QStringLiteral("成功"));
    const QString text = forces.message.trimmed().isEmpty()
                             ? QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))
                             : JsonWithMessage(o, forces.message);
    SayRemoteText(rec, plat::EncodeGbk(text));
    auto f2 = [&](int at) { return QString::asprintf("%.2f", double(rec.Float(at))); };
    return QStringLiteral("上屈服力：") + f2(remote::FeH) + QStringLiteral("_上屈服强度：") + f2(remote::ReH) +
           QStringLiteral("_下屈服力：") + f2(remote::FeL) + QStringLiteral("_下屈服强度：") + f2(remote::ReL) +
           QStringLiteral("_最大力：") + f2(remote::Fm);
}

RemoteResultNames RemoteNamesFor(const QString& kind, int testCode)
{
    const QString maxForce = QStringLiteral("最大力");
    switch (testCode) {
    case 51:
        return {QStringLiteral("破坏载荷"), QStringLiteral("轴向抗拉强度")};
    case 53:
        return {maxForce, {}};
    case 54:
        return {QStringLiteral("滑移载荷"), {}};
    case 130:
    case 152:
    case 157:
        return {maxForce, {}};
    case 156:
        return {};
    case 150:
    case 151:
        return {QStringLiteral("最大压缩力"), QStringLiteral("最大抗压强度"), QStringLiteral("上屈服压缩力"),
                QStringLiteral("上压缩屈服强度"), QStringLiteral("下屈服压缩力"), QStringLiteral("下压缩屈服强度")};
    default:
        break;
    }
    const QString k = kind.trimmed();
    if (k == QStringLiteral("抗压试验"))
        return {maxForce, QStringLiteral("抗压强度")};
    if (k == QStringLiteral("抗折试验"))
        return {maxForce, QStringLiteral("抗折强度")};
    return {maxForce, QStringLiteral("抗拉强度"), QStringLiteral("上屈服力"), QStringLiteral("上屈服强度"),
            QStringLiteral("下屈服力"), QStringLiteral("下屈服强度")};
}

QString WriteRemoteControlResults()
{
    if (!ActiveRemoteRecord)
        return QString();
    const RemoteResultNames names = RemoteNamesFor(CurExpType.ExpType, CurExpType.TypeSign1);
    // A force as stored, in kN; nothing for a force the type does not measure and for
    // one the run left at its template's "0" or empty. A text that is no number at
    // all is passed on, and refused as such.
    auto force = [](const QString& name) -> QString {
        if (name.isEmpty())
            return QString();
        const std::optional<StoredParam> p = FindStored(name, false);
        if (!p)
            return QString();
        const std::optional<double> v = plat::ParseReal(p->value);
        if (v && !(std::isfinite(*v) && *v > 0))
            return QString();
        // The other program reads forces in kN; a flexural type stores its force in N.
        return p->unit == QStringLiteral("N") ? NewtonsAsKilonewtons(p->value) : p->value;
    };
    // A strength as the run stored it; "" (not told) where the type stores none. Only
    // a tensile specimen whose strength row is missing while its force is stored has
    // it taken over the run's cross-section (rounded by the type's rule).
    const bool tensile = CurExpType.ExpType.trimmed() == QStringLiteral("拉伸试验");
    auto strength = [&](const QString& name, const QString& forceText) -> std::optional<QString> {
        if (name.isEmpty())
            return QString();
        if (const std::optional<StoredParam> p = FindStored(name, true))
            return p->value;
        return tensile && !forceText.isEmpty() ? std::nullopt : std::optional<QString>(QString());
    };
    RemoteForces f;
    f.FeL = force(names.lowerForce);
    f.FeH = force(names.upperForce);
    f.Fm = force(names.force);
    f.ReL = strength(names.lowerStrength, f.FeL);
    f.ReH = strength(names.upperStrength, f.FeH);
    f.Rm = strength(names.strength, f.Fm);
    f.RmName = names.strength;
    f.Round = [](const QString& name, const QString& value) {
        return RoundByRule(value, GetRoundRule(name, QStringLiteral("无关")));
    };
    // The run's: the remote start took it from the record and the run kept it.
    f.area = CurSeries.area;
    // A specimen run with no link guard beside the program: said beside its results,
    // in the one text written at its end.
    if (!LinkRuntime.Unguarded.isEmpty())
        f.message = ControllerLink::UnguardedMessage(LinkRuntime.Unguarded);
    RemoteRecord rec(ActiveRemoteRecord);
    return WriteRemoteResults(rec, f);
}
