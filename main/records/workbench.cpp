#include "main/records/workbench.h"

#include <algorithm>

#include <QList>
#include <QSqlQuery>

#include "main/core/app_error.h"
#include "main/core/exptype.h"
#include "main/core/grid_model.h"
#include "main/core/grids.h"
#include "main/core/group_size.h"
#include "main/core/neighbour_services.h"
#include "main/core/prompt.h"
#include "main/core/series.h"
#include "main/core/setup_files.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/link/commands.h"
#include "main/testtypes/new_group.h"
#include "main/testtypes/run_params.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "platform/paths.h"

namespace {

const QString kTip = QStringLiteral("提  示");
const QString kSampleReadError = QStringLiteral("选择的试件编号读取错误。");

// While the page builds the tree, a selection does not load the specimen twice.
bool g_building = false;

class WorkbenchSteps : public StepSettingsSource {
public:
    bool UsesExtensometer() const override { return Workbench().useExtensometer; }
    int StepControlKind(int step) const override
    {
        return step >= 1 && step <= 3 ? Workbench().steps[static_cast<size_t>(step - 1)].mode : -1;
    }
};

bool ContainsAny(const QString& name, std::initializer_list<const char*> parts)
{
    for (const char* p : parts)
        if (name.contains(QString::fromUtf8(p)))
            return true;
    return false;
}

bool IsOneOf(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == QString::fromUtf8(n))
            return true;
    return false;
}

bool ControlKey(QChar k) { return k == QLatin1Char('\b') || k == QLatin1Char('\r'); }
bool DigitKey(QChar k) { return k >= QLatin1Char('0') && k <= QLatin1Char('9'); }
bool DecimalKey(QChar k) { return ControlKey(k) || DigitKey(k) || k == QLatin1Char('.'); }

// The result rows of the selected specimen (`shownOnly`: shown parameters by position).
void FillLastGrid(bool shownOnly)
{
    WorkbenchModel& m = Workbench();
    const QString sql = shownOnly
        ? QStringLiteral("select ParamName, ParamValue, ParamUnit from sampleParam where paramType = '结果参数' and "
                         "(shape = ? or shape = '无关') and sampleID = ? and ShowSign = 0 order by ParamPosition, ParamName")
        : QStringLiteral("select ParamName, ParamValue, ParamUnit from sampleParam where paramType = '结果参数' and "
                         "(shape = ? or shape = '无关') and sampleID = ? order by ParamName");
    QSqlQuery q = RunSql(TypeDb.Series, sql, {CurSeries.shape, CurSeries.SampleID});
    GridModel& g = m.lastGrid;
    g.setRowCount(1);
    int i = 0;
    while (q.next()) {
        ++i;
        g.appendRow({QString::number(i), q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                     q.value(2).toString().trimmed()});
    }
    if (i == 0) {
        g.setRowCount(2);
        m.ClearLastGrid();
        g.setCell(0, 1, QStringLiteral("1"));
    } else {
        g.setShownRun(CurSeries.SampleID);
    }
}

void LoadGroupGrids()
{
    WorkbenchModel& m = Workbench();
    ShowSeriesParams(m.seriesGrid, CurSeries.SeriesID, 2);
    ShowUserParams(m.prevGrid, CurSeries.SampleID, CurSeries.shape, 1);
    FillLastGrid(false);
}

void EmptyFirstRows()
{
    WorkbenchModel& m = Workbench();
    for (GridModel* g : {&m.seriesGrid, &m.prevGrid, &m.lastGrid})
        for (int c = 1; c < g->colCount(); ++c)
            g->setCell(c, 1, QString());
}

int NodePosition(int node) { return node <= 0 ? 0 : node - 1; }

void WriteMethodKeys(int step)
{
    WorkbenchModel& m = Workbench();
    if (!m.methodA && !m.methodB)
        return;
    static const char* names[3] = {"one", "two", "three"};
    const QString prefix = QString::fromLatin1(m.methodA ? "A" : "B") + QString::fromLatin1(names[step]);
    plat::IniFile ini(CurExpParamIniPath());
    ini.writeString(QStringLiteral("CtrlParam"), prefix + QStringLiteral("mode"), QString::number(m.steps[step].mode));
    ini.writeString(QStringLiteral("CtrlParam"), prefix + QStringLiteral("Param"), m.steps[step].rate.trimmed());
}

