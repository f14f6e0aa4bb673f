// The workbench logic on a starter group: tree, grid loading and saving with their
// refusals, control steps in ExpParam.ini, pick lists.
#include "records_home.h"

#include <vector>
#include <QFile>

#include "main/core/grid_model.h"
#include "main/core/state.h"
#include "main/core/workbench_model.h"
#include "main/records/pick_lists.h"
#include "main/records/workbench.h"
#include "platform/ini.h"

namespace {

// Drives the workbench through a starter group and checks each result where it finally lands: the
// model, the group or type database, or an ini file. OpenType comes first because paths, databases
// and CurSeries depend on the open type; MakeGroup then creates the specimens and ShowWorkbench
// fills the tree and grids from them. An edit is staged by hand as cell text, row and edited flag,
// and SaveSG_Param then checks and stores it. Workbench() and CurSeries are shared globals, so a
// test sets the values it relies on, while the chart test works on a local model.
class WorkbenchTest : public RecordsHome {};

// Row 0 holds the column headings, so callers ask for a result of at least 1 before they use it.
int RowOf(const GridModel& g, const char* name) { return FindGridRow(&g, QString::fromUtf8(name)); }

TEST_F(WorkbenchTest, TreeListsSpecimensWithTheirStoredState)
{
    OpenType(kConcreteID);
    MakeGroup("G-001", 5);
    const QString id = CurSeries.SeriesID;
    // The third argument is the run's state: 1 and 2 count as finished, 0 as unfinished. A 9 in
    // the fourth marks the run as deleted. Specimen 3 gets no run at all.
    AddIndexRun(id, 1, 1, 0);
    AddIndexRun(id, 2, 1, 9); // deleted runs only
    AddIndexRun(id, 4, 0, 0); // started and left unfinished
    AddIndexRun(id, 5, 2, 0); // finished, then started again and left unfinished
    AddIndexRun(id, 5, 0, 0);
    ASSERT_TRUE(ShowWorkbench());

    // Tested by a finished run only, as the query page lists the specimens.
    WorkbenchModel& m = Workbench();
    EXPECT_EQ(m.rootText, "试验编号：G-001");
    ASSERT_EQ(m.specimens.size(), 5u);
    std::vector<bool> tested;
    for (const SpecimenNode& n : m.specimens)
        tested.push_back(n.tested);
    // Specimen 5 stays tested although its second run is unfinished: one finished run that is not
    // deleted is enough.
    EXPECT_EQ(tested, (std::vector<bool>{true, false, false, false, true}));
    // The first specimen without a result is the next.
    EXPECT_EQ(m.selectedNode, 2);
    EXPECT_EQ(m.SelectedSpecimen(), 2);
    // NextIndex1 runs one ahead of the acting specimen: specimen 2 gives 3, and further down
    // specimen 3 gives 4 and the root gives 2.
    EXPECT_EQ(CurSeries.NextIndex1, 3);
    EXPECT_GT(m.seriesGrid.rowCount(), 2);
    EXPECT_EQ(m.seriesGrid.cell(1, 0), "组参数名");
    EXPECT_GE(RowOf(m.seriesGrid, "试件规格(mm)"), 1);
    // Filling the grids must not count as editing, or the next save would write values nobody
    // changed.
    EXPECT_FALSE(m.AnyEdited());

    // Selecting specimen 3 (no run) shows the type's standard values; the root acts as specimen 1.
    m.SelectNode(3);
    EXPECT_EQ(CurSeries.NextIndex1, 4);
    EXPECT_EQ(m.SelectedSpecimen(), 3);
    m.SelectNode(0);
    EXPECT_EQ(CurSeries.NextIndex1, 2);
    EXPECT_EQ(m.SelectedSpecimen(), 1);
}

TEST_F(WorkbenchTest, NoGroupGivesEmptyTreeAndEmptyFirstRows)
{
    OpenType(kMortarID);
    ASSERT_TRUE(ShowWorkbench());
    WorkbenchModel& m = Workbench();
    EXPECT_TRUE(m.rootText.isEmpty());
    EXPECT_TRUE(m.specimens.empty());
    EXPECT_EQ(m.seriesGrid.cell(1, 1), "");
    // Without a group the root has no specimen to stand for, so the answer is 0 and not the 1 that
    // a group's root gives.
    EXPECT_EQ(m.SelectedSpecimen(), 0);
}

TEST_F(WorkbenchTest, GroupGridEditIsSavedAndReadBack)
{
    OpenType(kConcreteID);
    MakeGroup("G-002", 2);
    ASSERT_TRUE(ShowWorkbench());
    WorkbenchModel& m = Workbench();
    const int row = RowOf(m.seriesGrid, "试件龄期(天)");
    ASSERT_GE(row, 1);
    // Cells are addressed column first: column 1 holds the parameter name, column 2 its value.
    m.seriesGrid.setCell(2, row, "56");
    m.seriesRow = row;
    m.SeriesParamEdited = true;
    EXPECT_TRUE(m.SaveSG_Param(-1, -1));
    EXPECT_FALSE(m.SeriesParamEdited);
    // The database is queried directly because the grid has held "56" since setCell and would show
    // it even if nothing had been stored.
    EXPECT_EQ(Value(CurGroupDbPath(), "select PValue from SeriesParam where Pname = '试件龄期(天)'"), "56");
    EXPECT_EQ(GetGridParam(&m.seriesGrid, "试件龄期(天)"), "56");
}

TEST_F(WorkbenchTest, FailedSaveIsReportedAndKeepsTheEdit)
{
    OpenType(kConcreteID);
    MakeGroup("G-003", 2);
    ASSERT_TRUE(ShowWorkbench());
    WorkbenchModel& m = Workbench();
    // The database goes only after ShowWorkbench has loaded from it, so the save is the step that
    // fails.
    ASSERT_TRUE(QFile::remove(CurGroupDbPath()));
    const int row = RowOf(m.seriesGrid, "试件龄期(天)");
    m.seriesGrid.setCell(2, row, "7");
    m.seriesRow = row;
    m.SeriesParamEdited = true;
    // Emptied so that the message found below can only come from this save.
    prompt_.ClearShown();
    EXPECT_FALSE(m.SaveSG_Param(-1, -1));
    EXPECT_TRUE(m.SeriesParamEdited); // the next call tries again
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_EQ(prompt_.Last()->caption, "提  示");
    EXPECT_EQ(m.seriesGrid.cell(2, row), "7");
    // With nothing pending the save touches nothing and succeeds.
    m.ClearEditFlags();
    // The database is still gone, so success here shows that the edited flags are looked at before
    // any file is needed.
    EXPECT_TRUE(m.SaveSG_Param(-1, -1));
}

TEST_F(WorkbenchTest, PreTestDiameterSetsGaugeLengthAndRefusesLetters)
{
    OpenType(kRebarID);
    MakeGroup("R-001", 2);
    ASSERT_TRUE(ShowWorkbench());
    WorkbenchModel& m = Workbench();
    const int row = RowOf(m.prevGrid, "直径");
    ASSERT_GE(row, 1);

    // The gauge length follows the diameter (5 d above 14 mm, 10 d up to it), rounded by
    // its rule, also as the type's standard value for the next specimen.
    struct Case { const char* d; const char* gauge; };
    // 16 gives 5 × 16 = 80.00. 14 lies on the limit and still takes 10 d, 140.00, while 14.5 is
    // past it and takes 5 × 14.5 = 72.50.
    for (const Case c : {Case{"16", "80.00"}, Case{"14", "140.00"}, Case{"14.5", "72.50"}}) {
        m.prevGrid.setCell(2, row, c.d);
        m.prevRow = row;
        m.PrevParamEdited = true;
        EXPECT_TRUE(m.SaveSG_Param(-1, -1)) << c.d;
        EXPECT_FALSE(m.PrevParamEdited);
        EXPECT_EQ(Value(TypeDb.ExpParam, "select ParamValue from Exp_Std_Params where ParamName = '原始标距' and "
                                         "ParamType = '用户参数'"), c.gauge) << c.d;
        EXPECT_EQ(GetGridParam(&m.prevGrid, "原始标距"), c.gauge) << c.d;
    }

    // prevRow still names the diameter row from the loop, so only the text and the flag are set
    // again.
    m.prevGrid.setCell(2, row, "abc");
    m.PrevParamEdited = true;
    prompt_.ClearShown();
    EXPECT_FALSE(m.SaveSG_Param(-1, -1));
    EXPECT_TRUE(m.PrevParamEdited);
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_EQ(prompt_.Last()->text, "直径的值输入不正确，请确认！");

    prompt_.ClearShown();
    // The refused text is still in the cell, so leaving the row by Enter meets the same check as
    // the save and gives the same message.
    EXPECT_FALSE(PrevEnter(row));
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_EQ(prompt_.Last()->text, "直径的值输入不正确，请确认！");
}

TEST_F(WorkbenchTest, KeyFiltersOfTheThreeGrids)
{
    struct Case { int grid; const char* name; char key; bool ok; };
    // Whole-number rows take digits but no point, decimal rows take both, and free text takes
    // letters. The 'e' case keeps exponents out of a number. Backspace and Enter pass on number
    // rows, since the filter sees them as characters too. A row without a name takes nothing.
    const Case cases[] = {
        {0, "试件规格(mm)", '1', false}, {0, "有效力值(kN)", '1', false},
        {0, "持荷时间(s)", '5', true},    {0, "持荷时间(s)", '.', false},
        {0, "性能等级", '.', true},       {0, "性能等级", 'a', false},
        {0, "加载前总长度L1(mm)", '.', true}, {0, "备注", 'x', true},
        {1, "螺纹规格", 'a', true},       {1, "直径", 'a', false}, {1, "直径", '.', true},
        {1, "", '1', false},              {1, "直径", '\b', true},
        {2, "断裂后距离(mm)", '3', true}, {2, "断裂位置", '3', false}, {2, "冷弯", '1', false},
        {2, "断后伸长率", 'e', false},    {2, "断后伸长率", '\r', true},
    };
    for (const Case& c : cases) {
        const QString n = QString::fromUtf8(c.name);
        const QChar k = QLatin1Char(c.key);
        const bool got = c.grid == 0 ? SeriesKeyAccepted(n, k) : c.grid == 1 ? PrevKeyAccepted(n, k) : LastKeyAccepted(n, k);
        EXPECT_EQ(got, c.ok) << c.grid << " " << c.name << " " << c.key;
    }
}

TEST_F(WorkbenchTest, ControlStepsAreWrittenAndReadBack)
{
    OpenType(kRebarID);
    WorkbenchModel& m = Workbench();
    plat::IniFile ini(CurExpParamIniPath());
    // Both sections are erased so that the values read next are the built-in defaults and not what
    // the starter files hold.
    ini.eraseSection("CtrlParam");
    ini.eraseSection("CtrlParamSet");
    m.ReadCtrlSteps(CurExpParamIniPath(), 1);
    EXPECT_EQ(m.steps[0].mode, StepForce);
    EXPECT_EQ(m.steps[0].rate, "1");
    EXPECT_EQ(m.steps[0].unit, "kN/s");
    EXPECT_EQ(m.steps[1].mode, StepDisplacement);
    EXPECT_EQ(m.steps[1].rate, "10");
    EXPECT_EQ(m.steps[2].rate, "25");
    EXPECT_EQ(m.criteria.BaseCount, "1");
    EXPECT_EQ(m.criteria.DownE, "85");
    EXPECT_EQ(m.criteria.SelType, 1);
    EXPECT_TRUE(m.methodB);

    // The blanks around 12 check that the rate is trimmed on writing.
    m.steps[0] = {StepStress, " 12 ", "MPa/s"};
    m.steps[2] = {StepStrain, "0.003", "/s"};
    // The two methods exclude each other, so both flags change together; method A is stored as
    // Func 1.
    m.methodA = true;
    m.methodB = false;
    m.criteria.SelType = 2;
    m.criteria.Upper = "3";
    ASSERT_TRUE(m.WriteCtrlSteps(CurExpParamIniPath()));
    EXPECT_EQ(ini.readString("CtrlParam", "oneParam"), "12");
    EXPECT_EQ(ini.readString("CtrlParam", "Func"), "1");

    // A new model carries nothing over from the one just written, so its values can only come from
    // the file.
    WorkbenchModel fresh;
    fresh.ReadCtrlSteps(CurExpParamIniPath(), 1);
    EXPECT_EQ(fresh.steps[0].mode, StepStress);
    EXPECT_EQ(fresh.steps[0].rate, "12");
    EXPECT_EQ(fresh.steps[0].unit, "MPa/s");
    EXPECT_EQ(fresh.steps[2].mode, StepStrain);
    EXPECT_EQ(fresh.steps[2].rate, "0.003");
    EXPECT_TRUE(fresh.methodA);
    EXPECT_EQ(fresh.criteria.SelType, 2);
    EXPECT_EQ(fresh.criteria.Upper, "3");
}

TEST_F(WorkbenchTest, StepDefaultsByModeAndBarDiameter)
{
    OpenType(kRebarID);
    WorkbenchModel& m = Workbench();
    // The heading row plus one named row is enough, because the diameter is looked up by its name.
    m.prevGrid.setRowCount(2);
    m.prevGrid.setCell(1, 1, "直径");
    struct Case { int code; const char* d; int step; int mode; const char* rate; const char* unit; };
    // Force rates depend on the code and the bar: 16 mm gives 1.21 for code 1 and 2.01 for code 2.
    // Strain rates depend on the step: 0.00025 for the second, 0.002 for the third.
    const Case cases[] = {
        {1, "16", 0, StepForce, "1.21", "kN/s"},
        {2, "16", 0, StepForce, "2.01", "kN/s"},
        {1, "16.5", 0, StepForce, "7", "kN/s"}, // no entry: the rate stays
        {1, "", 1, StepStrain, "0.00025", "/s"},
        {1, "", 2, StepStrain, "0.002", "/s"},
        {1, "", 2, StepExtensometer, "0.1", "mm/min"},
        {1, "", 0, StepStress, "10", "MPa/s"},
        {1, "", 1, StepDisplacement, "10", "mm/min"},
    };
    for (const Case& c : cases) {
        m.prevGrid.setCell(2, 1, c.d);
        // 7 is no default of any case here, so a rate left alone can be told from one that was
        // set; the 16.5 mm bar must keep it.
        m.steps[c.step].rate = "7";
        // The mode has to be in place first, since the defaults for rate and unit are chosen by
        // it.
        m.steps[c.step].mode = c.mode;
        m.SetCtrlStepDefaults(c.step, c.code);
        EXPECT_EQ(m.steps[c.step].rate, c.rate) << c.code << " " << c.d << " " << c.mode;
        EXPECT_EQ(m.steps[c.step].unit, c.unit) << c.mode;
    }
}

TEST_F(WorkbenchTest, MethodPresetsAndModeChangeRememberTheirKeys)
{
    OpenType(kRebarID);
    WorkbenchModel& m = Workbench();
    MethodBClick();
    EXPECT_EQ(m.steps[0].mode, StepStress);
    EXPECT_EQ(m.steps[0].rate, "10");
    EXPECT_EQ(m.steps[1].rate, "0.00025");
    EXPECT_EQ(m.steps[2].rate, "0.002");
    // The chosen method is remembered in the program's setup.ini, whereas the steps go to the
    // type's own ini file.
    EXPECT_EQ(plat::IniFile(Path("SystemSet/setup.ini")).readString("VarnockParams", "Func"), "2");

    // Steps count from 0, so 1 is the second step, stored under the "Btwo" keys. Its default rate
    // of 10 is stored along with the mode.
    StepModeChanged(1, StepDisplacement);
    plat::IniFile ini(CurExpParamIniPath());
    EXPECT_EQ(ini.readString("CtrlParam", "Btwomode"), "2");
    EXPECT_EQ(ini.readString("CtrlParam", "BtwoParam"), "10");

    // Method A also replaces the displacement mode just given to the second step.
    MethodAClick();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m.steps[i].mode, StepStrain);
    ExtensometerClick(true);
    EXPECT_EQ(ini.readString("BaseParam", "IsExten"), "1");
    EXPECT_TRUE(m.useExtensometer);
}

