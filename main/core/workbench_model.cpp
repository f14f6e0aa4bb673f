/*
 * Carries the workbench state between an INI file, the grids, the specimen tree and the charts.
 * ReadCtrlSteps fills steps and criteria and WriteCtrlSteps puts them back under the same keys,
 * while the default for a force step looks up a rate by the diameter found in prevGrid. Chart
 * edits raise the chart's revision number instead of emitting changed(), so a display can poll for
 * them. BuildTree and SetCtrlStepDefaults emit no signal themselves; a caller that wants windows
 * to follow calls NotifyChanged afterwards.
 */
#include "main/core/workbench_model.h"

#include <cmath>

#include "main/core/state.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

const QString kCtrl = QStringLiteral("CtrlParam");
const QString kCtrlSet = QStringLiteral("CtrlParamSet");
const QString kBase = QStringLiteral("BaseParam");

// Joined with "mode" and "Param" to form keys such as "onemode" and "oneParam". Reading and
// writing share this array, so both address the same entries.
const char* const kStepKeys[3] = {"one", "two", "three"};

// The trimmed value, or `def` when the key is missing or empty.
QString ReadOr(const plat::IniFile& ini, const QString& section, const QString& key, const QString& def)
{
    // Passing `def` covers a missing key; the second test covers a key that is present but blank,
    // since a value of spaces trims to "".
    const QString v = ini.readString(section, key, def).trimmed();
    return v.isEmpty() ? def : v;
}

// Entries have the form "key=rate" and the first match wins. An empty result means there is no
// rate, which ForceRateFromDiameter reports as false.
QString BarRate(const QString& key)
{
    for (const QString& e : BarSizeTable)
        if (e.section(QLatin1Char('='), 0, 0).trimmed() == key)
            return e.section(QLatin1Char('='), 1).trimmed();
    return {};
}

// Code 60 passes and 61 does not; 150 and 151 are the two exceptions above the limit.
bool MethodApplies(int testCode)
{
    return testCode < 61 || testCode == 150 || testCode == 151;
}

} // namespace

// The position in this list is the StepMode number stored in the INI file, so reordering it would
// change the meaning of saved steps. SetCtrlStepDefaults also matches words inside these texts.
const QStringList& StepModeTexts()
{
    static const QStringList texts = {
        QStringLiteral("应力(MPa/s)"), QStringLiteral("力值(kN/s)"), QStringLiteral("位移(mm/min)"),
        QStringLiteral("引伸计(mm/min)"), QStringLiteral("应变(/s)")};
    return texts;
}

QString StepUnitLabel(int mode)
{
    if (mode < 0 || mode >= StepModeTexts().size())
        return {};
    const QString& t = StepModeTexts()[mode];
    // For "力值(kN/s)" the bracket is at 2 and the size is 8, so mid(3, 4) gives "kN/s". This relies
    // on each text ending with its closing bracket.
    const int open = t.indexOf(QLatin1Char('('));
    return t.mid(open + 1, t.size() - open - 2);
}

// An index outside the list gives "", which matches no branch in SetCtrlStepDefaults, so such a
// step keeps its rate and unit.
QString CtrlStep::ModeText() const
{
    return mode >= 0 && mode < StepModeTexts().size() ? StepModeTexts()[mode] : QString();
}

float CtrlStep::RateValue() const
{
    return float(plat::StrToFloatDef(rate.trimmed(), 0));
}

WorkbenchModel::WorkbenchModel()
{
    // The same modes and rates serve as fallbacks in ReadCtrlSteps; change both together, or a
    // fresh model and one read from an empty file will differ.
    const int modes[3] = {StepForce, StepDisplacement, StepDisplacement};
    const char* rates[3] = {"1", "10", "25"};
    for (int i = 0; i < 3; ++i) {
        steps[i].mode = modes[i];
        steps[i].rate = QString::fromLatin1(rates[i]);
        steps[i].unit = StepUnitLabel(modes[i]);
    }
    ResetGrids();
}

