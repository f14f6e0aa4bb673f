// User management (TFrm_usermag, "用户管理"): the users the current user may see,
// with adding (TFrm_newuser), changing a password (TFrm_editpass) and deleting.
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

class TFrm_usermag : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_usermag(QWidget* parent = nullptr);

    void FormShow();
    void Btn_addClick();
    void Btn_editClick();
    void Btn_delClick();

    // The selected user name, "" when none.
    QString SelectedUser() const;
    // A user added by TFrm_newuser.
    void AddUserItem(const QString& name);

    QListWidget* LV_user = nullptr;
    QPushButton* Btn_add = nullptr;
    QPushButton* Btn_edit = nullptr;
    QPushButton* Btn_del = nullptr;
    QPushButton* Btn_exit = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};
