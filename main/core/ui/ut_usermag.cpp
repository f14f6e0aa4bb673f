/*
 * A list of user names with buttons that act on the selected one. The rules, the messages about
 * deletion and the database work lie in user_admin; this window keeps the list in step with the
 * results. Each show reloads it for CurUser, whose Power decides both the names listed and whether
 * adding and deleting are offered.
 */
#include "main/core/ui/ut_usermag.h"

#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>

#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/ui/ut_editpass.h"
#include "main/core/ui/ut_newuser.h"
#include "main/core/user_admin.h"

TFrm_usermag::TFrm_usermag(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_usermag"));
    setWindowTitle(QStringLiteral("用户管理"));
    auto* g = new QGridLayout(this);
    LV_user = new QListWidget(this);
    LV_user->setObjectName(QStringLiteral("LV_user"));
    LV_user->setViewMode(QListView::IconMode);
    LV_user->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->addWidget(LV_user, 0, 0, 5, 1);
    auto button = [this, g](const char* name, const QString& text, int row) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Buttons in a dialog are autoDefault otherwise, and Enter in the list could then press
        // one of them.
        b->setAutoDefault(false);
        g->addWidget(b, row, 1);
        return b;
    };
    Btn_add = button("Btn_add", QStringLiteral("新增用户"), 0);
    Btn_edit = button("Btn_edit", QStringLiteral("修改密码"), 1);
    Btn_del = button("Btn_del", QStringLiteral("删除用户"), 2);
    Btn_exit = button("Btn_exit", QStringLiteral("退    出"), 4);
    connect(Btn_add, &QPushButton::clicked, this, &TFrm_usermag::Btn_addClick);
    connect(Btn_edit, &QPushButton::clicked, this, &TFrm_usermag::Btn_editClick);
    connect(Btn_del, &QPushButton::clicked, this, &TFrm_usermag::Btn_delClick);
    connect(Btn_exit, &QPushButton::clicked, this, &QDialog::reject);
    // The lambda drops the clicked item, since Btn_editClick works from the selection.
    connect(LV_user, &QListWidget::itemDoubleClicked, this, [this] { Btn_editClick(); });
    resize(520, 320);
}

void TFrm_usermag::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TFrm_usermag::FormShow()
{
    const bool manage = CanAddOrDeleteUsers(CurUser.Power);
    Btn_add->setVisible(manage);
    Btn_del->setVisible(manage);
    // Cleared first because the window may be shown repeatedly. The query finishes before the
    // first name is added, so a failed one leaves the list empty rather than half filled.
    LV_user->clear();
    try {
        for (const QString& name : QueryUserList(CurUser.Power))
            LV_user->addItem(name);
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), e.text(), 1);
    }
    if (LV_user->count() > 0)
        LV_user->setCurrentRow(0);
}

QString TFrm_usermag::SelectedUser() const
{
    const QListWidgetItem* item = LV_user->currentItem();
    // The current item can lose its selection and still be current, so both are checked; otherwise
    // a command could hit a user who is not highlighted.
    return item && item->isSelected() ? item->text() : QString();
}

void TFrm_usermag::AddUserItem(const QString& name)
{
    // Appends at the end without a query; the table's order returns at the next FormShow.
    LV_user->addItem(name);
}

void TFrm_usermag::Btn_addClick()
{
    TFrm_newuser dlg(this);
    dlg.exec();
}

void TFrm_usermag::Btn_editClick()
{
    // Checked here because the dialog would otherwise open without a user to change. Deleting
    // needs no such check, as DeleteUser refuses an empty name with its own message.
    if (SelectedUser().isEmpty()) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), QStringLiteral("请先选择一个要修改密码的用户 ！"), 1);
        return;
    }
    TFrm_editpass dlg(this);
    dlg.exec();
}

void TFrm_usermag::Btn_delClick()
{
    const QString name = SelectedUser();
    try {
        if (DeleteUser(name) == DeleteUserResult::Deleted)
            delete LV_user->takeItem(LV_user->currentRow());
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), e.text(), 1);
    }
}
