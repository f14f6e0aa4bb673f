// Rounding rules of result parameters.
//
// A rule text is a list of intervals separated by ";" (blanks also separate, a part
// in double quotes is one item, empty items are dropped). One interval is an opening
// bracket ("(" lower bound excluded, "[" included), the lower bound (empty: none),
// "~", the upper bound (empty: none), a closing bracket (")" excluded, "]" included)
// and the rounding step: "[0~200)1" rounds values from 0 up to but not including 200
// to whole units. A parameter without a rule rounds by "(~)0.01".
//
// Rounding works on the decimal value of the text it is given: a tie rounds away
// from zero (7.45 with step 0.1 gives 7.5, -2.7 with step 1 gives -3), never by the
// binary approximation of the number.
#pragma once

#include <stdexcept>
#include <vector>
#include <QString>
#include <QStringList>

#include "main/core/records.h"

// A bound or step that is not a number where the rule editor's checks need one.
class RuleTextError : public std::runtime_error {
public:
    explicit RuleTextError(const QString& text)
        : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

inline const QString kDefaultRoundRule = QStringLiteral("(~)0.01");
// The text an absent bound is given: the shortest form of the 32-bit float limit.
inline const QString kOpenUpperBound = QStringLiteral("3.4E38");
inline const QString kOpenLowerBound = QStringLiteral("-3.4E38");

// The items of a rule text, split as described above; empty items are kept (callers drop them).
QStringList SplitRuleItems(const QString& ruleText);
// The same without the empty items.
QStringList RuleItems(const QString& ruleText);

// One interval. A text that does not start with a bracket, has no "~", no closing
// bracket or no step leaves IsVaild false.
void ParseModifyData(const QString& text, TModifyData& d);
// flag 1 gives "[" (side 1, lower) or "]" (side 2, upper); any other flag "(" or ")".
QChar BracketChar(int flag, int side);
QString ModifyDataToStr(const TModifyData& d);
void ClearModifyData(TModifyData& d);

// Editor checks. Both throw RuleTextError when a bound or the step is not a number.
// True when the candidate overlaps no interval of the list (false for an invalid
// candidate or an empty list).
bool CheckModifyOverlap(const QString& ruleList, const TModifyData& candidate);
// True for a step above 0 with at most two digits besides its zeros (0.5, 2.5, 10).
bool CheckRoundStep(const QString& step);

// The intervals ordered by lower bound, each followed by ";" (a single interval comes back as it is).
QString RuleListToText(const QString& ruleList);
// One line per interval for display: range "=" step.
void SplitRuleList(const QString& ruleList, QStringList& lines);

// The value rounded by the first interval that contains it. A value that is not a
// number comes back trimmed and unchanged; any zero gives "0.00"; a value outside
// every interval comes back unrounded. An empty rule is the default rule.
QString RoundByRule(const QString& value, const QString& rule);
// The value rounded half away from zero to a multiple of the step, printed with the
// step's decimals. A step that is not a number above 0 leaves the value unchanged.
QString RoundToStep(const QString& value, const QString& step);
// Decimals of the step as written: "0.01" 2, "0.50" 2, "5" 0, "1.0" 1.
int StepDecimals(const QString& step);

// Rules of a test type as kept in memory, read from its parameter database
// ("ExpParam.mdb"): one entry per distinct parameter name, shape and rule of the
// user and result parameters, ordered by name and shape. Throws AppError when the
// database cannot be read.
std::vector<ModifyRule> ReadModifyList(const QString& expParamDb);
// The list entry text of a rule: "name=rule", or "name-----shape=rule" for a shape
// other than "无关".
QString ModifyListEntry(const ModifyRule& rule);
// The rule of a parameter for a shape (or for every shape) in that database;
// "(~)0.01" when the parameter has none. A rule written for the shape itself wins
// over one written for every shape. Throws AppError when the database cannot be read.
QString GetRoundRule(const QString& expParamDb, const QString& name, const QString& shape);
