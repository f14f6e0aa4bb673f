// The one place where numbers become text for storage and text becomes numbers.
// The stored files and databases were written by a runtime whose rules users and
// other programs rely on, so these functions reproduce them:
//  - FloatToStr: shortest general form with up to 15 significant digits, "." as
//    decimal point, exponent form "1.5E20" / "1E-5" only where the fixed form
//    would need more than 15 digits (no "+", no leading exponent zeros);
//  - FormatFixed: fixed number of decimals, rounded half away from zero on the
//    decimal value the double stands for (its shortest round-trip decimal text,
//    so 2.675 gives "2.68" with two decimals); a result of zero has no sign;
//  - strict parsing: the whole trimmed text must be a number, nothing else.
#pragma once

#include <optional>
#include <QString>
#include <QStringList>

namespace plat {

QString FloatToStr(double value);
// A 32-bit float shown as the runtime showed Singles: its value with up to 7
// significant digits (so 0.1f prints "0.1", not "0.100000001490116").
QString SingleToStr(float value);
QString FormatFixed(double value, int decimals);
// A 32-bit float in the fewest significant digits that read back as the same float
// (0.025f gives "0.025", 10 gives "10"): a value shown this way and saved unedited
// keeps its number.
QString SingleRoundTrip(float value);
// `FormatFixed(value, decimals)` when that text reads back as the same 32-bit float,
// else SingleRoundTrip: the usual decimals where they lose nothing.
QString SingleFixedLossless(float value, int decimals);
QString IntToStr(long long value);

std::optional<double> ParseReal(const QString& text);   // "1", "-2.5", "1e3", " 3.0 "
std::optional<long long> ParseInt(const QString& text); // decimal only, optional sign
double StrToFloatDef(const QString& text, double def);
// 32-bit integer; also hexadecimal with "$" or "0x" (up to eight digits, taken as
// the bits of the integer), as the runtime read them. `def` when invalid or out of range.
int StrToIntDef(const QString& text, int def);

// True when the trimmed text is an integer that fits a 32-bit Integer / a real
// number (an integer counts). Decimal digits only, no hexadecimal.
bool IsInt(const QString& text);
bool IsReal(const QString& text);
// A real number text whose value a 32-bit Single holds (at most about 3.4e38 in
// magnitude): what the controller's registers and the stored Singles take. "1e39"
// and 40-digit texts are real numbers but no Singles.
std::optional<float> ParseSingle(const QString& text);
bool IsSingle(const QString& text);
// A double that a Single holds without becoming infinite.
bool FitsSingle(double value);
// The runtime's message for a text that is no number where one is needed.
QString InvalidFloatText(const QString& text);

// Parts of the text between occurrences of `delim`, in order. An empty text
// gives an empty list; "a{|}" gives "a" and "" (the trailing empty part is kept).
QStringList SplitStr(const QString& text, const QString& delim);
QString ListToStr(const QStringList& items, const QString& delim);

} // namespace plat
