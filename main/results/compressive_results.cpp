#include "main/results/compressive_results.h"

#include "main/core/app_error.h"
#include "main/core/datapoints.h"
#include "main/core/grid_model.h"
#include "main/core/grids.h"
#include "main/core/prompt.h"
#include "main/core/rounding/rounding.h"
#include "main/core/series.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/type_rules.h"
#include "main/core/workbench_model.h"
#include "main/results/group_values.h"
#include "main/results/load_rate.h"
#include "main/results/tensile_engine.h"
#include "main/run/run_values.h"
#include "main/testtypes/run_params.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

const QString kSize = QStringLiteral("试件规格(mm)");

// The first stored result of a group locks its group parameters.
void LockGroupParams()
{
    if (CurSeries.IsSGEdit == 1) {
        plat::IniFile ini(CurExpParamIniPath());
        ini.writeString(QStringLiteral("LastSeries"), QStringLiteral("LastSeriesID"), CurSeries.SeriesID);
        ini.writeString(QStringLiteral("LastSeries"), QStringLiteral("SGEditSign"), QStringLiteral("0"));
    }
    CurSeries.IsSGEdit = 0;
    RunSql(TypeDb.ExpsList, QStringLiteral("update SeriesInfo set reserve = '0' where seriesID = ?"),
           {CurSeries.SeriesID});
}

// The group evaluation switch: on once the last specimen of the group has ended.
void MarkGroupEvaluable(bool flexural)
{
    if (CurSeries.SampleIndex < CurSeries.SampleCount)
        return;
    (flexural ? FlexGroupCanCalc : PressGroupCanCalc) = 1;
    plat::IniFile(CurExpParamIniPath()).writeInteger(QStringLiteral("BaseParam"), QStringLiteral("KZKY_CanCalc"), 1);
}

// The specimen rows the group was made with: the unit of the force row ("力值(N)" or
// "力值(kN)") and whether a strength row belongs to it. A code without rows of its own
// gets the kind's rows.
struct SpecimenRowsOfGroup {
    bool forceInN = false;
    bool strength = true;
};
SpecimenRowsOfGroup GroupSpecimenRows(bool flexural)
{
    const QStringList suffixes = SpecimenRowSuffixes(CurExpType.TypeSign1);
    SpecimenRowsOfGroup r;
    r.forceInN = flexural;
    if (suffixes.isEmpty())
        return r;
    r.forceInN = suffixes.contains(QStringLiteral("力值(N)"));
    r.strength = suffixes.contains(QStringLiteral("强度(MPa)"));
    return r;
}

} // namespace

QString OutsideLoadingLinesMemo()
{
    return QStringLiteral("断于集中载荷作用线之外");
}

GroupRuleSettings CurrentGroupRuleSettings(bool flexural, double area)
{
    GroupRuleSettings s;
    s.code = CurExpType.TypeSign1;
    s.area = area;
    s.flexural = flexural;
    s.specimenForceInN = !flexural && GroupSpecimenRows(flexural).forceInN;
    s.standard = CurExpType.Standard;
    s.forceRule = GetRoundRule(QStringLiteral("有效力值"), QStringLiteral("无关"));
    s.strengthRule = GetRoundRule(QStringLiteral("有效强度"), QStringLiteral("无关"));
    s.loadDigit = plat::StrToIntDef(RunParams.LoadDigit, 2);
    return s;
}