TEST_F(WorkbenchTest, PickListsOfferTheOptionChoices)
{
    OpenType(kConcreteID);
    MakeGroup("G-010", 2);
    ASSERT_TRUE(ShowWorkbench());
    WorkbenchModel& m = Workbench();
    const int row = RowOf(m.seriesGrid, "试件规格(mm)");
    ASSERT_GE(row, 1);
    m.seriesGrid.setCell(2, row, "100*100*100");
    // 1 opens the group for editing; with 0, as tested further down, no list is offered.
    CurSeries.IsSGEdit = 1;
    PickListOffer offer = OfferPickList(m.seriesGrid, 2, row);
    EXPECT_EQ(offer.items, (QStringList{"150*150*150", "100*100*100", "200*200*200"}));
    // The cell's current text is preselected: "100*100*100" is the second item, index 1.
    EXPECT_EQ(offer.selected, 1);
    EXPECT_TRUE(offer.editable);

    // Closing the list writes the choice and saves the group.
    ASSERT_TRUE(PickListClosed(m.seriesGrid, row, " 200*200*200 ", false));
    EXPECT_EQ(Value(CurGroupDbPath(), "select PValue from SeriesParam where Pname = '试件规格(mm)'"), "200*200*200");
    // A typed text is kept.
    m.seriesGrid.setCell(2, row, "120*120");
    // The last argument says the text was typed, so the cell's "120*120" wins over the list text
    // passed in.
    ASSERT_TRUE(PickListClosed(m.seriesGrid, row, "150*150*150", true));
    EXPECT_EQ(m.seriesGrid.cell(2, row), "120*120");

    CurSeries.IsSGEdit = 0; // locked group: nothing offered, no editing
    offer = OfferPickList(m.seriesGrid, 2, row);
    EXPECT_TRUE(offer.items.isEmpty());
    EXPECT_FALSE(offer.editable);

    GridModel g(3, 3);
    g.setCell(1, 1, "是否连续试验");
    g.setCell(2, 1, "单独试验");
    g.setCell(1, 2, "延时时间(s)");
    // The delay list hangs on another row of the same grid: a single test offers none, a
    // continuous one offers YSSJ.
    EXPECT_TRUE(PickListSections("延时时间(s)", 61, g).isEmpty());
    g.setCell(2, 1, "连续试验");
    EXPECT_EQ(PickListSections("延时时间(s)", 61, g), QStringList{"YSSJ"});
    // The type code decides as well: 61 has a list of stress rates, 62 has none for the same row.
    EXPECT_EQ(PickListSections("应力速度(MPa/s)", 61, g), QStringList{"ylsd"});
    EXPECT_TRUE(PickListSections("应力速度(MPa/s)", 62, g).isEmpty());
    EXPECT_EQ(PickListSections("支座跨距(mm)", 90, g), QStringList{"KJ"});
}

