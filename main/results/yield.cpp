#include "main/results/yield.h"

#include <cmath>

#include "main/core/setup_files.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "platform/ini.h"
#include "platform/numtext.h"

bool ShowYieldStages = false;

YieldSettings ReadYieldSearchSettings(int qffsDefault)
{
    YieldSettings s;
    plat::IniFile setup(SetupIniPath());
    s.QFFS = setup.readInteger(QStringLiteral("BaseParam"), QStringLiteral("QFFS"), qffsDefault);
    auto stage = [&](const char* key, int def) {
        const int v = setup.readInteger(QStringLiteral("BaseParam"), QString::fromLatin1(key), def);
        return v == 0 ? def : v;
    };
    s.QFStage1 = stage("QFStage1", 5);
    s.QFStage2 = stage("QFStage2", 10);
    s.QFStage3 = stage("QFStage3", 20);
    s.QFGet = stage("QFGet", 2);
    plat::IniFile type(CurExpParamIniPath());
    s.FeStart = type.readFloat(QStringLiteral("ExpParam"), QStringLiteral("FeStart"), 0);
    s.FeEnd = type.readFloat(QStringLiteral("ExpParam"), QStringLiteral("FeEnd"), 100);
    s.iFeValueState = type.readInteger(QStringLiteral("ExpParam"), QStringLiteral("iFeValueState"), 0);
    if (s.iFeValueState < 0 || s.iFeValueState > 2)
        s.iFeValueState = 0;
    s.area = CurSeries.area;
    s.showStages = ShowYieldStages;
    return s;
}

namespace {

double F(const Tarr2& c, int i)
{
    return c[i].x;
}

bool ScanRangeOk(const Tarr2& load, int start, int& end, int fmIdx)
{
    const int n = int(load.size());
    if (start < 0 || end <= 0 || fmIdx <= 0 || start >= n || end >= n || fmIdx >= n)
        return false;
    if (fmIdx < end)
        end = fmIdx;
    return start <= end;
}

} // namespace

PeakTroughList ScanPeakTroughs(const Tarr2& load, int start, int end, int fmIdx)
{
    PeakTroughList pairs;
    if (!ScanRangeOk(load, start, end, fmIdx))
        return pairs;
    int P = start, T = -1, B = -1, C = -1, D = -1, state = 10;
    // The force rises again after a trough: the pair closes once it passes the peak
    // (or the window ends).
    auto Rising = [&](int i) {
        B = i;
        if (F(load, i) > F(load, P) || i == end) {
            pairs.emplace_back(P, D);
            P = i;
            state = 10;
        }
    };
    for (int i = start; i <= end; ++i) {
        if (state == 10) {
            if (F(load, i) >= F(load, P))
                P = i;
            else if (i == end)
                break;
            else if (F(load, i + 1) >= F(load, P))
                P = i; // a single lower point is noise, not a fall
            else {
                T = i;
                state = 11;
            }
        }
        if (state == 11) {
            if (F(load, i) > F(load, T)) {
                B = i;
                state = 12;
            } else {
                T = i;
                D = i;
            }
        }
        if (state == 12) {
            if (F(load, i) >= F(load, B)) {
                Rising(i);
            } else {
                // A second fall: the first trough was the transient one.
                C = i;
                D = i;
                state = 13;
            }
        }
        if (state == 13) {
            if (F(load, i) > F(load, C)) {
                B = i;
                if (F(load, D) > F(load, C))
                    D = C;
                state = 14;
            } else
                C = i;
        }
        if (state == 14) {
            if (F(load, i) >= F(load, B)) {
                Rising(i);
            } else {
                C = i;
                state = 13;
            }
        }
    }
    return pairs;
}

PeakTroughList ScanPeakTroughsSimple(const Tarr2& load, int start, int end, int fmIdx)
{
    PeakTroughList pairs;
    if (!ScanRangeOk(load, start, end, fmIdx))
        return pairs;
    int P = start, T = -1, state = 10;
    for (int i = start; i <= end; ++i) {
        if (state == 10) {
            if (F(load, i) >= F(load, P))
                P = i;
            else if (i == end)
                break;
            else {
                T = i;
                state = 11;
            }
        } else if (F(load, i) > F(load, T)) {
            pairs.emplace_back(P, T);
            P = T;
            state = 10;
        } else
            T = i;
    }
    return pairs;
}

