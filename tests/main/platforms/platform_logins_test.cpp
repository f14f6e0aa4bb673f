// The platforms' own logins: the start-up logins (MHXC through the tests' fake of its
// library, the command line's user with the password on standard input or in an
// owner-only file, the platform database's one logged-in user) and the login window's
// JQ login (a stub login program writing its verdict into sys_login) and QMWF login
// (the platform client's fake), as one table of platform code and outcome.
#include <QBuffer>
#include <QDir>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>

#include "main/core/login.h"
#include "main/core/state.h"
#include "main/core/ui/ut_login.h"
#include "main/platforms/mhxc_library.h"
#include "main/platforms/mhxc_upload.h"
#include "main/platforms/platform_groups.h"
#include "main/platforms/platform_home.h"
#include "main/platforms/platform_logins.h"
#include "main/platforms/ui/platform_login_panels.h"
#include "platform/codec.h"
#include "platform/db.h"

namespace {

// The platform client's login as the platform answers it; the last call kept.
class FakeQmwfLogin : public QmwfTaskClient {
public:
    explicit FakeQmwfLogin(int answer) : answer_(answer) {}
    QString GetTaskNOByUserCode(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    int Login(const QString& ip, const QString& port, const QString& user, const QString& password) override
    {
        asked = QStringList{ip, port, user, password};
        return answer_;
    }
    static inline QStringList asked;

private:
    int answer_;
};

// JQ's 500 ms between looks at the verdict, scaled down 100 times where the verdict
// never comes, and kept long enough where it comes that a slow start of the stub
// program cannot outlast the 51 looks.
constexpr int kScaledIntervalMs = 5;
constexpr int kAnsweredIntervalMs = 200;

class PlatformLoginsTest : public PlatformHome {
protected:
    void SetUp() override
    {
        PlatformHome::SetUp();
        SetPasswordKeyring(&keyring_);
        UnloadMhxcLibrary();
        SetMhxcHostCheck([this](const QString&, int) { return reachable_; });
        PzSet().writeInteger("SC_Param", "upload", 1);
        // The role a platform login grants, apart from every local role.
        PzSet().writeInteger("SC_Param", "PlatformLoginPower", 5);
        MakePlatformLoginPanel = [this] {
            return MakeLoginPanelForPlatform([this] { ++settingsOpened_; }, jqIntervalMs_);
        };
        CurUser = {};
    }
    void TearDown() override
    {
        MakePlatformLoginPanel = nullptr;
        SetQmwfTaskClient(nullptr);
        SetMhxcHostCheck({});
        UnloadMhxcLibrary();
        SetPasswordKeyring(nullptr);
        PlatformHome::TearDown();
    }

