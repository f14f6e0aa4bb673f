/*
 * Keeps a table of strings and searches it by trimmed cell text. Resizing and appending hold each
 * row at exactly cols_ cells, which lets the cell accessors index a row after checking the bounds
 * alone. The look-up functions use only the public interface and begin at row 1 to pass over the
 * header.
 */
#include "main/core/grid_model.h"

GridModel::GridModel(int colCount, int rowCount)
{
    // With the columns set first, setRowCount creates its rows at full width.
    setColCount(colCount);
    setRowCount(rowCount);
}

void GridModel::setColCount(int n)
{
    cols_ = std::max(0, n);
    for (auto& r : rows_) {
        while (r.size() < cols_)
            r.append(QString());
        while (r.size() > cols_)
            r.removeLast();
    }
}

void GridModel::setRowCount(int n)
{
    n = std::max(0, n);
    QStringList empty;
    for (int i = 0; i < cols_; ++i)
        empty.append(QString());
    // The template is copied into added rows only; the rows that stay already have cols_ cells.
    rows_.resize(static_cast<size_t>(n), empty);
}

QString GridModel::cell(int col, int row) const
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= cols_)
        return QString();
    return rows_[static_cast<size_t>(row)].at(col);
}

void GridModel::setCell(int col, int row, const QString& text)
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= cols_)
        return;
    rows_[static_cast<size_t>(row)][col] = text;
}

QStringList GridModel::row(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return rows_[static_cast<size_t>(row)];
}

int GridModel::appendRow(const QStringList& cells)
{
    QStringList r = cells.mid(0, cols_);
    while (r.size() < cols_)
        r.append(QString());
    rows_.push_back(r);
    return rowCount() - 1;
}

void GridModel::clear()
{
    rows_.clear();
}

int FindGridRow(const GridModel* grid, const QString& name)
{
    if (!grid)
        return -1;
    const QString want = name.trimmed();
    for (int r = 1; r < grid->rowCount(); ++r) {
        if (grid->cell(1, r).trimmed() == want)
            return r;
    }
    return -1;
}

void SetGridParam(GridModel* grid, const QString& name, const QString& value)
{
    const int r = FindGridRow(grid, name);
    // FindGridRow starts at row 1, so a result above 0 means found.
    if (r > 0)
        grid->setCell(2, r, value);
}

QString GetGridParam(const GridModel* grid, const QString& name)
{
    const int r = FindGridRow(grid, name);
    return r > 0 ? grid->cell(2, r).trimmed() : QString();
}

int FindSeriesRow(const GridModel* grid, const QString& col1, const QString& col2, const QString& col10)
{
    if (!grid)
        return -1;
    const QString a = col1.trimmed(), b = col2.trimmed(), c = col10.trimmed();
    // In a grid with fewer than eleven columns cell(10, r) reads as "", so only an empty col10 can
    // match.
    for (int r = 1; r < grid->rowCount(); ++r) {
        if (grid->cell(1, r).trimmed() == a && grid->cell(2, r).trimmed() == b
            && grid->cell(10, r).trimmed() == c)
            return r;
    }
    return -1;
}
