/*
 * Exercises the local login against a freshly made installation with its own system database,
 * setup.ini and keyring. CheckLogin gives 0 for a login, 1 for an unknown name and 2 for a wrong
 * password, and LocalLoginOk adds the messages and the limit on wrong attempts. The users live in
 * the database, the service codes in setup.ini and remembered passwords in the keyring, so the
 * tests look at each of these places after a call.
 */
#include <QSqlQuery>

#include "tools/admin/installation.h"
#include "main/core/password.h"
#include "main/core/type_databases.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "shell_fixture.h"

namespace {

QString SysDb()
{
    return PathInfo.sDBPath + QStringLiteral("SystemInfo.mdb");
}

// "<missing>" tells an absent row from an empty value, so a test that expects "" also proves that
// the row is there.
QString SetValue(const char* name)
{
    QSqlQuery q = RunSql(SysDb(), "select SetValue from SystemSet where SetName = ?", {QString::fromLatin1(name)});
    return q.next() ? q.value(0).toString() : QStringLiteral("<missing>");
}

class LoginTest : public ShellTest {};

TEST_F(LoginTest, OutcomesOfTheLocalCheck)
{
    // Service codes win over the name: they log in with an empty or unknown name, and also with
    // the known name "tester". Blanks around a code are dropped, as the Debug2 row shows, whereas
    // " service " with blanks is an unknown name. A login keeps the name as typed, "ADMIN"
    // included. Debug codes give power 15 and the service items; SuperDebug gives 20 and the test
    // parameters as well.
    struct {
        const char* user;
        QString password;
        int result;
        const char* loggedIn; // CurUser afterwards ("" = unchanged)
        int power;
        bool serviceItems;
        bool testParams;
    } cases[] = {
        {"tester", "111111", 0, "tester", 1, false, false},
        {"ADMIN", "999999", 0, "ADMIN", 9, false, false},       // names compare without case
        {"service", "101010", 0, "service", 10, false, false},
        {" service ", "101010", 1, "", 0, false, false},         // names are compared as typed
        {"tester", "999999", 2, "", 0, false, false},            // another user's password
        {"tester", "", 2, "", 0, false, false},
        {"nobody", "111111", 1, "", 0, false, false},
        {"' or '1'='1", "x", 1, "", 0, false, false},            // injection text is just a name
        {"tester' --", "111111", 1, "", 0, false, false},
        {"x'; delete from userinfo; --", "1", 1, "", 0, false, false},
        {"", codes.login.Debug1, 0, "调试员", 15, true, false},   // service codes ignore the name
        {"nobody", " " + codes.login.Debug2 + " ", 0, "调试员", 15, true, false},
        {"tester", codes.login.SuperDebug, 0, "超级调试员", 20, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " / " + c.password.toStdString());
        // Starting without a user makes a refused check visible: name and power must still be
        // empty and 0 afterwards.
        CurUser = {};
        ServiceMenus = {true, true}; // every check starts by hiding them
        EXPECT_EQ(CheckLogin(QString::fromUtf8(c.user), c.password, false), c.result);
        EXPECT_EQ(CurUser.UserName, QString::fromUtf8(c.loggedIn));
        EXPECT_EQ(CurUser.Power, c.power);
        EXPECT_EQ(ServiceMenus.serviceItems, c.serviceItems);
        EXPECT_EQ(ServiceMenus.testParamsItem, c.testParams);
    }
    // The injection attempts changed nothing.
    QSqlQuery q = RunSql(SysDb(), "select count(*) from userinfo");
    // The starter installation has three users. Fewer rows would mean that text typed as a name
    // had been run as SQL.
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 3);
}

