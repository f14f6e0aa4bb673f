#include "main/results/compression_values.h"

#include <algorithm>

#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/testtypes/run_params.h"
#include "platform/numtext.h"

CompressionInputs ReadCompressionInputs(const QString& sampleID)
{
    CompressionInputs in;
    in.line1 = RunParams.Line1;
    in.line2 = RunParams.Line2;
    auto input = [&](const char* name, double def) {
        const auto v =
            plat::ParseReal(GetSampleBaseParam(sampleID, QString::fromUtf8(name), QStringLiteral("ParamValue")));
        return v && *v > 0 ? *v : def;
    };
    in.amplification = input("变形放大倍数", 1);
    in.proofRate = input("规定非比例压缩率", 0.2);
    in.totalRate = input("规定总压缩率", 0.5);
    in.loadDigit = plat::StrToIntDef(RunParams.LoadDigit, 2);
    in.area = CurSeries.area;
    in.yield = ReadYieldSearchSettings(2);
    return in;
}

namespace {

// Modulus between line1 and line2 percent of the peak stress, and from its line the
// proof and the total compression strengths. A value asked for that the curve cannot
// give (a fast run whose elastic rise holds fewer than two sampled points in the
// window) is not determined, never a 0 that reads like a measured one.
void ModulusAndProof(const TensileCurves& c, const CompressionInputs& in, CompressionOutcome& o)
{
    const QString rpcNames[] = {QStringLiteral("规定非比例压缩强度"), QStringLiteral("规定非比例压缩力")};
    const QString rtcNames[] = {QStringLiteral("规定总压缩强度"), QStringLiteral("规定总压缩力")};
    ResultList& out = o.values;
    const int peak = o.peak;
    const double peakStress = c.stress[size_t(peak)].x;
    const int i1 = FindIndexByForce(c.stress, peakStress * in.line1 / 100);
    const int i2 = FindIndexByForce(c.stress, peakStress * in.line2 / 100);
    const TArr p1 = i1 > 0 && i1 < c.Size() ? c.stress[size_t(i1)] : TArr{};
    const TArr p2 = i2 > 0 && i2 < c.Size() ? c.stress[size_t(i2)] : TArr{};
    const bool line = i1 > 0 && i2 > 0 && i1 < c.Size() && i2 < c.Size() && p2.y != p1.y;
    const double k = line ? (p2.x - p1.x) / (p2.y - p1.y) : 0;
    // Stress and strain rise together on the elastic line of a compressed piece.
    if (!(k > 0)) {
        for (const QString& name : {QStringLiteral("压缩弹性模量"), rpcNames[0], rpcNames[1], rtcNames[0], rtcNames[1]})
            out.NotDetermined(name);
        return;
    }
    o.modulusFirst = i1;
    o.modulusSecond = i2;
    const int endI = c.stress[size_t(i2)].x > c.stress[size_t(i1)].x ? i2 : i1;
    const double e0 = c.stress[size_t(endI)].y - c.stress[size_t(endI)].x / k;
    // Rpc where the offset line crosses the curve, between the two samples that
    // bracket it.
    const OffsetCrossing rpc = FindOffsetLineCrossing(c.stress, peak, endI, e0 + in.amplification * in.proofRate, k);
    const int lo = rpc.index;
    if (lo > 0 && lo < c.Size()) {
        const Single s = Single(rpc.stress);
        out.Set(rpcNames[0], plat::SingleToStr(s), lo);
        o.rpText = plat::SingleToStr(s);
        out.Set(rpcNames[1], plat::SingleToStr(s * in.area / 1000), lo);
    } else {
        for (const QString& name : rpcNames)
            out.NotDetermined(name);
    }
    // Rtc where the curve reaches the total compression, between the same kind of pair.
    const OffsetCrossing rtc = FindExtensionCrossing(c.stress, e0 + in.amplification * in.totalRate);
    const int j = rtc.index;
    if (j > 0 && j < c.Size()) {
        const Single s = Single(rtc.stress);
        out.Set(rtcNames[0], plat::FormatFixed(s, in.loadDigit), j);
        out.Set(rtcNames[1], plat::FormatFixed(s * in.area / 1000, in.loadDigit), j);
    } else {
        for (const QString& name : rtcNames)
            out.NotDetermined(name);
    }
    o.kx = Single(e0);
    out.Set(QStringLiteral("压缩弹性模量"), plat::FormatFixed(k * 100, 0), QString());
}

// Yield in the window of FeStart to FeEnd percent of the maximum force, only where
// the curve shows one: the force falls, or holds a plateau, before it rises on. A
// piece that rises to its maximum without either (cast iron) has no yield point, and
// its yield strengths are not determined rather than read off the rising curve.
void Yield(const TensileCurves& c, const CompressionInputs& in, CompressionOutcome& o)
{
    const YieldSettings& ys = in.yield;
    const Single top = o.top;
    const int peak = o.peak;
    const double fs = ys.FeStart * top / 100, fe = ys.FeEnd * top / 100;
    const int is = FindIndexByForce(c.load, fs), ie = FindIndexByForce(c.load, fe);
    const Single area = in.area;
    auto force = [&](int i) { return c.load[size_t(i)].x; };
    auto stress = [&](int i) {
        const Single s = c.stress[size_t(i)].x;
        return s > 0 ? s : (area > 0 ? force(i) / area : Single(0));
    };
    const QString upperNames[] = {QStringLiteral("上屈服压缩力"), QStringLiteral("上压缩屈服强度")};
    const QString lowerNames[] = {QStringLiteral("下屈服压缩力"), QStringLiteral("下压缩屈服强度")};
    ResultList& yield = o.values;
    auto put = [&](const QString (&names)[2], int i) {
        yield.Set(names[0], plat::SingleToStr(force(i) / 1000), i);
        if (c.stress[size_t(i)].x > 0 || area > 0)
            yield.Set(names[1], plat::SingleToStr(stress(i)), i);
        else
            yield.NotDetermined(names[1]);
    };
    for (const QString& name : {upperNames[0], upperNames[1], lowerNames[0], lowerNames[1]})
        yield.NotDetermined(name);
    const int n = c.Size();
    if (!(is >= 0 && ie >= 0 && is < n && ie < n))
        return;
    // A fall counts beyond the noise of the force and beyond 0.5 % of the maximum
    // force: a yield drop is that large, a wobble of the load is not. A plateau holds
    // its force within the noise (on a clean curve within the float resolution of the
    // stored force): a slow hardening is no plateau.
    const double noise = ys.noiseBand > 0 ? ys.noiseBand : EstimateForceNoiseBand(c, peak);
    const YieldShown shown =
        FindYieldShown(c, is, ie, peak, std::max(noise, 0.005 * double(top)), std::max(noise, 1e-4 * double(top)));
    if (!shown.shown)
        return;
    YieldPair y;
    // Modes 4 and 5 have no search for compression.
    if (ys.QFFS >= 0 && ys.QFFS <= 3) {
        try {
            y = FindYield(c.load, is, ie, peak, ys);
        } catch (const AppError&) {
            y = YieldPair();
        }
    }
    const int u = y.FeH, l = y.FeL;
    // A plateau without a fall has a lower yield only.
    if (shown.upper >= 1 && u >= 1 && u <= ie && l > u && l <= ie && force(u) >= force(l)) {
        put(upperNames, u);
        put(lowerNames, l);
        return;
    }
    // The configured search found no pair: the marks of the yield the curve shows,
    // the highest force before its first fall and the lowest while it yields.
    if (shown.upper >= 1)
        put(upperNames, shown.upper);
    if (shown.lower >= 1)
        put(lowerNames, shown.lower);
}

} // namespace

CompressionOutcome CalcCompressionValues(const TensileCurves& c, const CompressionInputs& in)
{
    CompressionOutcome o;
    if (c.Size() == 0)
        return o;
    for (int i = 0; i < c.Size(); ++i)
        if (c.load[size_t(i)].x > o.top) {
            o.top = c.load[size_t(i)].x;
            o.peak = i;
        }
    if (in.line1 != 0 && in.line2 != 0 && o.peak > 0)
        ModulusAndProof(c, in, o);
    Yield(c, in, o);
    o.values.Set(QStringLiteral("最大压缩力"), plat::SingleToStr(o.top / 1000), o.peak);
    const Single strength = in.area > 0 ? o.top / in.area : c.stress[size_t(o.peak)].x;
    o.values.Set(QStringLiteral("最大抗压强度"), plat::SingleToStr(strength), o.peak);
    return o;
}
