/*
 * Finds proof strengths and elongations on a specimen's stress-extension curve and keeps them in
 * the Series database. LoadSpecimenCurves supplies the curve, with stress in x and extension in y;
 * CalcRpRt moves the origin to where the modulus line meets zero stress, searches from there and
 * fills a ResultList, which StoreResults writes into existing sampleParam rows. SltSeries carries
 * state between the steps: BeginSpecimenResults must clear its percentages before ReadRpRtInputs,
 * and the recalculation from a typed percentage needs its k, kX and sampleID to be set already.
 */
#include "main/results/tensile_engine.h"

#include <cmath>
#include <set>
#include <QSqlQuery>

#include "main/core/datapoints.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/type_rules.h"
#include "main/testtypes/run_params.h"
#include "platform/numtext.h"

// Text of the proof strength CalcRpRt found last; "0" stands for none.
QString RpText = QStringLiteral("0");

// A name occurs once: a second Set overwrites the entry in its old place and marks it determined
// again, even after NotDetermined.
void ResultList::Set(const QString& name, const QString& value, const QString& index)
{
    for (ResultValue& v : items_)
        if (v.name == name) {
            v = {name, value, index, true};
            return;
        }
    items_.push_back({name, value, index, true});
}

// Set creates the entry if needed, but also marks it determined, so the flag is cleared
// afterwards. WriteOne then stores an empty text instead of "0".
void ResultList::NotDetermined(const QString& name)
{
    Set(name, QString(), QStringLiteral("0"));
    for (ResultValue& v : items_)
        if (v.name == name)
            v.determined = false;
}

// The pointer leads to the list's own entry, so a later Set of the same name changes what it
// shows; null when the name is absent.
const ResultValue* ResultList::Find(const QString& name) const
{
    for (const ResultValue& v : items_)
        if (v.name == name)
            return &v;
    return nullptr;
}

namespace {

// Takes the first sample that reaches the value, then picks the nearer of it and the sample
// before; a tie goes to the earlier one. With samples 10 and 20, a value of 14 or 15 gives the
// first and 16 the second. A value of 0 counts as not found.
template <typename Get>
int FindIndexBy(const Tarr2& curve, double value, int notFound, Get get)
{
    if (curve.empty() || value == 0)
        return notFound;
    for (int i = 0; i < int(curve.size()); ++i) {
        const double v = get(curve[i]);
        if (v < value)
            continue;
        if (i == 0)
            return 0;
        const double prev = get(curve[i - 1]);
        return std::fabs(v - value) < std::fabs(value - prev) ? i : i - 1;
    }
    return notFound;
}

} // namespace

// Returns 0 when no sample reaches the force, which is also the index of the first sample.
int FindIndexByForce(const Tarr2& curve, double value)
{
    return FindIndexBy(curve, value, 0, [](const TArr& a) { return double(a.x); });
}

// Returns -1 when not found, so that FindExtensionCrossing can tell this from a hit on sample 0.
int FindIndexByExtension(const Tarr2& curve, double value)
{
    return FindIndexBy(curve, value, -1, [](const TArr& a) { return double(a.y); });
}