void WorkbenchModel::ReadCtrlSteps(const QString& iniPath, int testCode)
{
    const plat::IniFile ini(iniPath);
    // Only the text "1" switches this on; a value such as "true" reads as off.
    useExtensometer = ini.readString(kBase, QStringLiteral("IsExten"), QStringLiteral("0")).trimmed() == QLatin1String("1");
    continuousYield = ini.readBool(kBase, QStringLiteral("QFBMX"), false);
    extensometerShown = MethodApplies(testCode);
    if (MethodApplies(testCode)) {
        // A value other than 1 or 2 leaves both method flags as they were, and so does a test code
        // for which the method choice does not apply.
        const int func = ini.readInteger(kCtrl, QStringLiteral("Func"), 2);
        if (func == 1) {
            methodA = true;
            methodB = false;
        } else if (func == 2) {
            methodA = false;
            methodB = true;
        }
    }

    const int defModes[3] = {StepForce, StepDisplacement, StepDisplacement};
    const char* defRates[3] = {"1", "10", "25"};
    for (int i = 0; i < 3; ++i) {
        // The flag works once: this read skips mode, rate and unit of step 1, and the next read
        // takes them from the file again.
        if (i == 0 && StepOnePresetFlag) {
            StepOnePresetFlag = false;
            continue;
        }
        const QString k = QString::fromLatin1(kStepKeys[i]);
        // A stored number outside 0 to 4, say 7, falls back to this step's default, so
        // steps[i].mode stays a valid index into StepModeTexts.
        int mode = ini.readInteger(kCtrl, k + QStringLiteral("mode"), defModes[i]);
        if (mode < 0 || mode >= StepModeTexts().size())
            mode = defModes[i];
        steps[i].mode = mode;
        steps[i].rate = ReadOr(ini, kCtrl, k + QStringLiteral("Param"), QString::fromLatin1(defRates[i]));
        steps[i].unit = StepUnitLabel(mode);
    }

    CtrlCriteria& c = criteria;
    c.StartVaild = ini.readString(kCtrlSet, QStringLiteral("StartVaild"), QStringLiteral("20"));
    c.BaseCount = ini.readString(kCtrlSet, QStringLiteral("BaseCount"), QStringLiteral("1"));
    c.downValue = ini.readString(kCtrlSet, QStringLiteral("downValue"), QStringLiteral("0.2"));
    c.Upper = ini.readString(kCtrlSet, QStringLiteral("Upper"), QStringLiteral("1"));
    c.Lower = ini.readString(kCtrlSet, QStringLiteral("Lower"), QStringLiteral("0.1"));
    c.Ratio = ini.readString(kCtrlSet, QStringLiteral("Ratio"), QStringLiteral("10"));
    c.BaseValue = ini.readString(kCtrlSet, QStringLiteral("BaseValue"), QStringLiteral("6"));
    // Anything but "2" selects type 1. The other criteria are kept as the text that was read,
    // without a check that they are numbers.
    c.SelType = ini.readString(kCtrlSet, QStringLiteral("SelType"), QStringLiteral("1")).trimmed() == QLatin1String("2") ? 2 : 1;
    c.StartE = ini.readString(kCtrlSet, QStringLiteral("StartE"), QStringLiteral("20"));
    c.VaildE = ini.readString(kCtrlSet, QStringLiteral("VaildE"), QStringLiteral("10"));
    c.BaseE = ini.readString(kCtrlSet, QStringLiteral("BaseE"), QStringLiteral("5"));
    c.DownE = ini.readString(kCtrlSet, QStringLiteral("DownE"), QStringLiteral("85"));
    emit changed();
}

bool WorkbenchModel::WriteCtrlSteps(const QString& iniPath) const
{
    plat::IniFile ini(iniPath);
    // With neither method chosen, "2" is stored, because only methodA is tested.
    bool ok = ini.writeString(kCtrl, QStringLiteral("Func"), methodA ? QStringLiteral("1") : QStringLiteral("2"));
    for (int i = 0; i < 3; ++i) {
        const QString k = QString::fromLatin1(kStepKeys[i]);
        // The write stands before `&& ok` so that it still runs after an earlier one failed; the
        // other way round, the first failure would skip the remaining entries.
        ok = ini.writeString(kCtrl, k + QStringLiteral("mode"), QString::number(steps[i].mode)) && ok;
        ok = ini.writeString(kCtrl, k + QStringLiteral("Param"), steps[i].rate.trimmed()) && ok;
    }
    const CtrlCriteria& c = criteria;
    const std::pair<const char*, QString> set[] = {
        {"StartVaild", c.StartVaild}, {"Ratio", c.Ratio},   {"BaseCount", c.BaseCount},
        {"BaseValue", c.BaseValue},   {"downValue", c.downValue}, {"Upper", c.Upper},
        {"Lower", c.Lower},           {"VaildE", c.VaildE}, {"BaseE", c.BaseE},
        {"DownE", c.DownE},           {"StartE", c.StartE},
        {"SelType", c.SelType == 2 ? QStringLiteral("2") : QStringLiteral("1")}};
    for (const auto& [key, value] : set)
        ok = ini.writeString(kCtrlSet, QString::fromLatin1(key), value) && ok;
    return ok;
}

