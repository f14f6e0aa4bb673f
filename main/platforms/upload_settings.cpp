/*
 * Fills the global UploadSet, together with UploadFlag, ULServer, LinkStatus and
 * PlatformTestCodes, from pz_set.ini and adapts them to the chosen platform. LoadUploadSettings
 * runs in numbered steps whose order matters: the general keys come first, ULServer then selects
 * the code list and the platform's own preparation, and that preparation may override values
 * already read. PrepareRqtn does this work for platform 7, including a database probe whose
 * outcome goes to the link flag and the run information. The remaining functions build paths and
 * read the test type names and their mapping.
 */
#include "main/platforms/upload_settings.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/exchange_status.h"
#include "main/platforms/platform_db.h"
#include "main/platforms/platform_programs.h"
#include "main/platforms/probes.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "platform/paths.h"

FUploadSettings UploadSet;

namespace {

const QString kParam = QStringLiteral("SC_Param");
const QString kFlag = QStringLiteral("SC_Flag");

// An initializer_list does not own its elements. The lists in kCodes live as long as that
// namespace-level array; a PlatformCodes built inside a function and returned could point at
// arrays that are gone.
struct PlatformCodes {
    std::initializer_list<int> servers;
    std::initializer_list<const char*> entries;
};

// Platform code lists; the order is the order of each platform's own list (platform 4
// lists code 13 before 12).
const PlatformCodes kCodes[] = {
    {{1},
     {"1=钢筋原材试验", "2=钢筋接头试验", "3=钢筋机械连接接头", "6=板状材料试验", "7=不规则材料试验(钢绞线)",
      "61=普通混凝土抗压", "62=水泥胶砂抗压", "63=建筑砂浆抗压", "70=公路岩体抗压", "81=普通混凝土抗折",
      "88=冷轧抗弯试验"}},
    {{2}, {"1=金属室温拉伸", "2=钢筋焊接拉伸", "3=钢筋机械连接拉伸"}},
    {{3}, {"1=金属钢筋原材拉伸", "2=钢筋焊接试验", "3=钢筋机械连接", "4=钢绞线拉伸"}},
    {{4},
     {"1=钢筋原材", "2=钢筋焊接", "3=钢筋机械连接", "11=钢筋原材(复检)", "13=钢筋机械连接(复检)",
      "12=钢筋焊接(复检)", "18=碳素结构钢初检", "19=碳素结构钢复检", "21=钢筋混凝土用钢试验", "61=普通混凝土抗压",
      "62=水泥胶砂抗压", "63=建筑砂浆抗压", "67=砌墙砖抗压", "81=普通混凝土抗折", "88=冷轧抗弯试验"}},
    {{5},
     {"1=钢筋原材", "2=钢筋焊接", "3=钢筋机械连接接头", "4=钢绞线", "11=钢筋原材复检", "12=钢筋焊接复检",
      "13=钢筋机械连接复检接头", "14=钢绞线复检", "21=钢筋混凝土用钢试验", "61=普通混凝土抗压", "62=水泥胶砂抗压",
      "63=建筑砂浆抗压", "141=搅拌桩水泥土芯样抗压", "81=普通混凝土抗折", "88=冷轧抗弯试验"}},
    {{6},
     {"1=钢筋原材", "2=钢筋焊接", "3=钢筋机械连接接头", "4=钢绞线", "61=普通混凝土抗压", "62=水泥胶砂抗压",
      "63=建筑砂浆抗压", "71=烧结普通砖抗压", "81=普通混凝土抗折", "88=冷轧抗弯试验"}},
    {{7}, {"1=钢筋原材试验", "2=钢筋焊接接头试验", "3=机械连接接头试验"}},
    {{8},
     {"JSLS=金属拉伸", "GJYC=钢筋原材初检", "GJJXLJ=钢筋机械连接", "GJHJ=钢筋焊接初检", "EXPTYPE_PTHNTKY=普通混凝土抗压",
      "EXPTYPE_SNJSKY=水泥胶砂抗压", "EXPTYPE_JZSJKY=建筑砂浆抗压", "EXPTYPE_PTHNTKZ=普通混凝土抗折",
      "EXPTYPE_LZKW=冷轧抗弯试验"}},
    {{9},
     {"1=钢筋原材试验", "2=钢筋接头试验", "3=钢筋机械连接接头", "7=不规则材料试验(钢绞线)", "61=普通混凝土抗压",
      "62=水泥胶砂抗压", "63=建筑砂浆抗压", "81=普通混凝土抗折", "88=冷轧抗弯试验"}},
    {{11, 15},
     {"1=钢筋原材", "2=钢筋焊接", "3=钢筋机械连接接头", "4=钢绞线", "11=钢筋原材复检", "12=钢筋焊接复检",
      "13=钢筋机械连接复检接头", "14=钢绞线复检", "61=普通混凝土抗压", "62=水泥胶砂抗压", "63=建筑砂浆抗压",
      "81=普通混凝土抗折", "88=冷轧抗弯试验"}},
    {{16, 26, 30},
     {"1=钢筋原材", "2=钢筋焊接", "3=钢筋机械连接接头", "4=钢绞线", "61=普通混凝土抗压", "62=水泥胶砂抗压",
      "63=建筑砂浆抗压", "64=普通混凝土劈裂抗压", "81=普通混凝土抗折", "84=普通混凝土劈裂抗折", "88=冷轧抗弯试验"}},
    {{36},
     {"1=钢筋原材检验", "2=通用钢筋焊接检验", "3=钢筋机械连接接头", "4=钢绞线", "11=钢筋原材检验复检",
      "12=通用钢筋焊接复检", "13=钢筋机械连接复检接头"}},
};

// Used for each platform number that has no row in kCodes, for example 0, 28, 32 or 37.
const std::initializer_list<const char*> kOtherCodes = {
    "1=钢筋原材试验", "2=钢筋接头试验", "3=钢筋机械连接接头", "6=板状材料试验", "7=不规则材料试验(钢绞线)",
    "20=预应力混凝土钢棒", "21=钢筋混凝土用钢试验", "22=接头单向拉伸", "23=光圆钢筋拉伸试验", "52=楔负载拉力试验",
    "53=保证载荷试验", "54=抗滑移系数试验", "61=普通混凝土抗压", "62=水泥胶砂抗压", "63=建筑砂浆抗压",
    "81=普通混凝土抗折", "88=冷轧抗弯试验", "130=铸铁检查井盖试验", "120=混凝土弹性模量试验",
    "150=金属压缩试验(低碳钢)", "151=金属压缩试验(铸铁)", "152=定荷试验"};

// [LinkSet] Vid or Pid of pz_set.ini: empty or not an integer gives the default (an
// operator's typing slip must not stop the whole load).
int UsbId(const plat::IniFile& ini, const QString& key, int def)
{
    return plat::StrToIntDef(ini.readString(QStringLiteral("LinkSet"), key), def);
}

void PrepareRqtn(plat::IniFile& ini)
{
    // Set before anything is tested, so the switch stays on in memory even when the collector or
    // its database fails below.
    UploadFlag = 1;
    // Root path D:/Lab/App/ gives CollectPath D:/Lab/ with its slash, so the file names below are
    // appended directly. Without a parent folder DBPath is not assigned here, and the value
    // UploadSet already holds decides whether the probe runs.
    UploadSet.CollectPath = ParentDir(PathInfo.sRootPath);
    if (!UploadSet.CollectPath.isEmpty()) {
        ini.writeString(kFlag, QStringLiteral("CollectPath"), UploadSet.CollectPath);
        UploadSet.DBPath = UploadSet.CollectPath + QStringLiteral("Trasso采集/MISs/MISRQTN/data.dll");
        ini.writeString(kFlag, QStringLiteral("DBPath"), UploadSet.DBPath);
    }
    const QString collector = UploadSet.CollectPath + QStringLiteral("collect.dll");
    if (!UploadSet.CollectPath.isEmpty() && QFileInfo::exists(collector)) {
        // The collector is a COM library of another system: never loaded here.
        QString reason;
        UploadSet.RqtnCollectorRegistered = RegisterComDll(collector, &reason);
        WriteRunInfo(QStringLiteral("RegDll"),
                     UploadSet.RqtnCollectorRegistered ? QStringLiteral("true") : QStringLiteral("false"));
    }
    if (UploadSet.DBPath.isEmpty()) {
        UploadSet.RqtnDbLinked = false;
        WriteLinkFlag(QString::fromLatin1(linkflag::CollectorDown));
        WriteRunInfo(QStringLiteral("Upload_Status"), QStringLiteral("数据库连接失败！未设置collect.dll路径。"));
        WriteRunInfo(QStringLiteral("Upload_Code"), QStringLiteral("0"));
        return;
    }
    QString error;
    const bool linked = ProbePlatformDatabase(UploadSet.DBPath, QStringLiteral("select * from WTD where 编号 = 1"), &error);
    // The outcome is kept in three places that must agree: RqtnDbLinked, the link flag and
    // Upload_Code, which is -1 when linked and 0 on both failure paths. ErrorMessage is written
    // only when the probe fails.
    UploadSet.RqtnDbLinked = linked;
    if (linked) {
        WriteLinkFlag(QString::fromLatin1(linkflag::Connected));
        WriteRunInfo(QStringLiteral("Upload_Status"), QStringLiteral("数据库连接成功！"));
        WriteRunInfo(QStringLiteral("Upload_Code"), QStringLiteral("-1"));
    } else {
        WriteLinkFlag(QString::fromLatin1(linkflag::CollectorDown));
        WriteRunInfo(QStringLiteral("Upload_Status"), QStringLiteral("连接data.dll数据库错误，请检查在") + UploadSet.DBPath +
                                                          QStringLiteral("中是否存在data.dll！"));
        WriteRunInfo(QStringLiteral("Upload_Code"), QStringLiteral("0"));
        WriteRunInfo(QStringLiteral("ErrorMessage"), error);
    }
}

} // namespace

