/*
 * Each routine works directly on the user table with bound parameters, so quotes in a name cannot
 * break the statement. The commands run their checks in a fixed order, and the first that fails
 * decides the result. The table is changed last, once every check has passed. Rights come from
 * CurUser.Power at the moment of the call.
 */
#include "main/core/user_admin.h"

#include <QSqlQuery>

#include "main/core/password.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "platform/paths.h"

namespace {


// For plain messages, whose answer is ignored. The literals must be UTF-8.
void Say(const char* text)
{
    Prompt()->SetTitleStr(kTipCaption, QString::fromUtf8(text), 1);
}

} // namespace

// Below 9 the number only picks the branch, and the name comes from CurUser. Level 9 lists roles
// up to 9 and so leaves out users of role 10.
QStringList QueryUserList(int level)
{
    QSqlQuery q = level < 9
        ? RunSql(SystemDbPath(), QStringLiteral("select * from UserInfo where userName = ?"), {CurUser.UserName})
        : RunSql(SystemDbPath(), QStringLiteral("select * from UserInfo where RoleID <= ?"), {level});
    QStringList names;
    while (q.next())
        names << FieldText(q, QStringLiteral("userName"));
    return names;
}

bool CanAddOrDeleteUsers(int power)
{
    return power >= 2;
}

// The limit is exclusive: power 15 is still refused, and so is a service user with 10.
bool CanCreateServiceUsers(int power)
{
    return power > 15;
}

bool UserExists(const QString& name)
{
    QSqlQuery q = RunSql(SystemDbPath(), QStringLiteral("select count(*) from userinfo where UserName = ?"), {name});
    return q.next() && q.value(0).toInt() > 0;
}

bool CheckUserPassword(const QString& name, const QString& password)
{
    QSqlQuery q = RunSql(SystemDbPath(), QStringLiteral("select password from userinfo where UserName = ?"), {name});
    // Every row with the name is tried and one match is enough. An unknown name gives no rows and
    // ends as false, just like a wrong password.
    while (q.next())
        if (VerifyPassword(password, q.value(0).toString().trimmed()))
            return true;
    return false;
}

NewUserResult AddNewUser(const QString& name, const QString& password, const QString& check, int role)
{
    // Trimmed before the duplicate check and the insert, so " ab " and "ab" count as the same
    // name. The password is taken with its spaces.
    const QString user = name.trimmed();
    if (user.isEmpty()) {
        Say("用户名不能为空，请输入！");
        return NewUserResult::EmptyName;
    }
    if (password.isEmpty()) {
        Say("密码不能为空，请输入！");
        return NewUserResult::EmptyPassword;
    }
    if (password != check) {
        Say("两次输入的密码不一致，请重新输入！");
        return NewUserResult::Mismatch;
    }
    // The dialog offers these only to those allowed; the rule holds here as well.
    if (!CanAddOrDeleteUsers(CurUser.Power) || (role != 1 && role != 9 && role != 10)
        || (role == 10 && !CanCreateServiceUsers(CurUser.Power)))
        return NewUserResult::NotAllowed;
    if (UserExists(user)) {
        Say("该用户名已经存在，请重新输入！");
        return NewUserResult::Exists;
    }
    RunSql(SystemDbPath(), QStringLiteral("insert into userinfo (UserName, password, RoleID) values (?, ?, ?)"),
           {user, HashPassword(password), role});
    return NewUserResult::Added;
}

EditPassResult ChangeUserPassword(const QString& name, const QString& oldPassword,
                                  const QString& newPassword, const QString& check)
{
    if (newPassword.isEmpty()) {
        Say("新密码不能为空，请重新输入！");
        return EditPassResult::EmptyNew;
    }
    if (newPassword != check) {
        Say("两次输入的密码不一致，请重新输入！");
        return EditPassResult::Mismatch;
    }
    // Asked after the checks on the new password, which need no database.
    if (!CheckUserPassword(name, oldPassword)) {
        Say("原密码输入错误，请重新输入！");
        return EditPassResult::WrongOld;
    }
    // The update goes by name, so all rows carrying it get the new digest.
    RunSql(SystemDbPath(), QStringLiteral("update userinfo set password = ? where UserName = ?"),
           {HashPassword(newPassword), name});
    return EditPassResult::Changed;
}

DeleteUserResult DeleteUser(const QString& selected)
{
    if (selected.isEmpty()) {
        Say("请先选择一个要删除的用户 ！");
        return DeleteUserResult::NoSelection;
    }
    // CurUser keeps the name as it was typed at the login; the table compares
    // names without regard to case, and so does this check.
    if (selected.trimmed().compare(CurUser.UserName.trimmed(), Qt::CaseInsensitive) == 0) {
        Say("不能删除用户本人帐户 ！");
        return DeleteUserResult::Self;
    }
    // Tested before the question, so nobody confirms a deletion that is then refused. The test for
    // the own account comes earlier still and applies at any power.
    if (!CanAddOrDeleteUsers(CurUser.Power))
        return DeleteUserResult::NotAllowed;
    // Only 6 goes on; every other answer, including a box closed without a choice, leaves the user
    // in place.
    if (Prompt()->SetTitleStr(kTipCaption, QStringLiteral("该用户删除后将无法恢复，请确认是否要删除？"), 2) != 6)
        return DeleteUserResult::Cancelled;
    RunSql(SystemDbPath(), QStringLiteral("delete from userinfo where UserName = ?"), {selected});
    return DeleteUserResult::Deleted;
}