bool WorkbenchModel::ForceRateFromDiameter(int step, const QString& diameter, int testCode)
{
    const QString d = diameter.trimmed();
    if (d.isEmpty() || step < 0 || step > 2)
        return false;
    QString text = d;
    // Whole numbers are brought to one spelling to match the table keys: "10.0" becomes "10" and
    // is looked up as "N_10" or "H_10", while "6.5" stays as typed. The finite test is needed
    // because infinity equals its own floor.
    if (const auto v = plat::ParseReal(d); v && std::isfinite(*v) && *v == std::floor(*v))
        text = plat::FormatFixed(*v, 0);
    const bool hot = testCode == 2 || testCode == 9 || testCode == 12;
    const QString rate = BarRate((hot ? QStringLiteral("H_") : QStringLiteral("N_")) + text);
    // Leaving here keeps the old rate. Mode and unit are not touched in either case; they are the
    // caller's business.
    if (rate.isEmpty())
        return false;
    steps[step].rate = rate;
    return true;
}

void WorkbenchModel::SetCtrlStepDefaults(int step, int testCode)
{
    if (step < 0 || step > 2)
        return;
    CtrlStep& s = steps[step];
    // The tests run one after another on the mode text, a later match overriding an
    // earlier one, as the operator has always seen them behave.
    const QString t = s.ModeText();
    // Each of the five present mode texts contains just one of the words tested below, so one
    // branch takes effect for a valid mode.
    if (t.contains(QStringLiteral("应力"))) {
        s.rate = QStringLiteral("10");
        s.unit = QStringLiteral("MPa/s");
    }
    if (t.contains(QStringLiteral("力值"))) {
        // The result is ignored on purpose of the rule that a diameter without an entry keeps the
        // rate; the unit is still set.
        ForceRateFromDiameter(step, GetGridParam(&prevGrid, QStringLiteral("直径")), testCode);
        s.unit = QStringLiteral("kN/s");
    }
    if (t.contains(QStringLiteral("位移"))) {
        s.rate = QStringLiteral("10");
        s.unit = QStringLiteral("mm/min");
    }
    if (t.contains(QStringLiteral("引伸计"))) {
        s.rate = QStringLiteral("0.1");
        s.unit = QStringLiteral("mm/min");
    }
    if (t.contains(QStringLiteral("应变"))) {
        // `step` counts from 0, so the larger rate belongs to index 2, the third step.
        s.rate = step < 2 ? QStringLiteral("0.00025") : QStringLiteral("0.002");
        s.unit = QStringLiteral("/s");
    }
}

void WorkbenchModel::ResetGrids()
{
    auto head = [](GridModel& g, const QStringList& titles) {
        g.setColCount(static_cast<int>(titles.size()));
        g.setRowCount(2);
        for (int c = 0; c < titles.size(); ++c) {
            g.setCell(c, 0, titles[c]);
            g.setCell(c, 1, QString());
        }
        // Has to follow the loop, which blanks the whole data row including the number column.
        g.setCell(0, 1, QStringLiteral("1"));
    };
    head(seriesGrid, {QStringLiteral("序号"), QStringLiteral("组参数名"), QStringLiteral("组参数值")});
    head(prevGrid, {QStringLiteral("序号"), QStringLiteral("试验前参数"), QStringLiteral("参数值"), QStringLiteral("单位")});
    head(lastGrid, {QStringLiteral("序号"), QStringLiteral("试验后参数"), QStringLiteral("参数值"), QStringLiteral("单位")});
    lastGrid.setShownRun(QString());
}

void WorkbenchModel::ClearLastGrid()
{
    lastGrid.setRowCount(2);
    // Starts at column 1 so that the row number in column 0 survives; the titles in row 0 are not
    // touched either.
    for (int c = 1; c < lastGrid.colCount(); ++c)
        lastGrid.setCell(c, 1, QString());
    lastGrid.setShownRun(QString());
}

bool WorkbenchModel::SaveSG_Param(int cCol, int cRow)
{
    // Tested before the saver, so a missing saver matters only while an edit is pending. The edit
    // flags are not cleared here; unless the saver or the caller clears them, the next call saves
    // again.
    if (!AnyEdited())
        return true;
    if (!gridSaver)
        return false;
    return gridSaver(cCol, cRow);
}

