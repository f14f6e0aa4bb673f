// Text forms shared by the dialogs: group templates, shape settings, test-type
// entries, character removal and the key filter of number edits.
#pragma once

#include <QChar>
#include <QString>

#include "main/core/records.h"

inline constexpr const char* ModuleDelim = "[(\\/)]"; // between the parts of a template text
inline constexpr const char* ListDelim = "{|}";       // between list items

// Template text "mParam[(\/)]mValue[(\/)]sCount[(\/)]shape[(\/)]v1[(\/)]v2[(\/)]v3[(\/)]reserve"
// into `m`. An empty text leaves `m` as it is. Parts are trimmed; a missing, empty or
// invalid sCount gives 1, a missing, empty or invalid dimension 0; reserve is only
// taken (and otherwise left as it is) with more than seven parts.
void ParseModuleParam(const QString& text, FModule& m);

// "flag{|}v1{|}v2{|}v3", the dimensions in the shortest text of their exact stored value.
QString ChartParamToStr(const ShapeSetting& s);
// The flag becomes -1 first; an empty text leaves the dimensions as they are. Missing,
// empty or invalid parts give 0.
void StrToChartParam(const QString& text, ShapeSetting& s);

// The value part of an ActiveExpTypes entry into ExpName, ExpType, Desc, IsActive,
// Standard, DirName and DefModule (empty unless there are seven parts). The other
// fields, and IsActive when its part is missing or no integer, stay as they are.
void StrToExpTypeInfo(const QString& text, FExpTypeInfo& info);

// Trimmed text without any `ch`, trimmed again.
QString StripChar(const QString& text, QChar ch);
// Removes every `ch` from `text` in place, unless the trimmed text is empty.
void DeleteChar(QString& text, QChar ch);

// Key filter of number edits: backspace, Enter and digits pass, a decimal point only
// while `editText` holds none; any other key becomes 0 (swallowed).
void NumericKeyFilter(const QString& editText, QChar& key);