YieldPair SelectYieldPair(int mode, const PeakTroughList& pairs, const Tarr2& load)
{
    if (pairs.empty())
        return {};
    const int n = int(pairs.size());
    auto trough = [&](int k) { return F(load, pairs[k].second); };
    switch (mode) {
    case 0: {
        // The lowest trough; with more than one, the first (transient) trough is left out.
        int best = n > 1 ? 1 : 0;
        for (int k = best + 1; k < n; ++k)
            if (trough(k) < trough(best))
                best = k;
        return {pairs[0].first, pairs[best].second};
    }
    case 1: {
        auto drop = [&](int k) { return F(load, pairs[k].first) - trough(k); };
        int best = 0;
        for (int k = n - 1; k >= 0; --k)
            if (drop(k) > drop(best))
                best = k;
        return {pairs[best].first, pairs[best].second};
    }
    case 4: {
        if (n == 1)
            return {pairs[0].first, pairs[0].second};
        if (n <= 4)
            return {pairs[0].first, pairs[1].second};
        int lowest = 1;
        for (int k = 2; k < n; ++k)
            if (trough(k) < trough(lowest))
                lowest = k;
        double sum = 0;
        int count = 0;
        for (int k = 1; k < n; ++k)
            if (k != lowest) {
                sum += trough(k);
                ++count;
            }
        const double mean = sum / count;
        int best = -1;
        for (int k = 1; k < n; ++k)
            if (k != lowest && (best < 0 || std::fabs(trough(k) - mean) < std::fabs(trough(best) - mean)))
                best = k;
        return {pairs[0].first, pairs[best].second};
    }
    case 5: {
        int best = 0;
        for (int k = 1; k < n; ++k)
            if (pairs[k].second - pairs[k].first > pairs[best].second - pairs[best].first)
                best = k;
        return {pairs[best].first, pairs[best].second};
    }
    default:
        return {};
    }
}

namespace {

// Least-squares slope of force in kN over time in s over the points first..last.
double SegmentSlope(const Tarr2& load, int first, int last)
{
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    const int n = last - first + 1;
    for (int i = first; i <= last; ++i) {
        const double x = load[i].y, y = load[i].x / 1000;
        sx += x;
        sy += y;
        sxy += x * y;
        sxx += x * x;
    }
    const double den = sxx - sx * sx / n;
    return den == 0 ? 0 : (sxy - sx * sy / n) / den;
}

struct StageResult {
    int candidate = -1;
    int spanFirst = 0, spanLast = 0; // from the start of segment h to the end of segment m
};

// Splits start..end into n segments and takes the highest force around the largest
// fall of slope between neighbours.
StageResult StageCandidate(const Tarr2& load, int start, int end, int n)
{
    StageResult r;
    if (n <= 0)
        return r;
    const int L = (end - start) / n;
    if (L <= 0)
        return r;
    int h = 0, m = 0;
    double bestDrop = 0, prev = 0;
    for (int k = 0; k < n; ++k) {
        const double slope = SegmentSlope(load, start + k * L, start + (k + 1) * L);
        if (k > 0 && slope < prev && prev - slope > bestDrop) {
            bestDrop = prev - slope;
            h = k - 1;
            m = k;
        }
        prev = slope;
    }
    r.spanFirst = start + h * L;
    r.spanLast = start + (m + 1) * L;
    int top = r.spanFirst;
    for (int i = r.spanFirst; i <= r.spanLast; ++i)
        if (F(load, i) > F(load, top))
            top = i;
    r.candidate = top > 0 ? top : -1;
    return r;
}

int LowestAfter(const Tarr2& load, int feH, int end)
{
    int low = -1;
    for (int i = feH + 1; i <= end - 1; ++i)
        if (low < 0 || F(load, i) < F(load, low))
            low = i;
    return low;
}

bool Near(int a, int b)
{
    return a == b || std::abs(a - b) < 3;
}

} // namespace

int VoteStageCandidates(int c1, int c2, int c3, int qfGet)
{
    if (Near(c1, c2) || Near(c1, c3))
        return c1;
    if (Near(c2, c3))
        return c2;
    return qfGet == 1 ? c1 : qfGet == 3 ? c3 : c2;
}

