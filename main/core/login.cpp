/*
 * Checks a typed name and password first against the service codes of the setup ini and then
 * against table userinfo, leaving the outcome in CurUser and ServiceMenus. LocalLoginOk is the
 * window's way in: it calls CheckLogin, turns the result into messages and counts wrong passwords.
 * After a remembered user login the name goes to SystemSet and the password to the installed
 * keyring, from which RememberedPassword reads it back. SystemSetValue answers from the list
 * LoadSystemSet fills, so the load has to come first.
 */
#include "main/core/login.h"
#include "main/core/setup_files.h"

#include <QFile>
#include <QSqlQuery>

#include "main/core/access_gates.h"
#include "main/core/app_error.h"
#include "main/core/password.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "main/core/hook.h"

ServiceMenuState ServiceMenus;
Hook<void()> RequestProgramEnd{"RequestProgramEnd"};
QStringList SystemSetList;
int LoginFailCount = 0;

namespace {

PasswordKeyring* g_keyring = nullptr;


void EndProgram()
{
    // Without a program behind it the hook is unbound, and calling an empty std::function would
    // throw std::bad_function_call.
    if (RequestProgramEnd)
        RequestProgramEnd();
}

// The updater lies beside the program as "<base>.bbb" so that it is not started by
// accident; it gets its runnable name only for the moment it is started.
void StartUpdater(const QString& base)
{
    const QString kept = plat::JoinPath(PathInfo.sRootPath, base + QStringLiteral(".bbb"));
    const QString runnable = plat::JoinPath(PathInfo.sRootPath, base + QStringLiteral(".exe"));
    QFile::rename(kept, runnable);
    const plat::ShellResult r = plat::ShellExecute(QStringLiteral("open"), runnable);
    // The kept name is restored whether or not the start worked, because the next call looks for
    // the .bbb file again.
    QFile::rename(runnable, kept);
    if (!r.ok())
        Prompt()->SetTitleStr(QStringLiteral("提  示"), QStringLiteral("Error: ") + plat::ShellErrorText(r.code), 1);
    EndProgram();
}

void SetSystemSet(const QSqlDatabase& db, const char* name, const QString& value)
{
    // An update only: a SetName that has no row in SystemSet stays unwritten, since nothing is
    // inserted.
    RunSql(db, QStringLiteral("Update SystemSet set SetValue = ? where SetName = ?"),
           {value, QString::fromLatin1(name)});
}

QString StoredLoginUser(const QSqlDatabase& db)
{
    QSqlQuery q = RunSql(db, QStringLiteral("select SetValue from SystemSet where SetName = 'LoginUser'"));
    // Empty when the row is missing as well as when no user is remembered; SaveLoginSetting treats
    // both alike.
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

} // namespace

LoginCodes LoadLoginCodes()
{
    const plat::IniFile ini(SetupIniPath());
    const QString sec = QStringLiteral("LoginCodes");
    LoginCodes c;
    c.Updater1 = ini.readString(sec, QStringLiteral("Updater1"));
    c.Updater2 = ini.readString(sec, QStringLiteral("Updater2"));
    c.Debug1 = ini.readString(sec, QStringLiteral("Debug1"));
    c.Debug2 = ini.readString(sec, QStringLiteral("Debug2"));
    c.SuperDebug = ini.readString(sec, QStringLiteral("SuperDebug"));
    return c;
}

// Only the pointer is kept and nothing here deletes it, so the keyring must outlive its use or be
// replaced with nullptr first.
void SetPasswordKeyring(PasswordKeyring* keyring)
{
    g_keyring = keyring;
}

PasswordKeyring* CurrentPasswordKeyring()
{
    return g_keyring;
}

int CheckLogin(const QString& user, const QString& password, bool remember)
{
    // Reset before any check, so that items opened by an earlier debug login do not survive a
    // later ordinary or failed one.
    ServiceMenus = ServiceMenuState{};
    const LoginCodes codes = LoadLoginCodes();
    auto matches = [&password](const QString& code) { return CodeMatches(password, code); };

    if (matches(codes.Updater1))
        StartUpdater(QStringLiteral("xov_update"));
    if (matches(codes.Updater2))
        StartUpdater(QStringLiteral("xov_updateu"));
    // The debug roles return before userinfo is queried, so they open whatever user name was typed
    // and do not depend on that table.
    if (matches(codes.Debug1) || matches(codes.Debug2)) {
        CurUser.UserName = QStringLiteral("调试员");
        CurUser.Power = 15;
        ServiceMenus.serviceItems = true;
        return 0;
    }
    if (matches(codes.SuperDebug)) {
        CurUser.UserName = QStringLiteral("超级调试员");
        CurUser.Power = 20;
        ServiceMenus.serviceItems = true;
        ServiceMenus.testParamsItem = true;
        return 0;
    }

    QSqlQuery q = RunSql(SystemDbPath(), QStringLiteral("select * from userinfo where username = ?"), {user});
    if (!q.next())
        return 1;
    // A stored text that is no well-formed hash also gives 2, because VerifyPassword refuses what
    // it cannot parse.
    if (!VerifyPassword(password, FieldText(q, QStringLiteral("password"))))
        return 2;
    // CurUser changes only after the password has matched; results 1 and 2 leave the previous user
    // in place.
    CurUser.UserName = user.trimmed();
    CurUser.Power = FieldInt(q, QStringLiteral("RoleID"));
    // Ends the select before SaveLoginSetting updates the same database, where a read still open
    // could get in the way of the write.
    q.finish();
    SaveLoginSetting(user, password, remember);
    return 0;
}

void SaveLoginSetting(const QString& user, const QString& password, bool remember)
{
    // LocalLoginOk also comes here after a debug login. With Power 15 or 20 the function stops, so
    // a typed service code never reaches the keyring as a user's password.
    if (CurUser.Power >= 10)
        return;
    const QSqlDatabase db = OpenDb(SystemDbPath());
    PasswordKeyring* keyring = CurrentPasswordKeyring();
    // The table never holds the password, in whatever form.
    SetSystemSet(db, "Password", QString());
    if (remember) {
        SetSystemSet(db, "LoginUser", user);
        SetSystemSet(db, "RemPassword", QStringLiteral("1"));
        // If the new password cannot be stored, an older one under this name may be out of date,
        // so it is removed rather than offered at the next login.
        if (keyring && !keyring->Store(user.trimmed(), password))
            keyring->Remove(user.trimmed());
    } else {
        // Must be read before the next line empties the row: it tells whose password the keyring
        // may still hold.
        const QString before = StoredLoginUser(db);
        SetSystemSet(db, "LoginUser", QString());
        SetSystemSet(db, "RemPassword", QStringLiteral("0"));
        if (keyring) {
            keyring->Remove(user.trimmed());
            // With "A" remembered and "B" logging in without the tick, both entries are removed,
            // not just that of "B".
            if (!before.isEmpty() && before.compare(user.trimmed(), Qt::CaseInsensitive) != 0)
                keyring->Remove(before);
        }
    }
}

int LoadSystemSet(QStringList* userNames)
{
    // The list is rebuilt on each call, whereas `userNames` is only appended to and keeps what the
    // caller had in it.
    SystemSetList.clear();
    const QSqlDatabase db = OpenDb(SystemDbPath());
    QSqlQuery set = RunSql(db, QStringLiteral("select SetName, SetValue from SystemSet"));
    while (set.next())
        SystemSetList << set.value(0).toString().trimmed() + QLatin1Char('=') + set.value(1).toString().trimmed();
    QSqlQuery users = RunSql(db, QStringLiteral("select UserName from UserInfo where RoleID < 10 "));
    int count = 0;
    while (users.next()) {
        ++count;
        if (userNames)
            *userNames << users.value(0).toString().trimmed();
    }
    // Users take precedence over settings: one user below role 10 gives 2 even when SystemSet has
    // no rows.
    if (count > 0)
        return 2;
    return SystemSetList.isEmpty() ? 0 : 1;
}

QString SystemSetValue(const QString& name)
{
    for (const QString& e : SystemSetList) {
        // Split at the first '=', so a value may contain the sign itself: "Path=a=b" has the name
        // "Path" and the value "a=b". The first entry that matches wins.
        const int eq = e.indexOf(QLatin1Char('='));
        if (eq >= 0 && e.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return e.mid(eq + 1);
    }
    return QString();
}

QString RememberedPassword(const QString& user)
{
    PasswordKeyring* keyring = CurrentPasswordKeyring();
    if (!keyring || user.trimmed().isEmpty())
        return QString();
    // A failed read and an unknown user both become an empty string. The key is trimmed just as
    // SaveLoginSetting trims it when storing.
    return keyring->Read(user.trimmed()).value_or(QString());
}

int LocalLoginOk(const QString& user, const QString& password, bool remember)
{
    if (user.trimmed().isEmpty())
        return -1;
    const QString caption = QStringLiteral("提  示");
    const int r = CheckLogin(user, password, remember);
    if (r == 1) {
        Prompt()->SetTitleStr(caption, QStringLiteral("用户名输入错误，请确认！"), 1);
    } else if (r == 2) {
        Prompt()->SetTitleStr(caption, QStringLiteral("密码输入错误，请确认 ！"), 1);
        ++LoginFailCount;
        // The count is raised first, so the third wrong password makes it 3 and ends the program.
        // Unknown user names do not count, and a successful login in between does not set it back.
        if (LoginFailCount > 2) {
            Prompt()->SetTitleStr(caption, QStringLiteral("密码输入错误超过三次，软件自动关闭 ！"), 1);
            EndProgram();
        }
    } else if (r == 0) {
        SaveLoginSetting(user, password, remember);
    }
    return r;
}