    void UseCode(int code)
    {
        PzSet().writeInteger("SC_Flag", "ULServer", code);
        LoadUploadSettings();
    }
    void MhxcLibrary(const char* userlogin)
    {
        QFile::remove(MhxcLibraryPath());
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(FAKE_APPUPLOAD), MhxcLibraryPath()));
        QFile f(Root() + "/AppUpLoad.script");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(plat::EncodeGbk(QString("userlogin=") + userlogin + "\n"));
    }
    // The platform database of platform 15 with its UserLogin rows ("name=ok").
    void UserTable(const QStringList& rows)
    {
        const QString db = Path("platform15/login.mdb");
        plat::CloseAllDatabases();
        QFile::remove(db);
        QDir().mkpath(Path("platform15"));
        QFile(db).open(QIODevice::WriteOnly); // an empty file is an empty database
        RunSql(db, "create table UserLogin (LoginName text, LoginOk integer)");
        for (const QString& r : rows)
            RunSql(db, "insert into UserLogin values (?, ?)", {r.section('=', 0, 0), r.section('=', 1).toInt()});
        PzSet().writeString("SC_Param", "DataBasePath", db);
        LoadUploadSettings();
    }
    // JQ's database with its users, and a login program that writes `verdict` for
    // every login it finds (nothing when empty).
    QString JqDatabase(const QStringList& users, const QString& verdict)
    {
        const QString db = Path("jq/jq.db");
        plat::CloseAllDatabases();
        QFile::remove(db);
        QDir().mkpath(Path("jq"));
        QFile(db).open(QIODevice::WriteOnly);
        jqIntervalMs_ = verdict == "1" ? kAnsweredIntervalMs : kScaledIntervalMs;
        RunSql(db, "create table sys_login (LoginID integer primary key, username text, password text, "
                   "loginresult integer)");
        for (const QString& u : users)
            RunSql(db, "insert into sys_login (username, password) values (?, '')", {u});
        plat::CloseAllDatabases();
        const QString body = verdict.isEmpty()
                                 ? QString("echo started >> started.txt")
                                 : QString("echo started >> started.txt\n"
                                           "sqlite3 -cmd '.timeout 5000' jq.db \"update sys_login set loginresult = %1 "
                                           "where password = 'jq-pw'\"")
                                       .arg(verdict);
        PzSet().writeString("SC_Param", "LogExePath", StubProgram("jq/login.sh", body));
        PzSet().writeString("SC_Param", "DataBasePath", db);
        LoadUploadSettings();
        return db;
    }
    QString PasswordsLeftIn(const QString& db)
    {
        QString out;
        QSqlQuery q = RunSql(db, "select password from sys_login");
        while (q.next())
            out += q.value(0).toString();
        plat::CloseAllDatabases();
        return out;
    }
    // The login window with the typed login, OK pressed: true when it closed logged in.
    bool WindowLogin(const QString& user, const QString& password)
    {
        TFrm_login w;
        w.show();
        w.Cb_user->setEditText(user);
        w.Et_pwd->setText(password);
        w.btn_ok->click();
        const bool in = w.LoggedIn() && w.result() == QDialog::Accepted;
        EXPECT_EQ(in, w.isHidden()) << "the window closes exactly on a login";
        EXPECT_TRUE(w.btn_ok->isEnabled()) << "OK comes back";
        EXPECT_TRUE(w.PB_login->isHidden());
        return in;
    }

    MemoryKeyring keyring_;
    bool reachable_ = true;
    int settingsOpened_ = 0;
    int jqIntervalMs_ = kScaledIntervalMs;
};

