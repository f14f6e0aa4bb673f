// The workbench as data: the control steps and the criteria of the stage machine,
// the group, pre-test and post-test grids, the specimen tree with its selection, the
// grid dirty flags and the four live curves. The workbench windows show and edit this
// model; the test run and the results read and write it and never touch a widget.
// One program-wide instance (Workbench()); everything runs on the user-interface
// thread.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>
#include <QObject>
#include <QString>
#include <QStringList>

#include "main/core/grid_model.h"
#include "main/core/hook.h"

// Item indexes of the step mode lists; the ExpParam.ini keys onemode/twomode/threemode
// use the same numbers.
enum StepMode { StepStress = 0, StepForce = 1, StepDisplacement = 2, StepExtensometer = 3, StepStrain = 4 };

// The five mode texts in item order ("应力(MPa/s)" ...).
const QStringList& StepModeTexts();
// The unit shown beside a step's rate: the part of the mode text between "(" and its
// last character ("kN/s" for "力值(kN/s)"); "" for an index outside the list.
QString StepUnitLabel(int mode);

struct CtrlStep {
    int mode = StepForce;   // CB_one / CB_two / CB_three item index
    QString rate;           // Et_one / Et_two / Et_three
    QString unit;           // Lb_one / Lb_two / Lb_three
    QString ModeText() const;
    float RateValue() const; // the rate as a number, 0 when it is none
};

// Criteria of the yield and strengthening stages (the edits of the control-step page).
struct CtrlCriteria {
    QString StartVaild = QStringLiteral("20"); // Et_VaildL
    QString BaseCount = QStringLiteral("2");   // Et_BaseC
    QString downValue = QStringLiteral("1");   // Et_downR
    QString Upper = QStringLiteral("1");       // Et_Upper
    QString Lower = QStringLiteral("0.1");     // Et_Lower
    QString Ratio = QStringLiteral("5");       // Et_QHRatio
    QString BaseValue = QStringLiteral("5");   // Et_kn
    int SelType = 1;                           // 1 RB_ratio, 2 RB_kn
    QString StartE = QStringLiteral("20");     // Et_StartE
    QString VaildE = QStringLiteral("10");     // Et_VaildE
    QString BaseE = QStringLiteral("2");       // Et_BaseE
    QString DownE = QStringLiteral("15");      // Et_DownE
};

// One node of the specimen tree: specimen `number` (1-based); `tested` is image 1.
struct SpecimenNode {
    int number = 0;
    bool tested = false;
};

// A further line of a query chart.
struct ChartLine {
    std::vector<double> x, y;
    bool active = false;
};

// One workbench chart's plotted data. Series 0 the curve, 1 the marks, 2 an
// auxiliary line. The full curve is kept; thinning is a matter of the display.
// The query charts carry more lines: 3 to 6 auxiliary lines (on the stress chart the
// specified plastic and total extension and the plastic and total extension at
// maximum force; 2 is the elastic modulus) and 7 the highlight line.
struct LiveChart {
    std::vector<double> x, y;             // series 0
    std::vector<double> markX, markY;     // series 1
    QStringList markLabels;
    std::vector<double> auxX, auxY;       // series 2
    double xMax = 200, yMax = 1000;       // axis maxima (design values until set)
    bool auxActive = false, marksActive = false;
    std::array<ChartLine, 5> lines;       // series 3 to 7 (query charts)
    quint64 revision = 0;                 // rises with every change, for the redraw timer
};

class WorkbenchModel : public QObject {
    Q_OBJECT
public:
    WorkbenchModel();

    // ---- control steps (index 0 to 2 = step 1 to 3) ----
    std::array<CtrlStep, 3> steps;
    bool methodA = false, methodB = false; // RB_Exp_A / RB_Exp_B
    bool extensometerShown = true;         // CB_Exp_Extn visible
    bool useExtensometer = false;          // CB_Exp_Extn checked (global IsExten)
    bool continuousYield = false;          // CB_Exp_QFBMX
    CtrlCriteria criteria;

    // Tare before the test (CB_QMZ, Et_QMZ) and the cyclic-test settings of the page.
    bool tareChecked = false;
    QString tareTime;
    QString cyclicHighPercent = QStringLiteral("0.92"); // Et_GDBFB
    QString cyclicLowPercent = QStringLiteral("2");     // Et_DDBFB
    QString cyclicSlowFactor = QStringLiteral("10");    // Et_JSYZ
    QString cyclicTickTime = QStringLiteral("4000");    // Et_TickTime

