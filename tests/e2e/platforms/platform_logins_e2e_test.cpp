// The platforms' logins through Kalmora's real start-up: the JQ login in the real
// login window with a stub login program answering in the platform's database, the
// QMWF login through the window with the platform client's fake, and the command
// line's user with the password in an owner-only file (no login window at all).
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>

#include "e2e/e2e_support.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/login.h"
#include "main/core/scripted_prompt.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/ui/shell_fixture.h"
#include "main/platforms/platform_groups.h"
#include "main/platforms/platform_logins.h"
#include "platform/db.h"
#include "platform/ini.h"

namespace {

class QmwfAccepts : public QmwfTaskClient {
public:
    QString GetTaskNOByUserCode(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    int Login(const QString&, const QString&, const QString&, const QString& password) override
    {
        return password == "qm-pw" ? 1 : 0;
    }
};

class PlatformLoginsProgramTest : public ProgramOnSimTest {
protected:
    void TearDown() override
    {
        ProgramOnSimTest::TearDown();
        SetQmwfTaskClient(nullptr);
    }
    // A password file as a platform hands it over: the password on one line, owner-only.
    QString PasswordFile(const char* password)
    {
        const QString file = dir.path() + "/pw";
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(password) + "\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return file;
    }
    // Types the login into the login window and presses OK, once; what it offered.
    struct Seen {
        bool shown = false, uploadSettingsButton = false, rememberBox = false;
    };
    void AnswerLogin(ModalAnswers& answers, Seen& seen, const QString& user, const QString& password)
    {
        answers.On("TFrm_login", [&seen, user, password](QWidget* w) {
            if (seen.shown)
                return;
            seen.shown = true;
            seen.uploadSettingsButton = Child<QPushButton>(w, "Btn_DB")->isVisible();
            seen.rememberBox = Child<QCheckBox>(w, "CB_rem")->isVisible();
            Child<QComboBox>(w, "Cb_user")->setEditText(user);
            Child<QLineEdit>(w, "Et_pwd")->setText(password);
            Child<QPushButton>(w, "btn_ok")->click();
        });
        answers.Start();
    }
};

TEST_F(PlatformLoginsProgramTest, JqLoginProgramAnswersInTheRealLoginWindow)
{
    SetExchange(dir.path(), 1, 11);
    const QString jq = dir.path() + "/jq";
    QDir().mkpath(jq);
    QFile(jq + "/jq.db").open(QIODevice::WriteOnly); // an empty file is an empty database
    RunSql(jq + "/jq.db", "create table sys_login (LoginID integer primary key, username text, password text, "
                          "loginresult integer)");
    plat::CloseAllDatabases();
    // The platform's login program: accepts its password, writes its verdict.
    QFile program(jq + "/login.sh");
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\ncd \"$(dirname \"$0\")\"\n"
                  "sqlite3 -cmd '.timeout 5000' jq.db \"update sys_login set loginresult = 1 where password = 'jq-pw'\"\n");
    program.close();
    program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    PzSet().writeString("SC_Param", "DataBasePath", jq + "/jq.db");
    PzSet().writeString("SC_Param", "LogExePath", jq + "/login.sh");
    PzSet().writeInteger("SC_Param", "PlatformLoginPower", 2);

