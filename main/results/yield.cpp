#include "main/results/yield.h"

#include <algorithm>
#include <cmath>

#include "main/core/setup_files.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/results/compressive_results.h"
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
    s.noiseBand = std::max(0.0, setup.readFloat(QStringLiteral("BaseParam"), QStringLiteral("YieldNoiseBand"), 0));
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

namespace {

struct Extremum {
    int index;
    bool peak;
};

// The alternating peaks and troughs of the force over first..last, starting on the
// way up from `first`. A peak counts once the force has fallen more than `band`
// below it, a trough once it has risen more than `band` above it, so wiggles within
// the measurement noise are no extrema. With `twoPointFall` a fall needs two points
// in a row below the band: a single lower point is noise, not a fall. A peak takes
// the last of equal forces, a trough the first.
std::vector<Extremum> Extrema(const Tarr2& load, int first, int last, double band, bool twoPointFall,
                              bool startFalling = false)
{
    std::vector<Extremum> out;
    int P = first, T = first;
    bool up = !startFalling;
    for (int i = first; i <= last; ++i) {
        if (up) {
            if (F(load, i) >= F(load, P))
                P = i;
            else if (F(load, P) - F(load, i) > band) {
                if (twoPointFall && (i == last || F(load, P) - F(load, i + 1) <= band))
                    continue;
                out.push_back({P, true});
                T = i;
                up = false;
            }
        } else {
            if (F(load, i) < F(load, T))
                T = i;
            else if (F(load, i) - F(load, T) > band) {
                out.push_back({T, false});
                P = i;
                up = true;
            }
        }
    }
    return out;
}

} // namespace

namespace {

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    const size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + long(mid), v.end());
    const double hi = v[mid];
    if (v.size() % 2)
        return hi;
    return (*std::max_element(v.begin(), v.begin() + long(mid)) + hi) / 2;
}

// Standard deviation of the force about its least-squares line over x; -1 when x
// does not vary.
double LineScatter(const std::vector<double>& x, const std::vector<double>& f)
{
    const double m = double(x.size());
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += f[i];
        sxy += x[i] * f[i];
        sxx += x[i] * x[i];
    }
    const double den = sxx - sx * sx / m;
    if (!(den > 0))
        return -1;
    const double k = (sxy - sx * sy / m) / den, d = (sy - k * sx) / m;
    double ss = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double r = f[i] - (k * x[i] + d);
        ss += r * r;
    }
    return std::sqrt(ss / m);
}

// The same made robust: the median of the slopes between each point and the one half
// the segment later, the deviations' median absolute value scaled to a standard
// deviation. A minority of points off the line (a sample read twice) does not move it.
double RobustLineScatter(const std::vector<double>& x, const std::vector<double>& f)
{
    const size_t m = x.size(), half = m / 2;
    std::vector<double> slopes;
    for (size_t i = 0; i + half < m; ++i)
        if (x[i + half] != x[i])
            slopes.push_back((f[i + half] - f[i]) / (x[i + half] - x[i]));
    if (slopes.size() < half / 2 + 1)
        return -1;
    const double k = Median(slopes);
    std::vector<double> r(m);
    for (size_t i = 0; i < m; ++i)
        r[i] = f[i] - k * x[i];
    const double level = Median(r);
    for (double& v : r)
        v = std::fabs(v - level);
    return 1.4826 * Median(r);
}

} // namespace

double EstimateForceNoiseBand(const TensileCurves& c, int fmIdx)
{
    const Tarr2& load = c.load;
    const int n = int(load.size());
    if (fmIdx <= 0 || fmIdx >= n)
        return 0;
    const double fm = F(load, fmIdx);
    if (fm <= 0)
        return 0;
    // The elastic segment: from the first point at 10 % of Fm to the first at 50 %.
    int first = -1, last = -1;
    for (int i = 0; i <= fmIdx; ++i) {
        if (first < 0 && F(load, i) >= 0.1 * fm)
            first = i;
        if (F(load, i) >= 0.5 * fm) {
            last = i - 1;
            break;
        }
    }
    const int m = last - first + 1;
    if (first < 0 || m < kMinNoiseSegment)
        return 0;
    std::vector<double> f, t, d;
    const bool deformation = int(c.stress.size()) == n;
    for (int i = first; i <= last; ++i) {
        f.push_back(F(load, i));
        t.push_back(double(load[i].y) - double(load[first].y));
        if (deformation)
            d.push_back(c.stress[i].y);
    }
    double sigma = RobustLineScatter(t, f);
    if (deformation) {
        const double s = LineScatter(d, f);
        if (s >= 0 && (sigma < 0 || s < sigma))
            sigma = s;
    }
    if (sigma < 0)
        return 0;
    // Six standard deviations: wider than the peak-to-peak of uniform noise and
    // rarely crossed by normal noise, also after smoothing, where the scatter is
    // smaller but its wiggles last longer. Below the float resolution of the stored
    // points a curve counts as clean.
    const double band = 6 * sigma;
    return band > 1e-5 * fm ? band : 0;
}

