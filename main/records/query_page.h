// The query and report page as data and logic: the list of stored groups of the
// current test type with its filters, folding a group into its specimens, what a
// selection loads (group parameters, a specimen's pre-test and post-test parameters,
// its curves and stored marks), the page's own grid save, the picks on its charts,
// renaming and deleting groups. No window here: the page's widgets show this model
// and call these functions.
//
// Every list row keeps the SeriesID of its group, so everything done on a row acts
// on that group, also when two groups carry the same number.
#pragma once

#include <array>
#include <vector>
#include <QDate>
#include <QPointF>
#include <QString>
#include <QStringList>

#include "main/core/grid_model.h"
#include "main/core/workbench_model.h"
#include "main/results/result_chart.h"

// What a specimen row shows in place of a maximum force when its run never came to its
// end (a lost link, a run the program missed): it has no result.
inline const QString kUnfinishedMark = QStringLiteral("未完成");

struct QueryRow {
    bool group = true;     // group row (marker in column 0) or specimen row
    bool unfolded = false; // group rows: "━" unfolded, "╋" folded
    bool finished = true;  // specimen rows: the run came to its end and stored results
    QString seriesID;      // the group's, on its specimen rows too
    QString text;          // column 1: group number, or specimen number
    // Columns 2 to 5; maxLoad is the index's maximum force in kN as stored, or
    // kUnfinishedMark.
    QString date, shape, count, maxLoad;
    int sampleTotal = 0;
    QString Marker() const;
};

// CB_QryParam item indexes.
enum QueryKind { QueryByNumber = 0, QueryByDate = 1, QueryByShape = 2, QueryByTester = 3 };

struct QueryFilterInput {
    int kind = QueryByNumber;
    QString text;  // number, shape or tester
    QDate start, end;
};

class QueryModel {
public:
    std::vector<QueryRow> rows; // grid row r is rows[r - 1]
    int current = -1;           // index into rows of the selected row, -1 none

    GridModel seriesGrid{3, 2}; // SG_Rep_Series
    GridModel prevGrid{4, 2};   // SG_Rep_Prev
    GridModel lastGrid{4, 2};   // SG_Rep_Last
    bool SeriesParamEdited = false, PrevParamEdited = false, LastParamEdited = false;
    int seriesRow = 1, prevRow = 1, lastRow = 1;
    bool specimenShown = false; // the last selection was a specimen row
    bool shownFinished = true;  // and that specimen's run came to its end

    std::array<LiveChart, 4> charts; // CT_Rp1 .. CT_Rp4
    bool modulusLine = false;        // the shown specimen has a modulus line (k, kX)
    QString countCaption;            // GB_Rep_Info1

    // initialReportUI: headers and empty grids, the charts' axes from ChartAxisList.
    void ResetPage();
    void ResetGrids();
    void ClearCharts(); // every series emptied (axes kept)
    // The full list (Btn_refreashClick's list part) and the filtered list. Both return
    // the number of groups listed. A filter without text, or a start date after the
    // end date, lists nothing.
    int ListAll();
    int ListFiltered(const QueryFilterInput& f);
    int GroupCount() const;

    // Folding (the fixed column of a group row): unfolds a folded group into one row
    // per specimen number at its latest save, folds an unfolded one (its specimen rows
    // go). Nothing for a specimen row.
    void ToggleFold(int index);
    // The group row a row belongs to (itself for a group row), -1 none.
    int GroupRowOf(int index) const;

    // The selection of a row: pending edits saved first (a failed save stops it), then
    // SltSeries and the grids, curves and marks of the group or specimen. False when
    // nothing was loaded.
    bool Select(int index);

    // The page's grid save (SaveSG_Param while the page is shown): false, after the
    // message, when a store failed or a value was refused; the flags stay set.
    bool SaveGrids();
    bool SeriesEnter();
    bool PrevEnter(int row);
    bool LastEnter(int row);

    // Charts: the stress chart's modulus pick and the force-time chart's yield pick.
    // A click gives the chart values under the pointer; true when the click ended the
    // pick (the results are then recomputed and the post-test grid shown again). The
    // texts of the range's ends (the picked stress, the picked extension) are set as
    // each end is picked. On a specimen that did not finish, the picks and the
    // recalculations below are refused with a message and the texts stay as they were:
    // it has no results to work out again.
    bool ModulusPickClick(QPointF value, QString& startText, QString& endText);
    bool YieldPickClick(QPointF value, QString& startText, QString& endText);
    // Btn_SXYS / Btn_ZYS: Rp or Rt again for a typed percentage.
    bool RecalcRp(const QString& percent);
    bool RecalcRt(const QString& percent);
    // The marks list of chart n: the standard parameters whose unit is the chart's Y
    // caption or the unit of its Y axis.
    QStringList MarksList(int n) const;
    // The stress chart's auxiliary lines (modulus, Rp, Rt and the extensions at the
    // maximum force) drawn again from the shown specimen's modulus line and typed
    // percentages; nothing while the specimen has no modulus line. The lines at the
    // maximum force stay hidden until the marks list highlights them.
    void ShowStressLines();

    // Btn_Rep_EditClick for the selected group; true when the group got the new number.
    bool RenameSelected();
    // Btn_Rep_DelClick for the rows first..last (indexes into rows); true when
    // something was deleted. A deleted specimen leaves its group's values
    // (RenewGroupValues).
    bool DeleteRows(int first, int last);

private:
    int FillList(const QString& where, const QVariantList& values);
    bool LoadGroup(const QueryRow& row);
    bool LoadSpecimen(int index);
    // The curves of the run; the marks and lines of its results only when it
    // `finished`.
    void LoadCurves(const QString& sampleID, bool finished);
    // The stored marks ("Fm", "FeH", "FeL" at the curve points their results keep) on
    // every chart of force (its Y is LoadValue) but `except`, at that chart's point.
    void ShowStoredMarks(int except = 0);
    // Tells that the shown specimen did not finish, and true, when it did not.
    bool RefusedUnfinished();
};

// The program-wide page model.
QueryModel& Query();

// Query chart n (1 to 4) as a result-chart sink with the divisors of its axes.
ResultChartRef QueryResultChart(int n);

// Keys the page's grids take (Backspace '\b', Enter '\r'). A size parameter of the
// pre-test grid refuses every key with a message.
bool QueryPrevKeyAccepted(const QString& name, QChar key);
bool QueryLastKeyAccepted(const QString& name, QChar key);
bool QuerySeriesKeyAccepted(QChar key);
// Whether a cell of the page's grids may be edited now.
bool QuerySeriesCellEditable(int col, int row);
bool QueryPrevCellEditable(int col, int row);
bool QueryLastCellEditable(int col, int row);

