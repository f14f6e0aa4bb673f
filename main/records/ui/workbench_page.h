// The workbench page (TS_test): the specimen tree TV_test, the parameter tabs PC_set
// with the three grids and the control steps, and the chart tabs PC_Exp_chart with the
// four curve charts. The widgets show WorkbenchModel and call the workbench logic; the
// page is built into the main window's places for it.
#pragma once

#include <array>
#include <QObject>

#include "main/records/ui/curve_chart.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class QTabWidget;
class QTreeWidget;
class QWidget;
class TFrm_main;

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
    QTabWidget* PC_Exp_chart = nullptr;
    std::array<CurveChart*, 4> charts{};
    QLabel* Pnl_axis = nullptr;
    ChartRefresher* refresher = nullptr;

private:
    void BuildParams(QWidget* place);
    void BuildCharts(QWidget* place);
    void ShowGrid(QTableWidget* t, const class GridModel& g);
    void CellEdited(int grid, int row, int col);
    bool showing_ = false;
    int pickRow_ = -1;
};

// Builds the page into the main window, installs the workbench logic, the grid save of
// the window's callers and the chart axes of the test types. The page lives as long as
// the window.
WorkbenchPage* InstallWorkbenchPage(TFrm_main& main);
