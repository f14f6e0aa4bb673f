// The login window (TFrm_login): the user box lists the users below the service
// level, the remembered user is preselected (with the password from the keyring when
// one was kept), and OK runs the local check. Opened by the main window at start-up
// and for a switch of users.
#pragma once

#include <functional>
#include <QDialog>
#include "main/core/hook.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class TFrm_login : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_login(QWidget* parent = nullptr);

    // Runs after a successful login, before the window closes (the main window shows
    // the user and lets its menus follow the role).
    Hook<void()> OnLoggedIn{"TFrm_login.OnLoggedIn"};
    // The upload settings dialog (platform 4); empty when not available.
    Hook<void()> OpenUploadSettings{"TFrm_login.OpenUploadSettings"};

    void btn_okClick();
    void Btn_exitClick();
    void Btn_DBClick();

    bool IsSwitchingUser() const { return switching_; }
    bool LoggedIn() const { return loggedIn_; }

    QComboBox* Cb_user = nullptr;
    QLineEdit* Et_pwd = nullptr;
    QCheckBox* CB_rem = nullptr;
    QPushButton* btn_ok = nullptr;
    QPushButton* Btn_exit = nullptr;
    QPushButton* Btn_DB = nullptr;
    QLabel* LB_ver = nullptr;
    QProgressBar* PB_login = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void FormCreate();

    bool switching_ = false;
    bool loggedIn_ = false;
};
