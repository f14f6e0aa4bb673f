// Pick lists of the workbench's group grid: many group parameters take their value
// from an option list of the test type's ExpParam.ini (one section per kind of
// parameter, numbered keys whose values are the choices). A press on such a value cell
// offers the list; closing it writes the choice, lets the group rules derive what
// depends on it and saves the group parameters.
#pragma once

#include <functional>
#include <QChar>
#include <QString>
#include <QStringList>
#include "main/core/hook.h"

class GridModel;

// The option sections that serve a row name under a test code (above 60), in the
// order they are tried; "延时时间(s)" only while the grid's "是否连续试验" is "连续试验".
QStringList PickListSections(const QString& rowName, int testCode, const GridModel& grid);
// The trimmed choices of a section of the current type's ExpParam.ini, in file order.
QStringList PickListItems(const QString& section);

// What a press on a cell of the group grid offers.
struct PickListOffer {
    QStringList items;   // empty: no list
    int selected = -1;   // the item equal to the cell's text
    bool editable = false; // the cell takes typed keys
};
// The press on cell (col, row) of the group grid under the current group and test code.
// Codes 53 and 54 offer their own sections by row (kind, rate, and for 53 thread,
// grade and stress area), 60 and below (other than those) offer nothing; 156 to 158
// and 200 to 202 use the section named like the row.
PickListOffer OfferPickList(const GridModel& grid, int col, int row);

// Keys the list's text part takes for a row name; `workbenchGrid` adds the rows the
// group grid of the workbench filters besides those of the template dialog.
bool PickListKeyAccepted(const QString& rowName, QChar key, bool workbenchGrid);

// The group rules that derive values from a changed group parameter (installed by the
// result calculation; empty: nothing is derived).
extern Hook<void(GridModel& grid, const QString& name, const QString& value, int mode)> SeriesParamChangedHook;

// Closing the list over the workbench's group grid: unless `typed`, the cell takes the
// chosen item (trimmed); the group rules run and the group parameters are saved. False,
// after telling the operator, when the save failed.
bool PickListClosed(GridModel& grid, int row, const QString& chosen, bool typed);
