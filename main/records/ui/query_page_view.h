// The query and report page (TS_query) of the main window: the filter bar and the
// group list on the left, the tool bar under them, the group parameters, the
// specimen's parameters and the four query charts with their marks list and pick
// panels on the right. The widgets show QueryModel and call the page logic and the
// report hand-over.
#pragma once

#include <array>
#include <QAbstractTableModel>
#include <QObject>
#include <QString>

#include "main/core/hook.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class QTableWidget;
class QTabWidget;
class QWidget;
class CurveChart;
class PageHost;
class GridModel;

// The group list over the page model: no widget per cell, so ten thousand groups
// list as fast as they are read.
class QueryListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& i, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    void Reset(); // after the page model's rows changed
};

// What the page's Excel export and recycle-bin buttons call; bound by the program.
struct QueryPageHooks {
    Hook<bool(QWidget* parent, const QString& seriesId)> ExportExcel{"QueryPageHooks.ExportExcel"};
    Hook<void(QWidget* parent)> ShowRecycleBin{"QueryPageHooks.ShowRecycleBin"};
    // The report relation of the test types (a dialog of the test-type catalogue).
    Hook<void(QWidget* parent)> ReleRep{"QueryPageHooks.ReleRep"};
    // "补传": the chosen group exported to the platform again (`selected`: a list row is
    // selected).
    Hook<void(const QString& seriesID, const QString& seriesName, bool selected)> ReuploadGroup{
        "QueryPageHooks.ReuploadGroup"};
    // The access gates on the tool bar: -1 not for this platform or user, 0 hide the
    // re-upload button, 1 show it.
    Hook<int()> GateDoubleClick{"QueryPageHooks.GateDoubleClick"};
    Hook<int()> GateCtrlRightClick{"QueryPageHooks.GateCtrlRightClick"};
};

class QueryPage : public QObject {
    Q_OBJECT
public:
    QueryPage(PageHost& main, QueryPageHooks& hooks);

    // TS_queryShow: buttons by role, then the full list.
    void TS_queryShow();
    // Btn_refreashClick: the type opened again, the page reset, every group listed.
    void Btn_refreashClick();
    // Btn_QueryClick: the list by the filter kind and text.
    void Btn_QueryClick();
    void SetQueryParam();
    // The selected rows as shown (grid rows from 1).
    void SelectRow(int index);
    void FoldRow(int index);
    // The page's tool buttons.
    void Btn_Rep_PreViewClick();
    void Btn_Rep_setClick();
    void Btn_Rep_DelClick();
    void Btn_Rep_EditClick();
    void Btn_Rep_ExcelClick();
    void Btn_RecyleClick();
    void Btn_Rep_ReturnClick();
    // The workbench's "打印" of the whole current group.
    void Btn_Exp_printClick();
    // The page's grid save; true when the page is not in front.
    bool SaveIfShown();
    bool PageShown() const;
    // Shows the model in the widgets.
    void ShowModel();

    QGroupBox* GB_Rep_Info1 = nullptr;
    QComboBox* CB_QryParam = nullptr;
    QPushButton* Btn_Query = nullptr;
    QPushButton* Btn_refreash = nullptr;
    QWidget* Pnl_QrySeries = nullptr;
    QLineEdit* Et_QrySeries = nullptr;
    QWidget* Pnl_QryDate = nullptr;
    QDateEdit* DT_Start = nullptr;
    QDateEdit* DT_end = nullptr;
    QWidget* Pnl_QryShape = nullptr;
    QComboBox* CB_shape = nullptr;
    QWidget* Pnl_QryUser = nullptr;
    QLineEdit* Et_QryUser = nullptr;
    QTableView* SG_Rep_Info = nullptr;
    QueryListModel* listModel = nullptr;
    QPushButton* Btn_Rep_Edit = nullptr;
    QPushButton* Btn_Rep_Del = nullptr;
    QPushButton* Btn_Recyle = nullptr;
    QPushButton* Btn_Rep_set = nullptr;
    QPushButton* Btn_Rep_Rele = nullptr;
    QPushButton* Btn_Rep_PreView = nullptr;
    QPushButton* Btn_Rep_Excel = nullptr;
    QPushButton* Btn_Rep_Return = nullptr;
    QPushButton* Btn_Rep_upload = nullptr; // hidden until the access gate shows it
    QWidget* ToolBar2 = nullptr;
    QTabWidget* PG_Rep = nullptr;
    QWidget* TS_Rep_Series = nullptr;
    QWidget* TS_Rep_Data = nullptr;
    QWidget* TS_Rep_Chart = nullptr;
    QTableWidget* SG_Rep_Series = nullptr;
    QTableWidget* SG_Rep_Prev = nullptr;
    QTableWidget* SG_Rep_Last = nullptr;
    QTabWidget* PC_Rep = nullptr;
    std::array<CurveChart*, 4> charts{};
    QWidget* Panel2 = nullptr;
    QListWidget* LV_Rep_Param = nullptr;
    QWidget* Pnl_QF = nullptr;
    QLineEdit* ET_QF1 = nullptr;
    QLineEdit* Et_QF2 = nullptr;
    QPushButton* Btn_Mod_QF = nullptr;
    QWidget* Pnl_TXML = nullptr;
    QLineEdit* Et_TXML1 = nullptr;
    QLineEdit* Et_TXML2 = nullptr;
    QPushButton* Btn_Rep_TXML = nullptr;
    QLineEdit* Et_SXYS = nullptr;
    QPushButton* Btn_SXYS = nullptr;
    QLineEdit* Et_ZYS = nullptr;
    QPushButton* Btn_ZYS = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildFilterBar(QWidget* box);
    void BuildToolBar(QWidget* page);
    void BuildData(QWidget* box);
    void BuildCharts(QWidget* tab);
    void ShowGrid(QTableWidget* t, const GridModel& g);
    void CellEdited(int grid, int row, int col);
    void ShowCharts(bool restart);
    void ChartPressed(int chart, const QPointF& position);
    // A pick abandoned: every pick mode off and the cursor line gone.
    void EndPick();
    void RemoveCursorLines();
    // Series 7 of the shown chart emptied and inactive.
    void HideHighlight();
    void RefreshLV(int n);
    void AfterList(int groups);
    int SelectedFirst() const;
    int SelectedLast() const;

    PageHost& main_;
    QueryPageHooks& hooks_;
    bool showing_ = false;
    bool selecting_ = false;
    std::array<bool, 4> stale_{true, true, true, true}; // a chart to draw anew when shown
};

// Builds the page into the main window's TS_query, binds QueryShow, the grid save of
// the page and the workbench's print button. The page lives as long as the window.
QueryPage* InstallQueryPage(PageHost& main, QueryPageHooks& hooks);
