#include "main/results/generic_tensile.h"

#include <algorithm>
#include <cmath>

#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/results/compressive_results.h"
#include "main/run/run_values.h"
#include "main/testtypes/run_params.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

double Ext(const TensileCurves& c, int i)
{
    return c.stress[i].y;
}

double Str(const TensileCurves& c, int i)
{
    return c.stress[i].x;
}

struct Secant {
    bool ok = false;
    double k = 0;
};

Secant Slope(const TensileCurves& c, int a, int b)
{
    const int n = c.Size();
    if (a <= 0 || b <= 0 || a >= n || b >= n || Ext(c, a) == Ext(c, b))
        return {};
    return {true, (Str(c, b) - Str(c, a)) / (Ext(c, b) - Ext(c, a))};
}

// The modulus line through the higher point of the pair; the Rp search starts at that
// point itself (secant method) or at the other one (band method).
void UsePair(const TensileCurves& c, int a, int b, bool startAtOther, ModulusResult& m)
{
    const bool aHigher = Str(c, a) >= Str(c, b);
    const int top = aHigher ? a : b;
    m.start = {Ext(c, top), Str(c, top)};
    m.startIndex = startAtOther ? (aHigher ? b : a) : top;
    m.first = std::min(a, b);
    m.second = std::max(a, b);
    m.trace << QStringLiteral("result_pvStart=%1").arg(m.startIndex);
}

} // namespace

ModulusResult DetermineModulus(const TensileCurves& c, const TensileSettings& s, int fmIdx, int startIdx)
{
    ModulusResult m;
    const int n = c.Size();
    if (fmIdx <= 0 || fmIdx >= n || s.Line1 == 0 || s.Line2 == 0)
        return m;
    const double fmStress = Str(c, fmIdx);
    int pv1 = FindIndexByForce(c.stress, fmStress * s.Line1 / 100);
    int pv2 = FindIndexByForce(c.stress, fmStress * s.Line2 / 100);
    m.trace << QStringLiteral("Pv1=%1").arg(pv1) << QStringLiteral("pv2=%1").arg(pv2);
    if (s.Inter == 0) {
        m.trace << QStringLiteral("Passage=InterValue = 0");
        const Secant sec = Slope(c, pv1, pv2);
        if (sec.ok && sec.k != 0) {
            m.k = sec.k;
            UsePair(c, pv1, pv2, false, m);
        }
        return m;
    }
    if (startIdx <= 0)
        return m;
    if (pv1 <= startIdx)
        pv1 = startIdx;
    if (pv2 <= startIdx)
        pv2 = startIdx + 1;
    while (pv2 < fmIdx && Ext(c, pv1) == Ext(c, pv2))
        ++pv2;
    const Secant sec = Slope(c, pv1, pv2);
    if (!sec.ok) // no second extension up to Fm: no modulus can be measured
        return m;
    const double k = std::fabs(sec.k);
    auto inBand = [&](double kk) { return s.Inter - s.Range <= kk / 10 && kk / 10 <= s.Inter + s.Range; };
    if (inBand(k)) {
        m.trace << QStringLiteral("Passage1=band");
        m.k = k;
        UsePair(c, pv1, pv2, true, m);
        return m;
    }
    std::pair<int, int> seg{0, 0};
    for (auto [idx, dir] : {std::pair{pv1, 1}, std::pair{pv1, 0}, std::pair{pv2, 1}, std::pair{pv2, 0}}) {
        seg = FindModulusSegment(c.stress, idx, dir, s.Inter, s.Range);
        if (seg.first > 0 && seg.second > 0)
            break;
    }
    if (seg.first > 0 && seg.second > 0) {
        const Secant segSlope = Slope(c, seg.first, seg.second);
        m.trace << QStringLiteral("Passage2=seed");
        if (segSlope.ok && segSlope.k != 0) {
            m.k = std::fabs(segSlope.k);
            UsePair(c, seg.first, seg.second, true, m);
        }
        return m;
    }
    // No straight segment inside the band: the measured secant stands, marked.
    m.trace << QStringLiteral("Passage2=out");
    m.k = k;
    m.outOfBand = true;
    UsePair(c, pv1, pv2, true, m);
    return m;
}