void SetAllSteps(std::initializer_list<int> modes)
{
    WorkbenchModel& m = Workbench();
    int i = 0;
    for (int mode : modes) {
        m.steps[i].mode = mode;
        m.SetCtrlStepDefaults(i, CurExpType.TypeSign1);
        ++i;
    }
}

// Whether the current group's specimens have sizes of their own to be tested as.
bool GroupHasOwnSizes()
{
    return !CurSeries.SeriesID.isEmpty() && !CurSeries.shape.trimmed().isEmpty() && ShapePanelShown(CurExpType.TypeSign1);
}

// Whether the selected specimen has a run in the index (the pre-test grid shows it).
bool SelectedHasRun()
{
    return RunSql(TypeDb.ExpsList, QStringLiteral("select 1 from sampleInfo where seriesid = ? and sampleID = ?"),
                  {CurSeries.SeriesID, CurSeries.SampleID})
        .next();
}

// Sizes typed for the group's next specimen (one without a run) are the group's from
// now on, also when it is taken up again. A run's own sizes, corrected after it, stay
// that run's.
void KeepTypedSizes()
{
    if (GroupHasOwnSizes() && !SelectedHasRun())
        KeepGroupShapeSizes(CurSeries.SeriesID, CurSeries.shape, TypeShapeSizes(CurSeries.shape));
}

// The pre-test grid's part of the save; throws AppError, false when a value was refused.
bool SavePrevGrid()
{
    WorkbenchModel& m = Workbench();
    const QString d = GetGridParam(&m.prevGrid, QStringLiteral("直径"));
    if (!d.isEmpty()) {
        CurSeries.Le1 = BarGaugeLength(static_cast<Single>(plat::StrToFloatDef(d, 0)));
        const QString text = GiveTypeBarGauge(d, CurSeries.shape);
        RunSql(TypeDb.Series, QStringLiteral("update sampleParam set ParamValue = ? where sampleID = ? and ParamName = '原始标距'"),
               {text, CurSeries.SampleID});
    }
    const int row = m.prevRow;
    if (!SavePreTestParams(m.prevGrid, 2, row, CurSeries.SampleID, CurSeries.shape, 1))
        return false;
    ShowUserParams(m.prevGrid, CurSeries.SampleID, CurSeries.shape, 1);
    if (SelectedHasRun()) {
        if (!SavePreTestParams(m.prevGrid, 2, row, CurSeries.SampleID, CurSeries.shape, 2))
            return false;
    } else {
        KeepTypedSizes();
    }
    StepOneFromDiameter(d);
    return true;
}

// A specimen of the current group without a run is about to be shown, and started
// from what it shows: the type's rows, which hold the sizes of whatever specimen was
// shown last (of any group), take the group's own first, as the pre-test grid gives
// them (area, a bar's gauge length, the rate of control step 1). Rows that already
// hold the group's sizes keep what was typed beside them.
void TakeGroupSizes()
{
    if (!GroupHasOwnSizes())
        return;
    const QString shape = CurSeries.shape.trimmed();
    try {
        const auto own = GroupShapeSizes(CurSeries.SeriesID, shape);
        if (!own || TypeHoldsSizes(TypeShapeSizes(shape), *own))
            return;
        StepOneFromDiameter(GiveTypeShapeSizes(shape, *own));
    } catch (const AppError& e) {
        // The specimen is still shown, with what the type holds, and the operator is
        // told why that is not its group's size.
        Prompt()->SetTitleStr(kTip, e.text(), 1);
    }
}

} // namespace

void InstallWorkbenchLogic()
{
    static WorkbenchSteps steps;
    WorkbenchModel& m = Workbench();
    m.gridSaver = [](int c, int r) { return SaveWorkbenchGrids(c, r); };
    static QMetaObject::Connection selection;
    QObject::disconnect(selection);
    selection = QObject::connect(&m, &WorkbenchModel::nodeSelected, &m, [](int) {
        if (!g_building)
            TV_testClick();
    });
    SetStepSettingsSource(&steps);
}

