// What the size rules set on the workbench: the stress divisor CurSeries.area, the
// loading rate and the three control steps at it, and what a changed group
// parameter derives (the correction factor of a chosen size, then area and rate).
#include <cmath>

#include "main/core/app_error.h"
#include "main/core/grid_model.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/results/load_rate.h"
#include "main/results/size_rows.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

using namespace size_rows;


// The three control steps at one loading rate in mode `mode` (1 force, 2
// displacement), on the workbench and in the type's [CtrlParam].
void StepsAt(const QString& rate, int mode)
{
    WorkbenchModel& m = Workbench();
    for (CtrlStep& s : m.steps) {
        s.rate = rate;
        s.mode = mode;
        s.unit = StepUnitLabel(mode);
    }
    plat::IniFile ini(CurExpParamIniPath());
    const QString ctrl = QStringLiteral("CtrlParam");
    for (const char* step : {"one", "two", "three"}) {
        ini.writeString(ctrl, QString::fromLatin1(step) + QStringLiteral("Param"), rate);
        ini.writeInteger(ctrl, QString::fromLatin1(step) + QStringLiteral("mode"), mode);
    }
    m.NotifyChanged();
}

QString AreaRefusedText(const QString& size, const QString& factor)
{
    return QStringLiteral("试件规格【%1】与修正系数【%2】得出的试件面积超出范围，请确认！").arg(size, factor);
}

// The presets of the groups that give their rate directly: the area from the size and
// the correction factor, the rate for all three steps in one control kind. Only the
// workbench's group is meant: a template being edited in the template dialog sets
// neither the open group's area nor its steps.
void PresetCtrlParam(GridModel* grid, int target, const QString& rateRow, int mode)
{
    if (!grid || target != 1)
        return;
    const QString size = GetGridParam(grid, kSize);
    const QString factor = GetGridParam(grid, kFactor);
    const QString rate = GetGridParam(grid, rateRow);
    const double area = SizeTextArea(size, factor);
    const std::optional<Single> divisor = StressDivisor(area);
    CurSeries.area = divisor.value_or(1);
    // A usable size whose factor takes the area out of range is refused, not used.
    if (!divisor && area > 0)
        throw AppError(AreaRefusedText(size, factor));
    StepsAt(rate, mode);
}

} // namespace

void Code200SetCtrlParam(GridModel* grid, int target)
{
    PresetCtrlParam(grid, target, QStringLiteral("加载速率(mm/min)"), StepDisplacement);
}

void Code201SetCtrlParam(GridModel* grid, int target)
{
    PresetCtrlParam(grid, target, QStringLiteral("加载速率(kN/s)"), StepForce);
}

void CalcLoadRate(GridModel& grid, int target)
{
    const int code = CurExpType.TypeSign1;
    const QString size = grid.rowCount() > 1 ? GetGridParam(&grid, kSize) : QString();
    if (!size.isEmpty() && (code == 157 || code == 200 || code == 201)) {
        // These groups give their loading rate directly: the presets set it.
        if (code == 201)
            Code201SetCtrlParam(&grid, target);
        else
            Code200SetCtrlParam(&grid, target);
        return;
    }
    if (!size.isEmpty()) {
        const SpecimenSize s = SpecimenAreaOf(code, grid, size);
        if (s.hasRule) {
            // The run divides by it: never 0. The results read the size again and give
            // no strength for a size that has no area.
            if (target == 1)
                CurSeries.area = s.known ? *StressDivisor(s.area) : 1;
            if (s.refused)
                throw AppError(AreaRefusedText(size, GetGridParam(&grid, kFactor)));
            QString stress;
            if (code == 51 || code == 94) {
                const QString perMin = GetGridParam(&grid, kStressMin);
                stress = perMin.isEmpty() ? QString() : plat::FloatToStr(SizeNumber(perMin) / 60);
            } else {
                stress = GetGridParam(&grid, kStress);
            }
            QString rate;
            if (stress.isEmpty()) {
                if (code == 82 || code == 85 || code == 89) {
                    const QString n = GetGridParam(&grid, kLoadRateN);
                    rate = n.isEmpty() ? QStringLiteral("1.00") : plat::FormatFixed(SizeNumber(n) / 1000, 2);
                } else {
                    rate = GetGridParam(&grid, kLoadRate);
                }
            } else {
                // MPa on the specimen's own area (mm²) / 1000 = kN/s; the controller
                // takes the rate as a Single.
                const double kNs = s.realArea * SizeNumber(stress) / 1000;
                if (!plat::FitsSingle(kNs))
                    throw AppError(plat::InvalidFloatText(stress));
                rate = plat::FormatFixed(kNs, 2);
                SetGridParam(&grid, kLoadRate, rate);
            }
            if (target == 1)
                StepsAt(rate, StepForce);
        }
    }
    if (code == 156)
        CurSeries.area = 1;
}

