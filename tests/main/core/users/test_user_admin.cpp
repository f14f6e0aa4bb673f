/*
 * Exercises user administration against the userinfo table, through the plain functions and
 * through the manager, new-user and change-password dialogs. A test logs in first, because the
 * role and name that CheckLogin leaves in CurUser decide what the later calls list, show and
 * permit. Outcomes are then read from three places: the return value or dialog result, the texts
 * collected by the scripted prompt, and the table itself. Tests that must not switch the session
 * compare CurUser afterwards, since checking a password and logging in are separate things here.
 */
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

#include "main/core/password.h"
#include "main/core/role_menus.h"
#include "main/core/type_databases.h"
#include "main/core/ui/shell_fixture.h"
#include "main/core/ui/ut_editpass.h"
#include "main/core/ui/ut_newuser.h"
#include "main/core/ui/ut_usermag.h"
#include "main/core/user_admin.h"

namespace {

QString SysDb()
{
    return PathInfo.sDBPath + QStringLiteral("SystemInfo.mdb");
}

// Joins name and role into one string per row, so a single comparison covers both. Ordering by
// rowid puts a newly inserted user last, which the calls to Rows().last() rely on.
QStringList Rows()
{
    QSqlQuery q = RunSql(SysDb(), "select UserName || ':' || RoleID from userinfo order by rowid");
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// A user without a row gives a null string, so a check that expects a hash also fails when the
// user was never stored.
QString StoredPassword(const QString& user)
{
    QSqlQuery q = RunSql(SysDb(), "select password from userinfo where UserName = ?", {user});
    return q.next() ? q.value(0).toString() : QString();
}

QStringList ListItems(const QListWidget* lv)
{
    QStringList out;
    for (int i = 0; i < lv->count(); ++i)
        out << lv->item(i)->text();
    return out;
}

class UserAdminTest : public ShellTest {
protected:
    // ASSERT_EQ leaves this helper alone, not the calling test. After a failed login the test
    // would go on with the previous CurUser, so a test that depends on the role has to check it
    // itself.
    void LoginAs(const char* user, const QString& password)
    {
        ASSERT_EQ(CheckLogin(QString::fromUtf8(user), password, false), 0);
    }
};

TEST_F(UserAdminTest, WhatEachRoleSees)
{
    // Adding and deleting start at power 9, and the service user is listed from 10 up. At 15 the
    // service items appear, while service users and test parameters need 20.
    struct {
        const char* user;
        QString password; // a service code for 15 and 20
        int power;
        QStringList listed;
        bool addDelete, serviceUsers, calibration, serviceItems, testParams;
    } roles[] = {
        {"tester", "111111", 1, {"tester"}, false, false, false, false, false},
        {"admin", "999999", 9, {"tester", "admin"}, true, false, true, false, false},
        {"service", "101010", 10, {"tester", "admin", "service"}, true, false, true, false, false},
        {"", codes.login.Debug1, 15, {"tester", "admin", "service"}, true, false, true, true, false},
        {"", codes.login.SuperDebug, 20, {"tester", "admin", "service"}, true, true, true, true, true},
    };
    for (const auto& r : roles) {
        SCOPED_TRACE(r.power);
        LoginAs(r.user, r.password);
        ASSERT_EQ(CurUser.Power, r.power);

        // The last two arguments stay fixed, so differences between the rows come from the role.
        const RoleMenuState m = MenusForRole(CurUser.Power, 1, true);
        EXPECT_EQ(m.N_BD, r.calibration);
        EXPECT_EQ(m.N_XTCS, r.calibration);
        EXPECT_EQ(m.N_LoadData, r.calibration);
        EXPECT_EQ(m.N_upload, r.calibration);
        EXPECT_EQ(m.Btn_Exp_BD, r.calibration);
        EXPECT_EQ(m.Btn_mnjs1, r.calibration);
        EXPECT_EQ(m.N_XZXS, r.serviceItems);
        EXPECT_EQ(m.N_Other, r.serviceItems);
        EXPECT_EQ(m.N_TestParams, r.testParams);

        TFrm_usermag mag;
        mag.FormShow();
        EXPECT_EQ(ListItems(mag.LV_user), r.listed);
        EXPECT_EQ(mag.SelectedUser(), r.listed.first()) << "the first user is selected";
        // The window is never shown, so isVisible() would be false for each button. isVisibleTo()
        // tells whether the button would appear together with its parent.
        EXPECT_EQ(mag.Btn_add->isVisibleTo(&mag), r.addDelete);
        EXPECT_EQ(mag.Btn_del->isVisibleTo(&mag), r.addDelete);
        EXPECT_TRUE(mag.Btn_edit->isVisibleTo(&mag)) << "everybody may change the password shown";

        TFrm_newuser add(&mag);
        EXPECT_EQ(add.RB_debug->isVisibleTo(&add), r.serviceUsers);
    }
}

TEST_F(UserAdminTest, AddingAUserRefusesWhatTheDialogRefuses)
{
    LoginAs("admin", "999999");
    // Each row breaks one rule. Empty name and password are tried with matching repeats, so
    // Mismatch cannot be the cause, and "TESTER" shows that names are compared without regard to
    // case.
    struct {
        const char* name;
        const char* password;
        const char* check;
        NewUserResult result;
        const char* message;
    } cases[] = {
        {"", "1", "1", NewUserResult::EmptyName, "用户名不能为空，请输入！"},
        {"   ", "1", "1", NewUserResult::EmptyName, "用户名不能为空，请输入！"},
        {"bob", "", "", NewUserResult::EmptyPassword, "密码不能为空，请输入！"},
        {"bob", "abc", "abd", NewUserResult::Mismatch, "两次输入的密码不一致，请重新输入！"},
        {"TESTER", "x", "x", NewUserResult::Exists, "该用户名已经存在，请重新输入！"},
        // The right password of an existing user logs nobody in and is still refused.
        {"tester", "111111", "111111", NewUserResult::Exists, "该用户名已经存在，请重新输入！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole list of texts is compared below, so a message left from the previous row would
        // fail this one. It also proves that a refusal speaks exactly once.
        prompt.ClearShown();
        EXPECT_EQ(AddNewUser(c.name, c.password, c.check, 1), c.result);
        EXPECT_EQ(prompt.ShownTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(CurUser.UserName, "admin");
        EXPECT_EQ(CurUser.Power, 9);
    }
    EXPECT_EQ(Rows(), QStringList({"tester:1", "admin:9", "service:10"}));

    // A service code typed as the new password is just a password: the name is new.
    prompt.ClearShown();
    EXPECT_EQ(AddNewUser(" bob ", codes.login.Debug1, codes.login.Debug1, 9), NewUserResult::Added);
    EXPECT_TRUE(prompt.ShownTexts().isEmpty());
    EXPECT_EQ(CurUser.UserName, "admin") << "nobody switched to a debug role";
    EXPECT_EQ(Rows().last(), "bob:9") << "stored trimmed";
    // The two checks complement each other: the value has the form of a hash, and the typed text
    // does not occur inside it.
    EXPECT_TRUE(IsPasswordHash(StoredPassword("bob")));
    EXPECT_FALSE(StoredPassword("bob").contains(codes.login.Debug1));

    // Service users only from the super-debug role, whatever the caller asks for.
    EXPECT_EQ(AddNewUser("svc2", "p", "p", 10), NewUserResult::NotAllowed);
    // The same call with the same arguments succeeds after this login, so the permission comes
    // from CurUser and not from the requested role.
    LoginAs("", codes.login.SuperDebug);
    EXPECT_EQ(AddNewUser("svc2", "p", "p", 10), NewUserResult::Added);
    EXPECT_EQ(Rows().last(), "svc2:10");
    EXPECT_EQ(CheckLogin("svc2", "p", false), 0);
    EXPECT_EQ(CurUser.Power, 10);
}

TEST_F(UserAdminTest, NewUserDialogAddsToTheManagersListAndKeepsRefusedEntries)
{
    // Role 10 may be handed out by this login, which the debug radio button below asks for.
    LoginAs("", codes.login.SuperDebug);
    TFrm_usermag mag;
    mag.FormShow();
    TFrm_newuser add(&mag);
    add.Et_name->setText("carol");
    add.Et_password->setText("pw");
    add.Et_check->setText("pw");
    add.RB_debug->setChecked(true);
    add.Bt_okl->click();
    EXPECT_EQ(add.result(), QDialog::Accepted);
    EXPECT_EQ(ListItems(mag.LV_user).last(), "carol");
    EXPECT_EQ(Rows().last(), "carol:10");

    // A new dialog is needed because the first one keeps its Accepted result. The name differs
    // from the stored one in its first letter's case only.
    TFrm_newuser again(&mag);
    again.Et_name->setText("Carol");
    again.Et_password->setText("x");
    again.Et_check->setText("x");
    again.Bt_okl->click();
    EXPECT_NE(again.result(), QDialog::Accepted);
    EXPECT_EQ(prompt.Last()->text, "该用户名已经存在，请重新输入！");
    EXPECT_EQ(mag.LV_user->count(), 4);
}

TEST_F(UserAdminTest, ChangingAPasswordChecksTheOldOneWithoutLoggingAnybodyIn)
{
    LoginAs("admin", "999999");
    // The first two rows carry tester's right old password, so the refusal must come from the new
    // one. The other rows have a valid new password, which leaves the old one as the cause.
    struct {
        QString oldPassword;
        const char* newPassword;
        const char* check;
        EditPassResult result;
        const char* message;
    } refused[] = {
        {"111111", "", "", EditPassResult::EmptyNew, "新密码不能为空，请重新输入！"},
        {"111111", "a", "b", EditPassResult::Mismatch, "两次输入的密码不一致，请重新输入！"},
        {"999999", "n", "n", EditPassResult::WrongOld, "原密码输入错误，请重新输入！"}, // admin's, not tester's
        {codes.login.Debug1, "n", "n", EditPassResult::WrongOld, "原密码输入错误，请重新输入！"}, // a service code
        {"", "n", "n", EditPassResult::WrongOld, "原密码输入错误，请重新输入！"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.oldPassword.toStdString());
        prompt.ClearShown();
        // Cleared for each row, so that a flag found set afterwards can only come from this call,
        // for instance from a service code taken as a login.
        ServiceMenus = {};
        EXPECT_EQ(ChangeUserPassword("tester", c.oldPassword, c.newPassword, c.check), c.result);
        EXPECT_EQ(prompt.ShownTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(CurUser.UserName, "admin");
        EXPECT_EQ(CurUser.Power, 9);
        EXPECT_FALSE(ServiceMenus.serviceItems);
    }

    keyring.kept["admin"] = "999999";
    EXPECT_EQ(ChangeUserPassword("tester", "111111", "new-1", "new-1"), EditPassResult::Changed);
    EXPECT_EQ(CurUser.UserName, "admin") << "the right old password switches nobody";
    EXPECT_EQ(keyring.kept["admin"], "999999") << "the remembered login stays";
    EXPECT_TRUE(IsPasswordHash(StoredPassword("tester")));
    // The wrong password must be tried first to show the old one is dead; the successful login
    // after it does switch CurUser to tester.
    EXPECT_EQ(CheckLogin("tester", "111111", false), 2);
    EXPECT_EQ(CheckLogin("tester", "new-1", false), 0);
}

TEST_F(UserAdminTest, PasswordDialogWorksOnTheSelectedUser)
{
    LoginAs("tester", "111111");
    TFrm_usermag mag;
    mag.FormShow();
    TFrm_editpass dlg(&mag);
    EXPECT_EQ(dlg.Et_name->text(), "tester");
    EXPECT_FALSE(dlg.Et_name->isEnabled());
    dlg.Et_oldpwd->setText("wrong");
    dlg.Et_pwd->setText("n");
    dlg.Et_check->setText("n");
    dlg.Bt_okl->click();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    // Typed through with Enter: each edit hands on to the next, the last one presses OK.
    dlg.show();
    // Keyboard focus is only given out in an active window, so without this wait the focusWidget()
    // checks could fail for reasons outside the dialog.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.Et_oldpwd->setFocus();
    QTest::keyClick(dlg.Et_oldpwd, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dlg.Et_pwd);
    QTest::keyClick(dlg.Et_pwd, Qt::Key_Enter);
    EXPECT_EQ(QApplication::focusWidget(), dlg.Et_check);
    // The earlier click produced the same message. Clearing it makes sure the text found below was
    // caused by Enter in the last edit.
    prompt.ClearShown();
    QTest::keyClick(dlg.Et_check, Qt::Key_Return);
    EXPECT_EQ(prompt.Last()->text, "原密码输入错误，请重新输入！");
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    dlg.Et_oldpwd->setText("111111");
    dlg.Bt_okl->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(CheckLogin("tester", "n", false), 0);

    // clearSelection() leaves the current item in place, so both calls are needed to reach the
    // state where no user is chosen.
    mag.LV_user->clearSelection();
    mag.LV_user->setCurrentItem(nullptr);
    mag.Btn_editClick();
    EXPECT_EQ(prompt.Last()->text, "请先选择一个要修改密码的用户 ！");
}

TEST_F(UserAdminTest, DeletingAUser)
{
    LoginAs("ADMIN", "999999"); // the name as typed, in other letters than stored
    TFrm_usermag mag;
    mag.FormShow();
    ASSERT_EQ(ListItems(mag.LV_user), QStringList({"tester", "admin"}));

    // Row 1 is the account logged in as "ADMIN", so the refusal to delete oneself must ignore case
    // as well.
    mag.LV_user->setCurrentRow(1);
    mag.Btn_del->click();
    EXPECT_EQ(prompt.Last()->text, "不能删除用户本人帐户 ！");

    mag.LV_user->setCurrentRow(0);
    // The answer has to be set before the click, because the question is asked while the click is
    // handled. Here 7 keeps the user and 6 further down deletes it.
    prompt.AnswerBox(7);
    mag.Btn_del->click();
    EXPECT_EQ(prompt.Last()->text, "该用户删除后将无法恢复，请确认是否要删除？");
    EXPECT_EQ(prompt.Last()->kind, 2);
    EXPECT_EQ(mag.LV_user->count(), 2) << "cancelled";

    prompt.AnswerBox(6);
    mag.Btn_del->click();
    EXPECT_EQ(ListItems(mag.LV_user), QStringList({"admin"}));
    EXPECT_EQ(Rows(), QStringList({"admin:9", "service:10"}));

    mag.LV_user->clearSelection();
    mag.LV_user->setCurrentItem(nullptr);
    mag.Btn_del->click();
    EXPECT_EQ(prompt.Last()->text, "请先选择一个要删除的用户 ！");

    // Pasted into the statement text, this name would make the condition true for all rows.
    // Deleted comes back although no row matches, so the result does not tell whether a row went.
    prompt.AnswerBox(6);
    EXPECT_EQ(DeleteUser("x' or '1'='1"), DeleteUserResult::Deleted);
    EXPECT_EQ(Rows(), QStringList({"admin:9", "service:10"})) << "a quoted name deletes only itself";
}

} // namespace
