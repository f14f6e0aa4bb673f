/*
 * Keeps one channel's closed-loop parameters in a grid and moves them between ControlParam.ini,
 * the register image and the controller. Fill, FactorySet and RestoreFrom build the rows; edits
 * and copies change only the grid and mark what a save must send. Save then writes the file,
 * queues register writes through CtrlParamCode's list of codes, waits for the writer's outcome and
 * builds the grid again. CtrlParamsToController and CtrlParamsFromController work on the file's
 * four sections without the grid.
 */
#include "main/link/ctrl_params.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "main/core/prompt.h"
#include "main/core/setup_files.h"
#include "main/core/state.h"
#include "main/link/calib.h"
#include "main/link/regimage.h"
#include "main/link/regmap.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

const QString kList = QStringLiteral("CtrlParamList");

QString DefaultCtrlParamPath()
{
    return PathInfo.sSysPath + QStringLiteral("DefaultControlParam.ini");
}

int RegisterOfCode(int code)
{
    // Integer division: code 24 gives register 12, and so does 25. Callers check for a code above
    // 0 first, because 0 stands for a parameter without a register.
    return code / 2;
}

// Built-in values of the factory sets: sets 0, 1, 3 (load page only) and set 4 by
// machine capacity (5 or 10 t, 60 or 100 t, other).
struct FactoryRow {
    const char* name;
    const char* v0;
    const char* v1;
    const char* v3;
    const char* small;
    const char* large;
    const char* other;
};
// An empty string means the set has no value of its own here, and RebuildFrom then takes the one
// in the file. Names are matched whole, so they must equal the keys of the INI sections.
const FactoryRow kFactory[] = {
    {"压力阀口开度", "51000", "51001", "51003", "29003", "29000", "29000"},
    {"压力回退步数", "3000", "3001", "3003", "3003", "5000", "2003"},
    {"压力中位参数", "35000", "35001", "35003", "26503", "24000", "25803"},
    {"控制输出量", "100", "200", "200", "400", "800", "800"},
    {"压力kp1", "100", "600", "600", "800", "800", "800"},
    {"压力ki1", "5000", "6000", "6000", "6000", "6000", "6000"},
    {"压力kp2", "100", "600", "600", "600", "600", "600"},
    {"压力ki2", "5000", "6000", "6000", "6000", "6000", "6000"},
    {"压力kp3", "100", "600", "600", "600", "600", "600"},
    {"压力ki3", "5000", "6000", "6000", "6000", "6000", "6000"},
    {"压力电机复位补偿", "1.43", "1.43", "1.43", "1", "1", "1"},
    {"设定电机保护ad值", "8500000", "8500001", "8500003", "8500103", "8500001", "8500103"},
    {"电机最大正输出控制量", "", "", "", "60000", "40000", "60000"},
    {"压力区别12两端的力值", "", "", "", "32", "100", "32"},
    {"压力区别23两端的力值", "", "", "", "150", "600", "150"},
    {"压力定荷kp1", "", "", "", "100", "200", "100"},
    {"压力定荷kp2", "", "", "", "100", "200", "100"},
    {"压力定荷kp3", "", "", "", "100", "200", "100"},
    {"压力定荷ki1", "", "", "", "5000", "8000", "5000"},
    {"压力定荷ki2", "", "", "", "5000", "8000", "5000"},
    {"压力定荷ki3", "", "", "", "5000", "8000", "5000"},
    {"起控力值", "", "", "", "5", "10", "12"},
    {"起判值", "", "", "", "15", "30", "15"},
    {"判断类型", "", "", "", "1", "", "1"},
    {"破型判断", "", "", "", "1.50", "5", "1.50"},
    {"预紧阀口开度", "", "", "", "29500", "29000", "29000"},
    {"位移1阀口开度", "", "", "", "29000", "29000", "29000"},
    {"引伸计1阀口开度", "", "", "", "29000", "29000", "29000"},
    {"引伸计2阀口开度", "", "", "", "29000", "29000", "29000"},
};

