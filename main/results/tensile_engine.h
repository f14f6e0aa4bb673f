// The tensile result engine: curve searches on the stress-extension and force-time
// curves of one specimen, the proof strengths Rp and Rt from the modulus line, and
// the writer that rounds computed values and stores them as the specimen's
// "基本参数" rows with the curve index where each was found.
//
// The searches and the calculation work on curves passed in and collect their
// values in a ResultList, so they run without a database; StoreResults writes a
// list in one transaction.
#pragma once

#include <utility>
#include <vector>
#include <QString>
#include <QStringList>

#include "main/core/records.h"
#include "main/results/result_chart.h"

// The proof strength Rp of the specimen evaluated last as text, "0" when none was
// found. Every evaluation starts it afresh (BeginSpecimenResults), so a specimen
// never inherits the Rp of the one before.
extern QString RpText;

// One computed value: name, value text (unrounded) and the curve index as text
// ("" or "0" when it marks nothing). A value that could not be determined is kept
// as such and stored empty, so no formula reads a made-up number from it.
struct ResultValue {
    QString name;
    QString value;
    QString index;
    bool determined = true;
};

class ResultList {
public:
    // Sets a value; a later value of the same name replaces the earlier one.
    void Set(const QString& name, const QString& value, const QString& index = QString());
    void Set(const QString& name, const QString& value, int index) { Set(name, value, QString::number(index)); }
    void NotDetermined(const QString& name);
    const ResultValue* Find(const QString& name) const;
    const std::vector<ResultValue>& Items() const { return items_; }
    void Clear() { items_.clear(); }

private:
    std::vector<ResultValue> items_;
};

// The curves of one specimen, one entry per stored point in DataNo order: force in
// N over time in s, stress in MPa over extension in percent, and the position in mm.
struct TensileCurves {
    Tarr2 load;
    Tarr2 stress;
    std::vector<Single> posi;
    int Size() const { return int(load.size()); }
};

// The index where the force (first value) first reaches `value`: the nearer of that
// point and the one before it (ties go to the earlier); 0 for an empty curve, a value
// of 0 or one never reached.
int FindIndexByForce(const Tarr2& curve, double value);
// The same on the extension (second value); -1 instead of 0.
int FindIndexByExtension(const Tarr2& curve, double value);
// Where the line of `slope` from (offset, 0) first meets the curve, between the two
// points that bracket the crossing: the stress and extension of the crossing itself,
// on the straight segment joining them, and `index` the nearer of the two (the point
// a chart marks). An end of 0 or less means the last index, a start of 0 or less
// means 1; a slope of 0 or less finds nothing (`index` -1).
struct OffsetCrossing {
    int index = -1;
    double stress = 0;
    double extension = 0;
    bool Found() const { return index >= 0; }
};
OffsetCrossing FindOffsetLineCrossing(const Tarr2& curve, int end, int start, double offset, double slope);
// Its index alone, or -1.
int FindOffsetLineIntersection(const Tarr2& curve, int end, int start, double offset, double slope);
// Where the curve first reaches the extension `extension` (the total extension
// strength's line): the stress there on the straight segment between the two points
// that bracket it, and `index` the nearer of the two; `index` -1 where the curve
// never reaches it or `extension` is 0.
OffsetCrossing FindExtensionCrossing(const Tarr2& curve, double extension);
// The first point pair from `index` (forward when `direction` is 1, else backward,
// forward only below 1 % extension) whose secant modulus in GPa lies strictly inside
// inter ± range; (0, 0) when there is none.
std::pair<int, int> FindModulusSegment(const Tarr2& curve, int index, int direction, double inter, double range);

// A point of the stress curve: extension in percent and stress in MPa.
struct CurvePoint {
    double extension = 0;
    double stress = 0;
};

struct RpRtSettings {
    QString SXYS = QStringLiteral("0.2"); // specified plastic extension, percent
    QString ZYS = QStringLiteral("0.5");  // specified total extension, percent
    int loadDigit = 2;
};

// Rp, Rt and the plastic extension at maximum force from the modulus line of slope
// k (MPa per percent) through `start`; returns e0, where that line meets zero stress
// (0 and nothing computed when k is 0). Rp is the stress where the offset line crosses
// the curve (FindOffsetLineCrossing), Rt where the curve reaches e0 + ZYS
// (FindExtensionCrossing), neither that of a sampled point beside it. Sets
// RpText. With a stress chart, a found Rp gets its offset line from (e0 + SXYS, 0) to
// the crossing as the auxiliary line.
double CalcRpRt(const Tarr2& stress, CurvePoint start, double k, int fmIdx, int startIndex, const RpRtSettings& s,
                ResultList& out, const ResultChartRef& stressChart = {});

// --- Storage in the current group database -------------------------------------

// Clears the per-specimen state (RpText, the typed percentages of SltSeries) before
// a specimen is evaluated.
void BeginSpecimenResults();
// The specimen's DataList rows as curves (also copied into LoadCurve, StressCurve
// and PosiCurve for the charts).
TensileCurves LoadSpecimenCurves(const QString& sampleID);
// The typed percentages "规定塑性延伸率" and "规定总延伸率" of the specimen; empty
// or 0 gives 0.2 and 0.5, a negative value is kept. Also kept in SltSeries.
RpRtSettings ReadRpRtInputs(const QString& sampleID);
// Stores the list: each value rounded by its parameter's rule for CurSeries.shape
// (names containing "是否有裂纹" unrounded, as "结果参数"), a value not determined
// as an empty text. Names the specimen has no row for are returned (nothing is made).
QStringList StoreResults(const QString& sampleID, const ResultList& list);
// One value at once (the query page's writes); false when the row is missing.
bool SaveResultParam(const QString& sampleID, const QString& name, const QString& value, const QString& index);
void SaveModulusEndpoints(const QString& sampleID, CurvePoint start);
// The stored modulus start point, or (-1, -1).
CurvePoint LoadModulusEndpoints(const QString& sampleID);
QString GetSampleBaseParam(const QString& sampleID, const QString& name, const QString& column);
// Reports result names that have no row, once per specimen and name: the value could
// not be stored, and every specimen that loses one says so.
void ReportMissingResultRows(const QStringList& names);

// The query page's recalculation of Rp (Rt) of the specimen of SltSeries for a newly
// typed percentage: done whenever a modulus line exists (SltSeries.k not 0), the
// typed value stored as the specimen's input. False when nothing was computed.
bool RecalcRpFromInput(const QString& percent, const TensileCurves& curves);
bool RecalcRtFromInput(const QString& percent, const TensileCurves& curves);