// The codes belong to the installation: hashed in its setup.ini, changed there, and
// a missing key opens nothing (no code is built into the program).
TEST_F(LoginTest, ServiceCodesAreTheInstallationsOwn)
{
    plat::IniFile setup(PathInfo.sSysPath + "setup.ini");
    for (const char* key : {"Updater1", "Updater2", "Debug1", "Debug2", "SuperDebug"}) {
        const QString stored = setup.readString("LoginCodes", key);
        EXPECT_TRUE(IsPasswordHash(stored)) << key << " is kept as a salted hash";
    }
    for (const QString& code : {codes.login.Updater1, codes.login.Debug1, codes.login.SuperDebug})
        EXPECT_FALSE(setup.readString("LoginCodes", "Debug1").contains(code));

    SetServiceCode(dir.path(), "Debug1", "d-777");
    // Emptied here and deleted below, since the two are different states of the file and both must
    // refuse. The empty password tried further down must not match the empty key either.
    setup.writeString("LoginCodes", "SuperDebug", "");
    setup.deleteKey("LoginCodes", "Debug2");
    // "nobody" is no user, so 1 means that the text matched no code. With a known name the same
    // refusal would give 2.
    EXPECT_EQ(CheckLogin("nobody", "d-777", false), 0);
    EXPECT_EQ(CurUser.Power, 15);
    CurUser = {};
    EXPECT_EQ(CheckLogin("nobody", codes.login.Debug1, false), 1) << "the old code no longer opens the role";
    EXPECT_EQ(CheckLogin("nobody", codes.login.Debug2, false), 1) << "a missing key opens nothing";
    EXPECT_EQ(CheckLogin("nobody", codes.login.SuperDebug, false), 1) << "an empty key opens nothing";
    EXPECT_EQ(CheckLogin("nobody", "", false), 1);
    // The codes every installation once shared open nothing.
    for (const char* old : {"40936152", "yoq40936152", "13974402258", "70694", "70695"})
        EXPECT_EQ(CheckLogin("nobody", old, false), 1) << old;
    // An updater code would have asked for the program's end, so 0 shows that none of the texts
    // above was taken for one.
    EXPECT_EQ(ends, 0) << "no updater was started";
}

TEST_F(LoginTest, UpdaterCodeStartsTheUpdaterOrSaysWhyNotAndEndsTheProgram)
{
    // An updater code doesn't log anybody in: the call still returns 2, as for a wrong password.
    // No updater can be found here, so the start fails with a message, yet the end of the program
    // is requested all the same.
    EXPECT_EQ(CheckLogin("tester", codes.login.Updater1, false), 2);
    ASSERT_NE(prompt.Last(), nullptr);
    EXPECT_EQ(prompt.Last()->text, QStringLiteral("Error: 指定的文件没有找到."));
    EXPECT_EQ(prompt.Last()->caption, QStringLiteral("提  示"));
    EXPECT_EQ(ends, 1);
}

TEST_F(LoginTest, ThirdWrongPasswordEndsTheProgram)
{
    // Relies on LoginFailCount being set to 0 in SetUp, as the count is a global. Attempts 1 and 2
    // only show the message; the third shows it too, then the closing text, and requests the end
    // once.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(LocalLoginOk("tester", "wrong", true), 2);
        EXPECT_EQ(ends, i == 3 ? 1 : 0) << "attempt " << i;
    }
    EXPECT_EQ(prompt.ShownTexts(),
              QStringList({"密码输入错误，请确认 ！", "密码输入错误，请确认 ！", "密码输入错误，请确认 ！",
                           "密码输入错误超过三次，软件自动关闭 ！"}));
    prompt.ClearShown();
    // An unknown name has its own message and return value.
    EXPECT_EQ(LocalLoginOk("ghost", "x", true), 1);
    EXPECT_EQ(prompt.ShownTexts(), QStringList({"用户名输入错误，请确认！"}));
    EXPECT_EQ(LocalLoginOk("  ", "x", true), -1) << "an empty name does nothing";
}

