// Yield determination of a metal tensile specimen: the upper and lower yield point
// (force, strength and extension) found on the force curve by the configured search
// mode, and the yield point extension from the start of yielding to the start of
// uniform work hardening. Where the curve shows no yield point, the proof strength
// Rp may stand in as configured; a value that is neither found nor configured to
// come from Rp is stored as not determined, never estimated.
#pragma once

#include <utility>
#include <vector>

#include "main/results/result_chart.h"
#include "main/results/tensile_engine.h"

// Whether the staged searches (modes 2 and 3) also mark each stage's candidate on the
// chart; the operator toggles it where the curves are examined. Off at start.
extern bool ShowYieldStages;

struct YieldSettings {
    int QFFS = 0;      // search mode 0..5 (setup.ini [BaseParam])
    int QFStage1 = 5, QFStage2 = 10, QFStage3 = 20, QFGet = 2;
    double FeStart = 0, FeEnd = 100; // yield window, percent of the maximum force
    int iFeValueState = 0;           // 0 Rp gives the lower, 1 the upper, 2 both
    double area = 0;                 // mm²
    bool showStages = false;         // ShowYieldStages when the settings were read
    // The force band (N) a rise or fall must exceed to count as a peak or trough;
    // 0 estimates it from the curve itself (EstimateForceNoiseBand).
    double noiseBand = 0;
    bool curveSmoothed = false; // the curves passed are smoothed already, noiseBand their band
    // With curveSmoothed: the curves as measured, the band of their scatter (N) and the
    // smoothing's half width, so a peak or trough is held near its measured height.
    const TensileCurves* raw = nullptr;
    double rawBand = 0;
    int smoothHalfWidth = 0;
};
// setup.ini [BaseParam] QFFS.., the type's [ExpParam] FeStart, FeEnd, iFeValueState
// (0 outside 0..2), CurSeries.area, [BaseParam] YieldNoiseBand (N, 0 or missing: estimated). A stage count that is empty or 0 takes its default;
// a missing QFFS takes `qffsDefault`.
YieldSettings ReadYieldSearchSettings(int qffsDefault = 0);

struct YieldPair {
    int FeH = -1;
    int FeL = -1;
};
using PeakTroughList = std::vector<std::pair<int, int>>; // (peak, trough) in the order found
// Candidates of the staged searches: curve index and label ("FeH5", "FeH1" ...).
using StageMarks = std::vector<std::pair<int, QString>>;

// A real controller's force carries noise: the elastic segment (10 % to 50 % of the
// force at fmIdx) is fitted by a straight line and the width of the scatter about it
// returned as a band (N) that noise rarely crosses, 0 for a clean curve or one too
// short to tell. The line runs over the deformation read with each force, so a
// sample the link read twice or skipped is no scatter; over time the fit is robust
// (median slope, median deviation), so such samples barely count. The smaller of the
// two stands: deformation noise widens the first, frequent polling jitter the second,
// and the force's own noise is in both.
constexpr int kMinNoiseSegment = 20;
double EstimateForceNoiseBand(const TensileCurves& c, int fmIdx);
// The least-squares quadratic a + b (i - x0) + c (i - x0)² of the first values of
// curve[first..last] over the index i.
struct QuadraticFit {
    double x0 = 0, a = 0, b = 0, c = 0;
    double At(double i) const { return a + b * (i - x0) + c * (i - x0) * (i - x0); }
};
QuadraticFit FitQuadratic(const Tarr2& curve, int first, int last);
// The curves with force and stress smoothed by a quadratic fit over 2 × halfWidth + 1
// points, so an extremum is read off the signal rather than off its noisiest point.
// Below 2 points it returns the curves as they are.
constexpr int kNoiseSmoothHalfWidth = 20;
TensileCurves SmoothedForNoise(const TensileCurves& c, int halfWidth = kNoiseSmoothHalfWidth);
// The half width that brings a band (N) of noise under 0.05 % of the force fm, at
// most kNoiseSmoothHalfWidth; 0 where the noise is that small already.
int NoiseSmoothHalfWidth(double band, double fm);
// Smoothing rounds off a sharp peak (an upper yield that drops at once) far more than
// the noise could have lifted it. A peak (trough) at index i of the smoothed force
// that lies more than half the band (the noise's reach on either side) below (above)
// the highest (lowest) measured force within the smoothing window around it is that
// measured force; otherwise, and on curves that were not smoothed, the force at i.
double HeldPeak(const Tarr2& smoothedLoad, int i, const YieldSettings& s);
double HeldTrough(const Tarr2& smoothedLoad, int i, const YieldSettings& s);

