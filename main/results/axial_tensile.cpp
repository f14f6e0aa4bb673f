#include "main/results/axial_tensile.h"

#include <cmath>

#include "main/core/datapoints.h"
#include "main/core/grid_model.h"
#include "main/core/grids.h"
#include "main/core/prompt.h"
#include "main/core/rounding/rounding.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/results/compressive_results.h"
#include "main/results/group_rules.h"
#include "main/results/group_values.h"
#include "main/results/tensile_engine.h"
#include "main/run/run_values.h"
#include "main/testtypes/run_params.h"
#include "platform/numtext.h"

namespace {

double MeanOf(const std::vector<double>& v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return sum / double(v.size());
}

} // namespace

void AxialTensileValues(const TensileCurves& c, const std::vector<double>& extension, bool positionOk,
                        const AxialSettings& s, ResultList& out)
{
    if (c.Size() == 0)
        return;
    const CurvePeak peak = FindPeak(c);
    const int fm = peak.fmIdx;
    const double fmStress = c.stress[fm].x;
    out.Set(QStringLiteral("破坏载荷"), plat::FormatFixed(double(peak.maxLoad) / 1000, s.loadDigit), fm);
    out.Set(QStringLiteral("轴向抗拉强度"), plat::FormatFixed(fmStress, s.loadDigit), fm);
    out.Set(QStringLiteral("断裂位置符合要求"), positionOk ? QStringLiteral("是") : QStringLiteral("否"));
    out.NotDetermined(QStringLiteral("极限拉伸值"));
    out.NotDetermined(QStringLiteral("弹性模量"));
    const bool measured = s.gaugeLength > 0 && int(extension.size()) == c.Size();
    if (!measured)
        return;
    // Strain as a fraction; NaN where the extensometer did not measure.
    auto strain = [&](int i) { return extension[size_t(i)] / s.gaugeLength; };
    if (std::isfinite(strain(fm)))
        out.Set(QStringLiteral("极限拉伸值"), plat::FormatFixed(strain(fm) * 1e6, 0), fm);
    // The secant at half the maximum stress: the strain where the curve reaches it, on
    // the segment between the point short of it and the first point at it.
    const double half = fmStress * 0.5;
    for (int j = 1; j <= fm; ++j) {
        const double sj = c.stress[j].x;
        if (sj < half)
            continue;
        const double si = c.stress[j - 1].x;
        const double ei = strain(j - 1), ej = strain(j);
        if (si >= half || !std::isfinite(ei) || !std::isfinite(ej))
            break;
        const double e = ei + (half - si) / (sj - si) * (ej - ei);
        if (e > 0) {
            const int mark = sj - half < half - si ? j : j - 1;
            out.Set(QStringLiteral("弹性模量"), plat::FormatFixed(half / e, 0), mark);
        }
        break;
    }
}

void AxialTensileGroupMeans(const std::vector<AxialSpecimen>& group, const AxialSettings& s, GridModel& grid)
{
    std::vector<double> strength, strain, modulus;
    for (const AxialSpecimen& a : group) {
        if (a.strength)
            strength.push_back(*a.strength);
        if (a.strain)
            strain.push_back(*a.strain);
        if (a.modulus && *a.modulus != 0)
            modulus.push_back(*a.modulus);
    }
    // A mean rounded on its decimal value, as every result is: the mean of 2.36 and
    // 2.45 is 2.41, where the binary 2.405 printed with two decimals would give 2.40.
    auto put = [&](const char* name, const std::vector<double>& v, int digits) {
        const QString step = digits <= 0 ? QStringLiteral("1") : QStringLiteral("0.") + QString(digits - 1, u'0') + u'1';
        PutGridParam(grid, QString::fromUtf8(name), v.empty() ? QString() : RoundToStep(plat::FloatToStr(MeanOf(v)), step));
    };
    put("平均抗拉强度(MPa)", strength, s.loadDigit);
    put("平均极限拉伸值(10⁻⁶)", strain, 0);
    put("平均弹性模量(MPa)", modulus, 0);
}

AxialSettings ReadAxialInputs(std::vector<double>& extension)
{
    AxialSettings s;
    s.loadDigit = plat::StrToIntDef(RunParams.LoadDigit, 2);
    // The extensometer's reading, where one measured: over its own gauge length where
    // the type names one, else over the prism's gauge length, which it spans. One
    // mounted only at a load the prism never reached read nothing; once it is taken
    // off, the extension goes on from the platen travel and is not its own.
    extension.clear();
    if (Workbench().useExtensometer && (RunParams.tickIn <= 0 || RunVals.MountTick != 0)) {
        s.gaugeLength = CurSeries.Le1 > 0 ? CurSeries.Le1 : CurSeries.oGauge;
        const bool removed = RunVals.RemovalTick != 0;
        for (const DataPoint& p : LoadDataPoints(TypeDb.Series, CurSeries.SampleID))
            extension.push_back(removed && p.TickCount > RunVals.RemovalTime ? std::nan("")
                                                                             : double(p.ExtnValue));
    }
    return s;
}

void CalcAxialTensileFamily()
{
    const bool positionOk =
        AskAboutSpecimen(QStringLiteral("断裂位置与变截面转折点或埋件端点的距离是否在2mm之内？"), 6, true) == 6;

    RunVals.CalcLocation = QStringLiteral("计算轴向拉伸结果异常");
    std::vector<double> extension;
    const AxialSettings s = ReadAxialInputs(extension);
    const TensileCurves curves = LoadSpecimenCurves(CurSeries.SampleID);
    ResultList out;
    AxialTensileValues(curves, extension, positionOk, s, out);
    if (curves.Size() > 0)
        CurSeries.MaxLoad = FindPeak(curves).maxLoad;
    ReportMissingResultRows(StoreResults(CurSeries.SampleID, out));
    // The verdict is a text, which the result formulas leave as stored: its result row
    // takes it here, or it would show the "0" of a specimen not yet evaluated.
    if (curves.Size() > 0)
        RunSql(TypeDb.Series,
               QStringLiteral("update sampleParam set ParamValue = ? where sampleID = ? and ParamType = '结果参数' "
                              "and ParamName = '断裂位置符合要求'"),
               {positionOk ? QStringLiteral("是") : QStringLiteral("否"), CurSeries.SampleID});
    if (CurSeries.IsSGEdit == 1) {
        CurSeries.IsSGEdit = 0;
        RunSql(TypeDb.ExpsList, QStringLiteral("update SeriesInfo set reserve = '0' where seriesID = ?"),
               {CurSeries.SeriesID});
    }
    // The means read the result parameters, so the specimen's formulas run first.
    RunVals.CalcLocation = QStringLiteral("计算更新异常");
    ShowResultParams(Workbench().lastGrid, CurSeries.SampleID, CurSeries.shape, 2);
    GridModel& grid = Workbench().seriesGrid;
    WorkGroupValues({CurSeries.SeriesID, TypeDb.Series, CurSeries.SampleCount}, grid);
    SaveSeriesParams(grid, CurSeries.SeriesID);
    Workbench().NotifyChanged();
}