namespace {

void TellUnknownSize(const QString& size)
{
    Prompt()->SetTitleStr(kTipCaption,
                          QStringLiteral("试件规格“%1”无法确定受力面积，强度未计算。").arg(size), 1);
}

// Stores the specimen's force (and strength when its size gives a divisor) and puts
// them into the group grid.
void StoreSpecimenValues(bool flexural, const QString& strengthName)
{
    const QString sampleID = CurSeries.SampleID;
    RunVals.CalcLocation = QStringLiteral("读取点数据DataList异常");
    const TensileCurves curves = LoadSpecimenCurves(sampleID);
    const CurvePeak peak = FindPeak(curves);
    CurSeries.MaxLoad = peak.maxLoad;
    CurSeries.maxIndex = peak.fmIdx;
    RunVals.CalcLocation = QStringLiteral("计算试验后数据异常");
    GridModel& grid = Workbench().seriesGrid;
    double area = 0;
    bool ownArea = false;
    const bool sized = GroupStressDivisor(grid, area, &ownArea);
    // The area the strength is worked over stays with the specimen where the group's
    // size does not give it: its rows, the export and the printed record say it.
    if (ownArea)
        KeepSampleArea(sampleID, Single(area));
    ResultList out;
    // Forces of compressive results in kN, of flexural results in N.
    const double force = flexural ? double(peak.maxLoad) : double(peak.maxLoad) / 1000;
    const QString forceText =
        RoundByRule(plat::SingleToStr(Single(force)), GetRoundRule(QStringLiteral("最大力"), QStringLiteral("无关")));
    out.Set(QStringLiteral("最大力"), plat::SingleToStr(Single(force)), peak.fmIdx);
    // The group's own rows: a group whose force rows hold N (code 120) shows the
    // stored kN as N, and no row is added that its test code does not have.
    const SpecimenRowsOfGroup rows = GroupSpecimenRows(flexural);
    const QString rowForce = rows.forceInN && !flexural
                                 ? plat::FormatFixed(plat::StrToFloatDef(forceText, force) * 1000, 0)
                                 : forceText;
    PutGridParam(grid, SpecimenForceName(CurSeries.SampleIndex, rows.forceInN), rowForce);
    const QString strengthRow = SpecimenStrengthName(CurSeries.SampleIndex);
    const bool showStrength = rows.strength || FindGridRow(&grid, strengthRow) > 0;
    if (sized) {
        // N / mm² = MPa.
        const QString s = RoundByRule(plat::SingleToStr(Single(double(peak.maxLoad) / area)),
                                      GetRoundRule(strengthName, QStringLiteral("无关")));
        out.Set(strengthName, s, peak.fmIdx);
        if (showStrength)
            PutGridParam(grid, strengthRow, s);
    } else {
        out.NotDetermined(strengthName);
        if (showStrength)
            PutGridParam(grid, strengthRow, QString());
    }
    ReportMissingResultRows(StoreResults(sampleID, out));
    if (!sized)
        TellUnknownSize(GetGridParam(&grid, kSize));
}

// The group's values from the specimens it has now, the one just ended among them.
void EvaluateGroup()
{
    WorkGroupValues({CurSeries.SeriesID, TypeDb.Series, CurSeries.SampleCount}, Workbench().seriesGrid);
}

} // namespace

CurvePeak FindPeak(const TensileCurves& c)
{
    CurvePeak p;
    for (int i = 0; i < c.Size(); ++i)
        if (i == 0 || c.load[i].x > p.maxLoad) {
            p.maxLoad = c.load[i].x;
            p.fmIdx = i;
        }
    return p;
}

namespace {

SpecimenSize SizeOfGroup(const GridModel& grid)
{
    GridModel copy = grid; // a size rule may write its factor: the group grid keeps its own
    return SpecimenAreaOf(CurExpType.TypeSign1, copy, GetGridParam(&grid, kSize));
}

} // namespace

double GroupSizeDivisor(const GridModel& grid)
{
    const SpecimenSize s = SizeOfGroup(grid);
    if (s.hasRule)
        return s.known ? s.area : 0;
    return CurSeries.area > 0 ? double(CurSeries.area) : 0;
}