void SeriesParamChanged(GridModel& grid, const QString& rawName, const QString& value, int target)
{
    const QString name = rawName.trimmed();
    const QString size = value.trimmed();
    auto is = [&](std::initializer_list<QString> names) {
        for (const QString& n : names)
            if (name == n)
                return true;
        return false;
    };
    auto factorFirst = [&](int code) {
        if (name == kSize)
            SetGridParam(&grid, kFactor, SizeFactorRule(code, size));
    };
    const QString span = QStringLiteral("跨距");
    switch (CurExpType.TypeSign1) {
    case 51:
        if (!is({kStressMin, kSize}))
            return;
        break;
    case 61:
    case 141:
        if (!is({kStress, kSize, kFactor}))
            return;
        factorFirst(61);
        break;
    case 62:
    case 63:
        if (!is({kLoadRate, kSize, kFactor}))
            return;
        factorFirst(61);
        break;
    case 64:
        if (!is({kStress, kSize, kFactor}))
            return;
        factorFirst(64);
        break;
    case 66:
        if (!is({kLoadRate, kSize, kFactor}))
            return;
        factorFirst(66);
        break;
    case 67:
    case 68:
    case 71:
    case 202:
        if (!is({kSize, kStress, kFactor}))
            return;
        break;
    case 69:
        if (!is({kLoadRate, kSize, kFactor}))
            return;
        break;
    case 70:
        if (!is({kSize, kStress, kFactor}))
            return;
        factorFirst(70);
        break;
    case 72:
    case 73:
        if (!is({kSize, kStress, kFactor}))
            return;
        if (name == kSize)
            SetGridParam(&grid, kFactor, QStringLiteral("1"));
        break;
    case 74:
    case 120:
        if (!is({kSize, kStress}))
            return;
        break;
    case 81:
        if (!is({kStress, kSize, kFactor}))
            return;
        factorFirst(81);
        break;
    case 82:
    case 87:
        if (!is({QStringLiteral("试件边长(mm)"), kSize, kStress, kLoadRateN, kFactor}))
            return;
        break;
    case 84:
        if (!(is({kSize, kStress, kFactor}) || name.contains(span) || name.contains(QStringLiteral("截面高度")) ||
              name.contains(QStringLiteral("截面宽度"))))
            return;
        break;
    case 85:
        if (!(is({kSize, kFactor}) || name.contains(span)))
            return;
        break;
    case 89:
        if (!is({kSize, span, kLoadRateN, kFactor}))
            return;
        break;
    case 90:
        if (!is({kSize, QStringLiteral("跨距(mm)"), kLoadRateN, kFactor}))
            return;
        break;
    case 92:
    case 93:
        if (!is({kSize, span, kStress, kFactor, QStringLiteral("截面模量(cm^3)")}))
            return;
        break;
    case 94:
        if (!is({kSize, span, kStressMin, kFactor}))
            return;
        break;
    case 158:
        if (!is({kLoadRate}))
            return;
        break;
    case 157:
    case 200:
        Code200SetCtrlParam(&grid, target);
        return;
    case 201:
        Code201SetCtrlParam(&grid, target);
        return;
    case 130:
        // The force rate is given directly; the steps follow it also from the template
        // dialog.
        if (name == kLoadRate)
            StepsAt(GetGridParam(&grid, kLoadRate), StepForce);
        return;
    case 88:
    case 155:
        if (is({QStringLiteral("试验速率"), QStringLiteral("控制类型")})) {
            const QString k = GetGridParam(&grid, QStringLiteral("控制类型"));
            const QString v = GetGridParam(&grid, QStringLiteral("试验速率"));
            if (k == QStringLiteral("力值控制(kN/s)"))
                StepsAt(v, StepForce);
            else if (k.isEmpty() || v.isEmpty())
                StepsAt(QStringLiteral("60"), StepDisplacement);
            else
                StepsAt(plat::FormatFixed(SizeNumber(v) * 60, 2), StepDisplacement);
        }
        return;
    default:
        return;
    }
    CalcLoadRate(grid, target);
}
