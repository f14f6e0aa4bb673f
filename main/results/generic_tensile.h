// The results of a metal tensile specimen from its stored curve: maximum force and
// tensile strength, the elastic modulus and its line, Rp and Rt, the yield point,
// and the extensions at maximum force. One implementation serves the generic
// tensile types and code 21, which differ only in the options below.
#pragma once

#include <QStringList>

#include "main/results/tensile_engine.h"
#include "main/results/yield.h"

struct TensileSettings {
    // [TXML]: expected modulus in GPa (0: plain secant between Line1 and Line2 % of
    // the maximum stress) and the half width of its band; they only choose the
    // straight segment, the stored modulus is always the measured one.
    double Inter = 0, Range = 5;
    double Line1 = 30, Line2 = 50;
    int iFeMode = 0;            // 1 yield from Rp only, 2 search only, else search with Rp stand-in
    int loadDigit = 2;
    bool isExten = false;       // extensometer in use: lengths over Le1, else over parallel
    double Le1 = 0, parallel = 0, area = 0;
    int code = 0;
    double removalLoadkN = 0, removalPosi = 0; // extensometer removal (codes 4 and 7)
    bool fixedYieldEntry = false; // code 21: always the search with the Rp stand-in
    RpRtSettings rpRt;
    YieldSettings yield;
};

struct ModulusResult {
    double k = 0;            // MPa per percent of extension; 0 when none was found
    CurvePoint start;        // the point the modulus line runs through
    int startIndex = 0;      // where the offset-line search for Rp starts
    int first = 0, second = 0; // the pair of curve points the line was measured on
    bool outOfBand = false;  // measured outside the expected band (no straight segment in it)
    QStringList trace;       // "key=value" lines of the decisions taken
};

struct TensileOutcome {
    int fmIdx = 0;
    Single maxLoad = 0;
    ModulusResult modulus;
    double e0 = 0;
    YieldPair yield;
    // The half width of the smoothing the values from the curve's shape were read on
    // (0: the curve as measured): each of them stands on the measured points that far
    // on either side of its index.
    int smoothHalfWidth = 0;
};

// The charts the results are drawn on: the Rp line on the stress-extension chart, the
// marks of the maximum force and the yield point on the force-time chart. None by
// default.
struct TensileCharts {
    ResultChartRef stress, loadTime;
};

// The modulus line of the stress curve (see TensileSettings).
ModulusResult DetermineModulus(const TensileCurves& c, const TensileSettings& s, int fmIdx, int startIdx);
// Every result of one specimen into `out`. Sets RpText.
TensileOutcome CalcTensileValues(const TensileCurves& c, const TensileSettings& s, ResultList& out,
                                 const TensileCharts& charts = {});

// The settings of the current test type and specimen; a zero Line1 or Line2 becomes
// 30 or 50, also in the run-time settings.
TensileSettings ReadTensileSettings();
// The end-of-specimen calculation of the current specimen (CurSeries): reads its
// curve, computes, stores the results and the modulus start point, reports result
// names without a row, and draws on the workbench's stress-extension and force-time
// charts when the type has them. A specimen without points gets no results. `traceFile` writes
// the modulus decisions to "Log.ini" in the program folder.
void CalcTensileSpecimen(bool fixedYieldEntry, bool traceFile);
// The generic tensile types.
void CalcTensile();
// The yield evaluation again, in the range start..end of the force curve that the
// operator picked on force-time chart `chartNo` (-1: none): the yield values of the
// specimen are replaced and the chart's marks redrawn.
void CalcYieldByModeLive(int chartNo, const QString& sampleID, int start, int end, int fmIdx);
