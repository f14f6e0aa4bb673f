/*
 * Applies the general rounding rules to the current test type by handing them TypeDb.ExpParam, so
 * that path must already point at the opened type. The force conversion stands apart and works on
 * the text alone, touching no database.
 */
#include "main/core/type_rules.h"

#include <algorithm>
#include <QRegularExpression>

#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "platform/numtext.h"

void LoadModifyList()
{
    CurExpType.lModifyList.clear();
    CurExpType.lModifyList = ReadModifyList(TypeDb.ExpParam);
}

QString GetRoundRule(const QString& name, const QString& shape)
{
    return GetRoundRule(TypeDb.ExpParam, name, shape);
}

QString RoundParamValue(const QString& name, const QString& shape, const QString& value)
{
    return RoundByRule(value, GetRoundRule(name, shape));
}

QString NewtonsAsKilonewtons(const QString& text)
{
    static const QRegularExpression plain(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const QString t = text.trimmed();
    const QRegularExpressionMatch m = plain.match(t);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) {
        // Not a plain decimal (an exponent, say): the value itself.
        const std::optional<double> v = plat::ParseReal(t);
        return v ? plat::SingleToStr(float(*v / 1000)) : t;
    }
    // Padding to four digits leaves at least one before the point once three have moved behind it:
    // "50" becomes "0050", then "0" and "050", and without the closing zero "0.05". "2500" gives
    // "2.5", and "0" stays "0" without a point.
    QString whole = m.captured(2), frac = m.captured(3);
    whole = QString(std::max<qsizetype>(0, 4 - whole.size()), u'0') + whole;
    frac = whole.right(3) + frac;
    whole.chop(3);
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    while (frac.endsWith(u'0'))
        frac.chop(1);
    return m.captured(1) + whole + (frac.isEmpty() ? QString() : QStringLiteral(".") + frac);
}