bool BuildSpecimenTree()
{
    WorkbenchModel& m = Workbench();
    m.ClearTree();
    bool haveGroup = false;
    try {
        haveGroup = OpenTestDatabase(CurExpType.DirName) && !CurSeries.SeriesID.isEmpty();
    } catch (const AppError&) {
        haveGroup = false;
    }
    if (!haveGroup) {
        EmptyFirstRows();
        emit m.changed();
        return true;
    }
    // A specimen is marked tested by a finished run, as the query page lists it: one
    // that was started and ended unfinished (a stop, a lost link) has no result.
    QList<int> tested;
    int next = 0;
    try {
        for (const LatestRun& run : LatestRuns(CurSeries.SeriesID))
            if (run.finished)
                tested << run.sampleNo.toInt();
        next = FirstUnfinishedSpecimen(CurSeries.SeriesID, CurSeries.SampleCount);
    } catch (const AppError&) {
        Prompt()->SetTitleStr(kTip, kSampleReadError, 1);
        return false;
    }
    try {
        TypeDb.Series = GroupDbPath(CurExpType.DirName, CurSeries.SeriesID);
        m.BuildTree(CurSeries.SeriesName, std::max(0, CurSeries.SampleCount), tested);
        g_building = true;
        // The specimen the next start runs: the group's first without a result, so a
        // group taken up again (after the program was ended or killed) goes on where it
        // stopped; specimen 1 when every specimen has one.
        m.SelectNode(m.specimens.empty() ? 0 : std::max(next, 1));
        g_building = false;
        CurSeries.NextIndex1 = NodePosition(m.selectedNode) + 1;
        if (!CurSeries.SeriesID.isEmpty())
            LoadGroupGrids();
    } catch (const AppError&) {
        // The page still shows; what was built stays.
        g_building = false;
    }
    emit m.changed();
    return true;
}

void ReadWorkbenchSettings()
{
    WorkbenchModel& m = Workbench();
    const plat::IniFile type(CurExpParamIniPath());
    const int canCalc = type.readInteger(QStringLiteral("BaseParam"), QStringLiteral("KZKY_CanCalc"), 0);
    const QString kind = CurExpType.ExpType.trimmed();
    if (kind == QStringLiteral("抗压试验"))
        PressGroupCanCalc = canCalc;
    else if (kind == QStringLiteral("抗折试验"))
        FlexGroupCanCalc = canCalc;
    RunParams.iFeValueState = type.readInteger(QStringLiteral("ExpParam"), QStringLiteral("iFeValueState"), 0);

    const plat::IniFile setup(SetupIniPath());
    auto nonZero = [&](const char* key, const QString& def, const QString& zero) {
        const QString v = setup.readString(QStringLiteral("TXMLParam"), QString::fromLatin1(key), def).trimmed();
        return plat::StrToFloatDef(v, 0) == 0 ? zero : v;
    };
    m.cyclicHighPercent = nonZero("TXML_FA_DIS", QStringLiteral("0.92"), QStringLiteral("0.95"));
    m.cyclicLowPercent = nonZero("TXML_F0_DIS", QStringLiteral("2"), QStringLiteral("2"));
    m.cyclicSlowFactor = nonZero("TXML_SPD_FENZI", QStringLiteral("10"), QStringLiteral("10"));
    const int tick = setup.readInteger(QStringLiteral("TXMLParam"), QStringLiteral("TickTime"), 4000);
    m.cyclicTickTime = QString::number(tick == 0 ? 4000 : tick);
    // The tare wait as the type was opened with it.
    m.tareChecked = RunParams.QMZ != 0;
    m.tareTime = m.tareChecked ? QString::number(RunParams.QMZ) : QString();
}

bool ShowWorkbench()
{
    WorkbenchModel& m = Workbench();
    // Rebuilding would reset the run state and wipe the curve under a running
    // specimen: the page keeps what it shows until the specimen has ended.
    if (RunState > 0)
        return true;
    if (!CurExpType.ExpID.isEmpty())
        OpenExpType();
    m.ResetGrids();
    m.seriesRow = m.prevRow = m.lastRow = 1;
    if (!BuildSpecimenTree())
        return false;
    m.ReadCtrlSteps(CurExpParamIniPath(), CurExpType.TypeSign1);
    RunParams.IsExten = m.useExtensometer;
    RunState = 0;
    m.ClearCharts();
    if (!m.specimens.empty())
        TV_testClick();
    m.ClearEditFlags();
    ReadWorkbenchSettings();
    emit m.changed();
    return true;
}