    ModalAnswers answers;
    Seen seen;
    AnswerLogin(answers, seen, "王工", "jq-pw");
    TFrm_main* w = StartProgram();
    ASSERT_NE(w, nullptr) << (prompt.Last() ? prompt.Last()->text.toStdString() : "");
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.uploadSettingsButton);
    EXPECT_FALSE(seen.rememberBox);
    EXPECT_EQ(CurUser.UserName, "王工");
    EXPECT_EQ(CurUser.Power, 2);
    EXPECT_EQ(w->Pnl_username->text(), "登陆用户名：王工");
    EXPECT_EQ(plat::IniFile(dir.path() + "/SystemSet/setup.ini").readString("Login", "1"), "王工");
    QSqlQuery q = RunSql(jq + "/jq.db", "select password, loginresult from sys_login where username = '王工'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "") << "the password does not stay in the platform's file";
    EXPECT_EQ(q.value(1).toInt(), 1);
}

TEST_F(PlatformLoginsProgramTest, QmwfLoginKeepsThePasswordInTheKeyring)
{
    SetExchange(dir.path(), 1, 32);
    SetQmwfTaskClient(std::make_unique<QmwfAccepts>());
    ModalAnswers answers;
    Seen seen;
    AnswerLogin(answers, seen, "U7", "qm-pw");
    TFrm_main* w = StartProgram();
    ASSERT_NE(w, nullptr) << (prompt.Last() ? prompt.Last()->text.toStdString() : "");
    EXPECT_TRUE(seen.uploadSettingsButton);
    EXPECT_EQ(CurUser.UserName, "U7");
    EXPECT_EQ(CurUser.Power, 1) << "the platform login role, by default the tester's";
    EXPECT_EQ(PzSet().readString("TestType_CS_QMWFKJ_server", "userCode"), "U7");
    EXPECT_FALSE(PzSet().valueExists("TestType_CS_QMWFKJ_server", "userPwd"));
    EXPECT_EQ(keyring.kept[QmwfKeyringName("U7")], "qm-pw");
}

TEST_F(PlatformLoginsProgramTest, CommandLineUserWithOwnerOnlyPasswordFile)
{
    SetExchange(dir.path(), 1, 7);
    const QString file = PasswordFile("999999");
    ScriptedLogin login("tester", "111111");
    TFrm_main* w = StartProgram({"admin", "--password-file", file});
    ASSERT_NE(w, nullptr) << (prompt.Last() ? prompt.Last()->text.toStdString() : "");
    EXPECT_EQ(login.Attempts(), 0) << "no login window";
    EXPECT_EQ(CurUser.UserName, "admin");
    EXPECT_EQ(CurUser.Power, 9);
    EXPECT_EQ(w->Pnl_username->text(), "登录用户名： admin");
    app.reset();

    // A password on the command line is refused and the program does not start.
    CurUser = {};
    EXPECT_EQ(StartProgram({"admin", "999999"}), nullptr);
    ASSERT_NE(prompt.Last(), nullptr);
    EXPECT_TRUE(prompt.Last()->text.contains("密码不能写在命令行上"));
    EXPECT_EQ(CurUser.UserName, "");
}

// A refused command-line login ends the program with a status the platform that
// started it can see.
TEST_F(PlatformLoginsProgramTest, RefusedCommandLineLoginEndsWithAFailureStatus)
{
    SetExchange(dir.path(), 1, 7);
    const QString file = PasswordFile("not-the-password");
    ScriptedLogin login("tester", "111111");
    CurUser = {};
    KalmoraOptions o = TestAppOptions(dir.path(), &keyring);
    o.arguments = {"admin", "--password-file", file};
    app = std::make_unique<KalmoraApp>(o);
    // Should the program start after all, its loop ends by itself.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, &QCoreApplication::quit);
    guard.start(30000);
    EXPECT_NE(app->Exec(), 0);
    EXPECT_EQ(CurUser.UserName, "");
    EXPECT_EQ(login.Attempts(), 0) << "no login window";
    ASSERT_NE(prompt.Last(), nullptr);
}

// The platform's database names its one logged-in user before the main window shows;
// without such a user the program does not start.
TEST_F(PlatformLoginsProgramTest, PlatformUserTableLogsInAtTheWindowsCreation)
{
    SetExchange(dir.path(), 1, 15);
    const QString db = dir.path() + "/platform15.mdb";
    QFile(db).open(QIODevice::WriteOnly);
    RunSql(db, "create table UserLogin (LoginName text, LoginOk integer)");
    RunSql(db, "insert into UserLogin values (' 张工 ', 1)");
    plat::CloseAllDatabases();
    PzSet().writeString("SC_Param", "DataBasePath", db);
    ScriptedLogin login("tester", "111111");
    TFrm_main* w = StartProgram();
    ASSERT_NE(w, nullptr) << (prompt.Last() ? prompt.Last()->text.toStdString() : "");
    EXPECT_EQ(login.Attempts(), 0) << "no login window";
    EXPECT_EQ(CurUser.UserName, "张工");
    EXPECT_EQ(CurUser.Power, 1);
    EXPECT_EQ(w->Pnl_username->text(), "登陆用户名：张工");
    app.reset();

    RunSql(db, "update UserLogin set LoginOk = 0");
    plat::CloseAllDatabases();
    CurUser = {};
    prompt.ClearShown();
    EXPECT_EQ(StartProgram(), nullptr);
    ASSERT_NE(prompt.Last(), nullptr);
    EXPECT_EQ(prompt.Last()->text, "登陆失败");
    EXPECT_EQ(login.Attempts(), 0);
}

} // namespace