bool GroupStressDivisor(const GridModel& grid, double& area, bool* specimensOwn)
{
    if (specimensOwn)
        *specimensOwn = false;
    const SpecimenSize s = SizeOfGroup(grid);
    // A start through the remote-control record runs over the area the other program
    // wrote: a section the strength is taken over as it is (no size factor to a
    // standard specimen) is that area. A size factor belongs to the group's size.
    if (s.hasRule && s.ownSection && RemoteControlMode() && CurSeries.area > 0) {
        area = CurSeries.area;
        if (specimensOwn)
            *specimensOwn = true;
        return true;
    }
    area = GroupSizeDivisor(grid);
    return area > 0;
}

void CalcCompressive()
{
    StoreSpecimenValues(false, QStringLiteral("抗压强度"));
    LockGroupParams();
    MarkGroupEvaluable(false);
    EvaluateGroup();
    SaveSeriesParams(Workbench().seriesGrid, CurSeries.SeriesID);
    Workbench().NotifyChanged();
}

void SaveCrackAnswer(const QString& answer)
{
    ResultList out;
    out.Set(QStringLiteral("是否有裂纹"), answer);
    ReportMissingResultRows(StoreResults(CurSeries.SampleID, out));
    PutGridParam(Workbench().seriesGrid, QStringLiteral("试件%1是否有裂纹").arg(CurSeries.SampleIndex), answer);
    SaveSeriesParams(Workbench().seriesGrid, CurSeries.SeriesID);
    Workbench().NotifyChanged();
}

QString StoreMeasuredMaximum()
{
    RunVals.CalcLocation = QStringLiteral("计算最大力异常");
    const std::vector<DataPoint> pts = LoadDataPoints(TypeDb.Series, CurSeries.SampleID);
    const int peak = PeakPoint(pts);
    if (peak < 0)
        return QString();
    CurSeries.MaxLoad = pts[size_t(peak)].LoadValue;
    const QString value = RoundByRule(plat::SingleToStr(CurSeries.MaxLoad / 1000),
                                      GetRoundRule(QStringLiteral("最大力"), QStringLiteral("无关")));
    SaveResultParam(CurSeries.SampleID, QStringLiteral("最大力"), value, QString::number(peak));
    return value;
}

void CalcFlexural(bool outside)
{
    // The answer belongs to this run of the specimen: a re-test answers afresh.
    const QString memo = outside ? OutsideLoadingLinesMemo() : QString();
    for (const QString& db : {TypeDb.ExpsList, TypeDb.Series})
        RunSql(db, QStringLiteral("update SampleInfo set memo = ? where SampleID = ?"), {memo, CurSeries.SampleID});
    StoreSpecimenValues(true, QStringLiteral("抗折强度"));
    LockGroupParams();
    MarkGroupEvaluable(true);
    EvaluateGroup();
    SaveSeriesParams(Workbench().seriesGrid, CurSeries.SeriesID);
    Workbench().NotifyChanged();
}

void CalcCompressiveFamily()
{
    const int code = CurExpType.TypeSign1;
    if (code == 130) {
        StoreMeasuredMaximum();
        // Unattended, no crack is noted: the cover is kept as its forces were measured.
        SaveCrackAnswer(AskAboutSpecimen(QStringLiteral("井盖、支座是否出现裂纹？"), 7, true) == 6
                            ? QStringLiteral("有")
                            : QStringLiteral("无"));
        return;
    }
    // Code 141 takes this road too: its group values, by the rule of its cubes, are
    // stored also as results of the specimen ended last.
    RunVals.CalcLocation = QStringLiteral("计算试验后数据异常");
    CalcCompressive();
    RunVals.CalcLocation = QStringLiteral("显示更新异常");
}

void CalcFlexuralFamily()
{
    const int code = CurExpType.TypeSign1;
    bool outside = false;
    if (code == 81 || code == 84)
        outside = AskAboutSpecimen(QStringLiteral("是否位于集中载荷作用线之内？"), 6, false) != 6;
    RunVals.CalcLocation = QStringLiteral("计算试验后数据异常");
    CalcFlexural(outside);
}