QuadraticFit FitQuadratic(const Tarr2& curve, int first, int last)
{
    QuadraticFit q;
    q.x0 = (first + last) / 2.0;
    // Normal equations in x - x0, which keeps them well conditioned.
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, t0 = 0, t1 = 0, t2 = 0;
    for (int i = first; i <= last; ++i) {
        const double x = i - q.x0, y = curve[i].x;
        s0 += 1;
        s1 += x;
        s2 += x * x;
        s3 += x * x * x;
        s4 += x * x * x * x;
        t0 += y;
        t1 += x * y;
        t2 += x * x * y;
    }
    const double det = s0 * (s2 * s4 - s3 * s3) - s1 * (s1 * s4 - s2 * s3) + s2 * (s1 * s3 - s2 * s2);
    if (det == 0) {
        q.a = s0 > 0 ? t0 / s0 : 0;
        return q;
    }
    q.a = (t0 * (s2 * s4 - s3 * s3) - s1 * (t1 * s4 - s3 * t2) + s2 * (t1 * s3 - s2 * t2)) / det;
    q.b = (s0 * (t1 * s4 - s3 * t2) - t0 * (s1 * s4 - s2 * s3) + s2 * (s1 * t2 - t1 * s2)) / det;
    q.c = (s0 * (s2 * t2 - t1 * s3) - s1 * (s1 * t2 - t1 * s2) + t0 * (s1 * s3 - s2 * s2)) / det;
    return q;
}

int NoiseSmoothHalfWidth(double band, double fm)
{
    // The quadratic smoothing over 2h + 1 points leaves about sqrt(9 / 8h) of the
    // scatter: wide enough to bring it under 0.05 % of Fm, no wider, since a wider
    // window also rounds off a sharp upper yield.
    const double sigma = band / 6, target = 5e-4 * fm;
    if (!(sigma > target))
        return 0;
    const double h = std::ceil(9.0 / 8 * (sigma / target) * (sigma / target));
    return int(std::min<double>(h, kNoiseSmoothHalfWidth));
}

TensileCurves SmoothedForNoise(const TensileCurves& c, int halfWidth)
{
    const int n = c.Size();
    const int h = std::min(halfWidth, (n - 1) / 2);
    if (h < 2)
        return c;
    // Quadratic least-squares smoothing: it keeps the height of a rounded peak or
    // trough that a moving mean would flatten.
    const double norm = double(2 * h - 1) * (2 * h + 1) * (2 * h + 3) / 3;
    std::vector<double> w(h + 1);
    for (int k = 0; k <= h; ++k)
        w[k] = (3.0 * h * h + 3.0 * h - 1 - 5.0 * k * k) / norm;
    TensileCurves s = c;
    auto smooth = [&](const Tarr2& in, Tarr2& out) {
        for (int i = h; i < n - h; ++i) {
            double v = w[0] * in[i].x;
            for (int k = 1; k <= h; ++k)
                v += w[k] * (double(in[i - k].x) + double(in[i + k].x));
            out[i].x = Single(v);
        }
    };
    // The first and last h points have no full window: each takes the value of the
    // quadratic fitted to the 2h + 1 points at its end, so the ends are smoothed too.
    auto ends = [&](const Tarr2& in, Tarr2& out) {
        for (const int first : {0, n - 1 - 2 * h}) {
            const QuadraticFit q = FitQuadratic(in, first, first + 2 * h);
            const int from = first == 0 ? 0 : n - h, to = first == 0 ? h : n;
            for (int i = from; i < to; ++i)
                out[i].x = Single(q.At(i));
        }
    };
    smooth(c.load, s.load);
    ends(c.load, s.load);
    if (int(c.stress.size()) == n) {
        smooth(c.stress, s.stress);
        ends(c.stress, s.stress);
    }
    return s;
}