TEST_F(WorkbenchTest, PickListKeysByRow)
{
    struct Case { const char* name; char key; bool workbench; bool ok; };
    // The workbench flag can turn the answer round for the same name and key: 'a' in the holding
    // time and 'x' in the performance grade are refused on the workbench and accepted elsewhere.
    const Case cases[] = {
        {"是否连续试验", '1', true, false}, {"试件龄期(天)", '.', true, false}, {"试件龄期(天)", '7', true, true},
        {"持荷时间(s)", 'a', true, false},   {"持荷时间(s)", 'a', false, true}, {"修正系数", '.', false, true},
        {"性能等级", 'x', false, true},      {"性能等级", 'x', true, false},    {"试件规格(mm)", '*', true, true},
        {"试件规格(mm)", 'x', true, false},  {"备注", 'x', true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PickListKeyAccepted(QString::fromUtf8(c.name), QLatin1Char(c.key), c.workbench), c.ok) << c.name << c.key;
}

TEST(WorkbenchModelCharts, ExceededAxisGrowsByAFifth)
{
    WorkbenchModel m;
    m.SetChartMaxima(1, 100, 50);
    m.AddChartPoint(1, 10, 20);
    EXPECT_DOUBLE_EQ(m.Chart(1).xMax, 100);
    // 150 passes the limit of 100, so the axis becomes 150 × 1.2 = 180; y stays at 50 because 40
    // fits.
    m.AddChartPoint(1, 150, 40);
    EXPECT_DOUBLE_EQ(m.Chart(1).xMax, 180);
    EXPECT_DOUBLE_EQ(m.Chart(1).yMax, 50);
    // Each axis grows on its own: 160 fits within 180, while 60 passes 50 and gives 60 × 1.2 = 72.
    m.AddChartPoint(1, 160, 60);
    EXPECT_DOUBLE_EQ(m.Chart(1).xMax, 180);
    EXPECT_DOUBLE_EQ(m.Chart(1).yMax, 72);
    EXPECT_EQ(m.Chart(1).x.size(), 3u);
    // Nothing is compared here; the call only has to return without using a chart that does not
    // exist.
    m.AddChartPoint(5, 1, 1); // no such chart
    m.ClearCharts();
    EXPECT_TRUE(m.Chart(1).x.empty());
}

} // namespace