TensileOutcome CalcTensileValues(const TensileCurves& raw, const TensileSettings& settings, ResultList& out,
                                 const TensileCharts& charts)
{
    // A real controller's force carries noise: the values the curve's shape gives (the
    // modulus, the yield, the extension at the maximum) are read off the smoothed
    // curves then, so none sits on a noise spike. The maximum force is what was
    // measured: the smoothing may overshoot the highest load by half a noise band.
    TensileSettings s = settings;
    const CurvePeak measured = FindPeak(raw);
    const int rawFm = measured.fmIdx;
    const double rawBand = s.yield.noiseBand > 0 ? s.yield.noiseBand : EstimateForceNoiseBand(raw, rawFm);
    const int halfWidth = rawBand > 0 ? NoiseSmoothHalfWidth(rawBand, measured.maxLoad) : 0;
    const TensileCurves smoothed = rawBand > 0 ? SmoothedForNoise(raw, halfWidth) : TensileCurves{};
    const TensileCurves& c = rawBand > 0 ? smoothed : raw;
    if (rawBand > 0) {
        s.yield.curveSmoothed = true;
        s.yield.raw = &raw;
        s.yield.rawBand = rawBand;
        s.yield.smoothHalfWidth = halfWidth;
        if (s.yield.noiseBand <= 0)
            s.yield.noiseBand = EstimateForceNoiseBand(c, rawFm);
    }
    TensileOutcome o;
    o.smoothHalfWidth = rawBand > 0 ? halfWidth : 0;
    const int n = c.Size();
    RpText = QStringLiteral("0");
    if (n == 0)
        return o;
    o.maxLoad = measured.maxLoad;
    int startIdx = 0;
    Single smoothedMax = 0;
    for (int i = 0; i < n; ++i) {
        if (i == 0 || c.load[i].x > smoothedMax) { // a later equal force does not move the top
            smoothedMax = c.load[i].x;
            o.fmIdx = i;
        }
        if (startIdx == 0 && i > 0 && Ext(c, i) > 0)
            startIdx = i;
    }
    if (rawBand > 0 && s.yield.noiseBand > 0) {
        // On a noisy curve the top of the force is where it comes within two noise
        // bands of its highest point: the extension at Fm is read at the vertex of a
        // quadratic fitted to it, the middle of a flat top, not at whichever point the
        // noise lifted.
        const double floor = double(smoothedMax) - 2 * s.yield.noiseBand;
        int lo = o.fmIdx, hi = o.fmIdx;
        for (int i = 0; i < n; ++i)
            if (c.load[i].x >= floor) {
                lo = std::min(lo, i);
                hi = i;
            }
        const QuadraticFit q = FitQuadratic(c.load, lo, hi);
        const double vertex = q.c < 0 ? q.x0 - q.b / (2 * q.c) : -1;
        o.fmIdx = vertex >= lo && vertex <= hi ? int(std::lround(vertex)) : (lo + hi) / 2;
    } else {
        // A flat top: Fm at the middle of the points that all hold the maximum.
        int hi = o.fmIdx;
        while (hi + 1 < n && c.load[hi + 1].x == smoothedMax)
            ++hi;
        o.fmIdx = (o.fmIdx + hi) / 2;
    }
    const int fm = o.fmIdx;

    o.modulus = DetermineModulus(c, s, fm, startIdx);
    const double k = o.modulus.k;
    if (k != 0) {
        o.e0 = CalcRpRt(c.stress, o.modulus.start, k, fm, o.modulus.startIndex, s.rpRt, out, charts.stress);
        out.Set(QStringLiteral("弹性模量"), plat::FormatFixed(k * 100, 0));
    } else
        out.Set(QStringLiteral("弹性模量"), QStringLiteral("0.00"));

    const bool removalCodes = s.code == 4 || s.code == 7;
    if (!removalCodes) {
        // The window is a share of the top of the curve searched, which reaches it.
        const int i1 = FindIndexByForce(c.load, s.yield.FeStart * smoothedMax / 100);
        const int i2 = FindIndexByForce(c.load, s.yield.FeEnd * smoothedMax / 100);
        YieldEntry entry = YieldEntry::ByMode;
        if (!s.fixedYieldEntry && s.iFeMode == 1)
            entry = YieldEntry::FromRp;
        else if (!s.fixedYieldEntry && s.iFeMode == 2)
            entry = YieldEntry::Raw;
        o.yield = CalcYield(entry, c, i1, i2, fm, s.yield, RpText, out, charts.loadTime);
    }

    // Fm and Rm where the load was highest, the point the curve's charts mark.
    out.Set(QStringLiteral("最大力"), plat::SingleToStr(Single(double(o.maxLoad) / 1000)), rawFm);
    out.Set(QStringLiteral("抗拉强度"),
            plat::SingleToStr(Single(s.area > 0 ? o.maxLoad / s.area : raw.stress[rawFm].x)), rawFm);
    const double length = s.isExten ? s.Le1 : s.parallel;
    if (removalCodes) {
        out.Set(QStringLiteral("最大力总伸长率"),
                s.parallel == 0 ? QStringLiteral("0.0000")
                                : plat::SingleToStr(Single((c.posi[fm] - s.removalPosi) / s.parallel * 100)),
                fm);
        out.Set(QStringLiteral("最大力总伸长"), plat::SingleToStr(c.posi[fm]), fm);
        out.Set(QStringLiteral("0.2%屈服力"), plat::SingleToStr(Single(s.removalLoadkN)), fm);
    } else {
        out.Set(QStringLiteral("最大力总延伸率"), plat::SingleToStr(Single(Ext(c, fm))), fm);
        out.Set(QStringLiteral("最大力总延伸"), plat::SingleToStr(Single(Ext(c, fm) / 100 * length)), fm);
    }
    if (fm > 0 && fm < n && k != 0) {
        // The plastic extension at maximum force: Ag of the gauge length.
        const double ag = Ext(c, fm) - Str(c, fm) / k;
        out.Set(QStringLiteral("最大力塑性延伸"), plat::SingleToStr(Single(ag * length / 100)));
    }
    return o;
}