void TV_testClick()
{
    WorkbenchModel& m = Workbench();
    // The running specimen's ID takes the rest of its curve and its end state.
    if (RunState > 0)
        return;
    if (!m.SaveSG_Param(-1, -1))
        return; // the typed values stay for the operator to correct
    if (m.specimens.empty())
        return;
    const int p = NodePosition(m.selectedNode);
    CurSeries.SampleID.clear();
    CurSeries.NextIndex1 = p + 2;
    try {
        if (!CurSeries.SeriesID.isEmpty()) {
            QSqlQuery q = RunSql(TypeDb.ExpsList,
                                 QStringLiteral("select SampleNo, max(savetotal) as mx from sampleInfo where seriesID = ? "
                                                "and sampleNo = ? and deltotal <> 9 group by sampleNo"),
                                 {CurSeries.SeriesID, QString::number(p + 1)});
            if (q.next()) {
                const int mx = q.value(1).toInt();
                q.finish();
                LoadSpecimenGrids(mx, p);
            } else {
                TakeGroupSizes();
                ShowUserParams(m.prevGrid, CurSeries.SampleID, CurSeries.shape, 1);
                ShowResultParams(m.lastGrid, CurSeries.SampleID, CurSeries.shape, 1);
            }
        }
    } catch (const AppError&) {
        Prompt()->PlainMessage(QStringLiteral("提示"), kSampleReadError);
        emit m.changed();
        return;
    }
    try {
        ShowSeriesParams(m.seriesGrid, CurSeries.SeriesID, 2);
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(kTip, e.text(), 1);
    }
    emit m.changed();
}

void LoadSpecimenGrids(int saveTotal, int position)
{
    WorkbenchModel& m = Workbench();
    TypeDb.Series = GroupDbPath(CurExpType.DirName, CurSeries.SeriesID);
    if (saveTotal <= 0) {
        // No finished run: the next start runs the specimen anew from the type's rows.
        TakeGroupSizes();
        QSqlQuery q = RunSql(TypeDb.ExpsList, QStringLiteral("select sampleID from sampleinfo where seriesID = ? order by savetotal"),
                             {CurSeries.SeriesID});
        QString last;
        while (q.next())
            last = q.value(0).toString().trimmed();
        q.finish();
        // A run over an area it was given through the record offers none of its values:
        // the area is that specimen's alone, and the start takes the area shown.
        if (!last.isEmpty() && !AreaGivenByRecord(last))
            ShowUserParams(m.prevGrid, last, CurSeries.shape, 2);
        else
            ShowUserParams(m.prevGrid, CurSeries.SampleID, CurSeries.shape, 1);
        m.ClearLastGrid();
        return;
    }
    QSqlQuery q = RunSql(TypeDb.Series, QStringLiteral("select sampleID from sampleInfo where sampleNo = ? and saveTotal = ?"),
                         {QString::number(position + 1), saveTotal});
    if (!q.next())
        return;
    CurSeries.SampleID = q.value(0).toString().trimmed();
    q.finish();
    ShowUserParams(m.prevGrid, CurSeries.SampleID, CurSeries.shape, 2);
    RefreshSampleParams(CurSeries.SampleID);
    FillLastGrid(true);
}

bool SaveWorkbenchGrids(int, int)
{
    WorkbenchModel& m = Workbench();
    if (!m.AnyEdited())
        return true;
    try {
        if (m.SeriesParamEdited) {
            SaveSeriesParams(m.seriesGrid, CurSeries.SeriesID, m.seriesRow);
            ShowSeriesParams(m.seriesGrid, CurSeries.SeriesID, 2);
            m.SeriesParamEdited = false;
        }
        if (m.PrevParamEdited) {
            if (!SavePrevGrid()) {
                emit m.changed();
                return false;
            }
            m.PrevParamEdited = false;
        }
        if (m.LastParamEdited) {
            // The run whose results the grid shows; with none there is nothing to store.
            const QString run = m.lastGrid.shownRun();
            if (!run.isEmpty()) {
                if (!SavePostTestParams(m.lastGrid, 2, m.lastRow, run, CurSeries.shape)) {
                    emit m.changed();
                    return false;
                }
                ShowResultParams(m.lastGrid, run, CurSeries.shape, 2);
            }
            m.LastParamEdited = false;
        }
    } catch (const std::exception& e) {
        const auto* app = dynamic_cast<const AppError*>(&e);
        Prompt()->SetTitleStr(kTip, app ? app->text() : QString::fromLocal8Bit(e.what()), 1);
        emit m.changed();
        return false;
    }
    emit m.changed();
    return true;
}

