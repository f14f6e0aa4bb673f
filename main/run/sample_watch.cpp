/*
 * Judges whether the samples kept up with the test and records the stretches they missed.
 * TickBegins measures from the end that TickEnded noted, and Sample checks the piston's travel
 * against the last accepted sample. TickSamples opens a hole and TickSampled closes it once the
 * tick's points are numbered; in between, Holes and ReadAtCrossing work on an extended copy.
 */
#include "main/run/sample_watch.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/numtext.h"

QString SampleGap::Text() const
{
    switch (kind) {
    case Kind::Clock:
        return QStringLiteral("采样中断约%1秒").arg(plat::FormatFixed(seconds, 1));
    case Kind::Hole:
        return QStringLiteral("%1处采样中断约%2秒").arg(what, plat::FormatFixed(seconds, 1));
    case Kind::Travel:
        break;
    }
    return QStringLiteral("两个采样之间位移由%1 mm跳到%2 mm")
        .arg(plat::FormatFixed(fromMm, 2), plat::FormatFixed(toMm, 2));
}

void SampleWatch::Restart()
{
    tickEndNs_.reset();
    sampleNs_.reset();
    held_.reset();
    holeOpen_ = false;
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
    // The whole idle time is reported, although only the part beyond the interval counts against
    // the limit.
    gap.seconds = double(idle) / 1e9;
    return gap;
}

void SampleWatch::TickEnded(qint64 nowNs)
{
    tickEndNs_ = nowNs;
}

double SampleWatch::Reach(qint64 fromNs, qint64 toNs) const
{
    const double machineS = std::max(0.0, double(toNs - fromNs) / 1e9 * scale_);
    // The slack is added after scaling: 100 ms at scale 1 allows 0.6 s of travel at top speed.
    return kMaxTravelMmPerS * (machineS + kTravelSlackS);
}

SampleWatch::Verdict SampleWatch::Sample(qint64 atNs, double posiMm, qint64 zeroedNs)
{
    Verdict v;
    if (!sampleNs_) {
        sampleNs_ = atNs;
        samplePosi_ = posiMm;
        return v;
    }
    // Measured from the last sample taken: a held reading is no position of the machine
    // until this one confirms it.
    const double reach = Reach(*sampleNs_, atNs);
    const bool atZero = std::fabs(posiMm) <= reach;
    const bool settling = zeroedNs != 0 && atNs >= zeroedNs && atNs - zeroedNs < kZeroSettleNs;
    const bool far = !settling && !atZero && std::fabs(posiMm - samplePosi_) > reach;
    // Emptied on every later sample, so a reading is held for one sample at most.
    const std::optional<Held> held = std::exchange(held_, std::nullopt);
    // Two far readings in a row count as real travel even if they differ; the newer one still
    // becomes the reference below.
    if (held && far) {
        v.act = Verdict::Act::Missed;
        v.gap = SampleGap{SampleGap::Kind::Travel, double(held->atNs - *sampleNs_) / 1e9, samplePosi_, held->posiMm, {}};
    } else if (held) {
        v.droppedMm = held->posiMm;
    } else if (far) {
        held_ = Held{atNs, posiMm};
        v.act = Verdict::Act::Hold;
        return v;
    }
    sampleNs_ = atNs;
    samplePosi_ = posiMm;
    return v;
}

void SampleWatch::TickSamples(qint64 replyGapNs, int nextPoint)
{
    holeOpen_ = false;
    if (replyGapNs <= HoleNs())
        return;
    SampleHole h;
    h.seconds = double(replyGapNs) / 1e9;
    // With nextPoint 8 the edge before the hole is point 7; if the tick stores 8 and 9,
    // TickSampled gets 10 and sets last to 9.
    h.first = h.last = nextPoint - 1;
    holes_.push_back(h);
    holeOpen_ = true;
}

void SampleWatch::TickSampled(int nextPoint)
{
    if (holeOpen_)
        holes_.back().last = std::max(holes_.back().first, nextPoint - 1);
    holeOpen_ = false;
}

std::vector<SampleHole> SampleWatch::Holes(int nextPoint) const
{
    std::vector<SampleHole> holes = holes_;
    if (holeOpen_) {
        holes.back().last = std::max(holes.back().first, nextPoint - 1);
        holes.back().atEnd = true;
    }
    return holes;
}

std::optional<SampleHole> SampleWatch::SilenceAtEnd(qint64 silentNs, int nextPoint) const
{
    if (silentNs <= HoleNs())
        return std::nullopt;
    SampleHole h;
    h.seconds = double(silentNs) / 1e9;
    // Before any point is stored nextPoint may be 0, and the edge must not go negative.
    h.first = h.last = std::max(0, nextPoint - 1);
    h.atEnd = h.open = true;
    return h;
}

std::optional<SampleHole> SampleWatch::ReadAtCrossing(const QString& what, int point)
{
    crossings_.push_back({what, point});
    // The sample being taken is one of the points of its tick.
    for (const SampleHole& h : Holes(point + 1))
        if (h.Spans(point))
            return h;
    return std::nullopt;
}

void SampleWatch::ForgetHoles()
{
    holes_.clear();
    crossings_.clear();
    holeOpen_ = false;
}