// The valve openings that follow "压力阀口开度" on a save: name and section.
const std::pair<const char*, const char*> kValves[] = {
    {"压力阀口开度", "LoadCtrlParam"}, {"位移1阀口开度", "PosiCtrlParam"}, {"引伸计1阀口开度", "ExtnCtrlParam"}};

} // namespace

QString CtrlParamSection(int page)
{
    static const char* const s[] = {"LoadCtrlParam", "PosiCtrlParam", "ExtnCtrlParam", "ExtnCtrlParam2"};
    // A page outside 0..3 is drawn to the nearest one, so -1 reads the first section and 7 the
    // last, and the table is never read beyond its ends.
    return QLatin1String(s[std::clamp(page, 0, 3)]);
}

int CtrlParamCode(const QString& name)
{
    return plat::IniFile(ControlParamIniPath()).readInteger(kList, name, 0);
}

QString CtrlValueText(Single v)
{
    // Infinity equals its own truncation, so without the finite test it would pass for a whole
    // number.
    if (std::isfinite(v) && std::trunc(v) == v)
        return plat::FloatToStr(double(v));
    return plat::SingleFixedLossless(v, 2);
}

RegisterWrites CtrlParamsToController()
{
    const plat::IniFile ini(ControlParamIniPath());
    RegisterWrites writes;
    for (int p = 0; p < 4; ++p) {
        const QString sec = CtrlParamSection(p);
        for (const QString& name : ini.readSection(sec)) {
            const int code = ini.readInteger(kList, name, 0);
            // A value no Single holds is no value for the controller.
            const auto value = plat::ParseSingle(ini.readString(sec, name));
            // A name missing from the list reads as code 0 and is passed over, as is text that
            // does not parse; the remaining parameters are still sent.
            if (code > 0 && value)
                writes.append({RegisterOfCode(code), *value});
        }
    }
    return writes;
}

void CtrlParamsFromController()
{
    plat::IniFile ini(ControlParamIniPath());
    for (int p = 0; p < 4; ++p) {
        const QString sec = CtrlParamSection(p);
        // Only names already in the section are updated; a parameter the file does not list is not
        // added.
        for (const QString& name : ini.readSection(sec)) {
            const int code = ini.readInteger(kList, name, 0);
            if (code > 0)
                ini.writeString(sec, name, CtrlValueText(RegValue(RegisterOfCode(code))));
        }
    }
}

CtrlParamModel::CtrlParamModel() : grid(3, 1)
{
    grid.setCell(0, 0, QStringLiteral("参  数  名  称"));
    grid.setCell(1, 0, QStringLiteral("软件参考值"));
    grid.setCell(2, 0, QStringLiteral("控制器参数值"));
}

void CtrlParamModel::Fill(int newPage)
{
    page = std::clamp(newPage, 0, 3);
    const plat::IniFile ini(ControlParamIniPath());
    const QString sec = CtrlParamSection(page);
    const QStringList names = ini.readSection(sec);
    // Row 0 holds the headings, so the name at index i stands in row i + 1 and an empty section
    // leaves the headings alone.
    grid.setRowCount(names.size() + 1);
    for (int i = 0; i < names.size(); ++i) {
        const int r = i + 1;
        grid.setCell(0, r, names[i]);
        grid.setCell(1, r, ini.readString(sec, names[i], QStringLiteral("0")));
        const int code = ini.readInteger(kList, names[i], 0);
        if (code > 0)
            grid.setCell(2, r, CtrlValueText(RegValue(RegisterOfCode(code))));
    }
}

void CtrlParamModel::Edited(int row)
{
    if (row >= 1 && row < grid.rowCount())
        changedRows.insert(row);
    saveEnabled = true;
}

void CtrlParamModel::CopyToCtrl()
{
    for (int r = 1; r < grid.rowCount(); ++r) {
        grid.setCell(2, r, grid.cell(1, r));
        changedRows.insert(r);
    }
    saveEnabled = true;
}

void CtrlParamModel::CopyToSoft()
{
    // Save sends the controller column, so the rows marked here go out with the values that column
    // already shows.
    for (int r = 1; r < grid.rowCount(); ++r) {
        grid.setCell(1, r, grid.cell(2, r));
        changedRows.insert(r);
    }
    saveEnabled = true;
}

