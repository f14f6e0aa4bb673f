/*
 * Answers whether a typed code opens a service function. The fixed codes are loaded from the setup
 * file again at each check and not kept in between, while the simulated-end pair is computed from
 * the given day. Both kinds end in CodeMatches, which picks the way of comparing from the form of
 * the stored code.
 */
#include "main/core/access_gates.h"
#include "main/core/setup_files.h"

#include "main/core/password.h"
#include "main/core/state.h"
#include "platform/ini.h"
#include "platform/paths.h"

AccessCodes LoadAccessCodes()
{
    const plat::IniFile ini(SetupIniPath());
    const QString sec = QStringLiteral("LoginCodes");
    AccessCodes c;
    c.ServicePassword = ini.readString(sec, QStringLiteral("ServicePassword"));
    c.AccessCode = ini.readString(sec, QStringLiteral("AccessCode"));
    return c;
}

bool CodeMatches(const QString& typed, const QString& code)
{
    if (IsPasswordHash(code))
        return VerifyPassword(typed.trimmed(), code);
    // Without the empty test, blank input would match a code that is not set.
    return !code.isEmpty() && typed.trimmed() == code;
}

QStringList SimEndCodes(const QDate& day)
{
    // Day 5, month 3, weekday 2 give (500 + 3) * 2 = 1006 and 5 * 3 * 2 * 10 + 5 = 305.
    const int d = day.day();
    const int m = day.month();
    const int w = day.dayOfWeek(); // Monday 1 .. Sunday 7, as the codes need
    // Both stay below 1,000,000: (31 * 100 + 12) * 7 and 31 * 12 * 7 * 10 + 31.
    return {QString::number((d * 100 + m) * w), QString::number(d * m * w * 10 + d)};
}

bool SimEndCodeMatches(const QString& typed, const QDate& day)
{
    for (const QString& code : SimEndCodes(day))
        if (CodeMatches(typed, code))
            return true;
    return false;
}

int SystemSetGateResult(const QString& typed)
{
    return CodeMatches(typed, LoadAccessCodes().AccessCode) ? kSystemSetGateOpen : 2;
}

bool SysParamCodeMatches(const QString& typed)
{
    const AccessCodes c = LoadAccessCodes();
    return CodeMatches(typed, c.ServicePassword) || CodeMatches(typed, c.AccessCode);
}

bool AccessCodeMatches(const QString& typed)
{
    return CodeMatches(typed, LoadAccessCodes().AccessCode);
}