// Walks the samples from start up to, but not including, end and looks for the step from above the
// line to on or below it. The line is stress = (extension - offset) * slope. An end outside 1 to n
// - 1 becomes the last index, and a start below 1 becomes 1.
OffsetCrossing FindOffsetLineCrossing(const Tarr2& curve, int end, int start, double offset, double slope)
{
    OffsetCrossing found;
    const int n = int(curve.size());
    if (slope <= 0 || n == 0)
        return found;
    if (end <= 0 || end > n - 1)
        end = n - 1;
    if (start <= 0)
        start = 1;
    // The stress above the line at a point: positive while the curve is above it.
    auto above = [&](int i) { return double(curve[i].x) - (double(curve[i].y) - offset) * slope; };
    // Index of the latest loaded sample above the line, the first end of the segment to be cut; -1
    // until there is one.
    int remembered = -1;
    for (int i = start; i < end; ++i) {
        const double ext = curve[i].y;
        const double stress = curve[i].x;
        if (ext <= offset) {
            // The line starts at the offset, under every loaded point before it: a
            // sparse curve (a fast run) may step from such a point straight over the
            // line, and the crossing lies between the two.
            if (stress > 0)
                remembered = i;
            continue;
        }
        if (above(i) > 0) {
            remembered = i;
            continue;
        }
        // A sample under the line counts as a crossing only after one above it, so a curve that
        // begins below the line must first rise over it.
        if (remembered < 0)
            continue;
        // The curve between two samples is taken as the straight segment joining them:
        // the proof strength is where the line crosses that segment, which a sample a
        // fast run took beyond the crossing would overstate by up to one step.
        const double a = above(remembered), b = above(i);
        // Here a is above 0 and b at most 0, so the divisor cannot be 0. With a = 6 and b = -2, t
        // is 0.75, and stresses of 400 and 408 give 406.
        const double t = a / (a - b);
        const double s0 = curve[remembered].x, e0 = curve[remembered].y;
        found.stress = s0 + t * (stress - s0);
        found.extension = e0 + t * (ext - e0);
        const double line = (ext - offset) * slope;
        // The index names a real sample, the one whose stress is nearer to the line at this
        // extension, while stress and extension are interpolated. They need not equal that
        // sample's values.
        found.index = std::fabs(s0 - line) >= std::fabs(stress - line) ? i : remembered;
        return found;
    }
    return found;
}

int FindOffsetLineIntersection(const Tarr2& curve, int end, int start, double offset, double slope)
{
    return FindOffsetLineCrossing(curve, end, start, offset, slope).index;
}

// Interpolates the stress at a given extension. For 0.49 between samples 0.48 (stress 500) and
// 0.52 (508), t is 0.25 and the stress 502.
OffsetCrossing FindExtensionCrossing(const Tarr2& curve, double extension)
{
    OffsetCrossing found;
    const int i = FindIndexByExtension(curve, extension);
    if (i < 0)
        return found;
    // The sample's own values are set first and stand where no neighbour allows interpolation, as
    // when the first sample already reaches the extension.
    found.index = i;
    found.stress = curve[size_t(i)].x;
    found.extension = curve[size_t(i)].y;
    // The point found is the nearer of the two bracketing the extension: the
    // crossing lies between it and its neighbour on the side of the extension.
    const int a = double(curve[size_t(i)].y) < extension ? i : i - 1;
    const int b = a + 1;
    if (a < 0 || b >= int(curve.size()))
        return found;
    const double e0 = curve[size_t(a)].y, e1 = curve[size_t(b)].y;
    if (!(e0 <= extension && extension <= e1) || e1 == e0)
        return found;
    const double t = (extension - e0) / (e1 - e0);
    found.stress = curve[size_t(a)].x + t * (double(curve[size_t(b)].x) - curve[size_t(a)].x);
    found.extension = extension;
    return found;
}

// Looks from a sample forwards (direction 1) or else backwards for the first partner whose secant
// slope lies strictly within inter ± range. The pair comes back with the lower index first; {0, 0}
// means none. Forwards the search ends at an extension of 1, backwards at 0.
std::pair<int, int> FindModulusSegment(const Tarr2& curve, int index, int direction, double inter, double range)
{
    const int n = int(curve.size());
    if (index < 0 || index >= n || curve[index].y <= 0)
        return {0, 0};
    const double e0 = curve[index].y, s0 = curve[index].x;
    // Slopes are compared after division by 10, which turns MPa per % into GPa: 100 MPa over 0.05
    // % is 2000, so 200 GPa.
    auto inBand = [&](double s) { return inter - range < s && s < inter + range; };
    if (direction == 1) {
        for (int i = index + 1; i < n && curve[i].y < 1; ++i)
            if (curve[i].y > e0 && inBand((curve[i].x - s0) / (curve[i].y - e0) / 10))
                return {index, i};
    } else {
        for (int i = index - 1; i >= 0 && curve[i].y > 0; --i)
            if (curve[i].y < e0 && inBand((s0 - curve[i].x) / (e0 - curve[i].y) / 10))
                return {i, index};
    }
    return {0, 0};
}