// Every platform login: the start-up logins by their result (0 ends the program, 1
// logged in, 2 the login window) and the window's platform logins by whether the
// window closed logged in; the user and role afterwards and what the operator was told.
TEST_F(PlatformLoginsTest, LoginsByPlatformAndOutcome)
{
    const QString ownerOnly = Path("pw-owner");
    const QString readable = Path("pw-readable");
    for (const auto& [path, perms] : {std::pair{ownerOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner},
                                      std::pair{readable, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                              QFileDevice::ReadGroup | QFileDevice::ReadOther}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("999999\n");
        f.close();
        ASSERT_TRUE(f.setPermissions(perms));
    }
    enum Way { Startup, Window };
    struct Case {
        const char* name;
        int code;
        std::function<void()> arrange;
        Way way;
        QStringList args;      // Startup: the command line after the program
        QByteArray input;      //          standard input
        QString user, password; // Window: typed
        int result;            // Startup: 0, 1, 2; Window: 1 logged in, 0 not
        QString userAfter;     // "" nobody logged in
        int power;
        QString told;          // part of the last message, "" for none
    };
    const std::vector<Case> cases = {
        {"2 no network", 2, [&] { reachable_ = false; MhxcLibrary("1"); }, Startup, {}, {}, {}, {}, 2, "", 0, ""},
        {"2 refused", 2, [&] { MhxcLibrary("0"); }, Startup, {}, {}, {}, {}, 0, "", 0, ""},
        {"2 logged in", 2, [&] { MhxcLibrary("1"); }, Startup, {}, {}, {}, {}, 1, "操作员", 5, ""},
        {"7 password on standard input", 7, {}, Startup, {"admin"}, "999999\n", {}, {}, 1, "admin", 9, ""},
        {"7 owner-only password file", 7, {}, Startup, {"tester", "--password-file", ownerOnly}, {}, {}, {}, 0, "", 0,
         "密码输入错误，请确认！"},
        {"7 owner-only file, its user", 7, {}, Startup, {"admin", "--password-file=" + ownerOnly}, {}, {}, {}, 1, "admin",
         9, ""},
        {"7 file others may read", 7, {}, Startup, {"admin", "--password-file", readable}, {}, {}, {}, 0, "", 0,
         "只有本用户可以读写"},
        {"7 password as an argument", 7, {}, Startup, {"admin", "999999"}, {}, {}, {}, 0, "", 0, "密码不能写在命令行上"},
        {"7 no user", 7, {}, Startup, {}, "999999\n", {}, {}, 0, "", 0, "用户名为空，请确认！"},
        {"7 unknown user", 7, {}, Startup, {"nobody"}, "1\n", {}, {}, 0, "", 0, "用户名输入错误，请确认！"},
        {"7 wrong password", 7, {}, Startup, {"admin"}, "111111\n", {}, {}, 0, "", 0, "密码输入错误，请确认！"},
        {"15 one logged-in user", 15, [&] { UserTable({" 张工 =1"}); }, Startup, {}, {}, {}, {}, 1, "张工", 5, ""},
        {"15 not logged in", 15, [&] { UserTable({"张工=0"}); }, Startup, {}, {}, {}, {}, 0, "", 0, "登陆失败"},
        {"15 two rows", 15, [&] { UserTable({"张工=1", "李工=1"}); }, Startup, {}, {}, {}, {}, 0, "", 0, "登陆失败"},
        {"15 no database", 15, [&] {
             PzSet().writeString("SC_Param", "DataBasePath", Path("none.mdb"));
             LoadUploadSettings();
         }, Startup, {},
         {}, {}, {}, 0, "", 0, "登陆失败"},
        {"11 answered", 11, [&] { JqDatabase({"jq-old"}, "1"); }, Window, {}, {}, "王工", "jq-pw", 1, "王工", 5, ""},
        {"11 refused", 11, [&] { JqDatabase({}, "0"); }, Window, {}, {}, "王工", "jq-pw", 0, "", 0,
         "登录失败，请检查上传参数设置是否正确或者用户名和密码是否正确。"},
        {"11 not answered", 11, [&] { JqDatabase({}, ""); }, Window, {}, {}, "王工", "jq-pw", 0, "", 0,
         "登录失败，请检查上传参数设置"},
        {"32 logged in", 32, [&] { SetQmwfTaskClient(std::make_unique<FakeQmwfLogin>(1)); }, Window, {}, {}, "U7",
         "qm-pw", 1, "U7", 5, ""},
        {"32 refused", 32, [&] { SetQmwfTaskClient(std::make_unique<FakeQmwfLogin>(0)); }, Window, {}, {}, "U7", "x", 0,
         "", 0, "失败"},
        {"32 component failed", 32, [&] { SetQmwfTaskClient(nullptr); }, Window, {}, {}, "U7", "x", 0, "", 0,
         "本系统不能使用平台的COM组件。"},
        {"32 no connection", 32, [&] { SetQmwfTaskClient(std::make_unique<FakeQmwfLogin>(9)); }, Window, {}, {}, "U7",
         "x", 0, "", 0, "远程连接错误"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reachable_ = true;
        CurUser = {};
        UseCode(c.code);
        if (c.arrange)
            c.arrange();
        prompt_.ClearShown();
        if (c.way == Startup) {
            QBuffer in;
            in.setData(c.input);
            in.open(QIODevice::ReadOnly);
            EXPECT_EQ(PlatformStartupLogin(c.args, in, [this] { ++settingsOpened_; }), c.result);
        } else {
            EXPECT_EQ(WindowLogin(c.user, c.password), c.result == 1);
        }
        EXPECT_EQ(CurUser.UserName, c.userAfter);
        if (!c.userAfter.isEmpty())
            EXPECT_EQ(CurUser.Power, c.power);
        if (c.told.isEmpty()) {
            EXPECT_EQ(prompt_.Last(), nullptr) << prompt_.Last()->text.toStdString();
        } else {
            ASSERT_NE(prompt_.Last(), nullptr);
            EXPECT_TRUE(prompt_.Last()->text.contains(c.told)) << prompt_.Last()->text.toStdString();
        }
        UnloadMhxcLibrary();
    }
    EXPECT_EQ(settingsOpened_, 1) << "only the missing platform database asks for the settings";
}

// JQ: the window lists the platform's users and those who logged in before, the
// login program is started once per login and learns the password from sys_login, the
// password leaves the table again when the wait ends, a new user joins the history.
TEST_F(PlatformLoginsTest, JqWindowListsUsersAndKeepsNoPassword)
{
    UseCode(11);
    plat::IniFile(PathInfo.sSysPath + "setup.ini").writeString("Login", "1", "赵工");
    const QString db = JqDatabase({"钱工", "孙工"}, "1");
    {
        TFrm_login w;
        EXPECT_TRUE(w.CB_rem->isHidden());
        EXPECT_FALSE(w.Btn_DB->isHidden());
        EXPECT_EQ(w.Cb_user->currentText(), "孙工") << "the platform's last user stands in the box";
        QStringList items;
        for (int i = 0; i < w.Cb_user->count(); ++i)
            items << w.Cb_user->itemText(i);
        EXPECT_EQ(items, QStringList{"赵工"}) << "the local users are not offered";
    }
    EXPECT_TRUE(WindowLogin("孙工", "jq-pw"));
    EXPECT_TRUE(WindowLogin("赵工", "jq-pw"));
    EXPECT_EQ(PasswordsLeftIn(db), "");
    QFile started(Path("jq/started.txt"));
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(started.readAll().count("started"), 2);
    EXPECT_EQ(JqLoginHistory(), (QStringList{"1=赵工", "2=孙工"}));

    // Not answered: about 51 looks, then the failure; no password left either.
    JqDatabase({}, "");
    EXPECT_FALSE(WindowLogin("孙工", "jq-pw"));
    EXPECT_EQ(PasswordsLeftIn(db), "");
    // No login program set: nothing started, no wait.
    PzSet().writeString("SC_Param", "LogExePath", "");
    LoadUploadSettings();
    EXPECT_FALSE(WindowLogin("孙工", "jq-pw"));

    // Without the platform database the window asks for the settings first.
    PzSet().writeString("SC_Param", "DataBasePath", "");
    LoadUploadSettings();
    prompt_.ClearShown();
    TFrm_login w;
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_EQ(prompt_.Last()->text, "请先设置上传参数。");
    EXPECT_EQ(settingsOpened_, 1);
}

// QMWF: the user code in pz_set.ini, the password in the keyring only (and taken out
// of pz_set.ini where an older version left it), both filled in at the next show;
// the client is asked with the configured server.
TEST_F(PlatformLoginsTest, QmwfPasswordGoesToTheKeyring)
{
    UseCode(32);
    PzSet().writeString("TestType_CS_QMWFKJ_server", "serverIP", "10.0.0.5");
    PzSet().writeString("TestType_CS_QMWFKJ_server", "port", "9100");
    PzSet().writeString("TestType_CS_QMWFKJ_server", "userPwd", "old-clear");
    SetQmwfTaskClient(std::make_unique<FakeQmwfLogin>(1));
    EXPECT_TRUE(WindowLogin("U7", "qm-pw"));
    EXPECT_EQ(FakeQmwfLogin::asked, (QStringList{"10.0.0.5", "9100", "U7", "qm-pw"}));
    EXPECT_EQ(PzSet().readString("TestType_CS_QMWFKJ_server", "userCode"), "U7");
    EXPECT_FALSE(PzSet().valueExists("TestType_CS_QMWFKJ_server", "userPwd"));
    EXPECT_FALSE(PzSetText().contains("qm-pw"));
    EXPECT_EQ(keyring_.kept[QmwfKeyringName("U7")], "qm-pw");
    EXPECT_EQ(keyring_.kept.count("U7"), 0u) << "apart from a local user of that name";
    {
        TFrm_login w;
        w.show();
        EXPECT_EQ(w.Cb_user->currentText(), "U7");
        EXPECT_EQ(w.Et_pwd->text(), "qm-pw");
        EXPECT_FALSE(w.Btn_DB->isHidden());
        // Not to be remembered: the keyring forgets it.
        w.CB_rem->setChecked(false);
        w.btn_ok->click();
        EXPECT_TRUE(w.LoggedIn());
    }
    EXPECT_EQ(keyring_.kept.count(QmwfKeyringName("U7")), 0u);
}

} // namespace