namespace {

void AddStageMark(StageMarks* stages, int candidate, const QString& label)
{
    if (stages && candidate > 0)
        stages->emplace_back(candidate, label);
}

} // namespace

YieldPair FindYieldStaged(const Tarr2& load, int start, int end, const YieldSettings& s, StageMarks* stages)
{
    const int n = int(load.size());
    if (start < 0 || end >= n || end <= start)
        return {};
    const int c1 = StageCandidate(load, start, end, s.QFStage1).candidate;
    const int c2 = StageCandidate(load, start, end, s.QFStage2).candidate;
    const int c3 = StageCandidate(load, start, end, s.QFStage3).candidate;
    AddStageMark(stages, c1, QStringLiteral("FeH") + QString::number(s.QFStage1));
    AddStageMark(stages, c2, QStringLiteral("FeH") + QString::number(s.QFStage2));
    AddStageMark(stages, c3, QStringLiteral("FeH") + QString::number(s.QFStage3));
    const int feH = VoteStageCandidates(c1, c2, c3, s.QFGet);
    YieldPair p;
    p.FeH = feH;
    if (feH > 0)
        p.FeL = LowestAfter(load, feH, end);
    return p;
}

YieldPair FindYieldStagedFeH1(const Tarr2& load, int start, int end, const YieldSettings& s, StageMarks* stages)
{
    const int n = int(load.size());
    if (start < 0 || end >= n || end <= start || s.QFStage1 <= 0 || (end - start) / s.QFStage1 == 0)
        return {};
    const StageResult first = StageCandidate(load, start, end, s.QFStage1);
    AddStageMark(stages, first.candidate, QStringLiteral("FeH1"));
    int second = -1;
    const int span = first.spanLast - first.spanFirst;
    const int M = s.QFStage3 > 0 ? span / s.QFStage3 : 0;
    if (M > 0)
        second = StageCandidate(load, first.spanFirst, first.spanLast, M).candidate;
    YieldPair p;
    p.FeH = first.candidate > 0 && second > 0 ? second : first.candidate > 0 ? first.candidate : second;
    if (p.FeH > 0)
        p.FeL = LowestAfter(load, p.FeH, end);
    return p;
}

YieldPair FindYield(const Tarr2& load, int start, int end, int fmIdx, const YieldSettings& s, StageMarks* stages)
{
    switch (s.QFFS) {
    case 0:
    case 1:
    case 5:
        return SelectYieldPair(s.QFFS, ScanPeakTroughs(load, start, end, fmIdx), load);
    case 4:
        return SelectYieldPair(4, ScanPeakTroughsSimple(load, start, end, fmIdx), load);
    case 2:
        return FindYieldStaged(load, start, end, s, stages);
    case 3:
        return FindYieldStagedFeH1(load, start, end, s, stages);
    default:
        return {};
    }
}

int WorkHardeningStart(const Tarr2& load, int feH, int fmIdx)
{
    const int n = int(load.size());
    if (feH < 0 || feH >= n || fmIdx <= feH || fmIdx >= n)
        return -1;
    int cross = fmIdx;
    for (int i = feH + 1; i <= fmIdx; ++i)
        if (F(load, i) > F(load, feH)) {
            cross = i;
            break;
        }
    int last = -1;
    for (int i = feH + 1; i < cross; ++i)
        if (F(load, i) < F(load, i - 1) && F(load, i) <= F(load, i + 1))
            last = i;
    return last;
}

namespace {

const QString kFH = QStringLiteral("上屈服力"), kRH = QStringLiteral("上屈服强度"),
              kAH = QStringLiteral("上屈服点延伸率"), kAH2 = QStringLiteral("上屈服延伸率"),
              kFL = QStringLiteral("下屈服力"), kRL = QStringLiteral("下屈服强度"),
              kAL = QStringLiteral("下屈服延伸率"), kAe = QStringLiteral("屈服点延伸率");

void AllNotDetermined(ResultList& out)
{
    for (const QString& n : {kFH, kRH, kAH, kAH2, kFL, kRL, kAL, kAe})
        out.NotDetermined(n);
}

QString Num(double v)
{
    return plat::SingleToStr(Single(v));
}

// The strength at a curve point: the stored stress, else force / area.
bool StrengthAt(const TensileCurves& c, int i, double area, double& v)
{
    v = c.stress[i].x;
    if (v > 0)
        return true;
    if (area > 0) {
        v = c.load[i].x / area;
        return true;
    }
    return false;
}

// Upper (lower) yield taken from Rp: strength Rp, force Rp × area, extension where
// the stress first reaches Rp.
void FromRp(const TensileCurves& c, double rp, double area, bool upper, ResultList& out)
{
    const int idx = FindIndexByForce(c.stress, rp);
    const QString& force = upper ? kFH : kFL;
    out.Set(upper ? kRH : kRL, Num(rp), QStringLiteral("0"));
    if (area > 0)
        out.Set(force, Num(rp * area / 1000), QStringLiteral("0"));
    else
        out.NotDetermined(force);
    if (idx > 0)
        out.Set(upper ? kAH2 : kAL, Num(c.stress[idx].y), idx);
    else
        out.NotDetermined(upper ? kAH2 : kAL);
}

} // namespace

