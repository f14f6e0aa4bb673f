/*
 * Writes log lines as INI entries. CommLogFile scans its file before the first write, remembering
 * the keys and how the file ends, and from then on appends without reading it again. A repeated
 * key or an unsuitable layout goes through plat::IniFile instead, and the next Write scans anew.
 * LogCrcError keeps no such state and uses IniFile directly.
 */
#include "main/core/comm_log.h"

#include <QFile>

#include "main/core/state.h"
#include "main/core/sys_helpers.h"
#include "platform/codec.h"
#include "platform/ini.h"
#include "platform/paths.h"

namespace {
const QString LogSection = QStringLiteral("Log");
}

QString CommLogFileName(const QDate& day)
{
    return QStringLiteral("%1_%2_%3.ini").arg(day.year()).arg(day.month()).arg(day.day());
}

QString CommLogKey(const QTime& t)
{
    return QStringLiteral("%1:%2:%3_%4").arg(t.hour()).arg(t.minute()).arg(t.second()).arg(t.msec());
}

CommLogFile::CommLogFile(QString path)
    : path_(std::move(path))
{
}

void CommLogFile::Scan()
{
    scanned_ = true;
    keys_.clear();
    QFile f(path_);
    if (!f.exists()) {
        appendable_ = true;
        needHeader_ = true;
        needNewline_ = false;
        return;
    }
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    const plat::IniFile ini(path_);
    // Lowered here and in Write, so that a key differing only in case counts as a repeat.
    for (const QString& k : ini.readSection(LogSection))
        keys_.insert(k.toLower());
    const QStringList sections = ini.readSections();
    // Appending is only right for a UTF-8 file that ends in its [Log] section (or has
    // no section yet); anything else goes through the profile write.
    appendable_ = plat::IsValidUtf8(bytes)
        && (sections.isEmpty() || sections.last().compare(LogSection, Qt::CaseInsensitive) == 0);
    needHeader_ = sections.isEmpty();
    // A last line without its line break would otherwise run together with the next entry.
    needNewline_ = !bytes.isEmpty() && !bytes.endsWith('\n');
}

bool CommLogFile::Write(const QString& key, const QString& value)
{
    if (scanned_ && !QFile::exists(path_))
        scanned_ = false; // removed behind our back: start a new file
    if (!scanned_)
        Scan();

    const QString lower = key.toLower();
    if (!appendable_ || keys_.contains(lower)) {
        plat::IniFile ini(path_);
        const bool ok = ini.writeString(LogSection, key, value);
        // The profile write changes the file outside the remembered flags and keys, so they no
        // longer count.
        scanned_ = false;
        return ok;
    }

    QFile f(path_);
    const bool created = !f.exists();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // Only a file made by this call gets owner-only access; an existing one keeps its permissions.
    if (created)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray out;
    if (needNewline_)
        out += '\n';
    if (needHeader_)
        out += "[Log]\n";
    out += (key + QLatin1Char('=') + value).toUtf8();
    out += '\n';
    if (f.write(out) != out.size())
        return false;
    // Reached only when the whole line was taken: after a failed write the header and line break
    // are still due, and the key is not recorded as present.
    needNewline_ = false;
    needHeader_ = false;
    keys_.insert(lower);
    return true;
}

void LogCrcError(const QString& hexText, const QDate& day)
{
    plat::IniFile ini(plat::JoinPath(PathInfo.sRootPath, QStringLiteral("xovlog.ini")));
    ini.writeString(LogSection, FormatShortDate(day), QStringLiteral("CRC Error > ") + hexText);
}
