#include "main/platforms/remote_results.h"

#include <cmath>
#include <QJsonDocument>
#include <QJsonObject>

#include "main/core/app_error.h"
#include "main/core/type_rules.h"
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

// One force with its strength: the strength over the cross-section at `strengthAt` (if
// any) and its rounded text under `strengthKey`, the force text under `forceKey` and its
// value at `forceAt`. A force the run stored empty (a bar without a lower yield, say) is
// left out: its fields stay 0 and the other results still reach the other program.
void Put(RemoteRecord& rec, QJsonObject& o, const RemoteForces& f, const QString& text, float area,
         const char* forceKey, int forceAt, const char* strengthKey, int strengthAt, const QString& strengthName)
{
    if (text.isEmpty())
        return;
    const float force = Number(text);
    const float strength = force * 1000 / area;
    if (strengthAt >= 0)
        rec.SetFloat(strengthAt, strength);
    const QString stored = plat::SingleToStr(strength);
    o.insert(QLatin1String(strengthKey), f.Round ? f.Round(strengthName, stored) : stored);
    o.insert(QLatin1String(forceKey), text);
    rec.SetFloat(forceAt, force);
}

} // namespace

QString WriteRemoteResults(RemoteRecord& rec, const RemoteForces& forces)
{
    // Nothing of the previous specimen may pass for this one's result.
    rec.SetResultBytes(QByteArray());
    for (int at : {remote::Fm, remote::FeH, remote::FeL, remote::ReH, remote::ReL})
        rec.SetFloat(at, 0);
    const float area = rec.Float(remote::Area);
    if (!std::isfinite(area) || area <= 0)
        throw AppError(QStringLiteral("远程控制的试件截面积无效（%1），不能计算强度。").arg(double(area)));
    QJsonObject o;
    const QString feL = forces.FeL.trimmed(), feH = forces.FeH.trimmed(), fm = forces.Fm.trimmed();
    Put(rec, o, forces, feL, area, "FeL", remote::FeL, "ReL", remote::ReL, QStringLiteral("下屈服强度"));
    Put(rec, o, forces, feH, area, "FeH", remote::FeH, "ReH", remote::ReH, QStringLiteral("上屈服强度"));
    Put(rec, o, forces, fm, area, "Fm", remote::Fm, "Rm", -1, QStringLiteral("抗拉强度"));
    o.insert(QStringLiteral("results"), QStringLiteral("成功"));
    rec.SetResultBytes(plat::EncodeGbk(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))));
    auto f2 = [&](int at) { return QString::asprintf("%.2f", double(rec.Float(at))); };
    return QStringLiteral("上屈服力：") + f2(remote::FeH) + QStringLiteral("_上屈服强度：") + f2(remote::ReH) +
           QStringLiteral("_下屈服力：") + f2(remote::FeL) + QStringLiteral("_下屈服强度：") + f2(remote::ReL) +
           QStringLiteral("_最大力：") + f2(remote::Fm);
}

QString WriteRemoteControlResults()
{
    if (!ActiveRemoteRecord)
        return QString();
    RemoteForces f;
    f.FeL = GetSampleParamValue(QStringLiteral("下屈服力"));
    f.FeH = GetSampleParamValue(QStringLiteral("上屈服力"));
    f.Fm = GetSampleParamValue(QStringLiteral("最大力"));
    f.Round = [](const QString& name, const QString& value) {
        return RoundByRule(value, GetRoundRule(name, QStringLiteral("无关")));
    };
    RemoteRecord rec(ActiveRemoteRecord);
    return WriteRemoteResults(rec, f);
}