bool SeriesKeyAccepted(const QString& rawName, QChar key)
{
    const QString name = rawName.trimmed();
    if (ContainsAny(name, {"力值", "强度", "数量", "偏心率", "平均", "规格", "残留变形", "是否合格", "定荷控制方式", "状态",
                           "平均值", "标准差", "变异系数", "位移值"}))
        return false;
    if (IsOneOf(name, {"持荷时间(s)", "定荷稳压时间(s)", "定荷加载时间(s)"}))
        return ControlKey(key) || DigitKey(key);
    if (IsOneOf(name, {"性能等级", "公称应力截面积(mm^2)", "保证载荷(N)", "加载前总长度L0(mm)", "试验速率", "定荷总载荷(kN)",
                       "定荷总位移(mm)"}) ||
        ContainsAny(name, {"总长度L1", "加载速率"}))
        return DecimalKey(key);
    return true;
}

bool PrevKeyAccepted(const QString& rawName, QChar key)
{
    const QString name = rawName.trimmed();
    if (name.isEmpty())
        return false;
    if (IsOneOf(name, {"螺纹规格", "盘卷号"}))
        return true;
    return DecimalKey(key);
}

bool LastKeyAccepted(const QString& rawName, QChar key)
{
    const QString name = rawName.trimmed();
    if (name.isEmpty())
        return false;
    if (name.contains(QStringLiteral("断裂后距离")))
        return DecimalKey(key);
    if (ContainsAny(name, {"断裂", "冷弯"}))
        return false;
    return DecimalKey(key);
}

bool SeriesCellEditable(int col, int row)
{
    const GridModel& g = Workbench().seriesGrid;
    if (RunState > 0 || CurSeries.IsSGEdit != 1)
        return false;
    return col == 2 && row >= 1 && row < g.rowCount();
}

bool PrevCellEditable(int col, int row)
{
    const GridModel& g = Workbench().prevGrid;
    if (RunState > 0 || col != 2 || row < 1 || row >= g.rowCount())
        return false;
    try {
        QSqlQuery q = RunSql(TypeDb.ExpParam,
                             QStringLiteral("select ParamSubType1 from Exp_Std_Params where ParamName = ? and ParamType = '用户参数' "
                                            "and (shape = '无关' or shape = ?)"),
                             {g.cell(1, row).trimmed(), CurSeries.shape});
        return q.next() && q.value(0).toString().trimmed() == QStringLiteral("输入参数");
    } catch (const AppError&) {
        return false;
    }
}

bool LastCellEditable(int col, int row)
{
    const GridModel& g = Workbench().lastGrid;
    if (RunState > 0 || col != 2 || row < 1 || row >= g.rowCount() || g.cell(1, row).trimmed().isEmpty())
        return false;
    // The type's rows of a specimen not yet run: a value typed there would belong to no
    // run and be lost with the next refill.
    if (g.shownRun().isEmpty())
        return false;
    try {
        QSqlQuery q = RunSql(TypeDb.Series,
                             QStringLiteral("select ParamSubType1 from sampleParam where ParamName = ? and ParamType = '结果参数'"),
                             {g.cell(1, row).trimmed()});
        return q.next() && q.value(0).toString().trimmed() == QStringLiteral("输入参数");
    } catch (const AppError&) {
        return false;
    }
}

bool SeriesEnter()
{
    WorkbenchModel& m = Workbench();
    try {
        SaveSeriesParams(m.seriesGrid, CurSeries.SeriesID, m.seriesRow);
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(kTip, e.text(), 1);
        return false;
    }
    m.SeriesParamEdited = false;
    return true;
}

namespace {

bool RefuseNonNumber(const GridModel& g, int row, bool textNamesFree)
{
    const QString name = g.cell(1, row).trimmed();
    const QString value = g.cell(2, row).trimmed();
    if (textNamesFree && IsOneOf(name, {"螺纹规格", "盘卷号"}))
        return false;
    if (value.isEmpty() || plat::IsReal(value))
        return false;
    Prompt()->SetTitleStr(kTip, name + QStringLiteral("的值输入不正确，请确认！"), 1);
    return true;
}

} // namespace

