/*
 * Turns an edited row of the group grid into control steps, specimen area or constant-load
 * recalculation, picked by the current test code in CurExpType.TypeSign1. ModeSeriesParamChanged
 * dispatches to one preset per code, and the presets that set steps all end in StepsAt, which
 * updates the workbench and the type's ini together. Defaults for empty rows are written back to
 * the grid, so what the operator sees matches what was applied. The specimen area goes straight
 * into the shared CurSeries.
 */
#include "main/modes/mode_presets.h"

#include "main/core/grid_model.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/modes/process_modes.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

// All three control steps at one rate in one control kind, on the workbench and in
// the type's [CtrlParam].
void StepsAt(int mode, const QString& rate)
{
    WorkbenchModel& w = Workbench();
    for (CtrlStep& s : w.steps) {
        s.mode = mode;
        s.rate = rate;
        s.unit = StepUnitLabel(mode);
    }
    plat::IniFile ini(CurExpParamIniPath());
    const QString section = QStringLiteral("CtrlParam");
    for (const char* key : {"oneParam", "twoParam", "threeParam"})
        ini.writeString(section, QString::fromLatin1(key), rate);
    for (const char* key : {"onemode", "twomode", "threemode"})
        ini.writeString(section, QString::fromLatin1(key), QString::number(mode));
    // Comes last, so that whoever reacts to the change finds both the steps and the ini already
    // updated.
    w.NotifyChanged();
}

// Steps 1 to 3 of the proof-load and slip presets: the kind and rate rows (filled
// when empty) choose the steps.
void KindAndRate(GridModel& grid, const QString& name)
{
    const QString n = name.trimmed();
    // Edits of other rows must not rewrite the steps.
    if (n != QStringLiteral("试验速率") && n != QStringLiteral("控制类型"))
        return;
    QString kind = GetGridParam(&grid, QStringLiteral("控制类型"));
    QString rate = GetGridParam(&grid, QStringLiteral("试验速率"));
    if (kind.isEmpty()) {
        kind = QStringLiteral("位移控制(mm/min)");
        SetGridParam(&grid, QStringLiteral("控制类型"), kind);
    }
    // The default is the same number for either kind: an empty rate under force control becomes 2
    // kN/s, under displacement control 2 mm/min.
    if (rate.isEmpty()) {
        rate = QStringLiteral("2");
        SetGridParam(&grid, QStringLiteral("试验速率"), rate);
    }
    // The kind must match one of the two texts exactly; with any other text the steps and the ini
    // keep their former values.
    if (kind == QStringLiteral("力值控制(kN/s)"))
        StepsAt(StepForce, rate);
    else if (kind == QStringLiteral("位移控制(mm/min)"))
        StepsAt(StepDisplacement, rate);
}

} // namespace

void ProofLoadSetCtrlParam(GridModel& grid, const QString& name, const QString& value)
{
    KindAndRate(grid, name);
    if (name.contains(QStringLiteral("公称应力截面积"))) {
        QString v = value.trimmed();
        if (v.isEmpty()) {
            v = QStringLiteral("5.03");
            SetGridParam(&grid, QStringLiteral("公称应力截面积(mm^2)"), v);
        }
        // Text that is no number leaves the area as it was.
        CurSeries.area = Single(plat::StrToFloatDef(v, CurSeries.area));
    }
}

void SlipSetCtrlParam(GridModel& grid, const QString& name)
{
    KindAndRate(grid, name);
    // Runs for whichever row changed; an area already set is kept.
    if (CurSeries.area == 0)
        CurSeries.area = 1;
}

void FastenerSlipSetCtrlParam(GridModel& grid, const QString& name)
{
    if (name.trimmed() == QStringLiteral("加载速率(kN/s)")) {
        QString rate = GetGridParam(&grid, name.trimmed());
        if (rate.isEmpty()) {
            rate = QStringLiteral("0.3");
            SetGridParam(&grid, name.trimmed(), rate);
        }
        StepsAt(StepForce, rate);
    }
    // Unlike the slip preset, this overwrites an existing area, whichever row changed.
    CurSeries.area = 1;
}

void ModeSeriesKeyUp(GridModel& grid, const QString& rawName)
{
    const int code = CurExpType.TypeSign1;
    if (code < 152 || code > 154)
        return;
    const QString name = rawName.trimmed();
    // The rate row is matched by part of its name, the other three by their full names.
    if (name == QStringLiteral("定荷总载荷(kN)") || name == QStringLiteral("定荷总位移(mm)") ||
        name == QStringLiteral("定荷加载时间(s)") || name.contains(QStringLiteral("定荷加载速率")))
        ProcessModes::ConstLoadCalcLoadTime(&grid, name);
}

bool ModeSeriesParamChanged(GridModel& grid, const QString& name, const QString& value)
{
    switch (CurExpType.TypeSign1) {
    case 53:
        ProofLoadSetCtrlParam(grid, name, value);
        return true;
    case 54:
        SlipSetCtrlParam(grid, name);
        return true;
    case 152:
    case 153:
    case 154:
        if (name.trimmed() == QStringLiteral("定荷控制方式"))
            ProcessModes::ConstLoadSwitchTarget(&grid, value);
        // True means the code is handled here, even if this row had no rule.
        return true;
    case 156:
        FastenerSlipSetCtrlParam(grid, name);
        return true;
    default:
        return false;
    }
}
