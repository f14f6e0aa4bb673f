// The settings loader over pz_set.ini as the laboratories keep it.
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include "main/core/state.h"
#include "main/core/startup_settings.h"
#include "main/core/type_databases.h"
#include "main/platforms/upload_settings.h"
#include "platform/db.h"
#include "main/platforms/platform_home.h"

namespace {

// Writes keys into pz_set.ini, runs LoadUploadSettings and checks the globals it fills:
// UploadFlag, ULServer, UploadSet, LinkStatus and the test code list. These globals outlive a
// single load, so several tests load twice or preset a wrong value to show that it is replaced.
// The loader also writes to the file, which the collector test reads back. ParentDir and the TORVI
// item map are called directly.
class UploadSettingsTest : public PlatformHome {};

TEST_F(UploadSettingsTest, TheSwitchIsForcedOnForTheCollectorAndQueuePlatformsOnly)
{
    const struct {
        int server;
        bool forced;
    } cases[] = {{0, false},  {1, false},  {4, false},  {7, true},  {8, true},  {9, true},
                 {10, false}, {16, true},  {26, true},  {28, false}, {30, true}, {32, false}};
    for (const auto& c : cases) {
        // The empty string stands for a switch that was never set; it counts as off unless the
        // platform forces it on.
        for (const char* upload : {"0", "1", ""}) {
            PzSet().writeString("SC_Param", "upload", upload);
            PzSet().writeInteger("SC_Flag", "ULServer", c.server);
            LoadUploadSettings();
            // The || binds before the ?:, so the flag is 1 when the platform is forced or the file
            // says 1. Platform 7 with "0" gives 1, platform 4 with "" gives 0.
            const int expected = c.forced || QByteArray(upload) == "1" ? 1 : 0;
            EXPECT_EQ(UploadFlag, expected) << "ULServer " << c.server << ", upload '" << upload << "'";
            EXPECT_EQ(ULServer, c.server);
            // The helper has to agree with the loader, or a caller asking it would treat a switch
            // as free that the next load turns on again.
            EXPECT_EQ(SwitchForcedOn(c.server), c.forced);
        }
    }
}

TEST_F(UploadSettingsTest, PlatformFourTakesItsNumbersFromAutoAcsSetup)
{
    PzSet().writeInteger("SC_Flag", "ULServer", 4);
    // These three must not show through while platform 4 is set, and must come back unchanged once
    // another platform is chosen.
    PzSet().writeString("SC_Param", "ClientID", "LAB-7");
    PzSet().writeString("SC_Param", "SBBH", "DEV-1");
    PzSet().writeString("SC_Param", "SBMC", "压力机");
    // A file without [Unit]: the defaults, whatever pz_set.ini holds.
    plat::IniFile acs(AutoAcsSetupPath());
    // An unrelated section makes the file exist without [Unit], which is a different case from a
    // file that is absent.
    acs.writeString("Other", "x", "1");
    LoadUploadSettings();
    EXPECT_EQ(UploadSet.ClientID, "T100011");
    EXPECT_EQ(UploadSet.SBBH, "00000001");
    EXPECT_EQ(UploadSet.SBMC, "万能机");
    acs.writeString("Unit", "UnitCode", "  U-42 ");
    acs.writeString("Unit", "MacNum", "M9");
    acs.writeString("Unit", "MacName", "试验机");
    LoadUploadSettings();
    EXPECT_EQ(UploadSet.ClientID, "U-42");
    EXPECT_EQ(UploadSet.SBBH, "M9");
    EXPECT_EQ(UploadSet.SBMC, "试验机");
    // Another platform keeps pz_set.ini's own numbers.
    PzSet().writeInteger("SC_Flag", "ULServer", 1);
    LoadUploadSettings();
    EXPECT_EQ(UploadSet.ClientID, "LAB-7");
    EXPECT_EQ(UploadSet.SBMC, "压力机");
}

TEST_F(UploadSettingsTest, AUsbIdThatIsNoIntegerTakesItsDefaultAndTheLoadGoesOn)
{
    // A null pointer leaves the key out, an empty string writes it empty; both take the default.
    // "3.5" is not cut to 3 but gives 1155, while " 77 " is trimmed and read as 77.
    const struct {
        const char *vid, *pid;
        int expVid, expPid;
    } cases[] = {{nullptr, nullptr, 1155, 22352}, {"", "", 1155, 22352}, {"1234", "5678", 1234, 5678},
                 {"12ab", "x", 1155, 22352},      {"3.5", " 77 ", 1155, 77}};
    for (const auto& c : cases) {
        // Removed first, since a case with null pointers would otherwise read the values of the
        // case before it.
        PzSet().deleteKey("LinkSet", "Vid");
        PzSet().deleteKey("LinkSet", "Pid");
        if (c.vid)
            PzSet().writeString("LinkSet", "Vid", c.vid);
        if (c.pid)
            PzSet().writeString("LinkSet", "Pid", c.pid);
        PzSet().writeInteger("SC_Flag", "ULServer", 3);
        PzSet().writeString("SC_Param", "UpExePath", "up.exe");
        // No case expects -1, and ULServer is expected to be 3, so the checks pass only if this
        // load has set them all.
        LinkStatus.Vid = LinkStatus.Pid = -1;
        ULServer = 0;
        LoadUploadSettings();
        EXPECT_EQ(LinkStatus.Vid, c.expVid) << (c.vid ? c.vid : "-");
        EXPECT_EQ(LinkStatus.Pid, c.expPid) << (c.pid ? c.pid : "-");
        // What follows the IDs is read as well.
        EXPECT_EQ(ULServer, 3);
        EXPECT_EQ(UploadSet.UpExePath, "up.exe");
    }
}

TEST_F(UploadSettingsTest, TestCodesFollowThePlatformAndAreNotDuplicatedByASecondLoad)
{
    PzSet().writeInteger("SC_Flag", "ULServer", 4);
    LoadUploadSettings();
    LoadUploadSettings();
    // The list is global. Loading twice must rebuild it, as appending would give 30 entries.
    ASSERT_EQ(PlatformTestCodes.size(), 15);
    // The list keeps its own order and not the numeric one: 13 stands before 12. Entries have the
    // form code=name.
    EXPECT_EQ(PlatformTestCodes.at(4), "13=钢筋机械连接(复检)");
    EXPECT_EQ(PlatformTestCodes.at(5), "12=钢筋焊接(复检)");
    // Looks up the code by test name in the list of the platform loaded last, so the same call
    // answers differently after a switch to platform 8.
    EXPECT_EQ(DM_xov->GetTestTypeSign("砌墙砖抗压"), "67");
    PzSet().writeInteger("SC_Flag", "ULServer", 8);
    LoadUploadSettings();
    EXPECT_EQ(DM_xov->GetTestTypeSign("普通混凝土抗折"), "EXPTYPE_PTHNTKZ");
    // Some platforms share a list: 15 with 11, and 26 with 16. 37 gets the same list as 0.
    EXPECT_EQ(PlatformCodesFor(15), PlatformCodesFor(11));
    EXPECT_EQ(PlatformCodesFor(26), PlatformCodesFor(16));
    EXPECT_EQ(PlatformCodesFor(37), PlatformCodesFor(0));
    EXPECT_EQ(PlatformCodesFor(0).size(), 22);
    EXPECT_EQ(PlatformCodesFor(0).last(), "152=定荷试验");
}

TEST_F(UploadSettingsTest, QueueDatabasePathIsRewrittenForTheVlqpPlatformsAndTheFileIsOwnerOnly)
{
    PzSet().writeString("SC_Param", "OutDBPath", "/elsewhere/typed.mdb");
    // Group and others are given read access first, so the check below cannot pass merely because
    // the file started out private.
    QFile::setPermissions(PzSetIniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                              QFileDevice::ReadOther);
    PzSet().writeInteger("SC_Flag", "ULServer", 5);
    LoadUploadSettings();
    EXPECT_EQ(UploadSet.OutDBPath, "/elsewhere/typed.mdb");
    EXPECT_EQ(QFileInfo(PzSetIniPath()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0)
        << "the platforms' keys are the owner's only";
    for (int server : {1, 2, 3}) {
        // Typed in anew on each pass, so every platform has a foreign path to replace and none
        // profits from the pass before.
        PzSet().writeString("SC_Param", "OutDBPath", "/elsewhere/typed.mdb");
        PzSet().writeInteger("SC_Flag", "ULServer", server);
        LoadUploadSettings();
        // Both sides are cleaned, so a doubled separator or a ".." in the built path makes no
        // difference.
        EXPECT_EQ(QDir::cleanPath(UploadSet.OutDBPath), QDir::cleanPath(Path("shangchuan/sctemp.mdb"))) << server;
    }
}

TEST_F(UploadSettingsTest, AMissingFileReadsAsDefaults)
{
    QFile::remove(PzSetIniPath());
    // A leftover value that no load produces: a missing file must reset the flag to 0, not leave
    // it alone.
    UploadFlag = 5;
    LoadUploadSettings();
    EXPECT_EQ(UploadFlag, 0);
    EXPECT_EQ(ULServer, 0);
    EXPECT_EQ(UploadSet.AppID_XC, 20315);
    EXPECT_FALSE(UploadSet.TY_UploadFlag);
    // The key works in reverse: without VLQP_use_SMSB manual entry is on, and the value 1 turns it
    // off.
    EXPECT_TRUE(UploadSet.VlqpManualEntry);
    EXPECT_EQ(UploadSet.PlatformLoginPower, 1) << "a platform's login grants the tester's role unless set";
    // The write creates the file again, so the second load reads real values instead of defaults.
    PzSet().writeString("SC_Param", "PlatformLoginPower", "9");
    PzSet().writeString("SC_Param", "VLQP_use_SMSB", "1");
    LoadUploadSettings();
    EXPECT_EQ(UploadSet.PlatformLoginPower, 9);
    EXPECT_FALSE(UploadSet.VlqpManualEntry);
}

TEST_F(UploadSettingsTest, NbrfsNumberFileLiesBesideItsDatabase)
{
    PzSet().writeInteger("SC_Flag", "ULServer", 6);
    PzSet().writeString("SC_Param", "Datapath", " /lab/nbrfs/data.mdb ");
    LoadUploadSettings();
    EXPECT_EQ(UploadSet.Datapath, "/lab/nbrfs/data.mdb");
    // Built from the folder of Datapath with the file name replaced, after the blanks around the
    // path are trimmed.
    EXPECT_EQ(UploadSet.TestNumberFilePath, "/lab/nbrfs/TestNumberFile.txt");
}

TEST_F(UploadSettingsTest, ParentDirOfPaths)
{
    // Blanks and a trailing separator are dropped, then everything after the last remaining
    // separator goes: "/lab/app/" and "/lab/app" both give "/lab/". A root or a bare file name has
    // no parent and gives an empty string. Backslashes count as separators on every system.
    const std::pair<const char*, const char*> cases[] = {
        {"/lab/app/", "/lab/"}, {"/lab/app", "/lab/"}, {" /lab/app/x.mdb ", "/lab/app/"}, {"/", ""},
        {"", ""},               {"data.mdb", ""},      {"D:\\Lab\\App\\", "D:\\Lab\\"},  {"C:\\A", "C:\\"},
        {"C:\\", ""}};
    for (const auto& [path, parent] : cases)
        EXPECT_EQ(ParentDir(QString::fromUtf8(path)), QString::fromUtf8(parent)) << path;
}

// RQTN: the collector lies in the folder above the installation. Its COM library is
// never loaded; its database answers or the reason is kept for the uploader.
TEST_F(UploadSettingsTest, CollectorPreparationOfPlatformSeven)
{
    const QString inst = Path("inst");
    QDir().mkpath(inst + "/shangchuan");
    // The installation is moved one folder below Root before anything is loaded, so that its
    // parent, where the collector is looked for, lies inside the test's own directory.
    FillPathInfo(inst);
    PzSet().writeInteger("SC_Flag", "ULServer", 7);
    PzSet().writeString("SC_Param", "upload", "0");
    LoadUploadSettings();
    EXPECT_EQ(UploadFlag, 1);
    EXPECT_EQ(UploadSet.CollectPath, Root() + "/");
    EXPECT_EQ(PzSet().readString("SC_Flag", "CollectPath"), Root() + "/");
    // Despite its name, data.dll is a database, which is why the test later creates it with
    // OpenDatabase.
    const QString dataDll = Root() + "/Trasso采集/MISs/MISRQTN/data.dll";
    EXPECT_EQ(PzSet().readString("SC_Flag", "DBPath"), dataDll);
    // The missing database does not stop the load. The result goes to three places that must
    // agree: the flag in memory, Link_Flag, and the status text with its code in RunInfo.
    EXPECT_FALSE(UploadSet.RqtnDbLinked);
    EXPECT_EQ(PzSet().readString("SC_Flag", "Link_Flag"), "0");
    EXPECT_EQ(PzSet().readString("RunInfo", "Upload_Status"),
              "连接data.dll数据库错误，请检查在" + dataDll + "中是否存在data.dll！");
    EXPECT_EQ(PzSet().readString("RunInfo", "Upload_Code"), "0");
    EXPECT_FALSE(PzSet().valueExists("RunInfo", "RegDll")) << "no collect.dll: RegDll untouched";

    // The collector's library present: not loaded here, said so.
    QFile lib(Root() + "/collect.dll");
    ASSERT_TRUE(lib.open(QIODevice::WriteOnly));
    // The content is no library at all; its mere presence makes the loader record RegDll as false.
    lib.write("MZ not for this system");
    lib.close();
    QDir().mkpath(QFileInfo(dataDll).absolutePath());
    {
        // The braces end the life of the handle and the query before CloseDatabase, since Qt does
        // not want a connection removed while copies of it are in use.
        QSqlDatabase db = plat::OpenDatabase(dataDll, true);
        QSqlQuery(db).exec("create table WTD (编号 integer, 报告类型 text)");
    }
    plat::CloseDatabase(dataDll);
    LoadUploadSettings();
    // The two results are independent: the library stays unregistered while the database link now
    // succeeds and replaces the earlier error text and code.
    EXPECT_EQ(PzSet().readString("RunInfo", "RegDll"), "false");
    EXPECT_FALSE(UploadSet.RqtnCollectorRegistered);
    EXPECT_TRUE(UploadSet.RqtnDbLinked);
    EXPECT_EQ(PzSet().readString("SC_Flag", "Link_Flag"), "1");
    EXPECT_EQ(PzSet().readString("RunInfo", "Upload_Status"), "数据库连接成功！");
    EXPECT_EQ(PzSet().readString("RunInfo", "Upload_Code"), "-1");
}

TEST_F(UploadSettingsTest, TorviItemMapListsTheActiveTypesWithTheirItems)
{
    plat::IniFile map(TestTypeIniPath());
    map.writeString("TestType", "钢筋原材试验", " 12/15 ");
    // This name is not among the active types, so its entry in the ini file must not reach the
    // list.
    map.writeString("TestType", "已删除的试验", "99");
    map.writeString("Region", "IsRQLV", "1");
    QStringList items;
    LoadTorviItemMap(items);
    QStringList active;
    // The expected names come from the type database itself, so the test follows its contents. The
    // cast matters because reserve1 would otherwise sort as text, with 10 before 2.
    QSqlQuery q = RunSql(TypeListDbPath(), "select ExpName from ExpTypeList where deletesign = 0 and IsActive = 1 "
                                           "order by cast(reserve1 as integer)");
    while (q.next())
        active << q.value(0).toString();
    ASSERT_EQ(items.size(), active.size());
    EXPECT_EQ(items.first(), "钢筋原材试验=12/15") << "code 1 first";
    // The list is led by the database and not by the ini file, so a type without a mapping still
    // keeps its place, with nothing after the equals sign.
    EXPECT_TRUE(items.contains("普通混凝土抗压=")) << "an active type without items gets an empty entry";
    EXPECT_FALSE(items.join(u'|').contains("已删除的试验"));
    EXPECT_TRUE(UploadSet.IsRQLV);
}

} // namespace
