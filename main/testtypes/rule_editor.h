// The rounding rule editor's logic: the step check, the text of a rule after an
// interval was added or edited, and the save of one parameter's rule.
#pragma once

#include <QString>
#include <QStringList>

#include "main/core/records.h"

// The step check of the editor: false for a whole step of 11 or more that is no
// multiple of 10, and for a decimal step with another digit than 0 before its last
// two characters (1, 5, 10, 20, 100, 0.5, 0.01, 0.05, 0.25 pass; 15, 1.5, 0.125 fail).
bool CheckModifyParamValue(const QString& step);

// One row of the editor's list: range text and step.
struct RuleRow {
    QString range, step;
};
QString RowsToRuleText(const std::vector<RuleRow>& rows);
std::vector<RuleRow> RuleTextToRows(const QString& rule);

// The rule after the interval `d` is added (editIndex -1) or replaces row editIndex:
// the intervals ordered by lower bound, each followed by ";". Returns false with the
// operator's message in `error` for an overlap or a bound that is no number.
bool ComposeRule(const std::vector<RuleRow>& rows, int editIndex, const TModifyData& d, QString& rule, QString& error);

// The list entry text "name" or "name-----shape" split into name and shape ("无关" without one).
void SplitRuleEntry(const QString& entry, QString& name, QString& shape);
// Writes the rule of one parameter for one shape into the type's parameter database
// (only that shape's rows; the rows for every shape only when "无关" is edited) and
// reloads the type's rule list. AppError on a database failure.
void SaveRuleText(const QString& name, const QString& shape, const QString& rule);