namespace {

// The highest (lowest) measured force within the smoothing window around i.
double RawExtremeNear(const YieldSettings& s, int i, bool peak)
{
    const Tarr2& raw = s.raw->load;
    const int n = int(raw.size());
    double v = F(raw, std::clamp(i, 0, n - 1));
    for (int k = std::max(0, i - s.smoothHalfWidth); k <= std::min(n - 1, i + s.smoothHalfWidth); ++k)
        v = peak ? std::max(v, F(raw, k)) : std::min(v, F(raw, k));
    return v;
}

bool Smoothed(const YieldSettings& s, const Tarr2& smoothedLoad)
{
    return s.curveSmoothed && s.raw && s.smoothHalfWidth >= 2 && s.raw->load.size() == smoothedLoad.size();
}

} // namespace

namespace {

double Held(const Tarr2& smoothedLoad, int i, const YieldSettings& s, bool peak)
{
    const double v = F(smoothedLoad, i);
    if (!Smoothed(s, smoothedLoad))
        return v;
    const double measured = RawExtremeNear(s, i, peak);
    return std::fabs(measured - v) > s.rawBand / 2 ? measured : v;
}

} // namespace

double HeldPeak(const Tarr2& smoothedLoad, int i, const YieldSettings& s)
{
    return Held(smoothedLoad, i, s, true);
}

double HeldTrough(const Tarr2& smoothedLoad, int i, const YieldSettings& s)
{
    return Held(smoothedLoad, i, s, false);
}

PeakTroughList ScanPeakTroughs(const Tarr2& load, int start, int end, int fmIdx, double band)
{
    PeakTroughList pairs;
    if (!ScanRangeOk(load, start, end, fmIdx))
        return pairs;
    // A peak and the troughs that follow it before a later peak passes it; the first
    // of several troughs is the transient one right after the upper yield.
    int peak = -1;
    std::vector<int> troughs;
    auto close = [&] {
        if (peak >= 0 && !troughs.empty()) {
            int low = troughs.size() > 1 ? troughs[1] : troughs[0];
            for (size_t k = 2; k < troughs.size(); ++k)
                if (F(load, troughs[k]) <= F(load, low))
                    low = troughs[k];
            pairs.emplace_back(peak, low);
        }
        troughs.clear();
    };
    for (const Extremum& e : Extrema(load, start, end, band, true)) {
        if (!e.peak) {
            if (peak >= 0)
                troughs.push_back(e.index);
        } else if (peak < 0 || F(load, e.index) > F(load, peak)) {
            close();
            peak = e.index;
        }
    }
    close();
    return pairs;
}

PeakTroughList ScanPeakTroughsSimple(const Tarr2& load, int start, int end, int fmIdx, double band)
{
    PeakTroughList pairs;
    if (!ScanRangeOk(load, start, end, fmIdx))
        return pairs;
    int peak = -1;
    for (const Extremum& e : Extrema(load, start, end, band, false)) {
        if (e.peak)
            peak = e.index;
        else if (peak >= 0)
            pairs.emplace_back(peak, e.index);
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
        // The lowest trough of all pairs: the first pair holds the plateau after the
        // upper yield (its transient trough is already left out by the scan).
        int best = 0;
        for (int k = 1; k < n; ++k)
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
        return SelectYieldPair(s.QFFS, ScanPeakTroughs(load, start, end, fmIdx, s.noiseBand), load);
    case 4:
        return SelectYieldPair(4, ScanPeakTroughsSimple(load, start, end, fmIdx, s.noiseBand), load);
    case 2:
        return FindYieldStaged(load, start, end, s, stages);
    case 3:
        return FindYieldStagedFeH1(load, start, end, s, stages);
    default:
        return {};
    }
}

