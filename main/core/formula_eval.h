// The evaluation of parameter formulas, apart from where the rows are kept: a row
// carries at most one operator and two operands, each a constant or another
// parameter, which may be a formula itself.
//
// One evaluation looks each parameter up once and keeps its value, so a formula that
// uses an operand twice (or reaches it along two ways) costs no more than one that
// uses it once; the walk keeps its own stack, so a chain of any length is evaluated
// without deepening the call stack.
#pragma once

#include <functional>
#include <QString>

struct FormulaRow {
    QString symbol;       // "+", "-", "*", "/" or empty
    QString type1, value1; // operand 1: "常量参数" and the number, or a parameter type and name
    QString type2, value2; // operand 2 likewise
    QString value;        // the typed value
};

// Finds the row of a parameter by type and name (both trimmed); false when there is none.
using FormulaLookup = std::function<bool(const QString& type, const QString& name, FormulaRow& row)>;

// The value of a parameter as text: its formula evaluated (five decimals), the value
// of the parameter it refers to, or its own typed value. Empty when it cannot be
// computed: no such row, an operand that is missing, empty or no number, a division
// by zero, an unknown operator, or a formula that refers back to itself directly or
// through other parameters.
QString EvalFormula(const QString& type, const QString& name, const FormulaLookup& lookup);
