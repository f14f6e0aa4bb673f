/*
 * Collects the old password and the new one twice, and leaves the decision to ChangeUserPassword.
 * The user name is read from the manager once, at construction. The OK button and the callback
 * given to EnterMovesThrough run the same Bt_oklClick, which closes the dialog only when the
 * result is Changed.
 */
#include "main/core/ui/ut_editpass.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/ui/form_rows.h"
#include "main/core/ui/ut_usermag.h"
#include "main/core/user_admin.h"

TFrm_editpass::TFrm_editpass(TFrm_usermag* manager)
    : QDialog(manager)
{
    setObjectName(QStringLiteral("TFrm_editpass"));
    setWindowTitle(QStringLiteral("修改密码"));
    auto* g = new QGridLayout(this);
    auto edit = [this, g](const char* name, const QString& label, int row, bool secret) {
        return AddFormEdit(this, g, name, label, row, secret, 2);
    };
    Et_name = edit("Et_name", QStringLiteral("用户名："), 0, false);
    // Shown for information only: the account is the one picked in the manager's list, not one
    // typed here.
    Et_name->setEnabled(false);
    Et_oldpwd = edit("Et_oldpwd", QStringLiteral("原密码："), 1, true);
    Et_pwd = edit("Et_pwd", QStringLiteral("新密码："), 2, true);
    Et_check = edit("Et_check", QStringLiteral("确认密码："), 3, true);
    std::tie(Bt_okl, Bt_exit) = AddDialogButtons(this, g, 4, 1, "Bt_okl", QStringLiteral("确定"), "Bt_exit",
                                                 QStringLiteral("取 消"));
    connect(Bt_okl, &QPushButton::clicked, this, &TFrm_editpass::Bt_oklClick);
    EnterMovesThrough(this, {Et_oldpwd, Et_pwd, Et_check}, [this] { Bt_oklClick(); });
    // FormCreate: the user chosen in the manager's list.
    if (manager)
        Et_name->setText(manager->SelectedUser());
}

void TFrm_editpass::Bt_oklClick()
{
    EditPassResult r = EditPassResult::WrongOld;
    try {
        r = ChangeUserPassword(Et_name->text(), Et_oldpwd->text(), Et_pwd->text(), Et_check->text());
    } catch (const AppError& e) {
        // The text of the error is shown and the dialog stays open with its entries, so the
        // operator can correct them.
        Prompt()->SetTitleStr(QStringLiteral("提  示"), e.text(), 1);
        return;
    }
    if (r == EditPassResult::Changed) {
        accept();
    } else if (r == EditPassResult::WrongOld) {
        // The old password is selected so that the next typing replaces it. Any other result
        // leaves the dialog open and the focus where it was.
        Et_oldpwd->setFocus();
        Et_oldpwd->selectAll();
    }
}
