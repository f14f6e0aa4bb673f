// The local login: a user of table `userinfo` (password checked against its salted
// digest, password.h), the service codes that open the two debug roles or start an
// updater, and the remembered last login.
//
// The service codes are settings of the installation, never part of the program:
// section [LoginCodes] of SystemSet/setup.ini, each key a salted hash of its code
// (password.h) as `xovadmin create` writes it, or the code itself where a
// laboratory set it by hand:
//   [LoginCodes]
//   Updater1=...      starts the updater xov_update (kept as xov_update.bbb)
//   Updater2=...      starts the updater xov_updateu
//   Debug1=...        debug role 15 ("调试员")
//   Debug2=...        debug role 15
//   SuperDebug=...    super-debug role 20 ("超级调试员")
// A code is compared with the trimmed typed password; a missing or empty key
// opens nothing.
//
// A remembered login keeps the user name in table `SystemSet`; the password only in
// the desktop keyring (PasswordKeyring) when one answers, otherwise nowhere. The
// `SystemSet` row "Password" is always left empty.
#pragma once

#include <functional>
#include <optional>
#include <QString>
#include <QStringList>
#include "main/core/hook.h"

struct LoginCodes {
    QString Updater1, Updater2, Debug1, Debug2, SuperDebug;
};
// Reads [LoginCodes] of PathInfo.sSysPath + "setup.ini" (missing keys stay empty).
LoginCodes LoadLoginCodes();

// The desktop keyring that holds a remembered password. Calls may fail (no keyring
// service answering): Store then returns false and Read gives nothing.
class PasswordKeyring {
public:
    virtual ~PasswordKeyring() = default;
    virtual bool Store(const QString& user, const QString& password) = 0;
    virtual std::optional<QString> Read(const QString& user) = 0;
    virtual void Remove(const QString& user) = 0;
};
// The keyring in use; none (nullptr) means passwords are never remembered.
void SetPasswordKeyring(PasswordKeyring* keyring);
PasswordKeyring* CurrentPasswordKeyring();

// The service menu items a login shows: N_XZXS, N_posi, N_GSDS and N_Other for
// both debug roles, N_TestParams for the super-debug role only. Every CheckLogin
// first hides them all; the main window applies this state after a login.
struct ServiceMenuState {
    bool serviceItems = false;
    bool testParamsItem = false;
};
extern ServiceMenuState ServiceMenus;

// Called when a login ends the program (an updater code, three wrong passwords).
// The end takes effect once the current event has been handled.
extern Hook<void()> RequestProgramEnd;

// One entry per SystemSet row: "SetName=SetValue" (made by LoadSystemSet).
extern QStringList SystemSetList;
// Wrong passwords typed in the login window since the program started.
extern int LoginFailCount;

// 0 logged in (CurUser set), 1 no such user, 2 wrong password. The user name is
// compared as the database compares names (without regard to case) and only ever
// as a bound value. Database failures throw AppError.
int CheckLogin(const QString& user, const QString& password, bool remember);

// For users below the service level (Power < 10): remembers user name and password
// (the password in the keyring only) or forgets both.
void SaveLoginSetting(const QString& user, const QString& password, bool remember);

// Fills SystemSetList from table SystemSet and `userNames` with the users whose
// RoleID is below 10, in table order. 2 when there are such users, else 1 when
// SystemSet has rows, else 0. Database failures throw AppError.
int LoadSystemSet(QStringList* userNames = nullptr);
// The value of a SystemSetList entry (name compared without regard to case), or "".
QString SystemSetValue(const QString& name);
// The password remembered for `user` in the keyring, or "".
QString RememberedPassword(const QString& user);

// The OK button of the login window for the local check (no platform login):
// messages through the prompt service, caption "提  示". Returns the CheckLogin
// result, or -1 for an empty user name (nothing happens then). After the third
// wrong password it says so and asks the program to end (RequestProgramEnd).
int LocalLoginOk(const QString& user, const QString& password, bool remember);
