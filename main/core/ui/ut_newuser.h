// Adding a user (TFrm_newuser, "新增用户"), opened by the user management.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;
class TFrm_usermag;

class TFrm_newuser : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_newuser(TFrm_usermag* manager);

    void FormShow();
    void Bt_oklClick();
    // The role of the checked button: 1, 9 or 10.
    int ChosenRole() const;

    QLineEdit* Et_name = nullptr;
    QLineEdit* Et_password = nullptr;
    QLineEdit* Et_check = nullptr;
    QRadioButton* RB_test = nullptr;
    QRadioButton* RB_mag = nullptr;
    QRadioButton* RB_debug = nullptr;
    QPushButton* Bt_okl = nullptr;
    QPushButton* Bt_exit = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    TFrm_usermag* manager_;
};
