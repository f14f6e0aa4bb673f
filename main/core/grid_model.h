// A plain string grid as the dialogs show it: cells addressed (column, row), row 0
// the header, column 0 usually a fixed index column. Name/value grids keep the
// parameter name in column 1 and its value in column 2. Windows bind to this model;
// the logic reads and writes it without a display.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class GridModel {
public:
    GridModel() = default;
    GridModel(int colCount, int rowCount);

    int colCount() const { return cols_; }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    // Resizing keeps the cells that still fit; new cells are empty.
    void setColCount(int n);
    void setRowCount(int n);

    // Cells outside the grid read as "" and are not written.
    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);

    QStringList row(int row) const;
    // Appends a row (padded or cut to the column count) and returns its index.
    int appendRow(const QStringList& cells);
    void clear(); // no rows left; the column count stays

    // The run (SampleID) whose parameters the grid shows, "" while it shows none (the
    // type's rows without values, or nothing): a value typed into it belongs to that
    // run and to no other. Set by whoever fills the grid from a run.
    const QString& shownRun() const { return shownRun_; }
    void setShownRun(const QString& run) { shownRun_ = run.trimmed(); }

private:
    int cols_ = 0;
    std::vector<QStringList> rows_;
    QString shownRun_;
};

// Name/value look-ups shared by the dialogs. A row matches when its trimmed column 1
// equals the trimmed name; only data rows (from row 1) are looked at, and the first
// match wins. A missing grid (nullptr) matches nothing.
void SetGridParam(GridModel* grid, const QString& name, const QString& value);
QString GetGridParam(const GridModel* grid, const QString& name); // trimmed column 2, "" if none
int FindGridRow(const GridModel* grid, const QString& name);     // row index, -1 if none
// First data row whose trimmed columns 1, 2 and 10 equal the three trimmed texts; -1 if none.
int FindSeriesRow(const GridModel* grid, const QString& col1, const QString& col2, const QString& col10);
