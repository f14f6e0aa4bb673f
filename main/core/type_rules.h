// Rounding rules of the current test type: the rule functions of
// main/core/rounding/rounding.h applied to the type's parameter database.
#pragma once

#include <QString>

#include "main/core/rounding/rounding.h"

// Refills the rule list of CurExpType from the current type's parameter database.
void LoadModifyList();
// The rule of a user or result parameter of the current type for a shape (or for
// every shape); "(~)0.01" when it has none.
QString GetRoundRule(const QString& name, const QString& shape);
// The value rounded by the current type's rule for that parameter and shape.
QString RoundParamValue(const QString& name, const QString& shape, const QString& value);
// A force text in N as the same force in kN, by moving the decimal point: the digits
// stay those the N rule rounded to ("2547" is "2.547"). A text that is no plain
// decimal is divided; one that is no number comes back as it is.
QString NewtonsAsKilonewtons(const QString& text);
