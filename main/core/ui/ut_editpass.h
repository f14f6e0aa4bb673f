// Changing a password (TFrm_editpass, "修改密码") of the user selected in the user
// management.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class TFrm_usermag;

class TFrm_editpass : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_editpass(TFrm_usermag* manager);

    void Bt_oklClick();

    QLineEdit* Et_name = nullptr;
    QLineEdit* Et_oldpwd = nullptr;
    QLineEdit* Et_pwd = nullptr;
    QLineEdit* Et_check = nullptr;
    QPushButton* Bt_okl = nullptr;
    QPushButton* Bt_exit = nullptr;

};
