/*
 * Moves the link settings between the ini file and LinkStatus, and derives the link's timing from
 * them. UpDateLinkParam fills LinkStatus, which LinkTickMs and LinkPaceMs then read, so it has to
 * run first for the file's values to count. WriteLinkSettings changes the file alone; a new choice
 * reaches LinkStatus at the next UpDateLinkParam. WriteBackBaudRate stores a rate that changed in
 * memory.
 */
#include "main/link/link_settings.h"
#include "main/core/setup_files.h"

#include "main/core/state.h"
#include "main/link/linkruntime.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "platform/paths.h"

namespace {
const QString Section = QStringLiteral("LinkSet");
}

QString LinkSettingsFile()
{
    return SetupIniPath();
}

void UpDateLinkParam()
{
    const plat::IniFile ini(LinkSettingsFile());
    int type = ini.readInteger(Section, QStringLiteral("LinkType"), 0);
    LinkStatus.LinkType = type >= 1 && type <= 3 ? type : 0;
    LinkStatus.ComIdx = ini.readString(Section, QStringLiteral("ComPort"), QStringLiteral("串口 1"));
    LinkStatus.ms = ini.readString(Section, QStringLiteral("ms"), QStringLiteral("100"));
    LinkStatus.BaudRate = plat::StrToIntDef(ini.readString(Section, QStringLiteral("BaudRate"), QStringLiteral("9600")), 0);
    // Equal after a load, so WriteBackBaudRate writes nothing until the rate in use changes.
    LinkStatus.preBaud = LinkStatus.BaudRate;
    LinkStatus.EQIP = ini.readString(Section, QStringLiteral("EQIP"), QStringLiteral("192.168.4.100"));
    LinkStatus.EQPort = ini.readString(Section, QStringLiteral("EQPort"), QStringLiteral("8001"));
    LinkStatus.Vid = ini.readInteger(Section, QStringLiteral("Vid"), 1155);
    LinkStatus.Pid = ini.readInteger(Section, QStringLiteral("Pid"), 22352);
}

int LinkTickMs(int fallback)
{
    const int ms = plat::StrToIntDef(LinkStatus.ms, 0);
    return ms > 0 ? ms : fallback;
}

int LinkPaceMs(int fallback)
{
    const int tick = LinkTickMs(fallback);
    const qint64 answerMs = (LinkRuntime.AnswerUs + 999) / 1000;
    // Goes to the first tick after the answer: with a tick of 100, 150 ms gives 200 and exactly
    // 200 gives 300. An unmeasured AnswerUs of -1 comes out as 0 ms and yields the tick. The tick
    // is a divisor here, so fallback must be positive.
    return answerMs < tick ? tick : int((answerMs / tick + 1) * tick);
}

bool WriteLinkSettings(const LinkSettingsChoice& c)
{
    plat::IniFile ini(LinkSettingsFile());
    // Each write runs even after one has failed, so a false result can leave the section partly
    // updated.
    bool ok = true;
    switch (c.linkType) {
    case 2: {
        QString ip = c.eqIp;
        ip.remove(QLatin1Char(' '));
        ok &= ini.writeInteger(Section, QStringLiteral("LinkType"), 2);
        ok &= ini.writeString(Section, QStringLiteral("EQIP"), ip);
        ok &= ini.writeString(Section, QStringLiteral("EQPort"), c.eqPort);
        break;
    }
    case 3:
        ok &= ini.writeInteger(Section, QStringLiteral("LinkType"), 3);
        ok &= ini.writeInteger(Section, QStringLiteral("Vid"), c.vid);
        ok &= ini.writeInteger(Section, QStringLiteral("Pid"), c.pid);
        break;
    default:
        ok &= ini.writeInteger(Section, QStringLiteral("LinkType"), 1);
        ok &= ini.writeString(Section, QStringLiteral("ComPort"), c.comPort);
        ok &= ini.writeString(Section, QStringLiteral("BaudRate"),
                              c.baudRate.trimmed().isEmpty() ? QStringLiteral("9600") : c.baudRate.trimmed());
        break;
    }
    ok &= ini.writeString(Section, QStringLiteral("ms"), c.ms);
    return ok;
}

bool WriteBackBaudRate()
{
    if (LinkStatus.BaudRate == LinkStatus.preBaud)
        return false;
    plat::IniFile ini(LinkSettingsFile());
    if (!ini.writeString(Section, QStringLiteral("BaudRate"), plat::IntToStr(LinkStatus.BaudRate)))
        return false;
    // Moved only after a successful write, so the next call tries a failed one again.
    LinkStatus.preBaud = LinkStatus.BaudRate;
    return true;
}
