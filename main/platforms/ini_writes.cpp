/*
 * Gathers the settings writes of one save as ordered steps and replays them against the ini file
 * in the order they were added. The check covers the whole list before the file is opened.
 */
#include "main/platforms/ini_writes.h"

#include "main/platforms/ulparam.h"
#include "platform/ini.h"

void IniWrites::Put(const QString& section, const QString& key, const QString& value)
{
    steps_.push_back({section, key, value, false});
}

void IniWrites::PutBool(const QString& section, const QString& key, bool value)
{
    Put(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniWrites::Erase(const QString& section)
{
    steps_.push_back({section, QString(), QString(), true});
}

QString IniWrites::Check() const
{
    for (const Step& s : steps_) {
        // An erase step has an empty key, which the test below would refuse.
        if (s.erase)
            continue;
        if (HasLineBreak(s.key) || HasLineBreak(s.value))
            return QStringLiteral("参数中不能有换行符，请修改。");
        const QString k = s.key.trimmed();
        if (k.isEmpty() || k.contains(u'=') || k.startsWith(u'[') || k.startsWith(u';'))
            return QStringLiteral("名称“%1”不能作为设置项保存，请修改。").arg(k);
    }
    return {};
}

bool IniWrites::Run(QString* message) const
{
    QString why = Check();
    if (why.isEmpty()) {
        plat::IniFile ini(path_);
        for (const Step& s : steps_) {
            const bool ok = s.erase ? ini.eraseSection(s.section) : ini.writeString(s.section, s.key, s.value);
            // The first failure ends the run, so the message belongs to it and no later step is
            // tried.
            if (!ok) {
                why = QStringLiteral("保存失败，无法写入") + path_ + QStringLiteral("。");
                break;
            }
        }
    }
    // A caller that needs no text may pass null.
    if (message)
        *message = why;
    return why.isEmpty();
}
