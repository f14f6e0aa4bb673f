/*
 * Tests the text of an edit field as a real or a whole number; a non-empty text that fails goes
 * through one shared helper, which refocuses the field before it shows the message.
 */
#include "main/core/edit_checks.h"

#include "main/core/prompt.h"
#include "platform/numtext.h"

namespace {
bool Refuse(const std::function<void()>& focus, const QString& message)
{
    if (focus)
        focus();
    Prompt()->SetTitleStr(QStringLiteral("提  示"), message, 1);
    return false;
}
} // namespace

bool CheckEditNumber(const QString& text, const std::function<void()>& focus)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // The exponent test stands apart from IsReal, so 1e3 and 1E3 are refused either way.
    if (plat::IsReal(t) && !t.contains(QLatin1Char('e'), Qt::CaseInsensitive))
        return true;
    return Refuse(focus, QStringLiteral("该参数数值必须为数字，请确认！"));
}

bool CheckEditInteger(const QString& text, const std::function<void()>& focus)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (plat::IsInt(t))
        return true;
    return Refuse(focus, QStringLiteral("该参数数值必须为整数，请确认！"));
}
