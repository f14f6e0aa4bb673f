// Copies between a GridModel and a QTableWidget (row 0 of the model is the header).
#pragma once

class GridModel;
class QTableWidget;

void GridToTable(const GridModel& grid, QTableWidget& table);
void TableToGrid(const QTableWidget& table, GridModel& grid);