    // Reads [CtrlParam] and [CtrlParamSet] of the ExpParam.ini at `iniPath` into the
    // steps and criteria with their defaults (steps 1..3: force "1", displacement
    // "10", displacement "25"), and [BaseParam] IsExten/QFBMX; `testCode` decides
    // whether the extensometer switch and the method choice apply (below 61, 150, 151).
    // Step 1 stays as a new-group dialog preset it while StepOnePresetFlag is set (the
    // flag is cleared).
    void ReadCtrlSteps(const QString& iniPath, int testCode);
    // Writes the steps, method and criteria to [CtrlParam] and [CtrlParamSet] (the INI
    // part of LoadCtrlParams; the controller part belongs to the run). False when the
    // file could not be written.
    bool WriteCtrlSteps(const QString& iniPath) const;
    // The default rate and unit for the mode of `step` (0..2): stress 10 MPa/s, force
    // by the bar diameter of the pre-test grid from BarSizeTable ("H_" for test codes
    // 2, 9, 12, "N_" otherwise; unchanged without an entry), displacement 10 mm/min,
    // extensometer 0.1 mm/min, strain 0.00025 /s for steps 1 and 2, 0.002 for step 3.
    void SetCtrlStepDefaults(int step, int testCode);
    // The force rate of step 1 from a bar diameter, as the pre-test save does; false
    // when the diameter has no entry (the rate stays).
    bool ForceRateFromDiameter(int step, const QString& diameter, int testCode);

    // ---- grids ----
    GridModel seriesGrid{3, 2}; // SG_Exp_series1: "序号", "组参数名", "组参数值"
    GridModel prevGrid{4, 2};   // SG_Exp_Prev: "序号", "试验前参数", "参数值", "单位"
    GridModel lastGrid{4, 2};   // SG_Exp_Last: "序号", "试验后参数", "参数值", "单位"
    bool SeriesParamEdited = false, PrevParamEdited = false, LastParamEdited = false;
    // The current data row of each grid (the cell whose value a save stores).
    int seriesRow = 1, prevRow = 1, lastRow = 1;
    // Header texts and one empty numbered data row in each grid.
    void ResetGrids();
    void ClearLastGrid(); // row 1 emptied, two rows
    void ClearEditFlags() { SeriesParamEdited = PrevParamEdited = LastParamEdited = false; }
    bool AnyEdited() const { return SeriesParamEdited || PrevParamEdited || LastParamEdited; }

    // The grid save of every caller that must not lose typed values: true at once
    // without a pending edit; otherwise the installed saver's answer (false when no
    // saver is installed or the save failed: the caller stops).
    bool SaveSG_Param(int cCol = -1, int cRow = -1);
    Hook<bool(int cCol, int cRow)> gridSaver{"WorkbenchModel.gridSaver"};

    // ---- specimen tree ----
    QString rootText;                    // "试验编号：" + group name; "" = empty tree
    std::vector<SpecimenNode> specimens; // in number order
    int selectedNode = -1;               // -1 none, 0 root, n specimen n
    // Clears the tree (no root, no selection).
    void ClearTree();
    // Root and children 1..count; `tested` numbers get image 1.
    void BuildTree(const QString& seriesName, int count, const QList<int>& tested);
    // Selects a node and emits nodeSelected (the workbench loads the specimen's grids).
    void SelectNode(int node);
    // The specimen the next start runs: the selected child's number, 1 for the root.
    int SelectedSpecimen() const;
    void MarkTested(int number, bool tested = true);

    // ---- charts (n = 1 to 4) ----
    std::array<LiveChart, 4> charts;
    LiveChart& Chart(int n) { return charts[static_cast<size_t>(n - 1)]; }
    // Appends a curve point; an axis whose maximum is exceeded gets 1.2 times the value.
    void AddChartPoint(int n, double x, double y);
    void AddChartMark(int n, double x, double y, const QString& label);
    void SetChartAux(int n, std::vector<double> x, std::vector<double> y);
    // Empties the marks series only: the curve and the auxiliary line stay.
    void ClearChartMarks(int n);
    void SetChartMaxima(int n, double xMax, double yMax);
    // Every series emptied, marks and auxiliary line inactive (the page's chart reset).
    void ClearCharts();
    void ClearChart(int n);

    // Emits changed() for windows that show the model after the logic wrote into it.
    void NotifyChanged() { emit changed(); }
    // The control step a run is in (1 to 3; 0 none), for the windows that show it.
    void HighlightStep(int step) { emit stepHighlighted(step); }

    // ---- result tabs ----
    // The parameter tab that shows a finished specimen's results: the group grid
    // (compressive and flexural) or the post-test grid (tensile, metal compression).
    enum class ResultTab { Series, Last };
    // Enables and brings forward `tab` at the end of a specimen; the last one shown
    // is kept for whoever asks later.
    void ShowResultTab(ResultTab tab)
    {
        shownResultTab = tab;
        emit resultTabShown(tab);
    }
    std::optional<ResultTab> shownResultTab;

signals:
    void changed();             // steps, grids or tree were rewritten
    void nodeSelected(int node);
    void chartsReset();         // after ClearCharts / SetChartMaxima
    void stepHighlighted(int step);
    void resultTabShown(WorkbenchModel::ResultTab tab);

private:
    void Touch(LiveChart& c) { ++c.revision; }
};

// The program-wide workbench.
WorkbenchModel& Workbench();