TEST_F(LoginTest, RememberedLoginKeepsTheNameAndThePasswordOnlyInTheKeyring)
{
    // With the last argument true the name and the flag go into SystemSet, while the Password row
    // stays empty and the password goes into the keyring alone.
    ASSERT_EQ(CheckLogin("tester", "111111", true), 0);
    EXPECT_EQ(SetValue("LoginUser"), "tester");
    EXPECT_EQ(SetValue("RemPassword"), "1");
    EXPECT_EQ(SetValue("Password"), "");
    EXPECT_EQ(keyring.kept["tester"], "111111");
    EXPECT_EQ(RememberedPassword("tester"), "111111");

    // Logging in without the wish to be remembered undoes the earlier one, both in the database
    // and in the keyring.
    ASSERT_EQ(CheckLogin("tester", "111111", false), 0);
    EXPECT_EQ(SetValue("LoginUser"), "");
    EXPECT_EQ(SetValue("RemPassword"), "0");
    EXPECT_TRUE(keyring.kept.empty());

    // Without a keyring answering, the name is remembered and the password nowhere.
    keyring.answers = false;
    // The login must succeed even though the keyring refuses to store. RememberedPassword then
    // gives an empty text, and the password is not put into the database as a substitute.
    ASSERT_EQ(CheckLogin("admin", "999999", true), 0);
    EXPECT_EQ(SetValue("LoginUser"), "admin");
    EXPECT_EQ(SetValue("Password"), "");
    EXPECT_EQ(RememberedPassword("admin"), "");

    // Service users are never remembered.
    keyring.answers = true;
    ASSERT_EQ(CheckLogin("service", "101010", true), 0);
    // Still "admin" from the login before: a service login leaves the remembered name alone and
    // doesn't clear it.
    EXPECT_EQ(SetValue("LoginUser"), "admin");
    EXPECT_EQ(keyring.kept.count("service"), 0u);
}

TEST_F(LoginTest, StoredPasswordsAreSaltedDigestsThatGiveNothingBack)
{
    const QString pw = QStringLiteral("111111");
    QSqlQuery q = RunSql(SysDb(), "select UserName, password from userinfo");
    int rows = 0;
    while (q.next()) {
        ++rows;
        const QString stored = q.value(1).toString();
        EXPECT_TRUE(IsPasswordHash(stored)) << stored.toStdString();
        // Each row is searched for all three starter passwords, plain and in Base64 and hex,
        // because those two forms can be turned back without any key.
        for (const QString& plain : {QStringLiteral("111111"), QStringLiteral("999999"), QStringLiteral("101010")}) {
            EXPECT_FALSE(stored.contains(plain));
            EXPECT_FALSE(stored.contains(QString::fromLatin1(plain.toUtf8().toBase64())));
            EXPECT_FALSE(stored.contains(QString::fromLatin1(plain.toUtf8().toHex())));
        }
    }
    // Guards the loop above, which would pass without checking anything if the query returned no
    // rows.
    EXPECT_EQ(rows, 3);
    // The same password twice gives two different texts (salt), both verifying.
    const QString a = HashPassword(pw), b = HashPassword(pw);
    // Because the salt differs each time, two hashes of one password can't be compared as text.
    // Checking a password has to go through VerifyPassword.
    EXPECT_NE(a, b);
    EXPECT_TRUE(VerifyPassword(pw, a));
    EXPECT_TRUE(VerifyPassword(pw, b));
    // A remembered login leaves no form of it in the system database.
    ASSERT_EQ(CheckLogin("tester", pw, true), 0);
    QSqlQuery set = RunSql(SysDb(), "select SetValue from SystemSet");
    while (set.next())
        EXPECT_FALSE(set.value(0).toString().contains(pw));
}

TEST_F(LoginTest, LoadSystemSetListsUsersBelowTheServiceLevel)
{
    QStringList users;
    // The result tells how much was found: 2 with settings and listed users, 1 with settings only,
    // 0 when SystemSet is empty.
    EXPECT_EQ(LoadSystemSet(&users), 2);
    EXPECT_EQ(users, QStringList({"tester", "admin"}));
    // Setting names are looked up without regard to case.
    EXPECT_EQ(SystemSetValue("remPASSWORD"), "0");
    // Removes the two listed users but keeps the service user, so the empty list below shows that
    // users from role 10 upward are left out.
    RunSql(SysDb(), "delete from userinfo where RoleID < 10");
    users.clear();
    EXPECT_EQ(LoadSystemSet(&users), 1);
    EXPECT_TRUE(users.isEmpty());
    RunSql(SysDb(), "delete from SystemSet");
    EXPECT_EQ(LoadSystemSet(&users), 0);
}

} // namespace