// Searches with offsets counted from e0 and returns e0. Values without a crossing are not put into
// the list. With k = 0 it returns before RpText is reset, so the earlier text stays.
double CalcRpRt(const Tarr2& stress, CurvePoint start, double k, int fmIdx, int startIndex, const RpRtSettings& s,
                ResultList& out, const ResultChartRef& stressChart)
{
    if (k == 0)
        return 0;
    const int n = int(stress.size());
    // Extends the modulus line back to zero stress: a start of 200 at 0.15 with k = 2000 gives
    // 0.05, so an offset of 0.2 starts its line at 0.25.
    const double e0 = Single(start.extension - start.stress / k);
    RpText = QStringLiteral("0");
    const double sxys = plat::StrToFloatDef(s.SXYS, 0.2);
    const double zys = plat::StrToFloatDef(s.ZYS, 0.5);
    const OffsetCrossing rp = FindOffsetLineCrossing(stress, fmIdx, startIndex, e0 + sxys, k);
    // Index 0 is not accepted as a result either, here and for the total extension below.
    if (rp.index > 0 && rp.index < n) {
        RpText = plat::SingleToStr(Single(rp.stress));
        out.Set(QStringLiteral("规定塑性延伸强度"), RpText, rp.index);
        stressChart.Aux({e0 + sxys, rp.extension}, {0.0, rp.stress});
    }
    const OffsetCrossing rt = FindExtensionCrossing(stress, e0 + zys);
    if (rt.index > 0 && rt.index < n)
        out.Set(QStringLiteral("规定总延伸强度"), plat::FormatFixed(rt.stress, s.loadDigit), rt.index);
    // The elastic part, stress / k, is taken off the extension at maximum force: 12.3 at a stress
    // of 500 with k = 2000 leaves 12.05.
    if (fmIdx > 0 && fmIdx < n)
        out.Set(QStringLiteral("最大力塑性延伸率"),
                plat::FormatFixed(double(stress[fmIdx].y) - double(stress[fmIdx].x) / k, s.loadDigit), QString());
    return e0;
}

// --- Storage -----------------------------------------------------------------------

void BeginSpecimenResults()
{
    // ReadRpRtInputs overwrites only the percentages it finds rows for, so without this clearing a
    // specimen would inherit those of the one before.
    RpText = QStringLiteral("0");
    SltSeries.SXYS.clear();
    SltSeries.ZYS.clear();
}

// The three lists run in parallel, one entry per data point, so an index found on the stress curve
// also fits load and position. The global curves are replaced by copies at the same time.
TensileCurves LoadSpecimenCurves(const QString& sampleID)
{
    TensileCurves c;
    const std::vector<DataPoint> pts = LoadDataPoints(TypeDb.Series, sampleID);
    c.load.reserve(pts.size());
    c.stress.reserve(pts.size());
    c.posi.reserve(pts.size());
    for (const DataPoint& p : pts) {
        c.load.push_back({p.LoadValue, p.TickCount});
        c.stress.push_back({p.PressValue, p.ExpdValue});
        c.posi.push_back(p.PosiValue);
    }
    LoadCurve = c.load;
    StressCurve = c.stress;
    PosiCurve = c.posi;
    return c;
}