// Resets UploadSet alone; UploadFlag, ULServer, LinkStatus and PlatformTestCodes keep their values
// until the next load.
void ResetUploadSettings()
{
    UploadSet = FUploadSettings();
}

QString UploadFolder()
{
    // The closing slash is part of the result: callers append names such as TestType.ini or
    // sctemp.mdb without adding one.
    return plat::WithSlash(plat::JoinPath(PathInfo.sRootPath, QString::fromLatin1(plat::names::Shangchuan)));
}

QString AutoAcsSetupPath()
{
    return plat::JoinPath(PathInfo.sRootPath, QStringLiteral("AutoAcsSetup.ini"));
}

QString TestTypeIniPath()
{
    return UploadFolder() + QStringLiteral("TestType.ini");
}

QString ParentDir(const QString& path)
{
    QString p = path.trimmed();
    // Drops one closing separator first, otherwise the folder itself would come back. C:/app/
    // becomes C:/app and then C:/, while a bare name such as data.dll has no separator and gives
    // an empty string.
    if (p.endsWith(u'/') || p.endsWith(u'\\'))
        p.chop(1);
    const qsizetype cut = std::max(p.lastIndexOf(u'/'), p.lastIndexOf(u'\\'));
    return cut < 0 ? QString() : p.left(cut + 1);
}

