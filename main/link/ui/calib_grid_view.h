// The calibration windows show their GridModels in table widgets: row 0 of the model
// is the header, rows 1.. the table's rows; every column is shown.
#pragma once

class GridModel;
class QTableWidget;

void ShowGridModel(QTableWidget* table, const GridModel& grid);
// Takes the table's cell texts back into the model (rows 1.., all columns).
void ReadGridModel(const QTableWidget* table, GridModel& grid);
