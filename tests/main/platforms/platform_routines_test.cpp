// The platform checks of the test start, and the platform routines this program does
// not have yet: each says so, and the program's list of pending seams names them.
#include <QFile>
#include <QSqlQuery>

#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/platforms/platform_db.h"
#include "main/platforms/platform_home.h"
#include "main/platforms/platform_routines.h"
#include "main/platforms/probes.h"
#include "platform/db.h"

namespace {

class PlatformRoutinesTest : public PlatformHome {};

TEST_F(PlatformRoutinesTest, TestStartChecksByPlatform)
{
    for (int server : {0, 1, 3, 4, 6, 10, 16, 37}) {
        ULServer = server;
        EXPECT_TRUE(PlatformStartChecks()) << server;
    }
    EXPECT_EQ(prompt_.Last(), nullptr);
    // KRTM: only after the number download logged in.
    ULServer = 9;
    EXPECT_FALSE(PlatformStartChecks());
    EXPECT_EQ(prompt_.Last()->text, "请先点击下载编号登录服务器。");
    VoLoggedIn = true;
    EXPECT_TRUE(PlatformStartChecks());
    // The platforms whose check this program does not have refuse, naming the platform.
    for (int server : {2, 5, 7}) {
        ULServer = server;
        prompt_.ClearShown();
        EXPECT_FALSE(PlatformStartChecks()) << server;
        ASSERT_NE(prompt_.Last(), nullptr);
        EXPECT_TRUE(prompt_.Last()->text.contains(QString::number(server) + "（")) << prompt_.Last()->text.toStdString();
    }
    int asked = 0;
    RegisterStartCheck(5, [&] { return ++asked > 1; });
    ULServer = 5;
    EXPECT_FALSE(PlatformStartChecks());
    EXPECT_TRUE(PlatformStartChecks());
}

// LMPV: the platform must hold an open task of the test code and group number.
TEST_F(PlatformRoutinesTest, LmpvStartNeedsAnOpenTaskOnThePlatform)
{
    PzSet().writeInteger("SC_Flag", "ULServer", 8);
    LoadUploadSettings();
    MakeRebarGroup("G'1 or 1=1 --", 3);
    const QString db = Path("shangchuan/lmpv.db");
    {
        QSqlDatabase d = plat::OpenDatabase(db, true);
        QSqlQuery q(d);
        ASSERT_TRUE(q.exec("create table W_Pirle_XF (F_SJBH text, F_RTCODE text, IS_TEST integer)"));
        ASSERT_TRUE(q.exec("insert into W_Pirle_XF values ('G-2', 'GJYC', 0)"));
    }
    plat::CloseDatabase(db);
    QFile udl(UploadLinkPath());
    ASSERT_TRUE(udl.open(QIODevice::WriteOnly));
    udl.write("[oledb]\nProvider=SQLite;Data Source=lmpv.db\n");
    udl.close();
    CurExpType.ExpName = "钢筋原材初检"; // GJYC on this platform
    EXPECT_FALSE(PlatformStartChecks()) << "a group number is a value, not SQL";
    EXPECT_EQ(prompt_.Last()->caption, "发生错误");
    EXPECT_TRUE(prompt_.Last()->text.contains("【G'1 or 1=1 --】")) << prompt_.Last()->text.toStdString();
    CurSeries.SeriesName = "G-2";
    EXPECT_TRUE(PlatformStartChecks());
    CurExpType.TypeSign1 = 61; // only tensile codes are checked
    CurSeries.SeriesName = "G-3";
    EXPECT_TRUE(PlatformStartChecks());
}

TEST_F(PlatformRoutinesTest, MissingRoutinesSaySoAndAreListedAsPending)
{
    ULServer = 2;
    try {
        UploadPendingTests();
        ADD_FAILURE() << "the MHXC loop ran";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains("MHXC")) << e.text().toStdString();
    }
    RunPlatformAction("Btn_VO_getID", nullptr);
    EXPECT_TRUE(prompt_.Last()->text.contains("本程序尚未提供")) << prompt_.Last()->text.toStdString();

    QStringList pending = PendingPlatformSeams();
    EXPECT_TRUE(pending.contains("DmTimerHooks.UploadPendingTests"));
    EXPECT_TRUE(pending.contains("RunHooks.PlatformStartChecks"));
    EXPECT_TRUE(pending.contains("PlatformActions.Btn_set.37"));
    int loops = 0, downloads = 0;
    RegisterUploadLoop([&] { ++loops; });
    RegisterPlatformAction("Btn_VO_getID", [&](QWidget*) { ++downloads; });
    for (int p : {2, 5, 7})
        RegisterStartCheck(p, [] { return true; });
    UploadPendingTests();
    RunPlatformAction("Btn_VO_getID", nullptr);
    EXPECT_EQ(loops, 1);
    EXPECT_EQ(downloads, 1);
    pending = PendingPlatformSeams();
    EXPECT_FALSE(pending.contains("DmTimerHooks.UploadPendingTests"));
    EXPECT_FALSE(pending.contains("RunHooks.PlatformStartChecks"));
    EXPECT_FALSE(pending.contains("PlatformActions.Btn_VO_getID"));
    EXPECT_TRUE(pending.contains("PlatformActions.Btn_login"));
}

} // namespace
