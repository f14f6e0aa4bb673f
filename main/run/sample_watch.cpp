#include "main/run/sample_watch.h"

#include <algorithm>
#include <cmath>

#include "platform/numtext.h"

QString SampleGap::Text() const
{
    if (kind == Kind::Clock)
        return QStringLiteral("采样中断约%1秒").arg(plat::FormatFixed(seconds, 1));
    return QStringLiteral("两个采样之间位移由%1 mm跳到%2 mm")
        .arg(plat::FormatFixed(fromMm, 2), plat::FormatFixed(toMm, 2));
}

void SampleWatch::Restart()
{
    tickEndNs_.reset();
    sampleNs_.reset();
}

std::optional<SampleGap> SampleWatch::TickBegins(qint64 nowNs, qint64 intervalNs)
{
    if (!tickEndNs_)
        return std::nullopt;
    const qint64 idle = nowNs - *tickEndNs_;
    if (idle - intervalNs <= kMaxLateNs)
        return std::nullopt;
    SampleGap gap;
    gap.kind = SampleGap::Kind::Clock;
    gap.seconds = double(idle) / 1e9;
    return gap;
}

void SampleWatch::TickEnded(qint64 nowNs)
{
    tickEndNs_ = nowNs;
}

std::optional<SampleGap> SampleWatch::Sample(qint64 atNs, double posiMm, qint64 zeroedNs)
{
    std::optional<SampleGap> gap;
    const double machineS = sampleNs_ ? std::max(0.0, double(atNs - *sampleNs_) / 1e9 * scale_) : 0;
    const double reach = kMaxTravelMmPerS * (machineS + kTravelSlackS);
    const bool atZero = std::fabs(posiMm) <= reach;
    const bool settling = zeroedNs != 0 && atNs >= zeroedNs && atNs - zeroedNs < kZeroSettleNs;
    if (sampleNs_ && !settling && !atZero && std::fabs(posiMm - samplePosi_) > reach)
        gap = SampleGap{SampleGap::Kind::Travel, machineS / scale_, samplePosi_, posiMm};
    sampleNs_ = atNs;
    samplePosi_ = posiMm;
    return gap;
}