YieldPair CalcYield(YieldEntry entry, const TensileCurves& c, int start, int end, int fmIdx, const YieldSettings& s,
                    const QString& rpText, ResultList& out, const ResultChartRef& loadTimeChart)
{
    const int n = c.Size();
    // A mark sits on the force-time curve: (time, force) of its point.
    auto mark = [&](int i, const QString& label) {
        if (i >= 0 && i < n)
            loadTimeChart.Mark(c.load[i].y, c.load[i].x, label);
    };
    loadTimeChart.ClearMarks();
    mark(fmIdx, QStringLiteral("Fm"));
    AllNotDetermined(out);
    YieldPair pair;
    if (entry != YieldEntry::FromRp) {
        if (start < 0 || end < 0 || start >= n || end >= n)
            return {};
        StageMarks stages;
        const bool live = entry == YieldEntry::Live;
        if (!live || (s.QFFS >= 0 && s.QFFS <= 3))
            pair = FindYield(c.load, start, end, fmIdx, s, s.showStages ? &stages : nullptr);
        for (const auto& [i, label] : stages)
            mark(i, label);
        const bool valid = pair.FeH > 0 && pair.FeH <= end && pair.FeL > 0 && pair.FeL <= end &&
                           pair.FeH < pair.FeL &&
                           (live ? F(c.load, pair.FeH) > F(c.load, pair.FeL) : F(c.load, pair.FeH) >= F(c.load, pair.FeL));
        if (valid) {
            double v;
            out.Set(kFH, Num(F(c.load, pair.FeH) / 1000), pair.FeH);
            if (StrengthAt(c, pair.FeH, s.area, v))
                out.Set(kRH, Num(v), pair.FeH);
            out.Set(kAH, Num(c.stress[pair.FeH].y), pair.FeH);
            out.Set(kFL, Num(F(c.load, pair.FeL) / 1000), pair.FeL);
            if (StrengthAt(c, pair.FeL, s.area, v))
                out.Set(kRL, Num(v), pair.FeL);
            out.Set(kAL, Num(c.stress[pair.FeL].y), pair.FeL);
            const int hs = WorkHardeningStart(c.load, pair.FeH, fmIdx);
            if (hs > 0)
                out.Set(kAe, Num(double(c.stress[hs].y) - double(c.stress[pair.FeH].y)), hs);
            mark(pair.FeH, QStringLiteral("FeH"));
            mark(pair.FeL, QStringLiteral("FeL"));
            return pair;
        }
        if (entry == YieldEntry::Raw)
            return {};
    }
    // No yield point on the curve: Rp stands in where the type says so.
    const auto rp = plat::ParseReal(rpText);
    if (!rp || *rp == 0)
        return {};
    if (entry == YieldEntry::Live) {
        // A picked range without a yield point: Rp gives the lower yield, marked
        // where the force reaches it.
        FromRp(c, *rp, s.area, false, out);
        if (s.area > 0) {
            const int feL = FindIndexByForce(c.load, *rp * s.area);
            if (feL > 0 && feL <= end)
                mark(feL, QStringLiteral("FeL"));
        }
        return {};
    }
    const bool upper = s.iFeValueState == 1 || s.iFeValueState == 2;
    const bool lower = s.iFeValueState == 0 || s.iFeValueState == 2;
    if (upper)
        FromRp(c, *rp, s.area, true, out);
    if (lower)
        FromRp(c, *rp, s.area, false, out);
    return {};
}
