// Number text. Every formatting function starts from the shortest decimal text
// that reads back as the same binary value (std::to_chars) and rounds that
// decimal half away from zero. So a value prints as the decimal the operator typed
// or the program computed: 2.675 with two decimals gives "2.68", although the
// nearest double lies a hair below 2.675, and 0.1 + 0.2 prints "0.3". Rounding
// decimal digits, not binary ones, also makes the results the same on every
// machine and independent of the C locale.
#include "platform/numtext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace plat {

namespace {

// value = (neg ? -1 : 1) * 0.d1d2d3... * 10^exp; digits hold no leading or
// trailing zeros; an empty digit string is zero.
struct Decimal {
    bool neg = false;
    std::string digits;
    int exp = 0;
};

void StripTrailingZeros(Decimal& d)
{
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d.exp = 0;
}

template <typename F>
Decimal ShortestDecimal(F value)
{
    Decimal d;
    d.neg = std::signbit(value);
    if (value == 0)
        return d;
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string s(buf, res.ptr);
    const auto e = s.find('e');
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.')
            d.digits += s[i];
    d.exp = std::stoi(s.substr(e + 1)) + 1;
    StripTrailingZeros(d);
    return d;
}

// Keeps the first `keep` digits and rounds half away from zero on the next one.
void RoundAt(Decimal& d, int keep)
{
    const int n = static_cast<int>(d.digits.size());
    if (keep >= n)
        return;
    if (keep < 0) {
        d.digits.clear();
        StripTrailingZeros(d);
        return;
    }
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') {
            d.digits[static_cast<size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[static_cast<size_t>(i)];
        } else {
            // 0.999.. -> 0.1 * 10: one more integer digit.
            d.digits.insert(d.digits.begin(), '1');
            ++d.exp;
        }
    }
    StripTrailingZeros(d);
}

