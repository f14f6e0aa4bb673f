#include "main/core/sys_helpers.h"

#include <QLocale>

#include "platform/system.h"

namespace {
// Until start-up sets it, the format is that of the user's locale, as it was for the
// program before it fixed its own.
QString& DateFormat()
{
    static QString fmt = QLocale::system().dateFormat(QLocale::ShortFormat);
    return fmt;
}
} // namespace

void SetShortDateFormat()
{
    DateFormat() = QStringLiteral("yyyy-MM-dd");
}

QString ShortDateFormat()
{
    return DateFormat();
}

QString FormatShortDate(const QDate& date)
{
    return date.toString(DateFormat());
}

int CountProcesses(const QString& name)
{
    return plat::CountProcesses(name);
}

void KillProcesses(const QString& name)
{
    plat::KillProcesses(name);
}
