// What the platform dialog sources share: the common variant of the list dialogs,
// integer cells, bound queries on a platform database.
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include "main/core/prompt.h"
#include "main/platforms/platform_groups.h"

namespace pgroups {

// The platform list dialogs that reopen without asking and show the group sheet.
NewGroupVariant ListVariant();
// A cell holding a decimal integer.
bool IsIntText(const QString& text);
// A cell holding a number above 0.
bool PositiveNumber(const QString& text);
// Runs a statement with bound values on an open platform connection; false with the
// reason when it failed.
bool Exec(QSqlQuery& q, const QString& sql, const QVariantList& values, QString* error = nullptr);
// Sets a group parameter of the new group (its database), bound.
void SetGroupParam(const QString& name, const QString& value);
// The current type's row in the list: its number, or "" when the row has none.
QString RowNumber(const PlatformGroupList& l, int row, int col);

// The number of data row `row` (column 1) into the form and, for test codes below 60,
// the diameter of column `diaCol` as dimension 1 (12 when it is no whole number above 0).
void TakeNumberAndDiameter(PlatformGroupList& l, int row, int diaCol);
// The first row made current and clicked, when the list has one.
void ClickFirstRow(PlatformGroupSource& source, PlatformGroupList& l);

// The lists whose row gives the group number in column 1 and nothing else.
class NumberColumnSource : public PlatformGroupSource {
public:
    void Click(PlatformGroupList& l, int row) override
    {
        if (!l.Cell(row, 1).isEmpty())
            l.form.series = l.Cell(row, 1);
    }
};

} // namespace pgroups
