/*
 * Collects a name, a password typed twice and a role, and hands them to AddNewUser, which decides
 * whether the user is added. The result steers the dialog: a success puts the name into the
 * manager's list and closes, while a refusal over an input moves the focus to the field to
 * correct. The service role is offered and returned only when CanCreateServiceUsers allows it for
 * the current user.
 */
#include "main/core/ui/ut_newuser.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/ui/form_rows.h"
#include "main/core/ui/ut_usermag.h"
#include "main/core/user_admin.h"

TFrm_newuser::TFrm_newuser(TFrm_usermag* manager)
    : QDialog(manager), manager_(manager)
{
    setObjectName(QStringLiteral("TFrm_newuser"));
    setWindowTitle(QStringLiteral("新增用户"));
    auto* g = new QGridLayout(this);
    auto edit = [this, g](const char* name, const QString& label, int row, bool secret) {
        return AddFormEdit(this, g, name, label, row, secret, 3);
    };
    Et_name = edit("Et_name", QStringLiteral("用户名："), 0, false);
    Et_password = edit("Et_password", QStringLiteral("密码："), 1, true);
    Et_check = edit("Et_check", QStringLiteral("确认密码："), 2, true);
    g->addWidget(new QLabel(QStringLiteral("选择权限"), this), 3, 0);
    RB_test = new QRadioButton(QStringLiteral("   试验员"), this);
    RB_test->setObjectName(QStringLiteral("RB_test"));
    RB_test->setChecked(true);
    RB_mag = new QRadioButton(QStringLiteral("   管理员"), this);
    RB_mag->setObjectName(QStringLiteral("RB_mag"));
    RB_debug = new QRadioButton(QStringLiteral("   调试员"), this);
    RB_debug->setObjectName(QStringLiteral("RB_debug"));
    g->addWidget(RB_test, 3, 1);
    g->addWidget(RB_mag, 3, 2);
    g->addWidget(RB_debug, 3, 3);
    std::tie(Bt_okl, Bt_exit) = AddDialogButtons(this, g, 4, 1, "Bt_okl", QStringLiteral("确定"), "Bt_exit",
                                                 QStringLiteral("取 消"));
    connect(Bt_okl, &QPushButton::clicked, this, &TFrm_newuser::Bt_oklClick);
    EnterMovesThrough(this, {Et_name, Et_password, Et_check}, [this] { Bt_oklClick(); });
    FormShow();
}

void TFrm_newuser::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TFrm_newuser::FormShow()
{
    // Runs at construction and again at each show, so the choice follows the Power of whoever is
    // logged in at that moment.
    RB_debug->setVisible(CanCreateServiceUsers(CurUser.Power));
}

int TFrm_newuser::ChosenRole() const
{
    // Hiding a radio button does not uncheck it, so the permission is asked again. With RB_debug
    // checked but not permitted, RB_mag is unchecked and the role falls back to 1.
    if (RB_debug->isChecked() && CanCreateServiceUsers(CurUser.Power))
        return 10;
    return RB_mag->isChecked() ? 9 : 1;
}

void TFrm_newuser::Bt_oklClick()
{
    NewUserResult r = NewUserResult::NotAllowed;
    try {
        r = AddNewUser(Et_name->text(), Et_password->text(), Et_check->text(), ChosenRole());
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), e.text(), 1);
        return;
    }
    switch (r) {
    case NewUserResult::Added:
        // The dialog may have been made without a manager, in which case there is no list to
        // extend.
        if (manager_)
            manager_->AddUserItem(Et_name->text().trimmed());
        accept();
        break;
    case NewUserResult::EmptyName:
    case NewUserResult::Exists:
        Et_name->setFocus();
        Et_name->selectAll();
        break;
    case NewUserResult::EmptyPassword:
    case NewUserResult::Mismatch:
        Et_password->setFocus();
        Et_password->selectAll();
        break;
    // No field is to blame here, so the focus stays where it is and the dialog remains open.
    case NewUserResult::NotAllowed:
        break;
    }
}