// Leaves usable percentages in SltSeries as well as in the returned settings.
RpRtSettings ReadRpRtInputs(const QString& sampleID)
{
    QSqlQuery q = RunSql(TypeDb.Series,
                         QStringLiteral("select ParamName, ParamValue from sampleParam where ParamType = '用户参数' "
                                        "and ParamSubType1 = '输入参数' and (ParamName = '规定总延伸率' or "
                                        "ParamName = '规定塑性延伸率') and sampleID = ?"),
                         {sampleID});
    while (q.next()) {
        const QString name = q.value(0).toString().trimmed();
        const QString value = q.value(1).toString().trimmed();
        if (name == QStringLiteral("规定总延伸率"))
            SltSeries.ZYS = value;
        else
            SltSeries.SXYS = value;
    }
    // A text that is no number reads as 0 here, so it gets the default just like an empty or zero
    // one.
    if (SltSeries.SXYS.isEmpty() || plat::StrToFloatDef(SltSeries.SXYS, 0) == 0)
        SltSeries.SXYS = QStringLiteral("0.2");
    if (SltSeries.ZYS.isEmpty() || plat::StrToFloatDef(SltSeries.ZYS, 0) == 0)
        SltSeries.ZYS = QStringLiteral("0.5");
    RpRtSettings s;
    s.SXYS = SltSeries.SXYS;
    s.ZYS = SltSeries.ZYS;
    return s;
}

namespace {

// Only updates: false means that no row matched, and none is inserted. Crack results live under
// another ParamType and keep their text unrounded.
bool WriteOne(const QSqlDatabase& db, const QString& sampleID, const ResultValue& v)
{
    const QString name = v.name.trimmed();
    const bool crack = name.contains(QStringLiteral("是否有裂纹"));
    QString value = v.value.trimmed();
    // A determined but empty value is stored as "0"; an undetermined one skips this and stays
    // empty, which keeps the two apart in the table.
    if (v.determined) {
        if (value.isEmpty())
            value = QStringLiteral("0");
        if (!crack)
            value = RoundParamValue(name, CurSeries.shape.trimmed(), value).trimmed();
    }
    QSqlQuery q = RunSql(db,
                         QStringLiteral("update sampleParam set ParamValue = ?, ParamSubvalue1 = ? where sampleID = ? "
                                        "and ParamType = ? and ParamName = ?"),
                         {value, v.index.trimmed(), sampleID.trimmed(),
                          crack ? QStringLiteral("结果参数") : QStringLiteral("基本参数"), name});
    return q.numRowsAffected() > 0;
}

} // namespace

// A missing row does not stop the others: its name is collected and the rest are still written,
// with one commit after the last.
QStringList StoreResults(const QString& sampleID, const ResultList& list)
{
    QStringList missing;
    QSqlDatabase db = OpenDb(TypeDb.Series);
    DbTransaction tx(db);
    for (const ResultValue& v : list.Items())
        if (!WriteOne(db, sampleID, v))
            missing << v.name.trimmed();
    tx.Commit();
    return missing;
}

bool SaveResultParam(const QString& sampleID, const QString& name, const QString& value, const QString& index)
{
    return WriteOne(OpenDb(TypeDb.Series), sampleID, {name, value, index, true});
}

// Stress goes into ParamValue and extension into ParamSubvalue1, both with three decimals, so
// 0.12345 comes back as 0.123.
void SaveModulusEndpoints(const QString& sampleID, CurvePoint start)
{
    RunSql(TypeDb.Series,
           QStringLiteral("update sampleParam set ParamValue = ?, ParamSubvalue1 = ? where sampleID = ? and "
                          "ParamType = '基本参数' and ParamName = '弹性模量端点'"),
           {plat::FormatFixed(start.stress, 3), plat::FormatFixed(start.extension, 3), sampleID});
}

// A stress of -1 tells the caller that no usable point is stored. An empty or unreadable extension
// becomes 0 instead, so it is no sign of absence.
CurvePoint LoadModulusEndpoints(const QString& sampleID)
{
    CurvePoint p{-1, -1};
    QSqlQuery q = RunSql(TypeDb.Series,
                         QStringLiteral("select ParamValue, ParamSubvalue1 from sampleParam where sampleID = ? and "
                                        "ParamName = '弹性模量端点'"),
                         {sampleID});
    if (!q.next() || q.value(0).toString().trimmed().isEmpty())
        return p;
    p.stress = plat::StrToFloatDef(q.value(0).toString(), -1);
    const QString ext = q.value(1).toString().trimmed();
    p.extension = ext.isEmpty() ? 0 : plat::StrToFloatDef(ext, 0);
    return p;
}

