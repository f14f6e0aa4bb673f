// The logins of the platforms that vouch for the user themselves, in place of the
// local check of table userinfo, or hand the program its user:
//  - ULServer 7: the platform starts the program with the user name as its argument;
//    the password comes on standard input or from a file only its owner may read,
//    never as an argument (every user of the machine can read a command line);
//  - ULServer 15: the platform's database holds the one logged-in user (UserLogin);
//  - ULServer 11 (JQ): the login window writes the typed login into the platform's
//    database (sys_login), starts the platform's login program and waits for its
//    verdict there;
//  - ULServer 32 (QMWF): the platform's client component checks the typed login; the
//    user code is kept in pz_set.ini, the password only in the desktop keyring.
// A user a platform logged in gets the role of [SC_Param] PlatformLoginPower.
#pragma once

#include <functional>
#include <QString>
#include <QStringList>

class QIODevice;

// The command line's login (ULServer 7). `args` without the program itself:
//   <user> [--password-file <file> | --password-file=<file>]
// Without a file the password is the first line of `input` (standard input).
struct CommandLineCredentials {
    QString user, password;
    QString error; // why the command line cannot be used; empty when it can
};
CommandLineCredentials ReadCommandLineCredentials(const QStringList& args, QIODevice& input);
// The start-up login of ULServer 7: the credentials checked by CheckLogin (nothing
// remembered). 1 logged in; 0 refused, told to the operator (the program is to end).
int CommandLineLogin(const QStringList& args, QIODevice& input);

// The start-up login of ULServer 15 from the platform database's table UserLogin
// ([SC_Param] DataBasePath; `openSettings` lets the operator set a missing or wrong
// path first). 1 logged in; 0 "登陆失败" told (the program is to end).
int UserTableLogin(const std::function<void()>& openSettings);

// The start-up login of a platform by ULServer (2, 7 and 15; `args` and `input` are
// the command line's for 7): 0 failed (the program is to end), 1 logged in, 2 the
// login window instead. Other codes give 2.
int PlatformStartupLogin(const QStringList& args, QIODevice& input, const std::function<void()>& openSettings);

// --- JQ (ULServer 11)
// Entries of setup.ini [Login] ("key=user"): the users who logged in through JQ.
QStringList JqLoginHistory();
// The users of the platform's sys_login, in LoginID order; false with the reason when
// the database cannot be read.
bool JqLoginUsers(QStringList& users, QString* error);
// Writes the login into sys_login, starts [SC_Param] LogExePath and asks sys_login up
// to `attempts` times, `intervalMs` apart (events handled meanwhile), for the
// program's loginresult 1. True: logged in (a new user added to setup.ini [Login]).
// The password is taken out of sys_login again when the wait ends. `busy` shows the
// wait. AppError when the database cannot be written.
inline constexpr int kJqLoginAttempts = 51;
inline constexpr int kJqLoginIntervalMs = 500;
bool RemoteDbLogin(const QString& user, const QString& password, const std::function<void(bool)>& busy,
                   int intervalMs = kJqLoginIntervalMs);

// The workbench's test item handed to the JQ number program, which lists the
// entrustments of the item it finds in sys_testselecteditem: that table emptied and
// given one row for the current test type (ItemName) with the Id, TestCount and Type
// of its sys_testitem row (0 each when the platform has none), in one transaction.
// Only with the exchange on for ULServer 11, a current type and [SC_Param]
// DataBasePath; true when there was nothing to do or the row was written, false with
// the reason when the platform's database could not be written (nothing changed).
bool JqHandOverSelectedItem(QString* error = nullptr);

// --- QMWF (ULServer 32)
// The client component's login: its result (1 logged in, 0 refused, 9 no connection),
// or -1 with the reason in `failure` when the component failed.
int RemoteComLogin(const QString& user, const QString& password, QString* failure);
// The last user code (pz_set.ini) and its password from the keyring ("" when none).
QString QmwfLastUser();
QString QmwfRememberedPassword(const QString& user);
// After a login: the user code kept, the password kept in the keyring or forgotten.
// A password an older version kept in pz_set.ini is removed from it.
void QmwfKeepLogin(const QString& user, const QString& password, bool remember);
// The keyring entry of a QMWF user (apart from the local users of the same name).
QString QmwfKeyringName(const QString& user);
