// Rounding a value by its rule. The quotient of value and step is formed on the
// decimal values of the two texts, so a value that lies exactly halfway between two
// multiples of the step rounds up as the operator reads it (2.675 by 0.01 gives
// 2.68) whatever its binary approximation is, and a negative value rounds like its
// magnitude and keeps its sign (-2.7 by 1 gives -3).
#include "main/core/rounding/rounding.h"

#include <cmath>
#include <optional>

#include "platform/numtext.h"

namespace {

using Int = __int128;

// An exact decimal: (neg ? -1 : 1) * mant * 10^exp.
struct ExactDecimal {
    bool neg = false;
    Int mant = 0;
    int exp = 0;
};

constexpr Int kIntLimit = static_cast<Int>(1) << 120;

// Reads a plain decimal or exponent text exactly; nothing when it is no such text or
// holds more digits than fit.
std::optional<ExactDecimal> ReadExact(const QString& text)
{
    const QString s = text.trimmed();
    ExactDecimal d;
    int i = 0;
    const int n = s.size();
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        d.neg = s[i] == QLatin1Char('-');
        ++i;
    }
    bool anyDigit = false;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = s[i];
        if (c.isDigit() && c.unicode() < 128) {
            anyDigit = true;
            if (d.mant > kIntLimit / 10)
                return std::nullopt;
            d.mant = d.mant * 10 + (c.unicode() - '0');
            if (point)
                --d.exp;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        bool ok = false;
        const int e = s.mid(i + 1).toInt(&ok);
        if (!ok || e > 400 || e < -400)
            return std::nullopt;
        d.exp += e;
        i = n;
    }
    if (i != n)
        return std::nullopt;
    return d;
}

bool MulPow10(Int& v, int times)
{
    for (int k = 0; k < times; ++k) {
        if (v > kIntLimit / 10)
            return false;
        v *= 10;
    }
    return true;
}

QString IntText(Int v)
{
    if (v == 0)
        return QStringLiteral("0");
    QString s;
    while (v > 0) {
        s.prepend(QChar(static_cast<char16_t>('0' + static_cast<int>(v % 10))));
        v /= 10;
    }
    return s;
}

// n * step printed with `decimals` decimals, when it can be done exactly.
std::optional<QString> ExactMultiple(Int n, bool negative, const ExactDecimal& step, int decimals)
{
    Int r = n;
    if (step.mant != 0 && r > kIntLimit / step.mant)
        return std::nullopt;
    r *= step.mant;
    const int shift = step.exp + decimals;
    if (shift < 0)
        return std::nullopt; // the step has more decimals than it shows: printed below
    if (!MulPow10(r, shift))
        return std::nullopt;
    QString digits = IntText(r);
    if (decimals > 0) {
        while (digits.size() <= decimals)
            digits.prepend(QLatin1Char('0'));
        digits.insert(digits.size() - decimals, QLatin1Char('.'));
    }
    if (negative && r != 0)
        digits.prepend(QLatin1Char('-'));
    return digits;
}

// round(|value| / step) half up, exactly; nothing when the numbers do not fit.
std::optional<Int> ExactQuotient(const ExactDecimal& v, const ExactDecimal& t)
{
    Int num = v.mant;
    Int den = t.mant;
    const int diff = v.exp - t.exp;
    if (diff >= 0) {
        if (!MulPow10(num, diff))
            return std::nullopt;
    } else if (!MulPow10(den, -diff)) {
        return std::nullopt;
    }
    if (den == 0)
        return std::nullopt;
    Int q = num / den;
    const Int rem = num % den;
    if (rem * 2 >= den)
        ++q;
    return q;
}

} // namespace

int StepDecimals(const QString& step)
{
    const QString t = step.trimmed();
    const int dot = t.indexOf(QLatin1Char('.'));
    if (t.isEmpty() || dot < 0)
        return 0;
    return static_cast<int>(t.size()) - dot - 1;
}

QString RoundToStep(const QString& value, const QString& step)
{
    const QString vText = value.trimmed().isEmpty() ? QStringLiteral("0") : value.trimmed();
    const QString tText = step.trimmed().isEmpty() ? QStringLiteral("1") : step.trimmed();
    const auto x = plat::ParseReal(vText);
    const auto t = plat::ParseReal(tText);
    if (!x || !t || !(*t > 0) || !std::isfinite(*x))
        return value.trimmed();
    const int decimals = StepDecimals(step);
    const bool negative = *x < 0;

    // The texts are read exactly; a text the exact reader cannot hold is replaced by
    // the shortest text of its number, which reads back as the same value.
    auto exact = [](const QString& text, double number) {
        auto d = ReadExact(text);
        if (!d)
            d = ReadExact(plat::FloatToStr(number));
        return d;
    };
    const auto xd = exact(vText, *x);
    const auto td = exact(tText, *t);
    if (xd && td && td->mant > 0) {
        if (const auto q = ExactQuotient(*xd, *td)) {
            if (const auto text = ExactMultiple(*q, negative, *td, decimals))
                return *text;
            const double multiple = static_cast<double>(*q) * *t;
            return plat::FormatFixed(negative && multiple != 0 ? -multiple : multiple, decimals);
        }
    }
    // Numbers beyond the exact range: extended precision is as close as it gets.
    const long double q = std::fabs(static_cast<long double>(*x)) / static_cast<long double>(*t);
    long double n = std::floor(q);
    if (q - n >= 0.5L)
        n += 1;
    const double multiple = static_cast<double>(n * static_cast<long double>(*t));
    return plat::FormatFixed(negative && multiple != 0 ? -multiple : multiple, decimals);
}

QString RoundByRule(const QString& value, const QString& rule)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return v;
    const auto x = plat::ParseReal(v);
    if (!x)
        return v;
    if (*x == 0)
        return QStringLiteral("0.00");
    const QString r = rule.trimmed().isEmpty() ? kDefaultRoundRule : rule;
    for (const QString& item : RuleItems(r)) {
        TModifyData d;
        ClearModifyData(d);
        ParseModifyData(item.trimmed(), d);
        if (!d.IsVaild)
            continue; // a broken interval contains nothing
        const auto low = plat::ParseReal(d.sDownValue);
        const auto up = plat::ParseReal(d.sUpValue);
        if (!low || !up)
            continue;
        const bool aboveLow = d.FDownQJ == 1 ? *x >= *low : *x > *low;
        const bool belowUp = d.FUpQJ == 1 ? *x <= *up : *x < *up;
        if (aboveLow && belowUp)
            return RoundToStep(v, d.sMdyValue);
    }
    return v;
}
