#include "main/platforms/remote_results.h"

#include <cmath>
#include <QJsonDocument>
#include <QJsonObject>

#include "main/core/app_error.h"
#include "main/core/state.h"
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
// above 0: a row the run never wrote (a type without the strength, or one it did not
// determine) holds the type's "0" or nothing.
QString StoredStrength(const QString& text)
{
    const QString t = text.trimmed();
    const std::optional<double> v = plat::ParseReal(t);
    return v && std::isfinite(*v) && *v > 0 ? t : QString();
}

// One force with its strength: the strength over the cross-section at `strengthAt` (if
// any) and its text under `strengthKey` (the stored strength, else the computed one
// rounded), the force text under `forceKey` and its value at `forceAt`. A force the
// run stored empty (a bar without a lower yield, say) is left out: its fields stay 0
// and the other results still reach the other program.
void Put(RemoteRecord& rec, QJsonObject& o, const RemoteForces& f, const QString& text, const QString& storedStrength,
         const char* forceKey, int forceAt, const char* strengthKey, int strengthAt, const QString& strengthName)
{
    if (text.isEmpty())
        return;
    const float force = Number(text);
    const float strength = force * 1000 / f.area;
    if (strengthAt >= 0)
        rec.SetFloat(strengthAt, strength);
    QString told = StoredStrength(storedStrength);
    if (told.isEmpty()) {
        const QString computed = plat::SingleToStr(strength);
        told = f.Round ? f.Round(strengthName, computed) : computed;
    }
    o.insert(QLatin1String(strengthKey), told);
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
    if (!std::isfinite(forces.area) || forces.area <= 0)
        throw AppError(QStringLiteral("远程控制的试件截面积无效（%1），不能计算强度。").arg(double(forces.area)));
    QJsonObject o;
    const QString feL = forces.FeL.trimmed(), feH = forces.FeH.trimmed(), fm = forces.Fm.trimmed();
    Put(rec, o, forces, feL, forces.ReL, "FeL", remote::FeL, "ReL", remote::ReL, QStringLiteral("下屈服强度"));
    Put(rec, o, forces, feH, forces.ReH, "FeH", remote::FeH, "ReH", remote::ReH, QStringLiteral("上屈服强度"));
    Put(rec, o, forces, fm, forces.Rm, "Fm", remote::Fm, "Rm", -1, QStringLiteral("抗拉强度"));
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
    f.ReL = GetSampleParamValue(QStringLiteral("下屈服强度"));
    f.ReH = GetSampleParamValue(QStringLiteral("上屈服强度"));
    f.Rm = GetSampleParamValue(QStringLiteral("抗拉强度"));
    // The run's: the remote start took it from the record and the run kept it.
    f.area = CurSeries.area;
    f.Round = [](const QString& name, const QString& value) {
        return RoundByRule(value, GetRoundRule(name, QStringLiteral("无关")));
    };
    RemoteRecord rec(ActiveRemoteRecord);
    const QString line = WriteRemoteResults(rec, f);
    // A specimen run with no link guard beside the program: said beside its results
    // for as long as that lasts.
    if (!LinkRuntime.Unguarded.isEmpty())
        TellRemote(ControllerLink::UnguardedMessage(LinkRuntime.Unguarded));
    return line;
}
