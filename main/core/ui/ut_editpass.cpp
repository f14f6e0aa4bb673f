#include "main/core/ui/ut_editpass.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/ui/ut_usermag.h"
#include "main/core/user_admin.h"

TFrm_editpass::TFrm_editpass(TFrm_usermag* manager)
    : QDialog(manager)
{
    setObjectName(QStringLiteral("TFrm_editpass"));
    setWindowTitle(QStringLiteral("修改密码"));
    auto* g = new QGridLayout(this);
    auto edit = [this, g](const char* name, const QString& label, int row, bool secret) {
        g->addWidget(new QLabel(label, this), row, 0);
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        if (secret)
            e->setEchoMode(QLineEdit::Password);
        e->installEventFilter(this);
        g->addWidget(e, row, 1, 1, 2);
        return e;
    };
    Et_name = edit("Et_name", QStringLiteral("用户名："), 0, false);
    Et_name->setEnabled(false);
    Et_oldpwd = edit("Et_oldpwd", QStringLiteral("原密码："), 1, true);
    Et_pwd = edit("Et_pwd", QStringLiteral("新密码："), 2, true);
    Et_check = edit("Et_check", QStringLiteral("确认密码："), 3, true);
    Bt_okl = new QPushButton(QStringLiteral("确定"), this);
    Bt_okl->setObjectName(QStringLiteral("Bt_okl"));
    Bt_okl->setAutoDefault(false);
    Bt_exit = new QPushButton(QStringLiteral("取 消"), this);
    Bt_exit->setObjectName(QStringLiteral("Bt_exit"));
    Bt_exit->setAutoDefault(false);
    g->addWidget(Bt_okl, 4, 1);
    g->addWidget(Bt_exit, 4, 2);
    connect(Bt_okl, &QPushButton::clicked, this, &TFrm_editpass::Bt_oklClick);
    connect(Bt_exit, &QPushButton::clicked, this, &QDialog::reject);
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
        Prompt()->SetTitleStr(QStringLiteral("提  示"), e.text(), 1);
        return;
    }
    if (r == EditPassResult::Changed) {
        accept();
    } else if (r == EditPassResult::WrongOld) {
        Et_oldpwd->setFocus();
        Et_oldpwd->selectAll();
    }
}

bool TFrm_editpass::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == Et_oldpwd)
                Et_pwd->setFocus();
            else if (watched == Et_pwd)
                Et_check->setFocus();
            else if (watched == Et_check)
                Bt_oklClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