YieldShown FindYieldShown(const TensileCurves& c, int start, int end, int fmIdx, double fall, double noise)
{
    YieldShown y;
    const Tarr2& load = c.load;
    const int n = c.Size();
    start = std::max(start, 0);
    if (fmIdx <= 0 || fmIdx >= n || start >= fmIdx || end <= start || int(c.stress.size()) != n)
        return y;
    end = std::min(end, fmIdx);
    // A fall: the first peak the force falls from, and the lowest trough before the
    // force passes that peak again. The scan runs to the end of the curve, since a bar
    // stopped at its strain limit may never rise above its upper yield; a fall after
    // the maximum counts only where the force rises out of it again (the crush of a
    // brittle piece does not).
    const PeakTroughList pairs = ScanPeakTroughs(load, start, n - 1, n - 1, fall);
    if (!pairs.empty() && pairs[0].first <= end) {
        y.shown = true;
        y.upper = pairs[0].first;
        if (pairs[0].second <= end || pairs[0].first == fmIdx)
            y.lower = pairs[0].second;
        return y;
    }
    // A plateau: the force holds its level (within the noise) while the piece goes on
    // deforming, by at least half of what it had deformed when the plateau began, and
    // then rises beyond it. A rising curve that flattens into its maximum holds its
    // level only over a short stretch next to it, and never rises beyond it again.
    // Where the noise is a fair share of the level (low on the rise, or a band that
    // a curved rise widened), holding within it proves little: there the stretch must
    // be as many times longer as the noise is a larger share, ten times its share of
    // the level, so that its slope is a tenth of the rise's at most.
    auto ext = [&](int i) { return double(c.stress[i].y); };
    for (int a = start; a < end; ++a) {
        const double level = F(load, a);
        if (ext(a) <= 0 || level <= 0)
            continue;
        int b = a, low = a;
        double top = level;
        while (b + 1 < fmIdx && std::fabs(F(load, b + 1) - level) <= noise) {
            ++b;
            top = std::max(top, F(load, b));
            if (F(load, b) < F(load, low))
                low = b;
        }
        if (b - a < 2 || ext(b) - ext(a) < std::max(0.5, 10 * noise / level) * ext(a))
            continue;
        double after = 0;
        for (int i = b + 1; i <= fmIdx; ++i)
            after = std::max(after, F(load, i));
        if (after > top + fall && low <= end) {
            y.shown = true;
            y.lower = low;
            return y;
        }
    }
    return y;
}

int WorkHardeningStart(const Tarr2& load, int feH, int fmIdx, double band)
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
    for (const Extremum& e : Extrema(load, feH, cross, band, false, true))
        if (!e.peak)
            last = e.index;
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

YieldPair CalcYield(YieldEntry entry, const TensileCurves& raw, int start, int end, int fmIdx,
                    const YieldSettings& settings, const QString& rpText, ResultList& out,
                    const ResultChartRef& loadTimeChart)
{
    YieldSettings s = settings;
    const double rawBand = s.curveSmoothed ? 0 : s.noiseBand > 0 ? s.noiseBand : EstimateForceNoiseBand(raw, fmIdx);
    const int halfWidth =
        rawBand > 0 ? NoiseSmoothHalfWidth(rawBand, fmIdx >= 0 && fmIdx < raw.Size() ? F(raw.load, fmIdx) : 0) : 0;
    const TensileCurves smoothed = rawBand > 0 ? SmoothedForNoise(raw, halfWidth) : TensileCurves{};
    const TensileCurves& c = rawBand > 0 ? smoothed : raw;
    if (rawBand > 0) {
        if (s.noiseBand <= 0)
            s.noiseBand = EstimateForceNoiseBand(c, fmIdx);
        s.curveSmoothed = true;
        s.raw = &raw;
        s.rawBand = rawBand;
        s.smoothHalfWidth = halfWidth;
    }
    const int n = c.Size();
    // A mark sits on the force-time curve: (time, force) of its point.
    auto mark = [&](int i, const QString& label) {
        if (i >= 0 && i < n)
            loadTimeChart.Mark(c.load[i].y, c.load[i].x, label);
    };
    loadTimeChart.ClearMarks();
    if (s.raw) {
        // Fm stands where the load measured was highest, the point the stored maximum
        // force comes from, not on the top of the smoothed curve.
        const int top = FindPeak(*s.raw).fmIdx;
        if (top >= 0 && top < s.raw->Size())
            loadTimeChart.Mark(s.raw->load[top].y, s.raw->load[top].x, QStringLiteral("Fm"));
    } else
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
            // Strengths follow the held forces in proportion: stress is force / area.
            auto strength = [&](int i, double force, double& v) {
                if (!StrengthAt(c, i, s.area, v))
                    return false;
                if (F(c.load, i) > 0)
                    v *= force / F(c.load, i);
                return true;
            };
            double v;
            const double fH = HeldPeak(c.load, pair.FeH, s), fL = HeldTrough(c.load, pair.FeL, s);
            out.Set(kFH, Num(fH / 1000), pair.FeH);
            if (strength(pair.FeH, fH, v))
                out.Set(kRH, Num(v), pair.FeH);
            out.Set(kAH, Num(c.stress[pair.FeH].y), pair.FeH);
            out.Set(kFL, Num(fL / 1000), pair.FeL);
            if (strength(pair.FeL, fL, v))
                out.Set(kRL, Num(v), pair.FeL);
            out.Set(kAL, Num(c.stress[pair.FeL].y), pair.FeL);
            const int hs = WorkHardeningStart(c.load, pair.FeH, fmIdx, s.noiseBand);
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
