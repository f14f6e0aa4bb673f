#include "main/platforms/exchange_status.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include "main/core/app_error.h"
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

QString UploadLogPath()
{
    return UploadFolder() + QStringLiteral("Upload.log");
}

void LogFailedExport(const QString& groupNo, int specimenNo, const QString& sampleID, const QString& reason)
{
    QFile log(UploadLogPath());
    if (!log.open(QIODevice::Append | QIODevice::Text))
        return; // the operator has been told already; the log is a help, not the record
    log.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                         QStringLiteral(" 导出失败 试验组：%1 试件：%2 试件编号：%3 原因：%4\n")
                             .arg(OneLineText(groupNo).trimmed(), QString::number(specimenNo), sampleID.trimmed(),
                                  MaskSecrets(OneLineText(reason)).trimmed());
    log.write(line.toUtf8());
}

void LoggedExport(const QString& groupNo, int specimenNo, const QString& sampleID, const std::function<void()>& exportOne)
{
    try {
        exportOne();
    } catch (const AppError& e) {
        LogFailedExport(groupNo, specimenNo, sampleID, e.text());
        throw;
    }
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
