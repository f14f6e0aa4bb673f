/*
 * Copies cell texts between a GridModel and a table widget. Model row r stands in table row r - 1,
 * because model row 0 supplies the column headers. Reading back stops at the smaller of the two
 * sizes and skips cells without an item, so the model keeps its old text there.
 */
#include "main/link/ui/calib_grid_view.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableWidget>

#include "main/core/grid_model.h"

void ShowGridModel(QTableWidget* t, const GridModel& g)
{
    // Filling the cells would otherwise emit the table's change signals as if the operator had
    // typed.
    const QSignalBlocker block(t);
    t->setColumnCount(g.colCount());
    t->setRowCount(std::max(0, g.rowCount() - 1));
    QStringList heads;
    for (int c = 0; c < g.colCount(); ++c)
        heads << g.cell(c, 0);
    t->setHorizontalHeaderLabels(heads);
    t->verticalHeader()->setVisible(false);
    for (int r = 1; r < g.rowCount(); ++r) {
        for (int c = 0; c < g.colCount(); ++c) {
            QTableWidgetItem* item = t->item(r - 1, c);
            if (!item) {
                item = new QTableWidgetItem;
                t->setItem(r - 1, c, item);
            }
            if (item->text() != g.cell(c, r))
                item->setText(g.cell(c, r));
        }
    }
}

void ReadGridModel(const QTableWidget* t, GridModel& g)
{
    for (int r = 1; r < g.rowCount() && r - 1 < t->rowCount(); ++r)
        for (int c = 0; c < g.colCount() && c < t->columnCount(); ++c)
            if (const QTableWidgetItem* item = t->item(r - 1, c))
                g.setCell(c, r, item->text());
}
