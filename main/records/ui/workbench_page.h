// The workbench page (TS_test): the specimen tree TV_test, the parameter tabs PC_set
// with the three grids and the control steps, and the chart tabs PC_Exp_chart with the
// four curve charts. The widgets show WorkbenchModel and call the workbench logic; the
// page is built into the main window's places for it.
#pragma once

#include <functional>
#include <array>
#include <QColor>
#include <QObject>

#include "main/core/hook.h"
#include "main/records/ui/curve_chart.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMouseEvent;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTabWidget;
class QTreeWidget;
class QWidget;
class PageHost;
class GridModel;

// The colour of the panel of the control step a run is in.
QColor StepHighlightColour();

class NewGroupHost;

class WorkbenchPage : public QObject {
    Q_OBJECT
public:
    // Builds the page into `paramPlace` (tree, tabs) and `chartPlace` (charts).
    WorkbenchPage(QWidget* paramPlace, QWidget* chartPlace);

    // TS_testShow: the logic builds the model, then the widgets show it.
    void TS_testShow();
    // Shows the model in every widget (grids, tree, steps).
    void ShowModel();
    // The current type's chart settings on the model and the charts.
    void ApplyCurveAxes();
    // Tabs, strips and tool-bar buttons by test code, user level and platform; the
    // tool-bar part only once the page is installed in the main window.
    void SetTestPageControls();
    // PC_Exp_chartChange: the yield button and the upload button on the force-time
    // chart when it is the shown tab and the platform offers them; hidden otherwise.
    void PC_Exp_chartChange();
    // Btn_QF: its flat look is its down state (the yield-interval pick is on).
    void Btn_QFClick();
    // The run buttons of the tool bar (Btn_start1, Btn_stop, the cylinder buttons ...)
    // added to the main window's tool bar; the test run binds them by name.
    void BuildToolBar(PageHost& main);
    // "新建试验编号": the new-group dialog on this workbench (refused while a test runs).
    void Btn_Exp_addClick();
    void Btn_Exp_add1Click();
    // A platform's new-group dialog opened by another control (the TORVI tool bar):
    // `open` gets the workbench as the group procedure's host.
    void OpenGroupDialog(const std::function<void(NewGroupHost&)>& open);
    // After a platform's new group: the group tab shown, "试验后参数" disabled until a
    // specimen has results.
    void ShowSeriesSheet();
    // The control step a run is in, shown by its panel CP_one .. CP_three in the
    // highlight colour and the others plain; 0 shows none.
    void HighlightStep(int step);

    QPushButton* Btn_Exp_add1 = nullptr;
    QTreeWidget* TV_test = nullptr;
    QTabWidget* PC_set = nullptr;
    QTableWidget* SG_Exp_series1 = nullptr;
    QTableWidget* SG_Exp_Prev = nullptr;
    QTableWidget* SG_Exp_Last = nullptr;
    QComboBox* CB_Param_list = nullptr;
    std::array<QComboBox*, 3> CB_steps{};
    std::array<QLineEdit*, 3> Et_steps{};
    std::array<QLabel*, 3> Lb_steps{};
    QRadioButton* RB_Exp_A = nullptr;
    QRadioButton* RB_Exp_B = nullptr;
    QCheckBox* CB_Exp_Extn = nullptr;
    QCheckBox* CB_Exp_QFBMX = nullptr;
    QPushButton* Btn_Exp_revise = nullptr;
    QPushButton* Btn_Exp_SetParam = nullptr;
    QPushButton* Btn_Exp_TickOut1 = nullptr;
    QCheckBox* CB_QMZ = nullptr;
    QLineEdit* Et_QMZ = nullptr;
    std::array<QFrame*, 3> CP_steps{};
    QTabWidget* PC_Exp_chart = nullptr;
    std::array<CurveChart*, 4> charts{};
    QLabel* Pnl_axis = nullptr;
    ChartRefresher* refresher = nullptr;
    QPushButton* Btn_QF = nullptr;
    QPushButton* Btn_save_upload = nullptr;
    // The criteria edits of the stage machine, in the order of kCriteriaFields.
    std::array<QLineEdit*, 11> Et_criteria{};
    QRadioButton* RB_ratio = nullptr;
    QRadioButton* RB_kn = nullptr;
    QWidget* GB_Ctrl1 = nullptr;
    QWidget* TS_Ctrl = nullptr;
    QWidget* Pnl_Exp_select = nullptr;
    QWidget* Pnl_Exp_func = nullptr;
    QWidget* TB_split = nullptr;
    QPushButton* Btn_EXP_WY = nullptr;
    QPushButton* Btn_start1 = nullptr;
    QPushButton* Btn_stop = nullptr;

    // Key up in a value cell of SG_Exp_series1, with the typed text already in the group
    // grid: the rows that follow the edited one by the rules of the test code.
    Hook<void(GridModel& grid, const QString& name)> SeriesKeyUp{"WorkbenchPage.SeriesKeyUp"};
    // Btn_save_upload: the current specimen saved to the platform by hand.
    Hook<void()> SaveUpload{"WorkbenchPage.SaveUpload"};
    // Whether the platform offers Btn_save_upload on the force-time chart for the group
    // shown (beside Btn_QF, or in its place where the yield button is not offered).
    Hook<bool()> SaveUploadOffered{"WorkbenchPage.SaveUploadOffered"};
    // At every build of the page: the test type now shown handed to the platform's
    // own programs where the platform wants to know it.
    Hook<void()> HandOverTestItem{"WorkbenchPage.HandOverTestItem"};

private:
    void SeriesGridKeyUp(int row, const QString& text);
    void BuildParams(QWidget* place);
    void BuildSelectStrip(class QHBoxLayout* strip);
    void BuildTare(QWidget* place, class QHBoxLayout* lay);
    void SaveOnLeavingGrids();
    // Closes the pick list: a chosen item, or the typed text (`typed`) kept as it is.
    void ClosePickList(const QString& text, bool typed);
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void BuildCharts(QWidget* place);
    void BuildCriteria(class QGridLayout* form, int row, QWidget* ctrl);
    void ShowGrid(QTableWidget* t, const class GridModel& g);
    // The height PC_set needs to show every row of its longest grid.
    int GridsWantedHeight() const;
    // The specimen tree capped so that the grids have that height in the column.
    void FitColumn();
    void CellEdited(int grid, int row, int col);
    void ShowTab(QTabWidget* tabs, QWidget* page, bool shown);
    void ChartPressed(int chart, QMouseEvent* e);
    void ChartMoved(int chart, QMouseEvent* e);
    bool PickingOn(int chart) const;
    PageHost* main_ = nullptr;
    QWidget* column_ = nullptr; // the place of the tree and the grids
    bool fitting_ = false;
    bool showing_ = false;
    int pickRow_ = -1;
    bool pickTyped_ = false; // a key was taken by the list's text part since it opened
};

// Builds the page into the main window, installs the workbench logic, the grid save of
// the window's callers and the chart axes of the test types. The page lives as long as
// the window.
WorkbenchPage* InstallWorkbenchPage(PageHost& main);
