/*
 * Copies cell texts between the model and the table widget. The model's row 0 becomes the table's
 * header, so model row r is table row r - 1 in both directions.
 */
#include "main/testtypes/ui/grid_binding.h"

#include <QTableWidget>

#include "main/core/grid_model.h"

void GridToTable(const GridModel& grid, QTableWidget& table)
{
    table.setColumnCount(grid.colCount());
    table.setRowCount(grid.rowCount() > 0 ? grid.rowCount() - 1 : 0);
    QStringList headers;
    for (int c = 0; c < grid.colCount(); ++c)
        headers << grid.cell(c, 0);
    table.setHorizontalHeaderLabels(headers);
    for (int r = 1; r < grid.rowCount(); ++r)
        for (int c = 0; c < grid.colCount(); ++c) {
            auto* item = new QTableWidgetItem(grid.cell(c, r));
            // Column 0 is shown but cannot be edited by the operator.
            if (c == 0)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            table.setItem(r - 1, c, item);
        }
}

void TableToGrid(const QTableWidget& table, GridModel& grid)
{
    // The extra row is the header, whose texts are not copied back. A table cell without an item
    // becomes an empty text.
    grid.setRowCount(table.rowCount() + 1);
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < grid.colCount() && c < table.columnCount(); ++c) {
            const QTableWidgetItem* item = table.item(r, c);
            grid.setCell(c, r + 1, item ? item->text() : QString());
        }
}