QString GetSampleBaseParam(const QString& sampleID, const QString& name, const QString& column)
{
    // The column comes from the caller's code; only the sampleParam columns are read.
    static const QStringList known = {QStringLiteral("ParamValue"), QStringLiteral("ParamSubvalue1"),
                                      QStringLiteral("ParamSubvalue2"), QStringLiteral("ParamUnit")};
    QString col;
    // A column name cannot be bound like a value, so the list's own spelling goes into the SQL. An
    // unknown column gives an empty text, just as a missing row does.
    for (const QString& k : known)
        if (k.compare(column.trimmed(), Qt::CaseInsensitive) == 0)
            col = k;
    if (col.isEmpty())
        return QString();
    QSqlQuery q = RunSql(TypeDb.Series,
                         QStringLiteral("select %1 from sampleParam where sampleID = ? and ParamType = '基本参数' "
                                        "and ParamName = ?")
                             .arg(col),
                         {sampleID, name});
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

void ReportMissingResultRows(const QStringList& names)
{
    // Kept while the program runs, so a name is reported once per specimen; the key includes the
    // SampleID, so the next specimen reports it again.
    static std::set<QString> reported;
    QStringList fresh;
    for (const QString& n : names)
        if (reported.insert(CurSeries.SampleID + QLatin1Char('/') + n).second)
            fresh << n;
    if (fresh.isEmpty())
        return;
    Prompt()->SetTitleStr(QStringLiteral("提  示"),
                          QStringLiteral("试验类型缺少以下结果参数，计算结果未能保存：\r") + fresh.join(QStringLiteral("、")),
                          1);
}

namespace {

// Repeats one search of CalcRpRt with a typed percentage; kX takes the place of e0. False means
// that nothing was saved.
bool RecalcFromInput(const QString& percent, const TensileCurves& curves, bool plastic)
{
    const auto p = plat::ParseReal(percent);
    if (percent.trimmed().isEmpty() || !p || SltSeries.k == 0)
        return false;
    const Tarr2& s = curves.stress;
    const int n = int(s.size());
    double value = 0;
    int i = -1;
    if (plastic) {
        // The search runs towards the last sample here, not just to the maximum force.
        const OffsetCrossing rp = FindOffsetLineCrossing(s, n - 1, 1, *p + SltSeries.kX, SltSeries.k);
        i = rp.index;
        value = rp.stress;
    } else {
        const OffsetCrossing rt = FindExtensionCrossing(s, *p + SltSeries.kX);
        i = rt.index;
        value = rt.stress;
    }
    // Both writes come after this check, so a percentage without a crossing replaces neither the
    // stored strength nor the stored input.
    if (i <= 0 || i >= n)
        return false;
    const int digits = plat::StrToIntDef(RunParams.LoadDigit, 2);
    SaveResultParam(SltSeries.sampleID, plastic ? QStringLiteral("规定塑性延伸强度") : QStringLiteral("规定总延伸强度"),
                    plat::FormatFixed(value, digits), QString::number(i));
    RunSql(TypeDb.Series,
           QStringLiteral("update sampleParam set ParamValue = ? where sampleID = ? and ParamType = '用户参数' and "
                          "ParamName = ? and ParamSubType1 = '输入参数'"),
           {percent.trimmed(), SltSeries.sampleID,
            plastic ? QStringLiteral("规定塑性延伸率") : QStringLiteral("规定总延伸率")});
    (plastic ? SltSeries.SXYS : SltSeries.ZYS) = percent.trimmed();
    return true;
}

} // namespace

bool RecalcRpFromInput(const QString& percent, const TensileCurves& curves)
{
    return RecalcFromInput(percent, curves, true);
}

bool RecalcRtFromInput(const QString& percent, const TensileCurves& curves)
{
    return RecalcFromInput(percent, curves, false);
}
