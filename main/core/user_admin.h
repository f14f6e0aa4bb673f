// User management: the users a role may see, adding a user, changing a password and
// deleting a user, with the refusals the dialogs show. Users are rows of `userinfo`
// in "SystemInfo.mdb"; passwords are stored as the login stores them (salted
// digests, password.h).
//
// None of these routines logs anybody in: names and old passwords are checked
// against the table directly, so CurUser, the remembered login and the service
// menus stay as they are, and a service code typed as a password is just a wrong
// password here.
#pragma once

#include <QString>
#include <QStringList>

// The user names a user of `level` may see, in table order: below 9 only the current
// user (by name), otherwise every user whose RoleID is at most `level`. Database
// failures throw AppError.
QStringList QueryUserList(int level);

// Adding and deleting users is offered from role 2 on; service users (role 10) may
// be created only by the super-debug role (above 15).
bool CanAddOrDeleteUsers(int power);
bool CanCreateServiceUsers(int power);

// True when `userinfo` has a row with this name (compared without regard to case).
bool UserExists(const QString& name);
// True when `password` is the stored password of `name`. Nobody is logged in.
bool CheckUserPassword(const QString& name, const QString& password);

// The OK command of TFrm_newuser. Messages go through the prompt service (caption
// "提  示"); the result tells the dialog where to put the focus. `role` is 1, 9 or
// 10. The name is stored trimmed.
enum class NewUserResult { Added, EmptyName, EmptyPassword, Mismatch, Exists, NotAllowed };
NewUserResult AddNewUser(const QString& name, const QString& password, const QString& check, int role);

// The OK command of TFrm_editpass for user `name`.
enum class EditPassResult { Changed, EmptyNew, Mismatch, WrongOld };
EditPassResult ChangeUserPassword(const QString& name, const QString& oldPassword,
                                  const QString& newPassword, const QString& check);

// The delete command of TFrm_usermag for the selected name ("" when none): refuses
// no selection and the current user's own account (names compared as the table
// compares them), asks for confirmation and deletes on OK.
enum class DeleteUserResult { Deleted, NoSelection, Self, Cancelled, NotAllowed };
DeleteUserResult DeleteUser(const QString& selected);
