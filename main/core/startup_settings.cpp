/*
 * Derives the installation's folder paths and copies the start-up keys of setup.ini into the
 * program-wide variables. The folder form of FillPathInfo does the path work, and the plain form
 * hands it the platform's installation folder. The paths have to be filled before
 * LoadStartupSettings runs, because setup.ini is looked up under PathInfo.sSysPath. What is read
 * here replaces the start values that ResetProgramState gives, so a reset afterwards undoes it.
 */
#include "main/core/startup_settings.h"
#include "main/core/setup_files.h"

#include "main/core/state.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "platform/paths.h"

void FillPathInfo(const QString& folder)
{
    // Blanks are cut before the slash is added, and the five paths below are built on this cleaned
    // root.
    const QString root = plat::WithSlash(folder.trimmed());
    PathInfo.sRootPath = root;
    PathInfo.sDBPath = plat::WithSlash(plat::JoinPath(root, plat::names::DataBase));
    PathInfo.sCtrlPath = plat::WithSlash(plat::JoinPath(root, plat::names::Controllers));
    PathInfo.sExpPath = plat::WithSlash(plat::JoinPath(root, plat::names::Experiments));
    PathInfo.sSysPath = plat::WithSlash(plat::JoinPath(root, plat::names::SystemSet));
    PathInfo.sBinPath = plat::WithSlash(plat::JoinPath(root, plat::names::Bin));
}

void FillPathInfo()
{
    FillPathInfo(plat::InstallationFolder());
}

int IntFromText(const QString& text, int def)
{
    return plat::StrToIntDef(text.trimmed(), def);
}

int LoadStartupSettings()
{
    const plat::IniFile ini(SetupIniPath());

    const int linkType = ini.readInteger(QStringLiteral("LinkSet"), QStringLiteral("LinkType"), 1);
    InitialFlag = ini.readInteger(QStringLiteral("LinkSet"), QStringLiteral("Initial"), 0);
    if (linkType == 1) {
        LinkStatus.ComIdx = ini.readString(QStringLiteral("LinkSet"), QStringLiteral("ComPort"),
                                           QStringLiteral("串口 1"));
        LinkStatus.ms = ini.readString(QStringLiteral("LinkSet"), QStringLiteral("ms"), QStringLiteral("100"));
        LinkStatus.BaudRate = ini.readInteger(QStringLiteral("LinkSet"), QStringLiteral("BaudRate"), 9600);
        // Both rates start equal, so a comparison right after loading shows no change of baud
        // rate.
        LinkStatus.preBaud = LinkStatus.BaudRate;
    }
    ExcelSwitch = ini.readInteger(QStringLiteral("LinkSet"), QStringLiteral("IsExcel"), 0);
    OutputCommFlag = ini.readBool(QStringLiteral("System"), QStringLiteral("OutputComm"), false);
    // A missing key gives 2, while a stored value other than 2, such as 0 or 7, becomes 1.
    ZeroMode = ini.readInteger(QStringLiteral("System"), QStringLiteral("ZeroMode"), 2) == 2 ? 2 : 1;

    const QString base = QStringLiteral("BaseParam");
    // The default is given twice: as text for a missing key and as a number for text that doesn't
    // convert, so "abc" also ends as 1.
    SpdModCount = IntFromText(ini.readString(base, QStringLiteral("SpdModCount"), QStringLiteral("1")), 1);
    FilterCount = IntFromText(ini.readString(base, QStringLiteral("FilterCount"), QStringLiteral("5")), 5);
    FilterRemoveCount =
        IntFromText(ini.readString(base, QStringLiteral("FilterRemoveCount"), QStringLiteral("2")), 2);
    XLJG = IntFromText(ini.readString(base, QStringLiteral("XLJG"), QStringLiteral("5")), 5);
    return linkType;
}
