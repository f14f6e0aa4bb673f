// Rule text: splitting, one interval's text form and the checks and ordering that
// the rounding-rule editor relies on.
#include "main/core/rounding/rounding.h"

#include "platform/numtext.h"

namespace {

bool IsBlank(QChar c) { return c.unicode() <= 32; }

// A bound or step read as the editor's checks read it: a text that is no number
// is an error the editor shows.
double BoundValue(const QString& text)
{
    const auto v = plat::ParseReal(text);
    if (!v)
        throw RuleTextError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return *v;
}

} // namespace

QStringList SplitRuleItems(const QString& text)
{
    // The rule texts were always split like a delimited list whose items may also be
    // separated by blanks; stored rules rely on it (they hold no blanks).
    QStringList items;
    const int n = text.size();
    int i = 0;
    while (i < n && IsBlank(text[i]))
        ++i;
    while (i < n) {
        QString item;
        if (text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            const int start = i;
            while (i < n && !IsBlank(text[i]) && text[i] != QLatin1Char(';'))
                ++i;
            item = text.mid(start, i - start);
        }
        items << item;
        while (i < n && IsBlank(text[i]))
            ++i;
        if (i < n && text[i] == QLatin1Char(';')) {
            if (i + 1 == n)
                items << QString();
            do {
                ++i;
            } while (i < n && IsBlank(text[i]));
        }
    }
    return items;
}

QStringList RuleItems(const QString& ruleText)
{
    QStringList out;
    for (const QString& item : SplitRuleItems(ruleText))
        if (!item.isEmpty())
            out << item;
    return out;
}

void ClearModifyData(TModifyData& d)
{
    d.IsVaild = false;
    d.FUpQJ = -1;
    d.FDownQJ = -1;
    d.sUpValue.clear();
    d.sDownValue.clear();
    d.sMdyValue.clear();
}

void ParseModifyData(const QString& s, TModifyData& d)
{
    d.IsVaild = true;
    if (s.isEmpty())
        return;
    const int tilde = s.indexOf(QLatin1Char('~'));
    // Without "~" the bounds cannot be told apart; such a text is no interval.
    if (tilde < 0)
        d.IsVaild = false;
    if (s[0] == QLatin1Char('(') || s[0] == QLatin1Char('[')) {
        d.FDownQJ = s[0] == QLatin1Char('[') ? 1 : 0;
        const QString low = tilde > 0 ? s.mid(1, tilde - 1) : QString();
        d.sDownValue = low.trimmed().isEmpty() ? kOpenLowerBound : low;
    } else {
        d.IsVaild = false;
    }
    int close = s.indexOf(QLatin1Char(']'));
    if (close >= 0) {
        d.FUpQJ = 1;
    } else {
        close = s.indexOf(QLatin1Char(')'));
        if (close < 0) {
            d.IsVaild = false;
            d.sUpValue.clear();
            return;
        }
        d.FUpQJ = 0;
    }
    const int from = tilde + 1;
    const QString up = tilde >= 0 && close > from ? s.mid(from, close - from) : QString();
    d.sUpValue = up.trimmed().isEmpty() ? kOpenUpperBound : up;
    d.sMdyValue = s.mid(close + 1);
    if (d.sMdyValue.trimmed().isEmpty())
        d.IsVaild = false;
}

QChar BracketChar(int flag, int side)
{
    if (side == 1)
        return flag == 1 ? QLatin1Char('[') : QLatin1Char('(');
    return flag == 1 ? QLatin1Char(']') : QLatin1Char(')');
}

QString ModifyDataToStr(const TModifyData& d)
{
    if (!d.IsVaild)
        return QString();
    QString out = BracketChar(d.FDownQJ, 1);
    const auto low = plat::ParseReal(d.sDownValue);
    if (!low || *low != -3.4e38)
        out += d.sDownValue;
    out += QLatin1Char('~');
    const auto up = plat::ParseReal(d.sUpValue);
    if (!up || *up < 3.4e38)
        out += d.sUpValue;
    out += BracketChar(d.FUpQJ, 2);
    out += d.sMdyValue;
    return out;
}

bool CheckModifyOverlap(const QString& ruleList, const TModifyData& c)
{
    if (!c.IsVaild || ruleList.trimmed().isEmpty())
        return false;
    const double cLow = BoundValue(c.sDownValue);
    const double cUp = BoundValue(c.sUpValue);
    TModifyData r;
    ClearModifyData(r);
    // One record serves every item, as the editor always did: an item without an
    // opening bracket keeps the lower end of the item before it.
    for (const QString& item : RuleItems(ruleList)) {
        ParseModifyData(item.trimmed(), r);
        const double rLow = BoundValue(r.sDownValue);
        const double rUp = BoundValue(r.sUpValue);
        if (rLow < cUp && cUp <= rUp)
            return false;
        if (cLow >= rLow && cLow < rUp)
            return false;
        if (cUp == rLow && r.FDownQJ == 1 && c.FUpQJ == 1)
            return false;
        if (cLow == rUp && r.FUpQJ == 1 && c.FDownQJ == 1)
            return false;
    }
    return true;
}

bool CheckRoundStep(const QString& step)
{
    const QString t = step.trimmed();
    if (t.isEmpty())
        return false;
    if (BoundValue(t) <= 0)
        return false;
    QString rest = t;
    rest.remove(QLatin1Char('0'));
    rest.remove(QLatin1Char('.'));
    return rest.size() <= 2;
}

QString RuleListToText(const QString& ruleList)
{
    QStringList items = RuleItems(ruleList);
    if (items.isEmpty())
        return QString();
    if (items.size() == 1)
        return items.first();
    auto lowerOf = [](const QString& item) {
        TModifyData d;
        ClearModifyData(d);
        ParseModifyData(item.trimmed(), d);
        if (d.sDownValue.trimmed().isEmpty())
            return 0.0;
        return plat::StrToFloatDef(d.sDownValue, 0.0);
    };
    QString out;
    while (items.size() > 1) {
        // From the last item towards the first; a later item keeps its place unless
        // an earlier one is strictly lower, so of equal bounds the later comes first.
        int best = static_cast<int>(items.size()) - 1;
        double bestLow = lowerOf(items[best]);
        for (int i = best - 1; i >= 0; --i) {
            const double low = lowerOf(items[i]);
            if (low < bestLow) {
                best = i;
                bestLow = low;
            }
        }
        out += items[best] + QLatin1Char(';');
        items.removeAt(best);
    }
    out += items.first() + QLatin1Char(';');
    return out;
}

void SplitRuleList(const QString& ruleList, QStringList& lines)
{
    lines.clear();
    // An item without a bracket repeats the line before it (range and step are
    // kept from item to item, as the display always did).
    QString range;
    QString step;
    for (const QString& item : RuleItems(ruleList.trimmed())) {
        int cut = item.indexOf(QLatin1Char(']'));
        if (cut < 0)
            cut = item.indexOf(QLatin1Char(')'));
        if (cut >= 0) {
            range = item.left(cut + 1);
            step = item.mid(cut + 1);
        }
        lines << range.trimmed() + QLatin1Char('=') + step.trimmed();
    }
}