// The five-state scan (modes 0, 1, 5): a peak and the lowest trough that follows it
// before the force passes the peak again, the first, transient trough left out
// when several follow. Scans start..min(end, fmIdx). A rise or fall counts only
// beyond `band` (N).
PeakTroughList ScanPeakTroughs(const Tarr2& load, int start, int end, int fmIdx, double band = 0);
// The two-state scan (mode 4): every peak with the trough right after it.
PeakTroughList ScanPeakTroughsSimple(const Tarr2& load, int start, int end, int fmIdx, double band = 0);
// The pair selection of modes 0, 1, 4 and 5 on a scanned list.
YieldPair SelectYieldPair(int mode, const PeakTroughList& pairs, const Tarr2& load);
// Modes 2 and 3: the upper yield where the least-squares slope of force over time
// falls most between neighbouring segments, voted over three segmentations (mode 2)
// or refined in a second pass (mode 3); the lower yield is the lowest force after it.
// The upper yield of mode 2 from the candidates of the three segmentations: one that
// agrees (within 3 points) with another, else the one `qfGet` names (2 otherwise).
int VoteStageCandidates(int c1, int c2, int c3, int qfGet);
// Each stage's positive candidate goes to `stages` when given: "FeH" + the segment
// count (mode 2), "FeH1" for the first pass (mode 3).
YieldPair FindYieldStaged(const Tarr2& load, int start, int end, const YieldSettings& s, StageMarks* stages = nullptr);
YieldPair FindYieldStagedFeH1(const Tarr2& load, int start, int end, const YieldSettings& s,
                              StageMarks* stages = nullptr);
// The search of s.QFFS with s.noiseBand as the band of the scans; (-1, -1) when
// nothing is found.
YieldPair FindYield(const Tarr2& load, int start, int end, int fmIdx, const YieldSettings& s,
                    StageMarks* stages = nullptr);
// The index where uniform work hardening starts after the upper yield at feH: the
// last force minimum before the force first rises above the upper yield force (or
// reaches fmIdx), a minimum the force rises out of by more than `band`. -1 when
// there is none.
int WorkHardeningStart(const Tarr2& load, int feH, int fmIdx, double band = 0);

// Whether the force curve shows a yield at all, over start..fmIdx: a fall of the force
// by more than `fall` (N, two points in a row) before the maximum force, or a plateau,
// where the force does not rise: it stays within `noise` (N) of its level while the
// extension grows by at least half the extension the plateau starts at (and by ten
// times that extension's share the noise is of the level, where that is more), and
// then rises beyond it by more than `fall`. A curve that rises to its maximum with neither
// (however slowly it hardens) has no yield point.
// `upper` is the highest force before the first fall (-1 on a plateau without one),
// `lower` the lowest force while the material yields, the transient trough right
// after the upper yield left out where several follow; both within start..end.
struct YieldShown {
    bool shown = false;
    int upper = -1;
    int lower = -1;
};
YieldShown FindYieldShown(const TensileCurves& c, int start, int end, int fmIdx, double fall, double noise);

// Which routine evaluates: the search with the Rp stand-in, the search alone, Rp
// alone, or the search in a range the operator picked on the chart (modes 0 to 3
// only; the upper yield must lie strictly above the lower; Rp may stand in for the
// lower yield only).
enum class YieldEntry { ByMode, Raw, FromRp, Live };

// Writes 上屈服力, 上屈服强度, 上屈服点延伸率 / 上屈服延伸率, 下屈服力, 下屈服强度,
// 下屈服延伸率 and 屈服点延伸率 into `out`; start and end bound the search (indices
// where the force first reaches the window's bounds). `rpText` is the proof strength
// of this specimen ("0" when none). Returns the pair used (-1 where none).
// With a force-time chart, its marks are replaced by "Fm" at the maximum force and,
// when the curve gives a yield pair, "FeH" and "FeL" (with s.showStages also the
// candidates of the staged searches); values taken from Rp are not marked, except
// the lower yield Rp gives in a picked range ("FeL" where the force reaches it).
// On a noisy curve (a band estimated or set) the search and the values run on the
// smoothed curves, with the band left on them as the scans' band; the yield forces
// are held near the measured peak and trough (HeldPeak, HeldTrough).
YieldPair CalcYield(YieldEntry entry, const TensileCurves& c, int start, int end, int fmIdx, const YieldSettings& s,
                    const QString& rpText, ResultList& out, const ResultChartRef& loadTimeChart = {});