void WorkbenchModel::ClearTree()
{
    rootText.clear();
    specimens.clear();
    selectedNode = -1;
}

void WorkbenchModel::BuildTree(const QString& seriesName, int count, const QList<int>& tested)
{
    // Drops the old selection as well, so nothing is selected until SelectNode is called. A count
    // of 0 leaves a root without children.
    ClearTree();
    rootText = QStringLiteral("试验编号：") + seriesName;
    for (int n = 1; n <= count; ++n)
        specimens.push_back({n, tested.contains(n)});
}

void WorkbenchModel::SelectNode(int node)
{
    // An empty tree allows only -1. Otherwise an unknown node falls back to the root: with three
    // specimens, 5 selects 0. The signal is emitted even when the selection stays the same.
    if (rootText.isEmpty())
        node = -1;
    else if (node < 0 || node > static_cast<int>(specimens.size()))
        node = 0;
    selectedNode = node;
    emit nodeSelected(node);
}

int WorkbenchModel::SelectedSpecimen() const
{
    if (selectedNode < 0)
        return 0;
    return selectedNode == 0 ? 1 : selectedNode;
}

void WorkbenchModel::MarkTested(int number, bool tested)
{
    // Searches by specimen number, not by position; an unknown number marks nothing, but changed()
    // is still emitted.
    for (SpecimenNode& s : specimens)
        if (s.number == number)
            s.tested = tested;
    emit changed();
}

void WorkbenchModel::AddChartPoint(int n, double x, double y)
{
    // Chart() indexes the array with n - 1 and does no check of its own, so this test must come
    // first here and in the other chart methods.
    if (n < 1 || n > 4)
        return;
    LiveChart& c = Chart(n);
    c.x.push_back(x);
    c.y.push_back(y);
    // An exceeded axis grows to 1.2 times the value so the curve stays in view
    // without rescaling at every point.
    if (x > c.xMax)
        c.xMax = 1.2 * x;
    // With a maximum of 1000, a value of 1100 raises it to 1320, and the next growth comes only
    // above that.
    if (y > c.yMax)
        c.yMax = 1.2 * y;
    Touch(c);
}

void WorkbenchModel::AddChartMark(int n, double x, double y, const QString& label)
{
    if (n < 1 || n > 4)
        return;
    LiveChart& c = Chart(n);
    // The three mark lists run in parallel and must grow and be emptied together, since a label
    // belongs to the point at the same position.
    c.markX.push_back(x);
    c.markY.push_back(y);
    c.markLabels << label;
    c.marksActive = true;
    Touch(c);
}

void WorkbenchModel::SetChartAux(int n, std::vector<double> x, std::vector<double> y)
{
    if (n < 1 || n > 4)
        return;
    LiveChart& c = Chart(n);
    // Replaces the previous line as a whole. The vectors arrive by value, so a caller can move its
    // own in without copying.
    c.auxX = std::move(x);
    c.auxY = std::move(y);
    c.auxActive = true;
    Touch(c);
}

void WorkbenchModel::ClearChartMarks(int n)
{
    if (n < 1 || n > 4)
        return;
    LiveChart& c = Chart(n);
    c.markX.clear();
    c.markY.clear();
    c.markLabels.clear();
    Touch(c);
}

void WorkbenchModel::SetChartMaxima(int n, double xMax, double yMax)
{
    if (n < 1 || n > 4)
        return;
    LiveChart& c = Chart(n);
    // Sets the maxima even below points already plotted; AddChartPoint can raise them again later.
    c.xMax = xMax;
    c.yMax = yMax;
    Touch(c);
    emit chartsReset();
}

// Axis maxima stay as they are, and chartsReset is left to ClearCharts, which emits it once after
// all four charts. The revision goes on rising instead of restarting, so a reader comparing
// numbers sees the change.
void WorkbenchModel::ClearChart(int n)
{
    if (n < 1 || n > 4)
        return;
    LiveChart& c = Chart(n);
    c.x.clear();
    c.y.clear();
    c.markX.clear();
    c.markY.clear();
    c.markLabels.clear();
    c.auxX.clear();
    c.auxY.clear();
    c.auxActive = c.marksActive = false;
    Touch(c);
}

void WorkbenchModel::ClearCharts()
{
    for (int n = 1; n <= 4; ++n)
        ClearChart(n);
    emit chartsReset();
}

WorkbenchModel& Workbench()
{
    // Built on the first call; later calls return the same object, so all callers share its steps,
    // grids and charts.
    static WorkbenchModel model;
    return model;
}
