#include "main/platforms/exchange_status.h"

#include <QRegularExpression>

#include "main/platforms/upload_settings.h"
#include "platform/ini.h"

namespace {

const QString kFlag = QStringLiteral("SC_Flag");

} // namespace

void WriteLinkFlag(const QString& code)
{
    plat::IniFile(PzSetIniPath()).writeString(kFlag, QStringLiteral("Link_Flag"), code);
}

void WriteEndFlag(bool running)
{
    plat::IniFile(PzSetIniPath()).writeString(kFlag, QStringLiteral("End_Flag"),
                                           running ? QStringLiteral("1") : QStringLiteral("0"));
}

void WriteRunInfo(const QString& key, const QString& text)
{
    plat::IniFile(PzSetIniPath()).writeString(QStringLiteral("RunInfo"), key, MaskSecrets(OneLineText(text)));
}

QString OneLineText(const QString& text)
{
    QString s = text;
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(u'\r', u' ');
    s.replace(u'\n', u' ');
    return s;
}

QString MaskSecrets(const QString& text)
{
    // key = "quoted value" | 'quoted value' | value up to ";" or the end of the line
    // (a password may hold blanks). The keys: a connection's password in its spellings,
    // and the platform secrets of pz_set.ini (userPwd, VLQKkey) as a program may echo them.
    static const QRegularExpression re(
        QStringLiteral(R"(((?:\b\w*PWD|\bPassword|Database Password|\bVLQKkey)\s*=\s*)("[^"]*"|'[^']*'|[^;\r\n]*))"),
        QRegularExpression::CaseInsensitiveOption);
    QString s = text;
    s.replace(re, QStringLiteral("\\1***"));
    return s;
}