TensileSettings ReadTensileSettings()
{
    TensileSettings s;
    plat::IniFile ini(CurExpParamIniPath());
    auto txml = [&](const char* key, double def) {
        const QString t = ini.readString(QStringLiteral("TXML"), QString::fromLatin1(key));
        return plat::IsReal(t) ? plat::StrToFloatDef(t, def) : def;
    };
    s.Inter = txml("Inter", 0);
    s.Range = txml("Range", 5);
    if (s.Range == 0)
        s.Range = 5;
    if (RunParams.Line1 == 0)
        RunParams.Line1 = 30;
    if (RunParams.Line2 == 0)
        RunParams.Line2 = 50;
    s.Line1 = RunParams.Line1;
    s.Line2 = RunParams.Line2;
    s.iFeMode = ini.readInteger(QStringLiteral("ExpParam"), QStringLiteral("iFeMode"), 0);
    if (s.iFeMode < 0 || s.iFeMode > 2)
        s.iFeMode = 0;
    RunParams.iFeMode = s.iFeMode;
    s.loadDigit = plat::StrToIntDef(RunParams.LoadDigit, 2);
    s.isExten = RunParams.IsExten;
    s.Le1 = CurSeries.Le1;
    s.parallel = CurSeries.parallel;
    s.area = CurSeries.area;
    s.code = CurExpType.TypeSign1;
    s.removalLoadkN = RunVals.RemovalLoadkN;
    s.removalPosi = RunVals.RemovalPosi;
    s.yield = ReadYieldSearchSettings();
    RunParams.iFeValueState = s.yield.iFeValueState;
    s.rpRt.loadDigit = s.loadDigit;
    return s;
}

void CalcTensileSpecimen(bool fixedYieldEntry, bool traceFile)
{
    const QString sampleID = CurSeries.SampleID;
    BeginSpecimenResults();
    RunVals.CalcLocation = QStringLiteral("读取点数据DataList异常");
    const TensileCurves curves = LoadSpecimenCurves(sampleID);
    if (curves.Size() == 0)
        return;
    RunVals.CalcLocation = QStringLiteral("读取弹模参数异常");
    TensileSettings s = ReadTensileSettings();
    s.fixedYieldEntry = fixedYieldEntry;
    s.rpRt = ReadRpRtInputs(sampleID);
    s.rpRt.loadDigit = s.loadDigit;
    RunVals.CalcLocation = QStringLiteral("计算弹模异常");
    ResultList out;
    const TensileOutcome o = CalcTensileValues(
        curves, s, out, {WorkbenchResultChart(StressStrainChartIdx), WorkbenchResultChart(LoadTimeChartIdx)});
    CurSeries.MaxLoad = o.maxLoad;
    if (o.modulus.k != 0)
        CurSeries.kx = Single(o.e0);
    if (traceFile) {
        plat::IniFile log(PathInfo.sRootPath + QStringLiteral("Log.ini"));
        log.eraseSection(QStringLiteral("Log"));
        for (const QString& line : o.modulus.trace)
            log.writeString(QStringLiteral("Log"), line.section(QLatin1Char('='), 0, 0),
                            line.section(QLatin1Char('='), 1));
        log.writeString(QStringLiteral("Log"), QStringLiteral("result_k"), plat::FloatToStr(o.modulus.k));
    }
    RunVals.CalcLocation = QStringLiteral("计算最大力异常");
    const QStringList missing = StoreResults(sampleID, out);
    if (o.modulus.k != 0)
        SaveModulusEndpoints(sampleID, o.modulus.start);
    ReportMissingResultRows(missing);
}

void CalcTensile()
{
    CalcTensileSpecimen(false, true);
}

void CalcYieldByModeLive(int chartNo, const QString& sampleID, int start, int end, int fmIdx)
{
    const TensileCurves curves = LoadSpecimenCurves(sampleID);
    if (curves.Size() == 0)
        return;
    ResultList out;
    CalcYield(YieldEntry::Live, curves, start, end, fmIdx, ReadYieldSearchSettings(2), RpText, out,
              WorkbenchResultChart(chartNo));
    ReportMissingResultRows(StoreResults(sampleID, out));
}
