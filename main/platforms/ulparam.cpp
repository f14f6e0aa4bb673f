/*
 * Carries the exchange settings between pz_set.ini, a ULParamFields copy and the globals
 * UploadSet, UploadFlag and ULServer. ReadULParamFields fills the copy, ApplyLayout empties what
 * the layout from ULParamLayoutFor switches off, and CheckULParam judges the result without
 * writing. WriteULParam then stores texts and options, and WriteULParamSwitch the switch. The two
 * writes are separate because LoadUploadSettings, meant to run between them, sets UploadFlag from
 * the file again.
 */
#include "main/platforms/ulparam.h"

#include "main/core/state.h"
#include "main/platforms/exchange_status.h"
#include "main/platforms/platform_db.h"
#include "main/platforms/upload_settings.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

const QString kParam = QStringLiteral("SC_Param");
const QString kFlag = QStringLiteral("SC_Flag");

} // namespace

bool HasLineBreak(const QString& s)
{
    return s.contains(u'\r') || s.contains(u'\n');
}

ULParamFields ReadULParamFields()
{
    const plat::IniFile ini(PzSetIniPath());
    auto text = [&](const char* key) { return ini.readString(kParam, QString::fromLatin1(key)).trimmed(); };
    ULParamFields f;
    f.clientID = text("ClientID");
    f.clientName = text("ClientName");
    f.sbbh = text("SBBH");
    f.sbmc = text("SBMC");
    f.ccbh = text("CCBH");
    f.sblc = text("SBLC");
    f.sbbm = text("SBBM");
    f.exportPoints = ini.readBool(kFlag, QStringLiteral("DataPoint"), false);
    f.logExe = text("LogExePath");
    f.upExe = text("UpExePath");
    f.dataPath = text("Datapath");
    f.idExe = text("GetIDPath");
    f.chartFolder = text("chartPath");
    f.scanner = ini.readBool(kParam, QStringLiteral("VLQP_use_SMSB"), false);
    f.url = text("VLQKURL");
    f.key = text("VLQKkey");
    // Reading has a side effect here: the number also goes into UploadSet, where WriteULParam
    // later finds it as its fallback.
    UploadSet.AppID_XC = ini.readInteger(kFlag, QStringLiteral("AppID_XC"), 20315);
    f.appID = QString::number(UploadSet.AppID_XC);
    f.askNext = ini.readBool(kParam, QStringLiteral("TY_UploadFlag"), false);
    // Taken from the globals, not from the upload key, because the loader can turn the switch on
    // in memory without storing it.
    f.upload = UploadFlag == 1 || ULServer > 0;
    return f;
}

ULParamLayout ULParamLayoutFor(int uploadFlag, int ulServer)
{
    ULParamLayout l;
    // A chosen platform counts as switched on: flag 0 with platform 5 gives true, and only flag 0
    // with platform 0 leaves by the early return with the defaults.
    l.uploadChecked = uploadFlag == 1 || ulServer > 0;
    l.uploadEnabled = !SwitchForcedOn(ulServer);
    if (!l.uploadChecked)
        return l;
    switch (ulServer) {
    case 1: case 8: case 16:
        l.programPathsEnabled = l.databasePathEnabled = false;
        break;
    case 4:
        l.itemButton = l.serverGroup = true;
        break;
    case 5:
        l.itemButton = l.serverGroup = true;
        l.linkButtons = false;
        break;
    case 6:
        l.programPathsEnabled = false;
        break;
    case 28:
        l.serverGroup = true;
        break;
    case 32:
        l.itemButton = true;
        break;
    case 36:
        // Only the group goes off. programPathsEnabled and databasePathEnabled stay true, so
        // ApplyLayout keeps the four paths and a later write stores them unchanged.
        l.pathGroup = l.linkButtons = false;
        l.itemButton = true;
        break;
    case 37:
        l.itemButton = true;
        l.linkButtons = false;
        break;
    default:
        break;
    }
    return l;
}

void ApplyLayout(const ULParamLayout& layout, ULParamFields& f)
{
    f.upload = layout.uploadChecked;
    // Clearing reaches the file: WriteULParam stores these empty texts over the old paths.
    // Platform 6 loses the three program paths but keeps dataPath; platforms 1, 8 and 16 lose all
    // four.
    if (!layout.programPathsEnabled) {
        f.logExe.clear();
        f.idExe.clear();
        f.upExe.clear();
    }
    if (!layout.databasePathEnabled)
        f.dataPath.clear();
}