bool PrevEnter(int row)
{
    WorkbenchModel& m = Workbench();
    m.prevRow = row;
    if (RefuseNonNumber(m.prevGrid, row, true))
        return false;
    try {
        if (!SavePreTestParams(m.prevGrid, 2, row, CurSeries.SampleID, CurSeries.shape, 1))
            return false;
        ShowUserParams(m.prevGrid, CurSeries.SampleID, CurSeries.shape, 1);
        KeepTypedSizes();
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(kTip, e.text(), 1);
        return false;
    }
    m.PrevParamEdited = false;
    emit m.changed();
    return true;
}

void SavePendingPrevEdit()
{
    WorkbenchModel& m = Workbench();
    // Without an edit the grid's cells are the group before: one of them saved would put
    // that group's size back over the size the new-group dialog has just given the type.
    if (!m.PrevParamEdited)
        return;
    m.PrevParamEdited = false;
    const int row = m.prevRow;
    if (row < 1 || row >= m.prevGrid.rowCount() || m.prevGrid.cell(2, row).trimmed().isEmpty())
        return;
    SavePreTestParams(m.prevGrid, 2, row, QString(), CurSeries.shape, 1);
}

bool LastEnter(int row)
{
    WorkbenchModel& m = Workbench();
    m.lastRow = row;
    if (RefuseNonNumber(m.lastGrid, row, false))
        return false;
    if (Neighbours.ShowWait)
        Neighbours.ShowWait(QStringLiteral("正在计算试验结果参数，请稍候。。。。。。"));
    bool ok = false;
    // Stored for the run whose results the operator sees, which after the end of a
    // specimen is the ended one while the next is already selected.
    const QString run = m.lastGrid.shownRun();
    try {
        ok = run.isEmpty() || SavePostTestParams(m.lastGrid, 2, row, run, CurSeries.shape);
        if (ok && !run.isEmpty())
            ShowResultParams(m.lastGrid, run, CurSeries.shape, 2);
    } catch (const AppError& e) {
        ok = false;
        Prompt()->SetTitleStr(kTip, e.text(), 1);
    }
    if (Neighbours.HideWait)
        Neighbours.HideWait();
    if (ok)
        m.LastParamEdited = false;
    emit m.changed();
    return ok;
}

void StepModeChanged(int step, int mode)
{
    if (step < 0 || step > 2 || mode < 0 || mode >= StepModeTexts().size())
        return;
    WorkbenchModel& m = Workbench();
    m.steps[step].mode = mode;
    m.SetCtrlStepDefaults(step, CurExpType.TypeSign1);
    WriteMethodKeys(step);
    emit m.changed();
}

void MethodAClick()
{
    WorkbenchModel& m = Workbench();
    plat::IniFile(SetupIniPath()).writeString(QStringLiteral("VarnockParams"), QStringLiteral("Func"), QStringLiteral("1"));
    m.methodA = true;
    m.methodB = false;
    SetAllSteps({StepStrain, StepStrain, StepStrain});
    emit m.changed();
}

void MethodBClick()
{
    WorkbenchModel& m = Workbench();
    plat::IniFile(SetupIniPath()).writeString(QStringLiteral("VarnockParams"), QStringLiteral("Func"), QStringLiteral("2"));
    m.methodA = false;
    m.methodB = true;
    SetAllSteps({StepStress, StepStrain, StepStrain});
    emit m.changed();
}

void ExtensometerClick(bool checked)
{
    WorkbenchModel& m = Workbench();
    plat::IniFile(CurExpParamIniPath())
        .writeString(QStringLiteral("BaseParam"), QStringLiteral("IsExten"), checked ? QStringLiteral("1") : QStringLiteral("0"));
    m.useExtensometer = checked;
    RunParams.IsExten = checked;
    emit m.changed();
}

void ContinuousYieldClick(bool checked)
{
    WorkbenchModel& m = Workbench();
    plat::IniFile(CurExpParamIniPath()).writeBool(QStringLiteral("BaseParam"), QStringLiteral("QFBMX"), checked);
    m.continuousYield = checked;
    emit m.changed();
}

void TareChanged(bool checked, const QString& seconds)
{
    WorkbenchModel& m = Workbench();
    QString t = seconds.trimmed();
    if (checked && plat::StrToIntDef(t, 0) <= 0)
        t = QStringLiteral("9");
    m.tareChecked = checked;
    m.tareTime = t;
    RunParams.QMZ = checked ? plat::StrToIntDef(t, 0) : 0;
    plat::IniFile(CurExpParamIniPath()).writeInteger(QStringLiteral("BaseParam"), QStringLiteral("QMZ"), RunParams.QMZ);
    emit m.changed();
}