void CtrlParamModel::CorrectAllCtrl()
{
    // The mark widens the next save from the shown channel to all four; the copy itself touches
    // only the grid.
    markCtrl = true;
    CopyToCtrl();
}

void CtrlParamModel::CorrectAllSoft()
{
    markSoft = true;
    for (int r = 1; r < grid.rowCount(); ++r)
        grid.setCell(1, r, grid.cell(2, r));
    // No row needs its mark here: with markSoft set, Save goes through every row of the grid
    // itself.
    changedRows.clear();
    saveEnabled = true;
}

QString CtrlParamModel::FactoryValue(int set, int page, const QString& name, int capacityT)
{
    // Sets 0, 1 and 3 have values for page 0 only; set 4 is looked up by name on every page.
    if (set != 4 && page != 0)
        return QString();
    for (const FactoryRow& f : kFactory) {
        if (name != QString::fromUtf8(f.name))
            continue;
        const char* v = nullptr;
        switch (set) {
        case 0: v = f.v0; break;
        case 1: v = f.v1; break;
        case 3: v = f.v3; break;
        default:
            // For the first row a 5 t machine gets 29003, a 60 t machine 29000, and a 20 t machine
            // the last column, also 29000.
            v = (capacityT == 5 || capacityT == 10) ? f.small : (capacityT == 60 || capacityT == 100) ? f.large : f.other;
            break;
        }
        return QString::fromUtf8(v);
    }
    return QString();
}

bool CtrlParamModel::BackupTo(const QString& path) const
{
    if (page == 3)
        return true;
    plat::IniFile ini(path);
    bool ok = true;
    // The &= does not short-circuit: after a failed row the others are still written, and the
    // result stays false.
    for (int r = 1; r < grid.rowCount(); ++r)
        ok &= ini.writeString(CtrlParamSection(page), grid.cell(0, r).trimmed(), grid.cell(2, r).trimmed());
    return ok;
}

void CtrlParamModel::RestoreFrom(const QString& path)
{
    RebuildFrom(path, -1);
}

void CtrlParamModel::FactorySet(int set)
{
    RebuildFrom(DefaultCtrlParamPath(), set);
}

void CtrlParamModel::RebuildFrom(const QString& path, int set)
{
    const plat::IniFile def(path);
    const QString sec = CtrlParamSection(page);
    // The file decides which rows appear. A built-in value replaces the value of a name found
    // there, but never adds a row.
    const QStringList names = def.readSection(sec);
    grid.setRowCount(names.size() + 1);
    changedRows.clear();
    for (int i = 0; i < names.size(); ++i) {
        const int r = i + 1;
        // A restore passes set -1, which leaves v empty, so each value comes from the file.
        QString v = set >= 0 ? FactoryValue(set, page, names[i], MachineCapacityT) : QString();
        if (v.isEmpty())
            v = def.readString(sec, names[i], QStringLiteral("0"));
        else if (names[i] == QStringLiteral("压力阀口开度"))
            // The valve opening the save applies to all three channels is the one
            // this set shows, so what the operator sees is what is written.
            valveOpening = v;
        grid.setCell(0, r, names[i]);
        grid.setCell(1, r, v);
        grid.setCell(2, r, v);
        changedRows.insert(r);
    }
    saveEnabled = true;
}