ULParamCheck CheckULParam(const ULParamFields& f, int ulServer)
{
    // The order decides which control is named when several texts are bad, since the first hit
    // returns. The pointers refer into f, so nothing is copied.
    const std::pair<const char*, const QString*> texts[] = {
        {"Et_userid", &f.clientID}, {"Et_username", &f.clientName}, {"Et_Appid", &f.appID},
        {"Et_ccbh", &f.ccbh},       {"Et_sbbh", &f.sbbh},           {"Et_sbmc", &f.sbmc},
        {"Et_SBLC", &f.sblc},       {"Et_SBBM", &f.sbbm},           {"Et_UpExe", &f.upExe},
        {"Et_LogExe", &f.logExe},   {"Et_datapath", &f.dataPath},   {"Et_IDExe", &f.idExe},
        {"Et_jpg", &f.chartFolder}, {"Et_Url", &f.url},             {"Et_key", &f.key}};
    for (const auto& [control, text] : texts)
        if (HasLineBreak(*text))
            return {QString::fromLatin1(control), QStringLiteral("参数中不能有换行符，请修改。")};
    if (!plat::IsInt(f.appID.trimmed()))
        return {QStringLiteral("Et_Appid"), QStringLiteral("APPID必须是整数，请修改。")};
    // Probed last, after the cheap text checks. An empty path or a cleared switch skips the probe,
    // so platform 5 can still be saved without a database.
    if (ulServer == 5 && !f.dataPath.trimmed().isEmpty() && f.upload) {
        QString error;
        if (!ProbePlatformDatabase(f.dataPath.trimmed(), QStringLiteral("select * from Login where LoginID = 1"), &error))
            return {QStringLiteral("Et_datapath"), QStringLiteral("数据库路径设置错误！")};
    }
    return {};
}

void WriteULParam(const ULParamFields& f)
{
    plat::IniFile ini(PzSetIniPath());
    auto put = [&](const char* key, const QString& value) {
        ini.writeString(kParam, QString::fromLatin1(key), value.trimmed());
    };
    UploadSet.ClientID = f.clientID.trimmed();
    UploadSet.ClientName = f.clientName.trimmed();
    UploadSet.SBBH = f.sbbh.trimmed();
    UploadSet.SBLC = f.sblc.trimmed();
    UploadSet.SBBM = f.sbbm.trimmed();
    UploadSet.SBMC = f.sbmc.trimmed();
    UploadSet.CCBH = f.ccbh.trimmed();
    UploadSet.LogExePath = f.logExe.trimmed();
    UploadSet.UpExePath = f.upExe.trimmed();
    UploadSet.DataBasePath = f.dataPath.trimmed();
    UploadSet.GetIDPath = f.idExe.trimmed();
    UploadSet.chartPath = f.chartFolder.trimmed();
    put("clientID", f.clientID);
    put("clientname", f.clientName);
    put("SBBH", f.sbbh);
    put("SBMC", f.sbmc);
    put("CCBH", f.ccbh);
    put("SBLC", f.sblc);
    put("SBBM", f.sbbm);
    ini.writeBool(kFlag, QStringLiteral("DataPoint"), f.exportPoints);
    put("LogExePath", f.logExe);
    put("UpExePath", f.upExe);
    put("GetIDPath", f.idExe);
    // One path under two keys: LoadUploadSettings takes DataBasePath for every platform and
    // Datapath for platform 6, while ReadULParamFields takes Datapath. Writing only one would let
    // dialog and loader disagree.
    put("DataBasePath", f.dataPath);
    put("Datapath", f.dataPath);
    put("chartPath", f.chartFolder);
    // UploadSet.VLQP_use_SMSB is not touched here; LoadUploadSettings picks the new value up and
    // derives VlqpManualEntry from it.
    ini.writeBool(kParam, QStringLiteral("VLQP_use_SMSB"), f.scanner);
    ini.writeBool(kParam, QStringLiteral("TY_UploadFlag"), f.askNext);
    UploadSet.TY_UploadFlag = f.askNext;
    put("VLQKURL", f.url);
    put("VLQKkey", f.key);
    UploadSet.AppID_XC = plat::StrToIntDef(f.appID.trimmed(), UploadSet.AppID_XC);
    ini.writeInteger(kFlag, QStringLiteral("AppID_XC"), UploadSet.AppID_XC);
}

void WriteULParamSwitch(const ULParamFields& f)
{
    plat::IniFile ini(PzSetIniPath());
    // WriteULParam leaves the upload key alone, so a load just before this still took the previous
    // switch from the file; this assignment replaces it.
    UploadFlag = f.upload ? 1 : 0;
    ini.writeInteger(kParam, QStringLiteral("upload"), UploadFlag);
    WriteEndFlag(f.upload);
    // With upload off and askNext on, WriteULParam has stored true; this turns both the key and
    // the global to false.
    UploadSet.TY_UploadFlag = f.upload && f.askNext;
    ini.writeBool(kParam, QStringLiteral("TY_UploadFlag"), UploadSet.TY_UploadFlag);
}
