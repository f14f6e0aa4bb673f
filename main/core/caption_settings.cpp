/*
 * Turns the [System] section into the caption, maker, capacity and level globals, and cleans the
 * texts a dialog wants to store there. LoadCaptionSettings sets CaptionText first, because the
 * capacity is parsed out of it and the choice of maker name depends on it.
 */
#include "main/core/caption_settings.h"
#include "main/core/setup_files.h"

#include "main/core/startup_settings.h"
#include "main/core/state.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "platform/paths.h"

QString ProductTitle()
{
    return QStringLiteral("万能材料试验机测控系统");
}

QString MakerName()
{
    return QStringLiteral("材料试验机制造商");
}

int MachineCapacityFromCaption(const QString& caption)
{
    const int open = caption.indexOf(QLatin1Char('('));
    const int ton = caption.indexOf(QStringLiteral("吨"));
    QString between;
    // In "X(60吨)" the signs stand at 1 and 4, so two characters from index 2 give "60". A "吨"
    // ahead of the bracket leaves the text empty.
    if (open >= 0 && ton > open)
        between = caption.mid(open + 1, ton - open - 1).trimmed();
    if (between.isEmpty())
        between = QStringLiteral("30");
    // A capacity that is no integer would otherwise stop the caption from being set
    // at all; the usual machine size keeps the capacity-dependent defaults sensible.
    return IntFromText(between, 30);
}

QString LoadCaptionSettings()
{
    const plat::IniFile ini(SetupIniPath());
    const QString sec = QStringLiteral("System");

    CaptionText = ini.readString(sec, QStringLiteral("Caption"), ProductTitle()).trimmed();
    MachineCapacityT = MachineCapacityFromCaption(CaptionText);

    QString result;
    // A missing key yields the product title, so only a blank entry gets to the else branch:
    // CaptionText then stays empty, and the Factory key is not read.
    if (!CaptionText.isEmpty()) {
        result = CaptionText;
        FactoryName = ini.readString(sec, QStringLiteral("Factory"), MakerName()).trimmed();
    } else {
        result = ProductTitle();
        FactoryName = MakerName();
    }

    const QString level = ini.readString(sec, QStringLiteral("Level"), QStringLiteral("30")).trimmed();
    // A missing Level counts as 30 and one that is no integer as 31; a blank one leaves LevelValue
    // as it was.
    if (!level.isEmpty())
        LevelValue = IntFromText(level, 31);
    return result;
}

QString CheckCaptionText(const QString& caption)
{
    const QString t = caption.trimmed();
    if (t.isEmpty() || t == QLatin1String("sys"))
        return ProductTitle();
    return t;
}

QString CheckFactoryName(const QString& name)
{
    const QString t = name.trimmed();
    if (t.isEmpty() || t == QLatin1String("sys") || t == QStringLiteral("默认"))
        return MakerName();
    return t;
}