QString NonFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// General form with `precision` significant digits: fixed notation while the value
// has at most `precision` integer digits and is at least 0.0001, otherwise
// "d.dddE[-]x" with no "+" and no leading exponent zeros.
QString FormatGeneral(Decimal d, int precision)
{
    RoundAt(d, precision);
    if (d.digits.empty())
        return QStringLiteral("0");
    std::string out;
    if (d.neg)
        out += '-';
    const int n = static_cast<int>(d.digits.size());
    if (d.exp > precision || d.exp < -3) {
        out += d.digits[0];
        if (n > 1) {
            out += '.';
            out.append(d.digits, 1, std::string::npos);
        }
        out += 'E';
        out += std::to_string(d.exp - 1);
    } else if (d.exp <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-d.exp), '0');
        out += d.digits;
    } else if (n <= d.exp) {
        out += d.digits;
        out.append(static_cast<size_t>(d.exp - n), '0');
    } else {
        out.append(d.digits, 0, static_cast<size_t>(d.exp));
        out += '.';
        out.append(d.digits, static_cast<size_t>(d.exp), std::string::npos);
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Checks the whole (already trimmed) text against
// [+-] (digits [. digits] | . digits) [(e|E) [+-] digits]  (exponent only when allowed)
// and returns it as plain ASCII for std::from_chars, without a leading "+".
std::optional<std::string> NumberChars(const QString& t, bool allowFraction)
{
    const qsizetype n = t.size();
    qsizetype i = 0;
    std::string out;
    if (i < n && (t[i] == u'+' || t[i] == u'-')) {
        if (t[i] == u'-')
            out += '-';
        ++i;
    }
    qsizetype intDigits = 0;
    while (i < n && IsDigit(t[i])) {
        out += static_cast<char>(t[i].unicode());
        ++i;
        ++intDigits;
    }
    qsizetype fracDigits = 0;
    if (allowFraction && i < n && t[i] == u'.') {
        // "1." and ".5" are numbers; the digits around the point are written out so
        // the converter sees a plain form.
        if (intDigits == 0)
            out += '0';
        out += '.';
        ++i;
        while (i < n && IsDigit(t[i])) {
            out += static_cast<char>(t[i].unicode());
            ++i;
            ++fracDigits;
        }
        if (fracDigits == 0)
            out += '0';
    }
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    if (allowFraction && i < n && (t[i] == u'e' || t[i] == u'E')) {
        out += 'e';
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) {
            if (t[i] == u'-')
                out += '-';
            ++i;
        }
        qsizetype expDigits = 0;
        while (i < n && IsDigit(t[i])) {
            out += static_cast<char>(t[i].unicode());
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    return out;
}

} // namespace

QString FloatToStr(double value)
{
    if (!std::isfinite(value))
        return NonFinite(value);
    return FormatGeneral(ShortestDecimal(value), 15);
}

QString SingleToStr(float value)
{
    if (!std::isfinite(value))
        return NonFinite(value);
    return FormatGeneral(ShortestDecimal(value), 7);
}

QString FormatFixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return NonFinite(value);
    decimals = std::clamp(decimals, 0, 18);
    Decimal d = ShortestDecimal(value);
    RoundAt(d, d.exp + decimals);

    std::string out;
    // A value that rounds to zero prints without a sign: "-0.00" is not a number
    // anyone wrote.
    if (d.neg && !d.digits.empty())
        out += '-';
    const int n = static_cast<int>(d.digits.size());
    std::string intPart;
    std::string fracPart;
    if (d.digits.empty() || d.exp <= 0) {
        intPart = "0";
        if (!d.digits.empty()) {
            fracPart.append(static_cast<size_t>(-d.exp), '0');
            fracPart += d.digits;
        }
    } else if (n <= d.exp) {
        intPart = d.digits;
        intPart.append(static_cast<size_t>(d.exp - n), '0');
    } else {
        intPart = d.digits.substr(0, static_cast<size_t>(d.exp));
        fracPart = d.digits.substr(static_cast<size_t>(d.exp));
    }
    fracPart.resize(static_cast<size_t>(decimals), '0');
    out += intPart;
    if (decimals > 0) {
        out += '.';
        out += fracPart;
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

QString IntToStr(long long value)
{
    return QString::number(value);
}

std::optional<double> ParseReal(const QString& text)
{
    const auto chars = NumberChars(text.trimmed(), true);
    if (!chars)
        return std::nullopt;
    double v = 0;
    const char* first = chars->data();
    const char* last = first + chars->size();
    const auto res = std::from_chars(first, last, v);
    if (res.ec != std::errc() || res.ptr != last)
        return std::nullopt; // also out of the range of a double
    return v;
}

std::optional<long long> ParseInt(const QString& text)
{
    const auto chars = NumberChars(text.trimmed(), false);
    if (!chars)
        return std::nullopt;
    long long v = 0;
    const char* first = chars->data();
    const char* last = first + chars->size();
    const auto res = std::from_chars(first, last, v);
    if (res.ec != std::errc() || res.ptr != last)
        return std::nullopt;
    return v;
}

double StrToFloatDef(const QString& text, double def)
{
    return ParseReal(text).value_or(def);
}

int StrToIntDef(const QString& text, int def)
{
    QString t = text.trimmed();
    bool neg = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        neg = t.startsWith(u'-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty())
        return def;
    for (const QChar c : t) {
        const bool ok = base == 10 ? IsDigit(c)
                                   : (IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
        if (!ok)
            return def;
    }
    bool ok = false;
    const qulonglong mag = t.toULongLong(&ok, base);
    if (!ok)
        return def;
    if (base == 16) {
        // The runtime took up to eight hexadecimal digits as the bits of a 32-bit integer.
        if (mag > 0xFFFFFFFFull)
            return def;
        const auto bits = static_cast<int32_t>(static_cast<uint32_t>(mag));
        return neg ? static_cast<int>(-static_cast<int64_t>(bits)) : bits;
    }
    const long long v = neg ? -static_cast<long long>(mag) : static_cast<long long>(mag);
    if (mag > 0x80000000ull || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return def;
    return static_cast<int>(v);
}

bool IsInt(const QString& text)
{
    // The callers turn the text into a 32-bit Integer next, so a number beyond
    // that range is no integer for them.
    const auto v = ParseInt(text);
    return v && *v >= std::numeric_limits<int>::min() && *v <= std::numeric_limits<int>::max();
}

bool IsReal(const QString& text)
{
    return ParseReal(text).has_value();
}

bool FitsSingle(double value)
{
    // Checked before the conversion: a double beyond the float range has no float.
    return std::isfinite(value) && std::fabs(value) <= double(std::numeric_limits<float>::max());
}

std::optional<float> ParseSingle(const QString& text)
{
    const auto v = ParseReal(text);
    if (!v || !FitsSingle(*v))
        return std::nullopt;
    return static_cast<float>(*v);
}

QString InvalidFloatText(const QString& text)
{
    return QStringLiteral("'%1' is not a valid floating point value").arg(text.trimmed());
}

bool IsSingle(const QString& text)
{
    return ParseSingle(text).has_value();
}

QStringList SplitStr(const QString& text, const QString& delim)
{
    if (text.isEmpty())
        return {};
    if (delim.isEmpty())
        return {text};
    return text.split(delim, Qt::KeepEmptyParts);
}

QString ListToStr(const QStringList& items, const QString& delim)
{
    return items.join(delim);
}

} // namespace plat

namespace plat {

QString SingleRoundTrip(float value)
{
    if (!std::isfinite(value))
        return FloatToStr(double(value));
    for (int digits = 1; digits <= 9; ++digits) {
        const QString text = QString::number(double(value), 'g', digits);
        bool ok = false;
        if (text.toFloat(&ok) == value && ok)
            return FloatToStr(text.toDouble());
    }
    return FloatToStr(double(value));
}

QString SingleFixedLossless(float value, int decimals)
{
    const QString fixed = FormatFixed(double(value), decimals);
    bool ok = false;
    if (fixed.toFloat(&ok) == value && ok)
        return fixed;
    return SingleRoundTrip(value);
}

} // namespace plat