bool CtrlParamModel::Save(ControllerWriter* writer)
{
    // This refusal comes before the file, the marks or the grid are touched, so the same save can
    // be tried again once the link is back.
    if (!writer || !writer->Online()) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("脱机状态不能进行保存，请确认电脑与控制箱联机是否正常！"), 1);
        return false;
    }
    // A number beyond the range of a Single is refused before anything is written.
    for (int r = 1; r < grid.rowCount(); ++r) {
        // Only numbers too large for a Single stop the save. Text that is no number passes, goes
        // into the file as typed, and is left out of the writes when it does not parse.
        const QString text = grid.cell(2, r).trimmed();
        if (plat::IsReal(text) && !plat::IsSingle(text)) {
            Prompt()->SetTitleStr(kTipCaption, QStringLiteral("【") + grid.cell(0, r).trimmed() +
                                                QStringLiteral("】的参数值超出范围，请确认！"), 1);
            return false;
        }
    }
    // Lowered before the wait, which processes window messages; only a failed save raises it again
    // below.
    saveEnabled = false;
    if (wait.ShowWait)
        wait.ShowWait(QStringLiteral("正在保存控制器参数，请稍候。。。。。。"));
    plat::IniFile ini(ControlParamIniPath());
    const QString sec = CtrlParamSection(page);
    RegisterWrites writes;
    auto rowWrite = [&](int r) {
        const QString name = grid.cell(0, r).trimmed();
        const int code = ini.readInteger(kList, name, 0);
        if (const auto value = plat::ParseSingle(grid.cell(2, r)); code > 0 && value)
            writes.append({RegisterOfCode(code), *value});
    };
    // Every row is stored, changed or not, and before the branches below, since
    // CtrlParamsToController reads its values back from this file.
    for (int r = 1; r < grid.rowCount(); ++r)
        ini.writeString(sec, grid.cell(0, r).trimmed(), grid.cell(2, r).trimmed());
    // markCtrl is tested first, so it decides when both marks are set.
    if (markCtrl) {
        for (int r = 1; r < grid.rowCount(); ++r) {
            // An empty cell would give rowWrite nothing to parse, so it becomes 0 and is sent as
            // 0.
            if (grid.cell(2, r).trimmed().isEmpty())
                grid.setCell(2, r, QStringLiteral("0"));
            rowWrite(r);
        }
        for (const auto& w : CtrlParamsToController())
            writes.append(w);
    } else if (markSoft) {
        for (int r = 1; r < grid.rowCount(); ++r)
            rowWrite(r);
        for (int p = 0; p < 4; ++p) {
            // The shown section has just been written from the grid; taking it from the register
            // image here would overwrite those values.
            if (p == page)
                continue;
            const QString other = CtrlParamSection(p);
            for (const QString& name : ini.readSection(other)) {
                const int code = ini.readInteger(kList, name, 0);
                if (code > 0)
                    ini.writeString(other, name, CtrlValueText(RegValue(RegisterOfCode(code))));
            }
        }
    } else {
        // A QSet has no fixed order; sorting makes the writes go out from the top row down.
        QList<int> rows = changedRows.values();
        std::sort(rows.begin(), rows.end());
        for (int r : rows)
            rowWrite(r);
        // Filled only by a factory set that has its own value for this parameter. The opening then
        // goes to three sections, two of which are not on the shown page, and its writes follow
        // those of the changed rows.
        if (!valveOpening.isEmpty()) {
            for (const auto& [name, section] : kValves) {
                const QString n = QString::fromUtf8(name);
                ini.writeString(QLatin1String(section), n, valveOpening);
                const int code = ini.readInteger(kList, n, 0);
                if (code > 0)
                    writes.append({RegisterOfCode(code), Single(plat::StrToFloatDef(valveOpening, 0))});
            }
        }
    }
    // Queued last, after all parameters. It also means the batch is never empty, even when no row
    // was changed.
    writes.append({Reg::Protection, 0});
    // The batch already holds all there is to send, so the pending state is cleared before the
    // wait lets window messages through.
    valveOpening.clear();
    changedRows.clear();
    markCtrl = markSoft = false;
    const WriteOutcome outcome = writer->WriteAndWait(writes, wait.SetWaitProgress);
    if (wait.HideWait)
        wait.HideWait();
    // Some of the writes may have arrived even so; no per-write flags are asked for, so the batch
    // counts as failed as a whole.
    if (outcome != WriteOutcome::Arrived) {
        if (outcome == WriteOutcome::TimedOut)
            ReadCtrlBiaoDing(); // the controller's values as they are
        Prompt()->SetTitleStr(kTipCaption, WriteOutcomeText(outcome), 1);
        saveEnabled = true;
        // Rows with a register show the register image again instead of what was typed, while the
        // software column shows the file as written above.
        Fill(page);
        return false;
    }
    Fill(page);
    return true;
}