// The entries have the form code=name, and the code is not always a number: platform 8 uses texts
// such as JSLS. The first row naming the platform wins.
QStringList PlatformCodesFor(int ulServer)
{
    QStringList out;
    for (const PlatformCodes& p : kCodes)
        for (int s : p.servers)
            if (s == ulServer) {
                for (const char* e : p.entries)
                    out << QString::fromUtf8(e);
                return out;
            }
    for (const char* e : kOtherCodes)
        out << QString::fromUtf8(e);
    return out;
}

// Shared by ULParamLayoutFor, which locks the check box, and LoadUploadSettings, which sets
// UploadFlag. The loader asks only in its default branch, so a platform with its own case there
// must set the flag in that case, as 7 does through PrepareRqtn.
bool SwitchForcedOn(int ulServer)
{
    switch (ulServer) {
    case 7: case 8: case 9: case 16: case 26: case 30:
        return true;
    default:
        return false;
    }
}

void LoadUploadSettings()
{
    plat::IniFile ini(PzSetIniPath());
    // Qt replaces the whole permission set, so only reading and writing by the owner is requested.
    // A file that does not exist yet is skipped.
    if (ini.exists())
        QFile::setPermissions(ini.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const QString& link : {UploadLinkPath(), ReadLinkPath()})
        KeepDataLinkPrivate(link);
    auto text = [&](const char* key) { return ini.readString(kParam, QString::fromLatin1(key)).trimmed(); };
    // 1.
    UploadSet.ClientID = text("ClientID");
    UploadSet.ClientName = text("ClientName");
    UploadSet.SBBH = text("SBBH");
    UploadSet.SBMC = text("SBMC");
    UploadSet.CCBH = text("CCBH");
    UploadSet.SBBM = text("SBBM");
    UploadSet.SBLC = text("SBLC");
    // 2. In force until the link settings of setup.ini are read again.
    LinkStatus.Vid = UsbId(ini, QStringLiteral("Vid"), 1155);
    LinkStatus.Pid = UsbId(ini, QStringLiteral("Pid"), 22352);
    // 3.
    UploadSet.LogExePath = text("LogExePath");
    UploadSet.UpExePath = text("UpExePath");
    UploadSet.DataBasePath = text("DataBasePath");
    UploadSet.GetIDPath = text("GetIDPath");
    UploadSet.chartPath = text("chartPath");
    UploadFlag = ini.readInteger(kParam, QStringLiteral("upload"), 0);
    ULServer = ini.readInteger(kFlag, QStringLiteral("ULServer"), 0);
    UploadSet.TY_UploadFlag = ini.readBool(kParam, QStringLiteral("TY_UploadFlag"), false);
    UploadSet.VLQP_use_SMSB = ini.readBool(kParam, QStringLiteral("VLQP_use_SMSB"), false);
    UploadSet.VlqpManualEntry = !UploadSet.VLQP_use_SMSB;
    UploadSet.AppID_XC = ini.readInteger(kFlag, QStringLiteral("AppID_XC"), 20315);
    // A stored 0 or negative level is raised to 1.
    UploadSet.PlatformLoginPower = std::max(1, ini.readInteger(kParam, QStringLiteral("PlatformLoginPower"), 1));
    // 4.
    PlatformTestCodes = PlatformCodesFor(ULServer);
    // 5.
    switch (ULServer) {
    case 1: case 2: case 3:
        // Must be written before step 6, which reads OutDBPath back from the same file into
        // UploadSet.
        ini.writeString(kParam, QStringLiteral("OutDBPath"), UploadFolder() + QStringLiteral("sctemp.mdb"));
        break;
    case 4: {
        const plat::IniFile acs(AutoAcsSetupPath());
        const QString unit = QStringLiteral("Unit");
        // Replaces the ClientID, SBBH and SBMC of step 1 in memory only. For this platform
        // AutoAcsSetup.ini decides them, whatever pz_set.ini holds.
        UploadSet.ClientID = acs.readString(unit, QStringLiteral("UnitCode"), QStringLiteral("T100011")).trimmed();
        UploadSet.SBBH = acs.readString(unit, QStringLiteral("MacNum"), QStringLiteral("00000001")).trimmed();
        UploadSet.SBMC = acs.readString(unit, QStringLiteral("MacName"), QStringLiteral("万能机")).trimmed();
        break;
    }
    case 6:
        UploadSet.Datapath = text("Datapath");
        // The number file lies beside the database: D:/x/a.mdb gives D:/x/TestNumberFile.txt.
        UploadSet.TestNumberFilePath = ParentDir(UploadSet.Datapath) + QStringLiteral("TestNumberFile.txt");
        break;
    case 7:
        PrepareRqtn(ini);
        break;
    default:
        // Changes memory only; the upload key in the file keeps its value.
        if (SwitchForcedOn(ULServer))
            UploadFlag = 1;
        break;
    }
    // 6.
    UploadSet.OutDBPath = text("OutDBPath");
}

QStringList ActiveTypeNamesByCode()
{
    QStringList names;
    // The cast sorts codes as numbers, so 2 comes before 10; sorted as text, 10 would come first.
    QSqlQuery q = RunSql(TypeListDbPath(),
                         QStringLiteral("select ExpName from ExpTypeList where deletesign = 0 and IsActive = 1 "
                                        "order by cast(reserve1 as integer)"));
    while (q.next())
        names << q.value(0).toString().trimmed();
    return names;
}

void LoadTorviItemMap(QStringList& map)
{
    // Names are fetched before the map is cleared, so an exception from the query leaves the old
    // map whole.
    const QStringList names = ActiveTypeNamesByCode();
    const plat::IniFile ini(TestTypeIniPath());
    map.clear();
    for (const QString& name : names)
        map << name + u'=' + ini.readString(QStringLiteral("TestType"), name).trimmed();
    UploadSet.IsRQLV = ini.readBool(QStringLiteral("Region"), QStringLiteral("IsRQLV"), false);
}
